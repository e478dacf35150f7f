// The identification and database sequence of CCommObj: a step machine that runs one step
// per service tick, identifies the device kind from the first bytes it reads and then reads
// that kind's item list (core/device_kinds.h) into the database image.

#include <cstring>

#include "core/comm_obj.h"
#include "core/device_kinds.h"
#include "core/host.h"
#include "platform/clock.h"

using device_kinds::Item;
using device_kinds::Special;

namespace {

constexpr short kStepIdle = 0;
constexpr short kStepStart = 1;
constexpr short kStepFirstBlock = 2;
constexpr short kStepSecondBlock = 4;
constexpr short kStepBoxStatus = 700;
constexpr short kStepBoxMode = 702;
constexpr short kStepBoxTessel = 704;
constexpr short kStepBoxResync = 706;
constexpr short kStepDone = 998;
constexpr short kStepFailed = 999;
constexpr short kStepKind1 = 710;
constexpr short kStepKind7 = 600;

constexpr uint32_t kAnalogGapMs = 2200;
constexpr int kMaxRetries = 3;
constexpr uint8_t kReplyKindFirstBlock = 2;
constexpr uint8_t kReplyKindStream = 3;
constexpr uint8_t kReplyKindSecondBlock = 4;
constexpr uint8_t kReplyKindSecondStream = 5;
constexpr uint8_t kReplyKindOrdinary = 6;
// The stream's bytes follow this many reply-buffer bytes.
constexpr int kStreamOffset = 34;
// Image bytes a stream can carry: its index is one byte, and FF marks the stream's end.
constexpr unsigned kStreamReach = 0xFF;

constexpr short kNoResponse = 105;
constexpr short kInvalidResponse = 106;
constexpr short kInvalidOperation = 107;
constexpr short kLocalMode = 108;
constexpr short kDeviceBusy = 109;
constexpr short kWriteProtected = 110;

constexpr uint8_t kExtendedTypeMeter = 100;
constexpr uint8_t kKind2ConfigDefault[] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsTesselMode(short mode) { return mode == MODEM_MODE_TESSEL4 || mode == MODEM_MODE_TESSEL6; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Interface

void CCommObj::StartSequence(short mode) {
  sequenceMode_ = mode;
  if (sequenceStep_ == kStepIdle) sequenceStep_ = kStepStart;
}

short CCommObj::GetSequenceState(bool reset) {
  switch (sequenceStep_) {
    case kStepIdle: return SEQUENCE_IDLE;
    case kStepDone:
      if (reset) sequenceStep_ = kStepIdle;
      return SEQUENCE_DONE;
    case kStepFailed:
      if (reset) sequenceStep_ = kStepIdle;
      return SEQUENCE_FAILED;
    default: return SEQUENCE_RUNNING;
  }
}

int CCommObj::GetSequenceSteps() const {
  if (sequenceStep_ == kStepIdle || sequenceStep_ >= kStepDone) return 0;
  int steps = 300;
  switch (deviceKind_) {
    case 1: steps = 60; break;
    case 2: steps = 75; break;
    case 3: steps = 285; break;
    case 4: steps = 90; break;
    case 5: steps = 100; break;
    case 6: steps = 110; break;
    case 7: steps = 3; break;
    default: break;
  }
  if (sequenceBoxMode_ == 2) steps = steps * 6 / 10;
  return steps;
}

std::string CCommObj::GetProgressText() const {
  return progressText_ == 0 ? std::string() : Host().LoadString(progressText_);
}

short CCommObj::CheckSequenceReply() {
  const bool running = sequenceStep_ >= 1 && sequenceStep_ <= kStepDone;
  if (directPresent_) {
    const uint8_t status = sequenceBuffer_[0];
    if ((status & 0xC0) != 0 || (status & 0x30) == 0x10) return 0;
    return kInvalidResponse;
  }
  uint8_t status = 0;
  if (replyKind_ == kReplyKindStream) {
    // The transmitter's status travels as stream byte 254 (the image byte the analog first
    // block fills from the reply's status byte).
    status = replyBuffer_[kStreamOffset + 254];
  } else if (replyKind_ == kReplyKindSecondStream) {
    status = replyBuffer_[16];
  } else {
    const short box = CheckModemReply();
    if (box != 0) return box;
    status = sequenceBuffer_[2];
  }
  switch (status & 0x70) {
    case 0x00: return 0;
    case 0x20: return kInvalidOperation;
    case 0x40: return running ? 0 : kLocalMode;
    case 0x50: return kDeviceBusy;
    case 0x60: return running ? 0 : kWriteProtected;
    default: return kInvalidResponse;
  }
}

// ---------------------------------------------------------------------------------------
// One tick

void CCommObj::RunSequence() {
  RunSequenceCommon();
  RunSequenceModem();
  RunSequenceKind1();
  RunSequenceKind2();
  RunSequenceKind3();
  RunSequenceKind4();
  RunSequenceKind5();
  RunSequenceKind6();
  RunSequenceDirect();
}

void CCommObj::RunSequenceKind1() { RunItemList(1); }
void CCommObj::RunSequenceKind2() {
  if (sequenceStep_ == device_kinds::kKind2End) {
    SequenceDone();
    return;
  }
  RunItemList(2);
}
void CCommObj::RunSequenceKind3() { RunItemList(3); }
void CCommObj::RunSequenceKind4() { RunItemList(4); }
void CCommObj::RunSequenceKind5() { RunItemList(5); }
void CCommObj::RunSequenceKind6() { RunItemList(6); }
void CCommObj::RunSequenceDirect() { RunItemList(7); }

void CCommObj::SequenceDone() {
  database_.loaded = true;
  sequenceStep_ = kStepDone;
  boxChecksEnabled = true;
  retryCount_ = 0;
}

bool CCommObj::SequenceSendReady() const {
  return sequenceBoxMode_ != 1 || IsSendGapElapsed();
}

bool CCommObj::SequenceReceive(short* check, bool box) {
  if (GetState() != LINK_REPLY_READY) {
    if (box && (transactionState_ == 0 || abandoned_)) {
      // The box lost the transaction (or a stream ended without data): resynchronise.
      sequenceStep_ = kStepBoxResync;
      transactionState_ = 1;
      replyKind_ = kReplyKindOrdinary;
    }
    return false;
  }
  std::memset(sequenceBuffer_, 0, sizeof sequenceBuffer_);
  if (ReceiveInto(sequenceBuffer_, kBufferSize) != 0) {
    sequenceStep_ = kStepFailed;
    // A failed stream must not leave the box's later replies to the stream collector.
    replyKind_ = kReplyKindOrdinary;
    return false;
  }
  *check = CheckSequenceReply();
  return true;
}

void CCommObj::RetryOrFail(short check, int sendStep, bool retryAll) {
  if (retryAll || check == kNoResponse || check == kDeviceBusy) {
    if (retryCount_ < kMaxRetries) {
      ++retryCount_;
      sequenceStep_ = static_cast<short>(sendStep);
      return;
    }
    retryCount_ = 0;
  }
  sequenceStep_ = kStepFailed;
}

void CCommObj::MarkTesselImage(int kind) {
  for (const device_kinds::Span& span : device_kinds::TesselMarks(kind, sequenceMode_ == 3)) {
    // A list may name bytes beyond the stream's reach (271-279 of kind 3 in its
    // algorithm-type re-read): a stream index is one byte, so the stream never carries them
    // and they hold 0. Marked present, their parameters would show that 0 as the device's
    // value; they stay absent instead, and those parameters show no value. (Kinds 5 and 6
    // read their pulse width value, 259-261, with a request of its own.)
    for (unsigned n = span.first; n <= span.last && n < kStreamReach; ++n) database_.Mark(n);
  }
}

// ---------------------------------------------------------------------------------------
// Common steps

void CCommObj::RunSequenceCommon() {
  switch (sequenceStep_) {
    case kStepIdle:
      deviceKind_ = 0;
      sequenceBoxMode_ = 0;
      return;
    case kStepStart:
      database_.loaded = false;
      database_.Clear();
      retryCount_ = 0;
      boxCommandRetries_ = 0;
      progressText_ = 0;
      if (directPresent_) {
        deviceKind_ = 7;
        sequenceStep_ = kStepKind7;
      } else if (boxPresent_) {
        sequenceBoxMode_ = modemMode_ == MODEM_MODE_NONE ? 0 : modemMode_ == MODEM_MODE_ANALOG ? 1 : 2;
        if (sequenceBoxMode_ == 0) {
          sequenceStep_ = kStepFailed;
        } else {
          sequenceStep_ = kStepBoxResync;
          savedStep_ = kStepBoxStatus;
        }
      } else {
        // No interface at all: nothing can be read.
        sequenceStep_ = kStepFailed;
      }
      return;
    case kStepFirstBlock:
    case kStepSecondBlock: {
      if (RequestsHeld()) return;  // the request waits until requests go out again
      const bool first = sequenceStep_ == kStepFirstBlock;
      if (first) {
        if (sequenceBoxMode_ == 1 && lastReceiveTick != 0 &&
            TicksSince(lastReceiveTick, Now()) < kAnalogGapMs) {
          return;
        }
        boxChecksEnabled = false;
      } else if (!SequenceSendReady()) {
        return;
      }
      progressText_ = device_kinds::kTextDatabase;
      const Item& item = first ? device_kinds::kFirstBlock : device_kinds::kSecondBlock;
      std::memset(sequenceBuffer_, 0, sizeof sequenceBuffer_);
      sequenceBuffer_[1] = static_cast<uint8_t>(item.requestLength + 1);
      sequenceBuffer_[2] = item.replyLength;
      std::memcpy(sequenceBuffer_ + 3, item.request, item.requestLength);
      if (IsTesselMode(modemMode_)) {
        ResetStream(first ? kReplyKindStream : kReplyKindSecondStream);
      } else {
        replyKind_ = first ? kReplyKindFirstBlock : kReplyKindSecondBlock;
      }
      if (Send(sequenceBuffer_) != 0) {
        sequenceStep_ = kStepFailed;
        replyKind_ = kReplyKindOrdinary;
      } else {
        ++sequenceStep_;
      }
      return;
    }
    case kStepFirstBlock + 1:
    case kStepSecondBlock + 1: {
      const bool first = sequenceStep_ == kStepFirstBlock + 1;
      short check = 0;
      if (!SequenceReceive(&check, true)) return;
      // Every way out of this step hands the box's replies back to the ordinary reader: a
      // retry sets the stream kind again when it sends.
      const bool stream = replyKind_ == kReplyKindStream || replyKind_ == kReplyKindSecondStream;
      replyKind_ = kReplyKindOrdinary;
      if (check != 0) {
        RetryOrFail(check, sequenceStep_ - 1);
        return;
      }
      retryCount_ = 0;
      if (first) {
        if (!stream) {
          // Data byte -1 is the status byte before the data.
          database_.Store(device_kinds::kFirstBlock, sequenceBuffer_ + 3);
          const uint8_t b21 = *database_.Byte(device_kinds::kIdentity21);
          if ((b21 & 0xC0) != 0xC0 && (b21 & 0x2F) != 0x2F) deviceKind_ = 1;
          sequenceStep_ = kStepSecondBlock;
          return;
        }
        for (int n = 0; n < 256; ++n) {
          database_.StoreByte(static_cast<unsigned>(n), sequenceBuffer_[kStreamOffset + n]);
        }
        const int kind = device_kinds::DecideKind(database_.Byte(0));
        if (kind == 0) {
          sequenceStep_ = kStepFailed;
          return;
        }
        deviceKind_ = static_cast<short>(kind);
        if (kind == 2) deviceStatusCopy_ = *database_.Byte(device_kinds::kDeviceStatus24);
        MarkTesselImage(kind);
        retryCount_ = 0;
        if (kind == 1 && !(streamIndex48_ && streamIndex63_)) {
          sequenceStep_ = kStepSecondBlock;
          return;
        }
        const int firstItem = device_kinds::FirstStepTessel(kind, sequenceMode_);
        if (firstItem == 0) {
          SequenceDone();
          return;
        }
        sequenceStep_ = kStepBoxResync;
        savedStep_ = static_cast<short>(firstItem);
        return;
      }
      // Second block: 13 bytes for image bytes 48 to 60. The stream places them at reply
      // bytes 82 to 94 (34 bytes ahead of their stream positions, like the first stream).
      const uint8_t* source = stream ? sequenceBuffer_ + kStreamOffset + device_kinds::kSecondBlockFirst
                                     : sequenceBuffer_ + 3;
      for (int i = 0; i < device_kinds::kSecondBlockCount; ++i) {
        database_.SetByte(device_kinds::kSecondBlockFirst + i, source[i]);
      }
      const int kind = device_kinds::DecideKind(database_.Byte(0));
      deviceKind_ = static_cast<short>(kind);
      switch (kind) {
        case 1:
          sequenceStep_ = kStepBoxResync;
          savedStep_ = kStepKind1;
          break;
        case 2: case 3: case 4: case 5: case 6: {
          // A temperature sensor's re-read of kind 2 ends with the two blocks.
          const int firstItem =
              kind == 2 && sequenceMode_ == 1 ? 0 : device_kinds::FirstStepAnalog(kind, sequenceMode_);
          if (firstItem == 0) {
            SequenceDone();
          } else {
            sequenceStep_ = static_cast<short>(firstItem);
          }
          break;
        }
        default: sequenceStep_ = kStepFailed; break;
      }
      return;
    }
    case kStepDone: boxChecksEnabled = true; return;
    default: return;
  }
}

// ---------------------------------------------------------------------------------------
// Box steps

void CCommObj::RunSequenceModem() {
  // An abandoned transaction seen during the box steps: resynchronise and run the box steps
  // again (bounded), rather than losing the way back to the database reads.
  auto again = [this] {
    abandoned_ = false;
    if (retryCount_ >= kMaxRetries) {
      retryCount_ = 0;
      sequenceStep_ = kStepFailed;
      return;
    }
    ++retryCount_;
    sequenceStep_ = kStepBoxResync;
    savedStep_ = kStepBoxStatus;
  };
  // The answer of a box command: true when it succeeded. Where the box's answer did not
  // come within the command's collection rounds (a box, or a machine, that is slow for a
  // moment), the command is asked again on the next tick, at most three times, instead of
  // failing the whole upload on one late answer; the late answer is dropped before the
  // command goes out again. A response that echoes another command is such a late answer
  // too, to the command before, come within this command's rounds. Any other failure ends
  // the sequence.
  // These asks are counted apart from the retry counter, which belongs to the item reads:
  // each item may be asked again three times for "no response" or "busy", counting from 0
  // when it is first sent, so a late answer to the resynchronisation that comes before the
  // first item must not use up that item's retries.
  auto answered = [this](short result) {
    if (result == 0) {
      boxCommandRetries_ = 0;
      return true;
    }
    if ((result == link_code::kBoxNoResponse || result == box::kNoGoodResponse || result == box::kWrongEcho) &&
        boxCommandRetries_ < kMaxRetries) {
      ++boxCommandRetries_;
      return false;
    }
    boxCommandRetries_ = 0;
    sequenceStep_ = kStepFailed;
    return false;
  };
  switch (sequenceStep_) {
    case kStepBoxStatus:
      if (!answered(QueryModemStatus())) return;
      if (abandoned_) {
        again();
      } else {
        sequenceStep_ = kStepBoxMode;
      }
      return;
    case kStepBoxMode:
      if (!answered(QueryModemMode())) return;
      // The mode the box now reports decides how the database blocks come.
      sequenceBoxMode_ = IsTesselMode(modemMode_) ? 2 : 1;
      if (!IsTesselMode(modemMode_)) {
        abandoned_ = false;
        retryCount_ = 0;
        sequenceStep_ = kStepFirstBlock;
      } else if (abandoned_) {
        again();
      } else {
        sequenceStep_ = kStepBoxTessel;
      }
      return;
    case kStepBoxTessel:
      if (!answered(SendModemControl(1))) return;
      if (abandoned_) {
        again();
      } else {
        abandoned_ = false;
        retryCount_ = 0;
        sequenceStep_ = kStepFirstBlock;
      }
      return;
    case kStepBoxResync:
      if (!answered(SendModemControl(2))) return;
      abandoned_ = false;
      sequenceStep_ = savedStep_;
      savedStep_ = 0;
      return;
    default: return;
  }
}

// ---------------------------------------------------------------------------------------
// Item lists

void CCommObj::RunItemList(int kind) {
  const Item* item = nullptr;
  for (const Item& row : device_kinds::ItemsOf(kind)) {
    if (row.step == sequenceStep_ || row.step + 1 == sequenceStep_) {
      item = &row;
      break;
    }
  }
  if (item == nullptr) return;
  const bool direct = kind == 7;
  const bool sending = sequenceStep_ == item->step;
  // The step after a row: its own next, else the following row's send step.
  auto nextStep = [&]() -> short {
    if (item->next != 0) return static_cast<short>(item->next);
    const std::span<const Item> rows = device_kinds::ItemsOf(kind);
    const size_t at = static_cast<size_t>(item - rows.data());
    return at + 1 < rows.size() ? static_cast<short>(rows[at + 1].step) : kStepFailed;
  };

  if (item->special == Special::Pause) {
    sequenceStep_ = sending ? static_cast<short>(item->step + 1) : nextStep();
    return;
  }

  if (sending) {
    if (RequestsHeld() || (!direct && !SequenceSendReady())) return;
    if (item->progress != 0) {
      progressText_ = (item->progressOther != 0 && extendedDeviceType != kExtendedTypeMeter)
                          ? item->progressOther
                          : item->progress;
    }
    if (item->special == Special::ExtendedType) extendedDeviceType = kExtendedTypeMeter;
    std::memset(sequenceBuffer_, 0, sizeof sequenceBuffer_);
    if (direct) {
      std::memcpy(sequenceBuffer_, item->request, item->requestLength);
    } else {
      sequenceBuffer_[1] = static_cast<uint8_t>(item->requestLength + 1);
      sequenceBuffer_[2] = item->replyLength;
      std::memcpy(sequenceBuffer_ + 3, item->request, item->requestLength);
    }
    if (Send(sequenceBuffer_) != 0) {
      // The latching items of kind 2 are optional: one that cannot be sent is skipped.
      sequenceStep_ = item->special == Special::Kind2Optional ? nextStep() : kStepFailed;
      return;
    }
    sequenceStep_ = static_cast<short>(item->step + 1);
    return;
  }

  // Receive step.
  const int dataAt = direct ? 2 : 3;
  auto store = [&](const uint8_t* data) { database_.Store(*item, data); };
  short check = 0;
  if (!SequenceReceive(&check, !direct)) {
    // An optional item whose reply failed: the list goes on with the next item's request
    // (not with its receive step, which would wait for a reply never asked for).
    if (item->special == Special::OptionalItem && sequenceStep_ == kStepFailed) {
      sequenceStep_ = nextStep();
    }
    return;
  }
  const uint8_t* data = sequenceBuffer_ + dataAt;
  if (direct) {
    if (check != 0) {
      sequenceStep_ = kStepFailed;
      return;
    }
    store(data);
    sequenceStep_ = item->special == Special::Done ? kStepDone : nextStep();
    if (item->special == Special::Done) SequenceDone();
    return;
  }

  const short next = nextStep();
  // The list goes on at that step with a fresh retry count.
  auto goOn = [this](short step) {
    retryCount_ = 0;
    sequenceStep_ = step;
  };
  switch (item->special) {
    case Special::ExtendedType:
      if (check == 0 || check == kInvalidResponse) {
        if (check == 0) extendedDeviceType = data[0];
        if (sequenceMode_ == device_kinds::kSequenceModeLimits) {
          SequenceDone();
          return;
        }
        // A meter (type 100) goes on like every other kind-1 device.
        goOn(modemMode_ == MODEM_MODE_ANALOG ? 6 : 18);
        return;
      }
      break;
    case Special::HardwareConfig:
      if (check == 0) {
        store(data);
        retryCount_ = 0;
        if ((*database_.Byte(256) & 0x04) == 0) {
          sequenceStep_ = next;
        } else {
          SequenceDone();
        }
        return;
      }
      if (check == kInvalidResponse) {
        database_.StoreByte(256, static_cast<uint8_t>(*database_.Byte(256) | 0x08));
        SequenceDone();
        return;
      }
      break;
    case Special::Kind2Config:
      if (check == kInvalidResponse) {
        store(kKind2ConfigDefault);
        goOn(next);
        return;
      }
      break;
    case Special::Kind2Status:
      if (check == 0) deviceStatusCopy_ = data[2];
      break;
    case Special::Kind2Scratch:
      if (check == kInvalidResponse || check == kInvalidOperation) {
        for (int i = 0; i < 32; ++i) {
          database_.SetByte(80 + i, static_cast<uint8_t>(device_kinds::kScratchNotSupported[i]));
        }
        goOn(500);
        return;
      }
      break;
    case Special::Kind2Optional:
      if (check == 0) {
        store(data);
        database_.loaded = true;
        goOn(next);
        return;
      }
      if (check == kInvalidResponse || check == kInvalidOperation) {
        if (item->step == 500) database_.SetByte(64, deviceStatusCopy_ == 4 ? 0x66 : 0x67);
        if (item->step == 506) database_.SetByte(79, 0);
        goOn(next);
        return;
      }
      break;
    case Special::Kind3Pv3:
      if (check == 0 && (sequenceMode_ == 2 || sequenceMode_ == device_kinds::kSequenceModeLimits)) {
        store(data);
        SequenceDone();
        return;
      }
      break;
    case Special::Kind3Pv4:
      if (check == 0 && sequenceMode_ == 3) {
        store(data);
        goOn(64);
        return;
      }
      break;
    case Special::Kind3Elvix:
      if (check == kInvalidResponse) {
        for (int i = 0; i < 4; ++i) database_.SetByte(472 + i, 0);
        goOn(next);
        return;
      }
      if (check != 0) {
        RetryOrFail(check == kNoResponse ? check : 0, item->step);
        return;
      }
      break;
    case Special::Kind3DoneOn106:
    case Special::Kind3DoneOn107:
      if (check == (item->special == Special::Kind3DoneOn106 ? kInvalidResponse : kInvalidOperation)) {
        SequenceDone();
        return;
      }
      if (check != 0) {
        RetryOrFail(check == kNoResponse ? check : 0, item->step);
        return;
      }
      break;
    case Special::OptionalItem:
      if (check != 0) {
        goOn(next);
        return;
      }
      break;
    case Special::SkipOn106:
      if (check == kInvalidResponse) {
        goOn(next);
        return;
      }
      break;
    default: break;
  }
  if (check != 0) {
    RetryOrFail(check, item->step, item->special == Special::RetryAll);
    return;
  }
  store(data);
  retryCount_ = 0;
  if (item->special == Special::Done) {
    SequenceDone();
  } else {
    sequenceStep_ = next;
  }
}
