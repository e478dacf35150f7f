// The cards inside the main window, as the user meets them: a device window of the MDI
// area whose view holds the sheet. The main window's shortcuts (Esc, F1, Shift+F1) must
// leave the card its own keys, the right button over a value opens the units menu and not
// the control's edit menu, help mode asks the card, and cards taken off the sheet by the
// options hear no more notices. The online download keeps the card the view showed, and
// without the confirmation the download builds the active document's device class.
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QTest>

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

  // Shift+F1, then a click on the control: the card's answer for that point.
  QTest::keyClick(tag, Qt::Key_F1, Qt::ShiftModifier);
  const uint32_t expected = card->OnHelpHitTest(tag->mapTo(card, tag->rect().center()));
  QTest::mouseClick(tag, Qt::LeftButton, Qt::NoModifier, tag->rect().center());
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(contexts[1], expected);

  // The help command with the focus in a card asks the card for the focused control.
  frame->OnCommand(CMainFrame::kCmdHelp);
  ASSERT_EQ(contexts.size(), 3u);
  EXPECT_EQ(contexts[2], sheet->GetHelpBase() + static_cast<uint32_t>(kTag));
}

TEST_F(FrameCardTest, RightButtonOnAValueOpensItsUnitsMenuNotTheEditMenu) {
  cards::RegisterCard<CArvoConfigurePage>("CArvoConfigurePage");
  CTabSheet* sheet = OpenWindow();
  ASSERT_NE(sheet, nullptr);
  CTabCard* card = dynamic_cast<CDeviceSheetBase*>(sheet)->Card("CArvoConfigurePage");
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(sheet->SetActivePage(sheet->GetPageIndex(card)));
  // Lower Range Value (1) takes its units from Engineering Units PV1 (51).
  const int binding = card->FindBinding(1);
  ASSERT_GE(binding, 0);
  QWidget* value = card->Control(static_cast<int>(card->Binding(binding).FirstControl()));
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
      built.push_back(download->Device() != nullptr ? typeid(*download->Device()).name() : "none");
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

}  // namespace
}  // namespace kivtest
