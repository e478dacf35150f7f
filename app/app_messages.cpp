#include "app/app_messages.h"

#include "core/comm_obj.h"
#include "core/device_kinds.h"
#include "core/host.h"
#include "core/stringx.h"

namespace {
constexpr unsigned kStrNoMemory = 31071;
constexpr unsigned kStrReportedTypeCode = 31140;
constexpr unsigned kStrNoTypeCode = 31141;
constexpr unsigned kStrGenericThroughBox = 31142;
constexpr unsigned kStrPortHeld = 31143;

// The identification bytes of the database image. Behind the direct interface the high
// nibble of byte 17 names the family; behind the interface box byte 21 names a pressure
// transmitter unless its two top bits are both set, and then the low nibble of byte 49 is
// the code that names the type (as device_kinds::DecideKind reads them).
constexpr unsigned short kDirectTypeByte = 17;
constexpr uint8_t kTopBits = 0xC0;

// The device type code the transmitter reported, or -1 when the image does not hold it.
int ReportedTypeCode(const CCommObj& link) {
  if (!link.IsDatabaseLoaded()) return -1;
  if (link.IsDirectConnected()) {
    if (!link.TestDatabaseBits(kDirectTypeByte, 1)) return -1;
    return *link.GetDatabaseByte(kDirectTypeByte) >> 4;
  }
  if (!link.TestDatabaseBits(device_kinds::kIdentity21, 1)) return -1;
  const uint8_t type = *link.GetDatabaseByte(device_kinds::kIdentity21);
  if ((type & kTopBits) != kTopBits || !link.TestDatabaseBits(device_kinds::kIdentity49, 1)) return -1;
  return *link.GetDatabaseByte(device_kinds::kIdentity49) & 0x0F;
}

}  // namespace

void ReportNoMemory(KivHost& host) {
  host.MessageBox(host.LoadString(kStrNoMemory), mb::kIconExclamation, kStrNoMemory);
}

std::string UnknownDeviceAdvice(KivHost& host, const CCommObj* link) {
  const int code = link != nullptr ? ReportedTypeCode(*link) : -1;
  std::string text = code >= 0 ? FormatText(host.LoadString(kStrReportedTypeCode), std::to_string(code))
                               : host.LoadString(kStrNoTypeCode);
  return text + "\n" + host.LoadString(kStrGenericThroughBox);
}

void ReportPortHeld(KivHost& host, const CCommObj* link) {
  if (link == nullptr || !link->PortHeldElsewhere()) return;
  host.Beep();
  host.MessageBox(FormatText(host.LoadString(kStrPortHeld), link->LastPortName()),
                  mb::kOk | mb::kIconExclamation, kStrPortHeld);
}
