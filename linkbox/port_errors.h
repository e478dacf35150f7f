#pragma once
// The control's string table (English) and the catalogue of port failures: which string
// and which error code each failure reports, and how its message is built.

#include <cstdint>
#include <string>

namespace linkbox {

// String ids of the control's string table.
enum StringId : unsigned {
  kStrTypeName = 1,          // "Linkbox Control"
  kStrPropPageName = 2,      // "Linkbox Property Page"
  kStrPropPageCaption = 200, // "General"
  kStrAlreadyOpen = 201,
  kStrUnavailable = 202,
  kStrNotFound = 203,
  kStrCouldNotPurge = 204,
  kStrCouldNotGetState = 205,
  kStrCouldNotSetState = 206,
  kStrCouldNotSetMask = 207,
  kStrBufferSize = 208,
  kStrCouldNotSetTiming = 209,
  kStrLaunchRead = 210,
  kStrLaunchWrite = 211,
  kStrKillRead = 212,
  kStrInputLost = 215,
  kStrIoDevice = 216,
  kStrMoreWrites = 217,
  kStrAborted = 218,
  kStrTimeout = 219,
  kStrIoIncomplete = 220,
  kStrDeviceIo = 221,
  kStrUnknownOpen = 222,
};

// The text of a string id; "" for an id the table does not hold.
std::string LoadString(unsigned id);

// Error codes (SCODEs) the control reports; the event's number is the low 16 bits.
inline constexpr uint32_t kCodeAlreadyOpen = 0x800A0037;
inline constexpr uint32_t kCodeNotFound = 0x800A0035;
inline constexpr uint32_t kCodeUnavailable = 0x800A0044;
inline constexpr uint32_t kCodePortSetup = 0x800A0039;
inline constexpr uint32_t kCodeThread = 0x800A0005;
inline constexpr uint32_t kCodeInputLost = 0x800A03E9;

// One report: the message of the error event and its code.
struct PortReport {
  std::string message;
  uint32_t code = 0;
};

// Connect while the port is already open: port + " already open.".
PortReport AlreadyOpenReport(const std::string& port);
// Opening the port failed with system error n (2 not found, 5 or 32 unavailable, other).
PortReport OpenFailureReport(const std::string& port, uint32_t n);
// A set-up step failed with system error n: string 204 to 209.
PortReport SetupFailureReport(unsigned stringId, const std::string& port, uint32_t n);
// A thread could not be started or released: string 210 to 212.
PortReport ThreadFailureReport(unsigned stringId, uint32_t n);
// An error a port thread reported with the system error code.
PortReport ThreadErrorReport(uint32_t code);

}  // namespace linkbox
