// Feeds arbitrary bytes to online device objects of every model as the transmitter's
// replies on the direct interface (the Velmor's own frames included): each request a
// parameter sends is answered by the next reply of the input. A reply of any shape may
// only end the operation with a result code; nothing may read outside the reply, loop for
// ever or crash.
//
// Input: the model (first byte), then one operation [parameter lo][parameter hi]
// [operation] (the parameter: a 16-bit index into the model's parameters, modulo their
// count; operation bit 0: write the value back to the device, else an asynchronous read),
// followed by the replies to the requests that operation sends, each [length n][n bytes].
// Only the first kMaxOperations operations and kMaxReplies replies of an input are used; a
// request with no reply left in the input goes unanswered and ends in the link's reply
// time-out (the fake clock jumps to it, since nothing else can arrive before it).
//
// Kept for the whole process, one set per model: the fake port, the link holding the
// simulator's database image, the online device object (polled until its values stand
// still), and what it stood at then: a copy of its values, each parameter's status, pending
// value and steps, the link's value cache, PV store and image. Before each input the clock
// goes back to its start, the link's flags and stores and the image are set back, and the
// parameters take back what they stood at (the value of each one the input changed, every
// one's steps; request and reply buffers zeroed where the input used them); an input that
// took the image away gets one more cycle of steps on it first. After each input every
// operation still running is run to its end unanswered, so that the link is free (a rig
// that does not get there is built afresh). An input thus behaves as on freshly built
// objects: KIV_FUZZ_CHECK_RESET=<folder> runs every file of the folder (in name order) on
// the kept objects and on objects built for it alone, and reports any difference in the
// frames sent, the replies, the operations' answers, the values, statuses and changed
// flags left, and the journal.
//
// With KIV_FUZZ_WRITE_SEEDS=<folder> the target answers the requests as the transmitter
// simulator does instead (the Velmor by its simulated device, the Tessel family as the
// simulator's direct Tessel target answers each piece), writes a seed of an asynchronous
// read of every parameter of every model and one of a write of each writable parameter's
// value, and exits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "platform/clock.h"
#include "platform/fake_port.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/sim/device_image.h"
#include "tests/sim/velmor_device.h"

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kProbe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
const Bytes kProbeAnswer = {0x05, 0x2A, 0x55};
constexpr uint64_t kStartMs = 100000;
constexpr uint32_t kTickMs = 165;
// The link's reply time-out on the direct interface: a request whose reply cannot complete
// any more is given up after it. The clock jumps by this much at once; should the link ever
// wait longer, the ticks that follow make up the rest.
constexpr uint32_t kReplyTimeoutMs = 5000;
// Bounds of one input's work: operations, replies, and service ticks of one operation.
constexpr int kMaxOperations = 1;
constexpr int kMaxReplies = 8;
constexpr int kTicksPerOperation = 64;
// Ticks allowed to run what is still running after an input to its end.
constexpr int kDrainTicks = 400;
// Polls of the set-up: enough for every value to stand still, and they leave the parameters
// at the read step of their cycle, so that a read's first request goes out at the first
// poll of the input.
constexpr int kSettlePolls = 18;
// Polls of one cycle of a parameter's steps (image, recompute, read, write).
constexpr int kCycleSteps = 4;
constexpr uint16_t kVelmor = 32010;
// The simulator's transmitter image behind each model (in the order of the type codes):
// its device kind and extended device type. The online device object reads its values from
// the image, as after an upload, so that its reads and writes go to the transmitter.
constexpr int kKinds[] = {1, 2, 3, 6, 4, 5, 7, 1};
constexpr uint8_t kExtendedTypes[] = {7, 7, 7, 7, 7, 7, 7, 16};
constexpr uint32_t kImageSeed = 11;

FakeClock& TheClock() {
  static FakeClock* clock = [] {
    auto* made = new FakeClock(kStartMs);
    SetClock(made);
    return made;
  }();
  return *clock;
}

