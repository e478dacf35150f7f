#pragma once
// The identity parameters every transmitter has: Tag ID, Firmware Version, Serial Number,
// Transmitter Type, Sensor Type and Scratch Pad. Each takes its value from the database
// image once the identification sequence has loaded it (DecodeFromUpload); Tag ID can also
// be read by itself, and Tag ID and Scratch Pad can be written to the device.
//
// These are base classes: a device class derives its own from them and, in the derived
// constructor, attaches owner, link and language code and sets the initial status (and,
// where a class leaves them open, the access bits, choice values and choice-text base).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/bounded_text.h"
#include "catalogue/reply_commit.h"
#include "core/parameter.h"

namespace catalogue_id {
constexpr uint16_t kTagId = 0;
constexpr uint16_t kFirmwareVersion = 18;
constexpr uint16_t kSerialNumber = 19;
constexpr uint16_t kTransmitterType = 20;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kScratchPad = 34;
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kDownload = 93;
constexpr uint16_t kUpload = 94;
}  // namespace catalogue_id

// Transmitter Type choice values; the text of value v is string 32004 + v, which is also the
// device-type code that selects the device class after an upload.
namespace transmitter_type {
constexpr int16_t kArvo = 0;
constexpr int16_t kTamrel = 1;
constexpr int16_t kElvix = 2;
constexpr int16_t kGeneric = 3;
constexpr int16_t kFenwa3000 = 4;
constexpr int16_t kFenwaPlus = 5;
constexpr int16_t kVelmor = 6;
constexpr int16_t kBrevalt = 7;
constexpr int16_t kUnidentified = 8;  // "NULL"
constexpr uint16_t kTextBase = 32004;
}  // namespace transmitter_type

class CParmTagId : public CBoundedText<CReplyCommit<CParameter>> {
 public:
  CParmTagId();
  // Leaves the tag in the link's value cache (PushToLink) unless the no-push flag is set.
  ~CParmTagId() override;

  // The eight bytes as characters, trailing white space removed.
  DeviceResult DecodeText(const uint8_t* source, std::string& out) override;
  // Eight characters: the text cut or padded with blanks; "?????" gives eight blanks.
  DeviceResult EncodeText(std::string text, uint8_t* destination) override;
  // Stores a valid tag under id 0 in the link's value cache; clears the no-push flag.
  DeviceResult PushToLink() override;
  // Both answer 1: this class keeps an auxiliary text (the tag a download sent).
  DeviceResult SetAuxText(const std::string& text) override;
  DeviceResult GetAuxText(std::string& out) override;
  DeviceResult BuildReadRequest1() override;
  // 0 (also for the local-mode and write-protected answers), else the reply's failure code;
  // 228 for a waiting reader whose target is neither a text nor a re-read.
  DeviceResult ParseReadReply1() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 56992;

 protected:
  bool m_noPush = false;
};

class CParmFirmwareVersion : public CParameter {
 public:
  CParmFirmwareVersion();

  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  // "H.L": the hexadecimal digits of the high and the low nibble.
  DeviceResult DecodeRevisionText(uint8_t byte, std::string& out) override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 56998;

 protected:
  double m_lowerLength = 3.0;
  double m_upperLength = 3.0;
};

class CParmSerialNumber : public CParameter {
 public:
  CParmSerialNumber();

  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  // Two hexadecimal digits for each of b0..b3, then the digits of b4 >> 6 and b4 & 7.
  DeviceResult DecodeVersionText(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                                 std::string& out) override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 56999;

 protected:
  double m_lowerLength = 10.0;
  double m_upperLength = 10.0;
};

class CParmTransmitterType : public CParameter {
 public:
  CParmTransmitterType();

  // The seven types a user may pick: 0, 1, 2, 4, 5, 6, 7.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // The type from the device-type bytes (see the body); always answers 0.
  DeviceResult DecodeChoiceWord(uint8_t first, uint8_t second, int16_t& out) override;
  // 227 when the choice is not one of the choice values.
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57000;

 protected:
  std::array<int16_t, 7> m_choiceValues = {0, 1, 2, 4, 5, 6, 7};
};

class CParmSensorType : public CParameter {
 public:
  CParmSensorType();

  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // The two top bits of the byte: 0, 1, 2, or 21 (unknown) for both set.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult Commit() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57001;
  static constexpr int16_t kUnknownChoice = 21;

 protected:
  // Filled by the model class, with the choice-text base.
  std::array<int16_t, 3> m_choiceValues = {0, 0, 0};
};

class CParmScratchPad : public CBoundedText<CReplyCommit<CParameter>> {
 public:
  CParmScratchPad();

  // Part 0 starts the text; each part appends eight characters (unprintable bytes as
  // blanks); part 3 removes the trailing white space of the whole text.
  DeviceResult DecodeText8(int part, const uint8_t* source, std::string& out) override;
  // Characters 8 x part to 8 x part + 7 of the text, blanks past its end or for "?????".
  DeviceResult EncodeTextPart(int part, std::string text, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult BuildWriteRequest2() override;
  DeviceResult BuildWriteRequest3() override;
  DeviceResult BuildWriteRequest4() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult ParseWriteReply2() override;
  DeviceResult ParseWriteReply3() override;
  DeviceResult ParseWriteReply4() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57008;

 protected:
  DeviceResult BuildPartRequest(int part);
};
