/*
 * Answers a simulated transmitter's live reads, loop-test commands and generic-table requests from
 * a DeviceImage plus a small mutable state guarded by one mutex. BoxReply is the box entry: it
 * tries the generic table, then Set and Clear Output, then the trims, then the value reads, and
 * returns nothing when none matches so its caller can answer some other way; DirectValue serves
 * the direct interface. Each value has its own step counter in steps_, advanced by Next through
 * RampAt, so reading one value never moves another's ramp.
 */
#include "tests/sim/live_values.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// The values' ramps, one for each value.
enum Channel : unsigned {
  // A PV index 0-3 is added to kPvOutput or kPvInput, so PV3's output (index 2) uses channel 2 and
  // its input channel 6.
  kPvOutput = 0,    // PV1-PV4: 0-3
  kPvInput = 4,     // PV1-PV4: 4-7
  // B0 00 and F0 51 use separate channels, so each temperature starts its own ramp at 22 degrees.
  kSensorTemp = 8,
  kSensorTemp2 = 9,
  kDirectInput = 10,
  kDirectCjt = 11,
  kDirectOutput = 12,
  kDirectCurrent = 13,
  // A channel of its own, so the extremes read does not advance PV1 Input's ramp.
  kPvExtremes = 14,
};

// RampAt climbs for 30 steps and falls for 30, so its period is 60 reads.
constexpr unsigned kRampSteps = 30;  // 20 % to 80 % in steps of 2 %
constexpr double kRampLow = 0.2;
constexpr double kRampStep = 0.02;
constexpr double kRoomTemp = 20.0;
constexpr double kRoomTempSpan = 10.0;
// Added before each totalizer read is answered, so from 12345 the first read gives 12382.
constexpr unsigned kCountsPerRead = 37;

// Image bytes of the first PV's range (three-byte fractions of the upper range limit).
constexpr unsigned kImageLrv = 9;
constexpr unsigned kImageSpan = 12;
// The multivariable meter's (kind 6) PV2-PV4 LRVs and spans, PV by PV (three-byte fractions
// of each PV's upper range limit).
constexpr int kMultivariableKind = 6;
// PV3's and PV4's values follow at three-byte steps: LRVs at 230 and 233, spans at 239 and 242.
constexpr unsigned kImagePv2Lrv = 227;
constexpr unsigned kImagePv2Span = 236;
// Set Output and Clear Output: PV1's commands, and the PV-indexed ones with the sub-address
// of PV2-PV4 (0x21-0x23) after the command byte.
constexpr uint8_t kSetOutput = 0x86;
constexpr uint8_t kClearOutput = 0x87;
constexpr uint8_t kSetOutputPv = 0xF6;
constexpr uint8_t kClearOutputPv = 0xF7;
constexpr uint8_t kOutputSubPv2 = 0x21;
// The output trims: the command's high nibble names the point (C the 0 % point, D the
// 100 % point), its low nibble the change (1 a jump by the count after it, 2 one step up,
// 3 one step down).
constexpr uint8_t kTrimZeroPoint = 0xC;
constexpr uint8_t kTrimFullPoint = 0xD;
constexpr uint8_t kTrimJump = 1;
constexpr uint8_t kTrimUp = 2;
constexpr uint8_t kTrimDown = 3;
// The direct device's URV and LRV (singles, degrees).
constexpr unsigned kImageDirectUrv = 288;
constexpr unsigned kImageDirectLrv = 292;

// Reply's checksum: the XOR of the status and every data byte, so a reply with no data has
// checksum 0.
uint8_t XorOf(const std::vector<uint8_t>& bytes) {
  uint8_t x = 0;
  for (uint8_t b : bytes) x ^= b;
  return x;
}

// Inverse of DeviceNumber: bit 7 of byte 0 is the sign, its low seven bits the exponent plus 64,
// bytes 1-2 the fraction over 65536; 40 80 00 gives 0.5 x 2^0 = 0.5. A zero fraction reads as 0
// whatever the exponent byte holds.
double NumberOf(const uint8_t (&b)[3]) {
  if (b[1] == 0 && b[2] == 0) return 0.0;
  const double magnitude = std::ldexp((b[1] << 8 | b[2]) / 65536.0, (b[0] & 0x7F) - 64);
  return (b[0] & 0x80) ? -magnitude : magnitude;
}