// One operation of the input: which parameter, read or write.
struct Operation {
  uint16_t choice = 0;
  uint8_t operation = 0;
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

// Where an input's operations and replies come from, and what they did (for the check).
struct Script {
  // False ends the input.
  std::function<bool(Operation&)> nextOperation;
  // The reply to a request; false leaves it unanswered.
  std::function<bool(const Bytes& request, Bytes& reply)> answer;
  // When set, receives what the input did.
  std::ostringstream* trace = nullptr;
};

// A parameter's own members that no call of the program sets back to what they were: where
// it is in its cycle of steps and in its reading of the image, its status (a command's is
// not copied with the values), its pending value, and the request and reply buffers (a
// fresh device object has them zero, so a reply shorter than its parser reads shows zeros
// behind it, not the bytes of an earlier input's reply). The fuzzer reaches them through
// pointers to members formed in this derived class; nothing of the class is ever built.
struct StepMachine : CParameter {
  static constexpr uint16_t CParameter::*kPhase = &StepMachine::m_stepPhase;
  static constexpr ParmFrame CParameter::*kRequest = &StepMachine::m_request;
  static constexpr ParmFrame CParameter::*kReply = &StepMachine::m_reply;
  static constexpr std::string CParameter::*kPendingText = &StepMachine::m_pendingText;
  static constexpr double CParameter::*kPendingNumber = &StepMachine::m_pendingNumber;
  static constexpr int16_t CParameter::*kPendingChoice = &StepMachine::m_pendingChoice;
  static constexpr ParmFlags CParameter::*kPendingFlags = &StepMachine::m_pendingFlags;
  static constexpr uint16_t CParameter::*kUploadPhase = &StepMachine::m_uploadPhase;
  static constexpr uint16_t CParameter::*kStatus = &StepMachine::m_status;
};

void TraceBytes(std::ostringstream& out, const Bytes& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  for (uint8_t b : bytes) out << kHex[b >> 4] << kHex[b & 15];
}

// The objects of one model: port, link, online device object and the copy of its values.
class Rig {
 public:
  explicit Rig(size_t model) : model_(model), image_(kKinds[model], kImageSeed) {
    HostStub& host = kivfuzz::Setup();
    FakeClock& clock = TheClock();
    clock.Set(kStartMs);
    auto owned = std::make_unique<FakePort>();
    port_ = owned.get();
    port_->SetOnWrite([this](const Bytes& bytes) { Written(bytes); });
    link_ = std::make_unique<CCommObj>(std::move(owned));
    if (!link_->DirectPresent()) std::abort();
    for (int i = 0; i < 3; ++i) {
      clock.Advance(kTickMs);
      link_->ServiceLink();
    }
    for (unsigned n = 0; n < DatabaseImage::kSize; ++n) {
      link_->Database().SetByte(n, image_.Byte(n));
    }
    link_->Database().loaded = true;
    link_->extendedDeviceType = kExtendedTypes[model];
    const uint16_t type = kivfuzz::kDeviceTypes[model];
    device_ = CKivDoc::NewDevice(type, &sink_, host.LanguageCode(), link_.get(), true);
    if (!device_) std::abort();
    // The parameters read the image and work out what depends on what read before them:
    // polls until the values stand still.
    for (int i = 0; i < kSettlePolls; ++i) device_->Poll();
    // Nothing counts as changed before the input.
    for (CParameter* parameter : device_->Parameters()) parameter->GetStatus(1);
    // The values as read from the image, the link's flags and stores as they stand now.
    copy_ = kivfuzz::NewDevice(type, nullptr);
    if (!copy_) std::abort();
    copy_->CopyValuesFrom(*device_);
    auto from = copy_->Parameters().begin();
    for (CParameter* parameter : device_->Parameters()) {
      pairs_.push_back({parameter, *from++});
      Saved saved;
      saved.phase = parameter->*StepMachine::kPhase;
      saved.upload = parameter->*StepMachine::kUploadPhase;
      saved.status = parameter->*StepMachine::kStatus;
      saved.text = parameter->*StepMachine::kPendingText;
      saved.number = parameter->*StepMachine::kPendingNumber;
      saved.choice = parameter->*StepMachine::kPendingChoice;
      saved.flags = parameter->*StepMachine::kPendingFlags;
      saved_.push_back(saved);
    }
    database_ = link_->Database();
    pv_ = link_->Pv();
    for (uint16_t id = 0; id < parm_id::kTableSize; ++id) {
      if (device_->GetParameter(id) != nullptr) ids_.push_back(id);
    }
    // The parameters keep values in the link's cache under their own ids.
    for (uint16_t id : ids_) {
      Cached entry;
      entry.id = id;
      link_->GetCachedText(&entry.text, &entry.status, id);
      link_->GetCachedNumber(&entry.number, &entry.status, id);
      link_->GetCachedChoice(&entry.choice, &entry.status, id);
      cache_.push_back(entry);
    }
    port_->ClearWritten();
  }

