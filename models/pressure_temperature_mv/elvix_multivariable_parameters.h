#pragma once
// Catalogue classes of the multivariable transmitter's flow equation: Normal DP (128),
// Normal Flowrate (129), Standard Density (605), the four unit choices of the flow-equation
// inputs (130-133), Units Tag (134) and Units Mode (135). The Elvix classes derive from
// them and add the constructor (and, for the unit choices, the offered codes and their
// conversion tables).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "catalogue/units_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"
#include "models/pressure_temperature_mv/units_tag_text.h"

class CDevObj;

// The flow units text: the Units Tag when the units-mode parameter reads "Custom Units",
// else the engineering-units parameter's text, cut before "["; 234 and "" when a parameter
// is missing or does not answer.
DeviceResult FlowUnitsText(CDevObj* owner, uint16_t unitsModeId, uint16_t engUnitsId,
                           std::string& out);

// A host-only number converted through a units parameter, written by committing at once.
class CParmHostNumber : public CParmNumberGroup {
 public:
  // Through the units parameter; 112 and no value when it is missing, has no choice, or
  // the number has none.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  // Changed flag, then Wizard Kuser Factor (117) recomputes.
  void NotifyChanged() override;
  DeviceResult WriteTick() override;
  // Available exactly when Equation Model (556) reads "Standard".
  DeviceResult Recalc() override;

 protected:
  CParmHostNumber(uint16_t id, uint16_t nameString, uint16_t unitsId, double lower, double upper);
};

class CParmNormalDp : public CParmHostNumber {
 public:
  CParmNormalDp();
  static constexpr uint16_t kNameString = 57140;
};

class CParmNormalFlowrate : public CParmHostNumber {
 public:
  CParmNormalFlowrate();
  // The flow units of the wizard (Units Mode 624, Engineering Units PV4(Flow) 623).
  DeviceResult GetUnitsText(std::string& out) override;
  static constexpr uint16_t kNameString = 57141;
};

// Standard Density (605): lb/ft³ inside, device parameter 127 on the wire, image 340-342.
class CParmStandardDensity605 : public CDeviceNumberWire<CParmNumberGroup> {
 public:
  CParmStandardDensity605();
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  // 00 07 02 A1 00 7F and the number.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;
  // Available for Algorithm Type 4 or 6 (volume flow at standard conditions).
  DeviceResult Recalc() override;
  static constexpr uint16_t kNameString = 34826;
  static constexpr unsigned kImageByte = 340;
  static constexpr uint8_t kCoefficient = 0x7F;
};

// A host-only unit choice with its offered codes and conversion table.
class CParmUnitChoice : public CUnitsChoice {
 public:
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Changed flag, then every dependent that exists recomputes.
  void NotifyChanged() override;
  bool IsValidChoice(int16_t value) override;
  DeviceResult WriteTick() override;
  // With a fallback code, loading makes a stored unavailable status or an invalid code that
  // code, valid.
  void Serialize(CArchive& archive) override;

  const std::vector<int16_t>& OfferedCodes() const { return m_codes; }
  // The units the document shows its design values in.
  ValueHolder HeldBy() const override { return ValueHolder::kDocument; }

  static constexpr int16_t kNoFallback = -1;

 protected:
  CParmUnitChoice(uint16_t id, uint16_t nameString, std::vector<int16_t> validCodes,
                  std::vector<uint16_t> dependents, int16_t fallback = kNoFallback);

  std::vector<int16_t> m_codes;       // offered, filled by the model
  std::vector<int16_t> m_validCodes;  // what IsValidChoice accepts
  std::vector<uint16_t> m_dependents;
  int16_t m_fallback;
};

// A stored unavailable status or an invalid code loads as "lb/ft³".
class CParmDensityUnits : public CParmUnitChoice {
 public:
  CParmDensityUnits();
  static constexpr uint16_t kNameString = 57144;
  static constexpr int16_t kFallback = 65;
};

// A stored unavailable status or an invalid code loads as "in".
class CParmDiameterUnits : public CParmUnitChoice {
 public:
  CParmDiameterUnits();
  static constexpr uint16_t kNameString = 57145;
  static constexpr int16_t kFallback = 60;
};

class CParmDesignDefaultPressureUnits : public CParmUnitChoice {
 public:
  CParmDesignDefaultPressureUnits();
  static constexpr uint16_t kNameString = 57146;
};

class CParmDesignDefaultTemperatureUnits : public CParmUnitChoice {
 public:
  CParmDesignDefaultTemperatureUnits();
  static constexpr uint16_t kNameString = 57147;
};

// Units Tag (134): the user's name of custom flow units, 1 to 8 characters, written to the
// device.
class CParmUnitsTag : public CUnitsTagText {
 public:
  CParmUnitsTag();
  // The eight characters up to the first NUL, trailing blanks removed.
  DeviceResult DecodeText(const uint8_t* source, std::string& out) override;
  // Eight characters, blanks past the end; "?????" gives eight blanks.
  DeviceResult EncodeText(std::string text, uint8_t* destination) override;
  // 00 0B 02 B1 19 and the eight characters.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  void NotifyChanged() override;
  // Image bytes 271-278.
  DeviceResult DecodeFromUpload() override;
  // The base record; a text loaded from a file ends at its first NUL, as one read from the
  // device does (files that kept the device's NULs open with the text before them).
  void Serialize(CArchive& archive) override;
  // Available when Units Mode reads "Custom Units".
  DeviceResult Recalc() override;
  static constexpr uint16_t kNameString = 32982;
  static constexpr unsigned kImageByte = 271;
};

// Units Mode (135): volume, mass or custom flow units. Writing it with Dynamic Corrections
// also resets a Kuser Factor other than 1.
class CParmUnitsMode : public CParmChoiceGroup {
 public:
  CParmUnitsMode();
  // By Algorithm Type: mass types 1, 2; volume types 0, 2; else 0, 1, 2.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult WriteSend() override;
  DeviceResult WriteReceive() override;
  // 00 04 02 B1 18 and the code.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  void NotifyChanged() override;
  bool IsValidChoice(int16_t value) override;
  // Image byte 257, low two bits.
  DeviceResult DecodeFromUpload() override;
  // Moves a volume mode to mass (or back) when the Algorithm Type needs it.
  DeviceResult Recalc() override;
  static constexpr uint16_t kNameString = 33048;
  static constexpr unsigned kImageByte = 257;
  static constexpr int16_t kUnknownChoice = 3;
  static constexpr int16_t kCustom = 2;
  static constexpr uint16_t kWriteSteps = 4;

 private:
  // The Algorithm Type, when it reads and is below 7.
  bool AlgorithmType(int16_t& type) const;
  DeviceResult EndWrite(DeviceResult state);
};
