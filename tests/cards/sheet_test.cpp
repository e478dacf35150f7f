// The tab sheet and the device sheets: card sets per device type and state, the optional
// groups and the options, notices and refreshes, the wait state, the buttons, the
// confirmations of OK, the context menu, card selection and diagnostics.
#include <QMenu>

#include "tests/cards/card_fixture.h"

namespace kivtest {
namespace {

using Names = std::vector<std::string>;

// Each case is one device type, whether its sheet is online, the three option settings the test
// copies into the application settings, and the page class names the sheet must show, in order.
struct CardSetCase {
  uint16_t type;
  bool online;
  bool calibration;
  bool status;
  bool expert;
  Names pages;
};

class CardSetTest : public CardTest, public ::testing::WithParamInterface<CardSetCase> {};

// The options are set before OpenSheet because this test checks the card set built when the sheet
// opens; later changes reach an open sheet only through cards::ApplyOptions, as the options test
// shows.
TEST_P(CardSetTest, PagesFollowTypeStateAndOptions) {
  const CardSetCase& c = GetParam();
  RegisterStandIns();
  app->settings.calibrationEnabled = c.calibration;
  app->settings.statusScan = c.status;
  // The expert case field drives the detail flow setting; in these cases it decides whether the
  // offline Elvix expert group (CAlgorithmPage, CDynamicPage, CSetupPage) is added.
  app->settings.detailFlowEnabled = c.expert;
  ASSERT_NE(OpenSheet(c.type, c.online), nullptr);
  EXPECT_EQ(PageNames(), c.pages);
}

const Names kArvoPermanent = {"CDeviceInfoPage", "CGeneralPage", "CArvoConfigurePage", "CLocalMeterPage"};
// The online Elvix set has the four calibration and four output calibration cards and the status
// card, and no card of the expert group.
const Names kElvixOnline = {"CDeviceInfoPage", "CElvixGeneralPage", "CElvixConfigure1Page", "CElvixConfigure2Page",
                            "CElvixConfigure3Page", "CElvixConfigure4Page", "CElvixCalibration1Page",
                            "CElvixCalibration2Page", "CElvixCalibration3Page", "CElvixCalibration4Page",
                            "CElvixOutputCalibration1Page", "CElvixOutputCalibration2Page",
                            "CElvixOutputCalibration3Page", "CElvixOutputCalibration4Page", "CDetailStatusPage"};

// Twelve cases. Case five turns status scanning off, so CDetailStatusPage is missing; type 32011
// shows CDisplayPage where 32004 shows CLocalMeterPage; type 32007 gets the single generic card.
INSTANTIATE_TEST_SUITE_P(
    Sheets, CardSetTest,
    ::testing::Values(
        // An offline Arvo document shows the permanent cards whatever the options.
        CardSetCase{32004, false, true, true, true, kArvoPermanent},
        CardSetCase{32004, true, true, true, true,
                    {"CDeviceInfoPage", "CGeneralPage", "CArvoConfigurePage", "CLocalMeterPage", "CCalibrationPage",
                     "COutputCalibrationPage", "CDetailStatusPage"}},
        CardSetCase{32004, true, false, true, true,
                    {"CDeviceInfoPage", "CGeneralPage", "CArvoConfigurePage", "CLocalMeterPage",
                     "CDetailStatusPage"}},
        CardSetCase{32011, false, true, true, true,
                    {"CDeviceInfoPage", "CGeneralPage", "CArvoConfigurePage", "CDisplayPage"}},
        CardSetCase{32005, true, true, false, true,
                    {"CDeviceInfoPage", "CTamrelGeneralPage", "CTamrelConfigurePage", "CTamrelConfigPage",
                     "CCalibrationPage", "COutputCalibrationPage"}},
        CardSetCase{32010, true, true, true, true,
                    {"CVelmorDeviceInfoPage", "CVelmorGeneralPage", "CVelmorConfigurePage", "CVelmorInCal",
                     "CVelmorOutCal", "CDetailStatusPage"}},
        // Online Elvix with the expert option off: no expert cards.
        CardSetCase{32006, true, true, true, false, kElvixOnline},
        // Offline Elvix keeps its expert group when the option is on.
        CardSetCase{32006, false, true, true, true,
                    {"CDeviceInfoPage", "CElvixGeneralPage", "CElvixConfigure1Page", "CElvixConfigure2Page",
                     "CElvixConfigure3Page", "CElvixConfigure4Page", "CAlgorithmPage", "CDynamicPage",
                     "CSetupPage"}},
        CardSetCase{32008, false, true, true, true,
                    {"CDeviceInfoPage", "CFenwaGeneralPage", "CFenwaConfigurePage", "CFenwaRangeDetectPage",
                     "CPulseConfigPage", "CFenwaDidoAlarmPage"}},
        // Online Garrox without the calibration group keeps SpecFunc.
        CardSetCase{32009, true, false, true, true,
                    {"CDeviceInfoPage", "CGarroxGeneralPage", "CGarroxConfigurePage", "CGarroxRangeDetectPage",
                     "CGarroxPulseConfigPage", "CGarroxDidoAlarmPage", "CGarroxSpecFuncPage", "CDetailStatusPage"}},
        CardSetCase{32009, true, true, true, true,
                    {"CDeviceInfoPage", "CGarroxGeneralPage", "CGarroxConfigurePage", "CGarroxRangeDetectPage",
                     "CGarroxPulseConfigPage", "CGarroxDidoAlarmPage", "CGarroxDigCheckPage", "CGarroxTotalPage",
                     "CGarroxCurCalPage", "CGarroxInputCalPage", "CGarroxSpecFuncPage", "COutputCalibrationPage",
                     "CDetailStatusPage"}},
        CardSetCase{32007, true, true, true, true, {"CGenericPage"}}));

TEST_F(CardTest, OnlyRegisteredCardsArePages) {
  // The card classes of the other card modules are taken out of the registry.
  for (const std::string& name : StandInNames()) cards::RegisterCardFactory(name, nullptr);
  ASSERT_NE(OpenSheet(32004, true), nullptr);
  // Only these two pages remain for 32004 online, so an unregistered card leaves no empty page
  // behind.
  EXPECT_EQ(PageNames(), (Names{"CDeviceInfoPage", "CGeneralPage"}));
  // The first page is active and shown at once; the second exists as a page but has not been
  // created yet.
  EXPECT_EQ(Sheet()->GetActiveIndex(), 0);
  EXPECT_TRUE(Sheet()->GetPage(0)->IsShown());
  // A card is created only when it is first shown.
  EXPECT_FALSE(Sheet()->GetPage(1)->IsShown());
}

TEST_F(CardTest, ElvixCaptionsComeFromTheView) {
  RegisterStandIns();
  ASSERT_NE(OpenSheet(32006, true), nullptr);
  CDeviceSheetBase* sheet = DeviceSheet();
  // Captions are compared as std::string so a mismatch prints readably.
  EXPECT_EQ(sheet->Card("CElvixConfigure1Page")->Caption().toStdString(), "DPConf");
  EXPECT_EQ(sheet->Card("CElvixConfigure2Page")->Caption().toStdString(), "AP Conf");
  EXPECT_EQ(sheet->Card("CElvixCalibration2Page")->Caption().toStdString(), "AP InCal");
  EXPECT_EQ(sheet->Card("CElvixOutputCalibration2Page")->Caption().toStdString(), "AP OutCal");
  EXPECT_EQ(sheet->Card("CDeviceInfoPage")->Caption().toStdString(), "Device");
  // The Wizard button exists and is enabled on the Elvix sheet only.
  ASSERT_NE(Sheet()->Button(CTabSheet::kCmdWizard), nullptr);
  // The Wizard button is enabled on this Elvix sheet, while OK starts disabled because nothing has
  // been edited yet.
  EXPECT_TRUE(Sheet()->Button(CTabSheet::kCmdWizard)->isEnabled());
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
}

TEST_F(CardTest, ButtonsSitAtTheRightEdge) {
  ASSERT_NE(OpenSheet(), nullptr);
  const int width = Sheet()->width();
  const int commands[] = {CTabSheet::kCmdOk, CTabSheet::kCmdCancel, CTabSheet::kCmdHelp, CTabSheet::kCmdWizard};
  for (int i = 0; i < 4; ++i) {
    QPushButton* button = Sheet()->Button(commands[i]);
    ASSERT_NE(button, nullptr);
    // The buttons are stacked 30 pixels apart, each 88 by 23 and 95 pixels left of the sheet's
    // right edge; with i = 2 (Help) the expected rectangle is (width - 95, 67, 88, 23), so its
    // right edge is 7 pixels inside the sheet.
    EXPECT_EQ(button->geometry(), QRect(width - 95, 7 + 30 * i, 88, 23)) << i;
  }
  EXPECT_EQ(Sheet()->Button(CTabSheet::kCmdOk)->text().toStdString(), "OK");
  EXPECT_EQ(Sheet()->Button(CTabSheet::kCmdWizard)->text().toStdString(), "Wizard...");
  // On the sheet OpenSheet builds by default the Wizard button is disabled, unlike on the Elvix
  // sheet.
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdWizard)->isEnabled());
  EXPECT_TRUE(Sheet()->Button(CTabSheet::kCmdCancel)->isEnabled());
}

