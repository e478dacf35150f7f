// kiv-upload PORT [--save FILE]: opens the port with the program's link object, finds the
// interface, uploads the connected device with the identification device and prints what it
// found: the interface, the device kind, the Transmitter Type, the tag, and every database
// image position the upload wrote ("position: byte" in hexadecimal, one per line). With
// --save, the uploaded device is also written to FILE as a device document, as the program
// saves its online document: the device object of the connected type with the values it
// took from the image. Exits 0 on success; on a failure it prints the result code and exits
// non-zero.
//
// PORT is any port name the link accepts: "COM1", "/dev/ttyUSB0", or the terminal path
// that kiv-sim prints.

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/dev_obj_gen.h"
#include "core/comm_obj.h"
#include "platform/clock.h"
#include "tests/models_registry/tools/tool_support.h"

namespace {

// How long the interface may take to answer after the port opened, on the clock: long
// enough for the link's retries every 10 s when a busy machine kept the first answers
// from coming in time. The longest upload (a kind-3 device behind an analog box waits
// 2200 ms before each of its many items).
constexpr uint32_t kSettleMs = 30000;
constexpr uint32_t kUploadMs = 600000;
constexpr uint32_t kReadMs = 30000;
constexpr uint16_t kIdTag = 0;
constexpr uint16_t kIdTransmitterType = 20;
constexpr uint16_t kIdUpload = 94;
constexpr uint16_t kCallerTag = 3;

constexpr int kExitReadFailed = 4;
constexpr int kExitSaveFailed = 6;

const char* InterfaceName(CCommObj& link) {
  if (link.IsDirectConnected()) return "direct interface";
  switch (link.GetModemMode()) {
    case MODEM_MODE_ANALOG: return "interface box, analog";
    case MODEM_MODE_TESSEL4: return "interface box, Tessel 4-byte";
    case MODEM_MODE_TESSEL6: return "interface box, Tessel 6-byte";
    default: return "interface box";
  }
}

// Writes the device the link's image describes (its Transmitter Type as the identification
// device read it) to the file; false with a message.
bool SaveUploadedDevice(CCommObj& link, const std::string& typeName, const std::string& path) {
  const uint16_t deviceType = kivtool::DeviceTypeOfName(typeName);
  kivtool::NoticeSink sink;
  std::unique_ptr<CDevObj> device = kivtool::DeviceFromImage(link, deviceType, &sink);
  if (!device) {
    kivtool::Print("No device class of this program is of the type \"%s\"\n", typeName.c_str());
    return false;
  }
  if (!kivtool::SaveDevice(std::move(device), deviceType, std::string(), path)) return false;
  kivtool::Print("Saved: %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool save = argc == 4 && std::strcmp(argv[2], "--save") == 0;
  if (argc != 2 && !save) {
    kivtool::PrintError("usage: kiv-upload PORT [--save FILE]\n");
    return kivtool::kExitUsage;
  }
  QCoreApplication qt(argc, argv);
  kivtool::ToolHost host(argv[1]);
  ScopedHost scopedHost(host);
  if (save && !kivtool::RegisterDevices()) return kivtool::kExitFailed;

  CCommObj link;
  if (!kivtool::WaitForInterface(link, argv[1], kSettleMs)) return kivtool::kExitNoInterface;
  kivtool::Print("Interface: %s\n", InterfaceName(link));

  kivtool::NoticeSink sink;
  CDevObjGen ident(&sink, &link, false);
  const DeviceResult started = ident.WriteParameterCommand(kIdUpload, 0, 0, 0);
  if (started != 0) {
    kivtool::Print("Upload failed: result %u\n", kivtool::ResultCode(started));
    return kivtool::kExitFailed;
  }
  // The sequence forgets the device kind once its result is taken, so it is noted here.
  short kind = 0;
  for (uint32_t waited = 0; sink.count == 0 && waited < kUploadMs; waited += kivtool::kTickMs) {
    kivtool::Tick(ident, link);
    if (link.GetDeviceKind() != 0) kind = link.GetDeviceKind();
  }
  if (sink.count == 0) {
    kivtool::Print("Upload failed: no answer within %u s\n", kUploadMs / 1000);
    return kivtool::kExitFailed;
  }
  const unsigned result = kivtool::ResultCode(sink.status);
  if (result != 0) {
    kivtool::Print("Upload failed: result %u\n", result);
    return kivtool::kExitFailed;
  }
  // Every parameter takes its value from the image within one round of its phases.
  for (int i = 0; i < 4; ++i) kivtool::Tick(ident, link);
  kivtool::Print("Device kind: %d\n", kind);

  std::string type;
  ident.GetParameter(kIdTransmitterType)->GetValueText(type, 0);
  kivtool::Print("Transmitter Type: %s\n", type.c_str());

  std::string tag;
  int exitCode = 0;
  const unsigned tagResult = ident.ReadParameterText(kIdTag, tag, 2, kCallerTag) == 0
                                 ? kivtool::ResultCode(kivtool::WaitForNotice(ident, link, sink, kIdTag, kReadMs))
                                 : 105;
  if (tagResult == 0) {
    kivtool::Print("Tag: \"%s\"\n", tag.c_str());
  } else {
    kivtool::Print("Tag: ????? (read failed: result %u)\n", tagResult);
    exitCode = kExitReadFailed;
  }

  kivtool::Print("Image:\n");
  const DatabaseImage& image = link.Database();
  for (unsigned n = 0; n < DatabaseImage::kSize; ++n) {
    if (image.IsPresent(n)) kivtool::Print("%03X: %02X\n", n, *image.Byte(n));
  }
  if (save && !SaveUploadedDevice(link, type, argv[3])) return kExitSaveFailed;
  return exitCode;
}
