#pragma once
// Table-driven bases of the magnetic-flow output, alarm, hardware and Holvin parameters.
// Most of these parameters differ only in constants: the image byte and the bits they
// decode, the code of each choice, the register group a write sends, the parameter that
// decides whether they exist, and the parameters a change re-evaluates. One choice base,
// one number base and one command base hold those constants; the classes of each id fix
// them in their constructors.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "models/magflow/magflow_support.h"

namespace magflow_id {
constexpr uint16_t kPulseOutput = 490;
constexpr uint16_t kActiveRange = 491;
constexpr uint16_t kClearPulseMode = 492;
constexpr uint16_t kExcitationLowCorrect = 494;
constexpr uint16_t kExcitationHighCorrect = 495;
constexpr uint16_t kIncrementExcitationLow = 496;
constexpr uint16_t kIncrementExcitationHigh = 497;
constexpr uint16_t kDecrementExcitationLow = 498;
constexpr uint16_t kDecrementExcitationHigh = 499;
constexpr uint16_t kSetExcitationCorrectMode = 500;
constexpr uint16_t kClearExcitationCorrectMode = 501;
constexpr uint16_t kSetExcitationCheckMode = 502;
constexpr uint16_t kClearExcitationCheckMode = 503;
constexpr uint16_t kSetGainCorrect = 512;
constexpr uint16_t kClearGainCorrect = 513;
constexpr uint16_t kInitialDataRecovery = 514;
constexpr uint16_t kShippingDataRecovery = 515;
constexpr uint16_t kSaveShippingData = 516;
constexpr uint16_t kResetTotal = 518;
constexpr uint16_t kPulseWidthValue = 520;
constexpr uint16_t kUserCoefficient = 522;
constexpr uint16_t kOperatorsMode = 523;
constexpr uint16_t kEngineeringMode = 524;
constexpr uint16_t kMaintenanceMode = 525;
constexpr uint16_t kPipeEmptyStatus = 527;
constexpr uint16_t kAnalogOutputSelection528 = 528;
constexpr uint16_t kLowAlarm2Limit = 529;
constexpr uint16_t kHighAlarm2Limit = 530;
constexpr uint16_t kErrorHistory = 531;
constexpr uint16_t kClearErrorHistory = 532;
constexpr uint16_t kDensityCompensationTemp1 = 533;
constexpr uint16_t kDensityCompensationTemp2 = 534;
constexpr uint16_t kDensityCompensationTemp3 = 535;
constexpr uint16_t kDensityCompensationDensity1 = 536;
constexpr uint16_t kDensityCompensationDensity2 = 537;
constexpr uint16_t kDensityCompensationDensity3 = 538;
constexpr uint16_t kTempHighAlarm = 539;
constexpr uint16_t kTempLowAlarm = 540;
constexpr uint16_t kTempHighHighAlarm = 541;
constexpr uint16_t kTempLowLowAlarm = 542;
constexpr uint16_t kIout1Configuration = 543;
constexpr uint16_t kIout2Configuration = 544;
constexpr uint16_t kCompensationMode545 = 545;
constexpr uint16_t kIout2LowFlowCutoffEnable = 546;
constexpr uint16_t kIout2LowFlowCutoff = 547;
constexpr uint16_t kIout2Failsafe = 548;
constexpr uint16_t kSetOutput549 = 549;
constexpr uint16_t kClearOutput550 = 550;
constexpr uint16_t kCorrect0PctJump551 = 551;
constexpr uint16_t kCorrect100PctJump552 = 552;
constexpr uint16_t kRunRtdCalibration = 553;
constexpr uint16_t kPulseDropout = 489;
constexpr uint16_t kRangeHysteresisId = 507;
constexpr uint16_t kDetailStatus = 45;
}  // namespace magflow_id

namespace magflow_text {
// Display names of ids 486-532: string kBlockNameBase + (id - 486).
constexpr uint16_t kBlockNameBase = 36600;
constexpr uint16_t kPercentOfSpan = 32677;
constexpr uint16_t kMilliseconds = 32754;
constexpr uint16_t kMilliamperes = 32755;
constexpr uint16_t kDegreesCelsius = 32669;
constexpr uint16_t kKilogramPerCubicMetre = 32720;
}  // namespace magflow_text

// The display-name string of an id of the output and hardware groups.
constexpr uint16_t MagflowBlockName(uint16_t id) {
  return static_cast<uint16_t>(magflow_text::kBlockNameBase + (id - 486));
}

// One entry of a code table: the device code and the choice it stands for.
struct CodePair {
  uint8_t code;
  int16_t value;
};

