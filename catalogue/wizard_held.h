#pragma once
// Building blocks shared by the flow-wizard, flow-configuration, units and temperature-model
// parameters: the ids they consult, a base with the lookups and availability rules that
// read other parameters of the device object, and the two table-driven families of
// wizard-held parameters (choices and numbers). A wizard-held parameter lives only in the
// program: it never builds a request, never reads the database image and never touches
// the link's value cache; a write ends at its next write step with a commit.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/listed_choice.h"
#include "catalogue/reply_commit.h"
#include "core/parameter.h"

class CCommObj;

// Ids of the parameters these groups consult or define.
namespace flow_parm_id {
constexpr uint16_t kTagId = 0;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kFailsafeLumacMode = 23;
constexpr uint16_t kTesselMode = 25;
constexpr uint16_t kOutput = 97;
constexpr uint16_t kCommunicationMode = 101;
constexpr uint16_t kSubtype = 104;
constexpr uint16_t kWizardKuserFactor = 117;
constexpr uint16_t kNormalDp = 128;
constexpr uint16_t kNormalFlowrate = 129;
constexpr uint16_t kDensityUnits = 130;
constexpr uint16_t kDiameterUnits = 131;
constexpr uint16_t kDesignDefaultPressureUnits = 132;
constexpr uint16_t kDesignDefaultTemperatureUnits = 133;
constexpr uint16_t kUnitsMode = 135;
constexpr uint16_t kElvixType = 469;
constexpr uint16_t kEquationModel = 556;
constexpr uint16_t kFluidState = 557;
constexpr uint16_t kGasFlowType = 558;
constexpr uint16_t kFluid = 559;
constexpr uint16_t kPipeSchedule = 560;
constexpr uint16_t kPipeMaterial = 561;
constexpr uint16_t kPipeExpansionCoefficient = 562;
constexpr uint16_t kPipeNominalDiameter = 563;
constexpr uint16_t kActualPipeDiameter = 564;
constexpr uint16_t kElementType = 565;
constexpr uint16_t kElementMaterial = 566;
constexpr uint16_t kElementExpansionCoefficient = 567;
constexpr uint16_t kBoreDiameter = 568;
constexpr uint16_t kFlowingTemperature = 569;
constexpr uint16_t kReynoldsHighLimit = 570;
constexpr uint16_t kReynoldsLowLimit = 572;
constexpr uint16_t kViscosityHighLimit = 574;
constexpr uint16_t kViscosityLowLimit = 576;
constexpr uint16_t kViscosityOrder = 578;
constexpr uint16_t kIsentropicExponent = 579;
constexpr uint16_t kDesignDensity = 580;
constexpr uint16_t kStandardDensity = 582;
constexpr uint16_t kDesignTemperature = 584;
constexpr uint16_t kDesignPressure = 586;
constexpr uint16_t kDensityHighLimit = 588;
constexpr uint16_t kDensityLowLimit = 590;
constexpr uint16_t kDensityOrder = 592;
constexpr uint16_t kReynolds1Coefficient = 593;
constexpr uint16_t kReynolds2Coefficient = 594;
constexpr uint16_t kViscosity1Coefficient = 595;
constexpr uint16_t kDensity1Coefficient = 600;
constexpr uint16_t kLiquidFlowType = 606;
constexpr uint16_t kFlowPressureAp = 607;
constexpr uint16_t kFlowTemperature = 608;
constexpr uint16_t kDamping609 = 609;
constexpr uint16_t kCompensationMode = 610;
constexpr uint16_t kLowFlowCutoffLow611 = 611;
constexpr uint16_t kLowFlowCutoffHigh612 = 612;
constexpr uint16_t kAbsPressureFailsafe = 613;
constexpr uint16_t kProcessTempFailsafe = 614;
constexpr uint16_t kAlgorithmType = 615;
constexpr uint16_t kDefaultFlowTemperature = 617;
constexpr uint16_t kDefaultFlowPressure = 618;
constexpr uint16_t kMeterBodyType = 619;
constexpr uint16_t kAtmosphericOffset = 620;
constexpr uint16_t kCdExponent = 621;
constexpr uint16_t kCdExponent622 = 622;
constexpr uint16_t kEngUnitsPv4Flow = 623;
constexpr uint16_t kUnitsMode624 = 624;
constexpr uint16_t kFluidStates = 626;
constexpr uint16_t kLimitsTemperatureUnits = 627;
}  // namespace flow_parm_id

