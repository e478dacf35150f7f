// The magnetic-flow cards on the real Fenwa and Garrox device objects: what each card
// shows from a document read back from its file and from a meter after an upload, which
// controls access and availability leave usable, and what the cards write (the device
// object's value offline, the request the meter records online).

#include "tests/cards/magflow_real/magflow_real_fixture.h"

namespace kivtest {
namespace {

using V = std::vector<std::string>;

// The meter's contact byte with DI configuration 0 ("X: Not Used") and DO configuration 1:
// the consistent setting of a DODO board.
void DodoBoard(DeviceImage& image) { image.SetByte(154, 0x01); }

class FlowKindTest : public MagflowRealTest, public ::testing::WithParamInterface<int> {
 protected:
  bool Fenwa() const { return GetParam() == 4; }
};

std::string KindName(const ::testing::TestParamInfo<int>& info) { return info.param == 4 ? "Fenwa" : "Garrox"; }

// ---- Configure --------------------------------------------------------------------------

TEST_P(FlowKindTest, ConfigureShowsTheDocumentValuesWithTheirUnits) {
  ASSERT_NE(OpenOffline(GetParam()), nullptr);
  auto* card = Activate<CBaseFenwaConfigurePage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Caption().toStdString(), "Configure");
  EXPECT_EQ(ComboText(card, 1065), "l/h");
  EXPECT_EQ(ComboText(card, 1373), "Volume Flow");
  // The range limit of a 100 mm detector with two dummies: 3 x 28.274 m3/h in l/h.
  EXPECT_EQ(EditText(card, 1061), "84823.0");
  EXPECT_EQ(EditText(card, 1052), "0.0");
  EXPECT_EQ(EditText(card, 1053), "63617.0");
  EXPECT_EQ(EditText(card, 1055), "63617.0");
  EXPECT_EQ(EditText(card, 1476), "42412.0");
  EXPECT_EQ(EditText(card, 1054), "2.0");
  for (unsigned label : {1194u, 1195u, 1189u, 1191u, 1190u}) EXPECT_EQ(LabelText(card, label), "l/h") << label;
  EXPECT_EQ(LabelText(card, 1220), "Seconds");
  // The range limit, the span and Span 2 are the meter's to say.
  for (unsigned id : {1061u, 1055u, 1475u}) EXPECT_TRUE(card->Control<QLineEdit>(id)->isReadOnly()) << id;
  EXPECT_FALSE(card->Control<QLineEdit>(1053)->isReadOnly());
  if (Fenwa()) {
    EXPECT_FALSE(Visible(card, 1568));
    EXPECT_FALSE(Visible(card, 1595));
  } else {
    EXPECT_TRUE(Visible(card, 1568));
    EXPECT_EQ(EditText(card, 1568), "1.25");
  }
  EXPECT_EQ(Messages(), V{});
}

TEST_P(FlowKindTest, ConfigureOfflineWritesTheEditedValuesIntoTheDocument) {
  ASSERT_NE(OpenOffline(GetParam()), nullptr);
  auto* card = Activate<CBaseFenwaConfigurePage>();
  ASSERT_NE(card, nullptr);
  Type(card, 1053, "42412");
  Type(card, 1054, "4.0");
  EXPECT_TRUE(card->IsModified());
  Accept();
  EXPECT_FALSE(card->IsModified());
  EXPECT_EQ(Value(9), "42412.0");
  EXPECT_EQ(Value(13), "4.0");
  EXPECT_EQ(EditText(card, 1053), "42412.0");
  // The span follows the new upper value.
  EXPECT_EQ(Value(5), "42412.0");
}

TEST_P(FlowKindTest, ConfigureOnlineSendsTheRangeAndShowsSpan2AfterItsReads) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseFenwaConfigurePage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(EditText(card, 1053), "63617.0");
  if (Fenwa()) {
    // Span 2 comes with the activation's reads: 0.5 of the limit.
    EXPECT_EQ(EditText(card, 1475), "42412.0");
  }
  TakeRequests();
  Type(card, 1053, "42412");
  Accept();
  // Lower range value 0 and span 0.5 of the limit, as device numbers.
  EXPECT_EQ(TakeRequests(), (V{"11 00 00 00 40 80 00"}));
  EXPECT_EQ(image->Byte(12), 0x40);
  EXPECT_EQ(image->Byte(13), 0x80);
  EXPECT_EQ(image->Byte(14), 0x00);
  EXPECT_EQ(Value(9), "42412.0");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(MagflowRealTest, FenwaConfigureOnlineSendsTheDampingCode) {
  ASSERT_NE(OpenOnline(4, DodoBoard), nullptr);
  auto* card = Activate<CBaseFenwaConfigurePage>();
  ASSERT_NE(card, nullptr);
  TakeRequests();
  Type(card, 1054, "4.0");
  Accept();
  EXPECT_EQ(TakeRequests(), (V{"31 0F"}));
  EXPECT_EQ(image->Byte(15), 0x0F);
}

// ---- Range/Detector ---------------------------------------------------------------------

TEST_P(FlowKindTest, RangeDetectorShowsTheMeterAndSendsTheDetectorBlock) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseRangeDetectPage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Caption().toStdString(), "Range/Detector");
  EXPECT_EQ(ComboText(card, 1404), "100.0");
  EXPECT_EQ(ComboText(card, 1376), "QCX");
  EXPECT_EQ(ComboText(card, 1377), "2");
  EXPECT_EQ(ComboText(card, 1374), "Flow");
  EXPECT_EQ(ComboText(card, 1598), "Display Only");
  EXPECT_EQ(EditText(card, 1370), "250.0");
  EXPECT_EQ(EditText(card, 1387), "12.0");
  EXPECT_EQ(EditText(card, 1372), "5.0");
  // Cutoff byte 0x85: enabled bit set is "Off".
  EXPECT_FALSE(Checked(card, 1469));
  EXPECT_TRUE(Checked(card, 1470));
  // Clicking the button that matches the meter changes nothing.
  Click(card, 1470);
  EXPECT_FALSE(card->IsModified());
  TakeRequests();
  Type(card, 1370, "260");
  Accept();
  // 260 mA as a device number, then the dummies/sensor byte and the diameter code.
  EXPECT_EQ(TakeRequests(), (V{"B1 25 49 82 00 22 08"}));
  EXPECT_EQ(Value(493), "260.0");
}