// A parameter exists while the deciding parameter reads (GetChoiceEx mode 1) a choice whose
// bit is set in `accepted`; a missing or unreadable deciding parameter makes it unavailable.
struct AvailabilityRule {
  uint16_t id = 0;        // 0: no deciding parameter
  uint32_t accepted = 0;  // with id 0: 0 leaves the status alone, else always available
};
constexpr uint32_t kAnyButZero = ~1u;
// No deciding parameter, and made available at every step (a value a document stored as
// unavailable comes back with it).
constexpr AvailabilityRule kAlwaysAvailable{0, ~0u};
constexpr uint32_t ChoiceBit(int value) { return 1u << value; }
bool AvailabilityHolds(const CParameter& self, const AvailabilityRule& rule);

// The register group a write sends: its fixed bytes and the places of its members.
struct GroupSpec {
  std::vector<uint8_t> header;
  std::vector<GroupSlot> slots;
  bool Empty() const { return header.empty(); }
};

// The shared register groups.
// Pulse block (0x24): units, weight, width, dropout.
GroupSpec PulseBlockGroup();
// Flow-display block (0x26); `withHysteresis` false sends 0x00 in byte 6.
GroupSpec FlowDisplayGroup(bool withHysteresis);
// Contact and failsafe block (0x27); `withContact2` adds Contact Type 2 (Garrox, Holvin).
GroupSpec ContactFailsafeGroup(bool withContact2);
// Fixed pulse output (0x2D, command 0xB6): active range and pulse output.
GroupSpec FixedPulseGroup();
// Alarm block (0x3A): high alarm 1, high alarm 2, low alarm 1, low alarm 2.
GroupSpec AlarmBlockGroup();
// The Holvin configuration group (0x40): I(out)1 and I(out)2 configuration, compensation
// mode, I(out)2 low-flow cutoff enable and value, I(out)2 failsafe.
GroupSpec HolvinConfigurationGroup();
// A one-value write: the header, then the writer's own value at byte 5.
GroupSpec OwnValueGroup(std::vector<uint8_t> header, uint16_t id, GroupSlot::Form form);

// What the table-driven choice and number share: the rule that decides whether the value
// exists, the register group its write sends, the parameters a change re-evaluates, and a
// document load that leaves the value unavailable. Defined for the choice and the number
// group bases only.
template <class Base>
class TMagflowTableParm : public Base {
 public:
  using Base::Base;

  // Available while the rule holds; no rule: unchanged, or available (kAlwaysAvailable).
  DeviceResult Recalc() override;
  void NotifyChanged() override;
  void Serialize(CArchive& archive) override;

 protected:
  // The register group with `own` in the writer's place; 229 without a group.
  DeviceResult BuildOwnGroupRequest(const GroupOwnValue& own);

  AvailabilityRule m_rule;
  GroupSpec m_group;
  std::vector<uint16_t> m_notify;
  bool m_loadUnavailable = false;  // a document never brings the value back
};
extern template class TMagflowTableParm<CParmChoiceGroup>;
extern template class TMagflowTableParm<CParmNumberGroup>;

// A choice parameter whose codes come from tables.
class CMagflowChoice : public TMagflowTableParm<CParmChoiceGroup> {
 public:
  // The choice of the masked byte by the decode table; the unknown choice otherwise.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // The code of the choice by the encode table; the default code otherwise.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  bool IsValidChoice(int16_t value) override;
  DeviceResult DecodeFromUpload() override;
  // The register group with the pending choice in its place; 229 without a group.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

  int16_t UnknownChoice() const { return m_unknown; }

 protected:
  CMagflowChoice(uint16_t id, uint16_t nameString, uint16_t textBase,
                 std::initializer_list<int16_t> values, int16_t unknown);
  // The choice of the row of `id`.
  explicit CMagflowChoice(uint16_t id);
  // Decoding: (byte & mask) looked up in `pairs`.
  void SetDecode(int imageByte, uint8_t mask, std::vector<CodePair> pairs);
  // Encoding: the choice looked up in `pairs`, else `fallback`.
  void SetEncode(std::vector<CodePair> pairs, uint8_t fallback = 0x00);

  int16_t m_unknown;
  int m_imageByte = -1;
  uint8_t m_decodeMask = 0xFF;
  std::vector<CodePair> m_decodePairs;
  std::vector<CodePair> m_encodePairs;
  uint8_t m_encodeFallback = 0x00;
  bool m_acceptAll = false;        // never written: every choice counts as valid
};

