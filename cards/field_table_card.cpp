#include "cards/field_table_card.h"

#include <algorithm>

CFieldTableCard::CFieldTableCard(uint32_t templateId, CKivView* view, uint32_t helpId, uint32_t captionId,
                                 FieldTable rows, std::span<const uint16_t> ids, std::initializer_list<int> lacking,
                                 std::initializer_list<int> writeOrder)
    : CTabCard(templateId, helpId, captionId, view),
      rows_(rows),
      writeOrder_(writeOrder),
      ids_(ids.begin(), ids.end()),
      values_(rows.size()) {
  for (int binding : lacking) ids_.at(static_cast<size_t>(binding)) = kLacking;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].kind != FieldKind::kRadio) AddField(rows_[i], &values_[i], ids_[i]);
  }
}

void CFieldTableCard::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId != -1) {
    ExchangeField(dx, rows_, controlId);
    return;
  }
  CTabCard::ExchangeControl(dx, controlId);
  ExchangeFields(dx, rows_, writeOrder_);
}
