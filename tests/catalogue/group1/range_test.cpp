// Range and range-limit parameters: fractions of the URL against display units, limits,
// offline re-scaling, image decoding, write frames and PV4 units texts.

#include <cmath>

#include "tests/catalogue/group1/group1_fixture.h"

namespace {

using Lrv = Parm<CParmLowerRangeValue>;
using Urv = Parm<CParmUpperRangeValue>;
using Span = Parm<CParmSpan>;
using Url = Parm<CParmUpperRangeLimit>;
using Lrl = Parm<CParmLowerRangeLimit>;

// The access mask given to the range values and the limit that can be written.
constexpr uint16_t kRw = PARM_READABLE | PARM_WRITABLE;

class RangeTest : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }

  // PV1's five range parameters and a units parameter (display unit = base unit). With a
  // link the parameters start unread, as after an upload; without one they start valid.
  void MakeDevice(bool online = false) {
    if (online) MakeNoInterfaceLink();
    CCommObj* l = online ? link.get() : nullptr;
    const uint16_t status = online ? PARM_UNREAD : PARM_VALID;
    dev = std::make_unique<CatalogueDevObj>(l);
    units = dev->Add(new TestUnits(dev.get(), 51, "inH2O [39F]"));
    url = dev->Add(new Url(dev.get(), l, status, kRw));
    lrv = dev->Add(new Lrv(dev.get(), l, status, kRw));
    urv = dev->Add(new Urv(dev.get(), l, status, kRw));
    span = dev->Add(new Span(dev.get(), l, status, PARM_READABLE));
    lrl = dev->Add(new Lrl(dev.get(), l, status, PARM_READABLE));
    // All values are fractions of the URL. With URL 400, LRV 0, URV 0.25 and LRL -0.25 mean 0, 100
    // and -100 inH2O.
    url->m_number = 400.0;
    lrv->m_number = 0.0;
    urv->m_number = 0.25;
    lrl->m_number = -0.25;
    // Span is recalculated after the numbers are set, so it holds 0.25 - 0 = 0.25.
    span->Recalc();
  }

  // Returns -1 if GetNumberEx fails, and the failure message carries the parameter's name.
  double Display(CParameter* p) {
    double x = -1.0;
    EXPECT_EQ(p->GetNumberEx(x, 1), 0) << p->GetName();
    return x;
  }

  TestUnits* units = nullptr;
  Url* url = nullptr;
  Lrv* lrv = nullptr;
  Urv* urv = nullptr;
  Span* span = nullptr;
  Lrl* lrl = nullptr;
};

// Each value must encode to its bytes and decode back exactly, including the PARM_NO_VALUE word.
TEST(ThreeByteNumber, RoundTripsAndKeepsTheNoValueWord) {
  struct Case {
    double value;
    Bytes bytes;
  };
  const Case cases[] = {{400.0, {0x49, 0xC8, 0x00}}, {0.25, {0x3F, 0x80, 0x00}},
                        {-1.5, {0xC1, 0xC0, 0x00}}, {0.0, {0x00, 0x00, 0x00}},
                        {PARM_NO_VALUE, {0x7F, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceNumber(c.value), c.bytes) << c.value;
    double back = 0.0;
    EXPECT_EQ(DecodeThreeByteNumber(c.bytes.data(), back), 0);
    EXPECT_EQ(back, c.value);
  }
}

// URV 0.25 x 400 = 100, and LRL -0.25 x 400 = -100. The units text drops the bracketed part but
// keeps the space before it.
TEST_F(RangeTest, ValuesAreFractionsOfTheUrlShownInDisplayUnits) {
  MakeDevice();
  EXPECT_DOUBLE_EQ(Display(lrv), 0.0);
  EXPECT_DOUBLE_EQ(Display(urv), 100.0);
  EXPECT_DOUBLE_EQ(Display(span), 100.0);
  EXPECT_DOUBLE_EQ(Display(lrl), -100.0);
  std::string text;
  ASSERT_EQ(urv->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "100.0");
  std::string unitsText;
  EXPECT_EQ(urv->GetUnitsText(unitsText), 0);
  EXPECT_EQ(unitsText, "inH2O ");

  // An offline set keeps the fraction; the span follows.
  ASSERT_EQ(urv->SetNumber(80.0, 1), 0);
  EXPECT_DOUBLE_EQ(urv->m_number, 0.2);
  EXPECT_DOUBLE_EQ(Display(span), 80.0);

  // A display unit other than the base: the fraction stays, the display changes.
  units->m_gain = 2.0;
  EXPECT_DOUBLE_EQ(Display(urv), 160.0);
  ASSERT_EQ(lrv->SetValueText("40", 1), 0);
  EXPECT_DOUBLE_EQ(lrv->m_number, 0.05);
}

// LRV and URV may be ±2 x URL and span ±4 x URL. LRL runs from -2 x URL to URL. The URL itself
// runs from 0 to 1e18.
TEST_F(RangeTest, LimitsAreMultiplesOfTheUrl) {
  MakeDevice();
  std::vector<double> limits;
  EXPECT_EQ(lrv->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{-800.0, 800.0}));
  EXPECT_EQ(urv->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{-800.0, 800.0}));
  EXPECT_EQ(span->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{-1600.0, 1600.0}));
  EXPECT_EQ(lrl->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{-800.0, 400.0}));
  EXPECT_EQ(url->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 1e18}));

  std::string text = "801";
  EXPECT_FALSE(lrv->IsValidText(text));
  text = "-800";
  EXPECT_TRUE(lrv->IsValidText(text));
  text = "401";
  EXPECT_FALSE(lrl->IsValidText(text));
  text = "abc";
  EXPECT_FALSE(url->IsValidText(text));
  EXPECT_EQ(lrv->SetValueText("900", 1), parm_result::kValueRefused);
}

