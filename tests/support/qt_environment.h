#pragma once
// One QApplication for the whole test program, on the offscreen platform: made at the first
// call of SharedApplication (at the latest when the tests start) and deleted when they end.
// A test program names it once, in the one source file that defines its App():
//
//   QApplication& App() { return kivtest::SharedApplication("app_tests"); }
//   const ::testing::Environment* const g_environment =
//       ::testing::AddGlobalTestEnvironment(new kivtest::QtEnvironment(&App));

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kivtest {

inline QApplication*& SharedApplicationSlot() {
  static QApplication* app = nullptr;
  return app;
}

// The program's QApplication; the first call makes it with programName as its argv[0].
inline QApplication& SharedApplication(const char* programName) {
  QApplication*& app = SharedApplicationSlot();
  if (!app) {
    // QApplication keeps argc and argv for its lifetime.
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    app = new QApplication(argc, argv);
  }
  return *app;
}

// Makes the application when the tests start (through the program's own App) and deletes
// it when they end.
class QtEnvironment : public ::testing::Environment {
 public:
  explicit QtEnvironment(QApplication& (*app)()) : app_(app) {}
  void SetUp() override { app_(); }
  void TearDown() override {
    delete SharedApplicationSlot();
    SharedApplicationSlot() = nullptr;
    WaitForPoolThreadsToEnd();
  }

 private:
  // Qt paints large areas on the threads of its global pool. The application's destruction
  // ends the pool and joins them, but a joined thread still releases its per-thread data as
  // it ends; should the process reach its leak check first (a busy machine may leave that
  // thread waiting for a processor), the check reports the data as lost. Waits (bounded)
  // until no pool thread is left in the process.
  static bool PoolThreadsLeft() {
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
      std::ifstream comm(it->path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name == "Thread (pooled)") return true;
    }
    return false;
  }
  static void WaitForPoolThreadsToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (PoolThreadsLeft() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  QApplication& (*app_)();
};

}  // namespace kivtest
