// Velmor sensor type, input gain and sensor configuration: the sensor code table, image
// decoders and the 17-frame sensor write.

#include "catalogue/velmor_sensor_parameters.h"

#include <cctype>

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/host.h"
#include "wizard/sensor_table.h"

using namespace parm_result;

namespace {

// One row per sensor code, where the code is the row index plus one.
struct SensorRow {
  const char* upperName;  // the name upper-cased, as a written text is compared
  double upperLimit;
  double lowerLimit;
  int16_t gain;
};

// Codes 1 to 13.
constexpr SensorRow kSensors[] = {
    {"RTDPT100D", 850, -200, 16},     {"RTDPT100J", 640, -200, 16},
    {"RTDPT200", 850, -200, 8},       {"THERMOCOUPLEB", 1820, 0, 32},
    {"THERMOCOUPLEE", 1000, -200, 8}, {"THERMOCOUPLEJ", 1200, -200, 16},
    {"THERMOCOUPLEK", 1370, -200, 16}, {"THERMOCOUPLEN", 1300, -200, 16},
    {"THERMOCOUPLER", 1760, -50, 32}, {"THERMOCOUPLES", 1760, -50, 32},
    {"THERMOCOUPLET", 400, -250, 32}, {"MILLIVOLTS", 120, -20, 8},
    {"3WIREOHMS", 2000, 0, 4}};
// Thirteen rows, so valid codes are 1 to 13.
constexpr int kSensorRows = sizeof kSensors / sizeof kSensors[0];
// Used for any code outside the table; they equal row 1's limits.
constexpr double kDefaultUpper = 850;
constexpr double kDefaultLower = -200;

constexpr uint8_t kConfigurationFunction = 17;
constexpr uint8_t kConfigurationAddress = 26;
constexpr uint8_t kConfigurationLength = 6;

}  // namespace

namespace velmor_sensor {

// Code 4 gives 1820 (upper) and 0 (lower); code 0, or 14 and above, gives 850 and -200.
double UpperLimit(uint8_t code) {
  return code >= 1 && code <= kSensorRows ? kSensors[code - 1].upperLimit : kDefaultUpper;
}

double LowerLimit(uint8_t code) {
  return code >= 1 && code <= kSensorRows ? kSensors[code - 1].lowerLimit : kDefaultLower;
}

// Compares each code's loaded display name exactly, letter case included, and returns the gain of
// the first match. It returns 0 when nothing matches, which callers take as no gain chosen.
int16_t GainFor(const std::string& sensorName) {
  for (int code = 1; code <= kSensorRows; ++code) {
    if (Host().LoadString(static_cast<unsigned>(kFirstNameString + code - 1)) == sensorName) {
      return kSensors[code - 1].gain;
    }
  }
  return 0;
}

}  // namespace velmor_sensor

// Shared by Sensor Type step 2 and Input Gain's write, so both send the whole configuration, with
// only their own part taken from the pending value.
DeviceResult BuildVelmorConfigurationFrame(ParmFrame& frame, CParameter* lineFilter, CParameter* sensorType,
                                           uint8_t sensorCode,
                                           uint8_t gainCode) {
  int16_t filter = 0;
  int16_t type = 0;
  // Both choices are read in mode 3; if either fails, kIncompleteData returns before the frame is
  // started.
  if (lineFilter->GetChoiceEx(filter, 3) != kDone || sensorType->GetChoiceEx(type, 3) != kDone) {
    return kIncompleteData;
  }
  BuildChecksumFrame(frame, kConfigurationFunction, kConfigurationLength, kConfigurationAddress);
  // Three codes are ORed into one byte, so they must use separate bits; the sensor code sits in
  // the low five bits, as DecodeRevisionText masks them.
  frame[3] = static_cast<uint8_t>(CodeOf(lineFilter, filter) | CodeOf(sensorType, type) | sensorCode);
  // The gain code goes to byte 4, where EncodeChoice has already put the exponent at bits 3 to 5.
  frame[4] = gainCode;
  SealChecksumFrame(frame);
  return kDone;
}

// ---- Sensor Type 638 ---------------------------------------------------------------------

CParmSensorType638::CParmSensorType638() {
  m_id = group_id::kSensorType638;
  m_kind = PARM_TEXT;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
  // The step count drives the write steps 1 to 17 run by WriteTick.
  m_writeStepCount = kWriteSteps;
}

