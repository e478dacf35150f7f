#pragma once
// The parameters of the generic device: a table of 100 rows, each naming a device
// parameter by its number (index entry), its data type (type entry) and its value as text
// (value entry), read from and written to any transmitter of the family one row per
// request; the first and last device parameter numbers of a table upload; and the
// Conversion Factor of the multivariable flow equation, a number kept on the PC.
//
// Row n is made of the index entry 141 + 3n, the type entry 142 + 3n and the value entry
// 143 + 3n; each entry finds the other two of its row by id through its device object.
//
//   read a row:  00 04 08 A0 hi lo               reply: [..][..][status][t<<4|hi][lo][value]
//   write a row: 00 (k+4) 02 A1 (t<<4|hi) lo d1..dk
//
// hi are the upper three bits of the 11-bit parameter number, lo its low byte, t the type
// code and d1..dk the k value bytes of that type, most significant first.

#include <cstdint>
#include <string>
#include <vector>

#include "core/parameter.h"

namespace catalogue_id {
constexpr uint16_t kFirstGenericEntry = 141;  // index entry of row 0
constexpr uint16_t kLastGenericEntry = 440;   // value entry of row 99
constexpr uint16_t kStartingParameter = 441;
constexpr uint16_t kEndingParameter = 442;
constexpr uint16_t kConversionFactor = 616;
}  // namespace catalogue_id

namespace generic_table {
constexpr int kRows = 100;
// Device parameter numbers are 11 bits.
constexpr int16_t kLargestNumber = 2047;
// The pending number of an index entry that clears its row (65535 as a 16-bit choice).
constexpr int16_t kNoNumber = -1;
// Positions inside a row.
constexpr int kIndex = 0;
constexpr int kType = 1;
constexpr int kValue = 2;

// The entry id of a row's position.
constexpr uint16_t EntryId(int row, int position) {
  return static_cast<uint16_t>(catalogue_id::kFirstGenericEntry + 3 * row + position);
}
}  // namespace generic_table

// Data types of the type entry; the text of type t is string kTextBase + t.
namespace generic_type {
constexpr int16_t kCvFloat = 0;  // the 3-byte device number
constexpr int16_t kInt16 = 1;
constexpr int16_t kInt32 = 2;
constexpr int16_t kString = 3;  // four characters
constexpr int16_t kFloat = 4;   // IEEE single
constexpr int16_t kOneByte = 5;
constexpr int16_t kTwoBytes = 6;
constexpr int16_t kThreeBytes = 7;
constexpr int16_t kFourBytes = 8;
constexpr int16_t kInt8 = 9;
constexpr int16_t kUInt8 = 10;
constexpr int16_t kUInt16 = 11;
constexpr int16_t kUInt32 = 12;
constexpr int16_t kLast = 12;
constexpr uint16_t kTextBase = 34206;  // "CV Float"

// The number of value bytes of a type, 0 for a code that is no type.
int ValueLength(int16_t type);
}  // namespace generic_type

// What the three entries of a row share: the row's partners, the one request that writes
// the whole row, the wait of an entry whose row is being written by a partner, and the
// names "Generic Index n", "Generic Type n", "Generic Value n".
class CGenericRowEntry : public CParameter {
 public:
  std::string GetName() override;
  // Only a valid, idle entry: it becomes unknown (the table's "unread").
  DeviceResult MarkUnread() override;
  // A pending write waits (without sending) while a partner earlier in the row writes the
  // row; then it sends the row itself.
  DeviceResult WriteTick() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Whether the row, as its three entries hold it, can be written: the answer the row
  // request would be built with (0, or 111, 231, 229, 103 as BuildRowRequest answers), with
  // nothing changed, neither this entry's frame nor a partner's write.
  DeviceResult CheckRowRequest();

  int Row() const { return (m_id - catalogue_id::kFirstGenericEntry) / 3; }

 protected:
  CGenericRowEntry(uint16_t id, uint16_t kind, uint16_t nameString);
  CParameter* Partner(int position) const;
  // Makes the pending value current (after a good reply).
  virtual void TakePending() = 0;
  // The row request from the raw values of the three entries (the pending ones of those
  // being written). An unreadable partner value finishes the other partner with 111 and
  // answers 111; a missing partner 231; a value text that does not fit the type 103.
  // While checking, an unreadable partner value finishes nothing.
  DeviceResult BuildRowRequest(bool checking = false);

  int m_position = 0;
  uint16_t m_rowNameString = 0;
  // A step that waits for a partner's write to finish this entry's write.
  static constexpr uint16_t kWaitStep = 4;
};