// The sensor changed on the card and changed back: after each write the card shows the
// dummies the meter holds (six, kept under "QAX" and shown again with "QCX"), as the next
// upload shows them.
TEST_P(FlowKindTest, RangeDetectorShowsTheMetersDummiesAfterEachSensorWrite) {
  ASSERT_NE(OpenOnline(GetParam(), [](DeviceImage& image) {
              DodoBoard(image);
              image.SetByte(59, 0x62);  // "QCX" with six dummies
            }),
            nullptr);
  auto* card = Activate<CBaseRangeDetectPage>();
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(ComboText(card, 1377), "6");
  for (const char* sensor : {"QAX", "QCX", "QAX", "QCX", "QBX", "QCX", "QAX", "QCX", "QAX", "QCX"}) {
    SCOPED_TRACE(sensor);
    Choose(card, 1376, sensor);
    Accept();
    RunUntilIdle();
    EXPECT_EQ(image->Byte(59) >> 4, 6) << "the meter's dummies";
    EXPECT_EQ(ComboText(card, 1376), sensor);
    const bool qcx = std::string(sensor) == "QCX";
    EXPECT_EQ(Enabled(card, 1377), qcx);
    if (qcx) EXPECT_EQ(ComboText(card, 1377), "6");
  }
}

// Flow Rate Display is written with the rest of the flow-display block: the meter's
// hysteresis, alarm limits and cutoff (flow, 12 %, +100 %, -10 %, off at 5 %).
TEST_P(FlowKindTest, RangeDetectorSendsFlowRateDisplayInTheFlowDisplayBlock) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseRangeDetectPage>();
  ASSERT_NE(card, nullptr);
  TakeRequests();
  Choose(card, 1374, "Total");
  Accept();
  EXPECT_EQ(TakeRequests(), (V{"B1 26 02 12 64 F6 85"}));
  EXPECT_EQ(image->Byte(179), 0x02);
  EXPECT_EQ(Value(480), "Total");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// ---- DIDO/Alarm -------------------------------------------------------------------------