// The bytes are taken high byte first, so 42 20 00 00 is 40.0.
float SingleOf(const uint8_t (&b)[4]) {
  return std::bit_cast<float>(static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                              static_cast<uint32_t>(b[2]) << 8 | b[3]);
}

std::vector<uint8_t> SingleBytes(float x) {
  const uint32_t word = std::bit_cast<uint32_t>(x);
  return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

// count as packed decimal, two digits a byte, most significant first.
std::vector<uint8_t> Bcd(uint64_t count, unsigned bytes) {
  std::vector<uint8_t> out(bytes);
  // Fills from the last byte toward the first, low digit in the low nibble; digits beyond two per
  // byte are dropped. Example: 12382 in three bytes gives 82, then 23, then 01.
  for (unsigned i = bytes; i-- > 0;) {
    const unsigned low = count % 10;
    count /= 10;
    const unsigned high = count % 10;
    count /= 10;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return out;
}

// Value bytes of a generic data type.
size_t GenericLength(uint8_t type) {
  // Types not listed (2, 3, 4, 8, 12 and above) take four bytes; an A1 write must carry exactly
  // this many value bytes.
  switch (type) {
    case 0: case 7: return 3;
    case 1: case 6: case 11: return 2;
    case 5: case 9: case 10: return 1;
    default: return 4;
  }
}

}  // namespace

double LiveValues::RampAt(unsigned step) {
  // Example: step 45 lies past the peak, so up = 60 - 45 = 15 and the fraction is 0.2 + 0.3 = 0.5;
  // step 30 gives the peak 0.8.
  const unsigned at = step % (2 * kRampSteps);
  const unsigned up = at <= kRampSteps ? at : 2 * kRampSteps - at;
  return kRampLow + kRampStep * up;
}

LiveValues::Bytes LiveValues::DeviceNumber(double x) {
  // Zero, infinities and NaN all give three zero bytes, which NumberOf reads back as 0.
  if (x == 0.0 || !std::isfinite(x)) return {0x00, 0x00, 0x00};
  int exponent = 0;
  // frexp gives a mantissa in [0.5, 1), so the fraction's top bit is set: 400 = 0.78125 x 2^9
  // gives C8 00 and head 64 + 9 = 0x49.
  const double mantissa = std::frexp(std::fabs(x), &exponent);
  auto fraction = static_cast<uint32_t>(std::lround(mantissa * 65536.0));
  // A mantissa close enough to 1 rounds to 65536, which does not fit in 16 bits; it becomes 0.5
  // with the exponent one higher.
  if (fraction > 0xFFFF) {
    fraction = 0x8000;
    ++exponent;
  }
  const auto head = static_cast<uint8_t>((x < 0 ? 0x80 : 0x00) | ((exponent + 64) & 0x7F));
  return {head, static_cast<uint8_t>(fraction >> 8), static_cast<uint8_t>(fraction)};
}

double LiveValues::Pv1Lrv() const {
  const uint8_t lrv[3] = {image_.Byte(kImageLrv), image_.Byte(kImageLrv + 1), image_.Byte(kImageLrv + 2)};
  return NumberOf(lrv);
}

double LiveValues::Pv1Span() const {
  const uint8_t span[3] = {image_.Byte(kImageSpan), image_.Byte(kImageSpan + 1), image_.Byte(kImageSpan + 2)};
  return NumberOf(span);
}

std::optional<std::pair<double, double>> LiveValues::PvRange(unsigned pv) const {
  // pv counts 1-3 for PV2-PV4 here; on other kinds the caller falls back to output / 2.
  if (image_.Kind() != kMultivariableKind || pv < 1 || pv > 3) return std::nullopt;
  const unsigned lrvAt = kImagePv2Lrv + 3 * (pv - 1);
  const unsigned spanAt = kImagePv2Span + 3 * (pv - 1);
  const uint8_t lrv[3] = {image_.Byte(lrvAt), image_.Byte(lrvAt + 1), image_.Byte(lrvAt + 2)};
  const uint8_t span[3] = {image_.Byte(spanAt), image_.Byte(spanAt + 1), image_.Byte(spanAt + 2)};
  return std::make_pair(NumberOf(lrv), NumberOf(span));
}

double LiveValues::Next(unsigned channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A channel read for the first time starts at step 0 through the map's default, so its first
  // value is 0.2.
  return RampAt(steps_[channel]++);
}

LiveValues::Bytes LiveValues::Reply(Bytes data) {
  data.insert(data.begin(), 0x00);
  data.push_back(XorOf(data));
  return data;
}

double LiveValues::OutputValue(unsigned pv) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_[pv]) return *held_[pv];
  }
  return Next(kPvOutput + pv);
}