// With no URL the limits themselves are PARM_NO_VALUE. Even zero is refused, and ToDisplay writes
// PARM_NO_VALUE into its output.
TEST_F(RangeTest, WithoutAUrlValueEveryValueIsRefused) {
  MakeDevice();
  url->m_status = PARM_UNKNOWN;
  url->m_number = PARM_NO_VALUE;
  EXPECT_EQ(lrv->GetUpperLimit(), PARM_NO_VALUE);
  EXPECT_EQ(lrv->GetLowerLimit(), PARM_NO_VALUE);
  double zero = 0.0;
  EXPECT_FALSE(lrv->IsValidNumber(zero));
  EXPECT_FALSE(lrl->IsValidNumber(zero));
  // The conversion has no URL either: the text is "?????".
  std::string text;
  EXPECT_EQ(lrv->FormatValueText(text), 0);
  EXPECT_EQ(text, "?????");
  double display = 0.0;
  EXPECT_EQ(lrv->ToDisplay(0.1, display), parm_result::kDataInaccessible);
  EXPECT_EQ(display, PARM_NO_VALUE);
}

// A zero URL or an unknown units parameter blocks ToInternal, even for the URL itself.
TEST_F(RangeTest, ConversionNeedsTheUnitsParameterAndAPositiveUrl) {
  MakeDevice();
  double internal = 0.0;
  url->m_number = 0.0;
  EXPECT_EQ(lrv->ToInternal(10.0, internal), parm_result::kDataInaccessible);
  url->m_number = 400.0;
  units->m_status = PARM_UNKNOWN;
  EXPECT_EQ(lrv->ToInternal(10.0, internal), parm_result::kDataInaccessible);
  EXPECT_EQ(url->ToInternal(10.0, internal), parm_result::kDataInaccessible);
}

// The display values 0 and 100 are kept, so URV's fraction becomes 100 / 200 = 0.5 and span still
// shows 100.
TEST_F(RangeTest, OfflineUrlChangeKeepsLrvAndUrvDisplayValues) {
  MakeDevice();
  ASSERT_EQ(url->SetNumber(200.0, 1), 0);
  EXPECT_DOUBLE_EQ(url->m_number, 200.0);
  EXPECT_DOUBLE_EQ(Display(lrv), 0.0);
  EXPECT_DOUBLE_EQ(Display(urv), 100.0);
  EXPECT_DOUBLE_EQ(lrv->m_number, 0.0);
  EXPECT_DOUBLE_EQ(urv->m_number, 0.5);
  EXPECT_DOUBLE_EQ(Display(span), 100.0);
}

