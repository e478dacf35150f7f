#pragma once
// What the tests of a download refused before its first request share: a device object that
// lacks one of its parameters (as one built without it would), the simulated device's whole
// image, and the marks such a refusal leaves.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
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

// A value that stops a download: the parameter's id, whether the device object lacks it
// (else the document has no value for it), and the download's result.
struct StopCase {
  const char* name;
  uint16_t id;
  bool missing;
  int result;
};

inline void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
inline std::string StopCaseName(const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; }

// The marks of a download refused before its first request: no request that writes reached
// the device (`writesSent`; a read of what the download keeps as the device holds it
// changes nothing), whose image is still `before`; the link is free; and the failure's
// message names the value (when the device object has its parameter), as the download
// dialog shows it.
inline void ExpectRefusedBeforeTheFirstWrite(const StopCase& c, size_t writesSent, const std::vector<uint8_t>& before,
                                             const DeviceImage& image, CCommObj& link, CDevObj& online) {
  EXPECT_EQ(writesSent, 0u) << "requests went out";
  EXPECT_EQ(ImageBytes(image), before);
  EXPECT_EQ(link.GetState(), 0);
  if (c.missing) return;
  std::string message;
  ASSERT_EQ(online.FormatDeviceError(93, static_cast<uint16_t>(c.result), message), 0);
  EXPECT_NE(message.find(online.GetParameter(c.id)->GetName()), std::string::npos) << message;
}
