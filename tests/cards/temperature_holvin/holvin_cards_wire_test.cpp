// The Holvin cards that no sheet builds, each added to a bare sheet of an online Holvin
// document whose meter (simulated behind the box) keeps what it is written: the I(out) 2
// calibration card's writes, the OK write order of the current output and mass calculation
// cards, and the Holvin members of the Current Cal, DIDO Check, Range/Detector and Totalizer
// families. What the tests assert is what the meter receives, in order.
#include <QComboBox>
#include <mutex>
#include <optional>

#include "cards/device_sheets.h"
#include "cards/holvin_cards.h"
#include "cards/magflow_calibration_cards.h"
#include "cards/magflow_config_cards.h"
#include "cards/magflow_service_cards.h"
#include "models/magflow/magflow_device.h"
#include "tests/cards/temperature_holvin/online_card_fixture.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"

namespace kivtest {
namespace {

class HolvinWireTest : public OnlineCardTest {
 protected:
  void SetUp() override {
    OnlineCardTest::SetUp();
    image = std::make_unique<DeviceImage>(6);
    meter = std::make_unique<MagflowDevice>(*image);
    keeper = std::make_unique<MagflowImageWrites>(*image, *meter);
    CCommObj* link = StartOnline([this](InterfaceBox& b) {
      keeper->Attach(b, &clock);
      // In front of the meter: every request is recorded in order; the second current
      // output's own output mode (F6 21 set, F7 21 clear) is accepted here.
      b.SetTransmitter([this](const Bytes& request) -> std::optional<Bytes> {
        {
          std::lock_guard<std::mutex> lock(mutex);
          requests.push_back(request);
        }
        if (request.size() >= 2 && (request[0] == 0xF6 || request[0] == 0xF7) && request[1] == 0x21) {
          Bytes reply{0x00};
          reply.push_back(InterfaceBox::Xor(reply));
          return reply;
        }
        return keeper->BoxReply(request);
      });
    });
    ASSERT_NE(link, nullptr);
  }
  void TearDown() override {
    OnlineCardTest::TearDown();
    keeper.reset();
    meter.reset();
    image.reset();
  }

  // The online document of the meter with a sheet of the card of that class alone, made
  // the active card, its reads answered; the record emptied.
  template <typename Card>
  Card* Show(const char* name) {
    CKivView::SetSheetFactory([name](uint16_t t, CKivView& v, bool o) -> std::unique_ptr<CDeviceSheet> {
      auto sheet = std::make_unique<ByNameSheet>(t, &v, o, std::vector<const char*>{name});
      if (!sheet->OnInitDialog()) return nullptr;
      return sheet;
    });
    if (OpenOnlineDocument(std::make_unique<CDevObjFenwaMV>(nullptr, app->Link(), true), 32009) == nullptr) {
      ADD_FAILURE() << "no sheet";
      return nullptr;
    }
    auto* card = dynamic_cast<Card*>(DeviceSheet()->Card(name));
    EXPECT_NE(card, nullptr) << name;
    if (card == nullptr) return nullptr;
    ActivateCard(card);
    TakeRequests();
    script->messages.clear();
    return card;
  }

  // OK of the sheet with its confirmation answered Yes: the ids of the writes it queued, in
  // their order (the device object then sends them on its polls).
  std::vector<uint16_t> AcceptQueued() {
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
    std::vector<uint16_t> ids;
    for (const Operation& op : Writes()) ids.push_back(op.id);
    return ids;
  }

