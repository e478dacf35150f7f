// Detector, range and identity parameters of the magnetic flow meters: image decoding per
// model, the range limit from the detector, the detector-group frames and their reply, the
// range-value limits and frames, damping codes and the Holvin PV Type.

#include <cmath>

#include "models/magflow/magflow_detector_parameters.h"
#include "models/magflow/magflow_identity_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

struct DiameterCase {
  int model;  // 0 Fenwa, 1 Garrox, 2 Holvin
  uint8_t byte;
  int16_t choice;
  double mm;  // < 0: no number
};

class DetectorTest : public MagflowTest {
 protected:
  CParameter* AddDiameter(int model, int16_t initial = 0) {
    if (model == 0) return Add(new Open<CFenwaParmDetectorDiameterSize>(dev.get(), link.get(), 14, initial));
    if (model == 1) return Add(new Open<CGarroxParmDetectorDiameterSize>(dev.get(), link.get(), 14, initial));
    return Add(new Open<CHolvinParmDetectorDiameterSize>(dev.get(), link.get(), 14, initial));
  }
};

TEST_F(DetectorTest, DiameterDecodesPerModel) {
  const DiameterCase cases[] = {
      {0, 0x08, 8, 100},  {1, 0x08, 8, 100},  {2, 0x08, 8, 100},   {0, 0x04, 4, 25},
      {1, 0x04, 4, 25},   {2, 0x04, 38, -1},  {1, 0x25, 37, 450},  {0, 0x25, 38, -1},
      {2, 0x25, 38, -1},  {0, 0x11, 17, -1},  {2, 0x0C, 12, 300},
  };
  for (const DiameterCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " byte " << int(c.byte));
    UseLink();
    CParameter* diameter = AddDiameter(c.model);
    SetImage(60, {c.byte});
    diameter->DecodeFromUpload();
    int16_t choice = -1;
    diameter->GetChoiceEx(choice, 3);
    double mm = 0.0;
    const DeviceResult r = diameter->GetNumberEx(mm, 1);
    if (c.choice == 38) {
      EXPECT_EQ(diameter->GetStatus(0) & ~PARM_CHANGED, PARM_UNKNOWN);
    } else {
      EXPECT_EQ(choice, c.choice);
      EXPECT_EQ(diameter->GetStatus(0) & ~PARM_CHANGED, PARM_VALID);
      if (c.mm > 0) {
        EXPECT_EQ(r, 0);
        EXPECT_DOUBLE_EQ(mm, c.mm);
      } else {
        // A size the model does not admit has no diameter.
        EXPECT_EQ(r, parm_result::kNotSupported);
      }
    }
  }
}

TEST_F(DetectorTest, AbsentImageByteGivesUnknown) {
  UseLink();
  auto* dummies = Add(new Open<CFenwaParmNumberOfDummies>(dev.get(), link.get(), 14, 0));
  SetImage(10, {0x00});  // loaded, but byte 59 absent
  dummies->DecodeFromUpload();
  EXPECT_EQ(dummies->m_choice, CParmNumberOfDummies::kUnknownChoice);
  EXPECT_EQ(dummies->GetStatus(0) & ~PARM_CHANGED, PARM_UNKNOWN);
}

TEST_F(DetectorTest, DummiesDecodeAndAvailability) {
  UseLink();
  auto* dummies = Add(new Open<CFenwaParmNumberOfDummies>(dev.get(), link.get(), 14, 0));
  SetImage(59, {0x32});
  dummies->DecodeFromUpload();
  EXPECT_EQ(dummies->m_choice, 3);
  int16_t code = 0;
  dummies->DecodeChoice(0xA0, code);
  EXPECT_EQ(code, 10);
  auto* sensor = Add(new TestChoice(dev.get(), magflow_id::kSensorType, 2));
  dummies->Recalc();
  EXPECT_EQ(dummies->GetStatus(0) & ~PARM_CHANGED, PARM_VALID);
  sensor->SetChoiceEx(0, 3);
  dummies->Recalc();
  EXPECT_EQ(dummies->GetStatus(0) & ~PARM_CHANGED, PARM_UNAVAILABLE);
}

struct LimitCase {
  bool holvin;
  int16_t sensor;
  int16_t dummies;
  double expected;
};

