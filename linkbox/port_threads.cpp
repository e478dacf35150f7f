#include "linkbox/port_threads.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/serial_posix.h"

namespace linkbox {

void WakeEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  cv_.notify_one();
}

void WakeEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return set_; });
  set_ = false;
}

bool WakeEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

ReaderRelease::~ReaderRelease() { Destroy(); }

int ReaderRelease::Create() {
  Destroy();
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd_ < 0 ? errno : 0;
}

int ReaderRelease::Signal() {
  if (fd_ < 0) return EBADF;
  uint64_t one = 1;
  for (;;) {
    if (::write(fd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) return 0;
    if (errno != EINTR) return errno;
  }
}

void ReaderRelease::Destroy() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

enum class Wait { Input, Released, Idle, Failed };

// Waits for received bytes on a terminal descriptor, or for the release; bounded by one
// reader tick. A hang-up or error on the port (adapter unplugged, far side of a
// pseudo-terminal gone) counts as a failed wait.
Wait WaitOnDescriptor(int portFd, int releaseFd) {
  struct pollfd fds[2] = {{portFd, POLLIN, 0}, {releaseFd, POLLIN, 0}};
  nfds_t count = releaseFd >= 0 ? 2 : 1;
  int ready = ::poll(fds, count, kReaderTickMs);
  if (ready < 0) return errno == EINTR ? Wait::Idle : Wait::Failed;
  if (count == 2 && (fds[1].revents & POLLIN)) return Wait::Released;
  if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return Wait::Failed;
  if (fds[0].revents & POLLIN) return Wait::Input;
  return Wait::Idle;
}

// Ports that are not terminal devices (in-memory ports) have no descriptor to wait on:
// their reader looks for waiting bytes at every short tick.
constexpr int kPollingTickMs = 5;

Wait WaitOnPort(SerialPort& port, int releaseFd) {
  struct pollfd fd {releaseFd, POLLIN, 0};
  int ready = ::poll(&fd, releaseFd >= 0 ? 1 : 0, kPollingTickMs);
  if (ready > 0) return Wait::Released;
  long waiting = port.BytesWaiting();
  if (waiting < 0) return Wait::Failed;
  return waiting > 0 ? Wait::Input : Wait::Idle;
}

}  // namespace

int ReadThreadProc(std::unique_ptr<PortThreadParams> block) {
  const PortThreadParams params = *block;
  block.reset();
  auto* native = dynamic_cast<PosixSerialPort*>(params.port);
  const int portFd = native ? native->NativeHandle() : -1;
  const int releaseFd = params.release ? params.release->Fd() : -1;

  while (params.connected->load() != 0) {
    Wait wait = native ? WaitOnDescriptor(portFd, releaseFd) : WaitOnPort(*params.port, releaseFd);
    if (wait == Wait::Failed) {
      params.window->PostError(kWinErrorIoDevice);
      if (native) {
        ::tcflush(portFd, TCIFLUSH);
      } else {
        params.port->Purge(kPurgeRxAbort | kPurgeRxClear);
      }
      return 0;
    }
    if (wait != Wait::Input) continue;

    // Read exactly what is waiting, so that the read completes at once. On a terminal the
    // reader works on the descriptor itself: the port object belongs to the writer while
    // both threads run. Line errors are not reported, so there is nothing to clear.
    long waiting = 0;
    if (native) {
      int count = 0;
      if (::ioctl(portFd, FIONREAD, &count) == 0) waiting = count;
    } else {
      waiting = params.port->BytesWaiting();
    }
    // A descriptor that polls readable always has at least one byte to give.
    std::vector<uint8_t> bytes(static_cast<size_t>(waiting > 0 ? waiting : 1));
    long got = 0;
    if (native) {
      ssize_t count = ::read(portFd, bytes.data(), bytes.size());
      if (count >= 0) {
        got = static_cast<long>(count);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        params.window->PostError(WindowsErrorFromErrno(errno));
      }
    } else {
      got = params.port->Read(bytes.data(), bytes.size());
      if (got < 0) {
        params.port->ClearErrors(nullptr);
        params.window->PostError(params.port->LastError().windowsCode);
        got = 0;
      }
    }
    if (got > 0) {
      params.buffer->Append(bytes.data(), static_cast<size_t>(got));
      params.window->PostInput(got);
    }
  }
  return 0;
}

int WriteThreadProc(std::unique_ptr<PortThreadParams> block) {
  const PortThreadParams params = *block;
  block.reset();
  // At least one round even when Disconnect came before the thread got going: text queued
  // until then is still written. Stopping always signals the wake-up event, so this first
  // wait ends too.
  do {
    params.wake->Wait();
    std::string text = params.buffer->TakeAll();
    if (text.empty()) continue;
    long written = params.port->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (written < 0 || static_cast<size_t>(written) < text.size()) {
      uint32_t code = params.port->LastError().windowsCode;
      params.port->ClearErrors(nullptr);
      params.window->PostError(code);
    }
  } while (params.connected->load() != 0);
  return 0;
}

}  // namespace linkbox
