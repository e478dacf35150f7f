// kiv-write PORT ID VALUE: uploads the connected device as the Upload command does, builds
// the online device object of its type and writes one parameter by id with the value as
// text, the way a card writes an edit field. Prints each step's result code and exits 0
// only when the write succeeded.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/kiv_doc.h"
#include "tests/models_registry/tools/tool_support.h"

namespace {

constexpr uint16_t kCallerTag = 3;
constexpr DeviceResult kResultBusy = 50;
constexpr int kBusyAttempts = 1000;
// A write's longest exchange: a few requests with their 5000 ms reply waits.
constexpr uint32_t kWriteMs = 60000;

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long id = argc == 4 ? std::strtoul(argv[2], &end, 10) : 0;
  if (argc != 4 || end == argv[2] || *end != '\0' || id > 704) {
    std::fprintf(stderr, "usage: kiv-write PORT ID VALUE   (ID a parameter number 0-704)\n");
    return kivtool::kExitUsage;
  }
  QCoreApplication qt(argc, argv);
  kivtool::ToolHost host(argv[1]);
  ScopedHost scopedHost(host);
  if (!kivtool::RegisterDevices()) return kivtool::kExitFailed;

  std::unique_ptr<CCommObj> link = kivtool::OpenLink(argv[1]);
  if (!link) return kivtool::kExitNoInterface;
  std::string typeName;
  if (kivtool::IdentifyAndUpload(*link, typeName) != 0) return kivtool::kExitFailed;
  const uint16_t deviceType = kivtool::DeviceTypeOfName(typeName);
  kivtool::NoticeSink sink;
  std::unique_ptr<CDevObj> device =
      deviceType ? CKivDoc::NewDevice(deviceType, &sink, Host().LanguageCode(), link.get(), true) : nullptr;
  if (!device) {
    std::printf("No device class of this program is of the type \"%s\"\n", typeName.c_str());
    return kivtool::kExitOtherDevice;
  }
  // The parameters take their values from the uploaded database image.
  for (int i = 0; i < 3; ++i) device->Poll();

  const uint16_t parameterId = static_cast<uint16_t>(id);
  DeviceResult started = kResultBusy;
  for (int attempt = 0; attempt < kBusyAttempts && started == kResultBusy; ++attempt) {
    started = device->WriteParameterText(parameterId, argv[3], 0, kCallerTag);
    if (started == kResultBusy) kivtool::Tick(*device, *link);
  }
  if (started != 0 && kivtool::ResultCode(started) != 3) {
    std::string text;
    device->FormatDeviceError(parameterId, started, text);
    std::printf("Write %u: result %u %s\n", static_cast<unsigned>(parameterId), kivtool::ResultCode(started),
                text.c_str());
    return kivtool::kExitFailed;
  }
  const unsigned status = kivtool::WaitForNotice(*device, *link, sink, parameterId, kWriteMs);
  const unsigned result = kivtool::ResultCode(status);
  std::string text;
  if (result != 0) device->FormatDeviceError(parameterId, static_cast<uint16_t>(status), text);
  std::printf("Write %u: result %u %s\n", static_cast<unsigned>(parameterId), result, text.c_str());
  return result == 0 ? 0 : kivtool::kExitFailed;
}
