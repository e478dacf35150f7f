#include "app/app_messages.h"

#include "core/host.h"

namespace {
constexpr unsigned kStrNoMemory = 31071;
}  // namespace

void ReportNoMemory(KivHost& host) {
  host.MessageBox(host.LoadString(kStrNoMemory), mb::kIconExclamation, kStrNoMemory);
}
