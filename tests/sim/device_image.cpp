/*
 * Answers a transmitter's item requests from a 512-byte image through the kind's item rows. A
 * request picks a row by its exact bytes, the row's placements gather masked image bits into data
 * bytes, and the box or direct reply wraps them with a status. Writes come back through
 * StoreAnswer, SetBytes and StoreFirstBlockWrite, and Normalise folds every row's answer back into
 * the image so that bytes shared by several rows agree. One mutex guards the image, the scripts
 * and the request log; DataForLocked and Apply expect it already held, while Normalise takes it
 * itself, so callers must release it first.
 */
#include "tests/sim/device_image.h"

#include <random>
#include <span>

#include "tests/sim/plausible_image.h"

using device_kinds::Item;
using device_kinds::Placement;

namespace {

// Kind 7 sits behind the direct interface, so it gets no box first or second block rows. Row order
// matters: RowFor returns the first match, and Normalise applies rows in this order, so a later
// row overwrites an earlier one.
std::vector<const Item*> RowsOf(int kind) {
  std::vector<const Item*> rows;
  if (kind != 7) {
    rows.push_back(&device_kinds::kFirstBlock);
    rows.push_back(&device_kinds::kSecondBlock);
  }
  for (const Item& item : device_kinds::ItemsOf(kind)) rows.push_back(&item);
  return rows;
}

// Only an exact match of length and bytes counts. Rows with requestLength 0 never match, and
// Normalise skips them.
bool Matches(const Item& row, const DeviceImage::Bytes& request) {
  return row.requestLength > 0 && request.size() == row.requestLength &&
         std::equal(request.begin(), request.end(), row.request);
}

// A box reply length includes the status and the checksum that BoxReply adds, so a replyLength of
// 10 leaves 8 data bytes. For kind 7 the whole length is data.
size_t DataCount(const Item& row, int kind) {
  return kind == 7 ? row.replyLength : static_cast<size_t>(row.replyLength - 2);
}

// The checksum covers the status and the data. For example, {0x00, 0x12, 0x34} gives 0x26.
uint8_t XorOf(const DeviceImage::Bytes& bytes) {
  uint8_t x = 0;
  for (uint8_t b : bytes) x ^= b;
  return x;
}

}  // namespace

DeviceImage::DeviceImage(int kind) : kind_(kind) {
  FillPlausibleImage(kind, image_);
  Identify();
}

// The same seed always gives the same image. Each draw keeps only its low byte.
DeviceImage::DeviceImage(int kind, uint32_t seed) : kind_(kind) {
  std::mt19937 random(seed);
  for (uint8_t& b : image_) b = static_cast<uint8_t>(random());
  Identify();
}

// Forces the bits in bytes 21 and 49 that identify the kind. Kinds 4 and 5 differ only by byte 18:
// kind 5 sets it to 0x77, and kind 4 moves it off 0x77.
void DeviceImage::Identify() {
  switch (kind_) {
    case 1:
      image_[21] &= 0x7F;
      image_[256] &= static_cast<uint8_t>(~0x04);  // the hardware item lets the list go on
      break;
    case 2: image_[21] |= 0xC0; image_[49] &= 0xF0; break;
    case 3: image_[21] |= 0xC0; image_[49] = (image_[49] & 0xF0) | 6; break;
    case 4:
      image_[21] |= 0xC0;
      image_[49] = (image_[49] & 0xF0) | 1;
      if (image_[18] == 0x77) image_[18] = 0x78;
      break;
    case 5: image_[21] |= 0xC0; image_[49] = (image_[49] & 0xF0) | 1; image_[18] = 0x77; break;
    case 6: image_[21] |= 0xC0; image_[49] = (image_[49] & 0xF0) | 13; break;
    case 7: image_[17] = static_cast<uint8_t>(image_[17] % 0x30); break;  // type nibble 0-2
    default: break;
  }
  // The transmitter's status byte (image 254) reports no fault.
  image_[254] &= 0x8F;
  // This runs last so that the forced identification and status bits spread to every row that
  // reads the same bytes.
  Normalise();
}

