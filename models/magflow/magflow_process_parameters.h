#pragma once
// The live values and status of the magnetic flow meters (SV, the totalizer count; SV
// Units; PV Output; PV Input; Detail Status; Gross Status) and the calibration, output,
// text and non-volatile-memory parameters whose behaviour is the catalogue's and whose
// model classes only set the first status and access.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/calibration_command_parameters.h"
#include "catalogue/design_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/process_parameters.h"
#include "catalogue/status_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/magflow/magflow_support.h"

// ---- SV: the totalizer count in packed decimal digits ------------------------------------------

class CFenwaParmSv : public TMagflowParm<CParmSv> {
 public:
  CFenwaParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  // The record with the value as an 8-byte double; after loading the value is unavailable.
  void Serialize(CArchive& archive) override;
  // "Fenwa Plus" (Garrox and Holvin: "Totalized Flow").
  std::string GetName() override;
  // The first three value bytes of an unsolicited SV word (bytes 1-3) as six digits.
  DeviceResult DecodeFloatWord(const uint8_t* source, double& out) override;
  // The count's digits from the reply (6 digits; Garrox and Holvin 10).
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  // Five decimals (Garrox and Holvin: no decimals).
  std::string& FormatNumber(double x, std::string& out) const override;

 protected:
  int m_digits = 6;
  uint16_t m_displayName = magflow_text::kFenwaSvName;
};
class CGarroxParmSv : public CFenwaParmSv {
 public:
  CGarroxParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
};
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSv, CGarroxParmSv)

// ---- SV Units: counts, or the total unit of the pulse output ---------------------------------------

class CFenwaParmSvUnits : public TMagflowParm<CParmSvUnits> {
 public:
  CFenwaParmSvUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);

  // "Counts" (72) and the total unit of Pulse Engineering Units (its choice - 11).
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // Counts as they are, otherwise count x Pulse Weight; 0 when not valid or unreadable.
  double FromBaseUnits(double x) override;
  double ToBaseUnits(double x) override;
  // Preset Value, SV and Restart Value recompute.
  void NotifyChanged() override;
  bool IsValidChoice(int16_t value) override;
  // A total unit follows the pulse unit.
  DeviceResult Recalc() override;

  static constexpr int16_t kCounts = 72;
  static constexpr int16_t kPulseToTotal = 11;
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSvUnits, CFenwaParmSvUnits)
// The Holvin totals are counts only.
class CHolvinParmSvUnits : public CGarroxParmSvUnits {
 public:
  using CGarroxParmSvUnits::CGarroxParmSvUnits;
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  double FromBaseUnits(double x) override;
  double ToBaseUnits(double x) override;
  bool IsValidChoice(int16_t value) override;
};
// The second SV Units object of the Holvin device, filed and reported under id 555; it
// shares the cache entry of id 114.
class CHolvinParmSvUnits555 : public CHolvinParmSvUnits {
 public:
  CHolvinParmSvUnits555(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  DeviceResult Recalc() override;
};

// ---- PV Output, PV Input, Gross Status ------------------------------------------------------------

class CFenwaParmPvOutput : public TMagflowParm<CParmPvOutput> {
 public:
  CFenwaParmPvOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmPvOutput, CFenwaParmPvOutput)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPvOutput, CGarroxParmPvOutput)

// Online it starts unknown (no number) or valid rather than unread.
class CFenwaParmPvInput : public TMagflowParm<CParmPvInput> {
 public:
  CFenwaParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmPvInput, CFenwaParmPvInput)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPvInput, CGarroxParmPvInput)

class CFenwaParmGrossStatus : public TMagflowParm<CParmGrossStatus> {
 public:
  CFenwaParmGrossStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmGrossStatus, CFenwaParmGrossStatus)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmGrossStatus, CGarroxParmGrossStatus)

// ---- Detail Status ---------------------------------------------------------------------------------------

