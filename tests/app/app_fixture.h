#pragma once
// A fresh world for each application test: temporary settings, profile, data and runtime
// folders, the settings kind restored, the fake clock in force, and a QApplication on the
// offscreen platform. TestApp is the application with a link on an in-memory port (the
// probe goes unanswered) unless a test gives it another, and a switch that makes the
// Language library fail to load.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "core/comm_obj.h"
#include "platform/clock.h"
#include "platform/fake_port.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace kivtest {

// The QApplication of the test program: made by QtEnvironment (qt_environment.cpp) before
// the first test and destroyed after the last, while Qt's own globals still exist.
QApplication& App();

class TestApp : public CKivApp {
 public:
  bool languageMissing = false;
  bool linkFails = false;
  // Builds the link; by default one on an in-memory port that nobody answers.
  std::function<std::unique_ptr<CCommObj>()> makeLink;
  // Called as the first exit step (where the live journal is deleted).
  std::function<void()> onFirstExitStep;
  int tipsShown = 0;

 protected:
  bool LoadLanguageLibrary(kiv::LanguageLibrary& library) override {
    if (languageMissing) return library.LoadFile(QStringLiteral("/nonexistent/libLanguage.so"));
    return CKivApp::LoadLanguageLibrary(library);
  }
  std::unique_ptr<CCommObj> CreateLink() override {
    if (linkFails) return nullptr;
    if (makeLink) return makeLink();
    return std::make_unique<CCommObj>(std::make_unique<FakePort>());
  }
  void ShowTipAtStartup() override { ++tipsShown; }
  void CloseLiveJournal() override {
    if (onFirstExitStep) onFirstExitStep();
  }
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    char pattern[] = "/tmp/kiv_app_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root / "run");
    ::chmod((root / "run").c_str(), 0700);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("KIV_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    OverrideSystemVersionKind(0);
  }

  void TearDown() override {
    OverrideSystemVersionKind(0);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // A started application (splash off, as with the "Embedding" switch).
  std::unique_ptr<TestApp> Start(QStringList arguments = {"kiv", "-Embedding"}) {
    auto app = std::make_unique<TestApp>();
    EXPECT_TRUE(app->InitInstance(arguments));
    return app;
  }

  static std::string MachineKey(const char* section) {
    return std::string("Software\\Corvane\\ProgramData\\KIV\\") + section;
  }
  CRegistryStore Machine() const { return CRegistryStore((root / "registry").string()); }
  std::optional<RegValue> MachineValue(const char* section, const char* name) const {
    return Machine().GetValue(MachineKey(section), name);
  }

  std::string LogPath() const { return (root / "data" / "KIV_Log.txt").string(); }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Processes events until the condition holds or a few seconds of real time passed.
  static bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > 5000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  std::filesystem::path root;
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
};

}  // namespace kivtest