// When a parameter whose presence depends on other settings is available. Each rule reads
// the other parameters' choices (GetChoiceEx mode 1); a parameter that is missing or does
// not answer 0 fails the rule.
enum class Availability {
  kAlways,               // no rule: Recalc leaves the status alone
  kEquationModel1,       // Equation Model is "Dynamic Corrections"
  kFluidState1,          // Fluid State is "Gas"
  kFluidState2,          // Fluid State is "Liquid"
  kIsentropicExponent,   // Equation Model 1 and Fluid State 0 or 1
  kDesignDensity,        // Equation Model 0 with Fluid State 0, or 1 with 1
  kStandardDensity,      // gas at standard volume, or liquid at standard volume
  kFlowPressureTemp,     // not (Fluid State gas and Gas Flow Type standard volume)
  kCompensationMode,     // Equation Model 0 and Algorithm Type 0, 1 or 4
  kDefaultFlowTemp,      // Equation Model 1, or Equation Model 0 with a liquid
  kAtmosphericOffset,    // Elvix Type 4 and Meter Body Type "Gauge Pressure"
  kCdExponent,           // Elvix Type 4 and Subtype 1
  kCdExponent622,        // Elvix Type 4 and Equation Model 1
};

// A parameter that consults other parameters of its device object.
class CRelatedParameter : public CReplyCommit<CParameter> {
 public:
  // A device-held parameter decodes its one image byte only while it is unread and the
  // link has loaded the image.
  static bool ImageReady(uint16_t status, const CCommObj* link);

 protected:
  // True when the parameter exists and its GetChoiceEx in mode 1 answers 0.
  bool ReadChoice(uint16_t id, int16_t& out) const;
  // True when the rule holds (Availability::kAlways holds always).
  bool Holds(Availability rule) const;
  // MakeAvailable when the rule holds, else MakeUnavailable; kAlways does nothing. 0.
  DeviceResult ApplyAvailability(Availability rule);
  // MakeAvailable or MakeUnavailable. 0.
  DeviceResult SetAvailable(bool available);
  // NotifyAndRecalc on each listed parameter that exists, in order.
  void NotifyEach(const std::vector<uint16_t>& ids) const;
  // The pending value of the parameter's kind becomes the value; write state 0, status
  // valid, then NotifyChanged. Answers 0.
  DeviceResult CommitPending();
  // Choice texts through a text base: 227 when the choice or the text is not listed.
  DeviceResult FormatChoice(std::string& out, uint16_t base);
  DeviceResult ParseChoice(const std::string& text, uint16_t base);
  bool IsValidChoiceText(const std::string& text, uint16_t base);
  // Stores the choice the image byte decodes to (or unknownChoice with PARM_UNKNOWN when
  // the byte's presence bit is clear) while ImageReady, then NotifyChanged. Answers 0.
  DeviceResult DecodeChoiceByte(unsigned imageByte, int16_t unknownChoice);
  // Request frame: the bytes given, the rest zero.
  void SetRequest(const std::vector<uint8_t>& bytes);
  // The write of one byte of the device's table, item `item`: 00 05 02 A1 A0 item and the
  // pending choice's code. Answers 0.
  DeviceResult BuildTableItemWrite(uint8_t item);
  // The ordinary write steps of a device write while one runs (step 0 commits, odd steps
  // send, even steps receive); nothing in any other write state.
  DeviceResult DeviceWriteTick();
  // A host-side value comes back from the link's value cache only for the same device: 0
  // while Tag ID is not yet valid (try again later), 1 when the tag the link keeps equals
  // it, 2 when it differs (or there is no link).
  int CompareCachedTag() const;
};

// A device choice with two values, 0 and 1, and the unknown value 2, read from one image
// byte (through the class's DecodeChoice) and written by the class's requests.
class CTwoValuedChoice : public CListedChoice<CRelatedParameter> {
 public:
  DeviceResult DecodeFromUpload() override;
  // Coming into use holding neither of its two values (the transmitter's byte was neither,
  // or a new document never set it), the choice is unknown, not valid: a download would
  // send the unknown choice as one of the two.
  DeviceResult MakeAvailable() override;

  static constexpr int16_t kUnknownChoice = 2;

 protected:
  CTwoValuedChoice(uint16_t id, uint16_t nameString, uint16_t textBase, unsigned imageByte);

  unsigned m_imageByte;
};

