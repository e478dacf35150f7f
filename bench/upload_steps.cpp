// bench-needs: kiv_core kiv_sim
// The database upload of each device kind against the simulator on the fake clock: how many
// service ticks it takes, how many bytes cross the line, the time those bytes need on the
// wire at 9600 baud, and the floor the tick and the analog send gap put under it. Figures
// are reported as counters; nothing here is asserted.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "platform/clock.h"
#include "platform/serial_posix.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kTickMs = 165;
constexpr uint32_t kGapMs = 2200;

class SettlingPort : public PosixSerialPort {
 public:
  explicit SettlingPort(SimTransport& sim) : sim_(sim) {}
  long Write(const uint8_t* data, size_t size) override {
    const long n = PosixSerialPort::Write(data, size);
    if (n > 0) written_ += static_cast<size_t>(n);
    sim_.WaitForReceived(written_, 2s);
    return n;
  }

 private:
  SimTransport& sim_;
  size_t written_ = 0;
};

// kind 1-6 through the analog box (tessel false) or a digital box (tessel true); 7 direct.
void Upload(benchmark::State& state, bool tessel) {
  const int kind = static_cast<int>(state.range(0));
  double ticks = 0, bytes = 0, requests = 0, elapsed = 0;
  for (auto _ : state) {
    HostStub host;
    ScopedHost scopedHost{host};
    FakeClock clock{100000};
    ScopedClock scopedClock{&clock};
    DeviceImage device(kind, 1234);
    InterfaceBox box;
    DirectDeviceImage direct(device);
    SimTransport sim(&clock);
    if (kind == 7) {
      sim.SetResponder(&direct);
    } else {
      box.SetMode(tessel ? InterfaceBox::Mode::Tessel6 : InterfaceBox::Mode::Analog);
      device.Attach(box, &clock);
      sim.SetResponder(&box);
    }
    host.optionStrings["Linkbox"] = sim.SlavePath();
    clock.SetSleepHook([&sim](uint32_t) { sim.WaitIdle(2s); });
    auto link = std::make_unique<CCommObj>(std::make_unique<SettlingPort>(sim));
    auto tick = [&] {
      clock.Advance(kTickMs);
      sim.WaitIdle(2s);
      link->ServiceLink();
    };
    if (kind == 7) {
      for (int i = 0; i < 3; ++i) tick();
      link->AttachDevice(false);
    }
    sim.WaitIdle(2s);
    const size_t receivedBefore = sim.ReceivedCount();
    const size_t sentBefore = sim.SentBytes().size();
    const uint64_t start = clock.Milliseconds();
    link->StartSequence(0);
    int n = 0;
    while (link->GetSequenceState(false) == SEQUENCE_RUNNING && n < 20000) {
      tick();
      ++n;
    }
    if (link->GetSequenceState(false) != SEQUENCE_DONE) state.SkipWithError("upload failed");
    ticks = n;
    bytes = static_cast<double>(sim.ReceivedCount() - receivedBefore + sim.SentBytes().size() -
                                sentBefore);
    requests = static_cast<double>(device.Requests().size());
    elapsed = static_cast<double>(clock.Milliseconds() - start);
    clock.SetSleepHook(nullptr);
    link.reset();
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
  }
  state.counters["ticks"] = ticks;
  state.counters["requests"] = requests;
  state.counters["wire_bytes"] = bytes;
  // Ten bits per byte (start, eight data, stop) at 9600 baud.
  state.counters["wire_ms_9600"] = bytes * 10.0 * 1000.0 / 9600.0;
  // Every item needs a send tick and a receive tick; in the analog box mode each request
  // also waits the send gap after the previous reply.
  const bool analog = kind != 7 && !tessel;
  state.counters["floor_ms"] = requests * (analog ? kGapMs : 2.0 * kTickMs);
  state.counters["link_ms"] = elapsed;
}

void AnalogOrDirect(benchmark::State& state) { Upload(state, false); }
void Tessel(benchmark::State& state) { Upload(state, true); }

}  // namespace

BENCHMARK(AnalogOrDirect)->DenseRange(1, 7)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Tessel)->DenseRange(1, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
