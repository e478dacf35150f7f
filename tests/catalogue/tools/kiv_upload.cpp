// kiv-upload PORT: opens the port with the program's link object, finds the interface,
// uploads the connected device with the identification device and prints what it found:
// the interface, the device kind, the Transmitter Type, the tag, and every database image
// position the upload wrote ("position: byte" in hexadecimal, one per line). Exits 0 on
// success; on a failure it prints the result code and exits non-zero.
//
// PORT is any port name the link accepts: "COM1", "/dev/ttyUSB0", or the terminal path
// that kiv-sim prints.

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "catalogue/dev_obj_gen.h"
#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "core/status_sink.h"
#include "platform/clock.h"

#ifdef KIV_UPLOAD_WITH_LANGUAGE
#include "language/language.h"
#endif

namespace {

// The main window's timer period, which paces the link and the device object.
constexpr uint32_t kTickMs = 165;
// How long the interface may take to answer after the port opened, on the clock: long
// enough for the link's retries every 10 s when a busy machine kept the first answers
// from coming in time. The longest upload (a kind-3 device behind an analog box waits
// 2200 ms before each of its many items).
constexpr uint32_t kSettleMs = 30000;
constexpr uint32_t kUploadMs = 600000;
constexpr uint32_t kReadMs = 30000;

constexpr int kExitUploadFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoInterface = 3;
constexpr int kExitReadFailed = 4;

class LastNotice : public CStatusSink {
 public:
  void Notify(uint16_t id, uint16_t status, uint16_t) override {
    this->id = id;
    this->status = status;
    ++count;
  }
  uint16_t id = 0;
  uint16_t status = 0;
  int count = 0;
};

std::string LoadText(unsigned id) {
#ifdef KIV_UPLOAD_WITH_LANGUAGE
  return KivLoadString(id);
#else
  static const std::map<unsigned, std::string> table = [] {
    std::map<unsigned, std::string> texts;
    std::ifstream in(KIV_UPLOAD_STRINGS);
    std::string line;
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      texts[static_cast<unsigned>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    return texts;
  }();
  auto it = table.find(id);
  return it != table.end() ? it->second : std::string();
#endif
}

const char* InterfaceName(CCommObj& link) {
  if (link.IsDirectConnected()) return "direct interface";
  switch (link.GetModemMode()) {
    case MODEM_MODE_ANALOG: return "interface box, analog";
    case MODEM_MODE_TESSEL4: return "interface box, Tessel 4-byte";
    case MODEM_MODE_TESSEL6: return "interface box, Tessel 6-byte";
    default: return "interface box";
  }
}

// One timer tick: the device object is polled, then the link serviced.
void Tick(CDevObj& dev, CCommObj& link) {
  CurrentClock().Sleep(kTickMs);
  dev.Poll();
  link.ServiceLink();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kiv-upload PORT\n");
    return kExitUsage;
  }
  HostStub host;
  host.optionStrings["Linkbox"] = argv[1];
  host.stringSource = LoadText;
  ScopedHost scopedHost(host);

  CCommObj link;
  // The direct interface becomes usable a few service ticks after its probe answered.
  const uint32_t opened = TickCount();
  while (TicksSince(opened, TickCount()) < kSettleMs) {
    if (link.GetPortStatus() == 0) break;
    CurrentClock().Sleep(kTickMs);
    link.ServiceLink();
  }
  if (link.GetPortStatus() != 0) {
    std::printf("No interface answers on %s\n", argv[1]);
    return kExitNoInterface;
  }
  std::printf("Interface: %s\n", InterfaceName(link));

  LastNotice sink;
  CDevObjGen ident(&sink, &link, false);
  const DeviceResult started = ident.WriteParameterCommand(94, 0, 0, 0);
  if (started != 0) {
    std::printf("Upload failed: result %u\n", static_cast<unsigned>(started & 0x07FF));
    return kExitUploadFailed;
  }
  // The sequence forgets the device kind once its result is taken, so it is noted here.
  short kind = 0;
  for (uint32_t waited = 0; sink.count == 0 && waited < kUploadMs; waited += kTickMs) {
    Tick(ident, link);
    if (link.GetDeviceKind() != 0) kind = link.GetDeviceKind();
  }
  if (sink.count == 0) {
    std::printf("Upload failed: no answer within %u s\n", kUploadMs / 1000);
    return kExitUploadFailed;
  }
  const unsigned result = sink.status & 0x00FF;
  if (result != 0) {
    std::printf("Upload failed: result %u\n", result);
    return kExitUploadFailed;
  }
  // Every parameter takes its value from the image within one round of its phases.
  for (int i = 0; i < 4; ++i) Tick(ident, link);
  std::printf("Device kind: %d\n", kind);

  std::string type;
  ident.GetParameter(20)->GetValueText(type, 0);
  std::printf("Transmitter Type: %s\n", type.c_str());

  std::string tag;
  int exitCode = 0;
  const int noticesBefore = sink.count;
  if (ident.ReadParameterText(0, tag, 2, 0) == 0) {
    for (uint32_t waited = 0; sink.count == noticesBefore && waited < kReadMs; waited += kTickMs) {
      Tick(ident, link);
    }
  }
  const unsigned tagResult = sink.count > noticesBefore ? (sink.status & 0x00FF) : 105;
  if (tagResult == 0) {
    std::printf("Tag: \"%s\"\n", tag.c_str());
  } else {
    std::printf("Tag: ????? (read failed: result %u)\n", tagResult);
    exitCode = kExitReadFailed;
  }

  std::printf("Image:\n");
  const DatabaseImage& image = link.Database();
  for (unsigned n = 0; n < DatabaseImage::kSize; ++n) {
    if (image.IsPresent(n)) std::printf("%03X: %02X\n", n, *image.Byte(n));
  }
  return exitCode;
}
