#pragma once
// The Holvin meter's second to fourth process variables: by their units PV2 is a mass flow,
// PV3 a temperature and PV4 a density. The range values, limits, damping, output and input
// values and calibration commands take their behaviour from the PV2-PV4 catalogue classes
// (PV-indexed requests F0, F1, F5, F6, F7 with the PV in the item byte); the Holvin classes
// add their first status and a few overrides. The three engineering-units classes and the
// second secondary variable (554) are the Holvin's own.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/calibration_command_parameters.h"
#include "catalogue/damping_parameters.h"
#include "catalogue/process_parameters.h"
#include "catalogue/range_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/magflow/magflow_support.h"

// The units text of PV4's numbers: the value text of Engineering Units PV4 (54) cut at the
// first "["; 234 with an empty text when it is missing or has no text.
DeviceResult HolvinPv4UnitsText(const CParameter& self, std::string& out);

// Engineering Units PV2-PV4: the choice is the unit code itself; the device codes and the
// conversion come from the PV's table.
class CHolvinPvEngUnits : public CParmEngUnits {
 public:
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  bool IsValidChoice(int16_t code) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult DecodeUnitsCode(uint8_t code, int16_t& choice) override;
  DeviceResult EncodeUnitsCode(int16_t choice, uint8_t& code) override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  double FromBaseUnits(double x) override;
  double ToBaseUnits(double x) override;
  DeviceResult DecodeFromUpload() override;
  // 00 05 02 F1 [item] [device code] 00.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult WriteTick() override;
  // The PV's units are the device's: nothing is left in the link's cache of the PV1 units.
  DeviceResult PushToLink() override;
  ValueHolder HeldBy() const override { return ValueHolder::kTransmitter; }

  struct Unit {
    int16_t code;     // unit code (text 32656 + code)
    uint8_t device;   // the device's code
    double factor;
    double offset;
  };

 protected:
  CHolvinPvEngUnits(int pv, std::vector<Unit> units, uint8_t encodeFallback);
  const Unit* Find(int16_t code) const;
  // The unit the value is shown in now (the pending one while a write runs); nullptr when
  // the status is not valid or the unit is not allowed.
  const Unit* Current() const;

  int m_pv;
  std::vector<Unit> m_units;
  uint8_t m_encodeFallback;
  uint8_t m_item;
  unsigned m_imageByte;
};

class CParmHolvinEngUnitsPv2 : public CHolvinPvEngUnits {
 public:
  CParmHolvinEngUnitsPv2();
};
class CParmHolvinEngUnitsPv3 : public CHolvinPvEngUnits {
 public:
  CParmHolvinEngUnitsPv3();
};
class CParmHolvinEngUnitsPv4 : public CHolvinPvEngUnits {
 public:
  CParmHolvinEngUnitsPv4();
};

// ---- Model classes ---------------------------------------------------------------------------

// Value form: the initial number (or unit), unread online.
#define KIV_HOLVIN_VALUE(Name, Base, Type, ...)                                               \
  class Name : public TMagflowParm<Base> {                                                     \
   public:                                                                                     \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, Type initial);                 \
    __VA_ARGS__                                                                                \
  };
#define KIV_HOLVIN_STEP(Name, Base)                                       \
  class Name : public TMagflowParm<Base> {                                \
   public:                                                                \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode);          \
  };

#define KIV_HOLVIN_PV4_UNITS DeviceResult GetUnitsText(std::string& out) override;

KIV_HOLVIN_VALUE(CHolvinParmLowerRangeValuePv2, CParmLowerRangeValuePv2, double)
KIV_HOLVIN_VALUE(CHolvinParmLowerRangeValuePv3, CParmLowerRangeValuePv3, double)
KIV_HOLVIN_VALUE(CHolvinParmLowerRangeValuePv4, CParmLowerRangeValuePv4, double, KIV_HOLVIN_PV4_UNITS)
KIV_HOLVIN_VALUE(CHolvinParmSpanPv2, CParmSpanPv2, double)
KIV_HOLVIN_VALUE(CHolvinParmSpanPv3, CParmSpanPv3, double)
KIV_HOLVIN_VALUE(CHolvinParmSpanPv4, CParmSpanPv4, double, KIV_HOLVIN_PV4_UNITS)
KIV_HOLVIN_VALUE(CHolvinParmUpperRangeValuePv2, CParmUpperRangeValuePv2, double)
KIV_HOLVIN_VALUE(CHolvinParmUpperRangeValuePv3, CParmUpperRangeValuePv3, double)
KIV_HOLVIN_VALUE(CHolvinParmUpperRangeValuePv4, CParmUpperRangeValuePv4, double, KIV_HOLVIN_PV4_UNITS)
// Damping PV2: 0 to 100 s in ten device steps.
KIV_HOLVIN_VALUE(CHolvinParmDampingPv2, CParmDampingPv2, double,
                 DeviceResult DecodeCodedNumber(uint8_t code, double& out) override;
                 DeviceResult EncodeCodedNumber(double value, uint8_t* destination) override;)
