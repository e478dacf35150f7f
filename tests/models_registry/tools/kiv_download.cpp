// kiv-download [--yes] PORT FILE: downloads a device document (.kiv or a template) into
// the connected device as the Download command does with "Confirm device before download"
// on: reads FILE into its device class, uploads the connected device and reads its
// Transmitter Type, checks that it is the document's device, copies the document's values
// into a fresh device object of that type and runs its download sequence (Download, 93).
// The model's own sequence writes to non-volatile memory where it does so; the command adds
// no write of its own. Prints each step's result code and the final one; progress of the
// long steps goes to standard error. Exits 0 only on success.
//
// Where the document would set the device to other hardware than it reports (a magnetic
// flow meter's detector tube or communication mode), the program asks first; the tool
// prints that question and answers it with --yes only: without it nothing is sent and the
// tool exits with kExitDeclined.

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "app/kiv_doc.h"
#include "core/stringx.h"
#include "tests/models_registry/tools/tool_support.h"

namespace {

constexpr uint16_t kIdTransmitterType = 20;
constexpr unsigned kStrHardwareQuestion = 31097;
// The question about the device's hardware was answered No.
constexpr int kExitDeclined = 6;

}  // namespace

int main(int argc, char** argv) {
  const bool yes = argc == 4 && std::string(argv[1]) == "--yes";
  if (argc != 3 && !yes) {
    std::fprintf(stderr, "usage: kiv-download [--yes] PORT FILE\n");
    return kivtool::kExitUsage;
  }
  const std::string port = argv[argc - 2];
  const std::string file = argv[argc - 1];
  QCoreApplication qt(argc, argv);
  kivtool::ToolHost host(port);
  ScopedHost scopedHost(host);
  if (!kivtool::RegisterDevices()) return kivtool::kExitFailed;

  std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(file);
  if (!document) return kivtool::kExitBadFile;
  CDevObj& source = *document->Device();
  std::printf("Document: %s\n", kivtool::DeviceTypeName(document->DeviceType()).c_str());

  std::unique_ptr<CCommObj> link = kivtool::OpenLink(port);
  if (!link) return kivtool::kExitNoInterface;

  // The same-device check: a device object of the connected type, filled from the upload,
  // compared with the document's.
  kivtool::NoticeSink sink;
  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  if (kivtool::UploadDevice(*link, &sink, device, deviceType) != 0) return kivtool::kExitFailed;
  if (!device) return kivtool::kExitOtherDevice;
  const int check = source.CheckSameDevice(*device);
  const std::string changes = check == 0 ? source.DescribeHardwareChanges(*device) : std::string();
  device.reset();
  if (check != 0) {
    std::string text;
    source.FormatDeviceError(kIdTransmitterType, static_cast<uint16_t>(check), text);
    std::printf("Device check: result %d %s\n", check, text.c_str());
    return kivtool::kExitOtherDevice;
  }
  std::printf("Device check: result 0\n");
  if (!changes.empty()) {
    // The program's question before a download that changes the device's hardware.
    const std::string question = FormatText(host.LoadString(kStrHardwareQuestion), changes);
    std::printf("%s\n%s\n", question.c_str(), yes ? "Yes" : "No (--yes downloads)");
    if (!yes) return kExitDeclined;
  }

  const unsigned result = kivtool::DownloadDevice(*link, source, deviceType, sink);
  return result == 0 ? 0 : kivtool::kExitFailed;
}
