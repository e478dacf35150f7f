#pragma once
// The operations every text of 0 to a maximum number of characters shares, whether the
// transmitter keeps it or the program does: the limits, the value text as stored, typed
// text without its trailing white space, and the commit of a pending text. Base provides
// the commits of catalogue/reply_commit.h.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/reply_commit.h"
#include "core/parameter.h"

// Removes trailing blanks, tabs and line ends.
void TrimTrailingWhiteSpace(std::string& text);

template <class Base>
class CBoundedText : public Base {
 public:
  using Base::Base;

  DeviceResult GetMaxTextLength(uint16_t& length) override {
    length = m_maxLength;
    return parm_result::kDone;
  }
  // {0, maximum}; answers 2.
  int GetLimits(std::vector<double>& out) override {
    out = {0.0, static_cast<double>(m_maxLength)};
    return 2;
  }
  // Pending text becomes the text, write state 0, valid, change reported.
  DeviceResult Commit() override { return this->CommitPendingText(); }
  DeviceResult FormatValueText(std::string& out) override {
    out = this->m_valueText;
    return parm_result::kDone;
  }
  // Trailing white space is removed.
  DeviceResult ParseValueText(const std::string& text) override {
    this->m_pendingText = text;
    TrimTrailingWhiteSpace(this->m_pendingText);
    return parm_result::kDone;
  }
  // The text as given, before trimming, fits the maximum length.
  bool IsValidText(std::string& text) override { return text.size() <= m_maxLength; }

 protected:
  uint16_t m_maxLength = 0;
};
