// Feeds arbitrary bytes to the link's Tessel stream collector: the identification sequence
// runs against the interface-box simulator (on an in-memory port, on the fake clock) with
// a transmitter image of the kind, and the box's value-message stream for the database
// request is the input. A stream of any shape may only end the sequence (done or failed)
// within its time limits; nothing may read outside the stream, loop for ever or crash.
//
// Input: the device kind (first byte), the box mode (second byte), then the stream.
// With KIV_FUZZ_WRITE_SEEDS=<folder> the target writes the stream the simulator sends for
// each kind and mode there (in this input layout) and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/comm_obj.h"
#include "platform/clock.h"
#include "platform/fake_port.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kTickMs = 165;
constexpr int kMaxTicks = 3000;

// The simulator's line on the in-memory port: what the box sends arrives at once.
class PortLine : public SimOutput {
 public:
  PortLine(FakePort& port, Clock& clock) : port_(port), clock_(clock) {}
  void Send(const Bytes& bytes) override { port_.QueueInput(bytes); }
  void SendAfter(uint32_t, const Bytes& bytes) override { port_.QueueInput(bytes); }
  void SendSplit(const Bytes& bytes, size_t, uint32_t) override { port_.QueueInput(bytes); }
  uint32_t Now() const override { return clock_.Tick(); }

 private:
  FakePort& port_;
  Clock& clock_;
};

const InterfaceBox::Mode kModes[] = {InterfaceBox::Mode::Tessel4, InterfaceBox::Mode::Tessel6};

// Runs the sequence with the stream the callback gives; answers the final state.
short RunSequence(int kind, InterfaceBox::Mode mode, const std::function<Bytes(const Bytes&)>& stream) {
  FakeClock clock(100000);
  ScopedClock scopedClock(&clock);
  DeviceImage device(kind, 7);
  InterfaceBox box;
  box.SetMode(mode);
  box.SetTransmitter([&device](const Bytes& request) { return device.BoxReply(request); });
  box.SetStream(stream);
  auto owned = std::make_unique<FakePort>();
  FakePort* port = owned.get();
  PortLine line(*port, clock);
  port->SetOnWrite([&](const Bytes& bytes) {
    const Bytes answer = box.BytesArrived(bytes, line);
    if (!answer.empty()) port->QueueInput(answer);
  });
  CCommObj link(std::move(owned));
  if (!link.IsModemConnected()) return SEQUENCE_FAILED;
  link.StartSequence(0);
  for (int i = 0; i < kMaxTicks; ++i) {
    clock.Advance(kTickMs);
    link.ServiceLink();
    const short state = link.GetSequenceState(false);
    if (state != SEQUENCE_RUNNING) return state;
  }
  // A sequence that neither ends nor fails within its limits is a finding.
  std::abort();
}

void WriteSeeds(const std::string& folder) {
  for (int kind = 1; kind <= 6; ++kind) {
    for (size_t m = 0; m < 2; ++m) {
      DeviceImage image(kind, 7);
      Bytes seed = {static_cast<uint8_t>(kind - 1), static_cast<uint8_t>(m)};
      bool taken = false;
      RunSequence(kind, kModes[m], [&](const Bytes& request) {
        Bytes stream = image.StreamFor(request);
        if (!taken && !stream.empty()) {
          seed.insert(seed.end(), stream.begin(), stream.end());
          taken = true;
        }
        return stream;
      });
      if (taken) {
        kivfuzz::WriteFile(folder + "kind" + std::to_string(kind) + "_mode" + std::to_string(m), seed.data(),
                           seed.size());
      }
    }
  }
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kivfuzz::Setup();
  if (!kivfuzz::SeedFolder().empty()) WriteSeeds(kivfuzz::SeedFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  const int kind = 1 + data[0] % 6;
  const Bytes stream(data + 2, data + size);
  RunSequence(kind, kModes[data[1] % 2], [&stream](const Bytes&) { return stream; });
  host.messages.clear();
  host.log.clear();
  return 0;
}