  const std::vector<uint16_t>& Ids() const { return ids_; }
  bool Writable(uint16_t id) const { return device_->IsWritable(id); }
  bool Broken() const { return broken_; }

  // Runs one input's operations.
  void Run(const Script& script) {
    Reset();
    for (std::string& text : texts_) text.clear();
    script_ = &script;
    FakeClock& clock = TheClock();
    std::ostringstream* trace = script.trace;
    Operation op;
    for (int n = 0; n < kMaxOperations && !ids_.empty() && script.nextOperation(op); ++n) {
      const uint16_t id = ids_[op.choice % ids_.size()];
      operated_[n] = id;
      std::string& text = texts_[n];
      DeviceResult read = 0;
      DeviceResult written = 0;
      if (op.operation & 1) {
        read = device_->ReadParameterText(id, text, 0, 1);
        written = device_->WriteParameterText(id, text, 0, 2);
      } else {
        read = device_->ReadParameterText(id, text, 2, 3);
      }
      int ticks = 0;
      for (; ticks < kTicksPerOperation && !Idle(); ++ticks) Tick(clock);
      if (trace) {
        *trace << " op " << id << '/' << int(op.operation & 1) << " -> " << read << ' ' << written
               << (Idle() ? "" : " busy");
      }
    }
    script_ = nullptr;
    Drain(clock);
    // Nothing of the input stays allocated (libFuzzer takes an input that leaves more blocks
    // than it found for a leak and checks it again), and the port's record does not grow
    // for the whole run.
    port_->ClearWritten();
    port_->ClearPurgeCalls();
    if (trace) {
      std::string value;
      for (CParameter* parameter : device_->Parameters()) {
        value.clear();
        const DeviceResult r = parameter->GetValueText(value, 0);
        *trace << "\n  " << parameter->GetName() << ' ' << parameter->GetId() << ' '
               << parameter->GetStatus(0) << ' ' << r << " [" << value << ']';
      }
      for (const std::string& text : texts_) *trace << "\n  text [" << text << ']';
      *trace << "\n  journal " << kivfuzz::Setup().journal.size();
      for (const auto& entry : kivfuzz::Setup().journal) {
        *trace << ' ' << entry.parameterId << ':' << entry.status;
      }
      *trace << "\n";
    }
    HostStub& host = kivfuzz::Setup();
    host.messages.clear();
    host.log.clear();
    host.journal.clear();
  }

 private:
  bool Idle() const { return device_->GetActivity() == 0 && link_->GetState() == LINK_FREE; }

  void Tick(FakeClock& clock) {
    clock.Advance(kTickMs);
    link_->ServiceLink();
    device_->Poll();
    // A request is out and every byte of its reply has been taken in without completing it
    // (or none came): nothing more arrives, the reply time-out is all that can end it.
    if (link_->GetState() == LINK_SENT && port_->PendingInput() == 0) {
      clock.Advance(kReplyTimeoutMs);
    }
  }

