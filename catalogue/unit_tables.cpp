// The conversion table of a units parameter.

#include "catalogue/unit_tables.h"

namespace {
bool InVocabulary(int index) { return index >= 0 && index < unit_index::kCount; }
}  // namespace

void UnitConversionTable::Load(std::span<const UnitRow> rows) {
  for (const UnitRow& row : rows) {
    if (!InVocabulary(row.unit)) continue;
    factors[static_cast<size_t>(row.unit)] = row.factor;
    offsets[static_cast<size_t>(row.unit)] = row.offset;
  }
}

double UnitConversionTable::FromBase(int index, double x) const {
  if (!InVocabulary(index)) return 0.0;
  return x * factors[static_cast<size_t>(index)] + offsets[static_cast<size_t>(index)];
}

double UnitConversionTable::ToBase(int index, double x) const {
  if (!InVocabulary(index) || factors[static_cast<size_t>(index)] == 0.0) return 0.0;
  return (x - offsets[static_cast<size_t>(index)]) / factors[static_cast<size_t>(index)];
}