// Index entry: the device parameter number of its row (0 to 2047).
class CParmGenericEntryA : public CGenericRowEntry {
 public:
  CParmGenericEntryA(CDevObj* owner, CCommObj* link, uint16_t languageCode, uint16_t id);

  // An empty text, a blank or any text with "?" clears the row (no request is sent).
  DeviceResult SetValueText(const std::string& value, uint16_t mode) override;
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // Bytes (b0, b1): (b0 & 7) << 8 | b1.
  DeviceResult DecodeChoiceFromCode(const uint8_t* source, int16_t& out) override;
  // b1 = p & FF; b0 |= (p >> 8) & 7.
  DeviceResult EncodePackedWord(uint16_t value, uint8_t* destination) override;
  DeviceResult Commit() override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult WriteTick() override;

  static constexpr uint16_t kNameString = 34200;  // "Generic Index"

 protected:
  void TakePending() override;
};

// Type entry: the data type of its row.
class CParmGenericEntryB : public CGenericRowEntry {
 public:
  CParmGenericEntryB(CDevObj* owner, CCommObj* link, uint16_t languageCode, uint16_t id);

  DeviceResult GetMaxTextLength(uint16_t& length) override;
  // Value bytes of the type (the pending one while written).
  int GetDataLength() override;
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // b0 >> 4.
  DeviceResult DecodeChoiceFromCode(const uint8_t* source, int16_t& out) override;
  // b0 |= t << 4.
  DeviceResult EncodePackedWord(uint16_t value, uint8_t* destination) override;
  // Refused (103) when the row's idle value text does not fit the new type.
  DeviceResult Commit() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;

  static constexpr uint16_t kNameString = 34201;  // "Generic Type"

 protected:
  void TakePending() override;
};

// Value entry: the value of its row as text, in the format of the row's type.
class CParmGenericEntryC : public CGenericRowEntry {
 public:
  CParmGenericEntryC(CDevObj* owner, CCommObj* link, uint16_t languageCode, uint16_t id);

  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  // Both work on the row's two header bytes at source/destination; the value bytes follow
  // them. 231 without a type entry, its answer when the type cannot be read, 229 for a type
  // above 12; a device number without value gives "?????" and 104.
  DeviceResult DecodeText(const uint8_t* source, std::string& out) override;
  DeviceResult EncodeText(std::string text, uint8_t* destination) override;
  DeviceResult Commit() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  // The accepted text of the row's type; nothing without a readable type.
  bool IsValidText(std::string& text) override;
  // The canonical form of the text for the row's type (unchanged without one).
  virtual void NormalizeByType(std::string& text);

  // Whether text is a value of type.
  bool FitsType(const std::string& text, int16_t type) const;
  // The value bytes of type (without the row's header) to text and back.
  DeviceResult DecodeValue(const uint8_t* bytes, int16_t type, std::string& out) const;
  void EncodeValue(const std::string& text, int16_t type, uint8_t* bytes) const;

  static constexpr uint16_t kNameString = 34202;  // "Generic Value"

 protected:
  void TakePending() override;
  // The row's type (the pending one while the type entry is written); 0 or a failure.
  DeviceResult RowType(int16_t& type) const;
};

// Starting and Ending parameter: the device parameter numbers that bound a table upload;
// numbers kept on the PC.
class CParmGenericBound : public CParameter {
 public:
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult Commit() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  // A pending write commits at once.
  DeviceResult WriteTick() override;

 protected:
  CParmGenericBound(CDevObj* owner, CCommObj* link, uint16_t languageCode, uint16_t id,
                    uint16_t nameString);
};

class CParmStartingParameter : public CParmGenericBound {
 public:
  CParmStartingParameter(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  static constexpr uint16_t kNameString = 34203;
};

class CParmEndingParameter : public CParmGenericBound {
 public:
  CParmEndingParameter(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  static constexpr uint16_t kNameString = 34204;
};

// Conversion Factor (616): the custom-units factor of the flow equation, kept on the PC;
// available only while Units Mode (135) is "Custom Units". Base class: the model attaches
// owner, link and language code and sets the status.
class CParmConversionFactor : public CParameter {
 public:
  CParmConversionFactor();

  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  // Pass the number through; 112 for no number (the destination then holds 1.1e38).
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult Commit() override;
  // Changed flag, then Wizard Kuser Factor (117) recomputes.
  void NotifyChanged() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult WriteTick() override;
  DeviceResult Recalc() override;

  static constexpr uint16_t kNameString = 34205;
  static constexpr double kLowest = 1e-16;
  static constexpr double kHighest = 1e16;
};