TEST_F(DetectorTest, UpperRangeLimitFromDetector) {
  const LimitCase cases[] = {
      {false, 0, 2, 28.274334}, {false, 2, 2, 84.823002}, {true, 2, 2, 28.274334}};
  for (const LimitCase& c : cases) {
    dev = std::make_unique<CatalogueDevObj>();
    Add(new TestChoice(dev.get(), magflow_id::kSensorType, c.sensor));
    Add(new Open<CFenwaParmNumberOfDummies>(dev.get(), nullptr, 14, c.dummies));
    Add(new Open<CFenwaParmDetectorDiameterSize>(dev.get(), nullptr, 14, 8));
    CParameter* limit = c.holvin
        ? static_cast<CParameter*>(Add(new Open<CHolvinParmUpperRangeLimit>(dev.get(), nullptr, 14, 1e38)))
        : static_cast<CParameter*>(Add(new Open<CFenwaParmUpperRangeLimit>(dev.get(), nullptr, 14, 1.1e38)));
    limit->Recalc();
    double x = 0.0;
    ASSERT_EQ(limit->GetNumberEx(x, 3), 0);
    EXPECT_NEAR(x, c.expected, 1e-6);
  }
}

TEST_F(DetectorTest, UpperRangeLimitUnknownWithoutDiameter) {
  auto* limit = Add(new Open<CFenwaParmUpperRangeLimit>(dev.get(), nullptr, 14, 10.0));
  Add(new TestChoice(dev.get(), magflow_id::kSensorType, 0));
  limit->Recalc();
  EXPECT_EQ(limit->m_status, PARM_UNKNOWN);
  EXPECT_GE(limit->m_number, 1e38);
  double display = 0.0;
  EXPECT_EQ(limit->ToDisplay(limit->m_number, display), parm_result::kDataInaccessible);
}

// The second range's values go twelve Upper Range Limits either way; without a limit to
// read the Fenwa Span 2 stands at 1e38 and the URV 2 at no number, and a limit without a
// number leaves both without one.
TEST_F(DetectorTest, SecondRangeLimitsFollowTheUpperRangeLimit) {
  auto* span2 = Add(new Open<CFenwaParmSpan2Pv1>(dev.get(), nullptr, 14, 0.0));
  auto* urv2 = Add(new Open<CFenwaParmUrv2Pv1>(dev.get(), nullptr, 14, 0.0));
  EXPECT_EQ(span2->GetUpperLimit(), 1e38);
  EXPECT_EQ(urv2->GetUpperLimit(), PARM_NO_VALUE);
  for (double limit : {2.5, PARM_NO_VALUE}) {
    SCOPED_TRACE(limit);
    dev = std::make_unique<CatalogueDevObj>();
    Add(new TestNumber(dev.get(), magflow_id::kUpperRangeLimit, limit));
    Open<CFenwaParmSpan2Pv1> span(dev.get(), nullptr, 14, 0.0);
    Open<CFenwaParmUrv2Pv1> upper(dev.get(), nullptr, 14, 0.0);
    for (CMagflowSecondRangeValue* p : {static_cast<CMagflowSecondRangeValue*>(&span),
                                        static_cast<CMagflowSecondRangeValue*>(&upper)}) {
      if (IsNoNumber(limit)) {
        EXPECT_TRUE(IsNoNumber(p->GetUpperLimit()));
        EXPECT_TRUE(IsNoNumber(p->GetLowerLimit()));
      } else {
        EXPECT_DOUBLE_EQ(p->GetUpperLimit(), 30.0);
        EXPECT_DOUBLE_EQ(p->GetLowerLimit(), -30.0);
      }
    }
  }
}

