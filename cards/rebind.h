#pragma once
// Re-binding a card's binding to another parameter id in place: the binding keeps its
// kind, member, controls and flags (and its address, so a caller iterating over it stays
// valid). Cards that page through parameter tables or switch equations use it.

#include <cstdint>

#include "cards/status.h"

namespace cards {

inline void RebindParameter(CStatus& binding, uint16_t parameterId) {
  if (binding.ParameterId() == parameterId) return;
  const unsigned first = binding.FirstControl();
  CStatus replacement = [&] {
    switch (binding.Kind()) {
      case STATUS_KIND_CHOICE: return CStatus(binding.ChoiceMember(), binding.Flags(), first, parameterId);
      case STATUS_KIND_FLAG_NAMES: return CStatus(binding.FlagNamesMember(), binding.Flags(), first, parameterId);
      case STATUS_KIND_TEXT: break;
    }
    return CStatus(binding.TextMember(), binding.Flags(), first, parameterId);
  }();
  for (size_t i = 1; i < binding.ControlIds().size(); ++i) replacement.AddControl(binding.ControlIds()[i]);
  binding = replacement;
}

}  // namespace cards
