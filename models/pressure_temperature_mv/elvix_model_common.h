#pragma once
// What every Elvix (multivariable) parameter class does in its constructor: it attaches to
// its device object and link with the language code, stores the initial value the device
// object passes and sets the first status (and, for live values and commands, the access)
// by one of the construction rules below. The Elvix classes derive from
// CElvixModelParm<catalogue class> and call one of the Init... members, and the per-PV
// classes add the PV suffix to their name.

#include <cstdint>
#include <string>

#include "catalogue/parameter_groups_support.h"
#include "core/host.h"
#include "core/parameter.h"
#include "models/pressure_temperature_mv/model_parm_rules.h"
#include "models/pressure_temperature_mv/units_conversion.h"

class CCommObj;
class CDevObj;

// Parameter ids the Elvix classes consult.
namespace elvix_id {
constexpr uint16_t kTagId = 0;
constexpr uint16_t kLrvPv1 = 1;
constexpr uint16_t kLrvPv3 = 3;
constexpr uint16_t kSpanPv3 = 7;
constexpr uint16_t kUrvPv1 = 9;
constexpr uint16_t kUrvPv3 = 11;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kUrlPv1 = 26;  // PV2-PV4: 27, 28, 29
constexpr uint16_t kUrlPv3 = 28;
constexpr uint16_t kUrlPv4 = 29;
constexpr uint16_t kLrlPv3 = 32;
constexpr uint16_t kSv = 43;
constexpr uint16_t kSv44 = 44;
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kPvType = 50;
constexpr uint16_t kEngUnitsPv1 = 51;  // PV2-PV4: 52, 53, 54
constexpr uint16_t kEngUnitsPv3 = 53;
constexpr uint16_t kEngUnitsPv4 = 54;
constexpr uint16_t kColdJunctionSelection = 95;
constexpr uint16_t kTcFaultDetect = 96;
constexpr uint16_t kOutput = 97;
constexpr uint16_t kLineFilter = 98;
constexpr uint16_t kCommunicationMode = 101;
constexpr uint16_t kExternalColdJunction = 102;
constexpr uint16_t kAlgorithmType = 103;
constexpr uint16_t kSubtype = 104;
constexpr uint16_t kKuserFactor = 113;
constexpr uint16_t kSvUnits = 114;
constexpr uint16_t kSv3Units = 115;
constexpr uint16_t kAnalogOutputSelection = 116;
constexpr uint16_t kWizardKuserFactor = 117;
constexpr uint16_t kSetInputPv1 = 118;
constexpr uint16_t kClearInputPv1 = 122;
constexpr uint16_t kLowFlowCutoffLow = 126;
constexpr uint16_t kLowFlowCutoffHigh = 127;
constexpr uint16_t kNormalDp = 128;
constexpr uint16_t kNormalFlowrate = 129;
constexpr uint16_t kDensityUnits = 130;
constexpr uint16_t kDiameterUnits = 131;
constexpr uint16_t kDesignDefaultPressureUnits = 132;
constexpr uint16_t kDesignDefaultTemperatureUnits = 133;
constexpr uint16_t kUnitsTag = 134;
constexpr uint16_t kUnitsMode = 135;
constexpr uint16_t kEquationModel = 556;
constexpr uint16_t kStandardDensity605 = 605;
constexpr uint16_t kConversionFactor = 616;
constexpr uint16_t kMeterBodyType = 619;
}  // namespace elvix_id

// The PV suffix of a per-PV name: string 34064 + pv ("PV1 (DP)", "PV2", "PV3 (Temp)",
// "PV4 (Flow)").
namespace elvix_text {
constexpr uint16_t kPvSuffixBase = 34064;
}  // namespace elvix_text

// The Elvix's 3-byte numbers use the catalogue's CDeviceNumberWire.

// Defines the constructor of an Elvix class that attaches to its device object and link
// and then applies the number rule, or the choice rule with the class's unknown marker.
#define KIV_ELVIX_NUMBER_CONSTRUCTOR(Name)                                                  \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                      \
    InitNumber(initialValue);                                                               \
  }
// The same with the id and name the catalogue class leaves to the model.
#define KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(Name, id, nameString)                               \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                      \
    InitNumber(initialValue);                                                               \
    m_id = id;                                                                              \
    m_name = Host().LoadString(nameString);                                                 \
  }
#define KIV_ELVIX_CHOICE_CONSTRUCTOR(Name, marker)                                           \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialValue) { \
    Attach(owner, link, languageCode);                                                       \
    InitChoice(initialValue, marker);                                                        \
  }

template <class Base>
class CElvixModelParm : public CModelParmRules<Base> {
 public:
  using CModelParmRules<Base>::CModelParmRules;

 protected:
  CElvixModelParm() = default;

  void Attach(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
  }

  // Text rule: unread online; offline unknown for "?????", else valid.
  void InitText(const std::string& initial) {
    this->m_valueText = initial;
    this->SetFirstStatus(initial == kUnknownValueText);
  }
  // Number rule: unread online; offline unknown only above 1e38 (exactly 1e38 is valid).
  void InitNumber(double initial) {
    this->m_number = initial;
    this->SetFirstStatus(StatusOfNumber(initial) == PARM_UNKNOWN);
  }
  // Choice rule with the class's unknown marker.
  void InitChoice(int16_t initial, int16_t unknownMarker) {
    this->m_choice = initial;
    this->SetFirstStatus(initial == unknownMarker);
  }
  // Input rule: offline unavailable with no access; online readable with the status the
  // number rule gives offline.
  void InitInput(double initial) {
    this->m_number = initial;
    this->SetLiveAccess(StatusOfNumber(initial));
  }
  // Appends one blank and the PV's suffix to the name (pv 1 to 4).
  void AppendPvSuffix(int pv) {
    this->m_name += ' ';
    this->m_name += Host().LoadString(static_cast<unsigned>(elvix_text::kPvSuffixBase + pv));
  }

  static uint16_t StatusOfNumber(double x) {
    return x > kNoNumberThreshold ? PARM_UNKNOWN : PARM_VALID;
  }
};
