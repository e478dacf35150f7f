#pragma once
// What the link tools (kiv-download, kiv-write) and kiv-dump share: a host without a
// window whose messages go to standard output, the program's device classes, the link on a
// named port paced by the main window's 165 ms tick on the real clock, the identification
// upload of the connected device, and device documents read as File > Open reads them.

#include <QCoreApplication>
#include <cstdint>
#include <memory>
#include <string>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host_stub.h"
#include "core/status_sink.h"

class CKivDoc;

namespace kivtool {

// The main window's timer period, which paces the link and the device objects.
constexpr uint32_t kTickMs = 165;
// How long the interface may take to answer after the port opened.
constexpr uint32_t kSettleMs = 5000;

// printf and fprintf(stderr, ...) for the tools' output: the program's texts (names, units,
// messages) are Windows-1252, as the device files and the Language library hold them; the
// terminal reads UTF-8, so what is printed is converted ("g/cm\xB2" reaches it as "g/cm²").
[[gnu::format(printf, 1, 2)]] int Print(const char* format, ...);
[[gnu::format(printf, 1, 2)]] int PrintError(const char* format, ...);

// Exit codes shared by the tools.
constexpr int kExitFailed = 1;      // the operation ended with a result code other than 0
constexpr int kExitUsage = 2;
constexpr int kExitNoInterface = 3;  // the port did not open or no interface answers
constexpr int kExitBadFile = 4;      // the file cannot be read as a device document
constexpr int kExitOtherDevice = 5;  // the connected device is not the document's type
constexpr int kExitDeclined = 6;     // the question about the device's hardware was answered No

// The host of a tool: texts from the Language library, every message box printed (and
// answered with its default), the port name as the "Linkbox" option.
class ToolHost : public HostStub {
 public:
  explicit ToolHost(const std::string& portName = std::string());
  int MessageBox(const std::string& text, unsigned style, unsigned helpId) override;
  // The link's traces (the frames of a download) go to standard error.
  void AppendLog(const std::string& text) override;
};

// Remembers the last finished operation reported by a device object.
class NoticeSink : public CStatusSink {
 public:
  void Notify(uint16_t id, uint16_t status, uint16_t callerTag) override;
  uint16_t id = 0;
  uint16_t status = 0;
  int count = 0;
};

// Enters the program's device classes; false (with a message) when one is refused.
bool RegisterDevices();

// The process of a tool that reads or writes device documents: the Qt application, the
// tool host as the program's host, and the program's device classes entered.
class DocumentToolProcess {
 public:
  DocumentToolProcess(int& argc, char** argv) : qt_(argc, argv), registered_(RegisterDevices()) {}
  // False (the message printed) when the device classes could not be entered.
  bool Ready() const { return registered_; }

 private:
  QCoreApplication qt_;
  ToolHost host_;
  ScopedHost scopedHost_{host_};
  bool registered_;
};

// The device-type code whose name (strings 32004 on, until "NULL") is the text; 0 for none.
uint16_t DeviceTypeOfName(const std::string& typeName);
// The name of a device-type code.
std::string DeviceTypeName(uint16_t deviceType);

// Reads a device document or template as File > Open does; on failure prints the
// program's message and answers nullptr.
std::unique_ptr<CKivDoc> OpenDocument(const std::string& path);

// One main-window tick on the real clock: the device object is polled, the link serviced.
void Tick(CDevObj& device, CCommObj& link);

// Ticks until the device reports an operation on that parameter, or the limit passes;
// answers the reported status (0x00FF part: the result code), 105 (no response) on time-out.
// With progress set, prints the operation's progress on standard error every few seconds.
unsigned WaitForNotice(CDevObj& device, CCommObj& link, NoticeSink& sink, uint16_t id, uint32_t limitMs,
                       bool progress = false);

// Services the link until an interface answers on its port; false (with a message naming
// the port) when none does.
bool WaitForInterface(CCommObj& link, const std::string& portName, uint32_t limitMs = kSettleMs);
// The link on the port, once an interface answers; nullptr (with a message) otherwise.
std::unique_ptr<CCommObj> OpenLink(const std::string& portName);

// Uploads the connected device with the identification object and reads its Transmitter
// Type, as the Upload command and the download's device check do. Answers 0 and the type
// name, or the failing result code (with a message).
unsigned IdentifyAndUpload(CCommObj& link, std::string& typeName);

// The online device object of the type on the link, its values decoded from the database
// image the link holds; nullptr when no device class of this program is of that type.
std::unique_ptr<CDevObj> DeviceFromImage(CCommObj& link, uint16_t deviceType, CStatusSink* sink);

// Uploads the connected device as the Upload command does: the identification upload, then
// an online device object of the connected type whose values came from the database image.
// Answers the upload's result code; on 0, device is that object (nullptr, with a message,
// when no device class of this program is of the connected type) and deviceType its code.
unsigned UploadDevice(CCommObj& link, CStatusSink* sink, std::unique_ptr<CDevObj>& device, uint16_t& deviceType);

// Downloads the values of source (a device object of the type) as the Download command
// does: a fresh online device object of the type takes them and runs its download sequence
// with the link paced for a download. After the device check's upload (uploaded) the object
// holds that upload; without it, it holds nothing of the transmitter, and the download reads
// what it must know before its first write. A transmitter the download refused prints the
// program's message with the value on both sides and the way on. Answers the result code
// of the download.
unsigned DownloadDevice(CCommObj& link, const CDevObj& source, uint16_t deviceType, NoticeSink& sink,
                        bool uploaded = true);

// kiv-download's work once the document is read and the link is open, as the Download
// command does it with "Confirm device before download" on: uploads the connected device,
// checks that it is the document's device (a refusal prints the program's message: for
// another sensor or range limit the value with both sides and the way on), asks before a
// download that sets the device to other hardware than it reports (the question printed;
// yes answers it Yes, otherwise nothing is sent) and downloads source, the document's
// values. Answers the tool's exit code: 0, kExitFailed, kExitOtherDevice or kExitDeclined.
int CheckAndDownload(CCommObj& link, CDevObj& source, bool yes, NoticeSink& sink);

// kiv-download --no-check: the download as the Download command runs it with "Confirm
// device before download" off: no upload first; the document's values go into a device
// object of the document's type, whose download reads before its first write what it must
// know of the connected transmitter (DownloadDevice, not uploaded). Answers the tool's exit
// code: 0, kExitOtherDevice when the download refused the transmitter (another type, sensor
// or range limit), else kExitFailed.
int DownloadUnchecked(CCommObj& link, CDevObj& source, uint16_t deviceType, NoticeSink& sink);

// Writes one parameter of the connected device as kiv-write does: the connected device is
// uploaded as the Upload command does, and the online device object of its type writes the
// parameter by id with the value as text, the way a card writes an edit field. Prints each
// step's result and answers the tool's exit code: 0 when the write succeeded.
int WriteParameter(CCommObj& link, uint16_t id, const std::string& valueText);

// Saves the device object of the type as a device document with the description, as the
// program saves a document; false (with the program's message) when the file cannot be
// written.
bool SaveDevice(std::unique_ptr<CDevObj> device, uint16_t deviceType, const std::string& description,
                const std::string& path);

// The result code of a result or status word.
inline unsigned ResultCode(unsigned word) { return word & 0x00FF; }

}  // namespace kivtool
