#pragma once
// The meter parameters of the pressure transmitters (Arvo, Zorvik): whether meter
// electronics (or a local display) are installed, the units the meter shows, the flow
// range shown on the meter for flow units, and the PC-side name of custom meter units.
//
//   Meter Engineering Units write: 00 05 02 B1 18 code 00
//   Flow range read:               00 03 09 B0 F6  (reply: upper at bytes 4-6, lower at 7-9)
//   Flow range write:              00 09 02 B1 F6 upper(3) lower(3)
//
// Base classes: the model classes attach owner, link and language code, set the status and
// fill the unit list and conversion tables.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "catalogue/units_parameters.h"
#include "core/parameter.h"
#include "models/pressure_temperature_mv/units_tag_text.h"

namespace pressure_id {
constexpr uint16_t kConformity = 17;
constexpr uint16_t kHardwareConfiguration = 136;
constexpr uint16_t kMeterEngineeringUnits = 137;
constexpr uint16_t kFlowEuLowerValue = 138;
constexpr uint16_t kFlowEuUpperValue = 139;
constexpr uint16_t kUnitsTag140 = 140;
}  // namespace pressure_id

// Unit codes of the meter that matter to its logic.
namespace meter_unit {
constexpr int16_t kPercentOfSpan = 21;
constexpr int16_t kGallonsPerHour = 25;
constexpr int16_t kGallonsPerMinute = 29;
constexpr int16_t kCustom = 55;
constexpr int16_t kUnknown = 114;
constexpr int kLinearCount = 14;
constexpr int kSquareRootCount = 4;
// Flow units (and "Custom"): the meter then shows a flow range.
bool IsFlowUnit(int16_t unit);
}  // namespace meter_unit

// A request frame of zeros with the count head bytes first (the pressure models keep their
// frame heads as named byte arrays).
void StartFrame(ParmFrame& frame, const uint8_t* head, size_t count);

// Hardware Configuration (136): a choice kept on the PC, decoded from image byte 256.
class CParmHardwareConfiguration : public CParmChoiceGroup {
 public:
  CParmHardwareConfiguration();

  // By byte & 0A: 00 gives 0, 0A 1, 08 2, 02 3 (undecodable).
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // ORs the choice's bits into the byte: 0 nothing, 1 0A, 2 08, other 0A.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Changed flag, then Meter Engineering Units recomputes its availability.
  void NotifyChanged() override;
  DeviceResult DecodeFromUpload() override;
  // A pending write commits at once (no request).
  DeviceResult WriteTick() override;

  static constexpr uint16_t kNameString = 34225;
  static constexpr uint16_t kTextBase = 34226;  // "Meter electronics installed"
  static constexpr int16_t kUnknownChoice = 3;
  static constexpr unsigned kImageByte = 256;
};

// Meter Engineering Units (137): the meter's unit, image byte 257; unit list and tables
// filled by the model.
class CParmMeterEngineeringUnits : public CUnitsChoice {
 public:
  CParmMeterEngineeringUnits();

  // The 14 linear units, or the 4 square-root units with Conformity "Square Root".
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Device code to unit code (16 and above: 114).
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // Unit code to device code (0 for a unit without one).
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // An unavailable parameter becomes valid ("% of Span" for the choice 255).
  DeviceResult MakeAvailable() override;
  // Step 1 sends, step 3 starts the flow range's read for flow units (after the link is
  // given back).
  DeviceResult WriteSend() override;
  // Step 2 takes the reply, step 4 waits for the flow range's read.
  DeviceResult WriteReceive() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Changed flag, then Units Tag (140) and the flow range (138, 139) recompute.
  void NotifyChanged() override;
  bool IsValidChoice(int16_t value) override;
  DeviceResult DecodeFromUpload() override;
  // Available exactly while meter electronics are installed.
  DeviceResult Recalc() override;

  static constexpr uint16_t kNameString = 34233;
  static constexpr uint16_t kUnitsTextBase = 32656;
  static constexpr unsigned kImageByte = 257;
  static constexpr uint16_t kWriteSteps = 4;

 protected:
  std::array<int16_t, meter_unit::kLinearCount + meter_unit::kSquareRootCount> m_unitList{};
};

// Flow E.U. Lower Value (138) and Upper Value (139): the flow range the meter shows, in its
// flow units, unconverted. Reading the lower value reads both.
class CParmFlowEuValue : public CParameter {
 public:
  DeviceResult GetUnitsText(std::string& out) override;
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult EncodeNumber(double value, uint8_t* destination) override;
  // Both store "no value" first and answer 112 for no number; ToDisplay also without
  // Meter Engineering Units.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult Commit() override;
  // One request for both values, upper first.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;
  // Available for flow units while meter electronics are installed.
  DeviceResult Recalc() override;
  double GetUpperLimit() const { return kHighest; }
  double GetLowerLimit() const { return -kHighest; }

  static constexpr double kHighest = 1.999e7;
  // Pauses of the devices that retry busy writes (extended type 16) after a write reply.
  static constexpr uint32_t kStoredPauseMs = 3000;
  static constexpr uint32_t kNoReplyPauseMs = 7000;

 protected:
  CParmFlowEuValue(uint16_t id, uint16_t nameString, unsigned imageByte);

  unsigned m_imageByte;
};

class CParmFlowEuLowerValue : public CParmFlowEuValue {
 public:
  CParmFlowEuLowerValue();
  DeviceResult BuildReadRequest1() override;
  // Lower from reply bytes 7-9, Upper from 4-6; a failure leaves both unknown.
  DeviceResult ParseReadReply1() override;

  static constexpr uint16_t kNameString = 34234;
};

class CParmFlowEuUpperValue : public CParmFlowEuValue {
 public:
  CParmFlowEuUpperValue();
  static constexpr uint16_t kNameString = 34235;
};

// Units Tag (140): the name shown for custom meter units; kept on the PC and, for the same
// device tag, in the link's value cache for the whole run.
class CParmUnitsTag140 : public CUnitsTagText {
 public:
  CParmUnitsTag140();
  ~CParmUnitsTag140() override;

  // Text and status under id 140 in the link's value cache.
  DeviceResult PushToLink() override;
  ValueHolder HeldBy() const override { return ValueHolder::kProgram; }
  // Not available.
  void TakeProgramDefault() override { m_status = PARM_UNAVAILABLE; }
  void NotifyChanged() override;
  // The cached text when the cached tag is the device's, else unavailable.
  DeviceResult DecodeFromUpload() override;
  DeviceResult WriteTick() override;
  // Available only for "Custom" meter units with meter electronics installed.
  DeviceResult Recalc() override;

  static constexpr uint16_t kNameString = 32982;
};