// The index wraps modulo 512, so 513 reads byte 1 instead of failing.
uint8_t DeviceImage::Byte(unsigned n) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return image_[n % 512];
}

void DeviceImage::SetByte(unsigned n, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  image_[n % 512] = value;
}

// The copy stops at the end of the request, and image indexes wrap at 512. With keepFillers, a
// request byte of 0xFF skips its image byte but still advances both positions.
void DeviceImage::SetBytes(unsigned at, const Bytes& request, size_t from, size_t count, bool keepFillers) {
  constexpr uint8_t kFiller = 0xFF;
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < count && from + i < request.size(); ++i) {
    if (keepFillers && request[from + i] == kFiller) continue;
    image_[(at + i) % 512] = request[from + i];
  }
}

// Request byte 0 chooses where the write lands, and the payload starts at request byte 1. A
// shorter request writes only the bytes it holds.
bool DeviceImage::StoreFirstBlockWrite(const Bytes& request) {
  if (request.empty()) return false;
  switch (request[0]) {
    case 0x41: SetBytes(1, request, 1, 8); return true;
    case 0x11: SetBytes(9, request, 1, 6); return true;
    case 0x31: SetBytes(15, request, 1, 1); return true;
    default: return false;
  }
}

namespace {
// Image byte 32: bit 2 Tessel communication, bit 4 six-byte messages.
constexpr unsigned kModes = 32;
constexpr uint8_t kTessel = 0x04;
constexpr uint8_t kSixBytes = 0x10;
}  // namespace

// Analog clears only the Tessel bit and leaves the six-byte bit; BoxMode ignores that bit while
// Tessel is off. The lock is released before Normalise because Normalise locks the same
// non-recursive mutex.
void DeviceImage::MatchBoxMode(InterfaceBox::Mode mode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uint8_t& modes = image_[kModes];
    switch (mode) {
      case InterfaceBox::Mode::Analog: modes &= static_cast<uint8_t>(~kTessel); break;
      case InterfaceBox::Mode::Tessel4: modes = static_cast<uint8_t>((modes | kTessel) & ~kSixBytes); break;
      case InterfaceBox::Mode::Tessel6: modes |= kTessel | kSixBytes; break;
    }
  }
  Normalise();
}

// For example, 0x14 reads as Tessel6, 0x04 as Tessel4, and 0x10 as Analog.
InterfaceBox::Mode DeviceImage::BoxMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint8_t modes = image_[kModes];
  if ((modes & kTessel) == 0) return InterfaceBox::Mode::Analog;
  return (modes & kSixBytes) != 0 ? InterfaceBox::Mode::Tessel6 : InterfaceBox::Mode::Tessel4;
}

void DeviceImage::SetExtendedType(uint8_t type) {
  std::lock_guard<std::mutex> lock(mutex_);
  extendedType_ = type;
}

uint8_t DeviceImage::ExtendedType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return extendedType_;
}

namespace {

// The image bytes of a kind's sensors and the limits they bring: the sensor and coded
// limit byte (21), the upper and lower range limit of PV1 (50-52, 56-58), the temperature
// sensor's code (59), and the multivariable transmitter's limits of PV2 and PV3 (212-217,
// 245-250).
struct ByteRun {
  unsigned first;
  unsigned count;
};
constexpr ByteRun kPressureSensor[] = {{21, 1}, {50, 3}, {56, 3}};
constexpr ByteRun kTemperatureSensor[] = {{21, 1}, {50, 3}, {56, 3}, {59, 1}};
constexpr ByteRun kMultivariableSensors[] = {{21, 1}, {50, 3}, {56, 3}, {59, 1}, {212, 6}, {245, 6}};

// Kinds 4 to 7 have no sensor runs, so nothing is copied for them.
std::span<const ByteRun> SensorBytesOf(int kind) {
  switch (kind) {
    case 1: return kPressureSensor;
    case 2: return kTemperatureSensor;
    case 3: return kMultivariableSensors;
    default: return {};
  }
}

}  // namespace