// URV 300 (fraction 0.75) cannot fit under URL 100, so LRV and URV move to 25 and 75 of the new
// limit, and span shows 50.
TEST_F(RangeTest, OfflineUrlChangeThatNoLongerFitsMovesToAQuarterAndThreeQuarters) {
  MakeDevice();
  ASSERT_EQ(urv->SetNumber(300.0, 1), 0);
  ASSERT_EQ(url->SetNumber(100.0, 1), 0);
  EXPECT_DOUBLE_EQ(Display(lrv), 25.0);
  EXPECT_DOUBLE_EQ(Display(urv), 75.0);
  EXPECT_DOUBLE_EQ(Display(span), 50.0);
}

// The unknown status becomes valid, and URV 0.25 now shows 0.25 x 200 = 50.
TEST_F(RangeTest, OfflineUrlSetOverAnUnknownUrlKeepsTheFractions) {
  MakeDevice();
  url->m_status = PARM_UNKNOWN;
  ASSERT_EQ(url->SetNumber(200.0, 1), 0);
  EXPECT_EQ(url->m_status, PARM_VALID);
  // There were no display values to keep: the fractions stay and the display moves.
  EXPECT_DOUBLE_EQ(urv->m_number, 0.25);
  EXPECT_DOUBLE_EQ(Display(urv), 50.0);
}

TEST_F(RangeTest, WriteFramesKeepTheOtherEndInPlace) {
  // Online values start unread, so the ones the builds need are made valid first.
  MakeDevice(true);
  url->m_status = PARM_VALID;
  lrv->m_status = PARM_VALID;
  urv->m_status = PARM_VALID;
  // LRV 20: LRV 0.05 and span 0.2, so the URV stays at 100.
  lrv->m_pendingNumber = 0.05;
  ASSERT_EQ(lrv->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(lrv->m_request, 10),
            Concat({{0x00, 0x08, 0x02, 0x11}, DeviceNumber(0.05), DeviceNumber(0.2)}));
  // URV 80: the span 0.2 alone, so the LRV stays at 0.
  urv->m_pendingNumber = 0.2;
  ASSERT_EQ(urv->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(urv->m_request, 7), Concat({{0x00, 0x05, 0x02, 0x21}, DeviceNumber(0.2)}));
  url->m_pendingNumber = 750.0;
  ASSERT_EQ(url->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(url->m_request, 8), Concat({{0x00, 0x06, 0x02, 0xF1, 0x43}, DeviceNumber(750.0)}));
}

// A partner that is unknown or unread gives kIncompleteData. A device with no LRV at all gives
// kMissingParameter.
TEST_F(RangeTest, WriteWithoutAUsablePartnerSendsNothing) {
  MakeDevice(true);
  lrv->m_status = PARM_VALID;
  urv->m_status = PARM_UNKNOWN;
  EXPECT_EQ(lrv->BuildWriteRequest1(), parm_result::kIncompleteData);
  urv->m_status = PARM_UNREAD;
  EXPECT_EQ(lrv->BuildWriteRequest1(), parm_result::kIncompleteData);

  // A second device on the same link, holding only a URV.
  CatalogueDevObj lone(link.get());
  auto* alone = lone.Add(new Urv(&lone, link.get(), PARM_VALID, kRw));
  EXPECT_EQ(alone->BuildWriteRequest1(), parm_result::kMissingParameter);
}

// PV2 and PV3 frames use a different header from PV1's, with a following byte that differs between
// PVs.
TEST_F(RangeTest, WriteFramesOfTheFurtherPvs) {
  MakeNoInterfaceLink();
  dev = std::make_unique<CatalogueDevObj>(link.get());
  auto* lrv2 = dev->Add(new Parm<CParmLowerRangeValuePv2>(dev.get(), link.get(), PARM_VALID, kRw));
  auto* urv2 = dev->Add(new Parm<CParmUpperRangeValuePv2>(dev.get(), link.get(), PARM_VALID, kRw));
  auto* urv3 = dev->Add(new Parm<CParmUpperRangeValuePv3>(dev.get(), link.get(), PARM_VALID, kRw));
  auto* lrv3 = dev->Add(new Parm<CParmLowerRangeValuePv3>(dev.get(), link.get(), PARM_VALID, kRw));
  auto* url2 = dev->Add(new Parm<CParmUpperRangeLimitPv2>(dev.get(), link.get(), PARM_VALID, kRw));
  EXPECT_EQ(lrv2->GetId(), 2);
  EXPECT_EQ(urv3->GetId(), 11);
  EXPECT_EQ(url2->GetId(), 27);
  lrv2->m_number = 0.0;
  urv2->m_number = 0.5;
  lrv3->m_number = 0.1;
  lrv2->m_pendingNumber = 0.25;
  ASSERT_EQ(lrv2->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(lrv2->m_request, 11),
            Concat({{0x00, 0x09, 0x02, 0xF1, 0x05}, DeviceNumber(0.25), DeviceNumber(0.25)}));
  urv3->m_pendingNumber = 0.6;
  ASSERT_EQ(urv3->BuildWriteRequest1(), 0);
  // URV3 0.6 with LRV3 0.1 carries span 0.6 - 0.1 = 0.5.
  EXPECT_EQ(Frame(urv3->m_request, 8), Concat({{0x00, 0x06, 0x02, 0xF1, 0x0A}, DeviceNumber(0.5)}));
  // Only the PV1 limit has a request; the PV1 frame must never carry another PV's limit.
  EXPECT_EQ(url2->BuildWriteRequest1(), parm_result::kNotSupported);
}

