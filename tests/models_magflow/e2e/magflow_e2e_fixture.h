#pragma once
// The magnetic-flow device classes end to end on the simulated interface box: the
// identification and database sequence fills the link's image from a meter's image, the
// real device class takes its values from it, and downloads go to a meter that keeps what
// it is sent. Expected values are worked out here from the image bytes by the meter's own
// rules, not by the program's decoders. Time is the fake clock.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "models/magflow/magflow_device.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"
#include "tests/support/model_wire_fixture.h"

namespace magflow_e2e {

// A 3-byte device number: sign and exponent E in the first byte, a 16-bit mantissa M with
// its leading one written out; the value is M * 2^(E - 80); 7F FF FF has no value, a zero
// mantissa is 0.
inline double DeviceNumber(uint8_t b0, uint8_t b1, uint8_t b2) {
  if ((b0 & 0x7F) == 0x7F && b1 == 0xFF && b2 == 0xFF) return 1.1e38;
  const unsigned mantissa = static_cast<unsigned>(b1) << 8 | b2;
  if (mantissa == 0) return 0.0;
  const double magnitude = std::ldexp(static_cast<double>(mantissa), (b0 & 0x7F) - 80);
  return (b0 & 0x80) ? -magnitude : magnitude;
}

// Two packed BCD digits.
inline double Bcd2(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// The flow at 1 m/s through a detector of d mm, in m³/h.
inline double FlowAt1ms(double d) { return d * d * 0.0028274334; }

}  // namespace magflow_e2e

// The online object is of the device class each test names.
class MagflowE2eTest : public ModelWireTest {
 protected:
  // A meter of the kind behind the box in the mode, which keeps what it is written.
  void MakeMeter(int kind, uint32_t seed, InterfaceBox::Mode mode) {
    UseDevice(kind, seed);
    meter = std::make_unique<MagflowDevice>(*device);
    keeper = std::make_unique<MagflowImageWrites>(*device, *meter);
    PutBehindBox(*keeper, mode);
  }

  // The identification and database sequence from the meter's current image.
  void Upload() {
    online.reset();
    ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
    ASSERT_EQ(link->GetDeviceKind(), device->Kind());
    ASSERT_TRUE(link->IsDatabaseLoaded());
  }

  // The device class of the kind, online on the link, polled until the tag has decoded.
  template <class Device>
  Device& Build() {
    Device& object = GoOnlineAs<Device>();
    // The link's quiet time after the upload holds the first polls back.
    for (int i = 0; i < 200 && (online->GetParameter(0)->GetStatusRaw() & PARM_UNREAD) != 0; ++i) PollTick();
    for (int i = 0; i < 3; ++i) PollTick();
    return object;
  }

  // Whether the link's image holds bytes first..first+count-1 (and they equal the meter's).
  bool Present(unsigned first, unsigned count = 1) {
    for (unsigned n = first; n < first + count; ++n) {
      if (!link->Database().IsPresent(static_cast<int>(n))) return false;
      EXPECT_EQ(*link->GetDatabaseByte(static_cast<unsigned short>(n)), device->Byte(n)) << "image byte " << n;
    }
    return true;
  }

  uint16_t Status(uint16_t id) { return online->GetParameter(id)->GetStatusRaw() & ~PARM_CHANGED; }
  double Raw(uint16_t id) {
    double x = 0;
    EXPECT_EQ(online->GetParameter(id)->GetNumberEx(x, 3), 0) << "id " << id;
    return x;
  }
  double Shown(uint16_t id) {
    double x = 0;
    EXPECT_EQ(online->GetParameter(id)->GetNumberEx(x, 1), 0) << "id " << id;
    return x;
  }
  int16_t Choice(uint16_t id) {
    int16_t c = -1;
    online->GetParameter(id)->GetChoiceEx(c, 3);
    return c;
  }
  std::string Text(uint16_t id) {
    std::string text;
    EXPECT_EQ(online->ReadParameterText(id, text, 0, 3), 0) << "id " << id;
    return text;
  }

  std::unique_ptr<MagflowDevice> meter;
  std::unique_ptr<MagflowImageWrites> keeper;
};
