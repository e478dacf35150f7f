#include "tests/models_registry/tools/tool_support.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "app/download_messages.h"
#include "app/kiv_doc.h"
#include "catalogue/dev_obj_gen.h"
#include "core/exceptions.h"
#include "core/stringx.h"
#include "framework/text_codec.h"
#include "language/language.h"
#include "models/registry/device_models.h"
#include "platform/clock.h"

namespace kivtool {
namespace {

// Formats as vprintf does and writes the text converted from Windows-1252 to UTF-8.
int PrintTo(FILE* stream, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  if (length < 0) return length;
  const QByteArray utf8 = FromWindows1252(text).toUtf8();
  return static_cast<int>(std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream));
}

// A message of the program on one line: its paragraphs (blank lines) and lines separated by
// a blank.
std::string OneLine(std::string text) {
  for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at)) text.replace(at, 2, " ");
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The longest upload (a multivariable device behind an analog box waits 2200 ms before each
// of its many requests), and the longest Transmitter Type read.
constexpr uint32_t kUploadMs = 600000;
constexpr uint32_t kTypeReadMs = 30000;
constexpr uint16_t kIdUpload = 94;
constexpr uint16_t kIdTransmitterType = 20;
constexpr uint16_t kIdDownload = 93;
constexpr uint16_t kCallerTag = 3;
// Device-type names run from 32004 until the string "NULL".
constexpr uint16_t kFirstDeviceType = 32004;
constexpr uint16_t kEndOfTypes = 32012;
// The program asks a busy Transmitter Type read this many times.
constexpr int kTypeReadAttempts = 1000;
// A write is asked again while the device object is busy, this many times.
constexpr int kBusyAttempts = 1000;
// A write's longest exchange: an Elvix algorithm write re-reads the part of the image that
// depends on it, which through an analog box takes as long as an upload.
constexpr uint32_t kWriteMs = kUploadMs;
// A write that was queued behind another.
constexpr unsigned kResultQueued = 3;
constexpr DeviceResult kResultBusy = 50;
constexpr unsigned kResultNoSuchParameter = 51;
// The device check's refusals: another transmitter type, range limit, sensor type.
constexpr unsigned kResultOtherType = 53;
constexpr unsigned kResultOtherLimit = 54;
constexpr unsigned kResultOtherSensor = 55;
// The longest download: many requests, each of them possibly paced by the box's gaps and by
// the quiet times the sequence asks for.
constexpr uint32_t kDownloadMs = 1800000;
// An online device object decodes its values from the image within two rounds of the four
// phases a poll steps through: some values decode from others decoded in the first round
// (the Velmor units follow the tag).
constexpr int kDecodePolls = 8;

}  // namespace

int Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = PrintTo(stdout, format, args);
  va_end(args);
  return written;
}

int PrintError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = PrintTo(stderr, format, args);
  va_end(args);
  return written;
}

ToolHost::ToolHost(const std::string& portName) {
  // Each line is seen as it is printed, also when the output goes to a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  stringSource = [](unsigned id) { return std::string(KivLoadString(id)); };
  if (!portName.empty()) optionStrings["Linkbox"] = portName;
}

int ToolHost::MessageBox(const std::string& text, unsigned style, unsigned helpId) {
  Print("%s\n", text.c_str());
  std::fflush(stdout);
  return HostStub::MessageBox(text, style, helpId);
}

void ToolHost::AppendLog(const std::string& text) {
  PrintError("%s\n", text.c_str());
  HostStub::AppendLog(text);
}

void NoticeSink::Notify(uint16_t parameterId, uint16_t statusWord, uint16_t) {
  id = parameterId;
  status = statusWord;
  ++count;
}

bool RegisterDevices() {
  if (RegisterDeviceModels()) return true;
  Print("The program's device classes could not be entered\n");
  return false;
}

uint16_t DeviceTypeOfName(const std::string& typeName) {
  for (uint16_t code = kFirstDeviceType; code < kEndOfTypes; ++code) {
    const std::string name = Host().LoadString(code);
    if (name == "NULL") break;
    if (name == typeName) return code;
  }
  return 0;
}

std::string DeviceTypeName(uint16_t deviceType) { return Host().LoadString(deviceType); }

std::unique_ptr<CKivDoc> OpenDocument(const std::string& path) {
  auto document = std::make_unique<CKivDoc>(false);
  if (!document->OnOpenDocument(path) || document->Device() == nullptr) return nullptr;
  return document;
}

void Tick(CDevObj& device, CCommObj& link) {
  CurrentClock().Sleep(kTickMs);
  device.Poll();
  link.ServiceLink();
}

