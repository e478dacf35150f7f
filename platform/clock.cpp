#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace {

std::atomic<Clock*> g_clock{nullptr};

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace

uint32_t SystemClock::Tick() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return TickFromMilliseconds(static_cast<uint64_t>(ms));
}

void SystemClock::Sleep(uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void FakeClock::Sleep(uint32_t ms) {
  now_.fetch_add(ms);
  slept_.fetch_add(ms);
  sleepCalls_.fetch_add(1);
  std::function<void(uint32_t)> hook;
  {
    std::lock_guard<std::mutex> lock(hookMutex_);
    hook = hook_;
  }
  if (hook) hook(ms);
}

void FakeClock::SetSleepHook(std::function<void(uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(hookMutex_);
  hook_ = std::move(hook);
}

Clock& CurrentClock() {
  Clock* clock = g_clock.load();
  return clock ? *clock : TheSystemClock();
}

void SetClock(Clock* clock) { g_clock.store(clock); }

ScopedClock::ScopedClock(Clock* clock) : previous_(g_clock.load()) { SetClock(clock); }

ScopedClock::~ScopedClock() { SetClock(previous_); }