// ExtendedType takes the mutex itself, so it is called before the lock. The plausible image is
// built unlocked and only the sensor runs are copied over; Normalise then spreads them after the
// lock is released.
void DeviceImage::FitPlausibleSensors() {
  std::array<uint8_t, 512> plausible{};
  FillPlausibleImage(kind_, plausible, ExtendedType());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ByteRun& run : SensorBytesOf(kind_)) {
      for (unsigned i = 0; i < run.count; ++i) image_[run.first + i] = plausible[run.first + i];
    }
  }
  Normalise();
}

const Item* DeviceImage::RowFor(const Bytes& request) const {
  for (const Item* row : RowsOf(kind_)) {
    if (Matches(*row, request)) return row;
  }
  return nullptr;
}

// The caller must hold the mutex. An unknown request yields empty data. The extended type row
// answers only the stored type in byte 0. Otherwise each placement ORs masked image bits into data
// byte k, so several placements can build one byte. For example, image 0x36 with mask 0x0F adds
// 0x06. A negative k, which marks the status, and a k past the data are skipped.
DeviceImage::Bytes DeviceImage::DataForLocked(const Bytes& request) const {
  const Item* row = RowFor(request);
  if (row == nullptr) return {};
  Bytes data(DataCount(*row, kind_), 0);
  if (row->special == device_kinds::Special::ExtendedType) {
    if (!data.empty()) data[0] = extendedType_;
    return data;
  }
  for (const Placement& p : row->places) {
    for (int i = 0; i < p.count; ++i) {
      const int k = p.data + i;
      if (k < 0 || static_cast<size_t>(k) >= data.size()) continue;
      data[static_cast<size_t>(k)] |= image_[p.image + i] & p.mask;
    }
  }
  return data;
}

// Only the masked bits are replaced, and the image bits outside the mask stay. For example, byte
// 0xA5 with mask 0x0F and data 0x3C becomes 0xAC. Status placements (negative k) stay untouched,
// and Normalise is not run.
bool DeviceImage::StoreAnswer(const Bytes& request, const Bytes& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Item* row = RowFor(request);
  if (row == nullptr) return false;
  // The inverse of DataForLocked: the answer's byte k is built from the bits of the mask.
  for (const Placement& p : row->places) {
    for (int i = 0; i < p.count; ++i) {
      const int k = p.data + i;
      if (k < 0 || static_cast<size_t>(k) >= data.size()) continue;
      uint8_t& byte = image_[p.image + i];
      byte = static_cast<uint8_t>((byte & ~p.mask) | (data[static_cast<size_t>(k)] & p.mask));
    }
  }
  return true;
}

DeviceImage::Bytes DeviceImage::DataFor(const Bytes& request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return DataForLocked(request);
}

// The caller must hold the mutex. Negative k takes the status byte. Without orInto the whole image
// byte becomes the masked value, so bits outside the mask are cleared; with orInto those bits are
// kept.
void DeviceImage::Apply(const Item& row, const Bytes& data, uint8_t status) {
  for (const Placement& p : row.places) {
    for (int i = 0; i < p.count; ++i) {
      const int k = p.data + i;
      const uint8_t source = k < 0 ? status : data[static_cast<size_t>(k)];
      uint8_t value = source & p.mask;
      if (p.orInto) value |= image_[p.image + i];
      image_[p.image + i] = value;
    }
  }
}

// All answers are taken from the same image state before any is applied, so the row order cannot
// feed one pass's writes into the same pass's reads. Passes repeat until nothing changes, but stop
// after four even if the image still changes.
void DeviceImage::Normalise() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int pass = 0; pass < 4; ++pass) {
    const std::array<uint8_t, 512> before = image_;
    std::vector<Bytes> answers;
    const std::vector<const Item*> rows = RowsOf(kind_);
    for (const Item* row : rows) {
      answers.push_back(DataForLocked(Bytes(row->request, row->request + row->requestLength)));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->requestLength > 0) Apply(*rows[i], answers[i], image_[254]);
    }
    if (before == image_) return;
  }
}

