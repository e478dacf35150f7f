// Velmor numeric bases and read-only values.

#include "catalogue/velmor_value_parameters.h"

#include <cstdio>

#include "core/comm_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {
constexpr double kLimit = 1e16;
constexpr unsigned kImageTypeByte = 17;
constexpr unsigned kImageTerminal = 364;
constexpr unsigned kImageDate = 365;

// Marks a computed value valid once the image is loaded.
DeviceResult MarkValidFromImage(uint16_t& status, const CCommObj* link, CParameter& parameter) {
  if (!ImageReady(status, link)) return kDone;
  status = PARM_VALID;
  parameter.NotifyChanged();
  return kDone;
}
}  // namespace

// ---- CParmVelmorFloat --------------------------------------------------------------------

CParmVelmorFloat::CParmVelmorFloat() : CUnscaled(0, 0, -kLimit, kLimit) { m_listedFlag = false; }

DeviceResult CParmVelmorFloat::ParseWriteReply1() { return FinishNumberReply(0); }

// ---- CParmVelmorReadFloat ---------------------------------------------------------------

CParmVelmorReadFloat::CParmVelmorReadFloat() : CUnscaledRefusingNone(0, 0, -kLimit, kLimit) {
  m_access = PARM_READABLE;
}

std::string& CParmVelmorReadFloat::FormatNumber(double x, std::string& out) const {
  out = FormatShortNumber(*this, x, "%.6g", ".0000");
  return out;
}

// ---- CParmVelmorDerived -------------------------------------------------------------------

CParmVelmorDerived::CParmVelmorDerived() : CParmNumberGroup(0, 0, -kLimit, kLimit) {
  m_access = PARM_READABLE;
}

DeviceResult CParmVelmorDerived::DecodeNumber(const uint8_t* source, double& out) {
  out = wire::GetSingle(source);
  return kDone;
}

DeviceResult CParmVelmorDerived::ToDisplay(double internal, double& display) {
  display = internal;
  return kDone;
}

std::string& CParmVelmorDerived::FormatNumber(double x, std::string& out) const {
  out = FormatShortNumber(*this, x, "%.4g", ".0");
  return out;
}

DeviceResult CParmVelmorDerived::DecodeFromUpload() {
  return MarkValidFromImage(m_status, m_link, *this);
}

// ---- Velmor Type ---------------------------------------------------------------------------

CParmVelmorType::CParmVelmorType()
    : CParmChoiceGroup(group_id::kVelmorType, kNameString, kTextBase, {0, 1, 2}, 0) {
  m_access = 0;  // set by the model class
}

DeviceResult CParmVelmorType::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte < 48 ? static_cast<int16_t>(byte >> 4) : kUnknownChoice;
  return kDone;
}

DeviceResult CParmVelmorType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  NotifyChanged();
  return DecodeImageByte(kImageTypeByte, kUnknownChoice, false);
}

// ---- Temp. of Terminal ---------------------------------------------------------------------

CParmTempOfTerminal::CParmTempOfTerminal()
    : CParmNumberGroup(group_id::kTempOfTerminal, kNameString, -128.0, 127.0) {
  m_access = PARM_READABLE;
}

DeviceResult CParmTempOfTerminal::DecodeNumber(const uint8_t* source, double& out) {
  out = source[0];
  return kDone;
}

DeviceResult CParmTempOfTerminal::ToDisplay(double internal, double& display) {
  display = internal;
  return kDone;
}

std::string& CParmTempOfTerminal::FormatNumber(double x, std::string& out) const {
  out = FormatShortNumber(*this, x, "%.6g", ".0000");
  return out;
}

DeviceResult CParmTempOfTerminal::DecodeFromUpload() {
  return DecodeImageNumber(kImageTerminal, 1);
}

// ---- Measured Temperature -------------------------------------------------------------------

CParmMeasuredTemperature::CParmMeasuredTemperature()
    : CParmNumberGroup(group_id::kMeasuredTemperature, kNameString, -kLimit, kLimit) {
  m_access = PARM_READABLE;
}

DeviceResult CParmMeasuredTemperature::ToDisplay(double, double& display) {
  DeviceResult result = kDone;
  double terminal = PARM_NO_VALUE;
  double error = PARM_NO_VALUE;
  CParameter* terminalParameter = FindParameter(group_id::kTempOfTerminal);
  CParameter* errorParameter = FindParameter(group_id::kCjtError);
  if (terminalParameter == nullptr || errorParameter == nullptr) {
    result = kMissingParameter;
  } else if (terminalParameter->GetNumberEx(terminal, 3) != kDone ||
             errorParameter->GetNumberEx(error, 3) != kDone) {
    result = kDataInaccessible;
  }
  if (result == kDone) {
    m_number = terminal - error;
    m_status = PARM_VALID;
  } else {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  }
  display = m_number;
  NotifyChanged();
  return result;
}

DeviceResult CParmMeasuredTemperature::DecodeFromUpload() {
  return MarkValidFromImage(m_status, m_link, *this);
}

// ---- Calibration Date -------------------------------------------------------------------------

CParmCalibrationDate::CParmCalibrationDate() {
  m_id = group_id::kCalibrationDate;
  m_kind = PARM_TEXT;
  m_name = Host().LoadString(kNameString);
  m_valueText = kUnknownValueText;
}

DeviceResult CParmCalibrationDate::GetMaxTextLength(uint16_t& length) {
  length = 3;
  return kDone;
}

int CParmCalibrationDate::GetLimits(std::vector<double>& out) {
  out = {3.0, 3.0};
  return 2;
}

DeviceResult CParmCalibrationDate::DecodeText(const uint8_t* source, std::string& out) {
  auto field = [](int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", value >= 1 && value <= 31 ? value : 0);
    return std::string(text);
  };
  out = field(source[0] & 0x1F) + "/" + field(source[1] & 0x0F) + "/" + field(source[1] >> 4);
  return kDone;
}

DeviceResult CParmCalibrationDate::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CParmCalibrationDate::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(kImageDate, 2)) {
    DecodeText(m_link->GetDatabaseByte(kImageDate), m_valueText);
    m_status = PARM_VALID;
  } else {
    m_valueText = kUnknownValueText;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}
