// The cards inside the main window, as the user meets them: a device window of the MDI
// area whose view holds the sheet. The main window's shortcuts (Esc, F1, Shift+F1) must
// leave the card its own keys, the right button over a value opens the units menu and not
// the control's edit menu, help mode asks the card, and cards taken off the sheet by the
// options hear no more notices. The online download keeps the card the view showed, and
// without the confirmation the download builds the active document's device class.
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QTest>
#include <array>

#include "app/comm_dialogs.h"
#include "app/device_commands.h"
#include "app/main_frame.h"
#include "cards/configure_page.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "tests/cards/card_fixture.h"

namespace kivtest {
namespace {

constexpr int kTag = static_cast<int>(CDeviceInfoPage::kTagControl);

class FrameCardTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    frame = app->MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1200, 900);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  void TearDown() override {
    if (frame != nullptr) {
      for (QMdiSubWindow* open : frame->MdiArea()->subWindowList()) {
        device_window::Close(device_window::DocumentOf(open));
      }
    }
    QCoreApplication::processEvents();
    CKivDoc::RegisterDeviceFactory(32004, nullptr);
    CKivDoc::RegisterDeviceFactory(32005, nullptr);
    CardTest::TearDown();
  }
  // An Arvo window on its configure card, and the card's Lower Range Value (1), which takes
  // its units from Engineering Units PV1 (51); value is nullptr when a step fails.
  struct LowerRangeValue {
    CTabSheet* sheet = nullptr;
    CTabCard* card = nullptr;
    QWidget* value = nullptr;
  };
  LowerRangeValue OpenLowerRangeValue() {
    LowerRangeValue found;
    cards::RegisterCard<CArvoConfigurePage>("CArvoConfigurePage");
    found.sheet = OpenWindow();
    if (found.sheet == nullptr) return found;
    found.card = dynamic_cast<CDeviceSheetBase*>(found.sheet)->Card("CArvoConfigurePage");
    if (found.card == nullptr || !found.sheet->SetActivePage(found.sheet->GetPageIndex(found.card))) return found;
    const int binding = found.card->FindBinding(1);
    if (binding < 0) return found;
    found.value = found.card->Control(static_cast<int>(found.card->Binding(binding).FirstControl()));
    return found;
  }
  // The two classes a document of these tests may be refreshed into or downloaded with.
  static void EnterDeviceClasses() {
    CKivDoc::RegisterDeviceFactory(32004, [](CStatusSink* sink, int, CCommObj* link, bool keep) {
      return std::unique_ptr<CDevObj>(std::make_unique<CDevObjArvo>(sink, link, keep));
    });
    CKivDoc::RegisterDeviceFactory(32005, [](CStatusSink* sink, int, CCommObj* link, bool keep) {
      return std::unique_ptr<CDevObj>(std::make_unique<CDevObjTamrel>(sink, link, keep));
    });
  }

  // A device window of the main window on an Arvo transmitter (talking over the
  // application's link when `linked`); its sheet.
  CTabSheet* OpenWindow(bool online = false, uint16_t type = 32004, bool linked = false) {
    auto device = std::make_unique<CDevObjArvo>(nullptr, linked ? app->Link() : nullptr);
    EXPECT_EQ(device->GetParameter(0)->SetValueTextEx("PT-101", 3), 0);
    for (int i = 0; i < 3; ++i) device->Poll();
    auto document = std::make_unique<CKivDoc>(online);
    document->SetDevice(std::move(device), type);
    window = device_window::Open(frame->MdiArea(), std::move(document));
    if (window == nullptr) return nullptr;
    window->showMaximized();
    // Room for the cards whatever size the sheet chose.
    auto* sheet = dynamic_cast<CTabSheet*>(device_window::ViewOf(window)->Sheet());
    if (sheet != nullptr) sheet->resize(1000, 700);
    QCoreApplication::processEvents();
    return sheet;
  }
  CKivDoc* WindowDocument() const { return device_window::DocumentOf(window); }

  CMainFrame* frame = nullptr;
  QMdiSubWindow* window = nullptr;
};