// Flag 12 ("I(out)1 Output Mode") holds PV 1 of the link in output mode, flag 10 ("Digital
// Output Mode") the link's digital output mode, flag 15 ("Excitation Mode") says whether the
// meter is in an excitation check or correct mode (one flag for both: PvStore::Excitation).
class CFenwaParmDetailStatus : public TMagflowParm<CParmDetailStatus> {
 public:
  CFenwaParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  void OnFlagsDecoded(const ParmFlags& flags) override;

  static constexpr int kDigitalOutputModeFlag = 10;
  static constexpr int kOutputModeFlag = 12;
  static constexpr int kExcitationModeFlag = 15;
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmDetailStatus, CFenwaParmDetailStatus)
// 32 flags from two reads (the fourth status byte through 00 03 05 F0 19); re-read after
// twice the period and waited for as long as it takes.
class CHolvinParmDetailStatus : public CGarroxParmDetailStatus {
 public:
  CHolvinParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Part 0: flags 0-23 from three bytes (all others cleared); part 1: flags 24-31.
  DeviceResult DecodeFlagBytesPart(int part, const uint8_t* source, ParmFlags& out) override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult BuildReadRequest2() override;
  DeviceResult ParseReadReply1() override;
  DeviceResult ParseReadReply2() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr int kHolvinFlagCount = 32;

 private:
  DeviceResult FailRead(DeviceResult check);
};

// ---- Texts, commands and calibration steps -------------------------------------------------------------

#define KIV_MAGFLOW_PLAIN_CLASSES(Name, Base, ...)                                             \
  class CFenwaParm##Name : public TMagflowParm<Base> {                                         \
   public:                                                                                     \
    CFenwaParm##Name(CDevObj* owner, CCommObj* link, uint16_t languageCode __VA_ARGS__);       \
  };                                                                                           \
  class CGarroxParm##Name : public CFenwaParm##Name {                                          \
   public:                                                                                     \
    using CFenwaParm##Name::CFenwaParm##Name;                                                  \
  };                                                                                           \
  class CHolvinParm##Name : public CGarroxParm##Name {                                         \
   public:                                                                                     \
    using CGarroxParm##Name::CGarroxParm##Name;                                                \
  };

// Texts (value form, read/write).
KIV_MAGFLOW_PLAIN_CLASSES(ScratchPad, CParmScratchPad, , const std::string& initial)
KIV_MAGFLOW_PLAIN_CLASSES(Reference, CParmReference, , const std::string& initial)
KIV_MAGFLOW_PLAIN_CLASSES(Notes, CParmNotes, , const std::string& initial)
// Commands (write-only).
KIV_MAGFLOW_PLAIN_CLASSES(SetOutput, CParmSetOutput)
KIV_MAGFLOW_PLAIN_CLASSES(ClearOutput, CParmClearOutput)
KIV_MAGFLOW_PLAIN_CLASSES(WriteToNonVolatileMemory, CParmWriteToNonVolatileMemory)
// Calibration steps (write-only).
KIV_MAGFLOW_PLAIN_CLASSES(CorrectInput, CParmCorrectInput)
KIV_MAGFLOW_PLAIN_CLASSES(Increment0PctCalibration, CParmIncrement0PctCalibration)
KIV_MAGFLOW_PLAIN_CLASSES(Increment100PctCalibration, CParmIncrement100PctCalibration)
KIV_MAGFLOW_PLAIN_CLASSES(Decrement0PctCalibration, CParmDecrement0PctCalibration)
KIV_MAGFLOW_PLAIN_CLASSES(Decrement100PctCalibration, CParmDecrement100PctCalibration)
KIV_MAGFLOW_PLAIN_CLASSES(Correct0PctJumpCalibration, CParmCorrect0PctJumpCalibration)
KIV_MAGFLOW_PLAIN_CLASSES(Correct100PctJumpCalibration, CParmCorrect100PctJumpCalibration)

#undef KIV_MAGFLOW_PLAIN_CLASSES