int CParmSensorType638::GetChoiceTexts(std::vector<std::string>& out) {
  CSensorDatabase database;
  // A nonzero result from ListTables reports no choices.
  if (database.ListTables(out) != 0) return 0;
  return static_cast<int>(out.size());
}

int CParmSensorType638::GetLimits(std::vector<double>& out) {
  // The limits apply to text length, checked by IsValidText, not to a number.
  out = {m_lowerLength, m_upperLength};
  return 2;
}

bool CParmSensorType638::GetTrialText(std::string& out) {
  out = Host().LoadString(velmor_sensor::kFirstNameString);
  return true;
}

DeviceResult CParmSensorType638::DecodeRevisionText(uint8_t byte, std::string& out) {
  // Only the low five bits are used: 0x27 gives 7, the seventh name. Any other code leaves the
  // text empty, and DecodeFromUpload turns that into an unknown status.
  const int code = byte & 0x1F;
  out.clear();
  if (code >= 1 && code <= kSensorRows) {
    out = Host().LoadString(static_cast<unsigned>(velmor_sensor::kFirstNameString + code - 1));
  } else if (code == velmor_sensor::kCustomCode) {
    out = Host().LoadString(velmor_sensor::kCustomNameString);
  }
  return kDone;
}

DeviceResult CParmSensorType638::EncodeText(std::string text, uint8_t* destination) {
  // The text is taken by value, so the caller's text keeps its case. "thermocoupleK" becomes
  // "THERMOCOUPLEK", which is code 7; unmatched text keeps the custom code.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  *destination = velmor_sensor::kCustomCode;
  for (int code = 1; code <= kSensorRows; ++code) {
    if (text == kSensors[code - 1].upperName) *destination = static_cast<uint8_t>(code);
  }
  return kDone;
}

