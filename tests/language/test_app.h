#pragma once
// A QApplication for the widget tests (offscreen platform, set by the test runner) and
// one loaded Language library shared by the tests of this executable.
#include <QApplication>
#include <memory>

#include "framework/language_library.h"

namespace kiv::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "language_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

inline LanguageLibrary& Library() {
  static LanguageLibrary library;
  if (!library.IsLoaded()) library.Load();
  return library;
}

}  // namespace kiv::test