// Byte 8 of the detector group: dummies (high nibble) OR sensor code; Holvin the sensor alone.
TEST_F(DetectorTest, DetectorGroupFrames) {
  Add(new TestNumber(dev.get(), magflow_id::kExcitationCurrent, 0.25));
  Add(new TestChoice(dev.get(), magflow_id::kSensorType, 2, {{2, 0x02}}));
  auto* dummies = Add(new Open<CFenwaParmNumberOfDummies>(dev.get(), nullptr, 14, 3));
  auto* fenwa = new Open<CFenwaParmDetectorDiameterSize>(dev.get(), nullptr, 14, 0);
  dev->Add(fenwa);
  fenwa->m_pendingChoice = 8;
  ASSERT_EQ(fenwa->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(fenwa->m_request, 10),
            Concat({{0x00, 0x08, 0x05, 0xB1, 0x25}, DeviceNumber(0.25), {0x32, 0x08}}));
  // The dummies send their own pending count, the diameter its current size.
  dummies->m_pendingChoice = 5;
  ASSERT_EQ(dummies->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(dummies->m_request, 10),
            Concat({{0x00, 0x08, 0x05, 0xB1, 0x25}, DeviceNumber(0.25), {0x52, 0x00}}));

  // The Holvin sends the sensor alone and the dummies' bits as its meter holds them: not
  // known, nothing goes out; held (image byte 59), they go out as held.
  Open<CHolvinParmDetectorDiameterSize> holvin(dev.get(), nullptr, 14, 5);
  holvin.m_pendingChoice = 8;
  EXPECT_EQ(holvin.BuildWriteRequest1(), parm_result::kIncompleteData);
  dev->HeldImage().SetByte(CParmNumberOfDummies::kImageByte, 0x47);
  ASSERT_EQ(holvin.BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(holvin.m_request, 10),
            Concat({{0x00, 0x08, 0x05, 0xB1, 0x25}, DeviceNumber(0.25), {0x42, 0x08}}));
}

TEST_F(DetectorTest, GroupWriteWithMissingPartnerSendsNothing) {
  Add(new TestChoice(dev.get(), magflow_id::kSensorType, 0));
  auto* dummies = new Open<CFenwaParmNumberOfDummies>(dev.get(), nullptr, 14, 0);
  dev->Add(dummies);
  dummies->m_request.fill(0xEE);
  EXPECT_EQ(dummies->BuildWriteRequest1(), parm_result::kMissingParameter);
  EXPECT_EQ(dummies->m_request[0], 0xEE);
  // An unreadable excitation current answers 111.
  Add(new TestNumber(dev.get(), magflow_id::kExcitationCurrent, 1.0, PARM_UNKNOWN));
  Add(new Open<CFenwaParmDetectorDiameterSize>(dev.get(), nullptr, 14, 8));
  EXPECT_EQ(dummies->BuildWriteRequest1(), parm_result::kIncompleteData);
}

TEST_F(DetectorTest, SensorTypeWriteAndReplyCarryRangeLimit) {
  Add(new TestNumber(dev.get(), magflow_id::kExcitationCurrent, 0.5));
  Add(new Open<CFenwaParmDetectorDiameterSize>(dev.get(), nullptr, 14, 8));
  Add(new Open<CFenwaParmNumberOfDummies>(dev.get(), nullptr, 14, 4));
  auto* limit = Add(new Open<CFenwaParmUpperRangeLimit>(dev.get(), nullptr, 14, 1.0));
  auto* sensor = Add(new Open<CGarroxParmSensorType>(dev.get(), nullptr, 14, 0));
  sensor->m_pendingChoice = 3;  // "QDX", code 6
  ASSERT_EQ(sensor->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(sensor->m_request, 10),
            Concat({{0x00, 0x08, 0x05, 0xB1, 0x25}, DeviceNumber(0.5), {0x46, 0x08}}));
  const Bytes url = DeviceNumber(42.0);
  sensor->m_reply.fill(0);
  sensor->m_reply[3] = url[0];
  sensor->m_reply[4] = url[1];
  sensor->m_reply[5] = url[2];
  ASSERT_EQ(sensor->ParseWriteReply1(), 0);
  EXPECT_EQ(sensor->m_choice, 3);
  EXPECT_NEAR(limit->m_number, 42.0, 1e-4);
}

// Dummies the card does not show (the sensor is not "QCX") go out in byte 8 of a sensor,
// tube size or excitation current write as the meter holds them: the count the object last
// had, else the high nibble of image byte 59 as the device object holds it of its meter;
// when neither is known the write is refused (111) rather than sending a count nobody set.
// Shown, they go out as shown. The Holvin, which sends the sensor alone in these writes,
// keeps the meter's bits the same way.
struct HiddenDummiesCase {
  const char* name;
  bool holvin;
  uint16_t status;   // of Number of Dummies
  int16_t choice;    // its last count (10: not known)
  int imageByte;     // image byte 59, -1: not in the image
  int expected;      // the dummies' bits of byte 8; -1: the writes are refused
  // The device object was made for the meter whose image the link holds; false: the link's
  // image is another meter's (the object attached without keeping it).
  bool madeForTheUpload = true;
};

