#pragma once
// What every magnetic-flow parameter class shares: the ids of the magnetic-flow catalogue
// and of the general parameters these classes consult, the four ways a model class sets
// its first status and access (value, live value, command, calibration step), lookups of
// related parameters on the owner device, and the register-group request builder that
// sends a whole group of device settings with the writer's pending value in its place.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"

class CArchive;
class CCommObj;
class CDevObj;

namespace magflow_id {
// General ids the magnetic-flow classes consult.
constexpr uint16_t kTagId = 0;
constexpr uint16_t kLowerRangeValue = 1;
constexpr uint16_t kSpan = 5;
constexpr uint16_t kUpperRangeValue = 9;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kFailsafeLumacMode = 23;
constexpr uint16_t kTesselMode = 25;
constexpr uint16_t kUpperRangeLimit = 26;
constexpr uint16_t kLowerRangeLimit = 30;
constexpr uint16_t kPvInput = 39;
constexpr uint16_t kSv = 43;
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kPvType = 50;
constexpr uint16_t kEngUnitsPv1 = 51;
constexpr uint16_t kCommunicationMode = 101;
constexpr uint16_t kSvUnits = 114;
constexpr uint16_t kSetInput = 118;
constexpr uint16_t kUnitsMode = 135;
constexpr uint16_t kPvRange = 625;
// The magnetic-flow catalogue.
constexpr uint16_t kNumberOfDummies = 470;
constexpr uint16_t kDetectorDiameterSize = 471;
constexpr uint16_t kSpan2Pv1 = 472;
constexpr uint16_t kUrv2Pv1 = 473;
constexpr uint16_t kDigitalInputStatus = 474;
constexpr uint16_t kDigitalOutputStatus = 475;
constexpr uint16_t kContactType1 = 476;
constexpr uint16_t kSetDigitalOutputMode = 477;
constexpr uint16_t kClearDigitalOutputMode = 478;
constexpr uint16_t kDopType = 479;
constexpr uint16_t kFlowRateDisplay = 480;
constexpr uint16_t kCardType = 481;
constexpr uint16_t kRangeFunction = 482;
constexpr uint16_t kTotalizerFunction = 483;
constexpr uint16_t kDigitalInputConfiguration = 484;
constexpr uint16_t kDigitalOutputConfiguration = 485;
constexpr uint16_t kPulseEngineeringUnits = 486;
constexpr uint16_t kPulseWeight = 487;
constexpr uint16_t kPulseWidth = 488;
constexpr uint16_t kPulseDropoutPercentage = 489;
constexpr uint16_t kExcitationCurrent = 493;
constexpr uint16_t kFailsafeOutputPulse = 504;
constexpr uint16_t kFailsafeOutputCurrent = 505;
constexpr uint16_t kPresetValue = 506;
constexpr uint16_t kRangeHysteresis = 507;
constexpr uint16_t kHighAlarm1Limit = 508;
constexpr uint16_t kLowAlarm1Limit = 509;
constexpr uint16_t kLowFlowCutoffEnable = 510;
constexpr uint16_t kLowFlowCutoffValue = 511;
constexpr uint16_t kSpecificGravity = 517;
constexpr uint16_t kContactType2 = 519;
constexpr uint16_t kRestartValue = 521;
constexpr uint16_t kHardwareDidoConfig = 526;
constexpr uint16_t kSvUnits555 = 555;
}  // namespace magflow_id

// Strings the magnetic-flow classes add to the string table.
namespace magflow_text {
constexpr uint16_t kSensorTypeBase = 36500;      // "QAX" .. "QEX" (choices 0-4)
constexpr uint16_t kUnitsModeBase = 36505;       // "Volume Flow", "Mass Flow", "Velocity Flow"
constexpr uint16_t kPvRangeName = 36508;         // "PV Range"
constexpr uint16_t kPvRangeBase = 36509;         // "Range 1", "Range 2"
constexpr uint16_t kFenwaSvName = 36511;         // "Fenwa Plus"
constexpr uint16_t kTotalizedFlowName = 36512;   // "Totalized Flow"
constexpr uint16_t kHolvinPvTypeBase = 36513;    // "PV 1" .. "PV Type Uknown" (0-16)
constexpr uint16_t kDetailStatusBase = 36530;    // "Excitation Current Open" .. (flags 0-31)
constexpr uint16_t kDigitalOutputCommandBase = 36562;  // Garrox output command values 2, 3
constexpr uint16_t kWarningOtherChanged = 34720;
}  // namespace magflow_text

// Result of an operation that may have changed other parameters (text 34720).
constexpr DeviceResult kMagflowOtherChanged = 10;

// The unknown choice of a class: its UnknownChoice() where it has one, else its constant.
template <class P>
int16_t MagflowUnknownChoice(const P& parameter) {
  if constexpr (requires { parameter.UnknownChoice(); }) {
    return parameter.UnknownChoice();
  } else {
    return P::kUnknownChoice;
  }
}

// The first status and access of a model class.
template <class Base>
class TMagflowParm : public Base {
 public:
  using Base::Base;

