#pragma once
// The services the core asks of the program that hosts it. The application implements
// them with Qt; tests install HostStub. The core never reaches a window or the
// application object any other way.

#include <cstdint>
#include <string>

class CParameter;

// Message-box styles and answers, with the values the resource texts and the dialogs use.
namespace mb {
constexpr unsigned kOk = 0x00;
constexpr unsigned kOkCancel = 0x01;
constexpr unsigned kAbortRetryIgnore = 0x02;
constexpr unsigned kYesNoCancel = 0x03;
constexpr unsigned kYesNo = 0x04;
constexpr unsigned kRetryCancel = 0x05;
constexpr unsigned kIconError = 0x10;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconExclamation = 0x30;
constexpr unsigned kIconInformation = 0x40;
// The second button (No of Yes/No) is the default one, which Enter presses.
constexpr unsigned kDefaultButton2 = 0x100;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
}  // namespace mb

// One finished read or write of a device object, as the change journal receives it.
struct JournalOperation {
  int kind = 0;                  // the operation kind of the pending-operation record
  uint16_t parameterId = 705;
  uint32_t callerTag = 0;
  uint16_t modeWord = 0;
  const CParameter* parameter = nullptr;
  uint16_t status = 0;
};

class KivHost {
 public:
  virtual ~KivHost() = default;

  // Text of a string resource as Windows-1252 bytes; an unknown id gives "".
  virtual std::string LoadString(unsigned id) = 0;
  // Dispatches pending window messages; false when the program is quitting.
  virtual bool PumpMessages() = 0;
  // Shows a message box (text in Windows-1252) and answers the button pressed (mb::kId*).
  virtual int MessageBox(const std::string& text, unsigned style, unsigned helpId) = 0;
  virtual void Beep() = 0;
  // Appends "\r\n" + text to the start-up log file when it is open.
  virtual void AppendLog(const std::string& text) = 0;
  // A finished operation of an online device object, for the change journal.
  virtual void JournalOperation(const JournalOperation& operation) = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // 0..49, 14 for "enu".
  virtual int LanguageCode() const = 0;
  // 6 for the modern settings kind, 5 for the per-user profile kind, 0 before it is known.
  virtual int SettingsMode() const = 0;
  // An application setting ("Options" section values such as "Linkbox" or "ModemDiagCheck").
  virtual std::string OptionString(const std::string& name, const std::string& fallback) = 0;
  virtual long OptionNumber(const std::string& name, long fallback) = 0;
  // True once an online device document has been created.
  virtual bool OnlineDocument() const = 0;
  // True when an application object exists (device objects only journal then).
  virtual bool HasApplication() const { return true; }
};

// The host in force. Before SetHost is called it is a silent stub that answers defaults.
KivHost& Host();
// Installs a host (not owned); nullptr restores the silent stub.
void SetHost(KivHost* host);