void PrintTo(const HiddenDummiesCase& c, std::ostream* out) { *out << c.name; }

class HiddenDummiesTest : public DetectorTest, public ::testing::WithParamInterface<HiddenDummiesCase> {
 protected:
  template <class Dummies, class Diameter, class Current, class Sensor>
  // The sensor holds `present` (code presentCode) and writes `pending` (code pendingCode).
  void WriteEach(const HiddenDummiesCase& c, int16_t present, uint8_t presentCode, int16_t pending,
                 uint8_t pendingCode) {
    auto* dummies = Add(new Open<Dummies>(dev.get(), link.get(), 14, c.choice));
    auto* diameter = Add(new Open<Diameter>(dev.get(), link.get(), 14, 8));
    auto* current = Add(new Open<Current>(dev.get(), link.get(), 14, 0.5));
    auto* sensor = Add(new Open<Sensor>(dev.get(), link.get(), 14, present));
    diameter->m_status = current->m_status = sensor->m_status = PARM_VALID;
    dummies->m_status = c.status;
    sensor->m_pendingChoice = pending;
    diameter->m_pendingChoice = 7;
    current->m_pendingNumber = 0.25;
    for (CParameter* writer : std::initializer_list<CParameter*>{sensor, diameter, current}) {
      SCOPED_TRACE(writer->GetId());
      ASSERT_EQ(writer->BuildWriteRequest1(), c.expected < 0 ? parm_result::kIncompleteData : 0);
    }
    if (c.expected < 0) return;
    EXPECT_EQ(sensor->m_request[8], c.expected | pendingCode);
    EXPECT_EQ(diameter->m_request[8], c.expected | presentCode);
    EXPECT_EQ(current->m_request[8], c.expected | presentCode);
  }
};

TEST_P(HiddenDummiesTest, DetectorWritesSendTheDummiesTheMeterHolds) {
  const HiddenDummiesCase& c = GetParam();
  UseLink();
  if (c.imageByte >= 0) SetImage(CParmNumberOfDummies::kImageByte, {static_cast<uint8_t>(c.imageByte)});
  // The device object made for the meter just uploaded holds that image.
  dev->Attach(c.madeForTheUpload);
  if (c.holvin) {
    WriteEach<CHolvinParmNumberOfDummies, CHolvinParmDetectorDiameterSize, CHolvinParmExcitationCurrent,
              CHolvinParmSensorType>(c, 4, 0x07, 4, 0x07);  // "QEX"
  } else {
    WriteEach<CFenwaParmNumberOfDummies, CFenwaParmDetectorDiameterSize, CFenwaParmExcitationCurrent,
              CFenwaParmSensorType>(c, 0, 0x00, 1, 0x01);  // "QAX", "QBX" written
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, HiddenDummiesTest,
    ::testing::Values(HiddenDummiesCase{"HiddenWithItsLastCount", false, PARM_UNAVAILABLE, 4, 0x22, 0x40},
                      HiddenDummiesCase{"HiddenCountNotKnownTakesTheImage", false, PARM_UNAVAILABLE, 10, 0x32, 0x30},
                      HiddenDummiesCase{"HiddenAndNotInTheImage", false, PARM_UNAVAILABLE, 10, -1, -1},
                      HiddenDummiesCase{"UnknownTakesTheImage", false, PARM_UNKNOWN, 10, 0x52, 0x50},
                      HiddenDummiesCase{"AnotherMetersImageIsNotTaken", false, PARM_UNAVAILABLE, 10, 0x32, -1, false},
                      HiddenDummiesCase{"ShownAsShown", false, PARM_VALID, 3, 0x22, 0x30},
                      HiddenDummiesCase{"HolvinLastCount", true, PARM_UNAVAILABLE, 4, 0x27, 0x40},
                      HiddenDummiesCase{"HolvinImage", true, PARM_UNAVAILABLE, 10, 0x27, 0x20},
                      HiddenDummiesCase{"HolvinNothingKnown", true, PARM_UNAVAILABLE, 10, -1, -1}),
    [](const ::testing::TestParamInfo<HiddenDummiesCase>& info) { return std::string(info.param.name); });

TEST_F(DetectorTest, SensorTypeCodesAndOffers) {
  Open<CFenwaParmSensorType> fenwa(dev.get(), nullptr, 14, 0);
  const std::pair<uint8_t, int16_t> decodes[] = {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x06, 3},
                                                 {0x07, 4}, {0x0E, 21}, {0x03, 21}};
  for (auto [byte, choice] : decodes) {
    int16_t out = -1;
    fenwa.DecodeChoice(byte, out);
    EXPECT_EQ(out, choice) << int(byte);
  }
  EXPECT_FALSE(fenwa.IsValidChoice(3));  // "QDX" is uploaded but not offered by a Fenwa
  Open<CGarroxParmSensorType> garrox(dev.get(), nullptr, 14, 0);
  EXPECT_TRUE(garrox.IsValidChoice(3));
  Open<CHolvinParmSensorType> holvin(dev.get(), nullptr, 14, 4);
  std::vector<std::string> texts;
  holvin.GetChoiceTexts(texts);
  EXPECT_EQ(texts, std::vector<std::string>{"QEX"});
  EXPECT_FALSE(holvin.IsValidChoice(0));
}