TEST_F(MagflowRealTest, FenwaDidoAlarmShowsItsOwnContactsAndAlarmLimits) {
  ASSERT_NE(OpenOnline(4, DodoBoard), nullptr);
  auto* card = Activate<CBaseDidoAlarmPage>();
  ASSERT_NE(card, nullptr);
  // The Fenwa has no hardware DIDO configuration: its contact functions, contact type and
  // first alarm limits are its own, shown and usable; the second contact and alarm pair and
  // the hardware group are hidden.
  for (unsigned id : {1521u, 1522u, 1407u, 1600u, 1569u, 1552u, 1553u}) {
    EXPECT_TRUE(Visible(card, id)) << id;
    EXPECT_TRUE(Enabled(card, id)) << id;
  }
  for (unsigned id : {1517u, 1551u, 1410u, 1559u}) EXPECT_FALSE(Visible(card, id)) << id;
  EXPECT_EQ(ComboText(card, 1521), "1: Alarm Error");
  EXPECT_EQ(ComboText(card, 1407), "Normally Closed");
  EXPECT_EQ(EditText(card, 1600), "100.0");
  EXPECT_EQ(EditText(card, 1569), "-10.0");
  EXPECT_EQ(ComboItems(card, 1552), (V{"Burnout High", "Burnout Low", "Hold", "Last Known Good"}));
  EXPECT_EQ(ComboText(card, 1552), "Burnout Low");
  EXPECT_EQ(ComboText(card, 1553), "Stop");
  TakeRequests();
  Type(card, 1600, "120");
  Accept();
  // The flow-display block: flow, 12 %, 120 % (78), -10 % (F6), cutoff off at 5 %.
  EXPECT_EQ(TakeRequests(), (V{"B1 26 01 12 78 F6 85"}));
  EXPECT_EQ(image->Byte(181), 0x78);
  EXPECT_EQ(Value(508), "120.0");
  Choose(card, 1553, "Hold");
  Accept();
  // Pulse "Hold" and current "Burnout Low"; contact 1 normally closed (bits 4-5 clear).
  EXPECT_EQ(TakeRequests(), (V{"B1 27 05 00"}));
  EXPECT_EQ(Value(504), "Hold");
  EXPECT_EQ(Messages().size(), 2u) << ::testing::PrintToString(Messages());
}

TEST_F(MagflowRealTest, GarroxDidoAlarmShowsTheDodoBoardAndSendsTheContactBlock) {
  ASSERT_NE(OpenOnline(5, DodoBoard), nullptr);
  auto* card = Activate<CBaseDidoAlarmPage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(ComboText(card, 1521), "1: Alarm Error");
  EXPECT_EQ(ComboText(card, 1522), "X: Not Used");
  EXPECT_EQ(ComboText(card, 1407), "Normally Closed");
  EXPECT_EQ(ComboText(card, 1410), "Normally Closed");
  EXPECT_EQ(ComboText(card, 1559), "DODO");
  EXPECT_EQ(EditText(card, 1600), "100.0");
  EXPECT_EQ(EditText(card, 1569), "-10.0");
  // The hardware configuration is the meter's: read only, its list holds its value alone.
  EXPECT_EQ(ComboItems(card, 1559), (V{"DODO"}));
  TakeRequests();
  Choose(card, 1552, "Burnout High");
  Accept();
  // Both contacts normally closed (bits clear), pulse "Stop" and current "Burnout High": 0.
  EXPECT_EQ(TakeRequests(), (V{"B1 27 00 00"}));
  EXPECT_EQ(Value(505), "Burnout High");
  EXPECT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());
}

// ---- Pulse Config -----------------------------------------------------------------------

TEST_P(FlowKindTest, PulseConfigShowsTheCardAndSendsThePulseBlock) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBasePulseConfigPage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(ComboText(card, 1401), "Open Collector");
  EXPECT_EQ(ComboText(card, 1395), "A: Normal Add");
  EXPECT_EQ(ComboText(card, 1389), "l/pulse");
  EXPECT_EQ(EditText(card, 1388), "1.5");
  EXPECT_EQ(EditText(card, 1391), "5.0");
  EXPECT_EQ(ComboText(card, 1375), "7.0");
  EXPECT_EQ(LabelText(card, 1489), "liters");
  if (Fenwa()) {
    for (unsigned id : {1390u, 1596u, 1573u, 1583u}) EXPECT_FALSE(Visible(card, id)) << id;
    EXPECT_EQ(ComboItems(card, 1375).size(), 9u);
  } else {
    EXPECT_TRUE(Visible(card, 1390));
    EXPECT_EQ(LabelText(card, 1490), "liters");
    // The pulse width value is used only with "Enter Value".
    EXPECT_FALSE(Enabled(card, 1573));
    EXPECT_EQ(ComboItems(card, 1375).back(), "Enter Value");
  }
  TakeRequests();
  Type(card, 1388, "2.5");
  Accept();
  // Units code 0F, weight 2.5 as a device number, width code 3, dropout 05.
  EXPECT_EQ(TakeRequests(), (V{"B1 24 0F 42 A0 00 03 05"}));
  EXPECT_EQ(Value(487), "2.5");
}

