// Elvix configuration parameters.

#include "models/pressure_temperature_mv/elvix_config_parameters.h"

#include "core/dev_obj.h"

using namespace parm_result;

namespace {
constexpr uint16_t kReadWrite = PARM_READABLE | PARM_WRITABLE;
constexpr uint16_t kDesignTemperatureName = 34010;
constexpr uint16_t kDesignDensityName = 34011;
constexpr uint16_t kKuserFactorName = 34012;
}  // namespace

#define KIV_ELVIX_CHOICE_BODY(Name, marker)                                           \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitChoice(initialValue, marker);                                                 \
  }
#define KIV_ELVIX_NUMBER_BODY(Name)                                                   \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitNumber(initialValue);                                                         \
  }

// The input selections leave their access to the model.
#define KIV_ELVIX_SELECTION_BODY(Name)                                                \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitChoice(initialValue, 2);                                                      \
    m_access = kReadWrite;                                                            \
  }
KIV_ELVIX_SELECTION_BODY(CElvixParmColdJunctionCompensationSelection)
KIV_ELVIX_SELECTION_BODY(CElvixParmTcFaultDetect)
KIV_ELVIX_SELECTION_BODY(CElvixParmOutput)
KIV_ELVIX_SELECTION_BODY(CElvixParmLineFilter)
#undef KIV_ELVIX_SELECTION_BODY

KIV_ELVIX_CHOICE_BODY(CElvixParmAlgorithmType, 7)
KIV_ELVIX_CHOICE_BODY(CElvixParmSubtype, 2)
KIV_ELVIX_CHOICE_BODY(CElvixParmCompensationMode, 4)
KIV_ELVIX_CHOICE_BODY(CElvixParmDiffPressureFailsafe, 2)
KIV_ELVIX_CHOICE_BODY(CElvixParmAbsPressureFailsafe, 2)
KIV_ELVIX_CHOICE_BODY(CElvixParmProcessTempFailsafe, 2)
KIV_ELVIX_CHOICE_BODY(CElvixParmReynoldsFailsafe, 2)
KIV_ELVIX_CHOICE_BODY(CElvixParmAnalogOutputSelection, 4)
KIV_ELVIX_NUMBER_BODY(CElvixParmDesignPressure)
KIV_ELVIX_NUMBER_BODY(CElvixParmLowFlowCutoffLow)
KIV_ELVIX_NUMBER_BODY(CElvixParmLowFlowCutoffHigh)
KIV_ELVIX_NUMBER_BODY(CElvixParmStandardDensity605)

// The design values without an id of their own in the catalogue take it here.
#define KIV_ELVIX_DESIGN_BODY(Name, id, nameString)                                   \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitNumber(initialValue);                                                         \
    m_id = id;                                                                        \
    m_name = Host().LoadString(nameString);                                           \
  }
KIV_ELVIX_DESIGN_BODY(CElvixParmDesignTemperature, 111, kDesignTemperatureName)
KIV_ELVIX_DESIGN_BODY(CElvixParmDesignDensity, 112, kDesignDensityName)
KIV_ELVIX_DESIGN_BODY(CElvixParmKuserFactor, 113, kKuserFactorName)
#undef KIV_ELVIX_DESIGN_BODY

// Set Input and Clear Input: writable, valid with a link, unavailable without.
#define KIV_ELVIX_INPUT_COMMAND_BODY(Name, pv)                                        \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {                 \
    Attach(owner, link, languageCode);                                                \
    m_access = PARM_WRITABLE;                                                         \
    m_status = link != nullptr ? PARM_VALID : PARM_UNAVAILABLE;                       \
    AppendPvSuffix(pv);                                                               \
  }
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInput, 1)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInputPv2, 2)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInputPv3, 3)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInputPv4, 4)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInput, 1)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInputPv2, 2)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInputPv3, 3)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInputPv4, 4)
#undef KIV_ELVIX_INPUT_COMMAND_BODY

// Host values without an initial value: no value and unknown, online or offline.
#define KIV_ELVIX_NO_VALUE_BODY(Name)                                                 \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {                 \
    Attach(owner, link, languageCode);                                                \
    m_number = PARM_NO_VALUE;                                                         \
    m_status = PARM_UNKNOWN;                                                          \
  }
KIV_ELVIX_NO_VALUE_BODY(CElvixParmNormalDp)
KIV_ELVIX_NO_VALUE_BODY(CElvixParmNormalFlowrate)
KIV_ELVIX_NO_VALUE_BODY(CElvixParmConversionFactor)
#undef KIV_ELVIX_NO_VALUE_BODY
#undef KIV_ELVIX_CHOICE_BODY
#undef KIV_ELVIX_NUMBER_BODY

CElvixParmCommunicationMode::CElvixParmCommunicationMode(CDevObj* owner, CCommObj* link,
                                                         uint16_t languageCode,
                                                         int16_t initialValue) {
  Attach(owner, link, languageCode);
  InitChoice(initialValue, kUnknownChoice);
}

DeviceResult CElvixParmCommunicationMode::BuildWriteRequest1() {
  CParameter* pvType = FindParameter(elvix_id::kPvType);
  if (pvType == nullptr) return kMissingParameter;
  int16_t type = 0;
  if (pvType->GetChoiceEx(type, 3) != kDone) return kIncompleteData;
  uint8_t typeCode = 0;
  pvType->EncodeChoice(type, &typeCode);
  uint8_t modeCode = 0;
  EncodeChoice(m_pendingChoice, &modeCode);
  FillFrame(m_request, {0x00, 0x08, 0x02, 0xB1, 0x04, static_cast<uint8_t>(0x13 | modeCode),
                        typeCode, 0xFF, 0xFF, 0xFF});
  return kDone;
}
