#pragma once
// The items of the units popup that a card and a wizard page open on a value with units:
// one checkable item a choice of the units parameter, the current one checked. Header
// only, so that the wizard pages use it without linking the card module.

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/menu_builder.h"
#include "framework/text_codec.h"

namespace cards {

// The command of the first units item; item i carries the next ones.
inline constexpr uint32_t kFirstUnitsCommand = 32843;
// The popup lists at most this many units.
inline constexpr int kMaxUnitsItems = 60;

// Adds the units items to the popup; triggering item i calls `chosen` with i and its
// command.
inline void AddUnitsItems(QMenu& popup, const std::vector<std::string>& texts, const std::string& current,
                          const std::function<void(int index, uint32_t command)>& chosen) {
  const int count = std::min(static_cast<int>(texts.size()), kMaxUnitsItems);
  for (int i = 0; i < count; ++i) {
    const uint32_t command = kFirstUnitsCommand + static_cast<uint32_t>(i);
    QAction* action = popup.addAction(FromWindows1252(texts[static_cast<size_t>(i)]));
    action->setProperty(kiv::MenuBuilder::kCommandProperty, command);
    action->setData(command);
    action->setCheckable(true);
    action->setChecked(texts[static_cast<size_t>(i)] == current);
    QObject::connect(action, &QAction::triggered, &popup, [chosen, i, command] { chosen(i, command); });
  }
}

}  // namespace cards
