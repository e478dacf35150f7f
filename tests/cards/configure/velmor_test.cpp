// The Velmor configure card: the range proposed by a sensor pick and its undoing by
// Cancel, and the sensor tables copied into the device object on activation and on accept
// (segment limits, coefficients, sensor type, configuration and input gain).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cards/velmor_configure_page.h"
#include "core/exceptions.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/cards/configure/configure_fixture.h"

namespace kivtest {
namespace {

using Velmor = CVelmorConfigurePage;
constexpr int kRows = 35;

// A sensor table file: header texts and the 35 numbers of "sensor configuration".
struct SensorTable {
  std::string name;
  std::string type = "RTD";
  int segments = 3;
  std::string configuration = "standard";
  std::vector<double> rows = std::vector<double>(kRows, 0.0);
};

class VelmorTest : public ConfigureCardTest {
 protected:
  void SetUp() override {
    ConfigureCardTest::SetUp();
    folder = app->OptionString("SensorPath", "");
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder);
  }

  void Write(const SensorTable& table) {
    std::ofstream out(folder + table.name + ".txt", std::ios::binary | std::ios::trunc);
    out << "Version: 1\r\nName: " << table.name << "\r\nSensor ID: 7\r\nSensor Type: " << table.type
        << "\r\nNumber of Segments: " << table.segments << "\r\nConfiguration: " << table.configuration
        << "\r\nProperty: Sensor Configuration\r\nLabel:\tValue:\r\n";
    for (int r = 0; r < kRows; ++r) {
      char number[32];
      std::snprintf(number, sizeof number, "%.9g", table.rows[static_cast<size_t>(r)]);
      out << Text(36193 + static_cast<unsigned>(r)) << '\t' << number << "\r\n";
    }
  }

  // Rows 100 + r, so that every row is told apart.
  static SensorTable Numbered(const std::string& name, const std::string& configuration, int segments) {
    SensorTable table{name};
    table.configuration = configuration;
    table.segments = segments;
    for (int r = 0; r < kRows; ++r) table.rows[static_cast<size_t>(r)] = 100.0 + r;
    return table;
  }

  // Opens an offline Velmor sheet (units and sensor type as given) at its configure card.
  Velmor* OpenVelmor(const std::string& units = "\xB0" "C", const std::string& sensor = "") {
    auto device = std::make_unique<CDevObjVelmor>();
    SetRange(*device);
    EXPECT_EQ(device->WriteParameterText(51, units, 1, 0), 0);
    if (!sensor.empty()) {
      EXPECT_EQ(device->GetParameter(638)->SetValueTextEx(sensor, 3), 0);
    }
    if (Open(std::move(device), 32010) == nullptr) return nullptr;
    Velmor* card = Activate<Velmor>("CVelmorConfigurePage");
    if (card != nullptr) Poll();
    return card;
  }

  QComboBox* Sensors(Velmor* card) { return Combo(card, Velmor::kSensorTypeList); }
  bool PickSensor(Velmor* card, const std::string& name) { return Pick(Sensors(card), QString::fromStdString(name)); }
  std::string Lrv(Velmor* card) { return ToWindows1252(Edit(card, Velmor::kLrvEdit)->text()); }
  std::string Urv(Velmor* card) { return ToWindows1252(Edit(card, Velmor::kUrvEdit)->text()); }

  // The segment parameters 645-679 as numbers.
  std::vector<double> Segments() const {
    std::vector<double> values;
    for (uint16_t id = 645; id <= 679; ++id) values.push_back(Number(id));
    return values;
  }
  int16_t Gain() const {
    int16_t gain = 0;
    Device()->ReadParameterChoice(644, gain, 0, 0);
    return gain;
  }

  std::string folder;
};

// ---------------------------------------------------------------------------------------
// Range proposal

TEST_F(VelmorTest, RangeTextsAreFormattedLikeTheTransmitterShowsThem) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{1820, "1820.0"}, Case{-328, "-328.0"}, Case{723.14844, "723.15"},
                        Case{1234567, "1.2346e6"}, Case{0.00001, "1e-5"}, Case{1.5e10, "1.5e10"}, Case{0, "0.0"},
                        Case{-0.000125, "-0.000125"}, Case{-2.5e-7, "-2.5e-7"}}) {
    EXPECT_EQ(CVelmorConfigurePage::FormatRangeValue(c.value), c.text) << c.value;
  }
}

