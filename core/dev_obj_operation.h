#pragma once
// CDevObjOperation: one read or write that a device object started and has not yet
// reported. The device object's pending list owns the records.

#include <cstdint>

#include "framework/archive/runtime_class.h"

class CParameter;

class CDevObjOperation : public CObject {
 public:
  static constexpr int16_t kRead = 0;
  static constexpr int16_t kWrite = 1;
  // Mode-word bit: the notice must leave the parameter's changed flag alone.
  static constexpr uint16_t kKeepChanged = 0x100;

  CDevObjOperation() = default;
  CDevObjOperation(int16_t kind, uint16_t id, uint16_t callerTag, uint16_t modeWord,
                   CParameter* parameter)
      : kind(kind), id(id), callerTag(callerTag), modeWord(modeWord), parameter(parameter) {}
  ~CDevObjOperation() override {}

  // The answer of the get or set call that started the operation: 0 finished at once,
  // 3 queued (only these two stay in the pending list).
  int16_t result = 0;
  int16_t kind = kRead;
  uint16_t id = 705;
  uint16_t callerTag = 0;
  // Low byte: the mode given to the parameter's call; bit 0x100: kKeepChanged.
  uint16_t modeWord = 0;
  CParameter* parameter = nullptr;  // not owned
};
