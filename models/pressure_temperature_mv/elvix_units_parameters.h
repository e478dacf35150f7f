#pragma once
// The Elvix's units parameters: Engineering Units PV1-PV4 (51-54) with their unit lists and
// conversion tables (PV1 written to the device with the PV1 span, PV2 shown as psia or psig
// by the meter body), SV Units (114) and SV3 (CJ Temp) Units (115) kept in the program per
// device tag, and the flow-equation units (130-133), Units Tag (134) and Units Mode (135).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/design_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"
#include "models/pressure_temperature_mv/elvix_multivariable_parameters.h"

class CCommObj;
class CDevObj;

class CElvixParmEngUnits : public CElvixModelParm<CParmEngUnits> {
 public:
  CElvixParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice);
  // High nibble: 0-12 as they are, 13 "ATM", 14 "inH2O @ 60F", 15 unknown.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // 00 0A 02 B1 22, the units code, the PV1 span, FF FF FF.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Image byte 49.
  DeviceResult DecodeFromUpload() override;
  // Written to the device, unlike the catalogue's host-side units.
  DeviceResult WriteTick() override;
  ValueHolder HeldBy() const override { return ValueHolder::kTransmitter; }
  static constexpr unsigned kImageByte = 49;
};

class CElvixParmEngUnitsPv2 : public CElvixModelParm<CParmEngUnitsPv2> {
 public:
  CElvixParmEngUnitsPv2(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                        int16_t initialChoice);
  DeviceResult ChoiceToText(std::string& out, uint16_t base, int16_t value) override;
  DeviceResult TextToChoice(int16_t& out, uint16_t base, const std::string& text) override;
  int GetChoiceTexts(std::vector<std::string>& out) override;

 private:
  // "g" with a gauge meter body (Meter Body Type 1), else "a".
  std::string PsiSuffix() const;
};

KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmEngUnitsPv3, CElvixModelParm<CParmEngUnitsPv3>, int16_t)

KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmEngUnitsPv4, CElvixModelParm<CParmEngUnitsPv4>, int16_t)

// Engineering Units PV4(Flow) (623): the flow units the wizard configures, with the PV4
// unit list and factors. Held by the program only: unknown for 114, else valid, with or
// without a link, and it leaves nothing in the link's value cache (that slot keeps the
// PV1 units).
class CElvixParmEngUnitsPv4Flow : public CElvixModelParm<CParmEngUnitsPv4Flow> {
 public:
  CElvixParmEngUnitsPv4Flow(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                            int16_t initialChoice);
  ~CElvixParmEngUnitsPv4Flow() override;
};

// SV Units (114): "°C", "°F", "K", "R".
class CElvixParmSvUnits : public CElvixModelParm<CParmSvUnits> {
 public:
  CElvixParmSvUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice);
  int GetChoiceValues(std::vector<int16_t>& out) override;
};

// SV3 (CJ Temp) Units (115): the same units, cached under its own id (115 alone, nothing
// under 114), shown by SV (44) and External Cold Junction Temperature.
class CElvixParmSv3CjTempUnits : public CElvixParmSvUnits {
 public:
  CElvixParmSv3CjTempUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                           int16_t initialChoice);
  static constexpr uint16_t kNameString = 57148;
};

#define KIV_ELVIX_UNIT_CHOICE(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, CElvixModelParm<Base>, int16_t)
KIV_ELVIX_UNIT_CHOICE(CElvixParmDensityUnits, CParmDensityUnits)
KIV_ELVIX_UNIT_CHOICE(CElvixParmDiameterUnits, CParmDiameterUnits)
KIV_ELVIX_UNIT_CHOICE(CElvixParmDesignDefaultPressureUnits, CParmDesignDefaultPressureUnits)
KIV_ELVIX_UNIT_CHOICE(CElvixParmDesignDefaultTemperatureUnits, CParmDesignDefaultTemperatureUnits)
KIV_ELVIX_UNIT_CHOICE(CElvixParmUnitsMode, CParmUnitsMode)
#undef KIV_ELVIX_UNIT_CHOICE

KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmUnitsTag, CElvixModelParm<CParmUnitsTag>, const std::string&)
