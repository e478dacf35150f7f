#pragma once
// Interface-box frames: CModemFrame packs box requests and checks box responses, and the
// free functions below recognise responses and unsolicited messages in received bytes.
// The recognisers are pure (no port, no clock, no host) so that a fuzzer can hammer them
// apart from the link code that acts on their answers.
//
// On the wire, host to box: [box command][n][n data bytes][XOR of everything before].
// Box to host: [command echo][status][m][m data bytes][XOR of everything before].
// An unsolicited box message: [00][00][4 or 6][data][XOR].

#include <cstddef>
#include <cstdint>

namespace box {

// Box commands.
constexpr uint8_t kUnsolicited = 0;   // command byte of a message the box sends unasked
constexpr uint8_t kTransmitter = 1;   // carries one transmitter request
constexpr uint8_t kSetOption = 3;
constexpr uint8_t kQueryOption = 4;
constexpr uint8_t kQueryMode = 5;
constexpr uint8_t kQueryVersion = 7;
constexpr uint8_t kQueryStatus = 8;
constexpr uint8_t kControl = 10;

// Box response statuses.
constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusTransmitter = 5;   // data 0 tells what went wrong with the transmitter
constexpr uint8_t kStatusNetwork = 6;
constexpr uint8_t kStatusBusy = 7;
constexpr uint8_t kStatusTooLong = 9;
constexpr uint8_t kStatusNack = 10;
constexpr uint8_t kStatusTooShort = 11;
constexpr uint8_t kStatusFirstUnknown = 13;  // this and every higher status is unknown

// Expected-reply markers of CModemFrame::BuildRequest.
constexpr uint8_t kMarkerDefault = 100;
constexpr uint8_t kMarkerModeSwitch = 41;   // request B1 0B with option 1
constexpr uint8_t kMarkerFirstBlock = 3;    // request 00 00 in a digital mode with option 1

// Result codes of the box response check, the byte collection and the box exchange.
constexpr short kNoTransmitterResponse = 105;
constexpr short kTransmitterSerialError = 250;
constexpr short kTransmitterOverflow = 251;
constexpr short kWrongEcho = 252;
constexpr short kChecksumError = 253;
constexpr short kUnknownResponse = 254;
constexpr short kNetworkError = 260;
constexpr short kBusy = 261;
constexpr short kNack = 262;
constexpr short kTooShort = 263;
constexpr short kTooLong = 264;
constexpr short kNoGoodResponse = 265;

// The box pauses this long after it reported a network error before the link goes on.
constexpr uint32_t kNetworkErrorPauseMs = 2100;

// Largest box response the link collects in one go.
constexpr int kMaxResponse = 80;
constexpr int kHalfSize = 512;

// XOR of the bytes.
uint8_t Xor(const uint8_t* bytes, size_t count);

// True for a byte that can start a box response: 0, 1, 3, 4, 5, 6, 7, 8 or 10.
bool IsResponseStart(uint8_t byte);

// What the response check found.
struct BoxCheck {
  short result = 0;
  // The box or the line is at fault; the next re-check re-opens the port.
  bool failure = false;
  // The box reported a network error: the caller pauses kNetworkErrorPauseMs first.
  bool networkPause = false;
};

// Checks a box response (length bytes; the last one is its XOR) against the command that
// was sent. Answers 0, 105, 250-254 or 260-264 (see CModemFrame::CheckResponse). Never reads
// outside response[0 .. length-1]; bytes the box did not send read as 0. A length below 1 or
// above kHalfSize answers 252 (nothing that could echo the command).
BoxCheck ValidateBoxResponse(const uint8_t* response, int length, uint8_t expected,
                             uint8_t option, uint8_t marker);

// Collects box response bytes one at a time: bytes that cannot start a response are
// dropped; collection ends when kMaxResponse bytes are held or the count equals byte 2 + 4.
class BoxResponseAssembler {
 public:
  // Takes one byte; true once the response is complete (further bytes are refused).
  bool Feed(uint8_t byte);
  bool Complete() const { return complete_; }
  const uint8_t* Bytes() const { return bytes_; }
  int Count() const { return count_; }
  // Bytes dropped because they could not start a response.
  int Dropped() const { return dropped_; }
  void Reset();

 private:
  uint8_t bytes_[kMaxResponse] = {};
  int count_ = 0;
  int dropped_ = 0;
  bool complete_ = false;
};

// Searches bytes position by position for the answer to a box command (commands 3 to 8 and
// 10) whose status and data count fit together, as the synchronous digital reception
// expects them. Answers the position, or -1; *length receives count + 4. A candidate must
// lie wholly inside the bytes.
int FindBoxCommandResponse(const uint8_t* bytes, int count, int* length);

// True when the bytes hold an unsolicited message header [00][00][4 or 6] anywhere.
bool HoldsUnsolicitedMessage(const uint8_t* bytes, int count);

// The bytes start with an unsolicited message (8 or 10 bytes) and what follows it starts
// the answer to a transmitter request that is not a "no response" answer (status not 5,
// data count not 1, first data byte not 2). Answers the position of that answer, or -1;
// *length receives its data count + 4 (it may reach beyond the bytes held).
int FindResponseAfterUnsolicited(const uint8_t* bytes, int count, int* length);

// What an unsolicited value message carries, chosen by the low 4 bits of its first data
// byte: PV 1 to 4 (1..4), the SV (5), or nothing (0).
int UnsolicitedValueTarget(uint8_t firstDataByte);
constexpr int kTargetSv = 5;

}  // namespace box

// The box frame buffer: a request half (byte 0 = the number of bytes that go on the wire,
// then the frame) and a response half (the response as received), with the response
// length and the expected-reply marker of the last request.
class CModemFrame {
 public:
  CModemFrame();

  // Clears both halves, sets the marker to 100, packs the request, then sets the marker by
  // the option and mode: 41 for data B1 0B with option 1, 3 for data 00 00 with option 1
  // in a digital mode. data[0] = n, then n bytes.
  void BuildRequest(uint8_t command, const uint8_t* data, uint8_t option, short mode);
  // Request half := [n + 3][command][n][data][XOR].
  void Pack(uint8_t command, const uint8_t* data);
  // XOR of request bytes 1 to k-1, k = request byte 0.
  uint8_t Checksum() const;
  // Checks the response half against the command sent. Answers 0; 105 no response from the
  // transmitter; 250 transmitter serial error; 251 transmitter buffer overflow; 252 wrong
  // echo; 253 checksum error; 254 unknown response code; 260 box network error (after a
  // 2100 ms pause); 261 box busy; 262 NACK; 263 message too short; 264 message too long.
  // *failure := 1 whenever the box or the line is at fault (every code but 0 and 105).
  short CheckResponse(uint8_t expected, uint8_t option, short mode, int* failure);
  // Copies response bytes 1 to 511 (status first) into out (511 bytes). A response with a
  // command byte the box never sends copies nothing and warns the user. Answers whether it
  // copied.
  bool GetResponseData(uint8_t* out);
  void SetResponseLength(short length) { responseLength_ = length; }

  // Both halves cleared.
  void Clear();
  // The response half receives count bytes (at most 512).
  void SetResponse(const uint8_t* bytes, int count);

  const uint8_t* Request() const { return request_; }
  const uint8_t* Response() const { return response_; }
  short ResponseLength() const { return responseLength_; }
  uint8_t Marker() const { return marker_; }

 private:
  uint8_t request_[box::kHalfSize] = {};
  uint8_t response_[box::kHalfSize] = {};
  short responseLength_ = 0;
  uint8_t marker_ = box::kMarkerDefault;
};
