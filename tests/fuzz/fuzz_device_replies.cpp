// Feeds arbitrary bytes to online device objects of every model as the transmitter's
// replies on the direct interface (the Velmor's own frames included): each request a
// parameter sends is answered by the next piece of the input. A reply of any shape may
// only end the operation with a result code; nothing may read outside the reply, loop for
// ever or crash.
//
// Input: the model (first byte), then pieces of [parameter choice][operation][length n]
// followed by n reply bytes.
// With KIV_FUZZ_WRITE_SEEDS=<folder> the target answers the requests with the transmitter
// simulator instead, writes what it answered there (in this input layout) and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "platform/clock.h"
#include "platform/fake_port.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/sim/device_image.h"
#include "tests/sim/velmor_device.h"

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kProbe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
const Bytes kProbeAnswer = {0x05, 0x2A, 0x55};
constexpr int kTicksPerOperation = 40;
constexpr uint32_t kTickMs = 165;
constexpr uint16_t kVelmor = 32010;
// The simulator's transmitter image behind each model (in the order of the type codes):
// its device kind and extended device type. The online device object reads its values from
// the image, as after an upload, so that its reads and writes go to the transmitter.
constexpr int kKinds[] = {1, 2, 3, 6, 4, 5, 7, 1};
constexpr uint8_t kExtendedTypes[] = {7, 7, 7, 7, 7, 7, 7, 16};
constexpr uint32_t kImageSeed = 11;

// One operation of the input: which parameter, read or write, and the reply to its request.
struct Piece {
  uint8_t choice = 0;
  uint8_t operation = 0;
  Bytes reply;
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  Bytes Take(size_t n) {
    n = std::min(n, size_ - at_);
    Bytes out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The line of the simulator's responder: what it sends goes into the reply being made.
class CollectingLine : public SimOutput {
 public:
  explicit CollectingLine(Bytes& out) : out_(out) {}
  void Send(const Bytes& bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void SendAfter(uint32_t, const Bytes& bytes) override { Send(bytes); }
  void SendSplit(const Bytes& bytes, size_t, uint32_t) override { Send(bytes); }
  uint32_t Now() const override { return 0; }

 private:
  Bytes& out_;
};

// Runs the pieces against an online device object of the model. answer gives the reply to
// a request (the piece's own, unless the seeds are made); nextPiece false ends the run.
void Run(size_t model, const std::function<bool(Piece&)>& nextPiece,
         const std::function<Bytes(const Bytes&, Piece&)>& answer) {
  HostStub& host = kivfuzz::Setup();
  FakeClock clock(100000);
  ScopedClock scopedClock(&clock);
  Piece piece;
  bool answerDue = false;
  auto owned = std::make_unique<FakePort>();
  FakePort* port = owned.get();
  port->SetOnWrite([&](const Bytes& bytes) {
    if (bytes == kProbe) {
      port->QueueInput(kProbeAnswer);
    } else if (answerDue) {
      port->QueueInput(answer(bytes, piece));
      answerDue = false;
    }
  });
  CCommObj link(std::move(owned));
  if (!link.DirectPresent()) std::abort();
  for (int i = 0; i < 3; ++i) {
    clock.Advance(kTickMs);
    link.ServiceLink();
  }
  const DeviceImage image(kKinds[model], kImageSeed);
  for (unsigned n = 0; n < DatabaseImage::kSize; ++n) link.Database().SetByte(n, image.Byte(n));
  link.Database().loaded = true;
  link.extendedDeviceType = kExtendedTypes[model];
  kivfuzz::NullSink sink;
  std::unique_ptr<CDevObj> device =
      CKivDoc::NewDevice(kivfuzz::kDeviceTypes[model], &sink, host.LanguageCode(), &link, true);
  if (!device) std::abort();
  for (int i = 0; i < 4; ++i) device->Poll();
  std::vector<uint16_t> ids;
  for (uint16_t id = 0; id <= 705; ++id) {
    if (device->GetParameter(id) != nullptr) ids.push_back(id);
  }
  // An asynchronous read writes its text when it ends: the strings outlive the device.
  std::list<std::string> texts;
  while (!ids.empty() && nextPiece(piece)) {
    const uint16_t id = ids[piece.choice % ids.size()];
    answerDue = true;
    std::string& text = texts.emplace_back();
    if (piece.operation & 1) {
      device->ReadParameterText(id, text, 0, 1);
      device->WriteParameterText(id, text, 0, 2);
    } else {
      device->ReadParameterText(id, text, 2, 3);
    }
    for (int tick = 0; tick < kTicksPerOperation; ++tick) {
      clock.Advance(kTickMs);
      link.ServiceLink();
      device->Poll();
      if (device->GetActivity() == 0 && link.GetState() == LINK_FREE) break;
    }
  }
  device.reset();
  host.messages.clear();
  host.log.clear();
  host.journal.clear();
}

void WriteSeeds(const std::string& folder) {
  for (size_t t = 0; t < kivfuzz::kDeviceTypeCount; ++t) {
    const uint16_t type = kivfuzz::kDeviceTypes[t];
    DeviceImage image(kKinds[t], kImageSeed);
    VelmorDevice velmor(image);
    DirectDeviceImage direct(image);
    SimResponder& responder = type == kVelmor ? static_cast<SimResponder&>(velmor) : direct;
    Bytes seed = {static_cast<uint8_t>(t)};
    int count = 0;
    Run(
        t,
        [&](Piece& piece) {
          piece.choice = static_cast<uint8_t>(count / 2);
          piece.operation = static_cast<uint8_t>(count % 2);
          piece.reply.clear();
          return count++ < 2 * 64;
        },
        [&](const Bytes& request, Piece& piece) {
          Bytes reply;
          CollectingLine line(reply);
          const Bytes now = responder.BytesArrived(request, line);
          reply.insert(reply.begin(), now.begin(), now.end());
          // A request the image has no row for gets a well-formed empty reply.
          if (reply.empty()) reply = DirectInterface::MakeReply(DirectInterface::kStatusOk, {});
          if (reply.size() > 255) reply.resize(255);
          seed.insert(seed.end(), {piece.choice, piece.operation, static_cast<uint8_t>(reply.size())});
          seed.insert(seed.end(), reply.begin(), reply.end());
          return reply;
        });
    kivfuzz::WriteFile(folder + std::to_string(type), seed.data(), seed.size());
  }
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivfuzz::DeviceInputFlags(argc, argv);
  kivfuzz::Setup();
  if (!kivfuzz::SeedFolder().empty()) WriteSeeds(kivfuzz::SeedFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16 * 1024) return 0;
  Input input(data, size);
  const size_t model = input.Byte() % kivfuzz::kDeviceTypeCount;
  Run(
      model,
      [&input](Piece& piece) {
        if (input.Empty()) return false;
        piece.choice = input.Byte();
        piece.operation = input.Byte();
        piece.reply = input.Take(input.Byte());
        return true;
      },
      [](const Bytes&, Piece& piece) { return piece.reply; });
  return 0;
}