// Every request is logged with its tick, even one that goes unanswered. Only the first block
// carries the image's status byte; other rows answer 0. A nonzero StatusFor script overrides that
// status, and a pending busy count overrides both and uses up one answer. The data is still sent
// with either status.
std::optional<DeviceImage::Bytes> DeviceImage::BoxReply(const Bytes& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.emplace_back(request, clock_ ? clock_->Tick() : 0);
  const Item* row = RowFor(request);
  if (row == nullptr || silent_[request]) return std::nullopt;
  Bytes data = DataForLocked(request);
  uint8_t status = row == &device_kinds::kFirstBlock ? image_[254] : 0x00;
  if (auto it = status_.find(request); it != status_.end() && it->second != 0) status = it->second;
  if (auto it = busy_.find(request); it != busy_.end() && it->second > 0) {
    --it->second;
    status = kStatusBusy;
  }
  Bytes reply = {status};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(XorOf(reply));
  return reply;
}

// Request {00} streams image bytes 1 to 253, and {B0 02} streams the second block. The leading
// message counts the indexes plus the header and the end mark: the first stream gives 253 + 2 =
// 255. Index FF marks the end.
DeviceImage::Bytes DeviceImage::StreamFor(const Bytes& request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int first = 0;
  int last = 0;
  if (request == Bytes{0x00}) {
    first = 1;
    last = kStreamLastIndex;
  } else if (request == Bytes{0xB0, 0x02}) {
    first = device_kinds::kSecondBlockFirst;
    last = first + device_kinds::kSecondBlockCount - 1;
  } else {
    return {};
  }
  Bytes stream;
  auto message = [&stream](uint8_t index, uint8_t value) {
    const Bytes m = InterfaceBox::MakeUnsolicited({0x11, 0x22, 0x33, 0x44, index, value});
    stream.insert(stream.end(), m.begin(), m.end());
  };
  message(0, static_cast<uint8_t>(last - first + 1 + 2));
  for (int i = first; i <= last; ++i) message(static_cast<uint8_t>(i), image_[i]);
  message(0xFF, 0);
  return stream;
}

// Busy counts are not used here; only the StatusFor and NoAnswer scripts affect direct replies.
std::optional<DeviceImage::Bytes> DeviceImage::DirectReply(const Bytes& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.emplace_back(frame, clock_ ? clock_->Tick() : 0);
  const Item* row = RowFor(frame);
  if (row == nullptr || silent_[frame]) return std::nullopt;
  uint8_t status = DirectInterface::kStatusOk;
  if (auto it = status_.find(frame); it != status_.end() && it->second != 0) status = it->second;
  return DirectInterface::MakeReply(status, DataForLocked(frame));
}

// Replaces any count left from earlier.
void DeviceImage::BusyTimes(const Bytes& request, int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  busy_[request] = n;
}

void DeviceImage::StatusFor(const Bytes& request, uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_[request] = status;
}

// There is no undo: this request then stays unanswered on both the box and the direct path.
void DeviceImage::NoAnswer(const Bytes& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_[request] = true;
}

std::vector<std::pair<DeviceImage::Bytes, uint32_t>> DeviceImage::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// The clock is set under the lock because BoxReply reads it. The box keeps callbacks that point at
// this image, so the image must outlive any call through them.
void DeviceImage::Attach(InterfaceBox& box, Clock* clock) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock;
  }
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
  box.SetStream([this](const Bytes& request) { return StreamFor(request); });
}

// An unanswered frame comes back as an empty reply.
std::vector<uint8_t> DirectDeviceImage::AnswerFrame(const std::vector<uint8_t>& frame) {
  std::optional<DeviceImage::Bytes> reply = image_.DirectReply(frame);
  return reply ? *reply : std::vector<uint8_t>{};
}
