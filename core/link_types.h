#pragma once
// Small types and result codes of the serial link (CCommObj) that its callers share.

#include <cstdint>

// What CCommObj::GetState answers about the one request/reply transaction.
enum LinkState : short {
  LINK_FREE = 0,         // a device object is attached and nobody holds the link
  LINK_HELD = 1,         // a parameter holds the link between its send and receive steps
  LINK_SENT = 2,         // a request went out and its reply is awaited
  LINK_REPLY_READY = 3,  // a reply or a failure code waits for CCommObj::Receive
  LINK_NO_DEVICE = 4,    // no device object is attached
  LINK_HOLDING = 5,      // between requests while new requests are held (CCommObj::RequestHold)
};

// What CCommObj::GetSequenceState answers about the identification and database sequence.
enum SequenceState : short {
  SEQUENCE_IDLE = 0,
  SEQUENCE_FAILED = 1,
  SEQUENCE_RUNNING = 2,
  SEQUENCE_DONE = 4,
};

// The interface box's operating mode as the link last learned it.
enum ModemMode : short {
  MODEM_MODE_NONE = 0,
  MODEM_MODE_ANALOG = 1,
  MODEM_MODE_TESSEL4 = 2,  // digital mode with 4-byte unsolicited messages
  MODEM_MODE_TESSEL6 = 3,  // digital mode with 6-byte unsolicited messages
};

// A magnetic flow meter's two excitation procedures of its Current Cal card: the excitation
// current check (Set Excitation Check Mode until Clear Excitation Check Mode) and the
// excitation current correction (Set Excitation Correct Mode until Clear Excitation Correct
// Mode). The meter stays in either until it is cleared.
enum class ExcitationMode { kCheck, kCorrect };
inline constexpr ExcitationMode kExcitationModes[] = {ExcitationMode::kCheck, ExcitationMode::kCorrect};

// What a calibration card can leave the transmitter holding until its Clear button (or the
// question on the way off it) releases it: the loop at a fixed current (a PV in output mode),
// a PV fed a simulated input (input mode), a magnetic flow meter's contact forced open or
// closed (digital output mode), its excitation check or correct mode. The link keeps each as
// the transmitter last reported it. The meter's detail status has one flag for both
// excitation modes: while only that flag says one is held, the link knows "an excitation
// mode" (kExcitationEither) without knowing which.
enum class HeldMode { kOutput, kInput, kDigitalOutput, kExcitationCheck, kExcitationCorrect, kExcitationEither };

// The questions about one held mode, by the way off the transmitter that asks them (each id
// is the question's text and its help id).
struct HeldModeQuestions {
  HeldMode mode;
  unsigned onCancel;         // Cancel on the card: clear it now? (Yes/No)
  unsigned beforeDownload;   // a download into the ONLINE window: clear it first? (Yes/No/Cancel)
  unsigned endOfConnection;  // the ONLINE window closing: terminate the connection? (Yes/No)
};
// Every held mode, in the order the questions about them come.
inline constexpr HeldModeQuestions kHeldModes[] = {
    {HeldMode::kOutput, 31240, 31245, 31083},             // "...still in output mode. ..."
    {HeldMode::kInput, 31241, 31246, 31086},              // "...still in input mode. ..."
    {HeldMode::kDigitalOutput, 31242, 31247, 31248},      // "...still in digital output mode. ..."
    {HeldMode::kExcitationCheck, 31251, 31254, 31257},    // "...still in excitation check mode. ..."
    {HeldMode::kExcitationCorrect, 31252, 31255, 31258},  // "...still in excitation correct mode. ..."
    {HeldMode::kExcitationEither, 31253, 31256, 31259},   // "...still in an excitation mode. ..."
};
// The questions about `mode`.
constexpr const HeldModeQuestions& QuestionsOf(HeldMode mode) {
  for (const HeldModeQuestions& row : kHeldModes) {
    if (row.mode == mode) return row;
  }
  return kHeldModes[0];
}

// Result codes the link answers (a DeviceResult is a 16-bit code, 0 = done).
namespace link_code {
constexpr short kDone = 0;
constexpr short kStreamIncomplete = 2;   // a box stream has not finished yet
constexpr short kEmptyReply = 51;        // the reply handed back has length 0
constexpr short kNoSuchParameter = 51;   // a value-cache id above 705
constexpr short kWriteFailed = 106;      // direct write failed; or 20 empty box reads in a download
constexpr short kNotFree = 114;          // the transaction is not free for a send
constexpr short kNoReply = 115;          // no reply is ready yet
constexpr short kReplyLost = 105;        // the reply awaited can no longer come (no response)
constexpr short kNoInterface = 121;      // no interface usable, or a line error / failed read
constexpr short kBoxNoResponse = 602;    // no box response within 5000 ms of the write
constexpr short kBoxWriteIncomplete = 603;
constexpr short kBoxSetTimeoutsFailed = 605;
constexpr short kBoxSetStateFailed = 608;
constexpr short kBoxGetStateFailed = 609;
constexpr short kBoxNoPort = 610;
constexpr short kBoxPortFailure601 = 601;  // tested for as a port failure, never produced
}  // namespace link_code
