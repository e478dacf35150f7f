#pragma once
// What the tests of a download refused before its first request share: a device object that
// lacks one of its parameters (as one built without it would), and the simulated device's
// whole image, to be compared before and after.

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/sim/device_image.h"

// A device object of class Device whose table does not find parameter `missing`. The
// parameter is still owned and listed, so that values copy pair by pair as between two
// objects of Device.
template <class Device>
class DeviceWithout : public Device {
 public:
  template <class... Args>
  explicit DeviceWithout(uint16_t missing, Args&&... args) : Device(std::forward<Args>(args)...) {
    this->m_table[missing] = nullptr;
  }
};

// The 512 bytes of the simulated device's image.
inline std::vector<uint8_t> ImageBytes(const DeviceImage& image) {
  std::vector<uint8_t> bytes;
  for (unsigned n = 0; n < 512; ++n) bytes.push_back(image.Byte(n));
  return bytes;
}