std::optional<double> LiveValues::HeldOutput(unsigned pv) const {
  // pv counts 1-4 here, while held_ is indexed 0-3.
  if (pv < 1 || pv > held_.size()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  return held_[pv - 1];
}

std::optional<LiveValues::Bytes> LiveValues::OutputCommandReply(const Bytes& request) {
  uint8_t command = request[0];
  unsigned pv = 0;    // PV index
  size_t number = 1;  // request index of the held number
  if (command == kSetOutputPv || command == kClearOutputPv) {
    // A sub-address outside 0x21-0x23 returns nothing, so BoxReply goes on to its other handlers.
    if (request.size() < 2 || request[1] < kOutputSubPv2 || request[1] >= kOutputSubPv2 + 3) return std::nullopt;
    pv = request[1] - kOutputSubPv2 + 1u;
    number = 2;
    // From here the PV-indexed forms are handled like PV1's, with the number starting one byte
    // later.
    command = command == kSetOutputPv ? kSetOutput : kClearOutput;
  } else if (command != kSetOutput && command != kClearOutput) {
    return std::nullopt;
  }
  // Set Output must carry its three-byte number: 86 40 80 00 is four bytes, F6 22 40 80 00 five;
  // Clear Output carries no data.
  const size_t length = command == kSetOutput ? number + 3 : number;
  if (request.size() != length) return Bytes{kStatusNotValid, kStatusNotValid};  // status and checksum
  std::lock_guard<std::mutex> lock(mutex_);
  if (command == kSetOutput) {
    const uint8_t value[3] = {request[number], request[number + 1], request[number + 2]};
    // While held, OutputValue answers this fraction and leaves the PV's ramp where it stands until
    // Clear Output.
    held_[pv] = NumberOf(value);
  } else {
    held_[pv].reset();
  }
  return Reply({});
}

int LiveValues::OutputTrim(unsigned point) const {
  if (point >= trims_.size()) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return trims_[point];
}

std::optional<LiveValues::Bytes> LiveValues::TrimCommandReply(const Bytes& request) {
  // request must not be empty; BoxReply checks that before calling.
  const uint8_t point = request[0] >> 4;
  const uint8_t change = request[0] & 0x0F;
  if ((point != kTrimZeroPoint && point != kTrimFullPoint) || change < kTrimJump || change > kTrimDown) {
    return std::nullopt;
  }
  const size_t length = change == kTrimJump ? 2 : 1;
  if (request.size() != length) return Bytes{kStatusNotValid, kStatusNotValid};  // status and checksum
  int steps = change == kTrimUp ? 1 : -1;
  // Sign and magnitude: 0x85 gives -5, 0x7F gives 127, 0xFF gives -127.
  if (change == kTrimJump) steps = (request[1] & 0x80) ? -(request[1] & 0x7F) : request[1];
  std::lock_guard<std::mutex> lock(mutex_);
  trims_[point == kTrimZeroPoint ? 0 : 1] += steps;
  return Reply({});
}

std::optional<LiveValues::Bytes> LiveValues::BoxReply(const Bytes& request) {
  if (request.empty()) return std::nullopt;
  // Commands and trims are tried before the value reads, so their command bytes never reach the
  // reads below.
  if (request[0] == 0xA0 || request[0] == 0xA1) return GenericReply(request);
  if (std::optional<Bytes> output = OutputCommandReply(request)) return output;
  if (std::optional<Bytes> trim = TrimCommandReply(request)) return trim;
  const bool sub = request.size() == 2;
  if (request == Bytes{0x80} || (sub && request[0] == 0xF0 && request[1] >= 0x21 && request[1] <= 0x23)) {
    // PV index 0 for the one-byte form, 1-3 from sub-addresses 0x21-0x23.
    const unsigned pv = request.size() == 1 ? 0 : request[1] - 0x20;
    return Reply(DeviceNumber(OutputValue(pv)));
  }
  if (request == Bytes{0x70} || (sub && request[0] == 0xF0 && request[1] >= 0x1D && request[1] <= 0x1F)) {
    // F0 1D-1F give 1-3, the index that both PvRange and the kPvInput channel use.
    const unsigned pv = request.size() == 1 ? 0 : request[1] - 0x1C;
    const double output = Next(kPvInput + pv);
    if (pv != 0) {
      if (std::optional<std::pair<double, double>> range = PvRange(pv)) {
        return Reply(DeviceNumber(range->first + output * range->second));
      }
      // On a kind other than 6, PV2's first read answers 0.2 / 2 = 0.1.
      return Reply(DeviceNumber(output / 2));
    }
    // On the kind-1 image (LRV 0, span 0.25) the first read is 0 + 0.2 x 0.25 = 0.05.
    return Reply(DeviceNumber(Pv1Lrv() + output * Pv1Span()));
  }
  if (request == Bytes{0xB0, 0x0A}) {
    // The highest and the lowest PV seen, around the moving input.
    const double input = Next(kPvExtremes);
    const double lrv = Pv1Lrv();
    const double span = Pv1Span();
    // High first, then low: six data bytes; with ramp 0.2 and span 0.25 they are 0.0875 and
    // 0.0125.
    Bytes data = DeviceNumber(lrv + (input + 0.15) * span);
    const Bytes low = DeviceNumber(lrv + (input - 0.15) * span);
    data.insert(data.end(), low.begin(), low.end());
    return Reply(data);
  }
  if (request == Bytes{0xB0, 0x00} || request == Bytes{0xF0, 0x51}) {
    const double f = Next(request[0] == 0xB0 ? kSensorTemp : kSensorTemp2);
    return Reply(DeviceNumber(kRoomTemp + kRoomTempSpan * f));
  }
  if (request == Bytes{0xB0, 0x29} || request == Bytes{0xB0, 0x31}) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both totalizer reads share one counter, so a B0 31 after a B0 29 shows 12419.
    total_ += kCountsPerRead;
    return Reply(Bcd(total_, request[1] == 0x29 ? 3 : 5));
  }
  return std::nullopt;
}

