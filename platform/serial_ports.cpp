#include "platform/serial_ports.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The number after the prefix of a device name ("ttyUSB12" -> 12); -1 when the name is not
// the prefix followed by digits only.
long NumberAfter(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  long number = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > 1000000) return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// The device nodes of one kind, in order of their numbers.
std::vector<std::pair<long, std::string>> Numbered(const std::string& devFolder, const std::string& prefix) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(devFolder, error)) {
    const std::string name = entry.path().filename().string();
    const long number = NumberAfter(name, prefix);
    if (number >= 0) found.emplace_back(number, name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A UART answers when its driver knows the port type: the kernel's "type" attribute is
// not 0 (unknown), or, without the attribute, the driver reports a type for the device.
bool UartAnswers(const std::string& devicePath, const std::string& classFolder) {
  std::ifstream typeFile(classFolder + "/type");
  if (typeFile) {
    long type = 0;
    return static_cast<bool>(typeFile >> type) && type != 0;
  }
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct info{};
  const bool answers = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return answers;
}

}  // namespace

std::vector<std::string> ListSerialPorts() { return ListSerialPorts("/dev", "/sys/class/tty"); }

std::vector<std::string> ListSerialPorts(const std::string& devFolder, const std::string& ttyClassFolder) {
  std::vector<std::string> ports;
  for (const auto& [number, name] : Numbered(devFolder, "ttyS")) {
    const std::string path = devFolder + "/" + name;
    if (UartAnswers(path, ttyClassFolder + "/" + name)) ports.push_back(path);
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    for (const auto& [number, name] : Numbered(devFolder, prefix)) ports.push_back(devFolder + "/" + name);
  }
  std::vector<std::string> stable;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(devFolder + "/serial/by-id", error)) {
    stable.push_back(entry.path().string());
  }
  std::sort(stable.begin(), stable.end());
  ports.insert(ports.end(), stable.begin(), stable.end());
  return ports;
}
