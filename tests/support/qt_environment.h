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
#include <QThreadPool>
#include <string>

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
    // Qt paints and converts large images on the threads of its global pool. Ended only by
    // the pool's own destruction at exit, such a thread may still be releasing its
    // per-thread data when the leak check runs, which then reports that data as lost. Join
    // them here, long before the process ends.
    QThreadPool::globalInstance()->waitForDone();
    delete SharedApplicationSlot();
    SharedApplicationSlot() = nullptr;
  }

 private:
  QApplication& (*app_)();
};

}  // namespace kivtest
