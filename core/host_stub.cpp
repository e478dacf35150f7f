/*
 * Answers host calls from the stub's public tables and queues, and records what was asked so tests
 * can inspect it.
 */
#include "core/host_stub.h"

std::string HostStub::LoadString(unsigned id) {
  if (auto it = strings.find(id); it != strings.end()) return it->second;
  return stringSource ? stringSource(id) : std::string();
}

bool HostStub::PumpMessages() {
  ++pumps;
  return onPump ? onPump() : true;
}

int HostStub::MessageBox(const std::string& text, unsigned style, unsigned helpId) {
  messages.push_back({text, style, helpId});
  // Queued answers are used first, one per box, in order.
  if (!answers.empty()) {
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Only the low four bits pick the buttons: kYesNo | kIconQuestion is 0x24, masked to 0x04, so
  // the answer is kIdYes.
  unsigned buttons = style & 0x0F;
  return (buttons == mb::kYesNo || buttons == mb::kYesNoCancel) ? mb::kIdYes : mb::kIdOk;
}

std::string HostStub::OptionString(const std::string& name, const std::string& fallback) {
  auto it = optionStrings.find(name);
  return it != optionStrings.end() ? it->second : fallback;
}

long HostStub::OptionNumber(const std::string& name, long fallback) {
  auto it = optionNumbers.find(name);
  return it != optionNumbers.end() ? it->second : fallback;
}
