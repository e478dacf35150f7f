/*
 * Checks the tick arithmetic and the clocks behind TickCount and SleepMs. TickFromMilliseconds
 * keeps the low 32 bits of a millisecond count and turns zero into one, and TicksSince measures
 * elapsed ticks with unsigned wraparound. FakeClock moves only when it is set, advanced or slept.
 * ScopedClock swaps the clock CurrentClock answers for one scope, nests, and restores the previous
 * clock on exit. SystemClock is only checked for a nonzero tick that does not run backwards.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(TickFromMilliseconds, KeepsTheLow32BitsAndNeverAnswersZero) {
  struct Case {
    uint64_t ms;
    uint32_t tick;
  };
  const Case cases[] = {
      {0, 1},
      {1, 1},
      {2, 2},
      {0xFFFFFFFFull, 0xFFFFFFFFu},
      {0x100000000ull, 1},  // the wrap lands on 0, which reads as 1
      {0x100000005ull, 5},
      {0x2000000007ull, 7},
  };
  // 0x2000000007 keeps only its low 32 bits, 0x00000007, so its tick is 7.
  for (const Case& c : cases) {
    EXPECT_EQ(TickFromMilliseconds(c.ms), c.tick) << c.ms;
  }
}

TEST(TicksSince, MeasuresAcrossTheWrap) {
  EXPECT_EQ(TicksSince(100, 350), 250u);
  // 0x10 - 0xFFFFFF00 taken modulo 2^32 is 0x100 up to the wrap plus 0x10 past it, which gives
  // 0x110.
  EXPECT_EQ(TicksSince(0xFFFFFF00u, 0x10u), 0x110u);
}

TEST(FakeClock, TickWrapsPastZeroToOne) {
  FakeClock clock;
  clock.Set(0xFFFFFFFFull - 1);
  EXPECT_EQ(clock.Tick(), 0xFFFFFFFEu);
  clock.Advance(1);
  EXPECT_EQ(clock.Tick(), 0xFFFFFFFFu);
  clock.Advance(1);
  // The millisecond count is now 0x100000000, and its low bits 0 read as 1; the next advance gives
  // 0x100000001, which is also 1, so tick 1 shows twice.
  EXPECT_EQ(clock.Tick(), 1u);
  clock.Advance(1);
  EXPECT_EQ(clock.Tick(), 1u);
  clock.Advance(1);
  EXPECT_EQ(clock.Tick(), 2u);
}

TEST(FakeClock, StartingAtZeroStillAnswersOne) {
  FakeClock clock(0);
  EXPECT_EQ(clock.Tick(), 1u);
}

TEST(FakeClock, SleepMovesTimeAtOnceAndRunsTheHook) {
  FakeClock clock(5000);
  std::vector<uint32_t> hookCalls;
  clock.SetSleepHook([&](uint32_t ms) {
    // The hook sees time already moved on.
    hookCalls.push_back(ms);
    EXPECT_EQ(clock.Milliseconds(), 5000u + 15000u);
  });
  clock.Sleep(15000);
  clock.SetSleepHook(nullptr);
  clock.Sleep(2);
  // 5000 at the start plus 15000 and 2 slept gives 20002, while SleptMilliseconds counts only the
  // two sleeps, and the hook, cleared before the second sleep, ran once.
  EXPECT_EQ(clock.Tick(), 20002u);
  EXPECT_EQ(clock.SleptMilliseconds(), 15002u);
  EXPECT_EQ(clock.SleepCalls(), 2u);
  EXPECT_EQ(hookCalls, std::vector<uint32_t>{15000});
}

TEST(CurrentClock, AFakeClockStandsInForTheSystemClockWithinItsScope) {
  Clock* before = &CurrentClock();
  {
    FakeClock fake(42);
    ScopedClock scoped(&fake);
    EXPECT_EQ(&CurrentClock(), &fake);
    EXPECT_EQ(TickCount(), 42u);
    SleepMs(12000);  // costs no real time
    EXPECT_EQ(TickCount(), 12042u);
    {
      FakeClock inner(7);
      ScopedClock nested(&inner);
      EXPECT_EQ(TickCount(), 7u);
    }
    EXPECT_EQ(&CurrentClock(), &fake);
  }
  EXPECT_EQ(&CurrentClock(), before);
  EXPECT_NE(dynamic_cast<SystemClock*>(&CurrentClock()), nullptr);
}

TEST(SystemClock, TickIsNeverZeroAndDoesNotRunBackwards) {
  SystemClock clock;
  uint32_t first = clock.Tick();
  clock.Sleep(1);
  uint32_t second = clock.Tick();
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  // A wraparound difference below 2^31 means second is not behind first.
  EXPECT_LT(TicksSince(first, second), 0x80000000u);
}

TEST(FakeClock, IsReadSafelyWhileAnotherThreadAdvancesIt) {
  FakeClock clock(1);
  std::thread reader([&] {
    uint32_t last = 0;
    for (int i = 0; i < 10000; ++i) {
      uint32_t tick = clock.Tick();
      // The clock starts at 1 and advances 10000 ms, far from the wrap, so any tick lower than an
      // earlier one would be a torn or reordered read.
      EXPECT_GE(tick, last);
      last = tick;
    }
  });
  for (int i = 0; i < 10000; ++i) clock.Sleep(1);
  reader.join();
  EXPECT_EQ(clock.Milliseconds(), 10001u);
}
