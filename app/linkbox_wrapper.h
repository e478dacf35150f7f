#pragma once
// CLinkbox: the program's wrapper of the serial-port control (linkbox/linkbox_ids.h). The
// four-channel PV monitor sends a channel's output percentage through it; each operation is
// one dispatch call by dispatch id. The program handles none of the control's events: the
// control reports its own errors.

#include <string>

#include "framework/controls/display_controls.h"

class CLinkbox : public CDispatchWrapper {
 public:
  using CDispatchWrapper::CDispatchWrapper;

  // Text (Windows-1252 bytes) for the control's writer thread.
  void SetOutput(const std::string& text) const;
  // Opens the port with the control's settings; false when it could not (the control
  // shows why) or the wrapper is unbound.
  bool Connect() const;
  // Writes what is pending and closes the port; true at once when not connected.
  bool Disconnect() const;
  // The control's settings dialog; false while connected.
  bool ChangeSettings() const;
};
