#include "models/pressure_temperature_mv/velmor_frames.h"

#include "catalogue/identity_parameters.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {

// The raw choice of a partner, or the writer's own value.
DeviceResult PartnerChoice(CDevObj* owner, const VelmorOwnValue& own, uint16_t id,
                           CParameter*& partner, int16_t& choice) {
  partner = owner != nullptr ? owner->GetParameter(id) : nullptr;
  if (partner == nullptr) return kMissingParameter;
  if (own.id == id) {
    choice = own.choice;
    return kDone;
  }
  return partner->GetChoiceEx(choice, 3) == kDone ? kDone : kIncompleteData;
}

uint8_t ChoiceCode(CParameter* parameter, int16_t choice) {
  uint8_t code = 0;
  parameter->EncodeChoice(choice, &code);
  return code;
}

}  // namespace

DeviceResult BuildVelmorOptionFrame(ParmFrame& frame, CDevObj* owner, const VelmorOwnValue& own) {
  CParameter* damping = owner != nullptr ? owner->GetParameter(13) : nullptr;
  CParameter* direction = owner != nullptr ? owner->GetParameter(24) : nullptr;
  CParameter* breakDetect = owner != nullptr ? owner->GetParameter(96) : nullptr;
  if (damping == nullptr || direction == nullptr || breakDetect == nullptr) return kMissingParameter;
  double seconds = own.number;
  if (own.id != 13 && damping->GetNumberEx(seconds, 3) != kDone) return kIncompleteData;
  int16_t directionChoice = 0;
  int16_t breakChoice = 0;
  CParameter* found = nullptr;
  if (DeviceResult r = PartnerChoice(owner, own, 24, found, directionChoice)) return r;
  if (DeviceResult r = PartnerChoice(owner, own, 96, found, breakChoice)) return r;
  BuildChecksumFrame(frame, velmor_frame::kWriteConfiguration, 6, velmor_frame::kOptionAddress);
  damping->EncodeCodedNumber(seconds, &frame[3]);
  frame[4] = static_cast<uint8_t>(ChoiceCode(direction, directionChoice) |
                                  ChoiceCode(breakDetect, breakChoice));
  SealChecksumFrame(frame);
  return kDone;
}

DeviceResult BuildVelmorSensorFrame(ParmFrame& frame, CDevObj* owner, const VelmorOwnValue& own) {
  CParameter* sensorClass = owner != nullptr ? owner->GetParameter(catalogue_id::kSensorType) : nullptr;
  CParameter* sensorName = owner != nullptr ? owner->GetParameter(group_id::kSensorType638) : nullptr;
  CParameter* lineFilter = owner != nullptr ? owner->GetParameter(group_id::kLineFilter) : nullptr;
  CParameter* gain = owner != nullptr ? owner->GetParameter(group_id::kInputGain) : nullptr;
  if (sensorClass == nullptr || sensorName == nullptr || lineFilter == nullptr || gain == nullptr) {
    return kMissingParameter;
  }
  int16_t classChoice = 0;
  int16_t filterChoice = 0;
  int16_t gainChoice = 0;
  CParameter* found = nullptr;
  if (DeviceResult r = PartnerChoice(owner, own, catalogue_id::kSensorType, found, classChoice)) return r;
  std::string name = own.text;
  if (own.id != group_id::kSensorType638 && sensorName->GetValueTextEx(name, 3) != kDone) {
    return kIncompleteData;
  }
  if (DeviceResult r = PartnerChoice(owner, own, group_id::kLineFilter, found, filterChoice)) return r;
  if (DeviceResult r = PartnerChoice(owner, own, group_id::kInputGain, found, gainChoice)) return r;
  uint8_t nameCode = 0;
  sensorName->EncodeText(name, &nameCode);
  BuildChecksumFrame(frame, velmor_frame::kWriteConfiguration, 6, velmor_frame::kSensorAddress);
  frame[3] = static_cast<uint8_t>(ChoiceCode(sensorClass, classChoice) | nameCode |
                                  ChoiceCode(lineFilter, filterChoice));
  frame[4] = ChoiceCode(gain, gainChoice);
  SealChecksumFrame(frame);
  return kDone;
}
