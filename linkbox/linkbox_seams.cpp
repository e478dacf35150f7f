#include "linkbox/linkbox_seams.h"

#include <QDialog>
#include <mutex>

#include "platform/serial_posix.h"

namespace linkbox {
namespace {

struct Seams {
  std::mutex mutex;
  PortFactory portFactory;
  ModalRunner modalRunner;
  ThreadStartHook threadStart;
};

Seams& State() {
  static Seams seams;
  return seams;
}

}  // namespace

void SetPortFactory(PortFactory factory) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().portFactory = std::move(factory);
}

std::shared_ptr<SerialPort> MakePort() {
  PortFactory factory;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    factory = State().portFactory;
  }
  if (factory) {
    if (std::shared_ptr<SerialPort> port = factory()) return port;
  }
  return std::make_shared<PosixSerialPort>();
}

void SetModalRunner(ModalRunner runner) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().modalRunner = std::move(runner);
}

int RunModal(QDialog& dialog) {
  ModalRunner runner;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    runner = State().modalRunner;
  }
  return runner ? runner(dialog) : dialog.exec();
}

void SetThreadStartHook(ThreadStartHook hook) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().threadStart = std::move(hook);
}

int ThreadStartError(int step) {
  ThreadStartHook hook;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    hook = State().threadStart;
  }
  return hook ? hook(step) : 0;
}

}  // namespace linkbox
