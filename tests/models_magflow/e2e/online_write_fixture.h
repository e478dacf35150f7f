#pragma once
// Writes of an online magnetic-flow device object that take more than one request, on the
// simulated interface box: a meter of a known configuration is uploaded into the real
// device class, a write goes through the device object's wrapper, and the test reads what
// the meter received (command, sub-address and data of every request, in order) and the
// result code of the write's notice. Time is the fake clock.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/models_magflow/e2e/magflow_e2e_fixture.h"
#include "tests/support/hex_text.h"

class MagflowOnlineWriteTest : public MagflowE2eTest {
 public:
  using Lines = std::vector<std::string>;

 protected:
  static constexpr uint16_t kCallerTag = 3;

  // n ticks of the main window's timer.
  void Polls(int n) {
    for (int i = 0; i < n; ++i) PollTick();
  }

  // Uploads a meter of the kind (4 Fenwa, 5 Garrox, 6 Holvin) configured as
  // magflow_e2e::ConfigureMeterImage says (range 0 to 0.75, second span 0.5, damping 2 s,
  // volume flow in l/h, pulse card with l/pulse, weight 1.5, width code 3, dropout 5 %)
  // into its device class; `configure` changes the image before the upload.
  void OpenMeter(int kind, const std::function<void(DeviceImage&)>& configure = nullptr) {
    MakeMeter(kind, 40u + static_cast<uint32_t>(kind), InterfaceBox::Mode::Analog);
    magflow_e2e::ConfigureMeterImage(*device);
    if (kind != 4) {
      // Kinds 5 and 6 answer the span block from 145-151 (the second span also from
      // 61-63): the same spans there.
      const uint8_t spans[] = {0x40, 0xC0, 0x00, 0x40, 0x80, 0x00};
      for (unsigned i = 0; i < 6; ++i) device->SetByte(146 + i, spans[i]);
    }
    if (configure) configure(*device);
    ASSERT_NO_FATAL_FAILURE(Upload());
    // The Upload command collects the end of its sequence; the database machine is idle.
    link->GetSequenceState(true);
    switch (kind) {
      case 4: Build<CDevObjFenwa>(); break;
      case 5: Build<CDevObjFenwaSV>(); break;
      default: Build<CDevObjFenwaMV>(); break;
    }
    keeper->ClearRequests();
    sink.notices.clear();
  }

  // Starts a write through a wrapper of the device object and polls until its notice; the
  // notice's result code, or -1 when none came within maxPolls. A wrapper that answers at
  // once (the value refused) gives that answer with 0x10000 added.
  int Run(uint16_t id, const std::function<DeviceResult()>& start, int maxPolls = 400) {
    sink.notices.clear();
    const DeviceResult started = start();
    if (started != 0) return 0x10000 | started;
    for (int i = 0; i < maxPolls; ++i) {
      Polls(1);
      for (const Notice& n : sink.notices) {
        if (n.id == id && (n.status & op_status::kWrite) != 0) return n.status & op_status::kResultMask;
      }
    }
    return -1;
  }
  int WriteChoice(uint16_t id, int16_t choice, int maxPolls = 400) {
    return Run(id, [&] { return online->WriteParameterChoice(id, choice, 0, kCallerTag); }, maxPolls);
  }
  int WriteNumber(uint16_t id, double value, int maxPolls = 400) {
    return Run(id, [&] { return online->WriteParameterNumber(id, value, 0, kCallerTag); }, maxPolls);
  }
  int WriteCommand(uint16_t id, int maxPolls = 400) {
    return Run(id, [&] { return online->WriteParameterCommand(id, 0, 0, kCallerTag); }, maxPolls);
  }

  // What the meter received since the last call, one hex line per request; emptied.
  Lines Received() {
    Lines lines;
    for (const auto& request : keeper->Requests()) lines.push_back(HexText(request));
    keeper->ClearRequests();
    return lines;
  }

  // Polls that pass the time on the fake clock, 165 ms each.
  void PassMs(uint32_t ms) { Polls(static_cast<int>(ms / 165) + 1); }
};
