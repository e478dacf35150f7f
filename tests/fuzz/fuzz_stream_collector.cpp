// Feeds arbitrary bytes to the link's Tessel stream collector: the identification sequence
// runs against the interface-box simulator (on an in-memory port, on the fake clock) with
// a transmitter image of the kind, and the box's value-message stream for the database
// request is the input. A stream of any shape may only end the sequence (done or failed)
// within its time limits; nothing may read outside the stream, loop for ever or crash.
//
// Input: the device kind (first byte), the box mode (second byte), then the stream.
// Kept between inputs: the transmitter image of each kind (see KeptImages); the clock, box,
// port and link are built afresh for each input. With KIV_FUZZ_CHECK_KEPT set, every input
// is run a second time against a freshly built image and must give the same exchange.
// With KIV_FUZZ_WRITE_SEEDS=<folder> the target writes the stream the simulator sends for
// each kind and mode there (in this input layout) and exits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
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

// Runs the sequence against the transmitter image with the stream the callback gives;
// answers the final state. Counts the requests the image answered (and so logged); with a
// trace, appends every request and answer of the image and the database image the link
// collected.
short RunSequence(DeviceImage& device, InterfaceBox::Mode mode, const std::function<Bytes(const Bytes&)>& stream,
                  size_t& requests, Bytes* trace = nullptr) {
  FakeClock clock(100000);
  ScopedClock scopedClock(&clock);
  InterfaceBox box;
  box.SetMode(mode);
  box.SetTransmitter([&device, &requests, trace](const Bytes& request) {
    ++requests;
    std::optional<Bytes> reply = device.BoxReply(request);
    if (trace != nullptr) {
      trace->insert(trace->end(), request.begin(), request.end());
      if (reply) trace->insert(trace->end(), reply->begin(), reply->end());
      trace->push_back(reply ? 0xFE : 0xFF);
    }
    return reply;
  });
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
    if (state != SEQUENCE_RUNNING) {
      if (trace != nullptr) {
        trace->push_back(static_cast<uint8_t>(link.GetDeviceKind()));
        trace->push_back(link.IsDatabaseLoaded() ? 1 : 0);
        for (unsigned short n = 0; n < 512; ++n) {
          const uint8_t* byte = link.GetDatabaseByte(n);
          trace->push_back(byte != nullptr ? *byte : 0);
          trace->push_back(byte != nullptr ? 1 : 0);
        }
      }
      return state;
    }
  }
  // A sequence that neither ends nor fails within its limits is a finding.
  std::abort();
}

void WriteSeeds(const std::string& folder) {
  for (int kind = 1; kind <= 6; ++kind) {
    for (size_t m = 0; m < 2; ++m) {
      DeviceImage image(kind, 7);
      DeviceImage device(kind, 7);
      Bytes seed = {static_cast<uint8_t>(kind - 1), static_cast<uint8_t>(m)};
      bool taken = false;
      size_t requests = 0;
      RunSequence(device, kModes[m], [&](const Bytes& request) {
        Bytes stream = image.StreamFor(request);
        if (!taken && !stream.empty()) {
          seed.insert(seed.end(), stream.begin(), stream.end());
          taken = true;
        }
        return stream;
      }, requests);
      if (taken) {
        kivfuzz::WriteFile(folder + "kind" + std::to_string(kind) + "_mode" + std::to_string(m), seed.data(),
                           seed.size());
      }
    }
  }
  std::exit(0);
}

// The transmitter image of each kind, built once for the process: building one (random
// bytes made consistent with the item table) took a tenth of an input.
// The image answers the box from its bytes alone, which answering never changes (no
// scripts are set on it); it only logs each request, so it is built afresh once its log
// has grown long, which keeps the process's memory flat and changes no answer.
class KeptImages {
 public:
  DeviceImage& For(int kind) {
    Slot& slot = slots_[static_cast<size_t>(kind - 1)];
    if (!slot.image || slot.requests > kRebuildAfter) {
      slot.image = std::make_unique<DeviceImage>(kind, 7);
      slot.requests = 0;
    }
    return *slot.image;
  }
  // Counts the requests the image of the kind has logged.
  void Logged(int kind, size_t requests) { slots_[static_cast<size_t>(kind - 1)].requests += requests; }

 private:
  static constexpr size_t kRebuildAfter = 20000;
  struct Slot {
    std::unique_ptr<DeviceImage> image;
    size_t requests = 0;
  };
  std::array<Slot, 6> slots_;
};

KeptImages& Images() {
  static KeptImages images;
  return images;
}

}  // namespace

// Runs with the device targets' flags (plain schedule): an input is a whole identification
// sequence, and libFuzzer's entropic schedule cost more than it gave here (in 20 s, a
// fifth more inputs for the same coverage without it).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivfuzz::StartDeviceTarget(argc, argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  const int kind = 1 + data[0] % 6;
  const Bytes stream(data + 2, data + size);
  DeviceImage& device = Images().For(kind);
  const auto streamFor = [&stream](const Bytes&) { return stream; };
  size_t requests = 0;
  const short state = RunSequence(device, kModes[data[1] % 2], streamFor, requests);
  Images().Logged(kind, requests);
  // With KIV_FUZZ_CHECK_KEPT set, each input also runs against a freshly built image, which
  // must end the same way as the kept one.
  static const bool checkKept = std::getenv("KIV_FUZZ_CHECK_KEPT") != nullptr;
  if (checkKept) {
    Bytes keptTrace, freshTrace;
    size_t again = 0;
    const short keptState = RunSequence(Images().For(kind), kModes[data[1] % 2], streamFor, again, &keptTrace);
    Images().Logged(kind, again);
    DeviceImage fresh(kind, 7);
    size_t freshRequests = 0;
    const short freshState = RunSequence(fresh, kModes[data[1] % 2], streamFor, freshRequests, &freshTrace);
    if (keptState != state || freshState != state || freshTrace != keptTrace) std::abort();
  }
  host.messages.clear();
  host.log.clear();
  return 0;
}