// The main window's own shortcuts, as its accelerator table and any later one give them.
TEST_F(FrameCardTest, EscRejectsTheCardsEditsBeforeTheMainWindowSeesIt) {
  CTabSheet* sheet = OpenWindow();
  ASSERT_NE(sheet, nullptr);
  int frameEscapes = 0;
  for (QShortcut* shortcut : frame->findChildren<QShortcut*>()) {
    if (shortcut->key() == QKeySequence(Qt::Key_Escape)) {
      QObject::connect(shortcut, &QShortcut::activated, frame, [&] { ++frameEscapes; });
    }
  }
  CTabCard* card = sheet->GetPage(0);
  auto* tag = card->Control<QLineEdit>(kTag);
  ASSERT_NE(tag, nullptr);
  tag->setFocus();
  tag->selectAll();
  QTest::keyClicks(tag, QStringLiteral("K-9"));
  ASSERT_TRUE(card->IsModified());
  QTest::keyClick(tag, Qt::Key_Escape);
  EXPECT_FALSE(card->IsModified());
  EXPECT_EQ(tag->text(), QStringLiteral("PT-101"));
  EXPECT_EQ(frameEscapes, 0);
  // Outside the cards the main window keeps the key.
  frame->MdiArea()->setFocus();
  QTest::keyClick(frame->MdiArea(), Qt::Key_Escape);
  EXPECT_EQ(frameEscapes, 1);
}

TEST_F(FrameCardTest, F1GivesTheControlsTopicAndHelpModeAsksTheCard) {
  CTabSheet* sheet = OpenWindow();
  ASSERT_NE(sheet, nullptr);
  std::vector<uint32_t> contexts;
  CTabCard::SetHelpSink([&](uint32_t context) { contexts.push_back(context); });
  CTabCard* card = sheet->GetPage(0);
  auto* tag = card->Control<QLineEdit>(kTag);
  tag->setFocus();
  QTest::keyClick(tag, Qt::Key_F1);
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0], sheet->GetHelpBase() + static_cast<uint32_t>(kTag));

  // Shift+F1, then a click on the control: the tag edit (1018) has no topic of its own, so
  // the Arvo sheet's help base plus its control id.
  QTest::keyClick(tag, Qt::Key_F1, Qt::ShiftModifier);
  QTest::mouseClick(tag, Qt::LeftButton, Qt::NoModifier, tag->rect().center());
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(contexts[1], 0x60000u + 1018u);

  // The help command with the focus in a card asks the card for the focused control.
  frame->OnCommand(CMainFrame::kCmdHelp);
  ASSERT_EQ(contexts.size(), 3u);
  EXPECT_EQ(contexts[2], sheet->GetHelpBase() + static_cast<uint32_t>(kTag));
}

TEST_F(FrameCardTest, RightButtonOnAValueOpensItsUnitsMenuNotTheEditMenu) {
  const LowerRangeValue lrv = OpenLowerRangeValue();
  CTabCard* card = lrv.card;
  QWidget* value = lrv.value;
  ASSERT_NE(value, nullptr);
  // The right button's press, and the context-menu request the window system makes of it.
  auto rightClick = [value] {
    const QPoint at = value->rect().center();
    QTest::mouseClick(value, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, value->mapToGlobal(at));
    QApplication::sendEvent(value, &request);
  };
  rightClick();
  QMenu* menu = card->UnitsMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), menu);
  menu->hide();
  // A modified card offers no units: the control keeps its own menu.
  card->SetModified(true);
  QPointer<QMenu> shown = menu;
  rightClick();
  EXPECT_EQ(card->UnitsMenu(), shown.data());
  if (QWidget* popup = QApplication::activePopupWidget()) {
    EXPECT_NE(popup, shown.data());
    popup->close();
  }
  card->SetModified(false);
}