unsigned WaitForNotice(CDevObj& device, CCommObj& link, NoticeSink& sink, uint16_t id, uint32_t limitMs,
                       bool progress) {
  const int before = sink.count;
  uint32_t lastReport = 0;
  for (uint32_t waited = 0; waited < limitMs; waited += kTickMs) {
    Tick(device, link);
    if (sink.count != before && sink.id == id) return sink.status;
    if (progress && waited - lastReport >= 5000) {
      lastReport = waited;
      unsigned expected = 0, elapsed = 0;
      if (device.GetProgress(expected, elapsed) && expected > 0) {
        PrintError("  %u of about %u s\n", elapsed, expected);
      } else {
        PrintError("  %u s\n", waited / 1000);
      }
    }
  }
  return 105;
}

bool WaitForInterface(CCommObj& link, const std::string& portName, uint32_t limitMs) {
  // The direct interface becomes usable a few service ticks after its probe answered.
  for (uint32_t waited = 0; waited < limitMs && link.GetPortStatus() != 0; waited += kTickMs) {
    CurrentClock().Sleep(kTickMs);
    link.ServiceLink();
  }
  if (link.GetPortStatus() != 0) {
    Print("No interface answers on %s\n", portName.c_str());
    return false;
  }
  return true;
}

std::unique_ptr<CCommObj> OpenLink(const std::string& portName) {
  auto link = std::make_unique<CCommObj>();
  if (!WaitForInterface(*link, portName)) return nullptr;
  Print("Interface: %s\n", link->IsDirectConnected() ? "direct interface" : "interface box");
  return link;
}

unsigned IdentifyAndUpload(CCommObj& link, std::string& typeName) {
  NoticeSink sink;
  CDevObjGen ident(&sink, &link, false);
  std::string resultText;
  const DeviceResult started = ident.WriteParameterText(kIdUpload, resultText, 0, kCallerTag);
  if (started != 0) {
    Print("Upload: result %u\n", ResultCode(started));
    return ResultCode(started);
  }
  PrintError("Uploading the connected device\n");
  const unsigned uploaded = ResultCode(WaitForNotice(ident, link, sink, kIdUpload, kUploadMs, true));
  Print("Upload: result %u\n", uploaded);
  if (uploaded != 0) return uploaded;
  // The type read is asked again while the link is busy, and when the device answers that
  // the value is not read yet.
  for (int attempt = 0; attempt < kTypeReadAttempts; ++attempt) {
    const DeviceResult read = ident.ReadParameterText(kIdTransmitterType, typeName, 0, kCallerTag);
    if (read == kResultBusy) {
      Tick(ident, link);
      continue;
    }
    if (read != 0) {
      Print("Transmitter Type: result %u\n", ResultCode(read));
      return ResultCode(read);
    }
    const unsigned status = WaitForNotice(ident, link, sink, kIdTransmitterType, kTypeReadMs);
    if (status & op_status::kUnread) continue;
    Print("Transmitter Type: result %u \"%s\"\n", ResultCode(status), typeName.c_str());
    return ResultCode(status);
  }
  return kResultBusy;
}

std::unique_ptr<CDevObj> DeviceFromImage(CCommObj& link, uint16_t deviceType, CStatusSink* sink) {
  std::unique_ptr<CDevObj> device =
      deviceType != 0 ? CKivDoc::NewDevice(deviceType, sink, Host().LanguageCode(), &link, true) : nullptr;
  if (!device) return nullptr;
  for (int i = 0; i < kDecodePolls; ++i) device->Poll();
  return device;
}

unsigned UploadDevice(CCommObj& link, CStatusSink* sink, std::unique_ptr<CDevObj>& device, uint16_t& deviceType) {
  device.reset();
  std::string typeName;
  const unsigned uploaded = IdentifyAndUpload(link, typeName);
  if (uploaded != 0) return uploaded;
  deviceType = DeviceTypeOfName(typeName);
  device = DeviceFromImage(link, deviceType, sink);
  if (!device) Print("No device class of this program is of the type \"%s\"\n", typeName.c_str());
  return 0;
}