// ---- Totalizer --------------------------------------------------------------------------

TEST_P(FlowKindTest, TotalizerReadOutputShowsTheValueAndTheActiveRange) {
  ASSERT_NE(OpenOnline(GetParam(), [](DeviceImage& image) {
              DodoBoard(image);
              // Block 2D: range 2, 50 % (a fraction 0.5 of the range).
              image.SetByte(170, 0x01);
              image.SetByte(171, 0x40);
              image.SetByte(172, 0x80);
              image.SetByte(173, 0x00);
            }),
            nullptr);
  auto* card = Activate<CBaseTotalPage>();
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(Visible(card, 1494));
  TakeRequests();
  Click(card, 1502);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"B0 2D"}));
  EXPECT_EQ(EditText(card, 1486), "50.0");
  EXPECT_FALSE(Checked(card, 1484));
  EXPECT_TRUE(Checked(card, 1485));
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(Messages(), V{});
}

TEST_P(FlowKindTest, TotalizerSetRangeSendsTheTypedValueWithTheChosenRange) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseTotalPage>();
  ASSERT_NE(card, nullptr);
  Type(card, 1486, "50");
  // Typing never enables OK.
  EXPECT_FALSE(card->IsModified());
  Click(card, 1485);
  TakeRequests();
  Click(card, 1503);
  RunUntilIdle();
  // The pulse output write carries the range it is written with, then the range write
  // carries the value.
  EXPECT_EQ(TakeRequests(), (V{"B6 2D 01 40 80 00", "B6 2D 01 40 80 00"}));
  EXPECT_EQ(Messages(), V{});
}

TEST_P(FlowKindTest, TotalizerResetAnsweredNoSendsNothing) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseTotalPage>();
  ASSERT_NE(card, nullptr);
  TakeRequests();
  script->answers = {mb::kIdNo};
  Click(card, 1495);
  RunUntilIdle();
  EXPECT_EQ(Messages(), (V{"You are about to reset the total flow.\nAre you sure you want to do this?"}));
  EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(MagflowRealTest, TotalizerReadWithoutAPulseCardReadsNothing) {
  // Board byte 0x40: no pulse card.
  ASSERT_NE(OpenOnline(5, [](DeviceImage& image) {
              DodoBoard(image);
              image.SetByte(152, 0x40);
            }),
            nullptr);
  EXPECT_EQ(Value(481), "Not Installed");
  auto* card = Activate<CBaseTotalPage>();
  ASSERT_NE(card, nullptr);
  TakeRequests();
  Click(card, 1493);
  RunUntilIdle();
  EXPECT_EQ(Messages(), (V{"Pulse Card Not Installed!"}));
  EXPECT_TRUE(TakeRequests().empty());
}

// ---- Recovery ---------------------------------------------------------------------------

TEST_P(FlowKindTest, RecoveryCancelSendsNothingAndOkSendsTheCommand) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseSpecFuncPage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Caption().toStdString(), "Recovery");
  EXPECT_EQ(Visible(card, 1577), !Fenwa());
  TakeRequests();
  script->answers = {mb::kIdCancel};
  Click(card, 1575);
  RunUntilIdle();
  EXPECT_TRUE(TakeRequests().empty());
  script->answers = {mb::kIdOk};
  Click(card, 1574);
  RunUntilIdle(2000);
  // The recovery command, then the meter's database is read again.
  const V requests = TakeRequests();
  ASSERT_GT(requests.size(), 2u);
  EXPECT_EQ(requests[0], "95 95");
  EXPECT_EQ(requests[1], "00");
  ASSERT_EQ(Messages().size(), 2u) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Messages()[1],
            "This function will erase the data from the RAM and NVM.  You must then recalibrate and reconfigure the "
            "transmitter.\nAre you sure you want to do this?");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(MagflowRealTest, GarroxRecoveryReadsTheErrorHistory) {
  ASSERT_NE(OpenOnline(5, DodoBoard), nullptr);
  auto* card = Activate<CBaseSpecFuncPage>();
  ASSERT_NE(card, nullptr);
  TakeRequests();
  Click(card, 1496);
  RunUntilIdle();
  ASSERT_EQ(TakeRequests().size(), 1u);
  auto* list = card->Control<QListWidget>(1577);
  ASSERT_NE(list, nullptr);
  // The meter keeps eight entries.
  EXPECT_EQ(list->count(), 8);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// ---- Current Cal ------------------------------------------------------------------------

TEST_P(FlowKindTest, CurrentCalSetModeWritesTheCurrentThenTheDirection) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseCurCalPage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(EditText(card, 1531), "0");
  EXPECT_EQ(ComboText(card, 1527), "0.03");
  TakeRequests();
  Type(card, 1531, "250");
  EXPECT_FALSE(card->IsModified());
  Click(card, 1543);
  Click(card, 1532);
  RunUntilIdle();
  const V requests = TakeRequests();
  ASSERT_EQ(requests.size(), 2u);
  // The current goes out with the detector block, then the check direction.
  EXPECT_EQ(requests[0], "B1 25 48 FA 00 22 08");
  EXPECT_EQ(requests[1].substr(0, 5), "B6 2E");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(Messages(), V{});
}

