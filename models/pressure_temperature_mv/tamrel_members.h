#pragma once
// Tamrel parameter file: one class per parameter id of the Tamrel temperature transmitter,
// each over the catalogue class of its id. All Tamrel traffic is Tessel requests through the
// link. Most classes only add the constructor (owner, link, language code, initial value),
// which sets the first status and access by the value's kind:
//
//   text / number / choice  online unread; offline unknown for "?????", 1e38 and above or the
//                           class's unknown choice, else valid
//   range limit             online unread and read-only; offline read/write, as a number
//   sampled live value      online read-only and unread; offline no access, unavailable
//   measured live value     online read-only, valid (unknown for no number); offline as above
//   command                 write-only; valid online and unavailable offline, or (commands a
//                           card enables) always unavailable
//   password                valid online, unavailable offline
//
// The classes with Tamrel behaviour: Damping (a ten-step table), Sensor Type (22 sensors, the
// configuration-byte write and a database re-read), Output (the same re-read write), the
// range limits (only for sensors that carry them), Engineering Units PV1 (units by sensor
// class and output linearisation), the names of PV Output and SV, PV Input's lower limit and
// Detail Status's output-mode flag.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/calibration_command_parameters.h"
#include "catalogue/damping_parameters.h"
#include "catalogue/design_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/process_parameters.h"
#include "catalogue/range_parameters.h"
#include "catalogue/selection_parameters.h"
#include "catalogue/status_parameters.h"
#include "catalogue/tamrel_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/pressure_temperature_mv/velmor_tamrel_common.h"

class CCommObj;
class CDevObj;

namespace tamrel {
// Image bytes of the Tamrel parameters that this file decodes itself.
constexpr unsigned kImageRangeCode = 21;
constexpr uint8_t kRangeCodeFromImage = 0x2F;
constexpr unsigned kImageUpperRangeLimit = 50;
constexpr unsigned kImageLowerRangeLimit = 56;
constexpr unsigned kImageConfiguration = 59;
// Sensor Type's unknown marker (also the value "T/C - NiNiMo").
constexpr int16_t kUnknownSensor = 21;
constexpr uint16_t kSensorTextBase = 36459;
// Sensor classes (Sensor Type's ClassifyValue).
constexpr int kThermocouple = 0;
constexpr int kRtd = 1;
constexpr int kMillivoltInput = 2;
constexpr int kResistanceInput = 3;
// Units classes (Engineering Units PV1's ClassifyValue).
constexpr int kTemperatureUnits = 0;
constexpr int kVoltageUnits = 1;
constexpr int kResistanceUnits = 2;
// Output (97) choice "Linear".
constexpr int16_t kLinearOutput = 0;
constexpr uint16_t kDetailStatusTextBase = 32416;
constexpr int kOutputModeFlag = 14;
constexpr double kDampingUpperSeconds = 102.3;
}  // namespace tamrel

// The units class that Engineering Units PV1 needs for a sensor class and Output; -1 when
// the sensor class is none of the four.
int TamrelUnitsClassFor(int sensorClass, int16_t output);

#define KIV_TAMREL_VALUE(Name, Base, ValueType) KIV_CONSTRUCTOR_ONLY_PARM(Name, CTemperatureModelParm<Base>, ValueType)
#define KIV_TAMREL_LIVE(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, CTemperatureModelParm<Base>)

// ---- Values that only add the constructor ---------------------------------------------------
KIV_TAMREL_VALUE(CTamrelParmTagId, CParmTagId, const std::string&)
KIV_TAMREL_VALUE(CTamrelParmLowerRangeValue, CParmLowerRangeValue, double)
KIV_TAMREL_VALUE(CTamrelParmSpan, CParmSpan, double)
KIV_TAMREL_VALUE(CTamrelParmUpperRangeValue, CParmUpperRangeValue, double)
KIV_TAMREL_VALUE(CTamrelParmFirmwareVersion, CParmFirmwareVersion, const std::string&)
KIV_TAMREL_VALUE(CTamrelParmSerialNumber, CParmSerialNumber, const std::string&)
KIV_TAMREL_VALUE(CTamrelParmTransmitterType, CParmTransmitterType, int16_t)
KIV_TAMREL_VALUE(CTamrelParmFailsafeLumacMode, CParmFailsafeLumacMode, int16_t)
KIV_TAMREL_VALUE(CTamrelParmFailsafeAnalogDirection, CParmFailsafeAnalogDirection, int16_t)
KIV_TAMREL_VALUE(CTamrelParmTesselMode, CParmTesselMode, int16_t)
KIV_TAMREL_VALUE(CTamrelParmScratchPad, CParmScratchPad, const std::string&)
KIV_TAMREL_VALUE(CTamrelParmPvType, CParmPvType, int16_t)
KIV_TAMREL_VALUE(CTamrelParmReference, CParmReference, const std::string&)
KIV_TAMREL_VALUE(CTamrelParmNotes, CParmNotes, const std::string&)
KIV_TAMREL_VALUE(CTamrelParmColdJunctionCompensationSelection,
                 CParmColdJunctionCompensationSelection, int16_t)
