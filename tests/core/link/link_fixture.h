#pragma once
// A link on an in-memory port with the fake clock: a scripted direct interface answers the
// probe, and tests queue the transmitter's replies by hand.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "platform/clock.h"
#include "platform/fake_port.h"
#include "tests/support/link_requests.h"

inline const Bytes kProbe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
inline const Bytes kProbeAnswer = {0x05, 0x2A, 0x55};

class FakeLinkTest : public ::testing::Test {
 protected:
  // Builds the link; the interface answers the probe while probeAnswer is not empty.
  void MakeLink() {
    auto owned = std::make_unique<FakePort>();
    port = owned.get();
    port->SetOnWrite([this](const Bytes& bytes) {
      writes.push_back(bytes);
      if (bytes == kProbe) {
        ++probes;
        if (!probeAnswer.empty()) port->QueueInput(probeAnswer);
      }
    });
    link = std::make_unique<CCommObj>(std::move(owned));
  }

  // A link with a usable direct interface and a device object attached.
  void MakeReadyLink() {
    MakeLink();
    ASSERT_TRUE(link->DirectPresent());
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_EQ(link->AttachDevice(false), 0);
    ASSERT_EQ(link->GetState(), LINK_FREE);
    writes.clear();
  }

  // One main-window timer tick: 165 ms pass, then the link is serviced.
  void Tick(uint32_t ms = 165) {
    clock.Advance(ms);
    link->ServiceLink();
  }

  // Sends a request the way a parameter does; answers Send's result.
  short SendRequest(Bytes frame) { return SendLinkRequest(*link, std::move(frame)); }

  // Collects the reply; the bytes handed back, trimmed to the reply's own length byte.
  short ReceiveReply(Bytes* reply) { return ReceiveLinkReply(*link, reply); }

  HostStub host;
  ScopedHost scopedHost{host};
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
  FakePort* port = nullptr;
  Bytes probeAnswer = kProbeAnswer;
  std::vector<Bytes> writes;
  int probes = 0;
  std::unique_ptr<CCommObj> link;
};
