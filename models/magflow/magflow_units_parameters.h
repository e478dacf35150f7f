#pragma once
// Units Mode (135) and Engineering Units PV1 (51) of the magnetic flow meters. Flow values
// are held in m³/h and shown through Engineering Units PV1, whose unit list follows the
// units mode (volume, mass or velocity flow): mass units go through the specific gravity,
// velocity units through the detector diameter. A change of the units mode or of the units
// rewrites the range spans in the device (register group 0x22) and, for the units mode,
// reads the new Upper Range Limit back, all while the link stays reserved.

#include <cstdint>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "catalogue/units_parameters.h"
#include "models/magflow/magflow_support.h"

namespace magflow_units {
constexpr int16_t kVolume = 0;
constexpr int16_t kMass = 1;
constexpr int16_t kVelocity = 2;
constexpr int16_t kUnknownMode = 3;
constexpr uint16_t kUnitsModeName = 33048;
constexpr unsigned kImageByte = 188;
// Velocity: m³/h x this / D² (D in mm) gives m/s.
constexpr double kVelocityFactor = 353.6776513;
// Mass: m³/h x specific gravity x this gives kg/min.
constexpr double kMassFactor = 16.66666667;
}  // namespace magflow_units

// The group-0x22 request both writers send: 00 0A 02 B1 22, the units byte, the first span
// (raw URV minus raw LRV, through the URV's encoder) and the second span (raw URV 2, PV1
// minus raw LRV, the URV standing in when URV 2 cannot be read), or FF FF FF when
// `secondSpan` is false. 231 when a partner is missing, 111 when LRV or URV cannot be read.
DeviceResult BuildSpanGroupRequest(CParameter& self, ParmFrame& request, uint8_t unitsByte,
                                   bool secondSpan = true);

// Units Mode: 0 "Volume Flow", 1 "Mass Flow", 2 "Velocity Flow"; 3 unknown.
class CParmMagflowUnitsMode : public CParmChoiceGroup {
 public:
  // Image byte 188: the mode in its top two bits.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  bool IsValidChoice(int16_t value) override;
  // The choice of image byte 188, also kept as the device's mode.
  DeviceResult DecodeFromUpload() override;
  DeviceResult Recalc() override;
  // The pending mode becomes current; Engineering Units PV1 moves to the mode's first unit.
  DeviceResult Commit() override;
  // 00 05 02 B1 18 [mode] 00; the reply moves Engineering Units PV1 to the new mode.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // The spans (group 0x22, units byte 01); the reply commits the mode.
  DeviceResult BuildWriteRequest2() override;
  DeviceResult ParseWriteReply2() override;
  // 00 03 0A B0 25: the new Upper Range Limit comes back.
  DeviceResult BuildWriteRequest3() override;
  DeviceResult ParseWriteReply3() override;
  void NotifyChanged() override;

  int16_t DeviceMode() const { return m_deviceMode; }

 protected:
  CParmMagflowUnitsMode();
  // Engineering Units PV1 takes its derived unit for the mode (raw), when it exists.
  void ResetEngUnits(int16_t mode);

  int16_t m_deviceMode = magflow_units::kUnknownMode;
};

// Engineering Units PV1: the choice is an index into the unit list of the units mode.
class CParmMagflowEngUnits : public CParmEngUnits {
 public:
  // The pending index becomes the first unit of the mode's list: answers it.
  DeviceResult DeriveValue(uint16_t mode, uint16_t b, uint16_t c) override;
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // The low six bits of image byte 188.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Units code to list index; a code outside the list gives 0; 112 without a units mode.
  DeviceResult DecodeUnitsCode(uint8_t code, int16_t& index) override;
  // List index to units code; an index outside the list gives the mode's first code.
  DeviceResult EncodeUnitsCode(int16_t index, uint8_t& code) override;
  double FromBaseUnits(double x) override;
  double ToBaseUnits(double x) override;
  // 00 05 02 B1 18 [index | mode code] 00.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // The spans with the units in byte 5 (volume mode).
  DeviceResult BuildWriteRequest2() override;
  DeviceResult ParseWriteReply2() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  // A units code of the current mode.
  bool IsValidChoice(int16_t code) override;
  DeviceResult DecodeFromUpload() override;
  // The full write: step 0 commits, odd steps send, even steps receive.
  DeviceResult WriteTick() override;
  // The meter's units.
  ValueHolder HeldBy() const override { return ValueHolder::kTransmitter; }

