#pragma once
// A card whose text bindings are the rows of one field table, each with the parameter id
// of its setting: the binding, the one-control exchange and the full exchange in the
// card's write order are the same for every such card. A model that lacks a setting binds
// its row to no parameter.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "cards/tab_card.h"

class CFieldTableCard : public CTabCard {
  Q_OBJECT

 public:
  // A row's parameter id when the model lacks the setting.
  static constexpr uint16_t kLacking = CStatus::kNoParameter;

  void ExchangeControl(CCardExchange& dx, int controlId) override;

  // The text member of a row's binding (kRadio rows have none: empty).
  const std::string& Value(int binding) const { return values_.at(static_cast<size_t>(binding)); }

 protected:
  // Binds each row but the kRadio rows as a text with its id from `ids`, or with no
  // parameter where its binding is in `lacking`. The card binds its kRadio rows itself,
  // after these, so they come last in the table.
  // `writeOrder` lists the bindings in the order of the full exchange.
  CFieldTableCard(uint32_t templateId, CKivView* view, uint32_t helpId, uint32_t captionId, FieldTable rows,
                  std::span<const uint16_t> ids, std::initializer_list<int> lacking,
                  std::initializer_list<int> writeOrder);

  // The row's id for this model (kLacking where it lacks the setting).
  uint16_t IdOf(int binding) const { return ids_.at(static_cast<size_t>(binding)); }
  std::string& Member(int binding) { return values_.at(static_cast<size_t>(binding)); }

  const FieldTable rows_;

 private:
  const std::vector<int> writeOrder_;
  std::vector<uint16_t> ids_;
  std::vector<std::string> values_;
};
