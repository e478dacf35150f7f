#pragma once
// Shared pieces of the serial-port control tests: one QApplication, an event sink that
// records what the control fires, and a bounded wait that keeps the Qt event queue moving.

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/controls/control_plugin.h"

namespace linkbox_test {

QApplication& App();

struct ErrorEvent {
  int32_t number = 0;
  std::string description;
  uint32_t code = 0;
};

// Records every event. Error events are checked for their argument list; the display is
// cancelled unless the test says otherwise, so no message box ever opens.
class RecordingSink : public kiv::controls::ControlEventSink {
 public:
  void FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& args) override;

  bool cancelDisplay = true;
  int inputEvents = 0;
  std::vector<ErrorEvent> errors;
  std::vector<int32_t> dispids;
  // Called at each Input event (may read Input).
  std::function<void()> onInput;
};

// Processes Qt events until done() or the time-out (real time, in one-tick steps).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Lets queued events run for a moment without waiting for anything in particular.
void Settle();

}  // namespace linkbox_test