// A disabled value takes no click: the right button over it is the card's, and the sheet's
// menu opens instead of the value's units.
TEST_F(FrameCardTest, RightButtonOnADisabledValueOpensTheSheetsMenu) {
  const LowerRangeValue lrv = OpenLowerRangeValue();
  CTabSheet* sheet = lrv.sheet;
  CTabCard* card = lrv.card;
  QWidget* value = lrv.value;
  ASSERT_NE(value, nullptr);
  value->setEnabled(false);
  const QPoint at = value->rect().center();
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, value->mapToGlobal(at));
  QApplication::sendEvent(value, &request);
  EXPECT_EQ(card->UnitsMenu(), nullptr);
  QMenu* menu = sheet->ContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), menu);
  menu->hide();
}

// Cards the Options took off an online sheet hear neither notices nor refreshes; the cards
// that stay do.
TEST_F(FrameCardTest, RemovedCardsHearNoNoticesAndNoRefreshes) {
  RegisterStandIns();
  CTabSheet* sheet = OpenWindow(true);
  ASSERT_NE(sheet, nullptr);
  auto* base = dynamic_cast<CDeviceSheetBase*>(sheet);
  auto* status = dynamic_cast<StandInCard*>(base->Card("CDetailStatusPage"));
  auto* calibration = dynamic_cast<StandInCard*>(base->Card("CCalibrationPage"));
  ASSERT_NE(status, nullptr);
  ASSERT_NE(calibration, nullptr);
  ASSERT_TRUE(sheet->SetActivePage(sheet->GetPageIndex(status)));
  ASSERT_TRUE(sheet->SetActivePage(sheet->GetPageIndex(calibration)));
  ASSERT_TRUE(sheet->SetActivePage(sheet->GetPageIndex(status)));
  app->settings.statusScan = 0;
  app->ApplyOptionsToSheets();
  ASSERT_EQ(sheet->GetPageIndex(status), -1);
  status->notices.clear();
  calibration->notices.clear();
  status->reads = calibration->reads = 0;
  sheet->OnDeviceNotify(1, 0, 3);
  sheet->RefreshCards();
  EXPECT_TRUE(status->notices.empty());
  EXPECT_EQ(status->reads, 0);
  EXPECT_EQ(calibration->notices.size(), 1u);
  EXPECT_EQ(calibration->reads, 1);
  // Put back, the card hears again once it is shown.
  app->settings.statusScan = 1;
  app->ApplyOptionsToSheets();
  ASSERT_TRUE(sheet->SetActivePage(sheet->GetPageIndex(status)));
  sheet->OnDeviceNotify(1, 0, 3);
  EXPECT_EQ(status->notices.size(), 1u);
}

// The interface-box checks are allowed again at every drawing of a device view.
TEST_F(FrameCardTest, EveryPaintOfTheDeviceViewAllowsTheBoxChecks) {
  ASSERT_NE(OpenWindow(true), nullptr);
  CKivView* view = device_window::ViewOf(window);
  app->Link()->boxChecksEnabled = false;
  view->viewport()->repaint();
  EXPECT_TRUE(app->Link()->boxChecksEnabled);
}

// The toolbar logo follows what the online document's cards send, not only the
// identification object.
TEST_F(FrameCardTest, LogoActivityFollowsTheOnlineDocumentsCardTraffic) {
  ASSERT_NE(OpenWindow(true, 32004, true), nullptr);
  app->SetIdentificationDevice(nullptr);
  CDevObj* device = WindowDocument()->Device();
  EXPECT_EQ(app->GetActivity(), device->GetActivity());
  std::string tag = "PT-102";
  ASSERT_EQ(device->WriteParameterText(0, tag, 0, CTabCard::kCallerTag), 0);
  ASSERT_NE(device->GetActivity(), 0);
  EXPECT_EQ(app->GetActivity(), device->GetActivity());
}

