// Damping, Conformity, Failsafe Lumac Mode, Failsafe Analog Direction and Tessel Mode:
// damping steps, image bytes, shared-byte write frames and the slow device's replies.

#include "catalogue/damping_parameters.h"
#include "tests/catalogue/group1/group1_fixture.h"

namespace {

// Sets the lower and upper limit members to 0 and 200 after the base constructor has run. Every
// typed value in the step table, up to 100.0, then lies between them.
template <class Base>
class DampingParm : public Parm<Base> {
 public:
  DampingParm(CDevObj* owner, CCommObj* link, uint16_t status)
      : Parm<Base>(owner, link, status) {
    this->m_lowerLimit = 0.0;
    this->m_upperLimit = 200.0;
  }
};

using Damping = DampingParm<CParmDamping>;
using Conformity = Parm<CParmConformity>;
using Lumac = Parm<CParmFailsafeLumacMode>;
using Tessel = Parm<CParmTesselMode>;
using Direction = Parm<CParmFailsafeAnalogDirection>;

// One step row. pv picks the Damping class, and any value other than 1 to 3 picks PV4. typed is
// the number entered, code is the byte EncodeCodedNumber must produce, and shown is what GetNumber
// returns after SetNumber. For example, {1, 0.9, 12, 1.0} means 0.9 s encodes to code 12 and reads
// back as the device's step 1.0.
struct StepCase {
  int pv;
  double typed;
  uint8_t code;
  double shown;
};

// Members are built in declaration order, so host must stay above scoped, which is constructed
// from it and keeps it installed for the test's lifetime.
class DampingStepTest : public ::testing::TestWithParam<StepCase> {
 protected:
  HostStub host;
  ScopedHost scoped{host};
};

// Offline device with no link. The encoded code and the value shown after SetNumber must both be
// the device's step, not the typed number.
TEST_P(DampingStepTest, TypedValueBecomesTheDevicesStep) {
  const StepCase& c = GetParam();
  CatalogueDevObj dev;
  CParmDamping* p = nullptr;
  switch (c.pv) {
    case 1: p = dev.Add(new Damping(&dev, nullptr, PARM_VALID)); break;
    case 2: p = dev.Add(new DampingParm<CParmDampingPv2>(&dev, nullptr, PARM_VALID)); break;
    case 3: p = dev.Add(new DampingParm<CParmDampingPv3>(&dev, nullptr, PARM_VALID)); break;
    default: p = dev.Add(new DampingParm<CParmDampingPv4>(&dev, nullptr, PARM_VALID)); break;
  }
  // 0xFF is not an expected code in any row, so an encode that leaves the byte untouched fails the
  // next check.
  uint8_t code = 0xFF;
  ASSERT_EQ(p->EncodeCodedNumber(c.typed, &code), 0);
  EXPECT_EQ(code, c.code);
  ASSERT_EQ(p->SetNumber(c.typed, 1), 0);
  double shown = -1.0;
  ASSERT_EQ(p->GetNumber(shown, 0), 0);
  EXPECT_EQ(shown, c.shown);
}

// The same code means different steps per PV. Code 27 shows 32.0 for PV1 but 102.3 for PV3. PV4
// maps 29.9 down to code 21, which shows 10.0.
INSTANTIATE_TEST_SUITE_P(Steps, DampingStepTest,
                         ::testing::Values(StepCase{1, 0.9, 12, 1.0}, StepCase{1, 0.07, 0, 0.0},
                                           StepCase{1, 100.0, 27, 32.0}, StepCase{1, 0.08, 3, 0.16},
                                           StepCase{2, 3.0, 18, 4.0}, StepCase{3, 0.15, 3, 0.3},
                                           StepCase{3, 80.0, 27, 102.3},
                                           StepCase{4, 29.9, 21, 10.0}, StepCase{4, 0.0, 0, 0.0}));

// The five parameters share one device and one link. MakeDevice must run before any test touches
// them, since the pointers start null.
class DampingTest : public FakeLinkFixture {
 protected:
  // Catalogue strings must be installed so that unit names and choice texts such as "Seconds"
  // resolve.
  void SetUp() override { host.strings = CatalogueStrings(); }

  void MakeDevice(bool direct = false, uint16_t status = PARM_VALID) {
    if (direct) {
      MakeDirectLink();
    } else {
      MakeNoInterfaceLink();
    }
    // The device stores the raw link pointer, so the fixture's link must outlive dev.
    dev = std::make_unique<CatalogueDevObj>(link.get());
    damping = dev->Add(new Damping(dev.get(), link.get(), status));
    conformity = dev->Add(new Conformity(dev.get(), link.get(), status));
    lumac = dev->Add(new Lumac(dev.get(), link.get(), status));
    tessel = dev->Add(new Tessel(dev.get(), link.get(), status));
    // Direction is the only parameter given an explicit access mask, readable only.
    direction = dev->Add(new Direction(dev.get(), link.get(), status, PARM_READABLE));
  }

