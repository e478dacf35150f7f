#include "platform/serial_termios.h"

#include <gtest/gtest.h>

namespace {

// A terminal as a fresh one comes: line editing, echo, CR/LF translation, XON/XOFF.
struct termios CookedTerminal() {
  struct termios tio {};
  tio.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | BRKINT | IMAXBEL;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_lflag = ECHO | ECHOE | ECHOK | ICANON | ISIG | IEXTEN;
  tio.c_cflag = CS7 | PARENB | CRTSCTS | HUPCL;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 5;
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);
  return tio;
}

}  // namespace

TEST(SerialTermios, EncodeSetsSizeParityStopBitsAndSpeedAndDecodeReadsThemBack) {
  struct Case {
    uint32_t baud;
    uint8_t dataBits;
    Parity parity;
    StopBits stopBits;
    bool parityCheck;
    tcflag_t cflags;  // size, parity and stop bits as termios holds them
    speed_t speed;
  };
  const Case cases[] = {
      {9600, 8, Parity::None, StopBits::One, false, CS8, B9600},
      {19200, 7, Parity::Even, StopBits::One, true, CS7 | PARENB, B19200},
      {1200, 7, Parity::Odd, StopBits::Two, false, CS7 | PARENB | PARODD | CSTOPB, B1200},
      {4800, 8, Parity::Mark, StopBits::One, false, CS8 | PARENB | PARODD | CMSPAR, B4800},
      {110, 6, Parity::Space, StopBits::Two, false, CS6 | PARENB | CMSPAR | CSTOPB, B110},
      {300, 5, Parity::None, StopBits::One, false, CS5, B300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    LineSettings settings;
    settings.baud = c.baud;
    settings.dataBits = c.dataBits;
    settings.parity = c.parity;
    settings.stopBits = c.stopBits;
    settings.parityCheck = c.parityCheck;
    struct termios tio = CookedTerminal();
    ASSERT_TRUE(serial_termios::Encode(settings, &tio));
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflags);
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parityCheck);
    EXPECT_EQ(serial_termios::Decode(tio), settings);
  }
}

TEST(SerialTermios, EncodeAlwaysMakesTheLineRaw) {
  struct termios tio = CookedTerminal();
  ASSERT_TRUE(serial_termios::Encode(DirectLineSettings(), &tio));
  EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | BRKINT |
                           PARMRK | IMAXBEL),
            0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_lflag & (ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST(SerialTermios, ACustomRateIsLeftForTheCustomRateCall) {
  for (uint32_t baud : {128000u, 256000u, 14400u}) {
    struct termios tio = CookedTerminal();
    LineSettings settings;
    settings.baud = baud;
    EXPECT_FALSE(serial_termios::Encode(settings, &tio)) << baud;
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B38400));
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(serial_termios::Decode(tio).baud, 38400u);
  }
}
