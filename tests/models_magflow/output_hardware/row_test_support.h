#pragma once
// Pieces of the magnetic-flow row tests: a row's catalogue class attached as a model
// attaches it, a factory of it, and a deciding choice whose value the test sets.

#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "tests/models_magflow/parameters/magflow_fixture.h"

template <class P>
class RowParm : public P {
 public:
  RowParm(CDevObj* owner, CCommObj* link, uint16_t status) {
    this->AttachTo(owner, link, 14);
    this->m_status = status;
    this->m_access = PARM_READABLE | PARM_WRITABLE;
  }
};

using RowMake = std::function<CParameter*(CDevObj*, CCommObj*, uint16_t)>;
template <class P>
RowMake RowMaker() {
  return [](CDevObj* owner, CCommObj* link, uint16_t status) -> CParameter* {
    return new RowParm<P>(owner, link, status);
  };
}

// The factories of the given catalogue classes, each under the class's own id.
template <class... P>
std::map<uint16_t, RowMake> RowMakersById() {
  return {{P().GetId(), RowMaker<P>()}...};
}

// The parameter an availability rule reads.
class DecidingChoice : public TestChoice {
 public:
  using TestChoice::TestChoice;
  void Set(int16_t value) { m_choice = value; }
};

// A row's rule: unavailable while the deciding choice is 0, available at 1.
inline void ExpectRuleDecides(CatalogueDevObj& dev, CParameter* p, uint16_t decidingId) {
  auto* deciding = dev.Add(new DecidingChoice(&dev, decidingId, 0));
  p->Recalc();
  EXPECT_EQ(p->GetStatus(0) & ~PARM_CHANGED, PARM_UNAVAILABLE);
  deciding->Set(1);
  p->Recalc();
  EXPECT_NE(p->GetStatus(0) & ~PARM_CHANGED, PARM_UNAVAILABLE);
}

// Each row with its entry of `classes` (by id). Every row must have an entry and every
// entry a row; a row without one fails the test and is left out.
template <class Row, class Entry>
std::vector<std::pair<const Row*, const Entry*>> RowsWithClasses(std::span<const Row> rows,
                                                                 const std::map<uint16_t, Entry>& classes) {
  EXPECT_EQ(rows.size(), classes.size());
  std::vector<std::pair<const Row*, const Entry*>> out;
  for (const Row& row : rows) {
    const auto found = classes.find(row.id);
    EXPECT_NE(found, classes.end()) << "no class for row " << row.id;
    if (found != classes.end()) out.emplace_back(&row, &found->second);
  }
  return out;
}
