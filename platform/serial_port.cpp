#include "platform/serial_port.h"

#include <cctype>
#include <cerrno>

namespace {

// Both links run at 9600 baud, 8 data bits, no parity and one stop bit without parity
// checking; they differ in how they drive the handshake lines.
LineSettings NineSixHundredEightNoneOne(DtrControl dtr, RtsControl rts) {
  LineSettings settings;
  settings.baud = 9600;
  settings.dataBits = 8;
  settings.parity = Parity::None;
  settings.stopBits = StopBits::One;
  settings.parityCheck = false;
  settings.dtr = dtr;
  settings.rts = rts;
  return settings;
}

}  // namespace

LineSettings DirectLineSettings() { return NineSixHundredEightNoneOne(DtrControl::Disable, RtsControl::Enable); }

LineSettings BoxLineSettings() { return NineSixHundredEightNoneOne(DtrControl::Enable, RtsControl::Toggle); }

int CheckLineSettings(const LineSettings& settings, std::string* why) {
  std::string reason;
  if (settings.dataBits < 5 || settings.dataBits > 8) {
    reason = "Unsupported number of data bits " + std::to_string(settings.dataBits);
  } else if (settings.stopBits == StopBits::OnePointFive) {
    reason = "1.5 stop bits are not supported";
  } else if (settings.baud == 0) {
    reason = "A line rate of 0 baud is not possible";
  }
  if (reason.empty()) return 0;
  if (why) *why = reason;
  return EINVAL;
}

uint32_t WindowsErrorFromErrno(int sysErrno) {
  struct Entry {
    int sysErrno;
    uint32_t windowsCode;
  };
  // A port that does not exist, or whose hardware is absent, is "not found" to the user,
  // as a missing COM port is on Windows; a port another program holds is a sharing
  // violation.
  static constexpr Entry kTable[] = {
      {ENOENT, kWinErrorFileNotFound},
      {ENXIO, kWinErrorFileNotFound},
      {ENODEV, kWinErrorFileNotFound},
      {ENOTDIR, kWinErrorPathNotFound},
      {EMFILE, kWinErrorTooManyOpenFiles},
      {ENFILE, kWinErrorTooManyOpenFiles},
      {EACCES, kWinErrorAccessDenied},
      {EPERM, kWinErrorAccessDenied},
      {EISDIR, kWinErrorAccessDenied},
      {EBADF, kWinErrorInvalidHandle},
      {ENOMEM, kWinErrorNotEnoughMemory},
      {EROFS, kWinErrorWriteProtect},
      {EBUSY, kWinErrorSharingViolation},
      {ETXTBSY, kWinErrorSharingViolation},
      {EINVAL, kWinErrorInvalidParameter},
      {ENOTTY, kWinErrorInvalidFunction},
      {EOVERFLOW, kWinErrorBufferOverflow},
      {ELOOP, kWinErrorInvalidName},
      {ENAMETOOLONG, kWinErrorFilenameTooLong},
      {EINTR, kWinErrorOperationAborted},
      {ECANCELED, kWinErrorOperationAborted},
      {EIO, kWinErrorIoDevice},
      {ETIMEDOUT, kWinErrorSemTimeout},
  };
  if (sysErrno == 0) return 0;
  for (const Entry& entry : kTable) {
    if (entry.sysErrno == sysErrno) return entry.windowsCode;
  }
  return kWinErrorGenFailure;
}

std::string PortDevicePath(const std::string& name) {
  // "COM" followed by a decimal number from 1; a longer number than any machine has ports
  // is not a COM name and is taken as it is.
  if (name.size() < 4 || name.size() > 9) return name;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return name;
  }
  unsigned long number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
    number = number * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  if (number == 0) return name;
  return "/dev/ttyS" + std::to_string(number - 1);
}

bool SamePortName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}
