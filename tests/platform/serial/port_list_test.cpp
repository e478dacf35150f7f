// The machine's serial ports for the Options dialog, found in a made-up device folder and
// kernel tty folder: UARTs only when their driver knows the port type, USB adapters and
// the stable by-id names always, each kind in order of its number.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial_ports.h"

namespace {

namespace fs = std::filesystem;

class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kiv-ports-XXXXXX").string();
    root = mkdtemp(pattern.data());
    dev = root + "/dev";
    tty = root + "/tty";
    fs::create_directories(dev);
    fs::create_directories(tty);
  }
  void TearDown() override { fs::remove_all(root); }

  void Node(const std::string& name) const { std::ofstream(dev + "/" + name) << ""; }
  // A UART node with the port type its driver reports (0: unknown, no hardware).
  void Uart(const std::string& name, int type) const {
    Node(name);
    fs::create_directories(tty + "/" + name);
    std::ofstream(tty + "/" + name + "/type") << type << "\n";
  }

  std::string root, dev, tty;
};

TEST_F(PortListTest, AnsweringUartsAdaptersAndStableNamesInOrder) {
  Uart("ttyS0", 4);
  Uart("ttyS1", 0);
  Uart("ttyS10", 4);
  Uart("ttyS2", 4);
  Node("ttyUSB1");
  Node("ttyUSB0");
  Node("ttyACM0");
  Node("ttySX");     // not a numbered port
  Node("ttyUSB");    // no number
  Node("tty0");      // a console, not a serial port
  Node("ttyS3");     // no driver attribute and no device: it does not answer
  fs::create_directories(dev + "/serial/by-id");
  fs::create_symlink(dev + "/ttyUSB0", dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0");
  fs::create_symlink(dev + "/ttyACM0", dev + "/serial/by-id/usb-Acme_Box-if00");
  const std::vector<std::string> expected = {
      dev + "/ttyS0",   dev + "/ttyS2",   dev + "/ttyS10",
      dev + "/ttyUSB0", dev + "/ttyUSB1", dev + "/ttyACM0",
      dev + "/serial/by-id/usb-Acme_Box-if00", dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0"};
  EXPECT_EQ(ListSerialPorts(dev, tty), expected);
}

TEST_F(PortListTest, MissingFoldersGiveNoPorts) {
  EXPECT_TRUE(ListSerialPorts(root + "/none", root + "/none").empty());
  EXPECT_TRUE(ListSerialPorts(dev, tty).empty());
}

}  // namespace