TEST_P(FlowKindTest, CurrentCalCorrectionAndGainWrites) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseCurCalPage>();
  ASSERT_NE(card, nullptr);
  TakeRequests();
  Click(card, 1646);
  Click(card, 1607);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"B6 2A 48 00"}));
  Click(card, 1529);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"B2 2C"}));
  script->answers = {mb::kIdCancel};
  Click(card, 1535);
  RunUntilIdle();
  EXPECT_TRUE(TakeRequests().empty());
  script->answers = {mb::kIdOk};
  Click(card, 1535);
  RunUntilIdle();
  // Gain code 0 ("0.0"); the meter calibrates for a minute, then the mode is cleared.
  EXPECT_EQ(TakeRequests(), (V{"B6 28 00 00", "B7 28"}));
  EXPECT_EQ(Messages().back(), "Gain calibration will take approximately 1 minute to complete.\nDo you want  to continue?");
}

// ---- InputCal ---------------------------------------------------------------------------

TEST_P(FlowKindTest, InputCalShowsTheRangeAndZeroSendsOnlyTheCommand) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseInputCalPage>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(EditText(card, 1095), "0.0");
  EXPECT_EQ(EditText(card, 1067), "63617.0");
  if (Fenwa()) {
    EXPECT_EQ(EditText(card, 1509), "42412.0");
  }
  EXPECT_EQ(LabelText(card, 1200), "l/h");
  for (unsigned id : {1715u, 1716u, 1718u}) EXPECT_FALSE(Visible(card, id)) << id;
  TakeRequests();
  script->answers = {mb::kIdCancel};
  Click(card, 1570);
  RunUntilIdle();
  EXPECT_TRUE(TakeRequests().empty());
  script->answers = {mb::kIdOk};
  Click(card, 1570);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"75"}));
  EXPECT_EQ(Messages().back(), "Set the input process to zero\nThen hit OK");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// ---- DIDO Check -------------------------------------------------------------------------

TEST_P(FlowKindTest, DidoCheckSetWritesTheFirstOutputsPosition) {
  ASSERT_NE(OpenOnline(GetParam(), DodoBoard), nullptr);
  auto* card = Activate<CBaseDigCheckPage>();
  ASSERT_NE(card, nullptr);
  if (Fenwa()) {
    EXPECT_EQ(LabelText(card, 1554), "Digital Input");
    EXPECT_FALSE(Visible(card, 1567));
  } else {
    EXPECT_EQ(LabelText(card, 1554), "Digital I/O 1");
    EXPECT_EQ(EditText(card, 1561), "Read/Write");
    EXPECT_EQ(EditText(card, 1560), "Not Selected");
  }
  TakeRequests();
  // The radio alone writes nothing.
  Click(card, 1566);
  RunUntilIdle();
  EXPECT_TRUE(TakeRequests().empty());
  Click(card, 1563);
  RunUntilIdle();
  // Output 1 in its second position: 1 ("Open"); the Fenwa sends 00, the Garrox on its
  // DODO board the code "E".
  EXPECT_EQ(TakeRequests(), (V{Fenwa() ? "B6 21 00 00" : "B6 21 45 00"}));
  EXPECT_EQ(Messages(), V{});
  Click(card, 1565);
  Click(card, 1563);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{Fenwa() ? "B6 21 01 00" : "B6 21 55 00"}));
  Click(card, 1564);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests().size(), 1u);
  EXPECT_EQ(Messages(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, FlowKindTest, ::testing::Values(4, 5), KindName);

}  // namespace
}  // namespace kivtest
