#pragma once
// The contact input and output: their live states (one device byte, the input in the high
// nibble and the output in the low one), Contact Type 1 (written with the failsafe
// selections in register group 0x27), and the commands that force and release the output.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "models/magflow/magflow_block_support.h"
#include "models/magflow/magflow_support.h"

// Digital Input Status (474) and Digital Output Status (475): never written, never taken
// from a document.
class CParmDigitalStatus : public TMagflowNotFromDocument<CParmChoiceGroup> {
 public:
  bool IsValidChoice(int16_t value) override;
  DeviceResult BuildReadRequest1() override;
  // 0, 108 and 110 deliver the state; any other answer leaves it unknown.
  DeviceResult ParseReadReply1() override;
  // Image byte 144.
  DeviceResult DecodeFromUpload() override;

  static constexpr unsigned kImageByte = 144;

 protected:
  CParmDigitalStatus(uint16_t id, uint16_t nameString, uint16_t textBase, int16_t unknown);
  int16_t m_unknownChoice;
};

class CParmDigitalInputStatus : public CParmDigitalStatus {
 public:
  CParmDigitalInputStatus();
  // Above 0x5F unknown (2); high nibble 0 or 4 "Closed", 1 or 5 "Open", else unknown.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
};

class CParmDigitalOutputStatus : public CParmDigitalStatus {
 public:
  CParmDigitalOutputStatus();
  // Low nibble 0 or 4 "Closed", 1 or 5 "Open", else unknown (6).
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
};

// Clear Digital Output Mode (478): the command of its row (00 03 02 B7 21), writable; the
// meter's reply releases the link's digital output mode.
class CParmClearDigitalOutputMode : public CMagflowCommand {
 public:
  CParmClearDigitalOutputMode();
  DeviceResult ParseWriteReply1() override;
};

KIV_MAGFLOW_LIVE_MODEL(CFenwaParmDigitalInputStatus, CParmDigitalInputStatus, PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmDigitalInputStatus, CFenwaParmDigitalInputStatus)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDigitalInputStatus, CGarroxParmDigitalInputStatus)

KIV_MAGFLOW_LIVE_MODEL(CFenwaParmDigitalOutputStatus, CParmDigitalOutputStatus, PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmDigitalOutputStatus, CFenwaParmDigitalOutputStatus)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDigitalOutputStatus, CGarroxParmDigitalOutputStatus)

KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmClearDigitalOutputMode, CParmClearDigitalOutputMode, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmClearDigitalOutputMode, CFenwaParmClearDigitalOutputMode)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmClearDigitalOutputMode, CGarroxParmClearDigitalOutputMode)
