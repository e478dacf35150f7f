#pragma once
// A units tag: the user's name of custom units, 1 to 8 characters, kept as text. Editing
// removes the trailing blanks the class names, and committing a write takes the pending
// text at once. The Elvix Units Tag (134) writes it to the device; the pressure models'
// Units Tag (140) keeps it on the PC.

#include <cstdint>
#include <string>
#include <vector>

#include "core/parameter.h"

class CUnitsTagText : public CParameter {
 public:
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  // 1 and 8, count 2.
  int GetLimits(std::vector<double>& out) override;
  // Pending text becomes the text, write state done, valid, change reported.
  DeviceResult Commit() override;
  DeviceResult FormatValueText(std::string& out) override;
  // The pending text, trailing blanks removed.
  DeviceResult ParseValueText(const std::string& text) override;
  // 1 to 8 characters.
  bool IsValidText(std::string& text) override;

  static constexpr uint16_t kMaxLength = 8;

 protected:
  // trailingBlanks: the characters removed from the end of an entered text.
  CUnitsTagText(uint16_t id, uint16_t nameString, const char* trailingBlanks);
  void TrimTrailingBlanks(std::string& text) const;

 private:
  const char* m_trailingBlanks;
};
