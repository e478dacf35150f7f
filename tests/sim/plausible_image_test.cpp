// The simulator's default device images: each kind answers the identification items as a
// configured transmitter would (its printable tag, its kind's identification bytes), the
// same image every time; random images come only from a seed.

#include <gtest/gtest.h>

#include <string>

#include "core/device_kinds.h"
#include "tests/sim/device_image.h"
#include "tests/sim/plausible_image.h"

namespace {

using Bytes = DeviceImage::Bytes;

std::string TagOf(const DeviceImage& image) {
  std::string tag;
  for (unsigned i = 1; i <= 8; ++i) tag += static_cast<char>(image.Byte(i));
  return tag;
}

bool SameImage(const DeviceImage& a, const DeviceImage& b) {
  for (unsigned i = 0; i < 512; ++i) {
    if (a.Byte(i) != b.Byte(i)) return false;
  }
  return true;
}

TEST(PlausibleImageTest, EveryKindAnswersItsTagAndIdentification) {
  struct Case {
    int kind;
    uint8_t byte21Mask;  // bits 7-6 of byte 21: clear for kind 1, both set for the others
    int subCode;         // low nibble of byte 49 (-1: not looked at)
  };
  const Case cases[] = {{1, 0x00, -1}, {2, 0xC0, 0}, {3, 0xC0, 6}, {4, 0xC0, 1},
                        {5, 0xC0, 1},  {6, 0xC0, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    DeviceImage image(c.kind);
    const std::string tag = PlausibleTag(c.kind);
    ASSERT_EQ(tag.size(), 8u);
    EXPECT_EQ(TagOf(image), tag);
    // The first block carries the tag in data bytes 11-18 and byte 21 in data byte 0.
    const Bytes first = image.DataFor({0x00});
    ASSERT_GE(first.size(), 19u);
    EXPECT_EQ(std::string(first.begin() + 11, first.begin() + 19), tag);
    EXPECT_EQ(first[0] & 0xC0, c.byte21Mask);
    if (c.subCode >= 0) {
      EXPECT_EQ(image.Byte(device_kinds::kIdentity49) & 0x0F, c.subCode);
    }
    EXPECT_EQ(image.Byte(device_kinds::kIdentity18) == 0x77, c.kind == 5);
    // The transmitter reports no fault.
    EXPECT_EQ(image.Byte(254) & 0x70, 0);
  }
}

TEST(PlausibleImageTest, DirectDeviceAnswersTagSerialAndRange) {
  DeviceImage image(7);
  const Bytes tag = image.DataFor({0x0B, 0x05, 0x06, 0x08, 0x1E});
  EXPECT_EQ(std::string(tag.begin(), tag.end()), PlausibleTag(7));
  // Byte 17's high nibble makes it a Velmor of type R.
  EXPECT_LT(image.Byte(17) >> 4, 3);
  // LRV 0.0 and URV 200.0 as IEEE singles, most significant byte first.
  const Bytes range = image.DataFor({0x09, 0x05, 0x00, 0x08, 0x16});
  EXPECT_EQ(range, (Bytes{0x00, 0x00, 0x00, 0x00, 0x43, 0x48, 0x00, 0x00}));
  // The damping item: 2 s, sensor break detection on, failsafe upscale.
  EXPECT_EQ(image.DataFor({0x09, 0x05, 0x18, 0x02, 0x28}), (Bytes{0x02, 0x01}));
  // The sensor item: an RTD (class bits 0x20) of code 1, gain 16.
  EXPECT_EQ(image.DataFor({0x09, 0x05, 0x1A, 0x02, 0x2A}), (Bytes{0x21, 0x20}));
}

TEST(PlausibleImageTest, DefaultImageIsFixedAndSeedGivesRandomOnes) {
  for (int kind = 1; kind <= 7; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    EXPECT_TRUE(SameImage(DeviceImage(kind), DeviceImage(kind)));
    EXPECT_TRUE(SameImage(DeviceImage(kind, 17), DeviceImage(kind, 17)));
    EXPECT_FALSE(SameImage(DeviceImage(kind), DeviceImage(kind, 17)));
    EXPECT_FALSE(SameImage(DeviceImage(kind, 17), DeviceImage(kind, 18)));
  }
}

// The configuration item (B0 04) answers the communication mode the box plays: byte 0 bit 2
// "Tessel", bit 4 "6 Byte"; the other bits stay as they were.
TEST(PlausibleImageTest, CommunicationBytesFollowTheBoxMode) {
  struct Case {
    uint8_t before;
    InterfaceBox::Mode mode;
    uint8_t after;
  };
  const Case cases[] = {
      {0x00, InterfaceBox::Mode::Tessel6, 0x14}, {0x00, InterfaceBox::Mode::Tessel4, 0x04},
      {0x14, InterfaceBox::Mode::Tessel4, 0x04}, {0x14, InterfaceBox::Mode::Analog, 0x10},
      {0x41, InterfaceBox::Mode::Tessel6, 0x55}, {0x45, InterfaceBox::Mode::Analog, 0x41},
  };
  for (int kind = 1; kind <= 6; ++kind) {
    for (const Case& c : cases) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", byte 32 was " + std::to_string(c.before));
      DeviceImage image(kind);
      image.SetByte(32, c.before);
      image.MatchBoxMode(c.mode);
      const Bytes config = image.DataFor({0xB0, 0x04});
      ASSERT_FALSE(config.empty());
      EXPECT_EQ(config[0], c.after);
      EXPECT_EQ(image.Byte(32), c.after);
    }
  }
}

// A download that changes the device's communication mode writes the new modes byte, then
// asks B1 0B; once the device has answered it, the box reports the device's mode.
TEST(PlausibleImageTest, BoxTakesTheModeTheDeviceWasGiven) {
  struct Case {
    InterfaceBox::Mode before;
    uint8_t written;       // image byte 32 as the download wrote it
    uint8_t finalStatus;   // the device's status in its answer to B1 0B
    uint8_t reported;      // box command 5 afterwards
  };
  const Case cases[] = {
      {InterfaceBox::Mode::Tessel6, 0x00, 0x00, 1}, {InterfaceBox::Mode::Analog, 0x04, 0x00, 2},
      {InterfaceBox::Mode::Analog, 0x14, 0x00, 3},  {InterfaceBox::Mode::Tessel4, 0x00, 0x20, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("byte 32 written " + std::to_string(c.written));
    DeviceImage image(1);
    image.MatchBoxMode(c.before);
    InterfaceBox box;
    box.SetMode(c.before);
    box.FollowDeviceMode([&image] { return image.BoxMode(); });
    box.SetTransmitterReply({0xB1, 0x0B}, {c.finalStatus, 0x00, c.finalStatus});
    image.SetByte(32, c.written);
    class NoLine : public SimOutput {
     public:
      void Send(const Bytes&) override {}
      void SendAfter(uint32_t, const Bytes&) override {}
      void SendSplit(const Bytes&, size_t, uint32_t) override {}
      uint32_t Now() const override { return 0; }
    } line;
    // [01][03][B1 0B][XOR B1^0B][XOR of the frame]
    box.BytesArrived({0x01, 0x03, 0xB1, 0x0B, 0xBA, 0x02}, line);
    EXPECT_EQ(box.BytesArrived({0x05, 0x00, 0x05}, line), (Bytes{0x05, 0x00, 0x01, c.reported, static_cast<uint8_t>(0x04 ^ c.reported)}));
  }
}

}  // namespace
