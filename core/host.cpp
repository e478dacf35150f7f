/*
 * Holds the installed host; Host() answers a silent stub, made on first use, while none is set.
 */
#include "core/host.h"

#include "core/host_stub.h"

namespace {
KivHost* current = nullptr;

KivHost& SilentHost() {
  static HostStub stub;
  return stub;
}
}  // namespace

KivHost& Host() { return current ? *current : SilentHost(); }

void SetHost(KivHost* host) { current = host; }
