#pragma once
// The output behaviour of a transmitter: Damping (one per PV), Conformity, Failsafe Lumac
// Mode, Failsafe Analog Direction and Tessel Mode. Several of these share one device byte
// with other settings, so a write always sends the combined byte built from the values of
// all its sharers (their pending values while they are being written).
//
// These are base classes: a device class derives its own and attaches owner, link and
// language code, sets the initial status and (Damping, Failsafe Analog Direction) what the
// class leaves open.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/listed_choice.h"
#include "catalogue/number_entry.h"
#include "catalogue/reply_commit.h"
#include "core/parameter.h"

namespace catalogue_id {
constexpr uint16_t kDamping = 13;  // PV2-PV4: 14, 15, 16
constexpr uint16_t kConformity = 17;
constexpr uint16_t kFailsafeLumacMode = 23;
constexpr uint16_t kFailsafeAnalogDirection = 24;
constexpr uint16_t kTesselMode = 25;
}  // namespace catalogue_id

// Damping (id 13) in seconds. The device keeps one of ten damping steps as a code (0, 3,
// ..., 27); a typed value becomes the step the device will use.
class CParmDamping : public CUnscaled<CParameter> {
 public:
  CParmDamping();

  // "Seconds": the string at the units-text base + 20; 234 when there is none.
  DeviceResult GetUnitsText(std::string& out) override;
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  // The step of a code (the code AND 0x7F); 1.1e38 for a code that is no step.
  DeviceResult DecodeCodedNumber(uint8_t code, double& out) override;
  // The code of the step a number falls in.
  DeviceResult EncodeCodedNumber(double value, uint8_t* destination) override;
  DeviceResult Commit() override;
  // PV1: the code with the Conformity bit (231 without Conformity, 111 when it has no
  // choice); PV2-PV4: the code alone.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 56996;
  // Offset of "Seconds" from the units-text base.
  static constexpr uint16_t kSecondsText = 20;

 protected:
  explicit CParmDamping(int pv);
  // The step the device uses for a typed number.
  double DeviceStep(double value);

  int m_pv = 0;  // 0 for PV1 .. 3 for PV4
  double m_lowerLimit = 0.0;  // set by the model class
  double m_upperLimit = 0.0;
};

class CParmDampingPv2 : public CParmDamping {
 public:
  CParmDampingPv2();
};
class CParmDampingPv3 : public CParmDamping {
 public:
  CParmDampingPv3();
};
class CParmDampingPv4 : public CParmDamping {
 public:
  CParmDampingPv4();
};

// The shared body of the choice settings kept in bits of one image byte: listed choice
// values, texts from consecutive strings, an unknown value past the listed ones.
class CParmByteChoice : public CListedChoice<CReplyCommit<CParameter>> {
 public:
  // A nonzero reply check is passed on; else the pending choice becomes current.
  DeviceResult ParseWriteReply1() override;
  // The choice from the image byte; the unknown value with status unknown when the byte is
  // absent or names no choice.
  DeviceResult DecodeFromUpload() override;

  int16_t UnknownChoice() const { return m_unknownChoice; }

 protected:
  CParmByteChoice(uint16_t id, uint16_t nameString, uint16_t textBase,
                  std::vector<int16_t> values, unsigned imageByte, int16_t unknownChoice);

  unsigned m_imageByte = 0;
  int16_t m_unknownChoice = 0;
};

// Conformity (id 17): linear (0) or square-root (1) output of PV1; bit 7 of the damping byte.
class CParmConformity : public CParmByteChoice {
 public:
  CParmConformity();

  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // The conformity bit with the Damping code (231 without Damping, 111 when it has no
  // number).
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

  static constexpr uint16_t kNameString = 56997;
  static constexpr uint16_t kTextBase = 32112;
};

// Failsafe Lumac Mode (id 23): bits 5-7 of the mode byte (image byte 32).
class CParmFailsafeLumacMode : public CParmByteChoice {
 public:
  CParmFailsafeLumacMode();

  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // The mode byte with Tessel Mode, PV Type and Communication Mode; 231 / 111 for the first
  // of them that is missing / has no choice.
  DeviceResult BuildWriteRequest1() override;

  static constexpr uint16_t kNameString = 57002;
  static constexpr uint16_t kTextBase = 32096;
};

// Failsafe Analog Direction (id 24): bit 4 of image byte 21; never written to the device.
class CParmFailsafeAnalogDirection : public CParmByteChoice {
 public:
  CParmFailsafeAnalogDirection();

  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;

  static constexpr uint16_t kNameString = 57003;
  static constexpr uint16_t kTextBase = 32272;
};

// Tessel Mode (id 25): four-byte (0) or six-byte (1) messages; bit 4 of the mode byte.
class CParmTesselMode : public CParmByteChoice {
 public:
  CParmTesselMode();

  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // The mode byte with Failsafe Lumac Mode, PV Type and Communication Mode.
  DeviceResult BuildWriteRequest1() override;

  static constexpr uint16_t kNameString = 57004;
  static constexpr uint16_t kTextBase = 32064;
};