 protected:
  CParmMagflowEngUnits();
  // The units codes of a mode's list (volume, mass, velocity).
  const std::vector<uint8_t>& ModeList(int16_t mode) const;
  // The units mode (135, mode 1): false when it cannot be read or is no mode.
  bool ReadMode(int16_t& mode) const;
  // The list an index refers to; false when there is none (no units mode).
  virtual bool IndexList(const std::vector<uint8_t>*& list) const;
  // The formula of a code: 0 volume, 1 mass, 2 velocity, -1 none.
  virtual int FormulaFor(uint8_t code) const;
  // Display = internal x this; false when it cannot be formed.
  bool DisplayFactor(double& factor);
  // The reply of the spans: status check, status bits, the pending index becomes current.
  DeviceResult FinishUnitsReply();

  std::vector<uint8_t> m_volumeCodes;
  std::vector<uint8_t> m_massCodes;
  std::vector<uint8_t> m_velocityCodes;
  std::vector<double> m_factors;  // by units code
};

// ---- Model classes ---------------------------------------------------------------------------

class CFenwaParmUnitsMode : public TMagflowParm<CParmMagflowUnitsMode> {
 public:
  CFenwaParmUnitsMode(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
};

// The Garrox meter: the mode is derived from the combined units index; with a link only
// the device's mode and velocity flow are offered, and velocity is committed without a
// request. Otherwise six requests: the units, the spans read back, the spans written, the
// pulse block read and rewritten with its default unit, weight and width, the range limit.
class CGarroxParmUnitsMode : public CFenwaParmUnitsMode {
 public:
  CGarroxParmUnitsMode(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  int GetChoiceValues(std::vector<int16_t>& out) override;
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult WriteTick() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult BuildWriteRequest2() override;
  DeviceResult ParseWriteReply2() override;
  DeviceResult BuildWriteRequest3() override;
  DeviceResult ParseWriteReply3() override;
  DeviceResult BuildWriteRequest4() override;
  DeviceResult ParseWriteReply4() override;
  DeviceResult BuildWriteRequest5() override;
  DeviceResult ParseWriteReply5() override;
  DeviceResult BuildWriteRequest6() override;
  DeviceResult ParseWriteReply6() override;

  static constexpr int16_t kPulseWidthDefault = 10;
  static constexpr int16_t kPulseUnitsVolume = 84;  // "m³/pulse"
  static constexpr int16_t kPulseUnitsMass = 91;    // "mton/pulse"
};

// The Holvin meter measures volume flow only: the mode decodes and encodes as 0, and a
// write sends nothing and ends with the mode left at volume flow.
class CHolvinParmUnitsMode : public CGarroxParmUnitsMode {
 public:
  CHolvinParmUnitsMode(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult WriteTick() override;
};

class CFenwaParmEngUnits : public TMagflowParm<CParmMagflowEngUnits> {
 public:
  CFenwaParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
};

// One combined list of 30 units whatever the mode; the formula follows the code.
class CGarroxParmEngUnits : public CFenwaParmEngUnits {
 public:
  CGarroxParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  // 0 volume, 15 ("Kg/h") mass, 13 ("m/sec") velocity; also the pending index.
  DeviceResult DeriveValue(uint16_t mode, uint16_t b, uint16_t c) override;
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  bool IsValidChoice(int16_t code) override;
  // 00 05 02 B1 18 [index] 00.
  DeviceResult BuildWriteRequest1() override;
  // The spans with units byte 01.
  DeviceResult BuildWriteRequest2() override;
  // A velocity unit is committed without a request.
  DeviceResult WriteTick() override;

  static constexpr int16_t kMassDefault = 15;
  static constexpr int16_t kVelocityDefault = 13;

 protected:
  bool IndexList(const std::vector<uint8_t>*& list) const override;
  int FormulaFor(uint8_t code) const override;

  std::vector<uint8_t> m_combinedCodes;
};

// Volume units only.
class CHolvinParmEngUnits : public CGarroxParmEngUnits {
 public:
  CHolvinParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  bool IsValidChoice(int16_t code) override;
  // The first span, then FF FF FF.
  DeviceResult BuildWriteRequest2() override;
  DeviceResult WriteTick() override;

 protected:
  bool IndexList(const std::vector<uint8_t>*& list) const override;
  int FormulaFor(uint8_t code) const override;
};
