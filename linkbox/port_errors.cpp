/*
 * Holds the control's English strings in a table keyed by string id and builds each port failure's
 * report from them. A report pairs a message with the SCODE that the error event carries. Each
 * message starts with "Error n: " and joins a fixed text with the port name. The builders only
 * format the report; the caller picks the builder and the string id that fit the failure.
 */
#include "linkbox/port_errors.h"

#include <map>

#include "platform/serial_port.h"

namespace linkbox {
namespace {

// Built once, on the first call, and shared by every later lookup.
const std::map<unsigned, std::string>& Table() {
  static const std::map<unsigned, std::string> table = {
      {kStrTypeName, "Linkbox Control"},
      {kStrPropPageName, "Linkbox Property Page"},
      {kStrPropPageCaption, "General"},
      {kStrAlreadyOpen, "already open."},
      {kStrUnavailable, "unavailable."},
      {kStrNotFound, "not found."},
      {kStrCouldNotPurge, "Could not purge"},
      {kStrCouldNotGetState, "Could not get the state of"},
      {kStrCouldNotSetState, "Could not set the state of"},
      {kStrCouldNotSetMask, "Could not set the mask of "},
      {kStrBufferSize, "buffer is not of sufficient size."},
      {kStrCouldNotSetTiming, "Could not set timing for"},
      {kStrLaunchRead, "Could not launch Read Thread."},
      {kStrLaunchWrite, "Could not launch Write Thread."},
      {kStrKillRead, "Could not kill Read Thread."},
      {kStrInputLost, "Input buffer data lost."},
      {kStrIoDevice, "The request could not be performed because of an I/O device error."},
      {kStrMoreWrites, "A serial I/O operation was completed by another write to the serial port."},
      {kStrAborted,
       "The I/O operation has been aborted because of either a thread exit or an application "
       "request."},
      {kStrTimeout, "A serial I/O operation completed because the time-out period expired."},
      {kStrIoIncomplete, "Overlapped I/O event is not in a signaled state."},
      {kStrDeviceIo, "Device I/O error."},
      {kStrUnknownOpen, "Unknown error in"},
  };
  return table;
}

std::string ErrorPrefix(uint32_t n) { return "Error " + std::to_string(n) + ": "; }

}  // namespace

std::string LoadString(unsigned id) {
  auto it = Table().find(id);
  return it == Table().end() ? std::string() : it->second;
}

PortReport AlreadyOpenReport(const std::string& port) {
  return {port + " " + LoadString(kStrAlreadyOpen), kCodeAlreadyOpen};
}

// Example: port "COM3" with n = 2 gives "Error 2: COM3 not found." and kCodeNotFound. An unlisted
// n such as 87 gives "Error 87: Unknown error in COM3." and also reports kCodeNotFound.
PortReport OpenFailureReport(const std::string& port, uint32_t n) {
  switch (n) {
    case kWinErrorFileNotFound:
      return {ErrorPrefix(n) + port + " " + LoadString(kStrNotFound), kCodeNotFound};
    // Held by another program: Windows answers "access denied", Linux "busy" (shown as the
    // sharing violation). Both mean the port exists but cannot be had now.
    case kWinErrorAccessDenied:
    case kWinErrorSharingViolation:
      return {ErrorPrefix(n) + port + " " + LoadString(kStrUnavailable), kCodeUnavailable};
    default:
      return {ErrorPrefix(n) + LoadString(kStrUnknownOpen) + " " + port + ".", kCodeNotFound};
  }
}

// Only the buffer-size text reads after the port, as in "Error n: COM1 buffer is not of sufficient
// size.". Every other set-up text comes before the port, as in "Error n: Could not purge COM1".
PortReport SetupFailureReport(unsigned stringId, const std::string& port, uint32_t n) {
  if (stringId == kStrBufferSize) {
    return {ErrorPrefix(n) + port + " " + LoadString(stringId), kCodePortSetup};
  }
  return {ErrorPrefix(n) + LoadString(stringId) + " " + port, kCodePortSetup};
}

PortReport ThreadFailureReport(unsigned stringId, uint32_t n) {
  return {ErrorPrefix(n) + LoadString(stringId), kCodeThread};
}

// Starts from the device I/O text and kCodePortSetup, and a listed code replaces the text; only
// 111 also changes the code, to kCodeInputLost. Example: 1121 gives the time-out text with
// kCodePortSetup, and an unlisted 42 gives the device I/O text.
PortReport ThreadErrorReport(uint32_t code) {
  unsigned id = kStrDeviceIo;
  uint32_t scode = kCodePortSetup;
  switch (code) {
    case 111: id = kStrInputLost; scode = kCodeInputLost; break;
    case 995: id = kStrAborted; break;
    case 996: id = kStrIoIncomplete; break;
    case 1117: id = kStrIoDevice; break;
    case 1120: id = kStrMoreWrites; break;
    case 1121: id = kStrTimeout; break;
    default: break;
  }
  return {ErrorPrefix(code) + LoadString(id), scode};
}

}  // namespace linkbox
