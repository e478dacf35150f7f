#pragma once
// Gross Status: the device's four summary flags. It is never read by itself: it takes its
// flags from the database image after an upload, and every reply of another parameter
// updates them (CParameter::SetDeviceStatusBits); the device object puts them into every
// operation notice.

#include <cstdint>
#include <vector>

#include "core/parameter.h"

// Flag numbers of Gross Status; flag n's text is string 32048 + n.
namespace gross_status {
constexpr int kNonCritical = 0;
constexpr int kCritical = 1;
constexpr int kInvalidDatabase = 2;
constexpr int kNoResponse = 3;
constexpr int kFlagCount = 4;
constexpr uint16_t kTextBase = 32048;
}  // namespace gross_status

class CParmGrossStatus : public CParameter {
 public:
  CParmGrossStatus();

  // While unread and the image is loaded: flags 0-2 from image byte 254, or unknown.
  DeviceResult DecodeFromUpload() override;
  // Flags 0-2 from bits 0-2 of the byte; every other flag and the unknown marker cleared.
  DeviceResult DecodeFlagBits(const uint8_t* source, ParmFlags& out) override;
  // The four flag values 0-3.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  bool IsValidFlags(const ParmFlags& flags) override;

  static constexpr uint16_t kNameString = 57013;
  // The database image byte that holds the device's status byte.
  static constexpr unsigned kImageStatus = 254;
};