  // Runs what is still running to its end, unanswered. A rig that cannot get there is
  // built afresh for the next input.
  void Drain(FakeClock& clock) {
    for (int tick = 0; tick < kDrainTicks && !Idle(); ++tick) Tick(clock);
    if (!Idle()) broken_ = true;
    unloaded_ = !link_->IsDatabaseLoaded();
  }

  void Reset() {
    TheClock().Set(kStartMs);
    // Nothing the far side sent is left waiting on the port.
    port_->Purge(kPurgeRxClear);
    port_->ClearPurgeCalls();
    port_->ClearWritten();
    RestoreLink();
    if (unloaded_) {
      // The input took the image away (an upload, a download): parameters that keep notes
      // of their own on the way to their value (a cache checked once) start over on it. One
      // cycle of steps on the image brings them where the settled object stands.
      RestoreParameters();
      for (int i = 0; i < kCycleSteps; ++i) device_->Poll();
      RestoreLink();
      unloaded_ = false;
    }
    RestoreParameters();
    operated_[0] = operated_[1] = parm_id::kNone;
  }

  void RestoreLink() {
    link_->Database() = database_;
    link_->Pv() = pv_;
    link_->downloadActive = false;
    link_->boxChecksEnabled = true;
    link_->pvMonitor = false;
    link_->longPostDownloadWait = false;
    link_->shortPostDownloadWait = false;
    link_->quietAsked = false;
    link_->extra2000 = false;
    link_->extra10000 = false;
    link_->pollGate = false;
    link_->lastReceiveTick = 0;
    link_->emptyReadCount = 0;
    link_->deviceBusyRetries = 0;
    link_->extendedDeviceType = kExtendedTypes[model_];
    link_->GetSequenceState(true);
    for (const Cached& entry : cache_) {
      short status = 0;
      double number = 0;
      short choice = 0;
      link_->GetCachedNumber(&number, &status, entry.id);
      link_->GetCachedChoice(&choice, &status, entry.id);
      link_->GetCachedText(&cachedText_, &status, entry.id);
      const bool sameNumber =
          number == entry.number || (std::isnan(number) && std::isnan(entry.number));
      if (status == entry.status && choice == entry.choice && sameNumber && cachedText_ == entry.text) {
        continue;
      }
      link_->SetCachedText(entry.text, entry.status, entry.id);
      link_->SetCachedNumber(entry.number, entry.status, entry.id);
      link_->SetCachedChoice(entry.choice, entry.status, entry.id);
    }
  }

  // Every parameter goes back to the step of its cycle it stood at, as the parameters of a
  // fresh object do: some re-read the image or recompute on a step of their own. A
  // parameter whose value changed was told so (its changed flag, cleared here), changed
  // its status or ran the operation: it takes the value, status and pending value it had
  // (CDevObj::CopyValuesFrom would copy every value, but leaves a command's status).
  void RestoreParameters() {
    for (size_t i = 0; i < pairs_.size(); ++i) {
      auto [parameter, copy] = pairs_[i];
      const Saved& saved = saved_[i];
      parameter->*StepMachine::kPhase = saved.phase;
      parameter->*StepMachine::kUploadPhase = saved.upload;
      const uint16_t id = parameter->GetId();
      const bool operated = id == operated_[0] || id == operated_[1];
      const bool changed = (parameter->GetStatus(1) & PARM_CHANGED) != 0;
      if (changed || parameter->GetStatusRaw() != saved.status || operated) {
        parameter->CopyValue(*copy);
        parameter->*StepMachine::kStatus = saved.status;
        parameter->*StepMachine::kPendingText = saved.text;
        parameter->*StepMachine::kPendingNumber = saved.number;
        parameter->*StepMachine::kPendingChoice = saved.choice;
        parameter->*StepMachine::kPendingFlags = saved.flags;
      }
      if (operated) {
        (parameter->*StepMachine::kRequest).fill(0);
        (parameter->*StepMachine::kReply).fill(0);
      }
    }
  }

