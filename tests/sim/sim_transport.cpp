#include "tests/sim/sim_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

void MakeRaw(int fd) {
  struct termios tio {};
  if (::tcgetattr(fd, &tio) != 0) return;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &tio);
}

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Largest read from the master in one go.
constexpr size_t kReadChunk = 4096;
// How long the thread waits between looks at the clock while delayed sends are pending.
constexpr int kScheduledPollMs = 1;
// How long a send waits for room on a line nobody reads before it gives up.
constexpr int kSendRoomMs = 200;
// The most bytes a terminal holds for its reader (the line discipline's buffer, less one);
// what the simulator sends beyond that stays with the kernel until the program reads.
constexpr int kProgramSideRoom = 4095;
// How long WaitReadable rests between looks while the kernel's worker is still at work.
constexpr auto kHandOverPause = std::chrono::microseconds(50);

}  // namespace

SimTransport::SimTransport(Clock* clock) : clock_(clock) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) ThrowErrno("posix_openpt");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    int error = errno;
    ::close(master_);
    throw std::system_error(error, std::generic_category(), "grantpt/unlockpt");
  }
  char name[128] = {};
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    int error = errno;
    ::close(master_);
    throw std::system_error(error, std::generic_category(), "ptsname_r");
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (slave_ < 0 || wake_ < 0) {
    int error = errno;
    if (slave_ >= 0) ::close(slave_);
    if (wake_ >= 0) ::close(wake_);
    ::close(master_);
    throw std::system_error(error, std::generic_category(), "open pseudo-terminal slave");
  }
  // A fresh terminal echoes and translates; until the program sets its own mode, nothing
  // the simulator sends must come back to it.
  MakeRaw(slave_);
  MakeRaw(master_);
  thread_ = std::thread(&SimTransport::Run, this);
}

SimTransport::~SimTransport() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
  ::close(wake_);
  ::close(slave_);
  ::close(master_);
}

void SimTransport::Wake() {
  uint64_t one = 1;
  ssize_t ignored = ::write(wake_, &one, sizeof one);
  (void)ignored;
}

uint32_t SimTransport::Now() const { return clock_ ? clock_->Tick() : CurrentClock().Tick(); }

void SimTransport::SetResponder(SimResponder* responder) {
  std::lock_guard<std::mutex> lock(responderMutex_);
  responder_ = responder;
}

void SimTransport::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
  if (silent) scheduled_.clear();
  changed_.notify_all();
}

bool SimTransport::Silent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return silent_;
}

void SimTransport::Send(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  std::lock_guard<std::mutex> lock(writeMutex_);
  WriteLocked(bytes);
}

void SimTransport::WriteLocked(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
    // The line is full because nobody reads it; wait a little for room, then give up.
    struct pollfd pfd {master_, POLLOUT, 0};
    if (::poll(&pfd, 1, kSendRoomMs) <= 0) break;
  }
  uint32_t tick = Now();
  std::lock_guard<std::mutex> lock(mutex_);
  sentTotal_ += done;
  for (size_t i = 0; i < done; ++i) sent_.push_back(SimByte{bytes[i], tick});
  changed_.notify_all();
}

void SimTransport::SendAfter(uint32_t delayMs, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scheduled_.push_back(Scheduled{Now(), delayMs, bytes, {}});
  }
  Wake();
}

void SimTransport::SendAfterWhile(uint32_t delayMs, const std::vector<uint8_t>& bytes,
                                  std::function<bool()> wanted) {
  if (bytes.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scheduled_.push_back(Scheduled{Now(), delayMs, bytes, std::move(wanted)});
  }
  Wake();
}

void SimTransport::SendSplit(const std::vector<uint8_t>& bytes, size_t firstLength,
                             uint32_t gapMs) {
  if (firstLength >= bytes.size()) {
    Send(bytes);
    return;
  }
  Send(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(firstLength)));
  SendAfter(gapMs, std::vector<uint8_t>(bytes.begin() + static_cast<long>(firstLength), bytes.end()));
}