// A download to the connected device while the online document is open: the online
// window comes back on the card it showed.
TEST_F(FrameCardTest, DownloadToTheOnlineDeviceKeepsTheOnlineCard) {
  EnterDeviceClasses();
  CTabSheet* sheet = OpenWindow(true);
  ASSERT_NE(sheet, nullptr);
  app->SetOnlineDocument(true);
  ASSERT_TRUE(sheet->SetActivePage(1));
  CKivDoc* online = WindowDocument();
  CKivDoc::uploadForRefresh = [](std::string& typeName) {
    typeName = "Arvo";
    return true;
  };
  CDevObjArvo source;
  script->steps.push_back([](QDialog& dialog) { dialog.done(dlg::kIdOk); });
  device_commands::Download(*app, source, false);
  CKivDoc::uploadForRefresh = nullptr;
  CKivView* view = online->GetDeviceView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Sheet(), nullptr);
  EXPECT_EQ(view->Sheet()->ActiveCardIndex(), 1);
}

// Without the confirmation the download dialog builds the device class of the document
// being downloaded (the active one), whatever was opened first; a source of another class
// is refused instead of copied.
TEST_F(FrameCardTest, ConfirmOffDownloadBuildsTheActiveDocumentsClass) {
  app->settings.downloadConfirm = 0;
  EnterDeviceClasses();
  ASSERT_NE(OpenWindow(false, 32004), nullptr);
  QMdiSubWindow* arvoWindow = window;
  auto tamrel = std::make_unique<CKivDoc>(false);
  tamrel->SetDevice(std::make_unique<CDevObjTamrel>(), 32005);
  CKivDoc* tamrelDoc = tamrel.get();
  QMdiSubWindow* tamrelWindow = device_window::Open(frame->MdiArea(), std::move(tamrel));
  ASSERT_NE(tamrelWindow, nullptr);
  frame->MdiArea()->setActiveSubWindow(tamrelWindow);
  ASSERT_EQ(device_window::FindDeviceDoc(frame->MdiArea()), tamrelDoc);

  std::vector<std::string> built;
  script->steps.push_back([&](QDialog& dialog) {
    if (auto* download = dynamic_cast<CDownloadProgressDialog*>(&dialog)) {
      const CDevObj* device = download->Device();
      built.push_back(device != nullptr ? typeid(*device).name() : "none");
    }
    dialog.done(dlg::kIdCancel);
  });
  CDownloadProgressDialog dialog(tamrelDoc->Device(), frame);
  dialog.DoModal();
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0], typeid(CDevObjTamrel).name());

  // The Arvo window's values never go into a Tamrel device object.
  script->steps.clear();
  script->messages.clear();
  CDownloadProgressDialog mismatched(device_window::DocumentOf(arvoWindow)->Device(), frame);
  EXPECT_EQ(mismatched.DoModal(), dlg::kIdCancel);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Device not supported."});
}

// The generic device's card heads its grid columns "Index", "Data type" and "Value", and
// does so twice.
TEST_F(FrameCardTest, GenericCardShowsItsColumnHeadingsTwice) {
  CTabSheet* sheet = OpenWindow(false, 32007);
  ASSERT_NE(sheet, nullptr);
  CTabCard* card = sheet->GetPage(0);
  ASSERT_NE(card, nullptr);
  std::map<QString, int> headings;
  for (QLabel* label : card->findChildren<QLabel*>()) {
    if (label->isVisible()) ++headings[label->text()];
  }
  for (const char* heading : {"Index", "Data type", "Value"}) {
    EXPECT_EQ(headings[QString::fromLatin1(heading)], 2) << heading;
  }
}

// ---------------------------------------------------------------------------------------
// Help ids and help topics of every model's cards, as the sheets' card tables and the
// help-topic table give them.

struct CardHelpRow {
  const char* card;
  uint32_t helpId;
};
struct SheetHelpRows {
  uint16_t type;
  uint32_t helpBase;
  // The topic the Device Info card's Help command asks for (0: the sheet has none).
  uint32_t deviceInfoTopic;
  std::vector<CardHelpRow> cards;  // in tab order, all groups shown online
};

