// The Tessel database stream: in its digital modes the interface box forwards the device's
// database as unsolicited 6-data-byte messages [00][00][06][d0 d1 d2 d3 index value][XOR].
// A header (index 0) carries the total, the items carry one image byte each, and the end
// mark (index FF) closes the stream. Each service tick reads one message.

#include <algorithm>
#include <cstring>

#include "core/comm_obj.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kStreamQuietMs = 700;
constexpr int kStreamReadLimit = 511;
constexpr int kStreamStartLimit = 100;
constexpr int kValueMessageLimit = 20;
constexpr int kStreamMessageLength = 10;

}  // namespace

void CCommObj::ResetStream(uint8_t kind) {
  replyKind_ = kind;
  streamStarted_ = false;
  streamComplete_ = false;
  streamTotal_ = 0;
  streamReceived_ = 0;
  streamLastIndex_ = 0;
  streamReads_ = 0;
  streamIndex48_ = false;
  streamIndex63_ = false;
  abandoned_ = false;
  std::memset(streamBytes_, 0, sizeof streamBytes_);
  // Nothing of an earlier reply may pass for part of this stream.
  std::memset(replyBuffer_, 0, sizeof replyBuffer_);
  // The wait for the first message counts from the request.
  lastUnsolicitedTick_ = Now();
}

short CCommObj::ReadStream(int rounds) {
  std::memset(rawBuffer_, 0, sizeof rawBuffer_);
  ++streamReads_;
  size_t waiting = 0;
  if (LineFault(&waiting)) return link_code::kNoInterface;
  box::BoxResponseAssembler assembler;
  uint8_t chunk[box::kMaxResponse];
  for (int round = 0; round < rounds; ++round) {
    if (round > 0 && LineFault(&waiting)) return link_code::kNoInterface;
    const int n = TakeModemBytes(chunk, box::kMaxResponse, waiting);
    if (n < 0) return link_code::kNoInterface;
    int used = 0;
    while (used < n && !assembler.Complete()) assembler.Feed(chunk[used++]);
    HoldBack(chunk + used, n - used);
    if (assembler.Complete() || assembler.Count() == 0) break;
    SleepMs(1);
  }
  const int count = assembler.Count();
  std::memcpy(rawBuffer_, assembler.Bytes(), static_cast<size_t>(count));
  collected_ = count;
  if (count > 0) lastReceiveTick = Now();
  const short traced = TraceModemRead(rawBuffer_, 19, count, true);
  if (traced != link_code::kDone) return traced;

  // The stream ended without a complete database: no data is handed on, and the sequence
  // resynchronises (the upload then ends as aborted). Wherever the stream is given up below
  // this way, the collector was once meant to hand on what it had with the message just
  // read; that passed a database with holes (zeros where items were lost) for a complete
  // image, so nothing is handed on instead.
  auto giveUp = [this] {
    collected_ = 0;
    return link_code::kDone;
  };
  const bool message = count >= 3 && rawBuffer_[0] == 0 && rawBuffer_[1] == 0;
  if (message && rawBuffer_[2] == 6 && count == kStreamMessageLength) {
    lastUnsolicitedTick_ = Now();
    const int index = rawBuffer_[7];
    const uint8_t value = rawBuffer_[8];
    if (index == 0xFF) {
      if (streamStarted_) {
        ++streamReceived_;
        // An end mark before every item came: items were lost on the way (given up, see
        // above).
        if (streamReceived_ != streamTotal_ - 1) return giveUp();
        streamComplete_ = true;
      }
    } else {
      if (index != 0 && streamStarted_ && streamReceived_ == streamTotal_ - 1) {
        streamComplete_ = true;
      }
      if (index == 0 && !streamStarted_) streamStarted_ = true;
      if (streamStarted_ && !streamComplete_ && streamReceived_ != streamTotal_ - 1) {
        if (index != streamLastIndex_) {
          streamLastIndex_ = index;
          streamBytes_[index] = value;
          if (index == 48) streamIndex48_ = true;
          if (index == 63) streamIndex63_ = true;
          ++streamReceived_;
        } else if (index == 0) {
          streamTotal_ = value;
        }
      }
    }
    if (streamComplete_) {
      collected_ = streamLastIndex_ + 2;
      return link_code::kDone;
    }
    if (streamStarted_) return streamReads_ <= kStreamReadLimit ? link_code::kStreamIncomplete : giveUp();
    return streamReads_ < kStreamStartLimit ? link_code::kStreamIncomplete : giveUp();
  }
  if (message && rawBuffer_[2] == 4) {
    // A process value between stream messages. It was once meant to end a started stream
    // at once; but the box sends values whenever it has one, so that would hand on half a
    // database: the stream goes on within the same read limit as its own messages.
    lastUnsolicitedTick_ = Now();
    if (streamStarted_) return streamReads_ <= kStreamReadLimit ? link_code::kStreamIncomplete : giveUp();
    return streamReads_ < kValueMessageLimit ? link_code::kStreamIncomplete : giveUp();
  }
  // Nothing, or bytes that are no stream message (the box's answer to the request itself):
  // the stream may still come while the line was quiet for less than 700 ms. (A started
  // stream was once given up at the first such read after its 20th; but the box sends its
  // messages with gaps, so reads that find nothing are ordinary throughout a stream.)
  if (streamReads_ <= kStreamReadLimit && TicksSince(lastUnsolicitedTick_, Now()) < kStreamQuietMs) {
    return link_code::kStreamIncomplete;
  }
  return giveUp();
}
