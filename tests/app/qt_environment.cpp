// One QApplication for the whole test program, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/app/app_fixture.h"

namespace kivtest {
namespace {

QApplication* g_app = nullptr;

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { App(); }
  void TearDown() override {
    delete g_app;
    g_app = nullptr;
  }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QApplication& App() {
  if (!g_app) {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    g_app = new QApplication(argc, argv);
  }
  return *g_app;
}

}  // namespace kivtest
