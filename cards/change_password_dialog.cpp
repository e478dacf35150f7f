#include "cards/change_password_dialog.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "core/host.h"

namespace {
constexpr unsigned kStrNoMatch = 36228;
}  // namespace

CChangePasswordDialog::CChangePasswordDialog(QWidget* parent) : CGenericDialog(kTemplateId, parent) {
  for (const int id : {kNewEdit, kConfirmEdit}) {
    if (auto* edit = Control<QLineEdit>(id)) {
      edit->setEchoMode(QLineEdit::Password);
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
  }
}

bool CChangePasswordDialog::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  password_.clear();
  confirm_.clear();
  for (const int id : {kNewEdit, kConfirmEdit}) {
    if (auto* edit = Control<QLineEdit>(id)) edit->clear();
  }
  return true;
}

void CChangePasswordDialog::DoDataExchange(CDataExchange& dx) {
  dx.Text(kNewEdit, password_);
  dx.MaxChars(kNewEdit, password_, kMaxLength);
  dx.Text(kConfirmEdit, confirm_);
  dx.MaxChars(kConfirmEdit, confirm_, kMaxLength);
}

void CChangePasswordDialog::OnOK() {
  if (!UpdateData(true)) return;
  if (password_ != confirm_) {
    Message(kStrNoMatch, mb::kIconExclamation);
    return;
  }
  EndDialog(dlg::kIdOk);
}
