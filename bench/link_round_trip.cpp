// bench-needs: kiv_core kiv_sim
// What the serial link costs against the transmitter simulator on a pseudo-terminal, with
// the system clock:
// - one request/reply round trip, against its limit: one service tick (165 ms) plus the
//   time the request and the reply need on the wire at 9600 baud;
// - the process CPU time of an open, idle link serviced every 165 ms.
// Figures are printed as counters; nothing here passes or fails a build.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "tests/sim/direct_interface.h"
#include "tests/sim/sim_transport.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kServiceTickMs = 165.0;
// 10 bits per byte (start, 8 data, stop) at 9600 baud.
constexpr double kMsPerByte = 10.0 * 1000.0 / 9600.0;

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// A direct interface on the simulator, and a link that has found it and is ready.
struct Bench {
  Bench() {
    sim.SetResponder(&device);
    host.optionStrings["Linkbox"] = sim.SlavePath();
    link = std::make_unique<CCommObj>();
    for (int i = 0; i < 3; ++i) link->ServiceLink();
    link->AttachDevice(false);
  }
  ~Bench() {
    link.reset();
    sim.SetResponder(nullptr);
  }

  HostStub host;
  ScopedHost scopedHost{host};
  DirectInterface device;
  SimTransport sim;
  std::unique_ptr<CCommObj> link;
};

void BM_RequestReplyRoundTrip(benchmark::State& state) {
  Bench bench;
  if (!bench.link->IsDirectConnected()) {
    state.SkipWithError("the link did not find the simulated direct interface");
    return;
  }
  const Bytes request = {0x0B, 0x05, 0x06, 0x08, 0x1E};
  const size_t replyLength = 8 + 3;
  uint8_t frame[256] = {};
  uint8_t reply[256] = {};
  double worstMs = 0;
  double totalMs = 0;
  double servicedCpuMs = 0;
  int64_t services = 0;
  for (auto _ : state) {
    std::copy(request.begin(), request.end(), frame);
    auto start = std::chrono::steady_clock::now();
    bench.link->SetBusy(1);
    if (bench.link->Send(frame) != 0) {
      state.SkipWithError("send failed");
      break;
    }
    // Service as often as possible, so the figure is the link's own latency, not the
    // timer's: the main window would pick the reply up on its next tick.
    short result = 115;
    for (int spin = 0; spin < 100000 && result == 115; ++spin) {
      double cpuBefore = ProcessCpuMs();
      bench.link->ServiceLink();
      servicedCpuMs += ProcessCpuMs() - cpuBefore;
      ++services;
      if (bench.link->GetState() == LINK_REPLY_READY) {
        result = bench.link->Receive(reply);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    bench.link->SetBusy(0);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    if (result != 0) {
      state.SkipWithError("no reply");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    worstMs = std::max(worstMs, ms);
    totalMs += ms;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double wireMs = (request.size() + replyLength) * kMsPerByte;
  state.counters["round_trip_ms"] = iterations > 0 ? totalMs / iterations : 0;
  state.counters["worst_ms"] = worstMs;
  state.counters["limit_ms"] = kServiceTickMs + wireMs;
  state.counters["wire_ms_9600"] = wireMs;
  state.counters["cpu_us_per_service"] = services > 0 ? servicedCpuMs * 1000.0 / services : 0;
}
BENCHMARK(BM_RequestReplyRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_IdleLinkCpu(benchmark::State& state) {
  Bench bench;
  const int ticks = static_cast<int>(state.range(0));
  double cpuMs = 0;
  double wallMs = 0;
  for (auto _ : state) {
    double cpuStart = ProcessCpuMs();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(165));
      bench.link->ServiceLink();
    }
    cpuMs = ProcessCpuMs() - cpuStart;
    wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
  }
  state.counters["idle_cpu_ms"] = cpuMs;
  state.counters["idle_wall_ms"] = wallMs;
  state.counters["idle_cpu_percent"] = wallMs > 0 ? 100.0 * cpuMs / wallMs : 0;
  state.counters["connected"] = bench.link->IsDirectConnected() ? 1 : 0;
}
// About three seconds of timer ticks (the simulator thread's CPU time is included).
BENCHMARK(BM_IdleLinkCpu)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