TEST_F(CardTest, OptionsAddAndRemoveGroupsAfterTheLastPage) {
  RegisterStandIns();
  app->settings.statusScan = 0;
  app->settings.calibrationEnabled = 0;
  // With both options off the online Arvo sheet starts with just the four permanent cards.
  ASSERT_NE(OpenSheet(32004, true), nullptr);
  EXPECT_EQ(PageNames(), kArvoPermanent);
  app->settings.statusScan = 1;
  // ApplyOptions rereads the settings; the status card goes after the last page, so it lands at
  // index 4.
  cards::ApplyOptions(*Sheet());
  Names expected = kArvoPermanent;
  expected.push_back("CDetailStatusPage");
  EXPECT_EQ(PageNames(), expected);
  // Diagnostics now activates the status card.
  Sheet()->ShowDiagnostics();
  // Index 4 is the status card just appended after the four permanent cards at 0 to 3.
  EXPECT_EQ(Sheet()->GetActiveIndex(), 4);
  app->settings.calibrationEnabled = 1;
  cards::ApplyOptions(*Sheet());
  // The calibration group is appended after the status card, not before it, so page order follows
  // the order the options were turned on.
  expected.push_back("CCalibrationPage");
  expected.push_back("COutputCalibrationPage");
  EXPECT_EQ(PageNames(), expected);
  app->settings.statusScan = 0;
  // Removing the status card closes the gap, leaving the calibration group as the last two pages.
  cards::ApplyOptions(*Sheet());
  EXPECT_EQ(PageNames(), (Names{"CDeviceInfoPage", "CGeneralPage", "CArvoConfigurePage", "CLocalMeterPage",
                                "CCalibrationPage", "COutputCalibrationPage"}));
}

