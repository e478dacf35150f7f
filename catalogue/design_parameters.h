#pragma once
// Design values, Kuser factor, SV units and analog output selection of the multivariable
// transmitter (ids 110 to 114 and 116). The design values and the Kuser factor are 3-byte
// device numbers written as one entry of configuration block 27 (a selector byte and the
// number); SV Units lives only in the program, kept per device tag in the link's value
// cache; Analog Output Selection picks the PV that drives the analog output.
//
// Base classes: the model classes attach owner, link and language code, set the initial
// status and, for ids 111 and 113, the id and the name.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/units_parameters.h"

// A design value (or the Kuser factor): 3-byte device number in base units, shown through
// its units parameter.
class CParmDesignValue : public CThroughUnits<CDeviceNumberWire<CParmNumberGroup>> {
 public:
  // "00 07 02 B1 1B <selector> <number>".
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;
  // Available for the ideal-gas algorithms 0, 1, 4.
  DeviceResult Recalc() override;

 protected:
  CParmDesignValue(uint16_t id, uint16_t nameString, uint16_t unitsId, double lower,
                   unsigned imageByte, uint8_t selector);
  // Design-block request with this selector.
  void BuildDesignBlock(uint8_t selector);
  bool ReadChoice(uint16_t id, int16_t& out) const;

  unsigned m_imageByte;
  uint8_t m_selector;
};

class CParmDesignPressure : public CParmDesignValue {
 public:
  CParmDesignPressure();
  static constexpr uint16_t kNameString = 34828;
};

class CParmDesignTemperature : public CParmDesignValue {
 public:
  CParmDesignTemperature();
};

// Design Density: for the superheated-steam algorithm (2) with the standard subtype (0)
// the device keeps it in the design-temperature place (image 262-264, selector 1).
class CParmDesignDensity : public CParmDesignValue {
 public:
  CParmDesignDensity();
  // After loading, an unread status becomes unknown.
  void Serialize(CArchive& archive) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult DecodeFromUpload() override;
  // Available for subtype 1 with algorithm 0, 1, 4, or subtype 0 with algorithm 2.
  DeviceResult Recalc() override;
};

// Kuser Factor: no units; locked to 1.0 (read only) for subtype 1 unless the units mode is
// custom.
class CParmKuserFactor : public CUnscaled<CParmDesignValue> {
 public:
  CParmKuserFactor();
  // Empty text, 0.
  DeviceResult GetUnitsText(std::string& out) override;
  // The lock rule; never makes the factor unavailable.
  DeviceResult Recalc() override;
  double GetUpperLimit() override;
  double GetLowerLimit() override;

 private:
  bool IsLocked();
};

// SV Units: a unit index of the shared vocabulary (texts at string 32656 + index), never
// read from or written to the device.
class CParmSvUnits : public CUnitsChoice {
 public:
  CParmSvUnits();
  // Leaves the choice in the link's value cache.
  ~CParmSvUnits() override;

  // The two bounds.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  DeviceResult PushToLink() override;
  ValueHolder HeldBy() const override { return ValueHolder::kProgram; }
  // The default unit.
  void TakeProgramDefault() override;
  // Changed flag, then the dependents (SV (43) and External Cold Junction Temperature
  // (102)) recompute.
  void NotifyChanged() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  // The choice a device of the same tag left in the link's cache, else 13.
  DeviceResult DecodeFromUpload() override;
  // A write commits at once, online too.
  DeviceResult WriteTick() override;

  static constexpr uint16_t kNameString = 33000;
  static constexpr uint16_t kUnitsTextBase = 32656;
  static constexpr int kUnitCount = 114;
  static constexpr int16_t kUnknownUnit = 114;
  static constexpr int16_t kDefaultUnit = 13;

 protected:
  // The offered unit whose text this is.
  bool TextToUnit(const std::string& text, int16_t& out);

  int16_t m_lowestChoice = 13;
  int16_t m_highestChoice = 14;
  // The value-cache entry the choice survives in, and the two parameters shown in these
  // units (a second sensor-temperature units parameter has its own).
  uint16_t m_cacheKey = group_id::kSvUnits;
  std::array<uint16_t, 2> m_dependents = {group_id::kSv, group_id::kExternalColdJunction};
};

class CParmAnalogOutputSelection : public CParmChoiceGroup {
 public:
  CParmAnalogOutputSelection();

  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57120;
  static constexpr uint16_t kTextBase = 34065;
  static constexpr int16_t kUnknownChoice = 4;
};
