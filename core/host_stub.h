#pragma once
// A host for tests and for tools without a window: strings from a table, message boxes
// answered from a queue, log lines and journal operations recorded.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/host.h"

class HostStub : public KivHost {
 public:
  struct ShownMessage {
    std::string text;
    unsigned style;
    unsigned helpId;
  };

  std::string LoadString(unsigned id) override;
  bool PumpMessages() override;
  int MessageBox(const std::string& text, unsigned style, unsigned helpId) override;
  void Beep() override { ++beeps; }
  void AppendLog(const std::string& text) override { log.push_back(text); }
  void JournalOperation(const ::JournalOperation& operation) override { journal.push_back(operation); }
  void BeginWaitCursor() override { ++waitCursorDepth; }
  void EndWaitCursor() override { --waitCursorDepth; }
  int LanguageCode() const override { return languageCode; }
  int SettingsMode() const override { return settingsMode; }
  std::string OptionString(const std::string& name, const std::string& fallback) override;
  long OptionNumber(const std::string& name, long fallback) override;
  bool OnlineDocument() const override { return onlineDocument; }
  bool HasApplication() const override { return hasApplication; }

  // Strings answered by LoadString; when no entry exists, stringSource (if set) is asked.
  std::map<unsigned, std::string> strings;
  std::function<std::string(unsigned)> stringSource;
  // Called on every PumpMessages; answer false to simulate a quit.
  std::function<bool()> onPump;
  // Answers for successive message boxes; when empty, mb::kIdOk (or kIdYes for yes/no styles).
  std::deque<int> answers;

  std::vector<ShownMessage> messages;
  std::vector<std::string> log;
  std::vector<::JournalOperation> journal;
  std::map<std::string, std::string> optionStrings;
  std::map<std::string, long> optionNumbers;
  int pumps = 0;
  int beeps = 0;
  int waitCursorDepth = 0;
  int languageCode = 14;
  int settingsMode = 6;
  bool onlineDocument = false;
  bool hasApplication = true;
};

// Installs a host for the lifetime of a scope (tests).
class ScopedHost {
 public:
  explicit ScopedHost(KivHost& host) { SetHost(&host); }
  ~ScopedHost() { SetHost(nullptr); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;
};
