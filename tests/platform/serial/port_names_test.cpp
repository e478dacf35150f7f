#include <gtest/gtest.h>

#include <cerrno>

#include "platform/serial_port.h"

TEST(PortDevicePath, ComNamesMapToTtySAndPathsAreTakenAsTheyAre) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"com3", "/dev/ttyS2"},
      {"Com10", "/dev/ttyS9"},
      {"COM256", "/dev/ttyS255"},
      {"/dev/pts/7", "/dev/pts/7"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM0", "COM0"},        // no port 0
      {"COM", "COM"},          // no number
      {"COM1x", "COM1x"},      // not a number
      {"COMA", "COMA"},
      {"LPT1", "LPT1"},
      {"COM1234567", "COM1234567"},  // more digits than a port number has
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortDevicePath(c.name), c.path) << c.name;
  }
}

TEST(SamePortName, IgnoresCaseOnly) {
  EXPECT_TRUE(SamePortName("com1", "COM1"));
  EXPECT_TRUE(SamePortName("/dev/ttyUSB0", "/dev/ttyusb0"));
  EXPECT_FALSE(SamePortName("COM1", "COM10"));
  EXPECT_FALSE(SamePortName("COM1", "COM2"));
}

TEST(WindowsErrorFromErrno, MapsTheErrorsUsersSee) {
  struct Case {
    int sysErrno;
    uint32_t code;
  };
  const Case cases[] = {
      {0, 0},          {ENOENT, 2},  {ENXIO, 2},    {ENODEV, 2},   {ENOTDIR, 3},
      {EMFILE, 4},     {EACCES, 5},  {EPERM, 5},    {EBADF, 6},    {ENOMEM, 8},
      {EBUSY, 32},     {EINVAL, 87}, {ENOTTY, 1},   {EIO, 1117},   {ETIMEDOUT, 1121},
      {ENAMETOOLONG, 206}, {EPIPE, 31},  // unlisted errors are a general failure
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsErrorFromErrno(c.sysErrno), c.code) << c.sysErrno;
  }
}

TEST(CheckLineSettings, RefusesWhatALinuxPortCannotDo) {
  struct Case {
    uint32_t baud;
    uint8_t dataBits;
    StopBits stopBits;
    int result;
  };
  const Case cases[] = {
      {9600, 8, StopBits::One, 0},
      {256000, 5, StopBits::Two, 0},
      {9600, 4, StopBits::One, EINVAL},
      {9600, 9, StopBits::One, EINVAL},
      {9600, 8, StopBits::OnePointFive, EINVAL},
      {0, 8, StopBits::One, EINVAL},
  };
  for (const Case& c : cases) {
    LineSettings settings;
    settings.baud = c.baud;
    settings.dataBits = c.dataBits;
    settings.stopBits = c.stopBits;
    std::string why;
    EXPECT_EQ(CheckLineSettings(settings, &why), c.result)
        << c.baud << " " << int(c.dataBits) << " " << static_cast<int>(c.stopBits);
    EXPECT_EQ(why.empty(), c.result == 0);
  }
}

TEST(LineSettingsPresets, DirectAndBoxRun9600EightNoneOne) {
  LineSettings direct = DirectLineSettings();
  EXPECT_EQ(direct.baud, 9600u);
  EXPECT_EQ(direct.dataBits, 8);
  EXPECT_EQ(direct.parity, Parity::None);
  EXPECT_EQ(direct.stopBits, StopBits::One);
  EXPECT_FALSE(direct.parityCheck);
  EXPECT_EQ(direct.dtr, DtrControl::Disable);
  EXPECT_EQ(direct.rts, RtsControl::Enable);

  LineSettings box = BoxLineSettings();
  EXPECT_EQ(box.baud, 9600u);
  EXPECT_EQ(box.dataBits, 8);
  EXPECT_EQ(box.parity, Parity::None);
  EXPECT_EQ(box.stopBits, StopBits::One);
  EXPECT_EQ(box.dtr, DtrControl::Enable);
  EXPECT_EQ(box.rts, RtsControl::Toggle);
}
