#pragma once
// Catalogue classes of the multivariable transmitter's per-PV input commands and low-flow
// cutoff: Set Input (118-121) forces a PV's input to a value, Clear Input (122-125) releases
// it, and the Low Flow Cutoff pair (126, 127) travels in one request.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/any_argument_command.h"
#include "catalogue/parameter_groups_support.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"

// Set Input, PV1 (118); the PVn classes only select their PV.
class CParmSetInput : public CParmNumberGroup {
 public:
  CParmSetInput();
  // After loading the command is unavailable, whatever was stored.
  void Serialize(CArchive& archive) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult EncodeNumber(double value, uint8_t* destination) override;
  // A fraction of the PV's upper range limit in base units; 112 and no value without them.
  DeviceResult ToInternal(double display, double& internal) override;
  // PV1 00 05 02 76, PVn 00 06 02 F6 1B+n (1D, 1E, 1F), then the number.
  DeviceResult BuildWriteRequest1() override;
  // Success puts the PV in input mode and raises Gross Status flag 0.
  DeviceResult ParseWriteReply1() override;
  // The command keeps no value to show.
  DeviceResult FormatValueText(std::string& out) override;
  // ±1.5 × URL; PV4 up to 2 × URL.
  double GetUpperLimit() override;
  double GetLowerLimit() override;
  static constexpr uint16_t kNameString = 57142;

 protected:
  explicit CParmSetInput(int pv);
  int m_pv = 1;
};
class CParmSetInputPv2 : public CParmSetInput {
 public:
  CParmSetInputPv2();
};
class CParmSetInputPv3 : public CParmSetInput {
 public:
  CParmSetInputPv3();
};
class CParmSetInputPv4 : public CParmSetInput {
 public:
  CParmSetInputPv4();
  // Units Tag or Engineering Units PV4 text, by Units Mode (135).
  DeviceResult GetUnitsText(std::string& out) override;
};

// Clear Input, PV1 (122).
class CParmClearInput : public CAnyArgumentCommand {
 public:
  CParmClearInput();
  // PV1 00 02 02 77, PVn 00 03 02 F7 1B+n (1D, 1E, 1F).
  DeviceResult BuildWriteRequest1() override;
  // Success clears the PV's input mode on the link.
  DeviceResult ParseWriteReply1() override;
  static constexpr uint16_t kNameString = 57143;

 protected:
  explicit CParmClearInput(int pv);
  int m_pv = 1;
};
class CParmClearInputPv2 : public CParmClearInput {
 public:
  CParmClearInputPv2();
};
class CParmClearInputPv3 : public CParmClearInput {
 public:
  CParmClearInputPv3();
};
class CParmClearInputPv4 : public CParmClearInput {
 public:
  CParmClearInputPv4();
};

// The low-flow cutoff pair: fractions of Upper Range Limit PV4, shown in the PV4 units.
class CParmLowFlowCutoff : public CDeviceNumberWire<CParmNumberGroup> {
 public:
  DeviceResult GetUnitsText(std::string& out) override;
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  // 00 09 02 B1 26, Low, High: this one's pending number, the other's current one.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;
  double GetLowerLimit() override;

 protected:
  CParmLowFlowCutoff(uint16_t id, uint16_t nameString, unsigned imageByte, bool low);
  // 0.3 × URL PV4 in display units, or no value.
  double ThirtyPercentOfUrl() const;
  unsigned m_imageByte;
  bool m_low;
};

class CParmLowFlowCutoffLow : public CParmLowFlowCutoff {
 public:
  CParmLowFlowCutoffLow();
  // The smaller of 0.3 × URL PV4 and High's display value.
  double GetUpperLimit() override;
  static constexpr uint16_t kNameString = 33049;
};

class CParmLowFlowCutoffHigh : public CParmLowFlowCutoff {
 public:
  CParmLowFlowCutoffHigh();
  double GetUpperLimit() override;
  static constexpr uint16_t kNameString = 33050;
};
