#pragma once
// The serial ports this machine has, for the port list of the Options dialog.

#include <string>
#include <vector>

// Device paths of the serial ports present: the UARTs that answer (/dev/ttyS<n> whose
// kernel driver reports a known port type), USB serial adapters (/dev/ttyUSB<n>,
// /dev/ttyACM<n>) and the stable names under /dev/serial/by-id. Each kind in order of its
// number (by-id names by name), the kinds in that order.
std::vector<std::string> ListSerialPorts();
// The same with other roots for the device folder ("/dev") and the kernel's tty folder
// ("/sys/class/tty").
std::vector<std::string> ListSerialPorts(const std::string& devFolder, const std::string& ttyClassFolder);
