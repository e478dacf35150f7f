#pragma once
// Seams of the serial-port control for tests that link its objects directly: the port
// object a control opens, how modal dialogs and message boxes run, and a way to make a
// port thread fail to start. Each setter replaces the previous hook; an empty hook
// restores the normal behaviour.

#include <functional>
#include <memory>

#include "platform/serial_port.h"

class QDialog;

namespace linkbox {

// Makes the port a control opens at its first Connect (normally a PosixSerialPort).
using PortFactory = std::function<std::shared_ptr<SerialPort>()>;
void SetPortFactory(PortFactory factory);
std::shared_ptr<SerialPort> MakePort();

// Runs a modal dialog or message box and answers its result (normally exec()).
using ModalRunner = std::function<int(QDialog&)>;
void SetModalRunner(ModalRunner runner);
int RunModal(QDialog& dialog);

// Asked before a port thread starts (kStartReader, kStartWriter) and before the reader is
// released at Disconnect (kReleaseReader): an errno makes that step fail as if the system had
// refused it; 0 lets it go ahead.
enum ThreadStep : int { kStartReader = 0, kStartWriter = 1, kReleaseReader = 2 };
using ThreadStartHook = std::function<int(int step)>;
void SetThreadStartHook(ThreadStartHook hook);
int ThreadStartError(int step);

}  // namespace linkbox
