// The Arvo and Zorvik device classes and their parameter tables.

#include "models/pressure_temperature_mv/arvo_device.h"

#include <functional>
#include <string>

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/device_classes.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "models/pressure_temperature_mv/arvo_download.h"
#include "models/pressure_temperature_mv/arvo_parameters.h"

KIV_IMPLEMENT_DEVICE_CLASS(CDevObjArvo)
KIV_IMPLEMENT_DEVICE_CLASS(CDevObjZorvik)

namespace {

using Make = std::function<CParameter*(CDevObj*, CCommObj*, uint16_t)>;

constexpr double kNoValue = 1e38;
const std::string kUnknownText = kUnknownValueText;

template <class P, class V>
Make Value(V initial) {
  return [initial](CDevObj* owner, CCommObj* link, uint16_t language) -> CParameter* {
    return new P(owner, link, language, initial);
  };
}

template <class P>
Make NoValue() {
  return [](CDevObj* owner, CCommObj* link, uint16_t language) -> CParameter* {
    return new P(owner, link, language);
  };
}

// The rows of both models in construction order; the model-specific rows are chosen by the
// flag.
std::vector<Make> PressureRows(bool zorvik) {
  return {
      Value<CArvoParmFlowEuUpperValue>(0.0),
      Value<CArvoParmFlowEuLowerValue>(0.0),
      Value<CArvoParmUnitsTag140>(kUnknownText),
      Value<CArvoParmMeterEngineeringUnits>(meter_unit::kPercentOfSpan),
      zorvik ? Value<CZorvikParmHardwareConfiguration>(int16_t{1})
             : Value<CArvoParmHardwareConfiguration>(int16_t{1}),
      Value<CArvoParmDamping>(kNoValue),
      Value<CArvoParmConformity>(int16_t{2}),
      Value<CArvoParmFirmwareVersion>(kUnknownText),
      Value<CArvoParmSerialNumber>(kUnknownText),
      Value<CArvoParmFailsafeLumacMode>(int16_t{6}),
      Value<CArvoParmPvType>(CParmPvType::kUnknownChoice),
      Value<CArvoParmScratchPad>(kUnknownText),
      NoValue<CArvoParmPvOutput>(),
      Value<CArvoParmPvInput>(kNoValue),
      NoValue<CArvoParmSv>(),
      NoValue<CArvoParmDetailStatus>(),
      NoValue<CArvoParmGrossStatus>(),
      Value<CArvoParmFailsafeAnalogDirection>(int16_t{2}),
      Value<CArvoParmNotes>(std::string()),
      NoValue<CArvoParmSetLrv>(),
      NoValue<CArvoParmSetSpan>(),
      NoValue<CArvoParmCorrectLrv>(),
      NoValue<CArvoParmCorrectSpan>(),
      NoValue<CArvoParmCorrectInput>(),
      NoValue<CArvoParmSetOutput>(),
      NoValue<CArvoParmClearOutput>(),
      NoValue<CArvoParmIncrement0PctCalibration>(),
      NoValue<CArvoParmIncrement100PctCalibration>(),
      NoValue<CArvoParmDecrement0PctCalibration>(),
      NoValue<CArvoParmDecrement100PctCalibration>(),
      NoValue<CArvoParmCorrect0PctJumpCalibration>(),
      NoValue<CArvoParmCorrect100PctJumpCalibration>(),
      NoValue<CArvoParmWriteToNonVolatileMemory>(),
      NoValue<CArvoParmResetCorrect>(),
      NoValue<CArvoParmDownload>(),
      Value<CArvoParmReference>(std::string()),
      Value<CArvoParmTagId>(kUnknownText),
      Value<CArvoParmSensorType>(CParmSensorType::kUnknownChoice),
      zorvik ? Value<CZorvikParmTransmitterType>(transmitter_type::kBrevalt)
             : Value<CArvoParmTransmitterType>(transmitter_type::kArvo),
      Value<CArvoParmTesselMode>(int16_t{2}),
      Value<CArvoParmCommunicationMode>(int16_t{2}),
      Value<CArvoParmUpperRangeValue>(kNoValue),
      Value<CArvoParmSpan>(kNoValue),
      Value<CArvoParmLowerRangeValue>(kNoValue),
      Value<CArvoParmLowerRangeLimit>(kNoValue),
      Value<CArvoParmUpperRangeLimit>(kNoValue),
      Value<CArvoParmEngUnits>(int16_t{0}),
      Value<CArvoParmSvUnits>(unit_index::kDegC),
  };
}

// PV kind codes.
constexpr uint16_t kKindDp = 1;
constexpr uint16_t kKindAp = 2;
constexpr uint16_t kKindGp = 3;

}  // namespace

CPressureDevObj::CPressureDevObj(CStatusSink* sink, CCommObj* link, bool keep, bool zorvik)
    : CSinglePvDevObj(sink, link) {
  const auto language = static_cast<uint16_t>(Host().LanguageCode());
  for (const Make& make : PressureRows(zorvik)) AddParameter(make(this, link, language), true);
  if (link != nullptr) AttachLink(keep);
}

std::vector<CDevObj::HardwareValue> CPressureDevObj::GetHardwareValues() const {
  constexpr uint16_t kFailsafeLumacMode = 23, kTesselMode = 25, kPvType = 50, kCommunicationMode = 101;
  const std::vector<uint16_t> modeByte = {kFailsafeLumacMode, kTesselMode, kPvType, kCommunicationMode};
  return {{kCommunicationMode, modeByte}, {kTesselMode, modeByte}, {kPvType, modeByte}};
}

void CPressureDevObj::GetPvKinds(uint16_t kinds[4]) {
  CParameter* sensor = GetParameter(catalogue_id::kSensorType);
  int16_t choice = 0;
  if (sensor != nullptr && sensor->GetChoice(choice, 0) == parm_result::kDone) {
    switch (choice) {
      case 0: kinds[0] = kKindDp; return;
      case 1: kinds[0] = kKindGp; return;
      case 2: kinds[0] = kKindAp; return;
      default: break;
    }
  }
  throw CParmException(this, this, catalogue_id::kSensorType);
}

CDevObjArvo::CDevObjArvo(CStatusSink* sink, CCommObj* link, bool keep)
    : CPressureDevObj(sink, link, keep, false) {}

CDevObjZorvik::CDevObjZorvik(CStatusSink* sink, CCommObj* link, bool keep)
    : CPressureDevObj(sink, link, keep, true) {}

bool RegisterPressureDeviceClasses() {
  const bool arvo = RegisterDeviceType<CDevObjArvo>(device_document::kTypeArvo);
  const bool zorvik = RegisterDeviceType<CDevObjZorvik>(device_document::kTypeZorvik);
  return arvo && zorvik;
}