  // A failing GetValueText is recorded, but the test goes on comparing whatever text came back.
  std::string Text(CParameter* p) {
    std::string text;
    EXPECT_EQ(p->GetValueText(text, 0), 0);
    return text;
  }

  Damping* damping = nullptr;
  Conformity* conformity = nullptr;
  Lumac* lumac = nullptr;
  Tessel* tessel = nullptr;
  Direction* direction = nullptr;
};

// Image bytes at offsets 15, 21 and 32, and the texts the five parameters must show once decoded.
struct ImageCase {
  uint8_t byte15, byte21, byte32;
  const char* damping;
  const char* conformity;
  const char* lumac;
  const char* tessel;
  const char* direction;
};

class DampingImageTest : public DampingTest, public ::testing::WithParamInterface<ImageCase> {};

// PARM_UNREAD makes DecodeFromUpload take each value from the image, and every parameter's decode
// must return 0.
TEST_P(DampingImageTest, SettingsFromTheirImageBits) {
  const ImageCase& c = GetParam();
  MakeDevice(false, PARM_UNREAD);
  SetImage(15, {c.byte15});
  SetImage(21, {c.byte21});
  SetImage(32, {c.byte32});
  for (CParameter* p : dev->Parameters()) ASSERT_EQ(p->DecodeFromUpload(), 0);
  EXPECT_EQ(Text(damping), c.damping);
  EXPECT_EQ(Text(conformity), c.conformity);
  EXPECT_EQ(Text(lumac), c.lumac);
  EXPECT_EQ(Text(tessel), c.tessel);
  EXPECT_EQ(Text(direction), c.direction);
}

// In row one, 0x8C is 0x80 | 12, which is Square Root with code 12 and matches the write test. In
// row three, 0x1B is code 27 with bit 7 clear, so it shows "32.0" and Linear.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DampingImageTest,
    ::testing::Values(
        ImageCase{0x8C, 0x10, 0x70, "1.0", "Square Root", "FSO, Burnout Low", "6 Byte", "DownScale"},
        ImageCase{0x01, 0x00, 0xC0, "?????", "Linear", "?????", "4 Byte", "UpScale"},
        ImageCase{0x1B, 0xEF, 0xA0, "32.0", "Linear", "FSO, Last Known Good", "4 Byte",
                  "UpScale"}));

// The database is marked loaded but no image bytes are set. Lumac's choice 6 is one past the six
// texts GetChoiceTexts returns. Decode results are ignored here.
TEST_F(DampingTest, AbsentBytesGiveTheUnknownValue) {
  MakeDevice(false, PARM_UNREAD);
  link->Database().loaded = true;
  for (CParameter* p : dev->Parameters()) p->DecodeFromUpload();
  EXPECT_EQ(damping->m_status, PARM_UNKNOWN);
  EXPECT_EQ(lumac->m_choice, 6);
  EXPECT_EQ(lumac->m_status, PARM_UNKNOWN);
  EXPECT_EQ(conformity->m_choice, 2);
  EXPECT_EQ(tessel->m_status, PARM_UNKNOWN);
}

// Text checks go through the catalogue strings. "6 Byte" maps to Tessel choice 1, choice 2 is
// refused, and non-numeric damping text is refused.
TEST_F(DampingTest, ChoiceTextsUnitsAndChecks) {
  MakeDevice();
  std::string units;
  EXPECT_EQ(damping->GetUnitsText(units), 0);
  EXPECT_EQ(units, "Seconds");
  std::vector<std::string> texts;
  EXPECT_EQ(lumac->GetChoiceTexts(texts), 6);
  EXPECT_EQ(texts.back(), "FSO, Last Known Good");
  std::string text = "Undefined";
  EXPECT_FALSE(lumac->IsValidText(text));
  text = "6 Byte";
  EXPECT_TRUE(tessel->IsValidText(text));
  EXPECT_EQ(tessel->SetValueText("6 Byte", 1), 0);
  EXPECT_EQ(tessel->m_choice, 1);
  EXPECT_EQ(tessel->SetChoice(2, 1), parm_result::kValueRefused);
  EXPECT_EQ(damping->SetValueText("fast", 1), parm_result::kValueRefused);
  // The analog direction is never written to the device.
  EXPECT_EQ(direction->BuildWriteRequest1(), parm_result::kNotSupported);
}

