#pragma once
// Requests on a link the way a parameter makes them, for tests that drive the link by hand.

#include <cstdint>
#include <vector>

#include "core/comm_obj.h"

using Bytes = std::vector<uint8_t>;

// Reserves the link and sends the frame (padded to the 256-byte request buffer); answers
// Send's result. A refused send lets the reservation go again.
inline short SendLinkRequest(CCommObj& link, Bytes frame) {
  frame.resize(256, 0);
  link.SetBusy(1);
  const short result = link.Send(frame.data());
  if (result != 0) link.SetBusy(0);
  return result;
}

// Collects the reply into `reply`, trimmed to the reply's own length byte, and lets the
// reservation go; answers Receive's result (the reply is untouched unless it is 0).
inline short ReceiveLinkReply(CCommObj& link, Bytes* reply) {
  uint8_t out[256] = {};
  const short result = link.Receive(out);
  if (result == 0) {
    reply->assign(out, out + out[1]);
    link.SetBusy(0);
  }
  return result;
}