struct ProposalCase {
  const char* sensor;
  const char* units;
  const char* lrv;
  const char* urv;
};

class VelmorProposalTest : public VelmorTest, public ::testing::WithParamInterface<ProposalCase> {};

TEST_P(VelmorProposalTest, APickProposesTheSensorsRangeInTheCardsUnits) {
  const ProposalCase& c = GetParam();
  Write(Numbered(c.sensor, "standard", 3));
  Velmor* card = OpenVelmor(c.units);
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(PickSensor(card, c.sensor));
  EXPECT_EQ(Lrv(card), c.lrv);
  EXPECT_EQ(Urv(card), c.urv);
  EXPECT_TRUE(card->RangeFromSensor());
  // A proposal that changed a value is an edit of it; the pick is one of the sensor type.
  EXPECT_EQ(card->Binding(Velmor::kLrvBinding).Has(STATUS_DIRTY), std::string(c.lrv) != "0.0");
  EXPECT_TRUE(card->Binding(Velmor::kUrvBinding).Has(STATUS_DIRTY));
  EXPECT_TRUE(card->Binding(Velmor::kSensorTypeBinding).Has(STATUS_DIRTY));
  EXPECT_TRUE(card->IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, VelmorProposalTest,
    ::testing::Values(ProposalCase{"ThermocoupleK", "\xB0" "F", "-184.0", "2498.0"},
                      ProposalCase{"ThermocoupleK", "K", "153.15", "1643.1"},
                      ProposalCase{"RTDPT100D", "R", "131.67", "1301.7"},
                      ProposalCase{"ThermocoupleK", "\xB0" "C", "-120.0", "1370.0"},
                      ProposalCase{"MilliVolts", "mV", "-20.0", "120.0"},
                      ProposalCase{"MilliVolts", "\xB0" "F", "-4.0", "248.0"},
                      ProposalCase{"ThermocoupleB", "\xB0" "C", "0.0", "1820.0"}));

TEST_F(VelmorTest, ACustomSensorProposesTheRangeItsTableCovers) {
  SensorTable table{"Probe9"};
  table.configuration = "custom";
  table.segments = 3;
  table.rows[0] = -40;  // lower limit, the cubic of segment 1 (x) at it
  table.rows[3] = 250;  // the limit above segment 3, its cubic 2x + 5 at it
  table.rows[9] = 1;    // segment 1: c
  table.rows[17] = 2;   // segment 3: c
  table.rows[18] = 5;   // segment 3: d
  Write(table);
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  EXPECT_DOUBLE_EQ(card->GetCustomSensorLow("Probe9"), -40.0);
  EXPECT_DOUBLE_EQ(card->GetCustomSensorHigh("Probe9"), 505.0);
  ASSERT_TRUE(PickSensor(card, "Probe9"));
  EXPECT_EQ(Lrv(card), "-40.0");
  EXPECT_EQ(Urv(card), "505.0");
}

TEST_F(VelmorTest, CancelPutsBackTheRangeShownBeforeThePick) {
  Write(Numbered("ThermocoupleJ", "standard", 3));
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  Type(Edit(card, Velmor::kUrvEdit), QStringLiteral("95"));
  const std::string lrvBefore = Lrv(card);
  ASSERT_TRUE(PickSensor(card, "ThermocoupleJ"));
  ASSERT_EQ(Urv(card), "800.0");
  EXPECT_EQ(card->SavedUrv(), "95");
  Sheet()->OnReject();
  EXPECT_EQ(Lrv(card), lrvBefore);
  EXPECT_EQ(Urv(card), "95");
  EXPECT_FALSE(card->RangeFromSensor());
  // The typed value is back as the user's edit; the pick is gone.
  EXPECT_TRUE(card->Binding(Velmor::kUrvBinding).Has(STATUS_DIRTY));
  EXPECT_FALSE(card->Binding(Velmor::kSensorTypeBinding).Has(STATUS_DIRTY));
}

TEST_F(VelmorTest, CancelWithoutAnEditBeforeThePickLeavesTheCardClean) {
  Write(Numbered("ThermocoupleJ", "standard", 3));
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(PickSensor(card, "ThermocoupleJ"));
  Sheet()->OnReject();
  EXPECT_EQ(Urv(card), Value(9));
  EXPECT_FALSE(card->IsModified());
}

TEST_F(VelmorTest, WithoutASelectionNothingIsProposed) {
  Write(Numbered("ThermocoupleJ", "standard", 3));
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  const std::string urv = Urv(card);
  Sensors(card)->setCurrentIndex(-1);
  emit Sensors(card)->activated(-1);
  EXPECT_EQ(Urv(card), urv);
  EXPECT_FALSE(card->RangeFromSensor());
}

TEST_F(VelmorTest, AnUnreadableCustomTableIsReportedAndTheRangeStays) {
  Write(Numbered("Broken", "standard", 3));
  // The last row's label is damaged: the table fails its own check.
  std::string text;
  {
    std::ifstream in(folder + "Broken.txt", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  text.replace(text.find(Text(36227)), Text(36227).size(), "dl curve x");
  std::ofstream(folder + "Broken.txt", std::ios::binary | std::ios::trunc) << text;
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  const std::string urv = Urv(card);
  ASSERT_TRUE(PickSensor(card, "Broken"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("CSensorDatabase"), std::string::npos) << Messages()[0];
  EXPECT_EQ(Urv(card), urv);
  EXPECT_FALSE(card->RangeFromSensor());
}

// ---------------------------------------------------------------------------------------
// Copy on activation

TEST_F(VelmorTest, ActivationCopiesEveryRowOfAStandardTable) {
  Write(Numbered("Probe1", "standard", 3));
  ASSERT_NE(OpenVelmor("\xB0" "C", "Probe1"), nullptr);
  EXPECT_EQ(Value(682), "standard");
  const std::vector<double> values = Segments();
  for (int r = 0; r < kRows; ++r) EXPECT_NEAR(values[static_cast<size_t>(r)], 100.0 + r, 1e-3) << r;
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(VelmorTest, ActivationOfACustomTableFillsTheLimitsAboveItsSegments) {
  Write(Numbered("Probe2", "custom", 3));
  ASSERT_NE(OpenVelmor("\xB0" "C", "Probe2"), nullptr);
  const std::vector<double> values = Segments();
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(values[static_cast<size_t>(r)], 100.0 + r, 1e-3) << r;
  for (int r = 3; r <= 6; ++r) EXPECT_NEAR(values[static_cast<size_t>(r)], 100000.0, 1e-3) << r;
  for (int r = 7; r < kRows; ++r) EXPECT_NEAR(values[static_cast<size_t>(r)], 100.0 + r, 1e-3) << r;
  EXPECT_EQ(Value(682), "custom");
}

TEST_F(VelmorTest, ACustomDeviceSensorIsShownAsCustomAndCopiesNothing) {
  Write(Numbered("Probe1", "standard", 3));
  Velmor* card = OpenVelmor("\xB0" "C", Text(36354));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(Sensors(card)->currentText().toStdString(), "Custom");
  EXPECT_EQ(Sensors(card)->findText(QStringLiteral("Custom")), Sensors(card)->count() - 1);
  EXPECT_EQ(Value(682), Text(11));
}

TEST_F(VelmorTest, ATableGoneMissingIsReportedOnActivation) {
  Write(Numbered("Gone", "standard", 3));
  Velmor* card = OpenVelmor("\xB0" "C", "Gone");
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(Device()->WriteParameterText(682, "custom", 1, 0), 0);
  Poll();
  std::filesystem::remove(folder + "Gone.txt");
  EXPECT_NO_THROW(card->OnSetActive());
  ASSERT_FALSE(Messages().empty());
  EXPECT_NE(Messages().back().find("CSensorDatabase: Exception in record Gone"), std::string::npos)
      << Messages().back();
  EXPECT_EQ(Value(682), "custom");
}

TEST_F(VelmorTest, ASegmentCountBeyondTheTableIsRefusedBeforeAnythingIsWritten) {
  Write(Numbered("Probe8", "custom", 3));
  Velmor* card = OpenVelmor("\xB0" "C", "Probe8");
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(Value(682), "custom");
  ASSERT_EQ(Device()->WriteParameterText(682, "standard", 1, 0), 0);
  ASSERT_EQ(Device()->GetParameter(645)->SetNumberEx(1.5, 3), 0);
  Poll();
  for (int segments : {8, -1}) {
    Write(Numbered("Probe8", "custom", segments));
    try {
      card->LoadSensorTable();
      ADD_FAILURE() << "no refusal for " << segments << " segments";
    } catch (const CDatabaseException& fault) {
      EXPECT_STREQ(fault.what(),
                   "CVelmorConfigurePage: Error in record 'Probe8' accessing section 'Sensor Configuration'");
    }
    EXPECT_THROW(card->GetCustomSensorHigh("Probe8"), CDatabaseException);
  }
  EXPECT_EQ(Value(682), "standard");
  EXPECT_NEAR(Number(645), 1.5, 1e-6);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// ---------------------------------------------------------------------------------------
// The accept hook

TEST_F(VelmorTest, AcceptOfACustomPickWritesTheTableTheWayTheTransmitterUsesIt) {
  SensorTable table = Numbered("Probe3", "custom", 3);
  table.rows[3] = 300;  // hi: an RTD with 300 gets gain 16
  table.type = "RTD";
  Write(table);
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(PickSensor(card, "Probe3"));
  script->answers = {mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  // The hook's writes come first, in its order, then the card's own.
  std::vector<uint16_t> expected = {21, 682, 648, 649, 650, 651, 646, 647, 645};
  for (uint16_t id = 652; id <= 679; ++id) expected.push_back(id);
  expected.push_back(644);
  std::vector<uint16_t> written = okWrites.Ids();
  ASSERT_GE(written.size(), expected.size());
  EXPECT_EQ(std::vector<uint16_t>(written.begin(), written.begin() + static_cast<long>(expected.size())), expected);
  Poll();
  const std::vector<double> values = Segments();
  EXPECT_NEAR(values[0], -50000.0, 1e-3);
  EXPECT_NEAR(values[1], 101.0, 1e-3);
  EXPECT_NEAR(values[2], 102.0, 1e-3);
  for (int r = 3; r <= 6; ++r) EXPECT_NEAR(values[static_cast<size_t>(r)], 100000.0, 1e-3) << r;
  for (int r = 7; r < kRows; ++r) EXPECT_NEAR(values[static_cast<size_t>(r)], 100.0 + r, 1e-3) << r;
  EXPECT_EQ(Value(21), "rtd");
  EXPECT_EQ(Value(682), "custom");
  EXPECT_EQ(Gain(), 16);
  EXPECT_FALSE(card->RangeFromSensor());
  EXPECT_EQ(card->AcceptedSensor(), "Probe3");
  EXPECT_EQ(card->TableSensorType(), "rtd");
}

struct GainCase {
  const char* type;
  double lo;
  double hi;
  double dlD;  // the dl curve's constant term
  int gain;    // 0: the input gain is left as it was
  bool zeroDivisor;
};

class VelmorGainTest : public VelmorTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(VelmorGainTest, TheInputGainFollowsTheSensorKindAndItsRange) {
  const GainCase& c = GetParam();
  SensorTable table{"Gain"};
  table.configuration = "custom";
  table.segments = 2;
  table.type = c.type;
  table.rows[0] = c.lo;
  table.rows[2] = c.hi;
  table.rows[34] = c.dlD;
  Write(table);
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(Device()->GetParameter(644)->SetChoiceEx(1, 3), 0);
  ASSERT_TRUE(PickSensor(card, "Gain"));
  if (c.zeroDivisor) {
    script->answers = {mb::kIdOk, mb::kIdYes};
  } else {
    script->answers = {mb::kIdYes};
  }
  Sheet()->OnAccept();
  Poll();
  EXPECT_EQ(Gain(), c.gain == 0 ? 1 : c.gain);
  const std::vector<std::string> shown = Messages();
  const bool warned = std::find(shown.begin(), shown.end(), Text(36391)) != shown.end();
  EXPECT_EQ(warned, c.zeroDivisor);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VelmorGainTest,
                         ::testing::Values(GainCase{"RTD", -200, 300, 0, 16, false},
                                           GainCase{"RTD", -200, 1000, 0, 4, false},
                                           GainCase{"Ohms", 0, 500, 0, 8, false},
                                           GainCase{"mV", -10, 100, 0, 8, false},
                                           GainCase{"Thermocouple", 0, 100, 5, 32, false},
                                           GainCase{"Thermocouple", 0, 1000, -90, 8, false},
                                           GainCase{"RTD", -200, 0, 0, 16, true},
                                           GainCase{"mV", 0, 100, 0, 32, true},
                                           GainCase{"Pyrometer", -10, 100, 0, 0, false}));

TEST_F(VelmorTest, AcceptOfAStandardPickCopiesAllRowsAndNoGain) {
  Write(Numbered("Probe4", "standard", 3));
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(Device()->GetParameter(644)->SetChoiceEx(2, 3), 0);
  ASSERT_TRUE(PickSensor(card, "Probe4"));
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  Poll();
  const std::vector<double> values = Segments();
  for (int r = 0; r < kRows; ++r) EXPECT_NEAR(values[static_cast<size_t>(r)], 100.0 + r, 1e-3) << r;
  EXPECT_EQ(Value(682), "standard");
  EXPECT_EQ(Gain(), 2);
}

TEST_F(VelmorTest, AcceptWithCustomSelectedIsRefusedByTheHook) {
  Velmor* card = OpenVelmor("\xB0" "C", Text(36354));
  ASSERT_NE(card, nullptr);
  Type(Edit(card, Velmor::kUrvEdit), QStringLiteral("90"));
  script->answers = {mb::kIdOk, mb::kIdNo};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  ASSERT_GE(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Text(36376));
  EXPECT_EQ(script->messages[0].helpId, 36376u);
  EXPECT_TRUE(okWrites.Ids().empty());
}

TEST_F(VelmorTest, AcceptWithoutANewPickWritesNoTable) {
  Write(Numbered("Probe5", "standard", 3));
  Velmor* card = OpenVelmor("\xB0" "C", "Probe5");
  ASSERT_NE(card, nullptr);
  // Activation copied the table; change the copy so that a second copy would show.
  ASSERT_EQ(Device()->GetParameter(646)->SetNumberEx(7.0, 3), 0);
  Type(Edit(card, Velmor::kDampingEdit), QStringLiteral("2"));
  script->answers = {mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  EXPECT_EQ(okWrites.Ids(), std::vector<uint16_t>{13});
  Poll();
  EXPECT_NEAR(Number(646), 7.0, 1e-6);
}

TEST_F(VelmorTest, TheHookRunsBeforeTheQuestionSoNoLeavesTheTableCommitted) {
  Write(Numbered("Probe6", "standard", 3));
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(PickSensor(card, "Probe6"));
  script->answers = {mb::kIdNo};
  Sheet()->OnAccept();
  Poll();
  EXPECT_NEAR(Number(646), 101.0, 1e-3);
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(card->Binding(Velmor::kSensorTypeBinding).Has(STATUS_DIRTY));
  EXPECT_TRUE(card->Binding(Velmor::kUrvBinding).Has(STATUS_DIRTY));
  EXPECT_NE(Value(638), "Probe6");
}

TEST_F(VelmorTest, AFailedTableStopsTheWholeAccept) {
  Write(Numbered("Probe7", "custom", 9));
  Velmor* card = OpenVelmor();
  ASSERT_NE(card, nullptr);
  // The pick's own range proposal already finds the count beyond the table.
  ASSERT_TRUE(PickSensor(card, "Probe7"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(card->RangeFromSensor());
  // A pick that proposed a range from a table that went bad afterwards.
  Write(Numbered("Probe7", "custom", 3));
  ASSERT_TRUE(PickSensor(card, "Probe7"));
  ASSERT_TRUE(card->RangeFromSensor());
  Write(Numbered("Probe7", "custom", 9));
  script->answers = {mb::kIdOk, mb::kIdOk, mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  // The failure is the last message: no confirmation question follows it.
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[1].find("CVelmorConfigurePage"), std::string::npos) << Messages()[1];
  EXPECT_TRUE(okWrites.Ids().empty());
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(card->RangeFromSensor());
}

}  // namespace
}  // namespace kivtest