class RangeTest : public MagflowTest {
 protected:
  void SetUp() override {
    MagflowTest::SetUp();
    Add(new TestUnits(dev.get(), magflow_id::kEngUnitsPv1, "m³/h"));
    limit = Add(new Open<CFenwaParmUpperRangeLimit>(dev.get(), nullptr, 14, 10.0));
    lower = Add(new Open<CFenwaParmLowerRangeValue>(dev.get(), nullptr, 14, 0.0));
    upper = Add(new Open<CFenwaParmUpperRangeValue>(dev.get(), nullptr, 14, 0.5));
  }
  Open<CFenwaParmUpperRangeLimit>* limit = nullptr;
  Open<CFenwaParmLowerRangeValue>* lower = nullptr;
  Open<CFenwaParmUpperRangeValue>* upper = nullptr;
};

TEST_F(RangeTest, LowerRangeValueOnlyZero) {
  EXPECT_EQ(lower->SetNumber(0.0, 1), 0);
  EXPECT_EQ(lower->SetNumber(1.0, 1), parm_result::kValueRefused);
}

TEST_F(RangeTest, UpperRangeValueUpToTwelveLimits) {
  EXPECT_EQ(upper->SetNumber(120.0, 1), 0);
  EXPECT_EQ(upper->SetNumber(120.5, 1), parm_result::kValueRefused);
  EXPECT_EQ(upper->SetNumber(-120.0, 1), 0);
}

TEST_F(RangeTest, UpperRangeValueFrame) {
  upper->m_pendingNumber = 0.75;
  ASSERT_EQ(upper->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(upper->m_request, 10),
            Concat({{0x00, 0x08, 0x02, 0x11}, DeviceNumber(0.0), DeviceNumber(0.75)}));
}

TEST_F(RangeTest, SpanLimitsFollowRangeLimit) {
  Open<CFenwaParmSpan> span(dev.get(), nullptr, 14, 1.1e38);
  EXPECT_DOUBLE_EQ(span.GetUpperLimit(), 120.0);
  EXPECT_DOUBLE_EQ(span.GetLowerLimit(), -120.0);
  limit->m_number = PARM_NO_VALUE;
  limit->m_status = PARM_UNKNOWN;
  EXPECT_GE(span.GetUpperLimit(), 1e38);
  EXPECT_GE(upper->GetUpperLimit(), 1e38);
}

TEST(MagflowDamping, FenwaCodesSnapToTable) {
  HostStub host;
  ScopedHost scoped{host};
  Open<CFenwaParmDamping> damping(nullptr, nullptr, 14, 1.1e38);
  const std::pair<double, uint8_t> cases[] = {{6.0, 18}, {7.5, 21}, {0.2, 0}, {100.0, 27}, {74.9, 24}};
  for (auto [seconds, code] : cases) {
    uint8_t out = 0xFF;
    damping.EncodeCodedNumber(seconds, &out);
    EXPECT_EQ(out, code) << seconds;
  }
  double seconds = 0.0;
  damping.DecodeCodedNumber(18, seconds);
  EXPECT_EQ(seconds, 5.0);
  damping.DecodeCodedNumber(0x95, seconds);  // bit 7 ignored: code 21
  EXPECT_EQ(seconds, 10.0);
  damping.DecodeCodedNumber(4, seconds);
  EXPECT_GE(seconds, 1e38);
  ASSERT_EQ(damping.SetNumber(6.0, 1), 0);
  EXPECT_EQ(damping.m_number, 5.0);
  damping.m_pendingNumber = 6.0;
  damping.BuildWriteRequest1();
  EXPECT_EQ(Frame(damping.m_request, 5), (Bytes{0x00, 0x03, 0x02, 0x31, 18}));
}

