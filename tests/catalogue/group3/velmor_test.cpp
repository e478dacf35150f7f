// Velmor sensor type, input gain, sensor configuration, output range, calibration values,
// PV output current and the read-only values.

#include <functional>

#include "catalogue/velmor_output_parameters.h"
#include "catalogue/velmor_sensor_parameters.h"
#include "catalogue/velmor_value_parameters.h"
#include "tests/catalogue/group3/group3_helpers.h"

using namespace parm_result;

namespace {

class VelmorTest : public Group3Fixture {
 protected:
  static uint8_t Sum(const ParmFrame& frame, int length) {
    unsigned sum = 0;
    for (int i = 0; i < length - 1; ++i) sum += frame[static_cast<size_t>(i)];
    return static_cast<uint8_t>(sum);
  }
  static Bytes Single(double x) {
    uint8_t b[4];
    wire::PutSingle(x, b);
    return Bytes(b, b + 4);
  }
  // The input calibration pair's write: function 21, length 12, address 12, A and B as
  // singles, the checksum of the request.
  static Bytes InputPairFrame(double a, double b, const ParmFrame& request) {
    Bytes expected{21, 12, 12};
    for (uint8_t x : Single(a)) expected.push_back(x);
    for (uint8_t x : Single(b)) expected.push_back(x);
    expected.push_back(Sum(request, 12));
    return expected;
  }
};

TEST_F(VelmorTest, SensorTypeFromTheConfigurationByte) {
  MakeOnline();
  struct Case {
    uint8_t byte;
    std::string text;
    uint16_t status;
  };
  for (const Case& c : std::vector<Case>{{0x87, "ThermocoupleK", PARM_VALID},
                                         {0x1F, "Custom", PARM_VALID},
                                         {0x0D, "3WireOhms", PARM_VALID},
                                         {0x00, "", PARM_UNKNOWN},
                                         {0x0E, "", PARM_UNKNOWN}}) {
    dev = std::make_unique<CatalogueDevObj>(link.get());
    auto* sensor = Add<CParmSensorType638>(PARM_UNREAD);
    SetImage(308, {c.byte});
    sensor->DecodeFromUpload();
    EXPECT_EQ(sensor->m_valueText, c.text) << int(c.byte);
    EXPECT_EQ(sensor->m_status, c.status) << int(c.byte);
  }
}

TEST_F(VelmorTest, SensorTextsEncodeToCodes) {
  MakeOffline();
  Parm<CParmSensorType638> sensor(dev.get(), nullptr);
  struct Case {
    std::string text;
    uint8_t code;
  };
  for (const Case& c : std::vector<Case>{{"thermocouplek", 7}, {"RTDPT100D", 1}, {"3WireOhms", 13},
                                         {"Pt100", 31}, {"Custom", 31}, {"", 31}}) {
    uint8_t code = 0;
    EXPECT_EQ(sensor.EncodeText(c.text, &code), kDone);
    EXPECT_EQ(code, c.code) << c.text;
  }
  std::string empty;
  std::string some = "x";
  EXPECT_FALSE(sensor.IsValidText(empty));
  EXPECT_TRUE(sensor.IsValidText(some));
  EXPECT_EQ(sensor.ParseValueText("ThermocoupleJ  \t"), kDone);
  EXPECT_EQ(sensor.m_pendingText, "ThermocoupleJ");
}

TEST_F(VelmorTest, InputGainCodesAndTexts) {
  MakeOnline();
  auto* gain = Add<CParmInputGain>(PARM_UNREAD);
  SetImage(310, {0x28});
  gain->DecodeFromUpload();
  EXPECT_EQ(gain->m_choice, 32);
  EXPECT_EQ(gain->m_status, PARM_VALID);
  uint8_t code = 0xAA;
  gain->EncodeChoice(1, &code);
  EXPECT_EQ(code, 0);
  gain->EncodeChoice(128, &code);
  EXPECT_EQ(code, 56);
  gain->EncodeChoice(3, &code);
  EXPECT_EQ(code, 0);
  std::string three = "3";
  std::string zero = "0";
  EXPECT_TRUE(gain->IsValidText(three));  // a range test
  EXPECT_FALSE(gain->IsValidText(zero));
  std::vector<std::string> texts;
  EXPECT_EQ(gain->GetChoiceTexts(texts), 8);
  EXPECT_EQ(texts.back(), "128");
  std::string text;
  EXPECT_EQ(gain->FormatValueText(text), kDone);
  EXPECT_EQ(text, "32");
  EXPECT_EQ(gain->ParseValueText("16x"), kDone);
  EXPECT_EQ(gain->m_pendingChoice, 16);
}

// A range-limit parameter of the model: 4-byte singles.
class SingleLimit : public TestPartner, public CCustomSensorLimits {
 public:
  using TestPartner::TestPartner;
  DeviceResult EncodeNumber(double value, uint8_t* destination) override {
    wire::PutSingle(value, destination);
    return 0;
  }
  double GetCustomSensorLimit(const std::string&) override { return GetId() == 26 ? 500.0 : -10.0; }
};

class SensorWriteTest : public VelmorTest {
 protected:
  void Build() {
    MakeOnline();
    sensor = Add<CParmSensorType638>();
    gain = Add<CParmInputGain>();
    config = Add<CParmVelmorSensorConfiguration>();
    Partner(98, 1, 0x80);  // Line Filter code 0x80
    Partner(21, 1, 0x20);  // Sensor Type code 0x20
    gain->m_choice = 8;
    config->m_choice = 0;
    dev->Add(new SingleLimit(dev.get(), 26, 0));
    dev->Add(new SingleLimit(dev.get(), 30, 0));
    dev->Add(new TestUnits(dev.get(), 51, 1.0));
  }
  Parm<CParmSensorType638>* sensor = nullptr;
  Parm<CParmInputGain>* gain = nullptr;
  Parm<CParmVelmorSensorConfiguration>* config = nullptr;
};

TEST_F(SensorWriteTest, StandardConfigurationChoosesTheGain) {
  Build();
  sensor->m_pendingText = "ThermocoupleB";
  ASSERT_EQ(sensor->BuildWriteRequest2(), kDone);
  EXPECT_EQ(gain->m_choice, 32);
  EXPECT_EQ(Frame(sensor->m_request, 6), (Bytes{17, 6, 26, 0x80 | 0x20 | 4, 40, 0xFD}));
  ASSERT_EQ(sensor->BuildWriteRequest16(), kDone);
  Bytes expected{19, 12, 14};
  for (uint8_t b : Single(0)) expected.push_back(b);
  for (uint8_t b : Single(1820)) expected.push_back(b);
  expected.push_back(Sum(sensor->m_request, 12));
  EXPECT_EQ(Frame(sensor->m_request, 12), expected);
  // Another letter case chooses no gain: the present one stays.
  sensor->m_pendingText = "thermocoupleb";
  ASSERT_EQ(sensor->BuildWriteRequest2(), kDone);
  EXPECT_EQ(gain->m_choice, 32);
  EXPECT_EQ(sensor->m_request[3], 0x80 | 0x20 | 4);
}

TEST_F(SensorWriteTest, CustomConfigurationKeepsTheGainAndCustomSensorLimits) {
  Build();
  config->m_choice = 1;
  sensor->m_pendingText = "ThermocoupleB";
  ASSERT_EQ(sensor->BuildWriteRequest2(), kDone);
  EXPECT_EQ(gain->m_choice, 8);
  EXPECT_EQ(sensor->m_request[4], 24);
  sensor->m_pendingText = "MySensor";
  ASSERT_EQ(sensor->BuildWriteRequest16(), kDone);
  EXPECT_EQ(Bytes(sensor->m_request.begin() + 3, sensor->m_request.begin() + 7), Single(-10));
  EXPECT_EQ(Bytes(sensor->m_request.begin() + 7, sensor->m_request.begin() + 11), Single(500));
}

TEST_F(SensorWriteTest, NumberRequestsCarryTheirParametersAndMissingOnesStop) {
  Build();
  // Request 1 needs LRV and URV; neither exists.
  EXPECT_EQ(sensor->BuildWriteRequest1(), kMissingParameter);
  Partner(1, 0, 0, 2.0);
  Partner(9, 0, 0, 3.0);
  ASSERT_EQ(sensor->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(sensor->m_request, 12),
            (Bytes{17, 12, 0, 2, 0xEE, 0xEE, 0xEE, 3, 0xEE, 0xEE, 0xEE, 0xB6}));
  for (uint16_t id = 645; id <= 679; ++id) Partner(id, 0, 0, id - 600);
  ASSERT_EQ(sensor->BuildWriteRequest4(), kDone);
  EXPECT_EQ(Frame(sensor->m_request, 8), (Bytes{18, 8, 96, 45, 0xEE, 0xEE, 0xEE, 0x71}));
  ASSERT_EQ(sensor->BuildWriteRequest10(), kDone);
  EXPECT_EQ(Frame(sensor->m_request, 4), (Bytes{18, 8, 120, 51}));
  ASSERT_EQ(sensor->BuildWriteRequest12(), kDone);
  EXPECT_EQ(Frame(sensor->m_request, 4), (Bytes{18, 20, 16, 56}));  // segment 2A is id 656
  ASSERT_EQ(sensor->BuildWriteRequest17(), kDone);
  EXPECT_EQ(Frame(sensor->m_request, 4), (Bytes{18, 20, 80, 72}));  // segment 6A is id 672
  ASSERT_EQ(sensor->BuildWriteRequest3(), kDone);
  EXPECT_EQ(Frame(sensor->m_request, 4), (Bytes{23, 20, 0, 76}));
  EXPECT_EQ(sensor->m_request[19], Sum(sensor->m_request, 20));
}

TEST_F(SensorWriteTest, InputGainWriteSendsTheCurrentSensorCode) {
  Build();
  sensor->m_valueText = "ThermocoupleK";
  gain->m_pendingChoice = 64;
  ASSERT_EQ(gain->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(gain->m_request, 6), (Bytes{17, 6, 26, 0x80 | 0x20 | 7, 48, 0x08}));
  sensor->m_status = PARM_UNKNOWN;
  EXPECT_EQ(gain->BuildWriteRequest1(), kIncompleteData);
}

// ---- Output range and calibration ------------------------------------------------------------

TEST_F(VelmorTest, OverRangeLimitsFollowFailsafeHigh) {
  MakeOnline();
  auto* over = Add<CParmOverRange>();
  auto* high = Add<CParmFailsafeRangeHigh>();
  high->m_number = 110.0;
  for (double v : {105.0, 100.0, 110.0}) EXPECT_TRUE(over->IsValidNumber(v)) << v;
  for (double v : {99.0, 111.0}) EXPECT_FALSE(over->IsValidNumber(v)) << v;
  high->m_status = PARM_UNKNOWN;
  double v = 105.0;
  EXPECT_FALSE(over->IsValidNumber(v));
  auto* under = Add<CParmUnderRange>();
  auto* low = Add<CParmFailsafeRangeLow>();
  low->m_number = -2.5;
  v = -3.0;
  EXPECT_FALSE(under->IsValidNumber(v));
  std::string units;
  EXPECT_EQ(over->GetUnitsText(units), kDone);
  EXPECT_EQ(units, "%");
}

TEST_F(VelmorTest, OverRangeOnTheWireAndFromTheImage) {
  MakeOnline();
  auto* over = Add<CParmOverRange>(PARM_UNREAD);
  auto* under = Add<CParmUnderRange>();
  under->m_number = -1.0;
  over->m_pendingNumber = 105.0;
  over->m_status = PARM_VALID;
  ASSERT_EQ(over->BuildWriteRequest1(), kDone);
  Bytes expected{17, 12, 8};
  for (uint8_t b : Single(-0.01)) expected.push_back(b);
  for (uint8_t b : Bytes{0x3F, 0x86, 0x66, 0x66}) expected.push_back(b);
  expected.push_back(Sum(over->m_request, 12));
  EXPECT_EQ(Frame(over->m_request, 12), expected);
  over->m_status = PARM_UNREAD;
  SetImage(256, {0x3F, 0x86, 0x66, 0x66});
  over->DecodeFromUpload();
  EXPECT_EQ(over->m_status, PARM_VALID);
  EXPECT_NEAR(over->m_number, 104.99999523, 1e-6);
  std::string text;
  over->FormatValueText(text);
  EXPECT_EQ(text, "105.0");
  double internal = 0.0;
  EXPECT_EQ(over->ToInternal(1e38, internal), kValueRefused);
}

TEST_F(VelmorTest, FailsafeHighBelowOverRangeIsRefused) {
  MakeOnline();
  auto* over = Add<CParmOverRange>();
  auto* high = Add<CParmFailsafeRangeHigh>();
  Add<CParmFailsafeRangeLow>()->m_number = -1.0;
  over->m_number = 110.0;
  high->m_number = 115.0;
  high->m_pendingNumber = 105.0;
  EXPECT_EQ(high->BuildWriteRequest1(), kValueRefused);
  high->m_writeState = PARM_OP_RUNNING;
  high->Commit();
  EXPECT_EQ(high->m_writeState, kValueRefused);
  EXPECT_DOUBLE_EQ(high->m_number, 115.0);
  high->m_pendingNumber = 112.0;
  ASSERT_EQ(high->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(high->m_request, 3), (Bytes{17, 12, 16}));
}

TEST_F(VelmorTest, OutputCalibrationCountsAndFrame) {
  MakeOnline();
  auto* c0 = Add<CParmOutputCalibrationC0>();
  auto* c100 = Add<CParmOutputCalibrationC100>();
  c0->m_number = 10000.0;
  double counts = 0.0;
  ASSERT_EQ(c0->ToInternal(4.1, counts), kDone);
  EXPECT_NEAR(counts, 9590.1639, 1e-3);
  c0->m_number = counts;
  c100->m_pendingNumber = 70000.9;
  ASSERT_EQ(c100->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(c100->m_request, 12), (Bytes{21, 12, 0, 0x00, 0x00, 0x25, 0x76, 0x00, 0x01, 0x11, 0x70,
                                                0x3E}));  // 318 = 0x13E, its low byte
  EXPECT_EQ(c0->ParseValueText("4.1  "), kDone);
  EXPECT_EQ(c0->m_pendingText, "4.1");
  std::string text;
  c0->FormatValueText(text);
  EXPECT_EQ(text, "?????");
}

TEST_F(VelmorTest, InputCalibrationPairAndTheCache) {
  MakeOnline();
  auto* a = Add<CParmInputCalibrationA>(PARM_VALID, PARM_WRITABLE);
  auto* b = Add<CParmInputCalibrationB>();
  b->m_number = 0.5;
  a->m_pendingNumber = 2.0;
  ASSERT_EQ(a->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(a->m_request, 12), InputPairFrame(2.0, 0.5, a->m_request));
  // A is write-only: B cannot be written alone.
  EXPECT_EQ(b->BuildWriteRequest1(), kIncompleteData);
  b->m_valueText = "cal";
  dev.reset();
  std::string cached;
  short status = 0;
  ASSERT_EQ(link->GetCachedText(&cached, &status, 643), 0);
  EXPECT_EQ(cached, "cal");
  EXPECT_EQ(status, PARM_VALID);
}

TEST_F(VelmorTest, InputCalibrationBWritesAFirst) {
  // Either value of the input pair writes both, A before B.
  MakeOnline();
  auto* a = Add<CParmInputCalibrationA>();
  auto* b = Add<CParmInputCalibrationB>();
  a->m_number = 2.0;
  b->m_pendingNumber = 0.5;
  ASSERT_EQ(b->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(b->m_request, 12), InputPairFrame(2.0, 0.5, b->m_request));
}

TEST_F(VelmorTest, CalibrationPairWithoutItsPartnerIsNotWritten) {
  MakeOnline();
  const std::vector<std::function<CParameter*()>> writers{
      [this] { return Add<CParmInputCalibrationA>(); },
      [this] { return Add<CParmInputCalibrationB>(); },
      [this] { return Add<CParmOutputCalibrationC100>(); }};
  for (const auto& make : writers) {
    dev = std::make_unique<CatalogueDevObj>(link.get());
    CParameter* writer = make();
    EXPECT_EQ(writer->BuildWriteRequest1(), kMissingParameter) << writer->GetId();
  }
}

TEST_F(VelmorTest, PvOutputCurrentReadFrameAndReply) {
  MakeOnline();
  auto* current = Add<CParmPvOutputCurrent>(PARM_VALID, PARM_READABLE);
  ASSERT_EQ(current->BuildReadRequest1(), kDone);
  EXPECT_EQ(Frame(current->m_request, 5), (Bytes{12, 5, 12, 4, 33}));
  current->m_reply.fill(0);
  const Bytes value = Single(12.5);
  std::copy(value.begin(), value.end(), current->m_reply.begin() + 2);
  current->m_targetKind = PARM_TARGET_NONE;
  EXPECT_EQ(current->ParseReadReply1(), kDone);
  EXPECT_DOUBLE_EQ(current->m_number, 12.5);
  current->m_reply[0] = 0x02;  // no response
  EXPECT_EQ(current->ParseReadReply1(), kNoResponse);
  EXPECT_EQ(current->m_status, PARM_UNKNOWN);
  std::string units;
  current->GetUnitsText(units);
  EXPECT_EQ(units, "mA");
}

TEST_F(VelmorTest, ClearOutputFrame) {
  MakeOffline();
  Parm<CParmClearOutput680> clear(dev.get(), nullptr);
  ASSERT_EQ(clear.BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(clear.m_request, 4), (Bytes{24, 4, 14, 42}));
  EXPECT_EQ(clear.GetName(), "Clear Output");
}

// ---- Read-only values -------------------------------------------------------------------------

TEST_F(VelmorTest, TypeDateAndTerminalFromTheImage) {
  MakeOnline();
  struct TypeCase {
    uint8_t byte;
    int16_t choice;
    uint16_t status;
  };
  for (const TypeCase& c : std::vector<TypeCase>{{0x10, 1, PARM_VALID}, {0x2F, 2, PARM_VALID},
                                                 {0x30, 3, PARM_UNKNOWN}, {0x05, 0, PARM_VALID}}) {
    dev = std::make_unique<CatalogueDevObj>(link.get());
    auto* type = Add<CParmVelmorType>(PARM_UNREAD);
    SetImage(17, {c.byte});
    type->DecodeFromUpload();
    EXPECT_EQ(type->m_choice, c.choice);
    EXPECT_EQ(type->m_status, c.status);
  }
  auto* type = Add<CParmVelmorType>(PARM_VALID);
  type->m_choice = 1;
  std::string text;
  type->FormatValueText(text);
  EXPECT_EQ(text, "Type U");
  type->m_choice = 3;
  EXPECT_EQ(type->FormatValueText(text), kNotListed);

  struct DateCase {
    uint8_t day;
    uint8_t monthYear;
    std::string text;
  };
  for (const DateCase& c : std::vector<DateCase>{{0x09, 0x5C, "09/12/05"}, {0x00, 0xF0, "00/00/15"}}) {
    dev = std::make_unique<CatalogueDevObj>(link.get());
    auto* date = Add<CParmCalibrationDate>(PARM_UNREAD);
    SetImage(365, {c.day, c.monthYear});
    date->DecodeFromUpload();
    EXPECT_EQ(date->m_valueText, c.text);
  }
  auto* terminal = Add<CParmTempOfTerminal>(PARM_UNREAD);
  SetImage(364, {0xC8});
  terminal->DecodeFromUpload();
  EXPECT_DOUBLE_EQ(terminal->m_number, 200.0);
  terminal->FormatValueText(text);
  EXPECT_EQ(text, "200.0000");
}

TEST_F(VelmorTest, NumberTexts) {
  MakeOffline();
  Parm<CParmVelmorReadFloat> reading(dev.get(), nullptr);
  Parm<CParmVelmorDerived> derived(dev.get(), nullptr);
  std::string text;
  struct Case {
    CParameter* p;
    double x;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{&reading, 1234567.0, "1.23457e6"},
                                         {&reading, 12.0, "12.0000"},
                                         {&derived, 2.0, "2.0"},
                                         {&derived, -0.00001, "-1e-5"},
                                         {&derived, 1e10, "1e10"}}) {
    EXPECT_EQ(c.p->FormatNumber(c.x, text), c.text);
  }
  // A decimal-comma language ("deu").
  class CommaDerived : public CParmVelmorDerived {
   public:
    explicit CommaDerived(CDevObj* owner) { AttachTo(owner, nullptr, 24); }
  } commaDerived(dev.get());
  EXPECT_EQ(commaDerived.FormatNumber(2.0, text), "2,0");
}

TEST_F(VelmorTest, MeasuredTemperatureIsComputed) {
  MakeOnline();
  auto* measured = Add<CParmMeasuredTemperature>();
  double display = 0.0;
  EXPECT_EQ(measured->ToDisplay(0.0, display), kMissingParameter);
  EXPECT_EQ(measured->m_status, PARM_UNKNOWN);
  auto* terminal = Partner(701, 0, 0, 25.0);
  auto* error = Partner(703, 0, 0, 1.5);
  EXPECT_EQ(measured->ToDisplay(0.0, display), kDone);
  EXPECT_DOUBLE_EQ(display, 23.5);
  EXPECT_EQ(measured->m_status, PARM_VALID);
  error->SetStatus(PARM_UNKNOWN);
  EXPECT_EQ(measured->ToDisplay(0.0, display), kDataInaccessible);
  EXPECT_EQ(display, PARM_NO_VALUE);
  (void)terminal;
}

}  // namespace
