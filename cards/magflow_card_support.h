#pragma once
// What the magnetic-flow cards share besides the card base: the binding flag words they
// use, and the plain exchanges of a member with a control that bypass the bindings (the
// value is moved between member and control, never written to the device).

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cards/tab_card.h"
#include "framework/text_codec.h"

namespace magflow_cards {

// Text edit managed for read-only state and enable state (0x0260).
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;
// Drop-down list or combo managed for enable state (0x0860).
constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;
// Radio pair: every click counts as a change (0x2060).
constexpr uint16_t kRadioFlags = STATUS_ANY_CHANGE | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;
// Read-only reference value, readable, not managed (0x0210).
constexpr uint16_t kReferenceFlags = STATUS_MANAGE_READONLY | STATUS_READABLE;
constexpr uint16_t kNone = CStatus::kNoParameter;
// The value-changed bit of a notice's status word, and its result byte.
constexpr uint16_t kNoticeChanged = 0x0800;
constexpr uint16_t kNoticeResultMask = 0x00FF;

// Whether a notice finishes a read the card waits for: the value arrived (changed bit), or
// the read failed (nonzero result), so that a failed read does not leave the sheet waiting.
inline bool EndsCardRead(uint16_t status) {
  return (status & kNoticeChanged) != 0 || (status & kNoticeResultMask) != 0;
}

// A member text and an edit: loading shows the member, saving takes the edit's text.
inline void PlainText(CTabCard& card, CCardExchange& dx, unsigned id, std::string& member) {
  auto* edit = card.Control<QLineEdit>(static_cast<int>(id));
  if (edit == nullptr) return;
  if (dx.Saving()) {
    member = ToWindows1252(edit->text());
  } else {
    const QString shown = FromWindows1252(member);
    if (edit->text() != shown) {
      const QSignalBlocker blocker(edit);
      edit->setText(shown);
    }
  }
}

// A member text and a combo box: loading selects the item of that text (an unlisted text
// leaves a drop-down list's selection as it is and goes into a drop-down combo's edit);
// saving takes the current text.
inline void PlainComboText(CTabCard& card, CCardExchange& dx, unsigned id, std::string& member) {
  auto* combo = card.Control<QComboBox>(static_cast<int>(id));
  if (combo == nullptr) return;
  if (dx.Saving()) {
    member = combo->currentIndex() < 0 && !combo->isEditable() ? std::string() : ToWindows1252(combo->currentText());
    return;
  }
  const QSignalBlocker blocker(combo);
  const int index = combo->findText(FromWindows1252(member), Qt::MatchExactly);
  if (index >= 0) {
    combo->setCurrentIndex(index);
  } else if (combo->isEditable()) {
    combo->setEditText(FromWindows1252(member));
  }
}

// A member index and a radio group: loading checks the button of the index (none for an
// index outside the group); saving takes the index of the checked button, -1 for none.
template <typename Int>
void PlainRadio(CTabCard& card, CCardExchange& dx, unsigned firstId, Int& member) {
  const std::vector<QRadioButton*> group = CTabCard::RadioGroup(card.Control(static_cast<int>(firstId)));
  if (group.empty()) return;
  if (dx.Saving()) {
    int index = -1;
    for (size_t i = 0; i < group.size(); ++i) {
      if (group[i]->isChecked()) index = static_cast<int>(i);
    }
    member = static_cast<Int>(index);
    return;
  }
  for (size_t i = 0; i < group.size(); ++i) {
    const bool exclusive = group[i]->autoExclusive();
    group[i]->setAutoExclusive(false);
    group[i]->setChecked(static_cast<int>(i) == static_cast<int>(member));
    group[i]->setAutoExclusive(exclusive);
  }
}

// Checks one radio button (and, being exclusive, clears its partners).
inline void CheckButton(CTabCard& card, unsigned id) {
  if (auto* button = card.Control<QAbstractButton>(static_cast<int>(id))) button->setChecked(true);
}

}  // namespace magflow_cards
