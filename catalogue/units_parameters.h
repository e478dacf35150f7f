#pragma once
// PV Type, the engineering units of the four process variables (PV1 to PV4 and the flow
// units PV4(Flow)), and the two free texts Reference and Notes.
//
// The units parameters are the units parameters of the numbers of their PV: a number is
// kept in the base unit of its quantity and shown in the unit the units parameter selects
// (FromBaseUnits, ToBaseUnits). PV Type and the PV2 to PV4 units are device values, read
// from the database image and written with one request each; the PV1 units, the PV4(Flow)
// units, Reference and Notes live in the program and, for the same device, survive a new
// upload through the link's value cache.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/bounded_text.h"
#include "catalogue/unit_tables.h"
#include "catalogue/wizard_held.h"

namespace units_parm_id {
constexpr uint16_t kPvType = 50;
constexpr uint16_t kEngUnitsPv1 = 51;
constexpr uint16_t kEngUnitsPv2 = 52;
constexpr uint16_t kEngUnitsPv3 = 53;
constexpr uint16_t kEngUnitsPv4 = 54;
constexpr uint16_t kReference = 55;
constexpr uint16_t kNotes = 56;
}  // namespace units_parm_id

// The unit vocabulary: index 0..113 names a unit whose text is string kTextBase + index;
// kNone stands for no unit or an unknown one.
namespace unit_index {
constexpr int16_t kNone = 114;
constexpr uint16_t kTextBase = 32656;
constexpr int16_t kDegC = 13;
constexpr int16_t kDegF = 14;
constexpr int16_t kKelvin = 15;
constexpr int16_t kRankine = 16;
constexpr int16_t kMillivolt = 17;
constexpr int16_t kVolt = 18;
constexpr int16_t kOhm = 19;
constexpr int16_t kAtm = 22;
constexpr int16_t kInH2O60F = 23;
constexpr int16_t kCustom = 55;
}  // namespace unit_index

// A choice of units of the shared vocabulary, held with its conversion table: the choice
// (the pending one while a write runs) names the unit whose row converts, and only while
// the status is valid (0.0 otherwise). The limits are the offered units; a write commits the
// pending choice; value texts are the units texts (string 32656 + unit).
class CUnitsChoice : public CRelatedParameter {
 public:
  int GetLimits(std::vector<double>& out) override;
  double FromBaseUnits(double x) override;
  double ToBaseUnits(double x) override;
  DeviceResult Commit() override;
  // 227 when the choice has no text.
  DeviceResult FormatValueText(std::string& out) override;
  // Pending choice from a units text; 227 when no text matches.
  DeviceResult ParseValueText(const std::string& text) override;
  // A units text whose unit IsValidChoice accepts.
  bool IsValidText(std::string& text) override;

 protected:
  CUnitsChoice();
  // The unit index a stored choice (or device code) stands for; false when none.
  virtual bool UnitOf(int16_t choice, int& index);

  UnitConversionTable m_conversion;
};

class CParmPvType : public CRelatedParameter {
 public:
  CParmPvType();

  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // The low two bits; 3 gives the unknown value 16.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // 1 and 2 as they are, anything else 0.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult Commit() override;
  // The configuration byte with the PV type and the bits of Failsafe Lumac Mode, Tessel
  // Mode and Communication Mode: 231 when one of them is missing, 111 when one has no value.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  // Image byte 32.
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57005;
  static constexpr uint16_t kTextBase = 32256;
  static constexpr int16_t kUnknownChoice = 16;
  static constexpr unsigned kImageByte = 32;
};

// Engineering Units PV1, the host-side pressure units, and the base of every units class.
// The device model fills the unit list (a group of 25 entries, then one of 15), the factor
// table and the offset table. Destroying any units object leaves its choice in the link's
// value cache under id 51.
class CParmEngUnits : public CUnitsChoice {
 public:
  CParmEngUnits();
  ~CParmEngUnits() override;

  // The first 15 unit-list entries.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // The choice (114 unless valid) and status under id 51 in the link's value cache.
  DeviceResult PushToLink() override;
  // True unless the device has a units write for it (a write selector).
  ValueHolder HeldBy() const override {
    return m_writeSelector == 0 ? ValueHolder::kProgram : ValueHolder::kTransmitter;
  }
  // Unit 0.
  void TakeProgramDefault() override;
  void NotifyChanged() override;
  // Pressure units: 0..12, 22 and 23.
  bool IsValidChoice(int16_t value) override;
  // For the same device (Tag ID equal to the link's cached tag) the cached choice, else
  // unit 0; waits while Tag ID is not valid.
  DeviceResult DecodeFromUpload() override;
  // The device units: 00 04 02 F1 <selector> <code>.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // The device units run the device write steps; the program's units commit a running
  // write at once and never send.
  DeviceResult WriteTick() override;