 protected:
  // Value form: unread online; offline unknown for the unknown marker, else valid.
  void ValueForm(CDevObj* owner, CCommObj* link, uint16_t languageCode, bool unknownInitial) {
    this->AttachTo(owner, link, languageCode);
    if (link != nullptr) {
      this->m_status = PARM_UNREAD;
    } else {
      this->m_status = unknownInitial ? PARM_UNKNOWN : PARM_VALID;
    }
  }
  // Live value: unread online, unavailable offline.
  void LiveForm(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
    this->m_status = link != nullptr ? PARM_UNREAD : PARM_UNAVAILABLE;
  }
  // Command: valid online, unavailable offline.
  void CommandForm(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
    this->m_status = link != nullptr ? PARM_VALID : PARM_UNAVAILABLE;
  }
  // Calibration step: unavailable until its availability rule says otherwise.
  void CalibrationStepForm(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
    this->m_status = PARM_UNAVAILABLE;
  }
  // The value form with the initial value, unknown offline when it is the unknown text, no
  // number, or the unknown choice `unknownChoice`.
  void TextValue(CDevObj* owner, CCommObj* link, uint16_t languageCode, const std::string& initial) {
    this->m_valueText = initial;
    this->m_pendingText = initial;
    ValueForm(owner, link, languageCode, initial == kUnknownValueText);
  }
  void NumberValue(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) {
    InitNumber(initial);
    ValueForm(owner, link, languageCode, IsNoNumber(initial));
  }
  void ChoiceValue(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial,
                   int16_t unknownChoice) {
    InitChoice(initial);
    ValueForm(owner, link, languageCode, initial == unknownChoice);
  }
  // The same at the class's own unknown choice.
  void ChoiceValue(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial) {
    ChoiceValue(owner, link, languageCode, initial, MagflowUnknownChoice(static_cast<const Base&>(*this)));
  }
  void InitNumber(double x) { this->m_number = x; }
  void InitChoice(int16_t value) { this->m_choice = value; }
};

// The owner's parameter with this id, or nullptr.
CParameter* MagflowPartner(const CParameter& self, uint16_t id);
// The choice (GetChoiceEx `mode`) of a related parameter: 0, 231 when it is missing, else
// `failure`.
DeviceResult MagflowPartnerChoice(const CParameter& self, uint16_t id, uint16_t mode, int16_t& out,
                                  DeviceResult failure = parm_result::kIncompleteData);
DeviceResult MagflowPartnerNumber(const CParameter& self, uint16_t id, uint16_t mode, double& out,
                                  DeviceResult failure = parm_result::kIncompleteData);
// `value` converted through the units parameter `unitsId`: to its base units (`toBase`) or
// from them. 112 with the no-value number when the units are missing or cannot be read, or
// `value` is no number.
DeviceResult MagflowThroughUnits(const CParameter& self, uint16_t unitsId, double value, bool toBase, double& out);
// NotifyAndRecalc on each listed parameter that exists.
void MagflowNotifyEach(const CParameter& self, std::initializer_list<uint16_t> ids);

// A 3-byte device number: bytes 1, 2 and 3 of the device float word.
void PutMagflowNumber(double x, uint8_t* out);
double GetMagflowNumber(const uint8_t* in);

// A value a document never brings back: after a load it is unavailable. Defined for the
// choice group and the plain parameter.
template <class Base>
class TMagflowNotFromDocument : public Base {
 public:
  using Base::Base;
  void Serialize(CArchive& archive) override;
};

// The one-byte write 00 05 02 <command> <sub-address> <code> 00, the code of `choice` by
// `encoder`'s own encoding; answers 0.
DeviceResult BuildChoiceRequest(CParameter& encoder, int16_t choice, ParmFrame& request, uint8_t command,
                                uint8_t subAddress);

// The choice of image byte `at` by the parameter's own decoder, once the loaded image is
// there and the value is still unread: `status` unknown for the `unknown` choice or a
// missing byte, else valid; then the parameter notifies its change.
DeviceResult DecodeChoiceImage(CParameter& self, unsigned at, int16_t unknown, int16_t& choice, uint16_t& status);

// The last step of a write that waits for a partner's own read (`read`) or write: 1 while
// it runs, then its state becomes `writeState` and the writer notifies when it is done; a
// missing partner ends the write with 101.
DeviceResult AwaitPartnerOperation(CParameter& self, uint16_t id, bool read, ParmOpState& writeState);

// The read of a register group, 00 03 0A B0 <sub-address>; answers 0.
DeviceResult BuildGroupRead(ParmFrame& request, uint8_t subAddress);

// The new Upper Range Limit a write reply carries in reply bytes 3-5, stored raw into
// parameter 26 through its own decoder: 0, or 231 when it is missing.
DeviceResult StoreRangeLimitFromReply(const CParameter& self, const ParmFrame& reply);

// The bits `mask` of image byte `imageByte` as the meter holds them: from what the writer's
// device object holds of its own meter's image (CDevObj::HeldImage); false when it holds no
// such byte, and nothing may then be sent in its place.
bool MagflowHeldBits(const CParameter& self, unsigned short imageByte, uint8_t mask, uint8_t& out);

