/*
 * Implements the shared local indicator card. The constructor binds five texts to the control ids
 * its subclass passes, OnInitDialog fills both lists and hooks the change watchers, and
 * ExchangeControl moves values between the members and the controls. A whole-card exchange loads
 * everything and refreshes the units labels beside the range. A single-control exchange reloads
 * only that control, and the two lists are skipped while their binding is dirty.
 */
#include "cards/local_meter_page.h"

namespace {

constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;       // 0x0860
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
// Binding indexes, in the same order as the AddText calls in the constructor; FillCombo, Binding,
// WatchSelection and the Exchange calls address bindings by these numbers.
enum { kHardware = 0, kUnits = 1, kLower = 2, kUpper = 3, kTag = 4 };

}  // namespace

CLocalIndicatorPage::CLocalIndicatorPage(uint32_t templateId, const Controls& controls, CKivView* view,
                                         uint32_t helpId, uint32_t captionId)
    : CTabCard(templateId, helpId, captionId, view), controls_(controls), hardwareConfig_("?????") {
  AddText(&hardwareConfig_, kListFlags, static_cast<unsigned>(controls_.hardwareList), 136);
  AddText(&engineeringUnits_, kListFlags, static_cast<unsigned>(controls_.unitsList), 137);
  AddText(&lowerValue_, kEditFlags, static_cast<unsigned>(controls_.lowerEdit), 138);
  AddText(&upperValue_, kEditFlags, static_cast<unsigned>(controls_.upperEdit), 139);
  AddText(&unitsTag_, kEditFlags, static_cast<unsigned>(controls_.unitsTagEdit), 140);
}

bool CLocalIndicatorPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  // Both lists get their entries now: a list whose value is already known would otherwise
  // stay empty until a device notice, and an offline document never gets one.
  FillCombo(kHardware);
  FillCombo(kUnits);
  WatchSelection(static_cast<unsigned>(controls_.hardwareList), kHardware);
  WatchSelection(static_cast<unsigned>(controls_.unitsList), kUnits);
  WatchTextEdit(static_cast<unsigned>(controls_.lowerEdit), kLower);
  WatchTextEdit(static_cast<unsigned>(controls_.upperEdit), kUpper);
  WatchTextEdit(static_cast<unsigned>(controls_.unitsTagEdit), kTag);
  return true;
}

void CLocalIndicatorPage::ShowLowerUnits() { ShowUnitsText(kLower, static_cast<unsigned>(controls_.lowerUnits)); }

void CLocalIndicatorPage::ShowUpperUnits() { ShowUnitsText(kUpper, static_cast<unsigned>(controls_.upperUnits)); }

// Control id -1 is the whole-card exchange; any other id exchanges only the control it names, and
// unknown ids do nothing.
void CLocalIndicatorPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId == -1) {
    CTabCard::ExchangeControl(dx, controlId);
    // When loading, the read-only lists are refilled before their texts are exchanged just below.
    if (dx.Loading()) RefillReadOnlyLists({kHardware, kUnits});
    ExchangeComboText(dx, false, kHardware);
    ExchangeComboText(dx, false, kUnits);
    ExchangeText(dx, false, kTag);
    ExchangeText(dx, false, kLower);
    ShowLowerUnits();
    ExchangeText(dx, false, kUpper);
    ShowUpperUnits();
  } else if (controlId == controls_.hardwareList) {
    // A list with a change the user has not yet accepted keeps its selection; only a clean one is
    // reloaded from its member.
    if (!Binding(kHardware).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, kHardware);
  } else if (controlId == controls_.unitsList) {
    if (!Binding(kUnits).Has(STATUS_DIRTY)) {
      ExchangeComboText(dx, true, kUnits);
      // The range follows its units: reloaded even over unaccepted edits.
      ExchangeText(dx, true, kLower);
      ExchangeText(dx, true, kUpper);
      ShowLowerUnits();
      ShowUpperUnits();
    }
  } else if (controlId == controls_.lowerEdit) {
    // ExchangeCleanText reports whether it exchanged the text; the units label is refreshed only
    // in that case.
    if (ExchangeCleanText(dx, kLower)) ShowLowerUnits();
  } else if (controlId == controls_.upperEdit) {
    if (ExchangeCleanText(dx, kUpper)) ShowUpperUnits();
  } else if (controlId == controls_.unitsTagEdit) {
    // A change to the tag refreshes both range units labels, not just one.
    if (ExchangeCleanText(dx, kTag)) {
      ShowLowerUnits();
      ShowUpperUnits();
    }
  }
}
