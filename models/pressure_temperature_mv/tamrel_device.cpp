// CDevObjTamrel: the Tamrel parameter set in construction order.

#include "models/pressure_temperature_mv/tamrel_device.h"

#include <string>

#include "core/device_classes.h"
#include "core/host.h"
#include "models/pressure_temperature_mv/tamrel_download.h"
#include "models/pressure_temperature_mv/tamrel_members.h"

KIV_IMPLEMENT_DEVICE_CLASS(CDevObjTamrel)

namespace {
constexpr double kNone = 1e38;
constexpr int16_t kUnknownTwo = 2;
constexpr int16_t kUnknownFailsafe = 6;
const std::string kNoText = kUnknownValueText;
const std::string kEmpty;
}  // namespace

CDevObjTamrel::CDevObjTamrel(CStatusSink* sink, CCommObj* link, bool keep)
    : CDevObjTamrel(sink, static_cast<uint16_t>(Host().LanguageCode()), link, keep) {}

CDevObjTamrel::CDevObjTamrel(CStatusSink* sink, uint16_t languageCode, CCommObj* link, bool keep)
    : CTemperatureDevObj(sink, link) {
  Build(languageCode);
  if (link != nullptr) AttachLink(keep);
}

void CDevObjTamrel::Build(uint16_t lang) {
  CCommObj* link = m_link;
  auto add = [this](CParameter* parameter) { AddParameter(parameter, true); };
  add(new CTamrelParmType(this, link, lang, kUnknownTwo));
  add(new CTamrelParmChangedPassword(this, link, lang, kNoText));
  add(new CTamrelParmPellixWriteProtect(this, link, lang, kUnknownTwo));
  add(new CTamrelParmPassword(this, link, lang, kEmpty));
  add(new CTamrelParmNamurConfiguration(this, link, lang, kUnknownTwo));
  add(new CTamrelParmCriticalStatusLatching(this, link, lang, kUnknownTwo));
  add(new CTamrelParmDamping(this, link, lang, kNone));
  add(new CTamrelParmFirmwareVersion(this, link, lang, kNoText));
  add(new CTamrelParmSerialNumber(this, link, lang, kNoText));
  add(new CTamrelParmFailsafeLumacMode(this, link, lang, kUnknownFailsafe));
  add(new CTamrelParmPvType(this, link, lang, CParmPvType::kUnknownChoice));
  add(new CTamrelParmScratchPad(this, link, lang, kNoText));
  add(new CTamrelParmPvOutput(this, link, lang));
  add(new CTamrelParmPvInput(this, link, lang, kNone));
  add(new CTamrelParmSv(this, link, lang));
  add(new CTamrelParmDetailStatus(this, link, lang));
  add(new CTamrelParmGrossStatus(this, link, lang));
  add(new CTamrelParmFailsafeAnalogDirection(this, link, lang, kUnknownTwo));
  add(new CTamrelParmNotes(this, link, lang, kEmpty));
  add(new CTamrelParmSetLrv(this, link, lang));
  add(new CTamrelParmSetSpan(this, link, lang));
  add(new CTamrelParmCorrectLrv(this, link, lang));
  add(new CTamrelParmCorrectSpan(this, link, lang));
  add(new CTamrelParmCorrectInput(this, link, lang));
  add(new CTamrelParmSetOutput(this, link, lang));
  add(new CTamrelParmClearOutput(this, link, lang));
  add(new CTamrelParmIncrement0PctCalibration(this, link, lang));
  add(new CTamrelParmIncrement100PctCalibration(this, link, lang));
  add(new CTamrelParmDecrement0PctCalibration(this, link, lang));
  add(new CTamrelParmDecrement100PctCalibration(this, link, lang));
  add(new CTamrelParmCorrect0PctJumpCalibration(this, link, lang));
  add(new CTamrelParmCorrect100PctJumpCalibration(this, link, lang));
  add(new CTamrelParmWriteToNonVolatileMemory(this, link, lang));
  add(new CTamrelParmResetCorrect(this, link, lang));
  add(new CTamrelParmDownload(this, link, lang));
  add(new CTamrelParmReference(this, link, lang, kEmpty));
  add(new CTamrelParmTagId(this, link, lang, kNoText));
  add(new CTamrelParmSensorType(this, link, lang, tamrel::kUnknownSensor));
  add(new CTamrelParmTransmitterType(this, link, lang, transmitter_type::kTamrel));
  add(new CTamrelParmTesselMode(this, link, lang, kUnknownTwo));
  add(new CTamrelParmCommunicationMode(this, link, lang, kUnknownTwo));
  add(new CTamrelParmUpperRangeValue(this, link, lang, kNone));
  add(new CTamrelParmSpan(this, link, lang, kNone));
  add(new CTamrelParmLowerRangeValue(this, link, lang, kNone));
  add(new CTamrelParmLowerRangeLimit(this, link, lang, kNone));
  add(new CTamrelParmUpperRangeLimit(this, link, lang, kNone));
  // Engineering Units PV1 comes before every other units parameter.
  add(new CTamrelParmEngUnits(this, link, lang, unit_index::kDegC));
  add(new CTamrelParmColdJunctionCompensationSelection(this, link, lang, kUnknownTwo));
  add(new CTamrelParmTcFaultDetect(this, link, lang, kUnknownTwo));
  add(new CTamrelParmOutput(this, link, lang, kUnknownTwo));
  add(new CTamrelParmLineFilter(this, link, lang, kUnknownTwo));
  add(new CTamrelParmHighPv(this, link, lang, kNone));
  add(new CTamrelParmLowPv(this, link, lang, kNone));
  add(new CTamrelParmExternalColdJunctionTemperature(this, link, lang, kNone));
  add(new CTamrelParmUpload(this, link, lang));
  add(new CTamrelParmSvUnits(this, link, lang, unit_index::kDegC));
}

bool RegisterTamrelDeviceClass() { return RegisterDeviceType<CDevObjTamrel>(device_document::kTypeTamrel); }

std::vector<CDevObj::HardwareValue> CDevObjTamrel::GetHardwareValues() const {
  constexpr uint16_t kSensorType = 21, kFailsafeLumacMode = 23, kTesselMode = 25, kPvType = 50;
  constexpr uint16_t kColdJunctionSelection = 95, kTcFaultDetect = 96, kOutput = 97, kLineFilter = 98;
  constexpr uint16_t kCommunicationMode = 101;
  const std::vector<uint16_t> sensorByte = {kLineFilter, kColdJunctionSelection, kTcFaultDetect, kOutput,
                                            kSensorType};
  const std::vector<uint16_t> modeByte = {kFailsafeLumacMode, kTesselMode, kPvType, kCommunicationMode};
  return {{kSensorType, sensorByte},
          {kColdJunctionSelection, sensorByte},
          {kCommunicationMode, modeByte},
          {kTesselMode, modeByte},
          {kPvType, modeByte}};
}
