// Velmor Download: the 21 requests and the step machine; Upload's constructor.

#include "models/pressure_temperature_mv/velmor_download.h"

#include "catalogue/identity_parameters.h"
#include "catalogue/velmor_sensor_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {
constexpr DeviceResult kSkip = 120;
}

CVelmorParmDownload::CVelmorParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CModelDownload(owner, link, languageCode) {
  m_writeStepCount = kWriteSteps;
  InitOnlineCommand();
}

unsigned CVelmorParmDownload::GetExpectedSeconds() { return kExpectedSeconds; }

DeviceResult CVelmorParmDownload::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) {
    if (m_step == 0) return Commit();
    if (m_step >= kWriteSteps) return WaitReady();
    if (StopsBeforeFirstRequest({kSkip})) return kDone;
    return (m_step & 1) ? WriteSend() : WriteReceive();
  }
  if (m_writeState == PARM_OP_SKIP) m_step = static_cast<uint16_t>(m_step + 2);
  return kDone;
}

DeviceResult CVelmorParmDownload::WriteReceive() {
  DeviceResult answer = kDone;
  if (!CollectReply(m_writeState, answer)) return answer;
  const DeviceResult parsed = BuildWriteStep();
  if (parsed != kDone) return End(parsed);
  ++m_step;
  return 1;
}

DeviceResult CVelmorParmDownload::End(DeviceResult result) { return Finish(result, false); }

DeviceResult CVelmorParmDownload::NumberFrame(uint8_t function, uint8_t address,
                                              std::initializer_list<uint16_t> ids) {
  double values[4] = {};
  CParameter* carriers[4] = {};
  int count = 0;
  for (uint16_t id : ids) {
    carriers[count] = FindParameter(id);
    if (carriers[count] == nullptr) return kMissingParameter;
    ++count;
  }
  for (int i = 0; i < count; ++i) {
    if (carriers[i]->GetNumberEx(values[i], 3) != kDone) return LeaveOut(kSkip, ids);
  }
  BuildChecksumFrame(m_request, function, static_cast<uint8_t>(4 + 4 * count), address);
  for (int i = 0; i < count; ++i) {
    carriers[i]->EncodeNumber(values[i], &m_request[static_cast<size_t>(3 + 4 * i)]);
  }
  SealChecksumFrame(m_request);
  Carrying(ids);
  return kDone;
}

DeviceResult CVelmorParmDownload::SharedFrame(DeviceResult built, const std::vector<uint16_t>& carried) {
  if (built == kIncompleteData) return LeaveOut(kSkip, carried);
  if (built == kDone) Carrying(carried);
  return built;
}

DeviceResult CVelmorParmDownload::TableFrame(uint8_t function, uint8_t address, std::initializer_list<uint16_t> ids) {
  const DeviceResult built = NumberFrame(function, address, ids);
  if (built == kSkip && !CustomSensor()) ForgetLeaving();
  return built;
}

bool CVelmorParmDownload::CustomSensor() const {
  CParameter* sensor = FindParameter(group_id::kSensorType638);
  std::string name;
  if (sensor == nullptr || sensor->GetValueTextEx(name, 3) != kDone) return false;
  uint8_t code = 0;
  sensor->EncodeText(name, &code);
  return code == velmor_sensor::kCustomCode;
}

std::vector<uint16_t> CVelmorParmDownload::CarriedValues() const {
  std::vector<uint16_t> carried = {catalogue_id::kTagId, 635, 634, 637, 636, 1, 9, 5, 30, 26};
  carried.insert(carried.end(), kVelmorOptionFrameValues.begin(), kVelmorOptionFrameValues.end());
  carried.insert(carried.end(), kVelmorSensorFrameValues.begin(), kVelmorSensorFrameValues.end());
  // The reverse polynomial, the segment limits and the segments' coefficients.
  for (uint16_t id = 645; id <= 679; ++id) carried.push_back(id);
  return carried;
}

DeviceResult CVelmorParmDownload::BuildRequest(int k) {
  switch (k) {
    case 1: {
      CParameter* tag = FindParameter(catalogue_id::kTagId);
      if (tag == nullptr) return kMissingParameter;
      std::string text;
      if (tag->GetValueTextEx(text, 3) != kDone) return Unbuilt(kIncompleteData, catalogue_id::kTagId);
      BuildChecksumFrame(m_request, velmor_frame::kWriteIdentity, 12, 6);
      tag->EncodeText(text, &m_request[3]);
      SealChecksumFrame(m_request);
      Carrying({catalogue_id::kTagId});
      return kDone;
    }
    case 2:
      return NumberFrame(velmor_frame::kWriteConfiguration, 8, {635, 634});
    case 3:
      return NumberFrame(velmor_frame::kWriteConfiguration, 16, {637, 636});
    case 4:
      return SharedFrame(BuildVelmorOptionFrame(m_request, m_owner, VelmorOwnValue(0xFFFF)), kVelmorOptionFrameValues);
    case 5: {
      // The range values, and the span they make.
      const DeviceResult built = NumberFrame(velmor_frame::kWriteConfiguration, 0, {1, 9});
      if (built == kDone) Carrying({1, 9, 5});
      return built;
    }
    case 6:
      return SharedFrame(BuildVelmorSensorFrame(m_request, m_owner, VelmorOwnValue(0xFFFF)), kVelmorSensorFrameValues);
    case 7:
      return TableFrame(velmor_frame::kWritePolynomial, 0, {676, 677, 678, 679});
    case 20:
      return NumberFrame(velmor_frame::kWriteIdentity, 14, {30, 26});
    default: break;
  }
  if (k >= 8 && k <= 14) {
    const auto id = static_cast<uint16_t>(645 + (k - 8));
    return TableFrame(velmor_frame::kWriteSegments, static_cast<uint8_t>(96 + 4 * (k - 8)), {id});
  }
  if (k == 21 || (k >= 15 && k <= 19)) {
    const int segment = k == 21 ? 6 : k - 14;
    const auto first = static_cast<uint16_t>(652 + 4 * (segment - 1));
    return TableFrame(velmor_frame::kWriteSegments, static_cast<uint8_t>(16 * (segment - 1)),
                       {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                        static_cast<uint16_t>(first + 3)});
  }
  return kNoSuchStep;
}

CVelmorParmUpload::CVelmorParmUpload(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmUpload>(owner, link, languageCode) {
  InitOnlineCommand();
}
