// The program end to end on a real X server, as a technician uses it: the application
// starts as kiv's main() starts it (device models and device sheets entered, settings in
// empty temporary folders), its link opens the simulator's terminal with a Velmor
// transmitter behind the direct interface, and everything runs on the real clock and the
// real event loop. Upload is chosen from the Device menu; the ONLINE window then shows its
// first card with the uploaded Tag ID; a new tag typed on that card and accepted with OK
// reaches the transmitter and the change journal. Every wait is bounded; a screenshot of
// the screen at each stage goes to the build's gallery folder.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/device_commands.h"
#include "core/comm_obj.h"
#include "app/journal.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/comm_dialogs.h"
#include "app/user_name_dialog.h"
#include "app/main_frame.h"
#include "cards/device_info_page.h"
#include "cards/device_sheets.h"
#include "cards/tab_card.h"
#include "cards/tab_sheet.h"
#include "framework/dialog_template.h"
#include "framework/menu_builder.h"
#include "models/registry/device_models.h"
#include "platform/registry.h"
#include "tests/sim/device_image.h"
#include "tests/sim/plausible_image.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"

namespace {

using namespace std::chrono_literals;

// The direct interface's write of identity data (Tag ID at address 6).
constexpr uint8_t kWriteIdentity = 0x13;
constexpr uint8_t kTagAddress = 0x06;
// The name the technician gives at start-up; the journal's entries carry it.
constexpr const char* kUser = "e2e";

std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Processes events until the condition holds; false after the time limit.
bool ProcessUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Answers the application's modal windows as the technician does: the user name asked at
// start-up is given, every question is answered with its default button (and recorded),
// other dialogs are accepted; the communication dialogs run by themselves. A modal
// window still open after the time limit is closed and the watch reports it, so that no
// step can hang the test.
class ModalWatch {
 public:
  ModalWatch(std::string userName, std::chrono::milliseconds limit)
      : userName_(std::move(userName)), limit_(limit) {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  ~ModalWatch() { timer_.stop(); }

  std::vector<std::string> messages;
  bool timedOut = false;

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != current_) {
      current_ = modal;
      shown_.start();
    }
    if (modal == nullptr) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      Record(box->text().toStdString());
      QAbstractButton* answer = box->defaultButton();
      if (answer == nullptr && !box->buttons().isEmpty()) answer = box->buttons().first();
      if (answer != nullptr) answer->click();
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog != nullptr && dynamic_cast<CCommProgressDialog*>(dialog) == nullptr) {
      if (dynamic_cast<CUserNameDialog*>(dialog) != nullptr) {
        if (auto* name = kiv::DialogTemplate::Find<QLineEdit>(dialog, CUserNameDialog::kNameEdit)) {
          name->selectAll();
          QTest::keyClicks(name, QString::fromStdString(userName_));
        }
      }
      Record(std::string("dialog ") + dialog->metaObject()->className());
      dialog->accept();
      return;
    }
    if (shown_.elapsed() > limit_.count()) {
      timedOut = true;
      if (dialog != nullptr) {
        dialog->reject();
      } else {
        modal->close();
      }
    }
  }

  void Record(const std::string& message) {
    std::printf("answered: %s\n", message.c_str());
    messages.push_back(message);
  }

  std::string userName_;
  std::chrono::milliseconds limit_;
  QTimer timer_;
  QWidget* current_ = nullptr;
  QElapsedTimer shown_;
};

// Runs a user action from the event loop (it may open modal dialogs) and waits, bounded,
// until it has returned.
bool RunUserAction(const std::function<void()>& action, std::chrono::milliseconds limit) {
  bool returned = false;
  QTimer::singleShot(0, [&] {
    action();
    returned = true;
  });
  return ProcessUntil([&] { return returned; }, limit);
}

// The screen as the X server shows it, once the program has painted what is pending.
void SaveScreenshot(const char* name) {
  ProcessUntil([] { return false; }, 1s);
  QDir().mkpath(QStringLiteral(KIV_GALLERY_DIR));
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QString path = QStringLiteral(KIV_GALLERY_DIR "/%1.png").arg(QLatin1String(name));
  EXPECT_TRUE(screen->grabWindow(0).save(path)) << path.toStdString();
}