const std::vector<SheetHelpRows>& SheetHelp() {
  static const std::vector<SheetHelpRows> rows = {
      {32004, 0x60000, 3090,
       {{"CDeviceInfoPage", 180}, {"CGeneralPage", 181}, {"CArvoConfigurePage", 182}, {"CLocalMeterPage", 242},
        {"CCalibrationPage", 185}, {"COutputCalibrationPage", 186}, {"CDetailStatusPage", 184}}},
      {32011, 0x60000, 3090,
       {{"CDeviceInfoPage", 180}, {"CGeneralPage", 181}, {"CArvoConfigurePage", 182}, {"CDisplayPage", 242},
        {"CCalibrationPage", 185}, {"COutputCalibrationPage", 186}, {"CDetailStatusPage", 184}}},
      {32005, 0x70000, 3091,
       {{"CDeviceInfoPage", 188}, {"CTamrelGeneralPage", 190}, {"CTamrelConfigurePage", 189},
        {"CTamrelConfigPage", 1609}, {"CCalibrationPage", 195}, {"COutputCalibrationPage", 196},
        {"CDetailStatusPage", 194}}},
      {32010, 0xC0000, 3092,
       {{"CVelmorDeviceInfoPage", 188}, {"CVelmorGeneralPage", 1606}, {"CVelmorConfigurePage", 343},
        {"CVelmorInCal", 424}, {"CVelmorOutCal", 1601}, {"CDetailStatusPage", 194}}},
      {32006, 0x80000, 3094,
       {{"CDeviceInfoPage", 197},
        {"CElvixGeneralPage", 198},
        {"CElvixConfigure1Page", 209},
        {"CElvixConfigure2Page", 210},
        {"CElvixConfigure3Page", 211},
        {"CElvixConfigure4Page", 212},
        {"CAlgorithmPage", 206},
        {"CDynamicPage", 263},
        {"CSetupPage", 1537},
        {"CElvixCalibration1Page", 217},
        {"CElvixCalibration2Page", 218},
        {"CElvixCalibration3Page", 219},
        {"CElvixCalibration4Page", 220},
        {"CElvixOutputCalibration1Page", 221},
        {"CElvixOutputCalibration2Page", 222},
        {"CElvixOutputCalibration3Page", 223},
        {"CElvixOutputCalibration4Page", 224},
        {"CDetailStatusPage", 208}}},
      {32007, 0x90000, 0, {{"CGenericPage", 243}}},
      {32008, 0xA0000, 3095,
       {{"CDeviceInfoPage", 244},
        {"CFenwaGeneralPage", 245},
        {"CFenwaConfigurePage", 246},
        {"CFenwaRangeDetectPage", 233},
        {"CPulseConfigPage", 352},
        {"CFenwaDidoAlarmPage", 329},
        {"CFenwaDigCheckPage", 332},
        {"CFenwaTotalPage", 355},
        {"CFenwaCurCalPage", 335},
        {"CFenwaInputCalPage", 255},
        {"CFenwaSpecFuncPage", 358},
        {"CFenwaOutputCalibrationPage", 361},
        {"CDetailStatusPage", 138}}},
      {32009, 0xB0000, 3096,
       {{"CDeviceInfoPage", 244},
        {"CGarroxGeneralPage", 245},
        {"CGarroxConfigurePage", 246},
        {"CGarroxRangeDetectPage", 234},
        {"CGarroxPulseConfigPage", 353},
        {"CGarroxDidoAlarmPage", 330},
        {"CGarroxDigCheckPage", 333},
        {"CGarroxTotalPage", 356},
        {"CGarroxCurCalPage", 336},
        {"CGarroxInputCalPage", 255},
        {"CGarroxSpecFuncPage", 359},
        {"COutputCalibrationPage", 362},
        {"CDetailStatusPage", 138}}},
  };
  return rows;
}