KIV_HOLVIN_VALUE(CHolvinParmUpperRangeLimitPv2, CParmUpperRangeLimitPv2, double)
KIV_HOLVIN_VALUE(CHolvinParmUpperRangeLimitPv3, CParmUpperRangeLimitPv3, double)
KIV_HOLVIN_VALUE(CHolvinParmUpperRangeLimitPv4, CParmUpperRangeLimitPv4, double, KIV_HOLVIN_PV4_UNITS)
KIV_HOLVIN_VALUE(CHolvinParmLowerRangeLimitPv2, CParmLowerRangeLimitPv2, double)
KIV_HOLVIN_VALUE(CHolvinParmLowerRangeLimitPv3, CParmLowerRangeLimitPv3, double,
                 double GetLowerLimit() override;)
KIV_HOLVIN_VALUE(CHolvinParmLowerRangeLimitPv4, CParmLowerRangeLimitPv4, double,
                 double GetLowerLimit() override; KIV_HOLVIN_PV4_UNITS)
KIV_HOLVIN_VALUE(CHolvinParmPvOutputPv2, CParmPvOutputPv2, double)
KIV_HOLVIN_VALUE(CHolvinParmPvOutputPv3, CParmPvOutputPv3, double)
KIV_HOLVIN_VALUE(CHolvinParmPvOutputPv4, CParmPvOutputPv4, double)
KIV_HOLVIN_VALUE(CHolvinParmPvInputPv2, CParmPvInputPv2, double)
KIV_HOLVIN_VALUE(CHolvinParmPvInputPv3, CParmPvInputPv3, double)
KIV_HOLVIN_VALUE(CHolvinParmPvInputPv4, CParmPvInputPv4, double, KIV_HOLVIN_PV4_UNITS)
KIV_HOLVIN_VALUE(CHolvinParmEngUnitsPv2, CParmHolvinEngUnitsPv2, int16_t)
KIV_HOLVIN_VALUE(CHolvinParmEngUnitsPv3, CParmHolvinEngUnitsPv3, int16_t)
KIV_HOLVIN_VALUE(CHolvinParmEngUnitsPv4, CParmHolvinEngUnitsPv4, int16_t)
// SV 554: the second secondary variable, read with 00 03 05 F0 51 while monitored.
KIV_HOLVIN_VALUE(CHolvinParmSv554, CParmSv, double,
                 protected: bool TakeLinkValue(uint8_t value[4]) override;)

KIV_HOLVIN_STEP(CHolvinParmCorrectLrvPv2, CParmCorrectLrvPv2)
KIV_HOLVIN_STEP(CHolvinParmCorrectLrvPv3, CParmCorrectLrvPv3)
KIV_HOLVIN_STEP(CHolvinParmCorrectLrvPv4, CParmCorrectLrvPv4)
KIV_HOLVIN_STEP(CHolvinParmCorrectSpanPv2, CParmCorrectSpanPv2)
KIV_HOLVIN_STEP(CHolvinParmCorrectSpanPv3, CParmCorrectSpanPv3)
KIV_HOLVIN_STEP(CHolvinParmCorrectSpanPv4, CParmCorrectSpanPv4)
KIV_HOLVIN_STEP(CHolvinParmCorrectInputPv2, CParmCorrectInputPv2)
KIV_HOLVIN_STEP(CHolvinParmCorrectInputPv3, CParmCorrectInputPv3)
KIV_HOLVIN_STEP(CHolvinParmCorrectInputPv4, CParmCorrectInputPv4)
KIV_HOLVIN_STEP(CHolvinParmSetOutputPv2, CParmSetOutputPv2)
KIV_HOLVIN_STEP(CHolvinParmSetOutputPv3, CParmSetOutputPv3)
KIV_HOLVIN_STEP(CHolvinParmSetOutputPv4, CParmSetOutputPv4)
KIV_HOLVIN_STEP(CHolvinParmClearOutputPv2, CParmClearOutputPv2)
KIV_HOLVIN_STEP(CHolvinParmClearOutputPv3, CParmClearOutputPv3)
KIV_HOLVIN_STEP(CHolvinParmClearOutputPv4, CParmClearOutputPv4)
KIV_HOLVIN_STEP(CHolvinParmResetCorrectPv2, CParmResetCorrectPv2)
KIV_HOLVIN_STEP(CHolvinParmResetCorrectPv3, CParmResetCorrectPv3)
KIV_HOLVIN_STEP(CHolvinParmResetCorrectPv4, CParmResetCorrectPv4)

#undef KIV_HOLVIN_VALUE
#undef KIV_HOLVIN_STEP
#undef KIV_HOLVIN_PV4_UNITS