unsigned DownloadDevice(CCommObj& link, const CDevObj& source, uint16_t deviceType, NoticeSink& sink,
                        bool uploaded) {
  std::unique_ptr<CDevObj> device = CKivDoc::NewDevice(deviceType, &sink, Host().LanguageCode(), &link, true);
  if (!device) {
    Print("No device class of this program is of the type %u\n", static_cast<unsigned>(deviceType));
    return kResultNoSuchParameter;
  }
  if (uploaded) {
    // Made after the upload, the object takes the transmitter's values as the program's does
    // before its check; they are kept for the message's values the transmitter keeps.
    for (int i = 0; i < kDecodePolls; ++i) device->Poll();
    device->KeepUploadedValues();
  } else {
    device->ForgetHeldImage();
  }
  *device = source;
  link.downloadActive = true;
  link.emptyReadCount = 0;
  std::string resultText;
  const DeviceResult started = device->WriteParameterText(kIdDownload, resultText, 0, kCallerTag);
  unsigned result = ResultCode(started);
  if (started == 0) {
    PrintError("Downloading\n");
    result = ResultCode(WaitForNotice(*device, link, sink, kIdDownload, kDownloadMs, true));
  }
  link.downloadActive = false;
  link.quietAsked = false;
  link.extra2000 = false;
  link.extra10000 = false;
  link.emptyReadCount = 0;
  // The program's message, its paragraphs on the one line: the failure's, with what the
  // download left in the transmitter (the values it took, those sent without an answer,
  // those not sent), or what a download that succeeded went on without (values the document
  // holds none for, writes the transmitter did not answer).
  const auto status = static_cast<uint16_t>(result);
  if (result != 0 && download_message::RefusedAsTheCheckWould(*device, status)) {
    // A transmitter refused by the download's own read before its first write: the value that
    // differs, on both sides, as the device check prints it.
    std::string text;
    device->FormatDeviceError(kIdTransmitterType, status, text);
    Print("Download: result %u %s\n", result, text.c_str());
    const std::string mismatch = device->DescribeDeviceMismatch(*device->TransmitterRead());
    if (!mismatch.empty()) Print("%s\n", mismatch.c_str());
    return result;
  }
  const std::string text =
      result != 0 ? download_message::Failure(*device, status) : device->DescribeLeftOut(kIdDownload);
  Print("Download: result %u %s\n", result, OneLine(text).c_str());
  return result;
}

int CheckAndDownload(CCommObj& link, CDevObj& source, bool yes, NoticeSink& sink) {
  constexpr unsigned kStrHardwareQuestion = 31097;
  // The same-device check: a device object of the connected type, filled from the upload,
  // compared with the document's.
  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  if (UploadDevice(link, &sink, device, deviceType) != 0) return kExitFailed;
  if (!device) return kExitOtherDevice;
  const int check = source.CheckSameDevice(*device);
  const std::string changes = check == 0 ? source.DescribeHardwareChanges(*device) : std::string();
  const std::string mismatch = check == 0 ? std::string() : source.DescribeDeviceMismatch(*device);
  device.reset();
  if (check != 0) {
    std::string text;
    source.FormatDeviceError(kIdTransmitterType, static_cast<uint16_t>(check), text);
    Print("Device check: result %d %s\n", check, text.c_str());
    if (!mismatch.empty()) Print("%s\n", mismatch.c_str());
    return kExitOtherDevice;
  }
  Print("Device check: result 0\n");
  if (!changes.empty()) {
    // The program's question before a download that changes the device's hardware.
    const std::string question = FormatText(Host().LoadString(kStrHardwareQuestion), changes);
    Print("%s\n%s\n", question.c_str(), yes ? "Yes" : "No (--yes downloads)");
    if (!yes) return kExitDeclined;
  }
  const unsigned result = DownloadDevice(link, source, deviceType, sink);
  return result == 0 ? 0 : kExitFailed;
}

int DownloadUnchecked(CCommObj& link, CDevObj& source, uint16_t deviceType, NoticeSink& sink) {
  const unsigned result = DownloadDevice(link, source, deviceType, sink, false);
  if (result == 0) return 0;
  return result == kResultOtherType || result == kResultOtherLimit || result == kResultOtherSensor ? kExitOtherDevice
                                                                                                  : kExitFailed;
}

int WriteParameter(CCommObj& link, uint16_t id, const std::string& valueText) {
  NoticeSink sink;
  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  if (UploadDevice(link, &sink, device, deviceType) != 0) return kExitFailed;
  if (!device) return kExitOtherDevice;
  DeviceResult started = kResultBusy;
  for (int attempt = 0; attempt < kBusyAttempts && started == kResultBusy; ++attempt) {
    started = device->WriteParameterText(id, valueText, 0, kCallerTag);
    if (started == kResultBusy) Tick(*device, link);
  }
  if (started != 0 && ResultCode(started) != kResultQueued) {
    std::string text;
    device->FormatDeviceError(id, started, text);
    Print("Write %u: result %u %s\n", static_cast<unsigned>(id), ResultCode(started), text.c_str());
    return kExitFailed;
  }
  const unsigned status = WaitForNotice(*device, link, sink, id, kWriteMs);
  const unsigned result = ResultCode(status);
  // The failure's text; for a write that succeeded, what the interface box left, when it did
  // not follow a new communication mode.
  std::string text;
  if (result != 0) {
    device->FormatDeviceError(id, static_cast<uint16_t>(status), text);
  } else {
    text = device->DescribeBoxNotFollowing(id);
  }
  Print("Write %u: result %u %s\n", static_cast<unsigned>(id), result, text.c_str());
  return result == 0 ? 0 : kExitFailed;
}

bool SaveDevice(std::unique_ptr<CDevObj> device, uint16_t deviceType, const std::string& description,
                const std::string& path) {
  CKivDoc document(false);
  document.SetDevice(std::move(device), deviceType);
  document.SetSummaryText(description);
  return document.OnSaveDocument(path);
}

}  // namespace kivtool
