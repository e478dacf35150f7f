#include "tests/models_registry/tools/tool_support.h"

#include <cstdio>

#include "app/kiv_doc.h"
#include "catalogue/dev_obj_gen.h"
#include "core/exceptions.h"
#include "language/language.h"
#include "models/registry/device_models.h"
#include "platform/clock.h"

namespace kivtool {
namespace {

// The main window's timer period, which paces the link and the device objects.
constexpr uint32_t kTickMs = 165;
// How long the interface may take to answer after the port opened.
constexpr uint32_t kSettleMs = 5000;
// The longest upload (a multivariable device behind an analog box waits 2200 ms before each
// of its many requests), and the longest Transmitter Type read.
constexpr uint32_t kUploadMs = 600000;
constexpr uint32_t kTypeReadMs = 30000;
constexpr uint16_t kIdUpload = 94;
constexpr uint16_t kIdTransmitterType = 20;
constexpr uint16_t kCallerTag = 3;
// Device-type names run from 32004 until the string "NULL".
constexpr uint16_t kFirstDeviceType = 32004;
constexpr uint16_t kEndOfTypes = 32012;
// The program asks a busy Transmitter Type read this many times.
constexpr int kTypeReadAttempts = 1000;
constexpr DeviceResult kResultBusy = 50;

}  // namespace

ToolHost::ToolHost(const std::string& portName) {
  // Each line is seen as it is printed, also when the output goes to a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  stringSource = [](unsigned id) { return std::string(KivLoadString(id)); };
  if (!portName.empty()) optionStrings["Linkbox"] = portName;
}

int ToolHost::MessageBox(const std::string& text, unsigned style, unsigned helpId) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  return HostStub::MessageBox(text, style, helpId);
}

void ToolHost::AppendLog(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  HostStub::AppendLog(text);
}

void NoticeSink::Notify(uint16_t parameterId, uint16_t statusWord, uint16_t) {
  id = parameterId;
  status = statusWord;
  ++count;
}

bool RegisterDevices() {
  if (RegisterDeviceModels()) return true;
  std::printf("The program's device classes could not be entered\n");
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
        std::fprintf(stderr, "  %u of about %u s\n", elapsed, expected);
      } else {
        std::fprintf(stderr, "  %u s\n", waited / 1000);
      }
    }
  }
  return 105;
}

std::unique_ptr<CCommObj> OpenLink(const std::string& portName) {
  auto link = std::make_unique<CCommObj>();
  // The direct interface becomes usable a few service ticks after its probe answered.
  for (uint32_t waited = 0; waited < kSettleMs && link->GetPortStatus() != 0; waited += kTickMs) {
    CurrentClock().Sleep(kTickMs);
    link->ServiceLink();
  }
  if (link->GetPortStatus() != 0) {
    std::printf("No interface answers on %s\n", portName.c_str());
    return nullptr;
  }
  std::printf("Interface: %s\n", link->IsDirectConnected() ? "direct interface" : "interface box");
  return link;
}

unsigned IdentifyAndUpload(CCommObj& link, std::string& typeName) {
  NoticeSink sink;
  CDevObjGen ident(&sink, &link, false);
  std::string resultText;
  const DeviceResult started = ident.WriteParameterText(kIdUpload, resultText, 0, kCallerTag);
  if (started != 0) {
    std::printf("Upload: result %u\n", ResultCode(started));
    return ResultCode(started);
  }
  std::fprintf(stderr, "Uploading the connected device\n");
  const unsigned uploaded = ResultCode(WaitForNotice(ident, link, sink, kIdUpload, kUploadMs, true));
  std::printf("Upload: result %u\n", uploaded);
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
      std::printf("Transmitter Type: result %u\n", ResultCode(read));
      return ResultCode(read);
    }
    const unsigned status = WaitForNotice(ident, link, sink, kIdTransmitterType, kTypeReadMs);
    if (status & op_status::kUnread) continue;
    std::printf("Transmitter Type: result %u \"%s\"\n", ResultCode(status), typeName.c_str());
    return ResultCode(status);
  }
  return kResultBusy;
}

}  // namespace kivtool