  void Written(const Bytes& bytes) {
    if (bytes == kProbe) {
      port_->QueueInput(kProbeAnswer);
      return;
    }
    if (script_ == nullptr) return;
    Bytes reply;
    const bool answered = script_->answer(bytes, reply);
    if (answered) port_->QueueInput(reply);
    if (std::ostringstream* trace = script_->trace) {
      *trace << "\n  > ";
      TraceBytes(*trace, bytes);
      if (answered) {
        *trace << " < ";
        TraceBytes(*trace, reply);
      }
    }
  }

  size_t model_;
  DeviceImage image_;
  kivfuzz::NullSink sink_;
  FakePort* port_ = nullptr;
  std::unique_ptr<CCommObj> link_;
  std::unique_ptr<CDevObj> device_;
  std::unique_ptr<CDevObj> copy_;
  DatabaseImage database_;
  PvStore pv_;
  std::vector<uint16_t> ids_;
  struct Cached {
    uint16_t id = 0;
    std::string text;
    double number = 0;
    short choice = 0;
    short status = 0;
  };
  std::vector<Cached> cache_;
  std::string cachedText_;
  // The destinations of the asynchronous reads: they outlive every operation.
  std::string texts_[kMaxOperations];
  // The parameters the input's operations ran on (parm_id::kNone: none).
  uint16_t operated_[2] = {parm_id::kNone, parm_id::kNone};
  static_assert(kMaxOperations <= 2);
  // Each parameter of the device object and its counterpart in the copy.
  std::vector<std::pair<CParameter*, CParameter*>> pairs_;
  // What each parameter's step machine stood at when the copy was taken: the step of its
  // cycle, of its reading of the image, its status and pending value.
  struct Saved {
    uint16_t phase = 0;
    uint16_t upload = 0;
    uint16_t status = 0;
    std::string text;
    double number = 0;
    int16_t choice = 0;
    ParmFlags flags{};
  };
  std::vector<Saved> saved_;
  // The input took the database image away.
  bool unloaded_ = false;
  const Script* script_ = nullptr;
  bool broken_ = false;
};

Rig& KeptRig(size_t model) {
  static std::unique_ptr<Rig> rigs[kivfuzz::kDeviceTypeCount];
  std::unique_ptr<Rig>& rig = rigs[model];
  if (!rig || rig->Broken()) {
    rig.reset();
    rig = std::make_unique<Rig>(model);
  }
  return *rig;
}

// The script of a fuzz input: operations and replies from the bytes after the model byte.
Script InputScript(Input& input) {
  auto replies = std::make_shared<int>(0);
  Script script;
  script.nextOperation = [&input](Operation& op) {
    if (input.Empty()) return false;
    op.choice = input.Byte();
    op.choice = static_cast<uint16_t>(op.choice | input.Byte() << 8);
    op.operation = input.Byte();
    return true;
  };
  script.answer = [&input, replies](const Bytes&, Bytes& reply) {
    if (input.Empty() || *replies >= kMaxReplies) return false;
    ++*replies;
    reply = input.Take(input.Byte());
    return true;
  };
  return script;
}

void RunInput(Rig& rig, const uint8_t* data, size_t size, std::ostringstream* trace) {
  Input input(data + 1, size - 1);
  Script script = InputScript(input);
  script.trace = trace;
  rig.Run(script);
}

// The simulator's answer to a request on the direct interface: the Velmor's simulated
// device answers from its image; a Tessel-family transmitter answers each piece it is sent
// [10][length][00][sum], as the simulator's direct Tessel target does by default.
class SimAnswer {
 public:
  explicit SimAnswer(size_t model) : image_(kKinds[model], kImageSeed), velmor_(image_) {
    velmor_used_ = kivfuzz::kDeviceTypes[model] == kVelmor;
  }
  Bytes Answer(const Bytes& request) {
    if (!velmor_used_) return DirectInterface::MakeReply(DirectInterface::kStatusOk, {0x00});
    class Line : public SimOutput {
     public:
      explicit Line(Bytes& out) : out_(out) {}
      void Send(const Bytes& bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
      void SendAfter(uint32_t, const Bytes& bytes) override { Send(bytes); }
      void SendSplit(const Bytes& bytes, size_t, uint32_t) override { Send(bytes); }
      uint32_t Now() const override { return 0; }

     private:
      Bytes& out_;
    };
    Bytes later;
    Line line(later);
    Bytes reply = velmor_.BytesArrived(request, line);
    reply.insert(reply.end(), later.begin(), later.end());
    if (reply.empty()) reply = DirectInterface::MakeReply(DirectInterface::kStatusOk, {});
    if (reply.size() > 255) reply.resize(255);
    return reply;
  }

 private:
  DeviceImage image_;
  VelmorDevice velmor_;
  bool velmor_used_ = false;
};

void WriteSeeds(const std::string& folder) {
  for (size_t t = 0; t < kivfuzz::kDeviceTypeCount; ++t) {
    const uint16_t type = kivfuzz::kDeviceTypes[t];
    const std::vector<uint16_t> ids = KeptRig(t).Ids();
    for (size_t index = 0; index < ids.size(); ++index) {
      const uint16_t id = ids[index];
      Rig& rig = KeptRig(t);
      // A read of every parameter, and a write of every one that can be written.
      for (uint8_t operation = 0; operation < 2; ++operation) {
        if (operation == 1 && !rig.Writable(id)) continue;
        SimAnswer sim(t);
        Bytes seed = {static_cast<uint8_t>(t), static_cast<uint8_t>(index),
                      static_cast<uint8_t>(index >> 8), operation};
        bool given = false;
        Script script;
        script.nextOperation = [&](Operation& op) {
          if (given) return false;
          given = true;
          op.choice = static_cast<uint16_t>(index);
          op.operation = operation;
          return true;
        };
        int replies = 0;
        script.answer = [&](const Bytes& request, Bytes& reply) {
          if (replies >= kMaxReplies) return false;
          ++replies;
          reply = sim.Answer(request);
          seed.push_back(static_cast<uint8_t>(reply.size()));
          seed.insert(seed.end(), reply.begin(), reply.end());
          return true;
        };
        rig.Run(script);
        const std::string name =
            std::to_string(type) + "_" + std::to_string(id) + (operation ? "_write" : "_read");
        kivfuzz::WriteFile(folder + name, seed.data(), seed.size());
      }
    }
  }
  std::exit(0);
}

// Runs every file of the folder on the kept objects (one after the other, each behind all
// the others) and on objects built for it alone, and reports the files whose runs differ.
void CheckReset(const std::string& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Bytes> inputs;
  std::vector<std::string> names;
  for (const std::filesystem::path& path : paths) {
    std::ifstream file(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty() || bytes.size() > 16 * 1024) continue;
    inputs.push_back(std::move(bytes));
    names.push_back(path.filename().string());
  }
  int differ = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Bytes& in = inputs[i];
    const size_t model = in[0] % kivfuzz::kDeviceTypeCount;
    std::ostringstream kept;
    RunInput(KeptRig(model), in.data(), in.size(), &kept);
    std::ostringstream fresh;
    {
      Rig rig(model);
      RunInput(rig, in.data(), in.size(), &fresh);
    }
    if (kept.str() != fresh.str()) {
      ++differ;
      std::fprintf(stderr, "DIFFERS: %s\n--- kept:%s\n--- fresh:%s\n", names[i].c_str(),
                   kept.str().c_str(), fresh.str().c_str());
    }
  }
  std::fprintf(stderr, "reset check: %zu inputs, %d differ\n", inputs.size(), differ);
  std::exit(differ == 0 ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  TheClock();
  kivfuzz::StartDeviceTarget(argc, argv, WriteSeeds);
  if (const char* folder = std::getenv("KIV_FUZZ_CHECK_RESET")) CheckReset(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16 * 1024) return 0;
  RunInput(KeptRig(data[0] % kivfuzz::kDeviceTypeCount), data, size, nullptr);
  return 0;
}
