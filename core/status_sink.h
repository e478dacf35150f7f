#pragma once
// CStatusSink: where a device object sends the notice of every finished read or write.
// The document, the tab sheet or a communication dialog implements it; the device object
// keeps a pointer to it and never owns it.

#include <cstdint>

class CStatusSink {
 public:
  virtual ~CStatusSink() = default;
  // parameterId: the parameter the operation was on. status: the status word (result in
  // the low byte, flag bits in the high byte, see CDevObj). callerTag: the word the caller
  // gave when it started the operation, unchanged.
  virtual void Notify(uint16_t parameterId, uint16_t status, uint16_t callerTag) = 0;
};