  static constexpr uint16_t kNameString = 57014;
  static constexpr uint16_t kCacheKey = 51;
  static constexpr int kFirstGroup = 25;
  static constexpr int kSecondGroup = 15;

 protected:
  // The rows' units become the unit list, in order (the rest of the list: no unit), and
  // their factors and offsets the conversion table.
  void LoadUnits(std::span<const UnitRow> rows);
  // Entries first..first+count-1 of the unit list.
  int ListEntries(std::vector<int16_t>& out, int first, int count) const;
  bool IsPressureUnit(int16_t value) const;

  std::array<int16_t, kFirstGroup + kSecondGroup> m_unitList{};
  std::vector<uint16_t> m_cascade;
  uint8_t m_writeSelector = 0;  // the device units' write selector; 0: held by the program
};

// The device's PV2 (pressure) units; device code 13 is "ATM" (22), 14 is 23, 15 unknown.
class CParmEngUnitsPv2 : public CParmEngUnits {
 public:
  CParmEngUnitsPv2();

  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Image byte 221.
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57064;
  static constexpr unsigned kImageByte = 221;
};

// The device's PV3 (temperature) units, which follow the sensor: temperature units for a
// linearized sensor, millivolts or volts for a voltage input, ohms for a resistance.
class CParmEngUnitsPv3 : public CParmEngUnits {
 public:
  CParmEngUnitsPv3();

  int GetChoiceValues(std::vector<int16_t>& out) override;
  // The first 7 unit-list entries.
  int GetLimits(std::vector<double>& out) override;
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // The class of a unit index: 1 voltage (17, 18), 2 resistance (19), 0 temperature.
  int ClassifyValue(int16_t value) override;
  bool IsValidChoice(int16_t value) override;
  // Image byte 222, once Sensor Type and Output are valid.
  DeviceResult DecodeFromUpload() override;
  // Moves the units into the class the sensor and the Output setting need.
  DeviceResult Recalc() override;

  static constexpr uint16_t kNameString = 57065;
  static constexpr unsigned kImageByte = 222;

 private:
  // The sensor category (Sensor Type's ClassifyValue) and the Output choice; false when
  // either parameter is missing or does not answer.
  bool SensorContext(int& category, int16_t& output) const;
};

// The flow units: the stored choice is the device's flow-units code, whose unit depends on
// the Units Mode (volume, mass or custom); texts, lists and validity use unit indexes.
class CFlowUnitsBase : public CParmEngUnits {
 public:
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Unit index to code; 112 when the Units Mode cannot be read.
  DeviceResult DecodeUnitsCode(uint8_t index, int16_t& code) override;
  // Code to unit index; 112 when the Units Mode cannot be read.
  DeviceResult EncodeUnitsCode(int16_t code, uint8_t& index) override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  // A range test within the mode's group of the unit list; 55 alone in custom mode; any
  // index when the mode cannot be read.
  bool IsValidChoice(int16_t value) override;

 protected:
  explicit CFlowUnitsBase(uint16_t unitsModeId);
  bool UnitOf(int16_t choice, int& index) override;
  bool ReadMode(int16_t& mode) const;

  uint16_t m_unitsModeId;
};

class CParmEngUnitsPv4 : public CFlowUnitsBase {
 public:
  CParmEngUnitsPv4();

  // The low five bits.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Image byte 223 (code 0 when it is missing); always valid.
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57066;
  static constexpr unsigned kImageByte = 223;
};

// The flow units the wizard configures, host-side like the PV1 units.
class CParmEngUnitsPv4Flow : public CFlowUnitsBase {
 public:
  CParmEngUnitsPv4Flow();
  // Unlike the PV1 units, it does not come back with a new upload of the device.
  ValueHolder HeldBy() const override { return ValueHolder::kDocument; }

  static constexpr uint16_t kNameString = 36007;
};

// A free text kept by the program for the device, from 0 to a maximum length, that comes
// back from the link's value cache after a new upload of the same device.
class CHostText : public CBoundedText<CRelatedParameter> {
 public:
  ~CHostText() override;

  // The value text (or "?????" unless valid) and status under the class's cache key.
  DeviceResult PushToLink() override;
  ValueHolder HeldBy() const override { return ValueHolder::kProgram; }
  // The empty text.
  void TakeProgramDefault() override;
  DeviceResult DecodeFromUpload() override;
  DeviceResult WriteTick() override;

 protected:
  CHostText(uint16_t id, uint16_t nameString, uint16_t maxLength);
};

class CParmReference : public CHostText {
 public:
  CParmReference();
  static constexpr uint16_t kNameString = 57034;
  static constexpr uint16_t kMaxLength = 22;
};

class CParmNotes : public CHostText {
 public:
  CParmNotes();
  static constexpr uint16_t kNameString = 57016;
  static constexpr uint16_t kMaxLength = 255;
};