KIV_TAMREL_VALUE(CTamrelParmTcFaultDetect, CParmTcFaultDetect, int16_t)
KIV_TAMREL_VALUE(CTamrelParmLineFilter, CParmLineFilter, int16_t)
KIV_TAMREL_VALUE(CTamrelParmHighPv, CParmHighPv, double)
KIV_TAMREL_VALUE(CTamrelParmLowPv, CParmLowPv, double)
KIV_TAMREL_VALUE(CTamrelParmCommunicationMode, CParmCommunicationMode, int16_t)
KIV_TAMREL_VALUE(CTamrelParmExternalColdJunctionTemperature,
                 CParmExternalColdJunctionTemperature, double)
KIV_TAMREL_VALUE(CTamrelParmSvUnits, CParmSvUnits, int16_t)
KIV_TAMREL_VALUE(CTamrelParmCriticalStatusLatching, CParmCriticalStatusLatching, int16_t)
KIV_TAMREL_VALUE(CTamrelParmNamurConfiguration, CParmNamurConfiguration, int16_t)
KIV_TAMREL_VALUE(CTamrelParmPellixWriteProtect, CParmPellixWriteProtect, int16_t)
KIV_TAMREL_VALUE(CTamrelParmType, CParmTamrelType, int16_t)

// ---- Live values and commands --------------------------------------------------------------
KIV_TAMREL_LIVE(CTamrelParmGrossStatus, CParmGrossStatus)
KIV_TAMREL_LIVE(CTamrelParmWriteToNonVolatileMemory, CParmWriteToNonVolatileMemory)
KIV_TAMREL_LIVE(CTamrelParmCorrect0PctJumpCalibration, CParmCorrect0PctJumpCalibration)
KIV_TAMREL_LIVE(CTamrelParmCorrect100PctJumpCalibration, CParmCorrect100PctJumpCalibration)
KIV_TAMREL_LIVE(CTamrelParmSetLrv, CParmSetLrv)
KIV_TAMREL_LIVE(CTamrelParmSetSpan, CParmSetSpan)
KIV_TAMREL_LIVE(CTamrelParmCorrectLrv, CParmCorrectLrv)
KIV_TAMREL_LIVE(CTamrelParmCorrectSpan, CParmCorrectSpan)
KIV_TAMREL_LIVE(CTamrelParmCorrectInput, CParmCorrectInput)
KIV_TAMREL_LIVE(CTamrelParmSetOutput, CParmSetOutput)
KIV_TAMREL_LIVE(CTamrelParmClearOutput, CParmClearOutput)
KIV_TAMREL_LIVE(CTamrelParmIncrement0PctCalibration, CParmIncrement0PctCalibration)
KIV_TAMREL_LIVE(CTamrelParmIncrement100PctCalibration, CParmIncrement100PctCalibration)
KIV_TAMREL_LIVE(CTamrelParmDecrement0PctCalibration, CParmDecrement0PctCalibration)
KIV_TAMREL_LIVE(CTamrelParmDecrement100PctCalibration, CParmDecrement100PctCalibration)
KIV_TAMREL_LIVE(CTamrelParmResetCorrect, CParmResetCorrect)

#undef KIV_TAMREL_VALUE
#undef KIV_TAMREL_LIVE

// ---- Classes with Tamrel behaviour -----------------------------------------------------------

// The passwords live in the link's value cache only (the device never reports them): the
// current password comes back for the same device (equal cached tag) once the image is
// loaded, else it is empty; both leave a valid text in the cache when they go.
template <class Base>
class CTamrelPasswordParm : public CTemperatureModelParm<Base> {
 public:
  CTamrelPasswordParm(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                      const std::string& initial);
  ~CTamrelPasswordParm() override;
  // A valid text under the parameter's id.
  DeviceResult PushToLink() override;
  CParameter::ValueHolder HeldBy() const override { return CParameter::ValueHolder::kProgram; }
  // The empty text.
  void TakeProgramDefault() override { this->m_valueText.clear(); }
};

class CTamrelParmPassword : public CTamrelPasswordParm<CParmPassword> {
 public:
  CTamrelParmPassword(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                      const std::string& initial);
  // Once per loaded image, when Tag ID is valid: the cached password of the same device, or
  // the empty text.
  DeviceResult DecodeFromUpload() override;

 private:
  bool m_cacheChecked = false;
};

KIV_CONSTRUCTOR_ONLY_PARM(CTamrelParmChangedPassword, CTamrelPasswordParm<CParmChangedPassword>,
                          const std::string&)

