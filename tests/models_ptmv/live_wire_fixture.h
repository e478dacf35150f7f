#pragma once
// A transmitter model's device object on a link to the simulator (interface box or direct
// interface), uploaded as the application uploads it, then polled tick by tick on the fake
// clock: one tick is the main window's timer, the device object polled, the link serviced.
// The live-value and mode-change tests of the models share it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "catalogue/dev_obj_gen.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/sequence/sequence_fixture.h"

// A live value's monitor decides on every fourth poll (165 ms apart) whether to read again.
constexpr uint32_t kPollRound = 4 * 165;

template <class Device>
class LiveWireTest : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    host.strings = CatalogueStrings();
  }
  void TearDown() override {
    online.reset();
    SequenceTest::TearDown();
  }

  // The model's online device object on the link.
  virtual std::unique_ptr<Device> MakeOnline() = 0;

  void PollTick() {
    clock.Advance(165);
    Settle();
    online->Poll();
    Settle();
    link->ServiceLink();
    if (afterTick) afterTick();
  }

  void RunFor(uint32_t ms) {
    const uint32_t end = clock.Tick() + ms;
    while (static_cast<int32_t>(end - clock.Tick()) > 0) PollTick();
  }

  // Polls until done answers true; false when maxMs passed first.
  bool RunUntil(const std::function<bool()>& done, uint32_t maxMs = 60000) {
    const uint32_t end = clock.Tick() + maxMs;
    while (!done()) {
      if (static_cast<int32_t>(end - clock.Tick()) <= 0) return false;
      PollTick();
    }
    return true;
  }

  // The result of the first notice for id, polling until it comes (-1: none came).
  int UntilNotice(uint16_t id, uint32_t maxMs = 120000) {
    int result = -1;
    RunUntil(
        [&] {
          for (const Notice& notice : sink.notices) {
            if (notice.id == id) result = notice.status & op_status::kResultMask;
          }
          return result >= 0;
        },
        maxMs);
    return result;
  }

  // The identification object reads the database image, then a fresh device object decodes
  // itself from it. The upload's result.
  int Upload() {
    online.reset();
    sink.notices.clear();
    int result = -1;
    {
      CDevObjGen ident(&sink, link.get(), false);
      EXPECT_EQ(ident.WriteParameterCommand(94, 0, 0, 94), 0);
      for (int i = 0; i < 20000 && sink.notices.empty(); ++i) {
        clock.Advance(165);
        Settle();
        ident.Poll();
        Settle();
        link->ServiceLink();
      }
      if (!sink.notices.empty()) result = sink.notices.back().status & op_status::kResultMask;
    }
    sink.notices.clear();
    online = MakeOnline();
    for (int i = 0; i < 12; ++i) PollTick();
    return result;
  }

  CParameter* P(uint16_t id) { return online->GetParameter(id); }
  // The display value, or no value when the parameter has none to show.
  double Shown(uint16_t id) {
    double x = PARM_NO_VALUE;
    if (P(id)->GetNumberEx(x, 1) != 0) return PARM_NO_VALUE;
    return x;
  }
  std::string Text(uint16_t id) {
    std::string text;
    EXPECT_EQ(P(id)->FormatValueText(text), 0);
    return text;
  }
  ParmFlags Flags(uint16_t id) {
    ParmFlags flags{};
    EXPECT_EQ(P(id)->GetFlagsEx(flags, 1), 0);
    return flags;
  }

  RecordingSink sink;
  std::unique_ptr<Device> online;
  // Runs after every tick (the test's eye on the device between ticks).
  std::function<void()> afterTick;
};
