#pragma once
// What the end-to-end tests share: the program started as kiv's main() starts it (device
// models and device sheets entered, settings and data in empty temporary folders, its port
// on the simulator's terminal), bounded waits on the real event loop, a watch that answers
// the modal windows as a technician does, the Device menu's items, and screenshots of the
// X server's screen for the build's gallery folder.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "app/user_name_dialog.h"
#include "cards/device_sheets.h"
#include "cards/tab_sheet.h"
#include "framework/dialog_template.h"
#include "framework/menu_builder.h"
#include "models/registry/device_models.h"
#include "platform/registry.h"
#include "tests/sim/device_image.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"

namespace e2e {

using namespace std::chrono_literals;

inline std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Processes events until the condition holds; false after the time limit.
inline bool ProcessUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The screen as the X server shows it, once the program has painted what is pending.
inline void SaveScreenshot(const char* name) {
  ProcessUntil([] { return false; }, 1s);
  QDir().mkpath(QStringLiteral(KIV_GALLERY_DIR));
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QString path = QStringLiteral(KIV_GALLERY_DIR "/%1.png").arg(QLatin1String(name));
  EXPECT_TRUE(screen->grabWindow(0).save(path)) << path.toStdString();
}

// Answers the application's modal windows as the technician does: the user name asked at
// start-up is given, every question is answered with its default button (and recorded),
// other dialogs are accepted; the communication dialogs run by themselves. A test may take
// a modal window itself (handle answers true while it does), and may look at each one when
// it appears (onShown, before it is answered). A modal window still open after the time
// limit is closed and the watch reports it, so that no step can hang the test.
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
  std::function<void(QWidget&)> onShown;
  std::function<bool(QWidget&)> handle;

 private:
  void Look() {
    // A look that waits (a screenshot) processes events: the watch does not look again
    // meanwhile.
    if (busy_) return;
    busy_ = true;
    LookOnce();
    busy_ = false;
  }
  void LookOnce() {
    QWidget* modal = QApplication::activeModalWidget();
    const bool fresh = modal != current_;
    if (fresh) {
      current_ = modal;
      shown_.start();
    }
    if (modal == nullptr) return;
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (fresh) {
      if (box != nullptr) Record(box->text().toStdString());
      if (onShown) {
        onShown(*modal);
        if (QApplication::activeModalWidget() != modal) return;
      }
    }
    if (handle && handle(*modal)) return;
    if (box != nullptr) {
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
  // A window that is gone reads as none, so that the next one is seen as new.
  QPointer<QWidget> current_;
  QElapsedTimer shown_;
  bool busy_ = false;
};

// Runs a user action from the event loop (it may open modal dialogs) and waits, bounded,
// until it has returned.
inline bool RunUserAction(const std::function<void()>& action, std::chrono::milliseconds limit) {
  bool returned = false;
  QTimer::singleShot(0, [&] {
    action();
    returned = true;
  });
  return ProcessUntil([&] { return returned; }, limit);
}

// The program in empty temporary folders, its port the simulator's terminal; the test puts
// its transmitter on the simulator.
class ProgramTest : public ::testing::Test {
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
  // Chooses the Device menu's item once it is enabled, and waits until its command has
  // returned. (The menu hands its command to the application queued; the command is run
  // here as that queued call runs it, so that its end can be waited for.)
  bool Choose(uint32_t command, std::chrono::milliseconds limit = 90s) {
    QAction* item = DeviceMenuAction(command);
    if (item == nullptr || !ProcessUntil([&] { return item->isEnabled(); }, 15s)) return false;
    const uint32_t chosen = item->property(kiv::MenuBuilder::kCommandProperty).toUInt();
    return RunUserAction([&] { app_.OnCommand(chosen); }, limit);
  }
  CTabSheet* OnlineSheet() const {
    CKivDoc* doc = Online();
    CKivView* view = doc ? doc->GetDeviceView() : nullptr;
    return view ? dynamic_cast<CTabSheet*>(view->Sheet()) : nullptr;
  }

  std::filesystem::path root_;
  SimTransport sim_;
  CKivApp app_;
};

// The program with the Velmor behind the direct interface.
class VelmorProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    sim_.SetResponder(&velmor_);
  }

  DeviceImage image_{7};
  VelmorDevice velmor_{image_};
};

}  // namespace e2e
