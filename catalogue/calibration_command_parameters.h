#pragma once
// Range-setting and calibration commands (ids 57 to 92): Set LRV, Set Span, Correct LRV,
// Correct Span, Correct Input, Set Output, Clear Output, the four 0 %/100 % step commands
// and Reset Correct. Each sends one Tessel request; the PV2 to PV4 variants differ from
// their PV1 class only in id, PV number and request (the PV-indexed commands 244 to 247
// with the PV's sub-address).
//
// Base classes: the model classes attach owner, link and language code, set the access
// (write only) and the initial status.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/any_argument_command.h"
#include "catalogue/unavailable_after_load.h"
#include "core/parameter.h"

// What a command's reply does besides updating Gross Status.
enum class CommandReply : uint8_t {
  kPlain,        // nothing more
  kSetRange,     // stores the new LRV and URV of the PV from the reply
  kSetOutput,    // marks the PV in output mode and raises "Non-Critical Status"
  kClearOutput,  // clears the PV's output mode
};

// When a command is available (checked on every poll while online).
enum class CommandAvailability : uint8_t {
  kAlways,            // the model's status stands
  kUnlessOutputMode,  // unavailable while the PV's output is held
  kStepCommand,       // only while PV 1's output is held through the box in analog mode
};

// One command family: the PV1 request and how the PV variants address theirs.
struct CommandFamily {
  uint16_t pv1Id;
  uint16_t pv2Id;  // 0: no PV variants
  uint16_t nameString;
  uint8_t frameByte2;
  uint8_t pv1Command;
  uint8_t pvCommand;
  uint8_t subAddressBase;
  CommandReply reply;
  CommandAvailability availability;
};

class CParmCalibrationCommand : public CAnyArgumentCommand {
 public:
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // The availability rule of the family; nothing happens offline.
  DeviceResult DecodeFromUpload() override;

  int GetPvNumber() const { return m_pv; }

 protected:
  explicit CParmCalibrationCommand(const CommandFamily& family);
  // Turns the object into the variant of PV pv (2 to 4): id and request change, the name
  // stays that of PV1.
  void SelectPv(int pv);
  // Header bytes of the request: 0, count, byte 2, command [, sub-address].
  int WriteHeader(int dataBytes);
  DeviceResult StoreRangeReply();

  const CommandFamily& m_family;
  int m_pv = 1;
};

#define KIV_CALIBRATION_COMMAND(Name)                        \
  class Name : public CParmCalibrationCommand {              \
   public:                                                   \
    Name();                                                  \
  };                                                         \
  class Name##Pv2 : public Name {                            \
   public:                                                   \
    Name##Pv2();                                             \
  };                                                         \
  class Name##Pv3 : public Name {                            \
   public:                                                   \
    Name##Pv3();                                             \
  };                                                         \
  class Name##Pv4 : public Name {                            \
   public:                                                   \
    Name##Pv4();                                             \
  };

KIV_CALIBRATION_COMMAND(CParmSetLrv)
KIV_CALIBRATION_COMMAND(CParmSetSpan)
KIV_CALIBRATION_COMMAND(CParmCorrectLrv)
KIV_CALIBRATION_COMMAND(CParmCorrectSpan)
KIV_CALIBRATION_COMMAND(CParmCorrectInput)
KIV_CALIBRATION_COMMAND(CParmClearOutput)
KIV_CALIBRATION_COMMAND(CParmResetCorrect)
#undef KIV_CALIBRATION_COMMAND

class CParmIncrement0PctCalibration : public CParmCalibrationCommand {
 public:
  CParmIncrement0PctCalibration();
};
class CParmIncrement100PctCalibration : public CParmCalibrationCommand {
 public:
  CParmIncrement100PctCalibration();
};
class CParmDecrement0PctCalibration : public CParmCalibrationCommand {
 public:
  CParmDecrement0PctCalibration();
};
class CParmDecrement100PctCalibration : public CParmCalibrationCommand {
 public:
  CParmDecrement100PctCalibration();
};

// Set Output: holds the PV's output at a percentage of span (internal: a fraction), sent
// as a 3-byte device number. Only written; its value text stays "?????".
class CParmSetOutput : public CUnavailableAfterLoad<CParmCalibrationCommand> {
 public:
  CParmSetOutput();

  // "% of Span" (units string 21), cut at "["; 234 when it cannot be loaded.
  DeviceResult GetUnitsText(std::string& out) override;
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  // Tessel mode: -200..200; Analog: -106..105.9; otherwise count 1 (no usable limits).
  int GetLimits(std::vector<double>& out) override;
  DeviceResult EncodeNumber(double value, uint8_t* destination) override;
  // Display x 0.01; 103 for a number at or above 1e38.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;

  static constexpr uint16_t kUnitsIndex = 21;
};

class CParmSetOutputPv2 : public CParmSetOutput {
 public:
  CParmSetOutputPv2();
};
class CParmSetOutputPv3 : public CParmSetOutput {
 public:
  CParmSetOutputPv3();
};
class CParmSetOutputPv4 : public CParmSetOutput {
 public:
  CParmSetOutputPv4();
};
