#include "core/modem_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/host.h"
#include "platform/clock.h"

namespace box {

namespace {

constexpr unsigned kUnknownCommandText = 10005;

// The two transmitter bytes of the request that switches the device's communication mode.
constexpr uint8_t kModeSwitchRequest[2] = {0xB1, 0x0B};

// How a status of the box maps to a result code and whether the box or line is at fault.
BoxCheck StatusResult(uint8_t status, uint8_t data0) {
  switch (status) {
    case kStatusOk: return {0, false, false};
    case kStatusTransmitter:
      switch (data0) {
        case 1: return {kTransmitterSerialError, true, false};
        case 2: return {kNoTransmitterResponse, false, false};
        case 3: return {kTransmitterOverflow, true, false};
        default: return {kUnknownResponse, true, false};
      }
    case kStatusNetwork: return {kNetworkError, true, true};
    case kStatusBusy: return {kBusy, true, false};
    case kStatusTooLong: return {kTooLong, true, false};
    case kStatusNack: return {kNack, true, false};
    case kStatusTooShort: return {kTooShort, true, false};
    default: return {kUnknownResponse, true, false};
  }
}

// The count of data bytes that a box-command answer with this command and status carries;
// -1 when such an answer does not exist.
int ExpectedDataCount(uint8_t command, uint8_t status) {
  if (status >= kStatusFirstUnknown) return -1;
  if (status == kStatusTransmitter) return 1;
  if (status != kStatusOk) return 0;
  switch (command) {
    case kSetOption:
    case 6:
    case kControl: return 0;
    case kQueryOption:
    case kQueryMode: return 1;
    case kQueryVersion:
    case kQueryStatus: return 2;
    default: return -1;
  }
}

bool IsBoxCommandAnswer(uint8_t command) {
  return command == kSetOption || command == kQueryOption || command == kQueryMode ||
         command == 6 || command == kQueryVersion || command == kQueryStatus ||
         command == kControl;
}

bool IsUnsolicitedHeader(const uint8_t* bytes) {
  return bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 4 || bytes[2] == 6);
}

}  // namespace

uint8_t Xor(const uint8_t* bytes, size_t count) {
  uint8_t x = 0;
  for (size_t i = 0; i < count; ++i) x ^= bytes[i];
  return x;
}

bool IsResponseStart(uint8_t byte) {
  return byte == 0 || byte == 1 || (byte >= 3 && byte <= 8) || byte == 10;
}

BoxCheck ValidateBoxResponse(const uint8_t* response, int length, uint8_t expected,
                             uint8_t option, uint8_t marker) {
  if (length < 1 || length > kHalfSize) return {kWrongEcho, true, false};
  // Bytes the box did not send read as 0, as in the cleared response half.
  auto at = [&](int i) -> uint8_t { return i < length ? response[i] : 0; };
  if (response[0] != expected) return {kWrongEcho, true, false};
  const uint8_t status = at(1);
  // The first block of a digital database read comes back without a usable XOR.
  if (status == kStatusOk && marker == kMarkerFirstBlock) return {0, false, false};
  if (status >= kStatusFirstUnknown) return {kUnknownResponse, true, false};
  if (Xor(response, static_cast<size_t>(length - 1)) != response[length - 1]) {
    return {kChecksumError, true, false};
  }
  BoxCheck check = StatusResult(status, at(3));
  // After the mode-switch request the transmitter restarts its line, so whatever the box
  // says about the transmitter counts as done.
  if (status == kStatusTransmitter && option == 1 && marker == kMarkerModeSwitch) check.result = 0;
  return check;
}

bool BoxResponseAssembler::Feed(uint8_t byte) {
  if (complete_) return true;
  if (count_ == 0 && !IsResponseStart(byte)) {
    ++dropped_;
    return false;
  }
  bytes_[count_++] = byte;
  if (count_ >= kMaxResponse || (count_ > 3 && count_ == bytes_[2] + 4)) complete_ = true;
  return complete_;
}

void BoxResponseAssembler::Reset() {
  std::memset(bytes_, 0, sizeof bytes_);
  count_ = 0;
  dropped_ = 0;
  complete_ = false;
}