TEST_F(CardTest, OfflineSheetsIgnoreTheCalibrationAndStatusOptions) {
  RegisterStandIns();
  // An offline 32008 sheet; ApplyOptions leaves its pages unchanged and Diagnostics finds no
  // status card, so card 0 stays active.
  ASSERT_NE(OpenSheet(32008, false), nullptr);
  const Names before = PageNames();
  cards::ApplyOptions(*Sheet());
  EXPECT_EQ(PageNames(), before);
  Sheet()->ShowDiagnostics();
  EXPECT_EQ(Sheet()->GetActiveIndex(), 0);
}

TEST_F(CardTest, DiagnosticsWithoutStatusCardKeepsTheActiveCard) {
  RegisterStandIns();
  // With status scanning off there is no status card for Diagnostics to activate.
  app->settings.statusScan = 0;
  ASSERT_NE(OpenSheet(32004, true), nullptr);
  // OnSelectCard returns 1 when it switches to the card.
  ASSERT_EQ(Sheet()->OnSelectCard(1), 1);
  Sheet()->ShowDiagnostics();
  EXPECT_EQ(Sheet()->GetActiveIndex(), 1);
}

TEST_F(CardTest, SelectCardRefusesAnIndexBeyondThePages) {
  ASSERT_NE(OpenSheet(), nullptr);
  // An index equal to the page count is one past the last page: the call returns 0 and leaves card
  // 0 active.
  EXPECT_EQ(Sheet()->OnSelectCard(Sheet()->GetPageCount()), 0);
  EXPECT_EQ(Sheet()->GetActiveIndex(), 0);
  EXPECT_EQ(Sheet()->OnSelectCard(1), 1);
  EXPECT_EQ(Sheet()->GetActiveIndex(), 1);
  // Selecting a card creates it, so it now reports itself shown.
  EXPECT_TRUE(Sheet()->GetPage(1)->IsShown());
}

