#pragma once
// What a write of many requests offers when it stopped at one of the values it carries: the
// id of that value's parameter. A download refused before its first request because a value
// of the document cannot be sent is reported under the Download command; the device
// object's message for that failure names the value instead (CDevObj::FormatDeviceError).

#include <cstdint>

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
};