class UploadEditE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kiv_e2e_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "run");
    ::chmod((root_ / "run").c_str(), 0700);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("KIV_REGISTRY_ROOT", (root_ / "registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    // The program's port is the simulator's terminal.
    CRegistryStore((root_ / "registry").string())
        .SetString("Software\\Corvane\\ProgramData\\KIV\\Options", "Linkbox", sim_.SlavePath());
    sim_.SetResponder(&velmor_);
    ASSERT_TRUE(RegisterDeviceModels());
    cards::InstallDeviceSheets();
  }
  void TearDown() override {
    if (app_.IsStarted()) {
      if (CKivDoc* online = Online()) device_window::Close(online);
      app_.ExitInstance();
    }
    sim_.SetResponder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  CKivDoc* Online() const {
    return app_.MainFrame() ? device_window::FindOnlineDoc(app_.MainFrame()->MdiArea()) : nullptr;
  }
  // The Device menu's item of a command, as the user finds it in the menu bar.
  QAction* DeviceMenuAction(uint32_t command) const {
    for (QAction* top : app_.MainFrame()->menuBar()->actions()) {
      QMenu* menu = top->menu();
      if (menu == nullptr) continue;
      for (QAction* item : menu->actions()) {
        if (item->property(kiv::MenuBuilder::kCommandProperty).toUInt() == command) return item;
      }
    }
    return nullptr;
  }
  CTabSheet* OnlineSheet() const {
    CKivDoc* doc = Online();
    CKivView* view = doc ? doc->GetDeviceView() : nullptr;
    return view ? dynamic_cast<CTabSheet*>(view->Sheet()) : nullptr;
  }
  std::string SimulatorTag() const {
    std::string tag;
    for (unsigned i = 1; i <= 8; ++i) tag += static_cast<char>(image_.Byte(i));
    return tag;
  }

  std::filesystem::path root_;
  DeviceImage image_{7};
  VelmorDevice velmor_{image_};
  SimTransport sim_;
  CKivApp app_;
};

TEST_F(UploadEditE2eTest, UploadShowsTagAndOkWritesTheEditedTagToTheTransmitterAndJournal) {
  // The program starts as from the desktop: splash screen, then the user name, then the
  // live change journal for that user.
  ModalWatch watch(kUser, 60s);
  ASSERT_TRUE(app_.InitInstance({"kiv"}));
  // The installation provides the device folder, where the live journal is kept.
  std::filesystem::create_directories(app_.settings.devicePath);
  ASSERT_TRUE(ProcessUntil([&] { return app_.MainFrame()->isVisible() && app_.GetJournal() != nullptr; }, 20s));
  // The direct interface answers the link's probe and settles within a few main-timer
  // ticks; until then the Device menu's Upload is not usable.
  ASSERT_TRUE(ProcessUntil(
      [&] { return app_.Link() && app_.Link()->DirectPresent() && app_.Link()->GetPortStatus() == 0; }, 15s));

  // Device > Upload.
  QAction* upload = DeviceMenuAction(device_commands::kCmdUpload);
  ASSERT_NE(upload, nullptr);
  ASSERT_TRUE(ProcessUntil([&] { return upload->isEnabled(); }, 15s));
  ASSERT_TRUE(RunUserAction([&] { upload->trigger(); }, 90s));
  ASSERT_FALSE(watch.timedOut);

  // The ONLINE window with the Device Info card and the uploaded tag.
  ASSERT_TRUE(ProcessUntil([&] { return OnlineSheet() != nullptr && OnlineSheet()->GetActivePage(); }, 15s));
  CTabSheet* sheet = OnlineSheet();
  CTabCard* card = sheet->GetActivePage();
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  auto* tagEdit = kiv::DialogTemplate::Find<QLineEdit>(card, CDeviceInfoPage::kTagControl);
  ASSERT_NE(tagEdit, nullptr);
  const std::string uploadedTag = Trimmed(PlausibleTag(7));
  EXPECT_TRUE(ProcessUntil([&] { return Trimmed(tagEdit->text().toStdString()) == uploadedTag; }, 15s))
      << "tag field: " << tagEdit->text().toStdString();
  SaveScreenshot("e2e-upload");

  // The technician types a new tag and accepts it with OK.
  const std::string newTag = "TT-702";
  tagEdit->setFocus();
  QTest::keyClick(tagEdit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(tagEdit, QString::fromStdString(newTag));
  QPushButton* ok = sheet->Button(CTabSheet::kCmdOk);
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(ProcessUntil([&] { return ok->isEnabled(); }, 5s)) << "OK stays disabled after the edit";
  velmor_.ClearWrites();
  ASSERT_TRUE(RunUserAction([&] { ok->click(); }, 90s));
  ASSERT_FALSE(watch.timedOut);

  // The transmitter received the identity write of the tag and now holds it.
  EXPECT_TRUE(ProcessUntil([&] { return Trimmed(SimulatorTag()) == newTag; }, 30s))
      << "simulator tag: " << SimulatorTag();
  bool tagWritten = false;
  for (const auto& frame : velmor_.Writes()) {
    if (frame.size() >= 11 && frame[0] == kWriteIdentity && frame[2] == kTagAddress &&
        Trimmed(std::string(frame.begin() + 3, frame.begin() + 11)) == newTag) {
      tagWritten = true;
    }
  }
  EXPECT_TRUE(tagWritten);

  // The change journal recorded the write.
  CChangeJournal* journal = app_.GetJournal();
  ASSERT_NE(journal, nullptr);
  bool journaled = false;
  ASSERT_TRUE(ProcessUntil(
      [&] {
        for (uint32_t i = 0; i < journal->GetCount(); ++i) {
          const CCJournalEntry* entry = journal->GetEntry(i);
          if (entry->m_strAction == journal_text::kWrite && Trimmed(entry->m_strValue) == newTag &&
              entry->m_strResult == journal_text::kOk && entry->m_strUser == kUser) {
            journaled = true;
          }
        }
        return journaled;
      },
      15s));
  EXPECT_EQ(Trimmed(tagEdit->text().toStdString()), newTag);
  // Nothing on the way reported a failure.
  for (const std::string& message : watch.messages) {
    EXPECT_EQ(message.find("Error"), std::string::npos) << message;
    EXPECT_EQ(message.find("Cannot"), std::string::npos) << message;
  }
  SaveScreenshot("e2e-after-write");
}

}  // namespace

// The test program's QApplication runs on the xcb platform of the display the test run
// provides (KIV_TEST_DISPLAY, else DISPLAY); without one it fails.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const char* display = ::getenv("KIV_TEST_DISPLAY");
  if (display == nullptr || *display == '\0') display = ::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "e2e_tests: no X display (set KIV_TEST_DISPLAY or DISPLAY)\n");
    return 1;
  }
  ::setenv("DISPLAY", display, 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
