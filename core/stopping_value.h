#pragma once
// What a write of many requests offers when it stopped at one of the values it carries: the
// id of that value's parameter. A download refused before its first request because a value
// of the document cannot be sent is reported under the Download command; the device
// object's message for that failure names the value instead (CDevObj::FormatDeviceError).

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

// A write of many requests that leaves out a request carrying a value the document holds
// none for, sends the rest and succeeds: the device keeps its own values where the request
// would have put the document's.
class CLeftOutValues {
 public:
  virtual ~CLeftOutValues() = default;
  // Of the last write, in the order of its requests: the ids of the values the document held
  // none for, for which requests were left out; empty when none was.
  virtual const std::vector<uint16_t>& ValuesNotHeld() const = 0;
  // The ids of every value those requests carried (the ones not held among them), as far as
  // the document holds them or lacks them: a value not available in its configuration is no
  // part of it.
  virtual const std::vector<uint16_t>& ValuesNotSent() const = 0;
};
