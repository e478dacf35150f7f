#pragma once
// The first temperature model's extras: critical-status latching (both hardware variants),
// and, on the Pellix variant only, the NAMUR configuration, the write protection and the
// 4-character password. The password is kept by the transmitter and never read back: the
// program holds the one the user enters and sends it only with the request that switches
// write protection off; a new password is sent with its own request.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/wizard_held.h"

namespace tamrel_parm_id {
constexpr uint16_t kCriticalStatusLatching = 628;
constexpr uint16_t kNamurConfiguration = 629;
constexpr uint16_t kPellixWriteProtect = 630;
constexpr uint16_t kPassword = 631;
constexpr uint16_t kChangedPassword = 632;
constexpr uint16_t kTamrelType = 633;
}  // namespace tamrel_parm_id

// Tamrel Type values.
namespace tamrel_type {
constexpr int16_t kSorvane = 0;
constexpr int16_t kPellix = 1;
constexpr int16_t kUnknown = CTwoValuedChoice::kUnknownChoice;
}  // namespace tamrel_type

// A two-valued device choice of this model (value 2 unknown), from one image byte.
class CTamrelChoice : public CTwoValuedChoice {
 public:
  DeviceResult ParseWriteReply1() override;

 protected:
  using CTwoValuedChoice::CTwoValuedChoice;
  // True when Tamrel Type reads type.
  bool TypeIs(int16_t type) const;
};

class CParmCriticalStatusLatching : public CTamrelChoice {
 public:
  CParmCriticalStatusLatching();
  // "f" (102) latching, "g" (103) non-latching.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Pellix: a table write; Sorvane: the letter as the command byte. Another or an unreadable
  // Tamrel Type has no frame: 231, nothing sent.
  DeviceResult BuildWriteRequest1() override;
  // Available for either known type.
  DeviceResult Recalc() override;
};

class CParmNamurConfiguration : public CTamrelChoice {
 public:
  CParmNamurConfiguration();
  // Byte 1 is "Enabled", 0 "Disabled".
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult Recalc() override;
};

class CParmPellixWriteProtect : public CTamrelChoice {
 public:
  CParmPellixWriteProtect();
  // Byte 255 is "Enabled", 0 "Disabled".
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Enabling needs no password; disabling sends the Password parameter's text (231 when
  // the device object has none, 111 when it has no value).
  DeviceResult BuildWriteRequest1() override;
  DeviceResult Recalc() override;
};

class CParmTamrelType : public CTamrelChoice {
 public:
  CParmTamrelType();
  // 0, 2 and 255 Sorvane, 1 Pellix, anything else unknown.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Always answers 0 and changes nothing.
  DeviceResult Recalc() override;
};

// A password text of 0 to 4 characters, available on the Pellix variant only.
class CPasswordText : public CRelatedParameter {
 public:
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult Commit() override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  DeviceResult Recalc() override;

  static constexpr size_t kLength = 4;

 protected:
  CPasswordText(uint16_t id, uint16_t nameString, uint16_t access);
  // Exactly four bytes: the text's first characters, blanks where it is shorter (or has a
  // zero byte); the blank text is four blanks.
  static void EncodePassword(const std::string& text, const std::string& blankText,
                             uint8_t* destination);
};

// The current password as the user entered it; kept by the program, never sent by itself.
class CParmPassword : public CPasswordText {
 public:
  CParmPassword();
  // The empty text is four blanks; so an unknown password travels as "????".
  DeviceResult EncodeText(std::string text, uint8_t* destination) override;
  DeviceResult FormatValueText(std::string& out) override;
  // Commits a running write; never sends.
  DeviceResult WriteTick() override;

  static constexpr uint16_t kNameString = 36172;
};

// A new password: write-only, sent with its own request.
class CParmChangedPassword : public CPasswordText {
 public:
  CParmChangedPassword();
  // "?????" is four blanks.
  DeviceResult EncodeText(std::string text, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

  static constexpr uint16_t kNameString = 36173;
};