// Damping in seconds: ten steps, device codes 0, 3, ..., 27 in the low 7 bits of the damping
// byte; written as 00 03 02 31 code (no conformity bit).
class CTamrelParmDamping : public CTemperatureModelParm<CParmDamping> {
 public:
  CTamrelParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  // 1e38 for a code that is no step.
  DeviceResult DecodeCodedNumber(uint8_t code, double& out) override;
  // The step whose interval holds the value; a value on a bound goes to the upper step.
  DeviceResult EncodeCodedNumber(double value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
};

// The write of Sensor Type and Output: the configuration frame and its reply (steps 1, 2),
// then the device database is read again (step 3 starts the link's sequence in mode 1, step
// 4 waits for it and marks the range parameters and Gross Status unread, step 5 waits until
// they have decoded their new values). The link stays reserved until the end.
template <class Base>
class CTamrelRereadWrite : public Base {
 public:
  DeviceResult WriteTick() override;

  // Marks LRV, Span, URV, URL, LRL and Gross Status unread.
  void MarkDependantsUnread();
  // True when none of them is still unread (a missing one counts as read).
  bool DependantsRead();

  static constexpr uint16_t kWriteSteps = 5;
  static constexpr short kSequenceModeReread = 1;

 protected:
  using Base::Base;
  // Ends the write with result: change reported, link freed.
  void EndWrite(DeviceResult result);
  // Changed flag, then Engineering Units PV1, the range values and limits, PV Input and
  // High/Low PV recompute.
  void NotifyDependants();
};

class CTamrelParmSensorType : public CTamrelRereadWrite<CTemperatureModelParm<CParmSensorType>> {
 public:
  CTamrelParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  // 0 to 21.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // The low 5 bits through the sensor list; a code not in it gives 21.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // The sensor's device code; 0x00 for a value outside 0 to 21.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // 0 thermocouple, 1 RTD, 2 millivolts, 3 ohms; -1 for a value outside the list.
  int ClassifyValue(int16_t choice) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  // Image byte 59 (21 and unknown when it is absent or decodes to 21).
  DeviceResult DecodeFromUpload() override;
  void NotifyChanged() override;
  // 00 08 02 B1 05 L X FF FF FF with this pending sensor; 231 a partner missing, 111 one
  // that cannot be read.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
};

class CTamrelParmOutput : public CTamrelRereadWrite<CTemperatureModelParm<CParmOutput>> {
 public:
  CTamrelParmOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  void NotifyChanged() override;
};

// The range limits: from image bytes 50-52 / 56-58 only when the range code byte (21) has all
// of its 0x2F bits set; otherwise no value.
template <class Base>
class CTamrelRangeLimit : public CTemperatureModelParm<Base> {
 public:
  DeviceResult DecodeFromUpload() override;

 protected:
  CTamrelRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial,
                    unsigned imageByte);
  unsigned m_imageByte;
};

KIV_CONSTRUCTOR_ONLY_PARM(CTamrelParmUpperRangeLimit, CTamrelRangeLimit<CParmUpperRangeLimit>,
                          double)

KIV_CONSTRUCTOR_ONLY_PARM(CTamrelParmLowerRangeLimit, CTamrelRangeLimit<CParmLowerRangeLimit>,
                          double)

// "Raw Sensor Output" for a millivolt sensor or an unlinearized output, else "Process Temp";
// empty while Sensor Type or Output cannot be read.
class CTamrelParmPvOutput : public CTemperatureModelParm<CParmPvOutput> {
 public:
  CTamrelParmPvOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  std::string GetName() override;
};

// The lower limit is the Lower Range Limit's value (1e38 when it has none).
class CTamrelParmPvInput : public CTemperatureModelParm<CParmPvInput> {
 public:
  CTamrelParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  double GetLowerLimit() override;
};

// "External CJT" or "CJT" by the cold-junction selection; empty while it cannot be read.
class CTamrelParmSv : public CTemperatureModelParm<CParmSv> {
 public:
  CTamrelParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  std::string GetName() override;
  bool NameFollowsValues() override { return true; }
};

// 24 flags with the Tamrel's texts; flag 14 ("Output Mode") holds PV 1 in output mode on the
// link.
class CTamrelParmDetailStatus : public CTemperatureModelParm<CParmDetailStatus> {
 public:
  CTamrelParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  void OnFlagsDecoded(const ParmFlags& flags) override;
};

// Engineering Units PV1: °C, °F, K, R for a linear thermocouple or RTD; mV and V for an
// unlinearized thermocouple or a millivolt input; Ohms for an unlinearized RTD or a
// resistance input. Never sent: kept in the link's value cache by tag.
class CTamrelParmEngUnits : public CTemperatureEngUnits<CTemperatureModelParm<CParmEngUnits>> {
 public:
  CTamrelParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // One of the seven codes of the class the sensor and output need (any of the seven while
  // Sensor Type or Output cannot be read).
  bool IsValidChoice(int16_t value) override;
  // For the same device (cached tag equal) the cached choice, else °C; waits while Tag ID
  // is not valid.
  DeviceResult DecodeFromUpload() override;
  // A code that does not fit the sensor and output becomes °C, mV or Ohms.
  DeviceResult Recalc() override;

 private:
  // The units class the sensor and output need; false when either cannot be read.
  bool NeededClass(int& unitsClass) const;
};
