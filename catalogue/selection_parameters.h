#pragma once
// Temperature selections, PV extremes and communication mode (ids 95 to 102): the four
// input selections that share one configuration byte (Cold Junction Compensation
// Selection, T/C Fault Detect, Output, Line Filter), High PV and Low PV as multiples of the
// upper range limit, Communication Mode with the interface-box switch that follows a
// change, and External Cold Junction Temperature. All speak Tessel requests.
//
// Base classes: the model classes attach owner, link and language code and set the status
// (and, where said, the access bits or the units parameter).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/unavailable_after_load.h"

// The four selections: choice 0/1, 2 for an unknown setting. Any one of them writes the
// whole block "00 08 02 B1 05 <line filter> <configuration> FF FF FF"; the one written
// gives its pending choice, the others (and Sensor Type, id 21) their raw choices.
class CParmSelection : public CParmChoiceGroup {
 public:
  // A set mask: bit decoding (set -> 1); mask 0: the line-filter byte (0, 1, other 2).
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr int16_t kUnknownChoice = 2;

 protected:
  CParmSelection(uint16_t id, uint16_t nameString, uint16_t textBase, unsigned imageByte,
                 uint8_t mask);

  unsigned m_imageByte;
  uint8_t m_mask;
};

class CParmColdJunctionCompensationSelection : public CParmSelection {
 public:
  CParmColdJunctionCompensationSelection();
  static constexpr uint16_t kNameString = 57040;
};

class CParmTcFaultDetect : public CParmSelection {
 public:
  CParmTcFaultDetect();
  static constexpr uint16_t kNameString = 57041;
};

class CParmOutput : public CParmSelection {
 public:
  CParmOutput();
  // Reports the change before decoding, not after.
  DeviceResult DecodeFromUpload() override;
  // Changed flag, then Engineering Units PV1 recomputes.
  void NotifyChanged() override;
  static constexpr uint16_t kNameString = 57037;
};

class CParmLineFilter : public CParmSelection {
 public:
  CParmLineFilter();
  static constexpr uint16_t kNameString = 57042;
};

// High PV (99) and Low PV (100): fractions of the Upper Range Limit, read together by one
// request; shown in the units of Engineering Units PV1; never written. A stored extreme is
// never live, so a loaded one is unavailable.
class CParmPvExtreme : public CUnavailableAfterLoad<CParmNumberGroup> {
 public:
  // 3-byte device number.
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult ToInternal(double display, double& internal) override;
  // The units parameter's FromBaseUnits(x * Upper Range Limit); 112 when something is
  // missing or has no number.
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult MarkUnread() override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  DeviceResult DecodeFromUpload() override;
  // Available with a loaded image that lacks byte 78.
  DeviceResult Recalc() override;
  // +/- 2 x Upper Range Limit (mode 1); no value when the limit has none.
  double GetUpperLimit() override;
  double GetLowerLimit() override;

  static constexpr unsigned kImageAbsentMarker = 78;

 protected:
  CParmPvExtreme(uint16_t id, uint16_t nameString, unsigned imageByte, int replyAt,
                 uint16_t partnerId, int partnerReplyAt);
  double RangeLimit() const;

  unsigned m_imageByte;
  int m_replyAt;
  uint16_t m_partnerId;
  int m_partnerReplyAt;
};

class CParmHighPv : public CParmPvExtreme {
 public:
  CParmHighPv();
  static constexpr uint16_t kNameString = 57043;
};

class CParmLowPv : public CParmPvExtreme {
 public:
  CParmLowPv();
  static constexpr uint16_t kNameString = 57044;
};

// Communication Mode (101): 0 "Analog", 1 "Tessel". A change writes the mode byte and,
// when the interface box runs in the other mode, switches the box (requests 2 and 3) and
// waits until it reports the new mode.
class CParmCommunicationMode : public CParmChoiceGroup {
 public:
  CParmCommunicationMode();

  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult WriteReceive() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult BuildWriteRequest2() override;
  DeviceResult BuildWriteRequest3() override;
  DeviceResult ParseWriteReply1() override;
  // 2 asks for request 2 again (box busy, or the box still switching).
  DeviceResult ParseWriteReply2() override;
  // Post-download wait flags and the box mode the link records.
  DeviceResult ParseWriteReply3() override;
  DeviceResult DecodeFromUpload() override;
  DeviceResult WriteTick() override;

  static constexpr uint16_t kNameString = 57045;
  static constexpr uint16_t kTextBase = 32067;
  static constexpr unsigned kImageByte = 32;
  static constexpr int16_t kUnknownChoice = 2;

 private:
  // True when the box is in use and runs in the other mode than `mode`.
  bool BoxDisagrees(int16_t mode) const;
};

// External Cold Junction Temperature (102): 3-byte device number in base units, shown
// through the units parameter the model sets.
class CParmExternalColdJunctionTemperature
    : public CThroughUnits<CDeviceNumberWire<CParmNumberGroup>> {
 public:
  CParmExternalColdJunctionTemperature();

  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;
  // From Tamrel Type (633) and the SV parameter's limits.
  double GetUpperLimit() override;
  double GetLowerLimit() override;

  static constexpr uint16_t kNameString = 57046;

 private:
  bool SvLimits(double& lower, double& upper);
};