// Empty byte vectors are left out of the image. value is checked only when status is PARM_VALID.
struct UrlImageCase {
  const char* name;
  Bytes byte21;  // empty: absent
  Bytes bytes50;
  double value;
  uint16_t status;
};

class UrlImageTest : public RangeTest, public ::testing::WithParamInterface<UrlImageCase> {};

TEST_P(UrlImageTest, Pv1LimitFromTheImage) {
  const UrlImageCase& c = GetParam();
  MakeDevice(true);
  // The loaded database flag makes absent bytes count as missing rather than not yet loaded.
  if (!c.byte21.empty()) SetImage(21, c.byte21);
  if (!c.bytes50.empty()) SetImage(50, c.bytes50);
  link->Database().loaded = true;
  ASSERT_EQ(url->DecodeFromUpload(), 0);
  EXPECT_EQ(url->m_status, c.status);
  if (c.status == PARM_VALID) {
    // The tolerance is relative: 1e-9 of the expected value.
    EXPECT_NEAR(url->m_number, c.value, 1e-9 * c.value);
  } else {
    EXPECT_EQ(url->m_number, PARM_NO_VALUE);
  }
}

// Codes 0x00, 0x42 and 0x16 give fixed limits, while 0x28 gives none. 0xEF takes the limit from
// bytes 50-52 instead. The bytes 49 C8 00 are the 400.0 from the round-trip table.
INSTANTIATE_TEST_SUITE_P(
    Codes, UrlImageTest,
    ::testing::Values(UrlImageCase{"Coded0", {0x00}, {}, 400.0, PARM_VALID},
                      UrlImageCase{"Coded2", {0x42}, {}, 13840.3362, PARM_VALID},
                      UrlImageCase{"Coded6", {0x16}, {}, 83042.0173, PARM_VALID},
                      UrlImageCase{"NoSuchCode", {0x28}, {}, 0.0, PARM_UNKNOWN},
                      UrlImageCase{"InBytes50", {0xEF}, {0x49, 0xC8, 0x00}, 400.0, PARM_VALID},
                      UrlImageCase{"Bytes50Absent", {0xEF}, {}, 0.0, PARM_UNKNOWN},
                      UrlImageCase{"Byte21Absent", {}, {0x49, 0xC8, 0x00}, 0.0, PARM_UNKNOWN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RangeTest, DecodedUrlRecalculatesItsPv) {
  MakeDevice(true);
  // Bytes 9-14 hold LRV 0 and span 0.25, so URV becomes 0 + 0.25.
  SetImage(9, Concat({DeviceNumber(0.0), DeviceNumber(0.25)}));
  SetImage(21, {0x00});
  SetImage(56, DeviceNumber(-0.5));
  // Two passes over every parameter let any decode that needs another parameter's result run after
  // that parameter has decoded.
  for (int i = 0; i < 2; ++i) {
    for (CParameter* p : dev->Parameters()) p->DecodeFromUpload();
  }
  EXPECT_EQ(lrv->m_status, PARM_VALID);
  EXPECT_EQ(urv->m_status, PARM_VALID);
  EXPECT_DOUBLE_EQ(urv->m_number, 0.25);
  EXPECT_EQ(span->m_status, PARM_VALID);
  EXPECT_DOUBLE_EQ(Display(span), 100.0);
  // LRL -0.5 against URL 400 (code 0x00) shows -200.
  EXPECT_DOUBLE_EQ(Display(lrl), -200.0);
}

TEST_F(RangeTest, MissingImageBytesLeaveValuesUnknown) {
  MakeDevice(true);
  // Only bytes 9-11 are present, so only LRV can decode.
  SetImage(9, DeviceNumber(0.125));  // span bytes 12-14 absent
  lrv->DecodeFromUpload();
  urv->DecodeFromUpload();
  lrl->DecodeFromUpload();
  EXPECT_EQ(lrv->m_status, PARM_VALID);
  EXPECT_EQ(urv->m_status, PARM_UNKNOWN);
  EXPECT_EQ(urv->m_number, PARM_NO_VALUE);
  EXPECT_EQ(lrl->m_status, PARM_UNKNOWN);  // byte 21 absent
  // A decoded parameter does not decode again.
  SetImage(9, DeviceNumber(0.375));
  lrv->DecodeFromUpload();
  EXPECT_EQ(lrv->m_number, 0.125);
}

// Extended device type 100 with coded limit 0x01 forces LRL to 0 and ignores bytes 56-58.
TEST_F(RangeTest, MeterWithACodedLimitHasLowerRangeLimitZero) {
  MakeDevice(true);
  link->extendedDeviceType = 100;
  SetImage(21, {0x01});
  SetImage(56, DeviceNumber(-0.5));
  lrl->DecodeFromUpload();
  EXPECT_EQ(lrl->m_status, PARM_VALID);
  EXPECT_EQ(lrl->m_number, 0.0);

  // Not a meter, or a limit kept in bytes 50-52: bytes 56-58 count.
  lrl->m_status = PARM_UNREAD;
  SetImage(21, {0x2F});
  lrl->DecodeFromUpload();
  EXPECT_DOUBLE_EQ(lrl->m_number, -0.5);
}

// The device has no link here, and the parameters are created valid.
TEST_F(RangeTest, Pv4UnitsTextFollowsUnitsMode) {
  MakeNoInterfaceLink();
  dev = std::make_unique<CatalogueDevObj>();
  auto* lrv4 = dev->Add(new Parm<CParmLowerRangeValuePv4>(dev.get(), nullptr, PARM_VALID, kRw));
  auto* span4 = dev->Add(new Parm<CParmSpanPv4>(dev.get(), nullptr, PARM_VALID, kRw));
  std::string text = "old";
  // No Units Mode parameter at all: no units text.
  EXPECT_EQ(lrv4->GetUnitsText(text), parm_result::kNoUnits);
  EXPECT_EQ(text, "");
  dev->Add(new TestUnits(dev.get(), 54, "m3/h [metric]"));
  dev->Add(new TestChoice(dev.get(), 134, 0, {}, PARM_VALID, "barrels/d"));
  // Mode choice 2 takes the text of parameter id 134. Changing the mode takes id 54's units, whose
  // bracketed part is dropped.
  auto* mode = dev->Add(new TestChoice(dev.get(), 135, 2));
  EXPECT_EQ(span4->GetUnitsText(text), 0);
  EXPECT_EQ(text, "barrels/d");
  mode->SetChoiceEx(0, 3);
  EXPECT_EQ(lrv4->GetUnitsText(text), 0);
  EXPECT_EQ(text, "m3/h ");
}

// A 0x20 reply gives kNoResponse and keeps the old number. A 0x10 reply commits the pending 0.1.
TEST_F(RangeTest, WriteReplyTakesThePendingValue) {
  MakeDirectLink();
  dev = std::make_unique<CatalogueDevObj>(link.get());
  auto* p = dev->Add(new Lrv(dev.get(), link.get(), PARM_VALID, kRw));
  p->m_number = 0.0;
  p->m_pendingNumber = 0.1;
  p->m_reply[0] = 0x20;  // no response
  EXPECT_EQ(p->ParseWriteReply1(), parm_result::kNoResponse);
  EXPECT_EQ(p->m_number, 0.0);
  p->m_reply[0] = 0x10;
  EXPECT_EQ(p->ParseWriteReply1(), 0);
  EXPECT_EQ(p->m_number, 0.1);
}

}  // namespace