DeviceResult CParmSensorType638::Commit() {
  // Taken locally with no frame: the pending text becomes the value, and the write ends done and
  // valid.
  m_valueText = m_pendingText;
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

void CParmSensorType638::NotifyChanged() {
  // Every change recalculates the dependents, so the units, range values, PV input and gain follow
  // the sensor.
  m_changed = true;
  RecalcDependents();
}

void CParmSensorType638::RecalcDependents() {
  for (uint16_t id : {group_id::kEngUnitsPv1, group_id::kLrv, group_id::kSpan, group_id::kUrv,
                      group_id::kUpperRangeLimit, group_id::kLowerRangeLimit, group_id::kPvInput,
                      group_id::kInputGain}) {
    // Ids with no parameter in the catalogue are skipped.
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  }
}

DeviceResult CParmSensorType638::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CParmSensorType638::ParseValueText(const std::string& text) {
  m_pendingText = text;
  TrimTrailingWhiteSpace(m_pendingText);
  return kDone;
}

bool CParmSensorType638::IsValidText(std::string& text) {
  const double length = static_cast<double>(text.size());
  return length >= m_lowerLength && length <= m_upperLength;
}

DeviceResult CParmSensorType638::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(kImageConfiguration, 1)) {
    DecodeRevisionText(*m_link->GetDatabaseByte(kImageConfiguration), m_valueText);
    m_status = m_valueText.empty() ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_valueText.clear();
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmSensorType638::PutNumbers(std::initializer_list<uint16_t> ids) {
  // Values go to bytes 3, 7, 11 and 15, each encoded by its own parameter. The first missing
  // number returns its result, and the frame is left unsealed.
  size_t at = 3;
  for (uint16_t id : ids) {
    CParameter* source = FindParameter(id);
    double value = 0.0;
    if (DeviceResult r = PartnerNumber(source, value)) return r;
    source->EncodeNumber(value, &m_request[at]);
    at += 4;
  }
  return kDone;
}

DeviceResult CParmSensorType638::BuildConfigurationRequest() {
  CParameter* lineFilter = FindParameter(group_id::kLineFilter);
  CParameter* sensorType = FindParameter(catalogue_id::kSensorType);
  CParameter* gain = FindParameter(group_id::kInputGain);
  CParameter* configuration = FindParameter(group_id::kVelmorSensorConfiguration);
  if (lineFilter == nullptr || sensorType == nullptr || gain == nullptr || configuration == nullptr) {
    return kMissingParameter;
  }
  // The device never reports its sensor configuration and a connected device object never
  // reads it: a configuration that cannot be read counts as standard rather than stopping the
  // write (which could then never go out from a card). Standard handling chooses a gain only
  // for a name of the sensor table, which no custom sensor bears; any other name keeps the
  // gain the device has, as the custom handling does.
  int16_t setup = 0;
  if (configuration->GetChoiceEx(setup, 3) != kDone) setup = 0;
  // A name that chooses no gain (another letter case, "Custom", a custom sensor) keeps the
  // gain the device has; so does the custom configuration.
  const int16_t chosen = setup == 0 ? velmor_sensor::GainFor(m_pendingText) : 0;
  // For a standard configuration, the chosen gain is stored in Input Gain unless requests are only
  // being checked; gainChoice carries it into the frame either way.
  int16_t gainChoice = chosen;
  if (chosen != 0) {
    if (!m_checkingRequests && gain->SetChoiceEx(chosen, 3) != kDone) return kIncompleteData;
  } else if (gain->GetChoiceEx(gainChoice, 3) != kDone) {
    return kIncompleteData;
  }
  uint8_t sensorCode = 0;
  // The code comes from the pending text, not the current value.
  EncodeText(m_pendingText, &sensorCode);
  return BuildVelmorConfigurationFrame(m_request, lineFilter, sensorType, sensorCode,
                                       CodeOf(gain, gainChoice));
}

double CParmSensorType638::RangeLimitFor(CParameter* limit, bool upper, uint8_t code) {
  // A custom code asks the limit parameter for its custom limit, when it supports that, looked up
  // by the pending text; otherwise the table value or the default is used.
  double value = upper ? velmor_sensor::UpperLimit(code) : velmor_sensor::LowerLimit(code);
  if (code == velmor_sensor::kCustomCode) {
    auto* custom = dynamic_cast<CCustomSensorLimits*>(limit);
    if (custom != nullptr) value = custom->GetCustomSensorLimit(m_pendingText);
  }
  CParameter* units = FindParameter(group_id::kEngUnitsPv1);
  int16_t unitsChoice = 0;
  // The value is converted from base units only when the units choice can be read and the value is
  // a number; otherwise it stays in base units.
  if (units != nullptr && units->GetChoiceEx(unitsChoice, 1) == kDone && !IsNoNumber(value)) {
    value = units->FromBaseUnits(value);
  }
  return value;
}

DeviceResult CParmSensorType638::BuildRangeLimitRequest() {
  CParameter* upper = FindParameter(group_id::kUpperRangeLimit);
  CParameter* lower = FindParameter(group_id::kLowerRangeLimit);
  if (upper == nullptr || lower == nullptr) return kMissingParameter;
  uint8_t code = 0;
  EncodeText(m_pendingText, &code);
  const double upperValue = RangeLimitFor(upper, true, code);
  const double lowerValue = RangeLimitFor(lower, false, code);
  // The lower limit goes to bytes 3 to 6 and the upper to bytes 7 to 10, each encoded by its own
  // parameter.
  BuildChecksumFrame(m_request, 19, 12, 14);
  lower->EncodeNumber(lowerValue, &m_request[3]);
  upper->EncodeNumber(upperValue, &m_request[7]);
  SealChecksumFrame(m_request);
  return kDone;
}

// Steps: 1 LRV and URV, 2 configuration, 3 reverse polynomial, 4 to 10 segment limits, 11 to 15
// segments 1 to 5, 16 range limits, 17 segment 6.
DeviceResult CParmSensorType638::BuildSensorRequest(int k) {
  using namespace group_id;
  DeviceResult result = kDone;
  if (k == 1) {
    BuildChecksumFrame(m_request, 17, 12, 0);
    result = PutNumbers({kLrv, kUrv});
  } else if (k == 2) {
    return BuildConfigurationRequest();
  } else if (k == 3) {
    BuildChecksumFrame(m_request, 23, 20, 0);
    result = PutNumbers({kReversePolynomialA, static_cast<uint16_t>(kReversePolynomialA + 1),
                         static_cast<uint16_t>(kReversePolynomialA + 2),
                         static_cast<uint16_t>(kReversePolynomialA + 3)});
  } else if (k >= 4 && k <= 10) {
    // One value per frame: k=4 goes to address 96 and k=10 to address 120.
    BuildChecksumFrame(m_request, 18, 8, static_cast<uint8_t>(96 + 4 * (k - 4)));
    result = PutNumbers({static_cast<uint16_t>(kSegmentLimit1 + k - 4)});
  } else if ((k >= 11 && k <= 15) || k == 17) {
    // k=11 gives segment 0 at address 0, k=15 gives segment 4 at address 64, and k=17 gives
    // segment 5 at address 80.
    const int segment = k == 17 ? 5 : k - 11;  // 0-based segment
    const auto first = static_cast<uint16_t>(kSegment1A + 4 * segment);
    BuildChecksumFrame(m_request, 18, 20, static_cast<uint8_t>(16 * segment));
    result = PutNumbers({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                         static_cast<uint16_t>(first + 3)});
  } else if (k == 16) {
    return BuildRangeLimitRequest();
  } else {
    return kNoSuchStep;
  }
  // Only frames filled by PutNumbers are sealed here; steps 2 and 16 seal in their own builders
  // and return directly.
  if (result == kDone) SealChecksumFrame(m_request);
  return result;
}

// Defines BuildWriteRequest1 to BuildWriteRequest17, each passing its number to
// BuildSensorRequest.
#define KIV_SENSOR_REQUEST_BODY(n) \
  DeviceResult CParmSensorType638::BuildWriteRequest##n() { return BuildSensorRequest(n); }
KIV_SENSOR_REQUEST_BODY(1) KIV_SENSOR_REQUEST_BODY(2) KIV_SENSOR_REQUEST_BODY(3)
KIV_SENSOR_REQUEST_BODY(4) KIV_SENSOR_REQUEST_BODY(5) KIV_SENSOR_REQUEST_BODY(6)
KIV_SENSOR_REQUEST_BODY(7) KIV_SENSOR_REQUEST_BODY(8) KIV_SENSOR_REQUEST_BODY(9)
KIV_SENSOR_REQUEST_BODY(10) KIV_SENSOR_REQUEST_BODY(11) KIV_SENSOR_REQUEST_BODY(12)
KIV_SENSOR_REQUEST_BODY(13) KIV_SENSOR_REQUEST_BODY(14) KIV_SENSOR_REQUEST_BODY(15)
KIV_SENSOR_REQUEST_BODY(16) KIV_SENSOR_REQUEST_BODY(17)
#undef KIV_SENSOR_REQUEST_BODY

DeviceResult CParmSensorType638::ParseWriteReply17() { return CommitTextReply(0); }

DeviceResult CParmSensorType638::WriteReceive() {
  // Without a link, the write ends as offline.
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  // Returning 1 means no reply yet, so the caller calls again.
  if (m_link->GetState() != LINK_REPLY_READY) return 1;
  DeviceResult result = static_cast<DeviceResult>(m_link->Receive(m_reply.data()));
  // The last step's reply commits the text through ParseWriteReply17; earlier replies only have
  // their status checked.
  if (result == kDone) result = m_step >= kWriteSteps ? ParseWriteReply17() : CheckReplyStatus();
  // A good reply before the last step advances the step and keeps the write going.
  if (result == kDone && m_step < kWriteSteps) {
    ++m_step;
    return 1;
  }
  // Whether done or failed, the outcome is recorded, a success notifies the dependents, and the
  // link is released.
  m_writeState = result;
  if (result == kDone) NotifyChanged();
  m_link->SetBusy(0);
  return kDone;
}

DeviceResult CParmSensorType638::WriteTick() {
  // Only a running write does any work.
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  // Step 0 commits locally through Commit.
  if (m_step == 0) return Commit();
  if (m_step == 1 && SendStepGoesOut(m_link, m_step)) {
    // Every request is built as the first is about to go out: a partner value or a custom
    // sensor file that cannot be read stops the write before anything is sent, and not
    // after the range, polynomial and segments were written for a sensor the device will
    // never be told about.
    // The check builds request 2 without storing the gain it chooses: a refused write leaves
    // Input Gain as the device has it.
    if (const DeviceResult checked =
            BuildEveryRequest(*this, m_step, m_request, kWriteSteps - 1, {}, m_checkingRequests)) {
      m_writeState = checked;
      // The values that follow the sensor (the range limits) may have followed the pending
      // one since the write was asked for; they follow the sensor the device keeps again.
      RecalcDependents();
      return kDone;
    }
  }
  // Odd steps send and even steps receive.
  return (m_step & 1) ? WriteSend() : WriteReceive();
}

// ---- Input Gain -----------------------------------------------------------------------------

CParmInputGain::CParmInputGain()
    : CParmChoiceGroup(group_id::kInputGain, kNameString, 0, {1, 2, 4, 8, 16, 32, 64, 128}, 1) {
  m_listedFlag = false;
}

int CParmInputGain::GetChoiceTexts(std::vector<std::string>& out) {
  // Appends decimal texts without clearing out.
  for (int16_t value : m_choiceValues) out.push_back(std::to_string(value));
  return static_cast<int>(m_choiceValues.size());
}

// Only listed values have a text; 12 gives kNotListed.
DeviceResult CParmInputGain::ChoiceToText(std::string& out, uint16_t, int16_t value) {
  for (int16_t listed : m_choiceValues) {
    if (listed == value) {
      out = std::to_string(value);
      return kDone;
    }
  }
  return kNotListed;
}

DeviceResult CParmInputGain::TextToChoice(int16_t& out, uint16_t, const std::string& text) {
  for (int16_t listed : m_choiceValues) {
    if (std::to_string(listed) == text) {
      out = listed;
      return kDone;
    }
  }
  return kNotListed;
}

DeviceResult CParmInputGain::DecodeChoice(uint8_t byte, int16_t& out) {
  // Bits 3 to 5 hold the exponent: byte 0x18 gives 3, so the gain is 8; other bits are ignored.
  out = static_cast<int16_t>(1 << ((byte >> 3) & 7));
  return kDone;
}

DeviceResult CParmInputGain::EncodeChoice(int16_t value, uint8_t* destination) {
  uint8_t code = 0;
  // Only 2 to 128 get the code n<<3. A value of 1, or any unlisted value, gives 0, which decodes
  // back to 1; 3 encodes as 0.
  for (int n = 1; n <= 7; ++n) {
    if (value == (1 << n)) code = static_cast<uint8_t>(n << 3);
  }
  *destination = code;
  return kDone;
}

DeviceResult CParmInputGain::BuildWriteRequest1() {
  CParameter* lineFilter = FindParameter(group_id::kLineFilter);
  CParameter* sensorType = FindParameter(catalogue_id::kSensorType);
  CParameter* sensor = FindParameter(group_id::kSensorType638);
  if (lineFilter == nullptr || sensorType == nullptr || sensor == nullptr) return kMissingParameter;
  std::string sensorText;
  // The sensor's current value text is used, not a pending one, so the device keeps its sensor; a
  // failed read stops the build.
  if (sensor->GetValueTextEx(sensorText, 3) != kDone) return kIncompleteData;
  uint8_t sensorCode = 0;
  sensor->EncodeText(sensorText, &sensorCode);
  uint8_t gainCode = 0;
  EncodeChoice(m_pendingChoice, &gainCode);
  return BuildVelmorConfigurationFrame(m_request, lineFilter, sensorType, sensorCode, gainCode);
}

DeviceResult CParmInputGain::ParseWriteReply1() { return FinishChoiceReply(0); }

DeviceResult CParmInputGain::FormatValueText(std::string& out) {
  // Shown as unsigned decimal; an unknown choice of 0 shows "0".
  out = std::to_string(static_cast<uint16_t>(m_choice));
  return kDone;
}

DeviceResult CParmInputGain::ParseValueText(const std::string& text) {
  // Texts beyond the choice range are held at its end rather than wrapping.
  const uint32_t value = TextToUnsigned(text);
  m_pendingChoice = static_cast<int16_t>(value > 32767 ? 32767 : value);
  return kDone;
}

// Only the range is checked, so 3 passes here; TextToChoice separately requires a listed value.
bool CParmInputGain::IsValidChoice(int16_t value) { return value >= 1 && value <= 128; }

bool CParmInputGain::IsValidText(std::string& text) {
  const uint32_t value = TextToUnsigned(text);
  return value >= 1 && value <= 128;
}

DeviceResult CParmInputGain::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  // The gain comes from the kImageGain byte; when it is missing, the choice becomes 0 and the
  // status unknown.
  if (m_link->TestDatabaseBits(kImageGain, 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(kImageGain), m_choice);
    m_status = PARM_VALID;
  } else {
    m_choice = 0;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

// ---- Velmor Sensor Configuration -------------------------------------------------------------

CParmVelmorSensorConfiguration::CParmVelmorSensorConfiguration()
    : CParmChoiceGroup(group_id::kVelmorSensorConfiguration, kNameString, kTextBase, {0, 1}, 0) {
  // Choices 0 and 1, with default 0; BuildConfigurationRequest treats 0 as the standard
  // configuration.
  m_listedFlag = false;
}