// Every card of every model's online window, in tab order: its help id, and the topic its
// Help command asks for (the card's own, the Device Info cards the sheet's device-info
// topic), shown without the sheet's help base.
TEST_F(FrameCardTest, EveryModelsCardsHaveTheirHelpIds) {
  app->settings.calibrationEnabled = 1;
  app->settings.statusScan = 1;
  app->settings.detailFlowEnabled = 1;
  std::vector<uint32_t> contexts;
  CTabCard::SetHelpSink([&](uint32_t context) { contexts.push_back(context); });
  for (const SheetHelpRows& model : SheetHelp()) {
    SCOPED_TRACE(model.type);
    CTabSheet* sheet = OpenWindow(true, model.type);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetHelpBase(), model.helpBase);
    ASSERT_EQ(sheet->GetPageCount(), static_cast<int>(model.cards.size()));
    auto* cards = dynamic_cast<CDeviceSheetBase*>(sheet);
    ASSERT_NE(cards, nullptr);
    for (size_t i = 0; i < model.cards.size(); ++i) {
      const CardHelpRow& row = model.cards[i];
      CTabCard* card = cards->Card(row.card);
      ASSERT_NE(card, nullptr) << row.card;
      EXPECT_EQ(sheet->GetPageIndex(card), static_cast<int>(i)) << row.card;
      EXPECT_EQ(card->HelpId(), row.helpId) << row.card;
      ASSERT_TRUE(sheet->SetActivePage(static_cast<int>(i))) << row.card;
      contexts.clear();
      sheet->OnHelpButton();
      const bool deviceInfo = i == 0 && model.deviceInfoTopic != 0;
      EXPECT_EQ(contexts, std::vector<uint32_t>{0x20000u + (deviceInfo ? model.deviceInfoTopic : row.helpId)})
          << row.card;
    }
    device_window::Close(WindowDocument());
    QCoreApplication::processEvents();
  }
}

TEST_F(FrameCardTest, CardsThatNoSheetBuildsTakeTheirOwnHelpIds) {
  const std::vector<CardHelpRow> rows = {{"CHolvinIout2CalPage", 290},
                                         {"CHolvinCurCalPage", 337},
                                         {"CHolvinInputCalPage", 255},
                                         {"CHolvinDigCheckPage", 334}};
  std::vector<const char*> names;
  for (const CardHelpRow& row : rows) names.push_back(row.card);
  CKivView::SetSheetFactory([names](uint16_t t, CKivView& v, bool o) -> std::unique_ptr<CDeviceSheet> {
    return std::make_unique<ByNameSheet>(t, &v, o, names);
  });
  CTabSheet* sheet = OpenWindow(true, 32009);
  ASSERT_NE(sheet, nullptr);
  auto* cards = dynamic_cast<CDeviceSheetBase*>(sheet);
  for (const CardHelpRow& row : rows) {
    CTabCard* card = cards->Card(row.card);
    ASSERT_NE(card, nullptr) << row.card;
    EXPECT_EQ(card->HelpId(), row.helpId) << row.card;
  }
}