// The table data of a wizard-held or flow-configuration choice parameter.
struct WizardChoiceData {
  WizardChoiceData(uint16_t id_, uint16_t name_, uint16_t textBase_, std::vector<int16_t> values_,
                   std::vector<uint16_t> cascade_ = {},
                   Availability availability_ = Availability::kAlways, bool listed_ = true)
      : id(id_),
        name(name_),
        textBase(textBase_),
        values(std::move(values_)),
        cascade(std::move(cascade_)),
        availability(availability_),
        listed(listed_) {}

  uint16_t id;
  uint16_t name;      // string id
  uint16_t textBase;  // choice text of value v: string textBase + v
  std::vector<int16_t> values;
  std::vector<uint16_t> cascade;  // re-derived on every change, in order
  Availability availability;
  bool listed;
};

// A wizard-held choice parameter: a fixed list of values with texts, a write that commits
// locally at the next write step.
class CWizardHeldChoice : public CRelatedParameter {
 public:
  explicit CWizardHeldChoice(const WizardChoiceData& data);

  int GetChoiceValues(std::vector<int16_t>& out) override;
  // The choice values as doubles.
  int GetLimits(std::vector<double>& out) override;
  DeviceResult Commit() override;
  // Changed flag, then the class's dependent parameters.
  void NotifyChanged() override;
  // 227 when the choice is not among the current values.
  DeviceResult FormatValueText(std::string& out) override;
  // 227 when the text is not the text of a current value.
  DeviceResult ParseValueText(const std::string& text) override;
  // Between the first and the last value of the list (unsigned 16-bit compare).
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  // Commits a running write; never sends. Answers 0.
  DeviceResult WriteTick() override;
  DeviceResult Recalc() override;

 protected:
  std::vector<int16_t> m_values;
  std::vector<uint16_t> m_cascade;
  Availability m_availability;
};

// How a numeric wizard-held parameter checks a number in display units.
enum class NumberValidity {
  kBounded,    // stored limits, lower <= x <= upper
  kTolerant,   // GetLowerLimit/GetUpperLimit, 1e-6 allowed beyond either
  kInclusive,  // GetLowerLimit/GetUpperLimit, lower <= x <= upper
  kStrict,     // GetLowerLimit/GetUpperLimit, lower < x < upper
};

struct WizardNumberData {
  WizardNumberData(uint16_t id_, uint16_t name_, uint16_t unitsParameter_, uint16_t unitsText_,
                   double lower_, double upper_, NumberValidity validity_,
                   Availability availability_ = Availability::kAlways,
                   std::vector<uint16_t> cascade_ = {}, bool listed_ = true)
      : id(id_),
        name(name_),
        unitsParameter(unitsParameter_),
        unitsText(unitsText_),
        lower(lower_),
        upper(upper_),
        validity(validity_),
        availability(availability_),
        cascade(std::move(cascade_)),
        listed(listed_) {}

  uint16_t id;
  uint16_t name;            // string id
  uint16_t unitsParameter;  // 0: none; the number is kept in that parameter's base unit
  uint16_t unitsText;       // string id of a fixed units text, 0: the units parameter's
  double lower;
  double upper;
  NumberValidity validity;
  Availability availability;
  std::vector<uint16_t> cascade;
  bool listed;
};

// A wizard-held number: display units through a units parameter, text of five significant
// digits, limits, a write that commits locally.
class CWizardHeldNumber : public CRelatedParameter {
 public:
  explicit CWizardHeldNumber(const WizardNumberData& data);

  // The fixed units text, else the units parameter's (234 when there is none).
  DeviceResult GetUnitsText(std::string& out) override;
  // 12 characters.
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  // {lower, upper}; answers 2.
  int GetLimits(std::vector<double>& out) override;
  // Through the units parameter: 112 (out 1.1e38) when it is missing, does not answer or
  // the number is no value. Without one the number is copied.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult Commit() override;
  void NotifyChanged() override;
  // Five significant digits of the displayed number, "?????" when it cannot be converted.
  DeviceResult FormatValueText(std::string& out) override;
  // 104 for a text that is no number; else ToInternal's answer into the pending number.
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult WriteTick() override;
  DeviceResult Recalc() override;

  virtual double GetUpperLimit();
  virtual double GetLowerLimit();

  static constexpr uint16_t kMaxText = 12;
  static constexpr double kTolerance = 1e-6;

 protected:
  double m_lowerLimit;
  double m_upperLimit;
  uint16_t m_unitsTextId;
  NumberValidity m_validity;
  Availability m_availability;
  std::vector<uint16_t> m_cascade;

 private:
  // ToInternal (toBase) and ToDisplay through the units parameter.
  DeviceResult ConvertUnits(double x, double& out, bool toBase);
};