TEST_F(CardTest, NoticesReachCreatedCardsInNoticeOrderOnlineCardsOnlyOnline) {
  RegisterStandIns();
  ASSERT_NE(OpenSheet(32004, true), nullptr);
  CDeviceSheetBase* sheet = DeviceSheet();
  // The notice order puts the status card before the calibration group.
  Names order;
  for (CTabCard* card : sheet->NoticeOrder()) {
    auto* standIn = dynamic_cast<StandInCard*>(card);
    order.push_back(standIn ? standIn->Name() : card->metaObject()->className());
  }
  EXPECT_EQ(order, (Names{"CDeviceInfoPage", "CGeneralPage", "CArvoConfigurePage", "CLocalMeterPage",
                          "CDetailStatusPage", "CCalibrationPage", "COutputCalibrationPage"}));
  auto* calibration = dynamic_cast<StandInCard*>(sheet->Card("CCalibrationPage"));
  auto* meter = dynamic_cast<StandInCard*>(sheet->Card("CLocalMeterPage"));
  Sheet()->OnDeviceNotify(5, 0x0800, 3);
  // Cards whose dialogs do not exist yet hear nothing.
  EXPECT_TRUE(calibration->notices.empty());
  EXPECT_TRUE(meter->notices.empty());
  // Selecting the calibration card creates it; the next notice then reaches it once, which shows
  // the earlier notice was dropped rather than held for later.
  ASSERT_EQ(Sheet()->OnSelectCard(sheet->GetPageIndex(calibration)), 1);
  Sheet()->OnDeviceNotify(5, 0x0800, 3);
  EXPECT_EQ(calibration->notices.size(), 1u);
}

TEST_F(CardTest, OnlineOnlyNoticesSkipAnOfflineSheet) {
  RegisterStandIns();
  app->settings.statusScan = 1;
  ASSERT_NE(OpenSheet(32006, false), nullptr);
  // Offline, the Elvix sheet has the expert group, so CAlgorithmPage is a page.
  auto* expert = dynamic_cast<StandInCard*>(DeviceSheet()->Card("CAlgorithmPage"));
  auto* calibration = dynamic_cast<StandInCard*>(DeviceSheet()->Card("CElvixCalibration1Page"));
  ASSERT_NE(expert, nullptr);
  ASSERT_NE(calibration, nullptr);
  ASSERT_EQ(Sheet()->OnSelectCard(Sheet()->GetPageIndex(expert)), 1);
  // A card that is not a page still exists; created by hand, it hears nothing offline.
  calibration->EnsureCreated();
  // The expert card, created by selecting it, hears the notice; the calibration card does not,
  // even though it exists.
  Sheet()->OnDeviceNotify(7, 0, 3);
  EXPECT_EQ(expert->notices.size(), 1u);
  EXPECT_TRUE(calibration->notices.empty());
}

TEST_F(CardTest, TwoWritesHoldTheWaitUntilBothNoticesArrive) {
  ASSERT_NE(OpenSheet(), nullptr);
  auto* focus = Sheet()->GetPage(0)->Control<QLineEdit>(1018);
  ASSERT_NE(focus, nullptr);
  Sheet()->window()->show();
  focus->setFocus();
  // Each call with true raises the wait count and returns the new count: 1, then 2.
  EXPECT_EQ(Sheet()->SetWaitState(true), 1);
  EXPECT_EQ(Sheet()->SetWaitState(true), 2);
  EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
            Qt::WaitCursor);
  // Each notice with these flags ends one wait; the override cursor stays until the count reaches
  // zero.
  Sheet()->OnDeviceNotify(56, 0x1000 | 0x0800, 3);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  Sheet()->OnDeviceNotify(56, 0x1000 | 0x0800, 3);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The counter never goes below zero.
  EXPECT_EQ(Sheet()->SetWaitState(false), 0);
}

TEST_F(CardTest, FailedWriteNoticeShowsTheDeviceTextOnceAndEndsOneWait) {
  ASSERT_NE(OpenSheet(), nullptr);
  Sheet()->SetWaitState(true);
  // A single notice with these flags both ends the one wait and shows one message.
  Sheet()->OnDeviceNotify(0, 0x1000 | 103, 3);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  std::string expected;
  // The expected text is formatted by the device from the same id and flags the notice carried.
  Device()->FormatDeviceError(0, 0x1000 | 103, expected);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], expected);
  // The message carries help id 30932.
  EXPECT_EQ(script->messages[0].helpId, 30932u);
}

