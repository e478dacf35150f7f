/*
 * A configuration card with three radio pairs (latching, NAMUR, write protection) and a password
 * edit, each bound to a device parameter in the constructor. OnInitDialog enables the password
 * controls only on a running online document whose protection reads "Disabled", then wires every
 * control to its handler. A pair click marks its binding changed only when it differs from the
 * held value; the protection buttons also enable or disable the password edit. A
 * changed-protection notice updates the password controls and ends a sheet wait, and
 * ExchangeControl moves one control's value, or every binding's for -1.
 */
#include "cards/tamrel_config_page.h"

#include <QLineEdit>

#include "cards/change_password_dialog.h"
#include "cards/card_host.h"
#include "cards/tab_sheet.h"

namespace {
constexpr uint16_t kNoticeChanged = 0x0800;
constexpr uint16_t kRadioFlags = STATUS_ANY_CHANGE | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;      // 0x2060
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
// The write-protection index that reads "Disabled".
constexpr int16_t kDisabled = 1;
// The latching choices: the pair's "Enabled" stands for "Latching", "Disabled" for
// "Non-Latching" (the reverse of the NAMUR and protection pairs, whose choice 0 is
// "Enabled").
constexpr int16_t kNonLatching = 0;
constexpr int16_t kLatching = 1;
// The buttons of a pair, by position.
constexpr size_t kEnabledButton = 0;
constexpr size_t kDisabledButton = 1;
}  // namespace

CTamrelConfigPage::CTamrelConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  // Only the latching pair sets button choices: the Enabled button means kLatching (1) and the
  // Disabled button means kNonLatching (0). The NAMUR and protection pairs set none.
  const int latching = AddChoice(&latching_, kRadioFlags, kLatchingEnabled, 628);
  Binding(latching).AddControl(kLatchingDisabled);
  Binding(latching).SetButtonChoices({kLatching, kNonLatching});
  const int namur = AddChoice(&namur_, kRadioFlags, kNamurEnabled, 629);
  Binding(namur).AddControl(kNamurDisabled);
  AddText(&password_, kEditFlags, kPasswordEdit, kPassword);
  const int protection = AddChoice(&writeProtection_, kRadioFlags, kProtectionEnabled, kWriteProtection);
  Binding(protection).AddControl(kProtectionDisabled);
}

bool CTamrelConfigPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  // The password may be changed only on a connected transmitter whose protection reads
  // "Disabled"; a protection that cannot be read counts as not disabled.
  bool allowed = false;
  const CardHost& host = GetCardHost();
  if (host.Running() && host.OnlineDocument()) {
    int16_t protection = -1;
    // A failed read leaves allowed false, and the starting value -1 can never equal kDisabled.
    allowed = ReadChoice(kWriteProtection, protection, 1, false) && protection == kDisabled;
  }
  EnableControl(kChangePassword, allowed);
  EnableControl(kPasswordEdit, allowed);
  WatchClick(kLatchingEnabled, [this] { OnPairClicked(kLatchingBinding, kEnabledButton); });
  WatchClick(kLatchingDisabled, [this] { OnPairClicked(kLatchingBinding, kDisabledButton); });
  WatchClick(kNamurEnabled, [this] { OnPairClicked(kNamurBinding, kEnabledButton); });
  WatchClick(kNamurDisabled, [this] { OnPairClicked(kNamurBinding, kDisabledButton); });
  WatchClick(kProtectionEnabled, [this] { OnProtectionEnabled(); });
  WatchClick(kProtectionDisabled, [this] { OnProtectionDisabled(); });
  WatchTextEdit(kPasswordEdit, [this] { OnPasswordUpdate(); });
  WatchClick(kChangePassword, [this] { OnChangePassword(); });
  return true;
}

void CTamrelConfigPage::OnPairClicked(int binding, size_t button) {
  // Only a click away from the device's value is a change.
  const CStatus& pair = Binding(binding);
  // For example, with latching_ at kLatching (1), a click on the Enabled button (choice 1) records
  // nothing, while a click on Disabled (choice 0) calls OnBindingChanged.
  if (*pair.ChoiceMember() != pair.ButtonChoice(button)) OnBindingChanged(binding);
}

void CTamrelConfigPage::OnProtectionEnabled() {
  EnableControl(kPasswordEdit, false);
  OnPairClicked(kProtectionBinding, kEnabledButton);
}

void CTamrelConfigPage::OnProtectionDisabled() {
  EnableControl(kPasswordEdit, true);
  // The transmitter's password starts empty until one is typed.
  WriteText(kPassword, std::string(), 1);
  OnPairClicked(kProtectionBinding, kDisabledButton);
}

void CTamrelConfigPage::OnPasswordUpdate() {
  // Masks the typed text on the first edit; the echo mode is set only when it is not already
  // Password.
  if (auto* edit = Control<QLineEdit>(static_cast<int>(kPasswordEdit))) {
    if (edit->echoMode() != QLineEdit::Password) edit->setEchoMode(QLineEdit::Password);
  }
  OnBindingChanged(kPasswordBinding);
}

void CTamrelConfigPage::OnChangePassword() {
  CChangePasswordDialog dialog(nullptr);
  // A cancelled dialog leaves newPassword_ and kChangedPassword untouched.
  if (dialog.DoModal() != dlg::kIdOk) return;
  dialog.GetPassword(newPassword_);
  WriteText(kChangedPassword, newPassword_, 0);
}

bool CTamrelConfigPage::OnSetActive() {
  CTabCard::OnSetActive();
  // Runs on every activation and uses the protection value last held in writeProtection_, not a
  // fresh read.
  if (writeProtection_ == kDisabled) {
    WriteText(kPassword, std::string(), 1);
    EnableControl(kChangePassword, true);
  } else {
    EnableControl(kChangePassword, false);
  }
  return true;
}

void CTamrelConfigPage::OnCancel() {
  CTabCard::OnCancel();
  if (writeProtection_ == kDisabled) {
    EnableControl(kPasswordEdit, true);
  } else if (writeProtection_ == 0) {
    EnableControl(kPasswordEdit, false);
  }
}

void CTamrelConfigPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  // Other parameters, and protection notices without the changed bit, get only the base handling,
  // so they end no wait here.
  if (parameterId != kWriteProtection || (status & kNoticeChanged) == 0) return;
  if (writeProtection_ == kDisabled) {
    EnableControl(kChangePassword, true);
  } else {
    EnableControl(kChangePassword, false);
    EnableControl(kPasswordEdit, false);
  }
  EndSheetWait();
}

void CTamrelConfigPage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto radio = [&](int binding) {
    // A binding marked STATUS_DIRTY is skipped, so its control keeps what the user set.
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeRadio(dx, true, binding);
  };
  switch (controlId) {
    case kLatchingEnabled: radio(kLatchingBinding); break;
    case kNamurEnabled: radio(kNamurBinding); break;
    case kProtectionEnabled: radio(kProtectionBinding); break;
    case kPasswordEdit:
      if (!Binding(kPasswordBinding).Has(STATUS_DIRTY)) ExchangeText(dx, true, kPasswordBinding);
      break;
    // -1 exchanges all four bindings with the false flag, then passes the id to the base exchange.
    case -1:
      ExchangeRadio(dx, false, kLatchingBinding);
      ExchangeRadio(dx, false, kNamurBinding);
      ExchangeRadio(dx, false, kProtectionBinding);
      ExchangeText(dx, false, kPasswordBinding);
      CTabCard::ExchangeControl(dx, controlId);
      break;
    default: break;
  }
}
