#pragma once
// The program's one source of time: a 32-bit millisecond tick and sleeps. Everything that
// measures a time-out or waits goes through Clock(), so tests can replace it with FakeClock
// and let long waits pass without real time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32. Never 0: 0 marks "no time
  // stamp" in the link, so a tick that would be 0 reads as 1.
  virtual uint32_t Tick() = 0;
  // Blocks the calling thread for ms milliseconds (0 yields).
  virtual void Sleep(uint32_t ms) = 0;
};

// Milliseconds that passed from `since` to `now`, correct across the wrap of the tick.
inline uint32_t TicksSince(uint32_t since, uint32_t now) { return now - since; }

// A tick value as the clocks hand it out: the 32-bit count, with 0 read as 1.
inline uint32_t TickFromMilliseconds(uint64_t ms) {
  uint32_t tick = static_cast<uint32_t>(ms);
  return tick == 0 ? 1 : tick;
}

// The monotonic system clock; sleeps really sleep (never spin).
class SystemClock : public Clock {
 public:
  uint32_t Tick() override;
  void Sleep(uint32_t ms) override;
};

// A clock for tests: time stands still until Advance or Sleep moves it, and Sleep returns at
// once after moving it. Safe to read from several threads (the simulator thread stamps what it
// receives with it).
class FakeClock : public Clock {
 public:
  explicit FakeClock(uint64_t startMs = 1000) : now_(startMs) {}

  uint32_t Tick() override { return TickFromMilliseconds(now_.load()); }
  // Moves time on by ms, runs the sleep hook (if any), returns at once.
  void Sleep(uint32_t ms) override;

  void Advance(uint64_t ms) { now_.fetch_add(ms); }
  // Sets the raw millisecond count (its low 32 bits are the tick), e.g. just before a wrap.
  void Set(uint64_t ms) { now_.store(ms); }
  uint64_t Milliseconds() const { return now_.load(); }
  // Total of every Sleep call so far, and how many there were.
  uint64_t SleptMilliseconds() const { return slept_.load(); }
  uint64_t SleepCalls() const { return sleepCalls_.load(); }

  // Called after each Sleep has moved time, with the ms asked for. A test that talks to the
  // simulator installs a hook that lets the simulator catch up, since a fake sleep gives the
  // other side no real time to answer. Not called while the hook is being replaced.
  void SetSleepHook(std::function<void(uint32_t)> hook);

 private:
  std::atomic<uint64_t> now_;
  std::atomic<uint64_t> slept_{0};
  std::atomic<uint64_t> sleepCalls_{0};
  std::mutex hookMutex_;
  std::function<void(uint32_t)> hook_;
};

// The clock in force: the system clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);

// Shorthands for CurrentClock().Tick() and CurrentClock().Sleep(ms).
inline uint32_t TickCount() { return CurrentClock().Tick(); }
inline void SleepMs(uint32_t ms) { CurrentClock().Sleep(ms); }

// Installs a clock for one scope and restores the one before it.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};
