#pragma once
// Shared types of the parameter objects: value kinds, status bits, access bits, the
// operation states of reads and writes, and the result codes that parameter operations
// answer.

#include <array>
#include <cstdint>

// 16-bit answer of every parameter operation.
using DeviceResult = uint16_t;

// Value kind of a parameter.
enum ParmKind : uint16_t {
  PARM_NUMERIC = 0,  // number (double, internal units)
  PARM_TEXT = 1,     // text
  PARM_CHOICE = 2,   // enumeration; texts from consecutive string ids
  PARM_STATUS = 3,   // set of flags
  PARM_COUNT = 4,    // calibration command carrying a signed step count
  PARM_COMMAND = 5,  // command without a stored value
};

// Status bits of a parameter. Only one of them is stored at a time; PARM_CHANGED is added
// by CParameter::GetStatus while the changed flag is set.
enum ParmStatus : uint16_t {
  PARM_UNAVAILABLE = 1,  // the parameter does not exist in this device or configuration
  PARM_UNKNOWN = 2,      // value unknown: text "?????", number PARM_NO_VALUE
  PARM_VALID = 4,
  PARM_CHANGED = 8,
  PARM_UNREAD = 16,  // online and not yet read from the device
};

// Access bits.
enum ParmAccess : uint16_t {
  PARM_READABLE = 0x01,
  PARM_WRITABLE = 0x10,
};

// Read state and write state of a parameter: one of the values below, or the
// DeviceResult the operation failed with.
using ParmOpState = uint16_t;
constexpr ParmOpState PARM_OP_DONE = 0;
constexpr ParmOpState PARM_OP_IDLE = 1;
constexpr ParmOpState PARM_OP_RUNNING = 3;
// A write state that makes each write tick advance the step by two without sending.
constexpr ParmOpState PARM_OP_SKIP = 4;
constexpr ParmOpState PARM_OP_ABORTED = 100;

// The stored "no number" value; any number at or above kNoNumberThreshold means none.
constexpr double PARM_NO_VALUE = 1.1e38;
constexpr double kNoNumberThreshold = 1e38;
inline bool IsNoNumber(double x) { return x >= kNoNumberThreshold; }

// The text of an unknown value.
inline constexpr const char kUnknownValueText[] = "?????";

// Flag set of a status parameter: bytes 0-71 one flag each (0 or 1); byte 72 marks the
// whole set as unknown.
constexpr int kFlagCount = 72;
constexpr int kFlagUnknownMarker = 72;
constexpr int kFlagBytes = 73;
using ParmFlags = std::array<uint8_t, kFlagBytes>;

// A class lists at most this many choice values.
constexpr int kMaxChoiceValues = 74;

// Size of the request frame and the reply frame of a parameter.
constexpr int kFrameSize = 256;
using ParmFrame = std::array<uint8_t, kFrameSize>;

// Kinds of the target an asynchronous read delivers to.
enum ParmTargetKind : uint16_t {
  PARM_TARGET_NUMBER = 0,
  PARM_TARGET_TEXT = 1,  // the value text, or the flag names of a flag parameter
  PARM_TARGET_CHOICE = 2,
  PARM_TARGET_FLAGS = 3,
  PARM_TARGET_NONE = 5,  // a re-read without a target
};

// Result codes of parameter operations (and of the read and write states).
namespace parm_result {
constexpr DeviceResult kDone = 0;
constexpr DeviceResult kStarted = 3;  // an asynchronous read, re-read or write is under way
constexpr DeviceResult kAborted = 100;
constexpr DeviceResult kNotAvailable = 101;
constexpr DeviceResult kPreviousNotComplete = 102;
constexpr DeviceResult kValueRefused = 103;
constexpr DeviceResult kInvalidFloat = 104;
constexpr DeviceResult kNoResponse = 105;
constexpr DeviceResult kInvalidResponse = 106;
constexpr DeviceResult kInvalidOperation = 107;
constexpr DeviceResult kLocalMode = 108;
constexpr DeviceResult kDeviceBusy = 109;
constexpr DeviceResult kWriteProtected = 110;
constexpr DeviceResult kIncompleteData = 111;
constexpr DeviceResult kDataInaccessible = 112;
constexpr DeviceResult kLinkBusy = 114;
constexpr DeviceResult kReplyNotReady = 115;
constexpr DeviceResult kNotRead = 118;
constexpr DeviceResult kValueUnknown = 119;
constexpr DeviceResult kNoInterface = 121;
constexpr DeviceResult kNotListed = 227;
constexpr DeviceResult kNoSuchStep = 228;  // no such step or target kind; read aborted
constexpr DeviceResult kNotSupported = 229;
constexpr DeviceResult kOffline = 230;
constexpr DeviceResult kMissingParameter = 231;
constexpr DeviceResult kAccessDenied = 232;
constexpr DeviceResult kUnknownReplyStatus = 233;
constexpr DeviceResult kNoUnits = 234;
constexpr DeviceResult kNoTextLimit = 235;
// Build this request again at the next tick; never left in a state.
constexpr DeviceResult kWait = 2200;
}  // namespace parm_result
