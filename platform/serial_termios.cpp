/*
 * Translates LineSettings to termios flags and back. Encode starts from MakeRaw, clears the size,
 * parity and stop-bit fields, sets them again from the settings, then looks the baud up in
 * kStandardRates. Decode reads the same fields back and maps the output speed code through the
 * same table, so only a listed rate comes back unchanged.
 */
#include "platform/serial_termios.h"

namespace serial_termios {
namespace {

struct StandardRate {
  uint32_t baud;
  speed_t code;
};

// Encode and Decode both search this table, so a rate missing from it, such as 250000, is a custom
// rate to them.
constexpr StandardRate kStandardRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

}  // namespace

void MakeRaw(struct termios* tio) {
  tio->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | IMAXBEL | IUCLC);
  tio->c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG |
                                          IEXTEN);
  tio->c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  tio->c_cflag |= CLOCAL | CREAD;
  // With VMIN and VTIME both 0 a read returns at once with whatever bytes are waiting, possibly
  // none.
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
}

bool Encode(const LineSettings& settings, struct termios* tio) {
  MakeRaw(tio);
  // Each field set below is cleared first, so bits left by the port's earlier settings cannot mix
  // with the new ones.
  tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  switch (settings.dataBits) {
    case 5: tio->c_cflag |= CS5; break;
    case 6: tio->c_cflag |= CS6; break;
    case 7: tio->c_cflag |= CS7; break;
    // Any size other than 5, 6 or 7 gives 8 bits.
    default: tio->c_cflag |= CS8; break;
  }
  switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: tio->c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio->c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is fixed: PARODD set makes it always 1 (mark), clear always 0
    // (space); Decode reads them back the same way.
    case Parity::Mark: tio->c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: tio->c_cflag |= PARENB | CMSPAR; break;
  }
  if (settings.stopBits == StopBits::Two) tio->c_cflag |= CSTOPB;
  if (settings.parityCheck && settings.parity != Parity::None) {
    tio->c_iflag |= INPCK;
  } else {
    tio->c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  // For 115200 the loop finds B115200 and sets both directions; a rate not found returns false
  // with every other flag already set.
  for (const StandardRate& rate : kStandardRates) {
    if (rate.baud == settings.baud) {
      ::cfsetispeed(tio, rate.code);
      ::cfsetospeed(tio, rate.code);
      return true;
    }
  }
  return false;
}

LineSettings Decode(const struct termios& tio) {
  LineSettings result;
  switch (tio.c_cflag & CSIZE) {
    case CS5: result.dataBits = 5; break;
    case CS6: result.dataBits = 6; break;
    case CS7: result.dataBits = 7; break;
    default: result.dataBits = 8; break;
  }
  if (!(tio.c_cflag & PARENB)) {
    result.parity = Parity::None;
  } else if (tio.c_cflag & CMSPAR) {
    result.parity = (tio.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
  } else {
    result.parity = (tio.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
  }
  result.stopBits = (tio.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
  result.parityCheck = (tio.c_iflag & INPCK) != 0;
  result.baud = 0;
  speed_t code = ::cfgetospeed(&tio);
  for (const StandardRate& rate : kStandardRates) {
    if (rate.code == code) result.baud = rate.baud;
  }
  result.dtr = DtrControl::Disable;
  result.rts = RtsControl::Disable;
  return result;
}

}  // namespace serial_termios