int FindBoxCommandResponse(const uint8_t* bytes, int count, int* length) {
  for (int pos = 0; pos + 4 <= count; ++pos) {
    const uint8_t command = bytes[pos];
    if (!IsBoxCommandAnswer(command)) continue;
    const uint8_t status = bytes[pos + 1];
    const int dataCount = ExpectedDataCount(command, status);
    if (dataCount < 0 || bytes[pos + 2] != dataCount) continue;
    if (pos + dataCount + 4 > count) continue;
    // An empty answer to commands 3, 6 and 10 is [command][0][0][command]: its XOR byte
    // must equal the command.
    if (status == kStatusOk && dataCount == 0 && bytes[pos + 3] != command) continue;
    *length = dataCount + 4;
    return pos;
  }
  return -1;
}

bool HoldsUnsolicitedMessage(const uint8_t* bytes, int count) {
  for (int pos = 0; pos + 3 <= count; ++pos) {
    if (IsUnsolicitedHeader(bytes + pos)) return true;
  }
  return false;
}

int FindResponseAfterUnsolicited(const uint8_t* bytes, int count, int* length) {
  if (count < 3 || !IsUnsolicitedHeader(bytes)) return -1;
  const int pos = bytes[2] + 4;
  // The answer's command, status, data count and first data byte must be there to judge.
  if (pos + 4 > count) return -1;
  const uint8_t* answer = bytes + pos;
  if (answer[0] != kTransmitter || answer[1] == kStatusTransmitter || answer[2] == 1 ||
      answer[3] == 2) {
    return -1;
  }
  *length = answer[2] + 4;
  return pos;
}

int UnsolicitedValueTarget(uint8_t firstDataByte) {
  switch (firstDataByte & 0x0F) {
    case 4: case 5: case 6: case 8: return 1;
    case 9: return 2;
    case 10: return 3;
    case 11: return 4;
    case 7: case 12: return kTargetSv;
    default: return 0;
  }
}

}  // namespace box

CModemFrame::CModemFrame() { Clear(); }

void CModemFrame::Clear() {
  std::memset(request_, 0, sizeof request_);
  std::memset(response_, 0, sizeof response_);
}

void CModemFrame::SetResponse(const uint8_t* bytes, int count) {
  count = std::clamp(count, 0, box::kHalfSize);
  std::memset(response_, 0, sizeof response_);
  if (count > 0) std::memcpy(response_, bytes, static_cast<size_t>(count));
}

void CModemFrame::Pack(uint8_t command, const uint8_t* data) {
  const uint8_t n = data[0];
  // n is at most 255, so the frame (n + 3 bytes plus the count byte) fits the half.
  request_[0] = static_cast<uint8_t>(n + 3);
  request_[1] = command;
  request_[2] = n;
  std::memcpy(request_ + 3, data + 1, n);
  request_[3 + n] = box::Xor(request_ + 1, static_cast<size_t>(n) + 2);
}

uint8_t CModemFrame::Checksum() const {
  const int k = request_[0];
  return k < 1 ? 0 : box::Xor(request_ + 1, static_cast<size_t>(k - 1));
}

void CModemFrame::BuildRequest(uint8_t command, const uint8_t* data, uint8_t option, short mode) {
  Clear();
  marker_ = box::kMarkerDefault;
  Pack(command, data);
  if (option != 1) return;
  const uint8_t* first = request_ + 3;  // data byte 0 is the first transmitter byte
  if (first[0] == box::kModeSwitchRequest[0] && first[1] == box::kModeSwitchRequest[1]) {
    marker_ = box::kMarkerModeSwitch;
  } else if (mode != 0 && mode != 1 && first[0] == 0 && first[1] == 0) {
    marker_ = box::kMarkerFirstBlock;
  }
}

short CModemFrame::CheckResponse(uint8_t expected, uint8_t option, short /*mode*/, int* failure) {
  const int length = std::clamp<int>(responseLength_, 0, box::kHalfSize);
  const box::BoxCheck check = box::ValidateBoxResponse(response_, length, expected, option, marker_);
  if (check.networkPause) SleepMs(box::kNetworkErrorPauseMs);
  *failure = check.failure ? 1 : 0;
  return check.result;
}

bool CModemFrame::GetResponseData(uint8_t* out) {
  const uint8_t command = response_[0];
  if (box::IsResponseStart(command) || command == 255) {
    std::memcpy(out, response_ + 1, box::kHalfSize - 1);
    return true;
  }
  char number[32];
  std::snprintf(number, sizeof number, " Command # %d", command);
  Host().MessageBox(Host().LoadString(box::kUnknownCommandText) + number,
                    mb::kOk | mb::kIconExclamation, box::kUnknownCommandText);
  return false;
}
