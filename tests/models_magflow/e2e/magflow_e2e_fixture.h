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

// A meter configured as a technician would find it: tag "FT-204", range 0 with span 0.75
// and a second span of 0.5, damping code 9, a 100 mm QCX detector with two dummies (Holvin
// QEX), DODO hardware, an open-collector pulse card with range and totalizer functions
// (pulse units 85, weight 1.5, width code 3, dropout 5 %), excitation 250 mA, the flow
// display block, contacts and volume flow in units index 2.
inline void ConfigureMeterImage(DeviceImage& image) {
  const int kind = image.Kind();
  const char tag[] = "FT-204  ";
  for (unsigned i = 0; i < 8; ++i) image.SetByte(1 + i, static_cast<uint8_t>(tag[i]));
  const uint8_t bytes[][2] = {
      {9, 0x00},   {10, 0x00},  {11, 0x00},                  // lower range value 0
      {12, 0x40},  {13, 0xC0},  {14, 0x00},                  // span 0.75
      {15, 0x09},                                            // damping code 9
      {59, uint8_t(kind == 6 ? 0x27 : 0x22)},                // 2 dummies, QCX (Holvin QEX)
      {60, 0x08},                                            // 100 mm
      {61, 0x40},  {62, 0x80},  {63, 0x00},                  // second span 0.5
      {115, 0x16},                                           // hardware DODO
      {152, 0x48},                                           // display only, open collector
      {153, uint8_t(kind == 6 ? 0x01 : 0x21)},               // range, totalizer functions
      {154, 0x21},                                           // DI config 2, DO config 1
      {158, 0x0F},                                           // pulse units 85
      {159, 0x41}, {160, 0xC0}, {161, 0x00},                 // pulse weight 1.5
      {162, 0x03},                                           // pulse width code 3
      {163, 0x05},                                           // dropout 05 %
      {174, 0x48}, {175, 0xFA}, {176, 0x00},                 // excitation 250 mA
      {179, 0x01}, {180, 0x12}, {181, 0x64}, {182, 0xF6}, {183, 0x85},
      {184, 0x01},                                           // contact 00, current 1
      {188, 0x02},                                           // volume, index 2
  };
  for (const auto& b : bytes) image.SetByte(b[0], b[1]);
  // Kind 6 answers its first block-25 read from 64-71: the excitation current and the
  // dummies/sensor byte are data 3-6 there too.
  if (kind == 6) {
    for (unsigned i = 0; i < 3; ++i) image.SetByte(67 + i, image.Byte(174 + i));
    image.SetByte(70, image.Byte(59));
  }
}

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
