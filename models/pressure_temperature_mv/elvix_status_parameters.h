#pragma once
// The Elvix's status parameters: Detail Status (45) with its 72 flags from three read
// replies, which also keeps the link's per-PV input-mode and output-mode flags up to date,
// and Gross Status (46), the catalogue's summary flags bound to the device.

#include <cstdint>
#include <vector>

#include "catalogue/process_parameters.h"
#include "catalogue/status_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"

class CCommObj;
class CDevObj;

class CElvixParmDetailStatus : public CElvixModelParm<CParmDetailStatus> {
 public:
  CElvixParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  // The 72 flag numbers 0-71.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Part p of the flags from three status bytes (part 0 first clears every flag and the
  // unknown marker): flag 24p + 8k + i is bit i of byte k.
  DeviceResult DecodeFlagBytesPart(int part, const uint8_t* source, ParmFlags& out) override;
  // 00 02 05 60, 00 03 05 F0 19, 00 03 05 F0 1A.
  DeviceResult BuildReadRequest1() override;
  DeviceResult BuildReadRequest2() override;
  DeviceResult BuildReadRequest3() override;
  DeviceResult ParseReadReply1() override;
  // Also sets the link's output and input modes from the second group of flags.
  DeviceResult ParseReadReply2() override;
  // Makes the three parts the value.
  DeviceResult ParseReadReply3() override;
  // The mode flags from the image after an upload, then the periodic reads while a period
  // is set.
  DeviceResult DecodeFromUpload() override;
  // Flags 44-47 set or clear the output mode of PV1-PV4 on the link.
  virtual void ApplyOutputModes(const ParmFlags& flags);
  // Flags 36-39 set or clear the input mode of PV1-PV4 on the link.
  virtual void ApplyInputModes(const ParmFlags& flags);

  static constexpr uint16_t kFlagTextBase = 32496;
  static constexpr int kElvixFlagCount = 72;
  static constexpr uint16_t kReadSteps = 6;
  static constexpr int kFirstInputModeFlag = 36;
  static constexpr int kFirstOutputModeFlag = 44;

 private:
  // A reply with data: 0, 108 or 110 from the status check.
  DeviceResult ParsePart(int part);
  // Ends a read: the failure marks the flags unknown; the waiting reader gets its answer.
  DeviceResult FinishRead(DeviceResult result);
};

KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmGrossStatus, CElvixModelParm<CParmGrossStatus>)