// The help-topic table: the topic of each of the 28 help topics on every sheet. F1 over a
// control of a topic asks for the sheet's help base plus that topic; the device-info topic
// (no control) is the sheet's answer.
TEST_F(FrameCardTest, HelpTopicsOfEverySheet) {
  using T = CTabSheet::Topic;
  struct TopicRow {
    T topic;
    int control;  // the control whose F1 asks for it; 0: none
    // Arvo, Zorvik, Tamrel, Velmor, Elvix, generic, Fenwa, Garrox.
    std::array<uint32_t, 8> values;
  };
  const uint16_t types[8] = {32004, 32011, 32005, 32010, 32006, 32007, 32008, 32009};
  const uint32_t bases[8] = {0x60000, 0x60000, 0x70000, 0xC0000, 0x80000, 0x90000, 0xA0000, 0xB0000};
  const std::vector<TopicRow> table = {
      {T::kTopicDamping, 1054, {3001, 3001, 3002, 3003, 3004, 3005, 3006, 3007}},
      {T::kTopicPassword, 1950, {3010, 3010, 3011, 3012, 3013, 3014, 3015, 3016}},
      {T::kTopicDetailStatus, 1172, {3020, 3020, 3021, 3022, 3023, 3024, 3025, 3026}},
      {T::kTopicUpperRangeLimit, 1061, {3030, 3030, 3031, 3032, 3033, 3034, 3035, 3036}},
      {T::kTopicLowerRangeLimit, 1062, {3040, 3040, 3041, 3042, 3043, 3044, 3045, 3046}},
      {T::kTopicExcitationCurrent, 1370, {3050, 3050, 3050, 3050, 3050, 3050, 3050, 3051}},
      {T::kTopicPvHigh, 1864, {3070, 3070, 3070, 3070, 3071, 3070, 3071, 3071}},
      {T::kTopicPvLow, 1865, {3080, 3080, 3080, 3080, 3081, 3080, 3081, 3081}},
      {T::kTopicDeviceInfo, 0, {3090, 3090, 3091, 3092, 3094, 3093, 3095, 3096}},
      {T::kTopicCalExcitationCurrent, 1531, {3100, 3100, 3100, 3100, 3100, 3100, 3100, 3101}},
      {T::kTopicPresetValue, 1488, {3110, 3110, 3110, 3110, 3110, 3110, 3110, 3111}},
      {T::kTopicSensorType, 1066, {3120, 3120, 3121, 3122, 3123, 3124, 3125, 3126}},
      {T::kTopicConformity, 1056, {3130, 3130, 3131, 3132, 3133, 3134, 3135, 3136}},
      {T::kTopicEngineeringUnits, 1065, {3140, 3140, 3141, 3142, 3143, 3144, 3145, 3146}},
      {T::kTopicDigitalInput, 1522, {3150, 3150, 3150, 3150, 3150, 3150, 3150, 3151}},
      {T::kTopicDigitalOutput, 1521, {3160, 3160, 3160, 3160, 3161, 3160, 3160, 3161}},
      {T::kTopicContactType1, 1407, {3170, 3170, 3170, 3170, 3170, 3170, 3170, 3170}},
      {T::kTopicContactType2, 1410, {3180, 3180, 3180, 3180, 3180, 3180, 3180, 3180}},
      {T::kTopicAlarmLow1, 1569, {3230, 3230, 3230, 3230, 3230, 3230, 3230, 3231}},
      {T::kTopicAlarmHigh1, 1600, {3240, 3240, 3240, 3240, 3240, 3240, 3240, 3241}},
      {T::kTopicPulseUnits, 1389, {3250, 3250, 3250, 3250, 3250, 3250, 3250, 3251}},
      {T::kTopicPulseWidthSelection, 1375, {3261, 3261, 3261, 3261, 3261, 3261, 3260, 3261}},
      {T::kTopicPulseWidthValue, 1573, {3271, 3271, 3271, 3271, 3271, 3271, 3270, 3271}},
      {T::kTopicOutputSelection, 1318, {3280, 3280, 3280, 3280, 3281, 3280, 3280, 3280}},
      {T::kTopicPvType, 1046, {3290, 3290, 3291, 3291, 3293, 3290, 3292, 3292}},
      {T::kTopicDetectorSensorType, 1376, {3300, 3300, 3300, 3300, 3300, 3300, 3300, 3300}},
      {T::kTopicDiameterSize, 1404, {3310, 3310, 3310, 3310, 3310, 3310, 3310, 3310}},
      {T::kTopicRangeFunction, 1371, {3320, 3320, 3320, 3320, 3320, 3320, 3320, 3320}},
  };
  ASSERT_EQ(table.size(), static_cast<size_t>(T::kTopicCount));
  std::vector<uint32_t> contexts;
  CTabCard::SetHelpSink([&](uint32_t context) { contexts.push_back(context); });
  for (int column = 0; column < 8; ++column) {
    SCOPED_TRACE(types[column]);
    CTabSheet* sheet = OpenWindow(false, types[column]);
    ASSERT_NE(sheet, nullptr);
    CTabCard* card = sheet->GetPage(0);
    ASSERT_NE(card, nullptr);
    for (const TopicRow& row : table) {
      EXPECT_EQ(sheet->HelpTopic(row.topic), row.values[column]) << "topic " << row.topic;
      if (row.control == 0) continue;
      contexts.clear();
      card->OnHelpInfo(row.control);
      EXPECT_EQ(contexts, std::vector<uint32_t>{bases[column] + row.values[column]}) << "control " << row.control;
    }
    device_window::Close(WindowDocument());
    QCoreApplication::processEvents();
  }
}

}  // namespace
}  // namespace kivtest