std::optional<LiveValues::Bytes> LiveValues::DirectValue(uint8_t address) {
  switch (address) {
    case 0: {
      const uint8_t urvBytes[4] = {image_.Byte(kImageDirectUrv), image_.Byte(kImageDirectUrv + 1),
                                   image_.Byte(kImageDirectUrv + 2), image_.Byte(kImageDirectUrv + 3)};
      const uint8_t lrvBytes[4] = {image_.Byte(kImageDirectLrv), image_.Byte(kImageDirectLrv + 1),
                                   image_.Byte(kImageDirectLrv + 2), image_.Byte(kImageDirectLrv + 3)};
      float lrv = SingleOf(lrvBytes);
      float urv = SingleOf(urvBytes);
      // A range the image does not hold sensibly (a random image): 0 to 100 degrees.
      if (!std::isfinite(lrv) || !std::isfinite(urv) || !(urv > lrv) || urv - lrv > 1e6f) {
        lrv = 0.0f;
        urv = 100.0f;
      }
      // On the kind-7 image (LRV 0, URV 200) the first read is 0 + 0.2 x 200 = 40.
      return SingleBytes(static_cast<float>(lrv + Next(kDirectInput) * (urv - lrv)));
    }
    case 4: return SingleBytes(static_cast<float>(kRoomTemp + kRoomTempSpan * Next(kDirectCjt)));
    case 8: return SingleBytes(static_cast<float>(Next(kDirectOutput)));
    // 4 to 20 mA over the ramp: the first read 7.2 mA, then 7.52.
    case 12: return SingleBytes(static_cast<float>(4.0 + 16.0 * Next(kDirectCurrent)));
    default: return std::nullopt;
  }
}

