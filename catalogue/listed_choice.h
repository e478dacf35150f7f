#pragma once
// The operations every choice among a fixed list of values shares: the list, its limits,
// the choice texts (strings m_choiceTextBase + value) and the commit of a pending choice.
// Base provides the commits of catalogue/reply_commit.h.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/reply_commit.h"
#include "core/parameter.h"

template <class Base>
class CListedChoice : public Base {
 public:
  using Base::Base;

  int GetChoiceValues(std::vector<int16_t>& out) override {
    out = m_choiceValues;
    return static_cast<int>(out.size());
  }
  // The values GetChoiceValues gives, as numbers.
  int GetLimits(std::vector<double>& out) override {
    std::vector<int16_t> values;
    this->GetChoiceValues(values);
    out.assign(values.begin(), values.end());
    return static_cast<int>(out.size());
  }
  // Pending choice becomes the choice, write state 0, valid, change reported.
  DeviceResult Commit() override { return this->CommitPendingChoice(); }
  // The choice text; 227 when the choice has none.
  DeviceResult FormatValueText(std::string& out) override {
    return this->ChoiceToText(out, this->m_choiceTextBase, this->m_choice);
  }
  // Pending choice from a choice text; 227 when no text matches.
  DeviceResult ParseValueText(const std::string& text) override {
    return this->TextToChoice(this->m_pendingChoice, this->m_choiceTextBase, text);
  }
  // Between the first and the last value GetChoiceValues gives; nothing when there are none.
  bool IsValidChoice(int16_t value) override {
    std::vector<int16_t> values;
    if (this->GetChoiceValues(values) == 0) return false;
    return value >= values.front() && value <= values.back();
  }
  // The text of a choice IsValidChoice accepts.
  bool IsValidText(std::string& text) override {
    int16_t value = 0;
    if (this->TextToChoice(value, this->m_choiceTextBase, text) != parm_result::kDone) return false;
    return this->IsValidChoice(value);
  }

 protected:
  std::vector<int16_t> m_choiceValues;
};
