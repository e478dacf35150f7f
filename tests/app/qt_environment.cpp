// One QApplication for the whole test program, on the offscreen platform.
#include "tests/support/qt_environment.h"

#include "tests/app/app_fixture.h"

namespace kivtest {

QApplication& App() { return SharedApplication("app_tests"); }

namespace {

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment(&App));

}  // namespace

}  // namespace kivtest