TEST_F(CardTest, ReadNoticesLowerThePendingReadCountOnline) {
  ASSERT_NE(OpenSheet(32004, true), nullptr);
  // The pending read count is static on CTabCard, so it is shared by every card and across tests.
  CTabCard::CountPendingReads(-1);
  CTabCard::CountPendingReads(1);
  CTabCard::CountPendingReads(1);
  Sheet()->OnDeviceNotify(0, 0, 3);
  // One read notice lowers the count by one from the two increments just made, and starts or ends
  // no wait.
  EXPECT_EQ(CTabCard::PendingReads(), 1);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(CardTest, WizardNoticesGoToTheRunningWizardOnly) {
  ASSERT_NE(OpenSheet(), nullptr);
  std::vector<uint16_t> seen;
  // The running wizard is given as a callback that receives the notice id.
  Sheet()->SetRunningWizard([&](uint16_t id, uint16_t, uint16_t) { seen.push_back(id); });
  Sheet()->SetWaitState(true);
  // The wizard callback receives notice 580 and nothing else does.
  Sheet()->OnDeviceNotify(580, 0x1000, 39);
  EXPECT_EQ(seen, std::vector<uint16_t>{580});
  // The wait is not the wizard's to end.
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // Ends the wait this test began so the count returns to zero.
  Sheet()->SetWaitState(false);
}

TEST_F(CardTest, ContextMenuIsRefusedWhileAnyCardIsModified) {
  ASSERT_NE(OpenSheet(), nullptr);
  // With no card modified, the menu offers Close and Write NVM.
  QMenu* menu = Sheet()->OnContextMenu(QPoint(-1, -1));
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("&Close")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Write &NVM")));
  // The first menu is hidden before the second request.
  menu->hide();
  // A card that is not the active one holds an edit.
  Sheet()->GetPage(1)->SetModified(true);
  // A modification on any card, active or not, makes the request return no menu.
  EXPECT_EQ(Sheet()->OnContextMenu(QPoint(10, 10)), nullptr);
}

TEST_F(CardTest, UnknownDeviceTypeBuildsNoSheet) {
  ASSERT_NE(OpenSheet(), nullptr);
  // OpenSheet runs first only to get a view; building a sheet for type 32012 returns null.
  EXPECT_EQ(cards::CreateDeviceSheet(32012, *view, false), nullptr);
}

TEST_F(CardTest, GenericSheetHasNoTagTypeOrDiagnostics) {
  RegisterStandIns();
  ASSERT_NE(OpenSheet(32007, true), nullptr);
  std::string tag = "x";
  std::string type = "y";
  // Both getters return false and still clear the strings they were given.
  EXPECT_FALSE(Sheet()->GetTagText(tag));
  EXPECT_FALSE(Sheet()->GetDeviceTypeText(type));
  EXPECT_TRUE(tag.empty());
  EXPECT_TRUE(type.empty());
  EXPECT_FALSE(Sheet()->ShowDiagnosticsPage());
  // The generic sheet's help base is 0x90000.
  EXPECT_EQ(Sheet()->GetHelpBase(), 0x90000u);
}

TEST_F(CardTest, WriteNvmOnlyOnline) {
  ASSERT_NE(OpenSheet(32004, false), nullptr);
  // Offline, Write NVM starts no wait and shows no message.
  Sheet()->WriteNvm();
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CardTest, WizardRunsWhenTheOutputIsNotUnlinearized) {
  RegisterStandIns();
  ASSERT_NE(OpenSheet(32006, false), nullptr);
  // The Arvo device has no Output parameter (97): the wizard runs.
  int runs = 0;
  // The wizard runner is static on CTabSheet and reset to null afterwards so the counting lambda,
  // which refers to a local, does not outlive this test.
  CTabSheet::SetWizardRunner([&](CTabSheet&) { ++runs; });
  Sheet()->RunFlowWizard();
  EXPECT_EQ(runs, 1);
  CTabSheet::SetWizardRunner(nullptr);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace kivtest
