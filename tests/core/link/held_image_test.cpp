// What a device object holds of its transmitter's database image (the values the program
// keeps "as the device holds them" come from there): the image of the upload it was made
// for, never an image read on the port before a port change, and never what another object
// held. Time is the fake clock; the link's image is filled by hand as an upload fills it.

#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/link/link_fixture.h"

namespace {

constexpr unsigned kByte = 59;
constexpr uint8_t kValue = 0x72;

class HeldImageTest : public FakeLinkTest {
 protected:
  // The link with a usable direct interface whose image an upload loaded.
  void MakeUploadedLink() {
    MakeLink();
    for (int i = 0; i < 3; ++i) Tick();
    link->Database().SetByte(kByte, kValue);
    link->Database().loaded = true;
  }
};

TEST_F(HeldImageTest, AnObjectMadeForTheUploadHoldsItsImageOthersHoldNone) {
  MakeUploadedLink();
  TestDevObj madeForIt(nullptr, link.get());
  madeForIt.Attach(true);
  uint8_t bits = 0;
  ASSERT_TRUE(madeForIt.HeldBits(kByte, 0xF0, bits));
  EXPECT_EQ(bits, 0x70);
  madeForIt.GetLink()->DetachDevice();

  // Made for whatever transmitter is connected: the link's image is no longer loaded and
  // the object holds none of it.
  TestDevObj another(nullptr, link.get());
  another.Attach(false);
  EXPECT_FALSE(another.HeldBits(kByte, 0xFF, bits));
  EXPECT_FALSE(link->IsDatabaseLoaded());

  // Values copied between objects leave each one's image as it was; an object told that
  // the connected transmitter is not its upload's drops what it held.
  another = madeForIt;
  EXPECT_FALSE(another.HeldBits(kByte, 0xFF, bits));
  madeForIt.ForgetHeldImage();
  EXPECT_FALSE(madeForIt.HeldBits(kByte, 0xFF, bits));
}

// A port change, whichever interface the port then holds: the image read on the port as it
// was is dropped, and no object made afterwards takes it for its own.
TEST_F(HeldImageTest, APortChangeDropsTheImage) {
  struct Change {
    const char* name;
    void (CCommObj::*mark)();
  };
  for (const Change& change : {Change{"direct interface", &CCommObj::MarkDirectPresent},
                               Change{"interface box", &CCommObj::MarkModemPresent},
                               Change{"no interface answers", &CCommObj::MarkNonePresent}}) {
    SCOPED_TRACE(change.name);
    MakeUploadedLink();
    (link.get()->*change.mark)();
    EXPECT_FALSE(link->IsDatabaseLoaded());
    EXPECT_FALSE(link->TestDatabaseBits(kByte, 1));
    TestDevObj device(nullptr, link.get());
    device.Attach(true);
    uint8_t bits = 0;
    EXPECT_FALSE(device.HeldBits(kByte, 0xFF, bits));
    device.GetLink()->DetachDevice();
  }
}

// A re-read of part of the image that a command of the object's own asked for renews what
// it holds there, and leaves the rest.
TEST_F(HeldImageTest, ARereadRenewsTheBytesItRead) {
  MakeUploadedLink();
  link->Database().SetByte(kByte + 1, 0x06);
  TestDevObj device(nullptr, link.get());
  device.Attach(true);
  // The re-read starts the image afresh and ends with it loaded again.
  link->Database().Clear();
  link->Database().SetByte(kByte, 0x32);
  link->Database().loaded = true;
  device.RenewHeldImage();
  uint8_t bits = 0;
  ASSERT_TRUE(device.HeldBits(kByte, 0xFF, bits));
  EXPECT_EQ(bits, 0x32);
  ASSERT_TRUE(device.HeldBits(kByte + 1, 0xFF, bits));
  EXPECT_EQ(bits, 0x06);
}

}  // namespace