// The TestChoice ids 50 and 101 encode 0x04 and 0x08 for choice 1. Both Lumac and Tessel frames
// end their shared byte in 0x0C, which is 0x04 | 0x08.
TEST_F(DampingTest, WritesCarryTheWholeSharedByte) {
  MakeDevice();
  dev->Add(new TestChoice(dev.get(), 50, 1, {{1, 0x04}}));
  dev->Add(new TestChoice(dev.get(), 101, 1, {{1, 0x08}}));
  damping->m_number = 2.0;
  conformity->m_choice = 0;
  // Conformity "Square Root" while Damping is 2 s: 0x80 OR code 15.
  conformity->m_pendingChoice = 1;
  ASSERT_EQ(conformity->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(conformity->m_request, 5), (Bytes{0x00, 0x03, 0x02, 0x31, 0x8F}));
  // Damping takes the conformity bit that is being written.
  conformity->m_choice = 1;
  damping->m_pendingNumber = 0.9;
  ASSERT_EQ(damping->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(damping->m_request, 5), (Bytes{0x00, 0x03, 0x02, 0x31, 0x8C}));

  lumac->m_pendingChoice = 3;
  tessel->m_choice = 1;
  ASSERT_EQ(lumac->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(lumac->m_request, 10),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x04, 0x7C, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Each write takes its own pending choice and the other parameter's current choice. Lumac 5 with
  // Tessel 0 gives 0xAC, where Lumac 3 with Tessel 1 gave 0x7C.
  lumac->m_choice = 5;
  tessel->m_pendingChoice = 0;
  ASSERT_EQ(tessel->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(tessel->m_request, 10),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x04, 0xAC, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// The device holds no Conformity parameter, yet the build succeeds. The last byte is code 3, from
// the step row {3, 0.15, 3, 0.3}, alone.
TEST_F(DampingTest, FurtherPvDampingWritesItsOwnByte) {
  MakeNoInterfaceLink();
  dev = std::make_unique<CatalogueDevObj>(link.get());
  auto* pv3 = dev->Add(new DampingParm<CParmDampingPv3>(dev.get(), link.get(), PARM_VALID));
  pv3->m_pendingNumber = 0.15;
  ASSERT_EQ(pv3->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(pv3->m_request, 6), (Bytes{0x00, 0x04, 0x02, 0xF1, 0x0E, 0x03}));
}

// The checks run in order. Id 50 is present but 101 is absent, giving kMissingParameter. Adding
// 101 unread gives kIncompleteData. Conformity fails too once Damping's value is unknown, since
// the shared byte needs it.
TEST_F(DampingTest, WriteWithAMissingOrUnreadablePartnerSendsNothing) {
  MakeDevice();
  dev->Add(new TestChoice(dev.get(), 50, 0));
  // No Communication Mode parameter.
  EXPECT_EQ(lumac->BuildWriteRequest1(), parm_result::kMissingParameter);
  dev->Add(new TestChoice(dev.get(), 101, 0, {}, PARM_UNREAD));
  EXPECT_EQ(lumac->BuildWriteRequest1(), parm_result::kIncompleteData);
  damping->m_status = PARM_UNKNOWN;
  EXPECT_EQ(conformity->BuildWriteRequest1(), parm_result::kIncompleteData);
}

// Extended device type 16 on a direct link treats a 0x20 reply as success after a 7000 ms sleep.
// It commits the pending value and clears deviceBusyRetries.
TEST_F(DampingTest, SlowDeviceWaitsAfterWritesAndTakesASilentReplyAsDone) {
  MakeDevice(true);
  link->extendedDeviceType = 16;
  link->deviceBusyRetries = 2;
  damping->m_pendingNumber = 0.9;
  damping->m_reply[0] = 0x20;  // no response
  const uint64_t before = clock.SleptMilliseconds();
  EXPECT_EQ(damping->ParseWriteReply1(), 0);
  EXPECT_EQ(clock.SleptMilliseconds() - before, 7000u);
  // The committed value is the step 1.0, not the 0.9 that was written.
  EXPECT_EQ(damping->m_number, 1.0);
  EXPECT_EQ(link->deviceBusyRetries, 0);

  conformity->m_pendingChoice = 1;
  conformity->m_reply[0] = 0x10;
  EXPECT_EQ(conformity->ParseWriteReply1(), 0);
  // A normal 0x10 reply on the same device adds 3000 ms, for 10000 ms in total.
  EXPECT_EQ(clock.SleptMilliseconds() - before, 10000u);
  EXPECT_EQ(conformity->m_choice, 1);

  // Another device: a missing reply is a failure and nothing waits.
  link->extendedDeviceType = 7;
  damping->m_pendingNumber = 4.0;
  damping->m_reply[0] = 0x20;
  EXPECT_EQ(damping->ParseWriteReply1(), parm_result::kNoResponse);
  EXPECT_EQ(damping->m_number, 1.0);
  EXPECT_EQ(clock.SleptMilliseconds() - before, 10000u);
}

}  // namespace