// A numeric parameter in one of the device's number forms.
class CMagflowNumber : public TMagflowTableParm<CParmNumberGroup> {
 public:
  enum Form : uint8_t {
    kDeviceNumber,  // 3-byte device number
    kBcd2,          // one byte, two packed BCD digits (of byte & mask)
    kSignedByte,    // one byte, two's complement, truncated toward zero
    kBcdDigits,     // m_bcdDigits packed BCD digits
  };

  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult EncodeNumber(double value, uint8_t* destination) override;
  DeviceResult DecodeCodedNumber(uint8_t code, double& out) override;
  DeviceResult EncodeCodedNumber(double value, uint8_t* destination) override;
  DeviceResult GetUnitsText(std::string& out) override;
  // Internal = display x factor (1 unless a class says otherwise); through SV Units (114)
  // for the totalizer values.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult DecodeFromUpload() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Totalizer values show whole numbers and take only whole-number texts.
  std::string& FormatNumber(double x, std::string& out) const override;
  bool IsValidNumberText(const std::string& text) const override;

 protected:
  CMagflowNumber(uint16_t id, uint16_t nameString, double lower, double upper, Form form);
  // The number of the row of `id`.
  explicit CMagflowNumber(uint16_t id);
  // Image bytes in the order the number is read; empty for none.
  void SetImage(std::vector<uint16_t> bytes) { m_imageBytes = std::move(bytes); }

  Form m_form;
  int m_bcdDigits = 2;
  uint8_t m_codeMask = 0xFF;
  std::vector<uint16_t> m_imageBytes;
  uint16_t m_unitsText = 0;  // 0: no units text of its own
  double m_internalPerDisplay = 1.0;
  bool m_svUnits = false;      // display through SV Units (114), whole numbers
};

// One row per fixed-request command: its id, its name string and the request
// 00 03 02 <command> <sub-address>.
struct MagflowCommandRow {
  uint16_t id;
  uint16_t nameString;
  uint8_t command;
  uint8_t subAddress;
};
// Every fixed-request command of the three meters, in id order.
std::span<const MagflowCommandRow> MagflowCommandRows();

// The register group a row's write sends.
enum class MagflowGroup : uint8_t {
  kNone,
  kPulseBlock,
  kFlowDisplay,
  kAlarmBlock,
  kContactFailsafe,
  kHolvinConfiguration,
};

// One row per number parameter that differs from the number base only in constants: its
// id, limits, number form, image bytes (in read order, kNoImageByte after the last), fixed
// units text (0: none), the mask of a coded byte, availability rule, write group and the
// parameters a change re-evaluates (0 after the last).
struct MagflowNumberRow {
  static constexpr uint16_t kNoImageByte = 0;
  uint16_t id;
  double lower;
  double upper;
  uint8_t form;  // CMagflowNumber::Form
  std::array<uint16_t, 3> image;
  uint16_t unitsText;
  uint8_t codeMask;
  AvailabilityRule rule;
  MagflowGroup group;
  std::array<uint16_t, 3> notify;
};
// The number rows, in id order.
std::span<const MagflowNumberRow> MagflowNumberRows();

// One row per choice parameter that differs from the choice base only in constants: its
// id, text base, choice values, unknown choice, image byte and mask with the decode table,
// the encode table and its default code, availability rule, write group, whether every
// choice counts as valid (a value never written), and its name string (0: the block name of
// its id).
struct MagflowChoiceRow {
  uint16_t id;
  uint16_t textBase;
  std::span<const int16_t> values;
  int16_t unknown;
  int imageByte;
  uint8_t mask;
  std::span<const CodePair> decode;
  std::span<const CodePair> encode;
  uint8_t fallback;
  AvailabilityRule rule;
  MagflowGroup group;
  bool acceptAll;
  uint16_t nameString = 0;
};
// The choice rows of the output and hardware blocks, in id order.
std::span<const MagflowChoiceRow> MagflowChoiceRows();
// The choice rows of the Holvin configuration group, in id order.
std::span<const MagflowChoiceRow> MagflowHolvinChoiceRows();
// The register group of a row.
GroupSpec MagflowGroupSpec(MagflowGroup group);

// A command without a stored value: fixed request, status check on the reply.
class CMagflowCommand : public CParameter {
 public:
  // The text read as a decimal integer becomes the command argument.
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  bool IsValidCommand(int32_t value) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

 protected:
  CMagflowCommand(uint16_t id, uint16_t nameString, std::vector<uint8_t> request);
  // The command of the row of `id` (an id without a row: no name and an empty request).
  explicit CMagflowCommand(uint16_t id);
  std::vector<uint8_t> m_commandRequest;
};

// A class that differs from its base only in its row: the constructor passes the id.
#define KIV_MAGFLOW_ROW_CLASS(Name, Base, rowId) \
  class Name : public Base {                     \
   public:                                       \
    Name() : Base(rowId) {}                      \
  };

// The reply of a write followed by the Upper Range Limit read (00 03 0A B0 25): status
// check, status bits, then the limit from reply bytes 3-5 when it is a number (a missing
// Upper Range Limit is ignored).
DeviceResult TakeRangeLimitReadBack(CParameter& self, const ParmFrame& reply);