// One place of a register-group request.
struct GroupSlot {
  enum Form : uint8_t {
    kChoiceCode,   // EncodeChoice of the choice, ORed into one byte
    kNumber,       // EncodeNumber of the number into three bytes
    kCodedNumber,  // EncodeCodedNumber of the number, ORed into one byte
  };
  uint16_t id;
  uint8_t at;  // request byte
  Form form;
  // When the related parameter's value cannot be read: false answers 111, true uses the
  // default (a missing parameter always answers 231).
  bool useDefault = false;
  int16_t defaultChoice = 0;
  double defaultNumber = 0.0;
  // A choice slot with `useDefault` whose value cannot be read keeps the meter's current
  // bits instead of encoding the default choice: image byte `imageByte` masked by
  // `imageMask`, as the writer's device object holds it (MagflowHeldBits); when it holds no
  // such byte the request is not built (111). -1: no image byte, the default choice is
  // encoded.
  int imageByte = -1;
  uint8_t imageMask = 0x00;
};

// The writer's own pending value, placed in the slot that carries its id.
struct GroupOwnValue {
  int16_t choice = 0;
  double number = PARM_NO_VALUE;
};

// Builds a group request: the header bytes, the constant bytes, then each slot's code
// (the writer's own pending value in its own slot, every other value read raw, mode 3).
// The request frame is touched only when every value was found: answers 0, 231 or 111.
DeviceResult BuildGroupRequest(CParameter& self, const GroupOwnValue& own, ParmFrame& request,
                               std::initializer_list<uint8_t> fixedBytes,
                               std::initializer_list<GroupSlot> slots);
// The same for a group held in tables.
DeviceResult BuildGroupRequest(CParameter& self, const GroupOwnValue& own, ParmFrame& request,
                               const std::vector<uint8_t>& fixedBytes,
                               const std::vector<GroupSlot>& slots);

// A model class that behaves exactly as the class it derives from.
#define KIV_MAGFLOW_SAME_MODEL(Name, Parent) \
  class Name : public Parent {               \
   public:                                   \
    using Parent::Parent;                    \
  };

// A model class that behaves as the class it derives from with other settings: its
// constructor takes the parent's arguments, then runs the statements (on the parent's members).
#define KIV_MAGFLOW_MODEL_WITH(Name, Parent, ...)                                   \
  class Name : public Parent {                                                      \
   public:                                                                          \
    template <typename... Args>                                                     \
    explicit Name(Args&&... args) : Parent(std::forward<Args>(args)...) { __VA_ARGS__; } \
  };

// The access of a setting of the installed boards (DOP Type, Card Type, Hardware DIDO
// Config): read-only while a device is connected, editable in a document.
constexpr uint16_t MagflowBoardAccess(const CCommObj* link) {
  return link != nullptr ? static_cast<uint16_t>(PARM_READABLE) : static_cast<uint16_t>(PARM_READABLE | PARM_WRITABLE);
}


// Model-file classes. A value class takes the initial value and sets the value form (a
// choice is unknown at its class's unknown choice); a live class the live-value form; a
// command class the command form; a calibration step the step form. `...` runs first in the
// constructor (access, model tables, limits, groups).
#define KIV_MAGFLOW_VALUE_MODEL(Name, Base, Initial, start, ...)                         \
  class Name : public TMagflowParm<Base> {                                               \
   public:                                                                               \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, Initial initial) {       \
      __VA_ARGS__;                                                                       \
      start(owner, link, languageCode, initial);                                         \
    }                                                                                    \
  };
#define KIV_MAGFLOW_TEXT_MODEL(Name, Base, ...) \
  KIV_MAGFLOW_VALUE_MODEL(Name, Base, const std::string&, TextValue, __VA_ARGS__)
#define KIV_MAGFLOW_NUMBER_MODEL(Name, Base, ...) KIV_MAGFLOW_VALUE_MODEL(Name, Base, double, NumberValue, __VA_ARGS__)
#define KIV_MAGFLOW_CHOICE_MODEL(Name, Base, ...) KIV_MAGFLOW_VALUE_MODEL(Name, Base, int16_t, ChoiceValue, __VA_ARGS__)
// The forms without an initial value of their own: the value the device passes is ignored.
#define KIV_MAGFLOW_FORM_MODEL(Name, Base, Form, access)                                 \
  class Name : public TMagflowParm<Base> {                                               \
   public:                                                                               \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double = 0.0) {          \
      Form(owner, link, languageCode);                                                   \
      this->m_access = access;                                                           \
    }                                                                                    \
  };
#define KIV_MAGFLOW_LIVE_MODEL(Name, Base, access) KIV_MAGFLOW_FORM_MODEL(Name, Base, LiveForm, access)
#define KIV_MAGFLOW_COMMAND_MODEL(Name, Base, access) KIV_MAGFLOW_FORM_MODEL(Name, Base, CommandForm, access)
#define KIV_MAGFLOW_STEP_MODEL(Name, Base, access) KIV_MAGFLOW_FORM_MODEL(Name, Base, CalibrationStepForm, access)