std::optional<LiveValues::Bytes> LiveValues::GenericReply(const Bytes& request) {
  // The table reads the identification reads of its model (A0 with the data-type bits set,
  // or a number the image keeps) are the image's.
  if (request[0] == 0xA0 && !image_.DataFor(request).empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  if (request[0] == 0xA0 && request.size() == 3) {
    // Parameter numbers are 11 bits, the low three bits of byte 1 and all of byte 2, so 0x7FF is
    // the highest.
    const uint16_t number = static_cast<uint16_t>((request[1] & 0x07) << 8 | request[2]);
    auto it = generic_.find(number);
    // Any of byte 1's upper five bits being set is refused, even when the number is held.
    if (it == generic_.end() || (request[1] & 0xF8) != 0) {
      return Bytes{kStatusNotValid, kStatusNotValid};  // status and checksum
    }
    // The header carries the stored type in its high nibble and the number's top three bits in its
    // low; parameter 3 of type 3 gives 30 03.
    Bytes data = {static_cast<uint8_t>(it->second.first << 4 | (number >> 8)),
                  static_cast<uint8_t>(number & 0xFF)};
    data.insert(data.end(), it->second.second.begin(), it->second.second.end());
    return Reply(data);
  }
  // The type comes from byte 1's high nibble; bit 3 of that byte is not checked.
  if (request[0] == 0xA1 && request.size() >= 3) {
    const uint8_t type = request[1] >> 4;
    const uint16_t number = static_cast<uint16_t>((request[1] & 0x07) << 8 | request[2]);
    if (request.size() != 3 + GenericLength(type)) return Bytes{kStatusNotValid, kStatusNotValid};
    // A write replaces any earlier row of that number, its type included.
    generic_[number] = {type, Bytes(request.begin() + 3, request.end())};
    return Reply({});
  }
  // An A0 that is not three bytes long, or an A1 shorter than three, gets nothing.
  return std::nullopt;
}

void LiveValues::SetGeneric(uint16_t number, uint8_t type, const Bytes& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  generic_[number] = {type, value};
}

std::optional<std::pair<uint8_t, LiveValues::Bytes>> LiveValues::Generic(uint16_t number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = generic_.find(number);
  if (it == generic_.end()) return std::nullopt;
  return it->second;
}

void LiveValues::FillGenericExamples() {
  const std::pair<uint8_t, Bytes> rows[] = {
      {0, {0x3F, 0x80, 0x00}},              // CV Float 0.25
      {1, {0xFF, 0x88}},                    // Int16 -120
      {2, {0x00, 0x01, 0x86, 0xA0}},        // Int32 100000
      {3, {'K', 'I', 'V', '1'}},            // String
      {4, {0x41, 0x48, 0x00, 0x00}},        // Float 12.5
      {5, {0x5A}},                          // one byte
      {6, {0x12, 0x34}},                    // two bytes
      {7, {0x0A, 0x0B, 0x0C}},              // three bytes
      {8, {0xDE, 0xAD, 0xBE, 0xEF}},        // four bytes
      {9, {0xFB}},                          // Int8 -5
      {10, {0xC8}},                         // UInt8 200
      {11, {0xC3, 0x50}},                   // UInt16 50000
      {12, {0xB2, 0xD0, 0x5E, 0x00}},       // UInt32 3000000000
  };
  // The row's index is the parameter number and its first member the type, so parameter n has type
  // n; each value has the length GenericLength gives that type.
  for (uint16_t number = 0; number < std::size(rows); ++number) {
    SetGeneric(number, rows[number].first, rows[number].second);
  }
}