  V TakeRequests() {
    Settle();
    std::lock_guard<std::mutex> lock(mutex);
    const V lines = HexLines(requests);
    requests.clear();
    return lines;
  }
  static std::string ComboText(CTabCard* card, unsigned id) {
    auto* combo = card->Control<QComboBox>(static_cast<int>(id));
    return combo != nullptr ? combo->currentText().toStdString() : std::string("<none>");
  }
  // Chooses that entry of a list, as the user does.
  static void Choose(CTabCard* card, unsigned id, const QString& text) {
    auto* combo = card->Control<QComboBox>(static_cast<int>(id));
    ASSERT_NE(combo, nullptr) << id;
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString() << " in " << id;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<MagflowDevice> meter;
  std::unique_ptr<MagflowImageWrites> keeper;
  std::mutex mutex;
  std::vector<Bytes> requests;
};

// ---- I(out) 2 calibration -------------------------------------------------------------------

TEST_F(HolvinWireTest, Iout2CardAddedByNameHasItsOwnHelpIdAndCaption) {
  auto* card = Show<CHolvinIout2CalPage>("CHolvinIout2CalPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->HelpId(), 290u);
  EXPECT_EQ(card->Caption().toStdString(), "I(out) 2 Calibration");
  EXPECT_EQ(TakeRequests(), V{});
}

TEST_F(HolvinWireTest, Iout2OutputModeAndTrimValuesReachTheMeter) {
  auto* card = Show<CHolvinIout2CalPage>("CHolvinIout2CalPage");
  ASSERT_NE(card, nullptr);
  // Set Mode: 12.5 % as the fraction 0.125 (exponent 3E, mantissa 80 00).
  card->Control<QLineEdit>(CBaseIout2CalPage::kModeValueEdit)->setText(QStringLiteral("12.5"));
  Click(card, CBaseIout2CalPage::kSetMode);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"F6 21 3E 80 00 00"}));
  Click(card, CBaseIout2CalPage::kClearMode);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"F7 21"}));
  // The trim values go out as signed 16-bit counts, high byte first.
  card->Control<QLineEdit>(CBaseIout2CalPage::kCorrectValueEdit)->setText(QStringLiteral("5"));
  Click(card, CBaseIout2CalPage::kZeroCorrect);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"F1 31 00 05"}));
  card->Control<QLineEdit>(CBaseIout2CalPage::kCorrectValueEdit)->setText(QStringLiteral("-3"));
  Click(card, CBaseIout2CalPage::kSpanCorrect);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"F1 35 FF FD"}));
  EXPECT_EQ(Messages(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // A trim value outside the signed 16-bit range is refused by the parameter: nothing is sent.
  card->Control<QLineEdit>(CBaseIout2CalPage::kCorrectValueEdit)->setText(QStringLiteral("40000"));
  Click(card, CBaseIout2CalPage::kZeroCorrect);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), V{});
  std::string refused;
  Device()->FormatDeviceError(551, 103, refused);
  EXPECT_EQ(Messages(), V{refused});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(HolvinWireTest, Iout2SetOutputToOnAMeterWithoutAPv2OutputSendsNothing) {
  auto* card = Show<CHolvinIout2CalPage>("CHolvinIout2CalPage");
  ASSERT_NE(card, nullptr);
  // The meter's PV 2 output commands are never available: the card shows the device's
  // answer and stays out of output mode.
  card->Control<QLineEdit>(CBaseIout2CalPage::kPercentageEdit)->setText(QStringLiteral("50"));
  script->answers = {mb::kIdYes};
  Click(card, CBaseIout2CalPage::kSetOutputTo);
  RunUntilIdle();
  std::string setRefused;
  Device()->FormatDeviceError(78, 101, setRefused);
  EXPECT_EQ(Messages(), (V{Text(31081), setRefused}));
  EXPECT_FALSE(card->OutputModeSet());
  Click(card, CBaseIout2CalPage::kClearOutputMode);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// ---- Current output and mass calculation: OK's write order ----------------------------------

TEST_F(HolvinWireTest, CurrentOutputOkWritesInTheCardsOrder) {
  auto* card = Show<CHolvinIoutConfPage>("CHolvinIoutConfPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(ComboText(card, CBaseIoutConfPage::kIout2List), "Mass Flow");
  // Edited from the last binding to the first: OK still writes in the card's order.
  Click(card, CBaseIoutConfPage::kCutoffOff);
  Type(card, CBaseIoutConfPage::kCutoffEdit, QStringLiteral("7"));
  Choose(card, CBaseIoutConfPage::kFailsafeList, QStringLiteral("Hold"));
  Choose(card, CBaseIoutConfPage::kIout2List, QStringLiteral("Temperature"));
  Choose(card, CBaseIoutConfPage::kIout1List, QStringLiteral("Volume Flow"));
  ASSERT_TRUE(card->IsModified());
  EXPECT_EQ(AcceptQueued(), (std::vector<uint16_t>{543, 544, 548, 547, 546}));
  RunUntilIdle();
  // Each member's write sends the whole configuration group with every value it holds:
  // I(out)1 1 / I(out)2 2, compensation 0, cut-off off at 7 %, failsafe 2.
  EXPECT_EQ(TakeRequests(), V(5, "B1 40 12 00 87 02"));
  EXPECT_EQ(Messages(), V{Text(30948)});
  EXPECT_EQ(Value(543), "Volume Flow");
  EXPECT_EQ(Value(544), "Temperature");
  EXPECT_EQ(Value(548), "Hold");
  EXPECT_EQ(Value(547), "7.0");
  EXPECT_EQ(Value(546), "Off");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_FALSE(card->IsModified());
}

TEST_F(HolvinWireTest, MassCalculationOkWritesInTheCardsOrder) {
  auto* card = Show<CHolvinMassCalcPage>("CHolvinMassCalcPage");
  ASSERT_NE(card, nullptr);
  const char* values[] = {"", "10", "20", "30", "1000", "990", "980", "90", "80", "-20", "-10"};
  for (int binding = CBaseMassCalcPage::kLastLimitBinding; binding >= 1; --binding) {
    Type(card, CBaseMassCalcPage::kEdits[binding], QString::fromLatin1(values[binding]));
  }
  Choose(card, CBaseMassCalcPage::kAlgorithmList, QStringLiteral("Linear"));
  EXPECT_EQ(AcceptQueued(), (std::vector<uint16_t>{545, 533, 534, 535, 536, 537, 538, 541, 539, 542, 540}));
  RunUntilIdle();
  // The device object sends on its polls in its own parameter order, each member with its
  // whole register group: the alarm limits (90/-20, then 80/-10), the densities 1000, 990,
  // 980 and the temperatures 10, 20, 30 (each followed by the configuration group they
  // rewrite), the compensation mode ("Linear", 01) last.
  const std::string alarms2 = "B1 44 47 B4 00 C5 A0 00";
  const std::string alarms1 = "B1 43 47 A0 00 C4 A0 00";
  const std::string densities = "B1 42 4A FA 00 4A F7 80 4A F5 00";
  const std::string temperatures = "B1 41 44 A0 00 45 A0 00 45 F0 00";
  const std::string configuration = "B1 40 00 01 00 00";
  EXPECT_EQ(TakeRequests(), (V{alarms2, alarms2, alarms1, alarms1, densities, configuration, densities,
                               configuration, densities, configuration, temperatures, configuration, temperatures,
                               configuration, temperatures, configuration, configuration}));
  EXPECT_EQ(Messages(), V{Text(30948)});
  EXPECT_EQ(Value(545), "Linear");
  EXPECT_EQ(Value(534), "20.0");
  EXPECT_EQ(Value(537), "990.0");
  EXPECT_EQ(Value(542), "-20.0");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// ---- The Holvin members of the magnetic-flow card families ----------------------------------

TEST_F(HolvinWireTest, CurrentCalSetModeSendsTheCurrentThenTheDirection) {
  auto* card = Show<CHolvinCurCalPage>("CHolvinCurCalPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->HelpId(), 337u);
  Type(card, CBaseCurCalPage::kCurrentEdit, QStringLiteral("250"));
  EXPECT_FALSE(card->IsModified());
  Click(card, CBaseCurCalPage::kReverseRadio);
  Click(card, CBaseCurCalPage::kCheckSet);
  RunUntilIdle();
  // 250 mA in the detector block (with the Holvin's detector QEX, and the two dummies the meter
  // holds in the same byte, 27), then the direction "Y --> X" once the current's notice came.
  EXPECT_EQ(TakeRequests(), (V{"B1 25 48 FA 00 27 08", "B6 2E 59 00"}));
  EXPECT_EQ(Messages(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(HolvinWireTest, DigitalCheckShowsTwoChannelsAndSetSendsTheOutputs) {
  auto* card = Show<CHolvinDigCheckPage>("CHolvinDigCheckPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->HelpId(), 334u);
  EXPECT_EQ(LabelText(card, CBaseDigCheckPage::kInputLabel).toStdString(), "Digital I/O 1");
  EXPECT_EQ(LabelText(card, CBaseDigCheckPage::kOutputLabel).toStdString(), "Digital I/O 2");
  Click(card, CBaseDigCheckPage::kOut1Second);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), V{});
  Click(card, CBaseDigCheckPage::kSet);
  RunUntilIdle();
  const V first = TakeRequests();
  Click(card, CBaseDigCheckPage::kOut1First);
  Click(card, CBaseDigCheckPage::kSet);
  RunUntilIdle();
  const V second = TakeRequests();
  Click(card, CBaseDigCheckPage::kClear);
  RunUntilIdle();
  const V clear = TakeRequests();
  // Without a hardware configuration the value is output 1 OR output 2: 1 ("E"), then 0 ("U").
  EXPECT_EQ(first, (V{"B6 21 45 00"}));
  EXPECT_EQ(second, (V{"B6 21 55 00"}));
  EXPECT_EQ(clear, (V{"B7 21"}));
  EXPECT_EQ(Messages(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(HolvinWireTest, RangeDetectorHidesWhatTheMeterLacksAndSendsTheDetectorBlock) {
  auto* card = Show<CHolvinRangeDetectPage>("CHolvinRangeDetectPage");
  ASSERT_NE(card, nullptr);
  for (unsigned id : {1387u, 1688u, 1679u, 1377u, 1689u}) {
    QWidget* control = card->Control(static_cast<int>(id));
    ASSERT_NE(control, nullptr) << id;
    EXPECT_FALSE(control->isVisibleTo(card)) << id;
  }
  EXPECT_EQ(card->Binding(CBaseRangeDetectPage::kDummiesBinding).ParameterId(), 705);
  EXPECT_EQ(card->Binding(CBaseRangeDetectPage::kHysteresisBinding).ParameterId(), 705);
  Type(card, CBaseRangeDetectPage::kExcitationEdit, QStringLiteral("260"));
  EXPECT_EQ(AcceptQueued(), (std::vector<uint16_t>{493}));
  RunUntilIdle();
  // The detector byte keeps the meter's two dummies with its sensor QEX.
  EXPECT_EQ(TakeRequests(), (V{"B1 25 49 82 00 27 08"}));
  EXPECT_EQ(Value(493), "260.0");
  EXPECT_EQ(Messages(), V{Text(30948)});
}

TEST_F(HolvinWireTest, TotalizerSetRangeSendsThePulseValueAndTheRange) {
  auto* card = Show<CHolvinTotalPage>("CHolvinTotalPage");
  ASSERT_NE(card, nullptr);
  for (unsigned id : {1494u, 1484u, 1485u}) {
    QWidget* control = card->Control(static_cast<int>(id));
    ASSERT_NE(control, nullptr) << id;
    EXPECT_FALSE(control->isVisibleTo(card)) << id;
  }
  EXPECT_EQ(card->Binding(CBaseTotalPage::kRangeBinding).ParameterId(), 705);
  // "Range 1" is what the card shows, and what it writes.
  EXPECT_EQ(card->ActiveRange(), 0);
  Type(card, CBaseTotalPage::kPulseEdit, QStringLiteral("50"));
  EXPECT_FALSE(card->IsModified());
  Click(card, CBaseTotalPage::kSetRange);
  RunUntilIdle();
  // The pulse output (50 % as 0.5) with range 1, then the range write carrying the value.
  EXPECT_EQ(TakeRequests(), (V{"B6 2D 00 40 80 00", "B6 2D 00 40 80 00"}));
  Click(card, CBaseTotalPage::kClearRange);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"B7 2D"}));
  EXPECT_EQ(Messages(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

}  // namespace
}  // namespace kivtest