bool SimTransport::SendDue() {
  std::vector<std::vector<uint8_t>> due;
  bool waiting = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t now = Now();
    // Sends no longer wanted go at once, wherever they stand.
    std::erase_if(scheduled_, [](const Scheduled& s) { return s.wanted && !s.wanted(); });
    // Keep the order in which the sends were asked for: a later send never overtakes an
    // earlier one that is not due yet.
    size_t i = 0;
    while (i < scheduled_.size() && TicksSince(scheduled_[i].start, now) >= scheduled_[i].delay) {
      due.push_back(std::move(scheduled_[i].bytes));
      ++i;
    }
    scheduled_.erase(scheduled_.begin(), scheduled_.begin() + static_cast<long>(i));
    waiting = !scheduled_.empty();
    // Sends taken off the schedule are not on the line yet: stay busy until they are, so
    // that WaitIdle cannot report a settled line in between.
    if (!due.empty()) busy_ = true;
  }
  if (due.empty()) return waiting;
  // Sends that fall due together go out in one write. The kernel hands each write on a
  // pseudo-terminal to the other side on its own, a moment later: written one by one, a
  // read could find the first and not yet the second, as no line delivers bytes sent at
  // the same instant.
  std::vector<uint8_t> together;
  for (const auto& bytes : due) together.insert(together.end(), bytes.begin(), bytes.end());
  Send(together);
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
  changed_.notify_all();
  return waiting;
}

void SimTransport::Run() {
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    bool waiting = SendDue();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    struct pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int ready = ::poll(fds, 2, waiting ? kScheduledPollMs : -1);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      ssize_t ignored = ::read(wake_, &count, sizeof count);
      (void)ignored;
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;

    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = true;
    }
    ssize_t count = ::read(master_, chunk.data(), chunk.size());
    if (count <= 0) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
      }
      // A hang-up cannot happen while our own slave is open; should the line still report
      // one, rest instead of spinning on it.
      if (count < 0 && errno != EAGAIN && errno != EINTR) ::usleep(10000);
      continue;
    }
    std::vector<uint8_t> bytes(chunk.begin(), chunk.begin() + count);
    bool silent = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      uint32_t tick = Now();
      for (uint8_t value : bytes) received_.push_back(SimByte{value, tick});
      silent = silent_;
      changed_.notify_all();
    }
    if (!silent) {
      std::lock_guard<std::mutex> lock(responderMutex_);
      if (responder_) Send(responder_->BytesArrived(bytes, *this));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      changed_.notify_all();
    }
  }
}

std::vector<SimByte> SimTransport::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<uint8_t> SimTransport::ReceivedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> bytes;
  for (const SimByte& b : received_) bytes.push_back(b.value);
  return bytes;
}

size_t SimTransport::ReceivedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

void SimTransport::ClearReceived() {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.clear();
}

std::vector<SimByte> SimTransport::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<uint8_t> SimTransport::SentBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> bytes;
  for (const SimByte& b : sent_) bytes.push_back(b.value);
  return bytes;
}

void SimTransport::ClearSent() {
  std::lock_guard<std::mutex> lock(mutex_);
  sent_.clear();
}

size_t SimTransport::PendingSends() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scheduled_.size();
}

bool SimTransport::WaitForReceived(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void SimTransport::CountTaken() {
  std::lock_guard<std::mutex> lock(mutex_);
  countsTaken_ = true;
}

void SimTransport::Taken(size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  takenTotal_ += count;
}

bool SimTransport::WaitReadable(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Finishes the hand-over when nothing waits unread; otherwise the kernel's worker
    // finishes it on its own, and the loop waits for that.
    struct pollfd pfd {slave_, POLLIN, 0};
    ::poll(&pfd, 1, 0);
    int waiting = 0;
    if (::ioctl(slave_, FIONREAD, &waiting) != 0) waiting = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!countsTaken_ || waiting >= kProgramSideRoom) return true;
      if (takenTotal_ + static_cast<size_t>(waiting) >= sentTotal_) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kHandOverPause);
  }
}

bool SimTransport::SettledOnce() {
  // A zero-time poll makes the kernel finish handing over what the program wrote, so that
  // FIONREAD counts every byte written before this call.
  struct pollfd pfd {master_, POLLIN, 0};
  ::poll(&pfd, 1, 0);
  int unread = 0;
  if (::ioctl(master_, FIONREAD, &unread) != 0) unread = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (busy_ || unread > 0) return false;
  // Delayed sends go out in order, so only the first one can be due; one no longer wanted
  // is waiting to be dropped.
  if (scheduled_.empty()) return true;
  const Scheduled& first = scheduled_.front();
  if (first.wanted && !first.wanted()) return false;
  return TicksSince(first.start, Now()) < first.delay;
}

bool SimTransport::WaitIdle(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  Wake();  // let the thread notice delayed sends that a clock jump made due
  for (;;) {
    // "Nothing unread" only counts when it holds twice in a row. Each look's zero-time poll
    // already makes the kernel finish handing over what was written, so the second look
    // needs no real pause: a sleep here cost every fake-clock sleep of the program a fraction
    // of a millisecond, seconds over a long exchange.
    if (SettledOnce()) {
      std::this_thread::yield();
      if (SettledOnce()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(1));
  }
}
