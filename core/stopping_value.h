#pragma once
// What a write of many requests offers when it stopped at one of the values it carries: the
// id of that value's parameter. A download refused before its first request because a value
// of the document cannot be sent is reported under the Download command; the device
// object's message for that failure names the value instead (CDevObj::FormatDeviceError).

#include <algorithm>
#include <cstdint>
#include <vector>

class CStoppingValue {
 public:
  virtual ~CStoppingValue() = default;
  // The id of the parameter whose value stopped the last write, or 705 (none).
  virtual uint16_t StoppingValueId() const = 0;
  // True when the last write stopped, before its first request that changes the device,
  // because the device could not be read for that value: one the write sends as the device
  // holds it, where the document does not set it.
  virtual bool StoppedReadingHeldValue() const { return false; }
  // True when the last write stopped before its first request that changes the device
  // because the device's range limit, against which the write's range values are kept,
  // could not be read.
  virtual bool StoppedReadingLimit() const { return false; }
  // True when the last write stopped before its first request that changes the device
  // because the device object holds no value for StoppingValueId() (the document holds none),
  // one the write must send.
  virtual bool StoppedWithoutValue() const { return false; }
};

// The lists of value ids a left-out record keeps, kept in the order the ids came.
namespace id_list {
inline bool Has(const std::vector<uint16_t>& ids, uint16_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
// Appends the ids not yet in `to`, in their order.
inline void AddNew(std::vector<uint16_t>& to, const std::vector<uint16_t>& ids) {
  for (uint16_t id : ids) {
    if (!Has(to, id)) to.push_back(id);
  }
}
// The ids that are not in `named`, in their order.
inline std::vector<uint16_t> Without(const std::vector<uint16_t>& ids, const std::vector<uint16_t>& named) {
  std::vector<uint16_t> rest;
  for (uint16_t id : ids) {
    if (!Has(named, id)) rest.push_back(id);
  }
  return rest;
}
}  // namespace id_list

// What a write of many requests went on without, and why; the write succeeded without it.
struct LeftOutRecord {
  // In the order of the write's requests: the ids of the values the document held none for,
  // whose requests were left out unsent; the device keeps its own values there.
  std::vector<uint16_t> notHeld;
  // The ids of every value those unsent requests carried (the ones not held among them), as
  // far as the document holds them or lacks them: a value not available in its configuration
  // is no part of it.
  std::vector<uint16_t> notSent;
  // For each of those requests, in the order of the write's requests: the values it lacks
  // (`with`) and the values the document holds besides them (`riders`, maybe none), which
  // went unsent only because they travel with the lacking ones.
  struct Riders {
    std::vector<uint16_t> riders;
    std::vector<uint16_t> with;
  };
  std::vector<Riders> riders;
  // The ids of the values the document holds whose requests were left out because the
  // device's settings read during the write do not use them: the device keeps its own. A
  // value another request of the write carried is none of them.
  std::vector<uint16_t> notUsed;
  // The ids of the values the document holds whose requests the device refused, as one
  // whose settings do not use them, without ending the write: it keeps its own.
  std::vector<uint16_t> refused;
  // The ids of the values carried by requests that went out and that the device did not
  // answer, however often they were repeated: the write went on without them, and the
  // device may not hold them.
  std::vector<uint16_t> unanswered;
  // The device did not answer the store into its non-volatile memory, and the write went on
  // without it: what the device took may not survive a loss of its power.
  bool storeUnanswered = false;

  // What the requests that went out did, for a write that ends before its end (a failure,
  // no answer, Cancel): in the order sent, the values of every request sent; those of the
  // requests the device answered as done (it took them); those of a value sent in parts of
  // which the device answered some but not its last (a scratch pad half written); and those
  // of the request sent last whose answer the write had not taken (the device may hold
  // them). The store into non-volatile memory counts as the value parm_id kWriteNonVolatile.
  std::vector<uint16_t> sent;
  std::vector<uint16_t> answered;
  std::vector<uint16_t> partlyAnswered;
  std::vector<uint16_t> awaiting;
};

// A write of many requests that may go on without some of them (LeftOutRecord): a request
// carrying a value the document holds none for is left out unsent, one the device's settings
// do not use is left out or refused, and, where the write's rules say so, a request the
// device did not answer is given up; the rest is sent and the write succeeds.
class CLeftOutValues {
 public:
  virtual ~CLeftOutValues() = default;
  // What the last write went on without.
  virtual const LeftOutRecord& LeftOut() const = 0;
  // The ids of every value a request of the write can carry, with the values computed from
  // them (a span from its range values): a value of the document that is none of them stays
  // in the device as the device holds it, whatever the write does.
  virtual std::vector<uint16_t> CarriedValues() const = 0;
  // The values a whole run of the write sends, as far as the device object holds them: what a
  // write that ended before its end did not send is named among them.
  virtual std::vector<uint16_t> PlannedValues() const = 0;
  // Whether the write ends by storing what it wrote into the device's non-volatile memory:
  // what a write that ended before that store left in the device may not survive a power
  // loss.
  virtual bool StoresWhatItWrites() const { return true; }
};
