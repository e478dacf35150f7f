#pragma once
// The display board, output card and function parameters of the magnetic flow meters: DOP
// Type (479), Flow Rate Display (480), Card Type (481), Range Function (482), Totalizer
// Function (483) and the functions of the contact input and output (484, 485).
//
// 479 and 481-485 share the register group 0x23: whichever of 482-485 is written, the whole
// group goes out. The valid choices of 482-485 follow the current choices of the others
// (and, on the Garrox and Holvin meters, the Hardware DIDO Config 526). Changing the card,
// the range function or the totalizer re-derives the functions further down the chain and
// ends with the warning 10 ("Other parameter may have changed!").

#include <cstdint>
#include <vector>

#include "models/magflow/magflow_block_support.h"

namespace magflow_function {
// The defaults the derivation chain gives. `hardware` < 0 stands for a meter without the
// Hardware DIDO Config (the catalogue rules).
int16_t InputDefault(int16_t range);
int16_t OutputDefault(int hardware, int16_t range, int16_t totalizer);
// 1 ("A: Normal Add"), or 0 when Card Type reads 0.
int16_t TotalizerDefault(const CParameter& self);
// The derivation chain from step 1 (card or range changed: the totalizer takes its default,
// then the contact functions) or step 3 (totalizer changed: the contact functions only).
// Each target is set validated (mode 1); absent targets are skipped.
void RunChain(CParameter& self, int start, int hardware, int16_t range, int16_t totalizer);
}  // namespace magflow_function

// A function choice whose valid set is computed from the others.
class CMagflowFunctionChoice : public CMagflowChoice {
 public:
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Exactly the values of the current valid set.
  bool IsValidChoice(int16_t value) override;

 protected:
  using CMagflowChoice::CMagflowChoice;
  virtual void ValidSet(std::vector<int16_t>& out) = 0;
  // The choice of a related parameter in mode 1; false when missing or unreadable.
  bool Read(uint16_t id, int16_t& out) const;
  // Group 0x23 with the given choices of 482-485 (each through its own encoder) and DOP
  // Type and Card Type read raw: 231 when one is missing, 111 when DOP or card cannot be read.
  DeviceResult BuildFunctionGroup(int16_t range, int16_t totalizer, int16_t input, int16_t output);
  // 231 when a member of group 0x23 is missing, else 0: the builders ask this first, so a
  // missing partner is reported before an unreadable one.
  DeviceResult FunctionGroupPresent() const;
  // The hardware rules with the choices 0..last, each coded as (choice << shift) within
  // `mask` of the contact function byte; `fallback` for any other choice.
  void UseHardwareCodes(int16_t last, int shift, uint8_t mask, uint8_t fallback);
  // Garrox and Holvin: the valid sets and defaults follow the Hardware DIDO Config.
  bool m_hardwareRules = false;
};

class CParmDopType : public CMagflowChoice {
 public:
  CParmDopType();
};

class CParmFlowRateDisplay : public CMagflowChoice {
 public:
  CParmFlowRateDisplay();

 protected:
  // The Holvin meter sends 00 in place of the Range Hysteresis.
  void UseHolvinGroup();
};

// Card Type: read-only with a link; set offline it re-derives the functions.
class CParmCardType : public CMagflowChoice {
 public:
  CParmCardType();
  // The chain from the totalizer on; write state 10.
  DeviceResult Commit() override;

 protected:
  bool m_hardwareRules = false;
};

class CParmRangeFunction : public CMagflowFunctionChoice {
 public:
  CParmRangeFunction();
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult DeriveValue(uint16_t a, uint16_t b, uint16_t c) override;
  DeviceResult Commit() override;
  // Group 0x23 with the defaults the new range function gives the others.
  DeviceResult BuildWriteRequest1() override;
  // Commits and re-derives; the Garrox and Holvin meters end here with 10.
  DeviceResult ParseWriteReply1() override;
  // 00 03 0A B0 25: the new Upper Range Limit; ends with 10.
  DeviceResult BuildWriteRequest2() override;
  DeviceResult ParseWriteReply2() override;

 protected:
  void ValidSet(std::vector<int16_t>& out) override;
  // Runs the chain for the committed choice.
  void ChainFromRange();
  // The Holvin meter has no range function: 0 (or unknown) only.
  bool m_holvin = false;
};

class CParmTotalizerFunction : public CMagflowFunctionChoice {
 public:
  CParmTotalizerFunction();
  DeviceResult DeriveValue(uint16_t a, uint16_t b, uint16_t c) override;
  DeviceResult Commit() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

 protected:
  void ValidSet(std::vector<int16_t>& out) override;
  void ChainFromTotalizer();
};

class CParmDigitalInputConfiguration : public CMagflowFunctionChoice {
 public:
  CParmDigitalInputConfiguration();
  DeviceResult DeriveValue(uint16_t a, uint16_t b, uint16_t c) override;
  DeviceResult BuildWriteRequest1() override;

 protected:
  void ValidSet(std::vector<int16_t>& out) override;
  // Garrox and Holvin: codes 0-10.
  void UseHardwareRules();
};

class CParmDigitalOutputConfiguration : public CMagflowFunctionChoice {
 public:
  CParmDigitalOutputConfiguration();
  DeviceResult DeriveValue(uint16_t a, uint16_t b, uint16_t c) override;
  DeviceResult BuildWriteRequest1() override;

 protected:
  void ValidSet(std::vector<int16_t>& out) override;
  // Garrox and Holvin: codes 0-14.
  void UseHardwareRules();
};

// ---- Model classes ---------------------------------------------------------------------------

// DOP Type and Card Type are settings of the installed boards (MagflowBoardAccess).
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmDopType, CParmDopType, m_access = MagflowBoardAccess(link))
KIV_MAGFLOW_SAME_MODEL(CGarroxParmDopType, CFenwaParmDopType)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDopType, CGarroxParmDopType)
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmFlowRateDisplay, CParmFlowRateDisplay)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmFlowRateDisplay, CFenwaParmFlowRateDisplay)
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmFlowRateDisplay, CParmFlowRateDisplay, UseHolvinGroup())
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmCardType, CParmCardType, m_access = MagflowBoardAccess(link))
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmCardType, CParmCardType, m_access = MagflowBoardAccess(link),
                         m_hardwareRules = true)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmCardType, CGarroxParmCardType)
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmRangeFunction, CParmRangeFunction)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmRangeFunction, CParmRangeFunction, m_hardwareRules = true)
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmRangeFunction, CParmRangeFunction, m_hardwareRules = true, m_holvin = true)
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmTotalizerFunction, CParmTotalizerFunction)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmTotalizerFunction, CParmTotalizerFunction, m_hardwareRules = true)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmTotalizerFunction, CGarroxParmTotalizerFunction)
// The Fenwa has no Hardware DIDO Config: its contact functions are always available (see
// CFenwaParmHighAlarm1Limit).
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmDigitalInputConfiguration, CParmDigitalInputConfiguration, m_rule = kAlwaysAvailable)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmDigitalInputConfiguration, CParmDigitalInputConfiguration, UseHardwareRules())
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDigitalInputConfiguration, CGarroxParmDigitalInputConfiguration)
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmDigitalOutputConfiguration, CParmDigitalOutputConfiguration,
                         m_rule = kAlwaysAvailable)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmDigitalOutputConfiguration, CParmDigitalOutputConfiguration, UseHardwareRules())
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDigitalOutputConfiguration, CGarroxParmDigitalOutputConfiguration)