TEST(MagflowDamping, GarroxRequestsAndReplies) {
  HostStub host;
  ScopedHost scoped{host};
  Open<CGarroxParmDamping> damping(nullptr, nullptr, 14, 1.1e38);
  damping.m_pendingNumber = 6.0;
  damping.BuildWriteRequest1();
  EXPECT_EQ(Frame(damping.m_request, 5), (Bytes{0x00, 0x03, 0x02, 0x31, 0x7F}));
  damping.BuildWriteRequest2();
  EXPECT_EQ(Frame(damping.m_request, 8), Concat({{0x00, 0x06, 0x02, 0xF1, 0x6C}, DeviceNumber(6.0)}));
  damping.BuildWriteRequest3();
  EXPECT_EQ(Frame(damping.m_request, 5), (Bytes{0x00, 0x03, 0x02, 0x31, 18}));
  // Offline the exact number is kept.
  ASSERT_EQ(damping.SetNumber(6.0, 1), 0);
  EXPECT_EQ(damping.m_number, 6.0);
}

TEST_F(MagflowTest, GarroxDampingUploadFallsBackToNumber) {
  UseLink();
  auto* damping = Add(new Open<CGarroxParmDamping>(dev.get(), link.get(), 14, 1.1e38));
  SetImage(15, {0x7F});
  SetImage(195, DeviceNumber(6.0));
  damping->DecodeFromUpload();
  EXPECT_NEAR(damping->m_number, 6.0, 1e-4);
  EXPECT_EQ(damping->m_status, PARM_VALID);
}

TEST_F(MagflowTest, TagIdTextIsCleaned) {
  Open<CFenwaParmTagId> tag(dev.get(), nullptr, 14, "?????");
  EXPECT_EQ(tag.m_status, PARM_UNKNOWN);
  ASSERT_EQ(tag.ParseValueText("ft-101.a/b*x  "), 0);
  EXPECT_EQ(tag.m_pendingText, "FT-101.A/B X");
}

TEST_F(MagflowTest, HolvinPvTypeCodes) {
  Open<CHolvinParmPvType> type(dev.get(), nullptr, 14, 16);
  uint8_t code = 0;
  type.EncodeChoice(12, &code);
  EXPECT_EQ(code, 0x8C);
  int16_t choice = 0;
  type.DecodeChoice(0x8C, choice);
  EXPECT_EQ(choice, 12);
  type.DecodeChoice(0x81, choice);
  EXPECT_EQ(choice, 16);
  EXPECT_TRUE(type.IsValidChoice(12));
  std::string text;
  type.m_choice = 12;
  ASSERT_EQ(type.FormatValueText(text), 0);
  EXPECT_EQ(text, "PV 1             & SV 1, 2");
}

TEST_F(MagflowTest, HolvinPvTypeStaysUnreadWithoutPvTypeBits) {
  UseLink();
  auto* type = Add(new Open<CHolvinParmPvType>(dev.get(), link.get(), 14, 16));
  SetImage(32, {0x01, 0xC8});
  type->DecodeFromUpload();
  EXPECT_EQ(type->m_status, PARM_UNREAD);
  SetImage(32, {0x03, 0xC8});
  type->DecodeFromUpload();
  EXPECT_EQ(type->m_choice, 5);
  EXPECT_EQ(type->m_status, PARM_VALID);
}

TEST_F(MagflowTest, HolvinModeByteFrame) {
  Add(new TestChoice(dev.get(), magflow_id::kCommunicationMode, 1, {{1, 0x04}}));
  Add(new Open<CHolvinParmPvType>(dev.get(), nullptr, 14, 12));
  auto* tessel = Add(new Open<CHolvinParmTesselMode>(dev.get(), nullptr, 14, 0));
  tessel->m_pendingChoice = 1;
  ASSERT_EQ(tessel->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(tessel->m_request, 10), (Bytes{0x00, 0x08, 0x02, 0xB1, 0x04, 0x17, 0x8C, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
