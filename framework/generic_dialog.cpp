#include "framework/generic_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVariant>

#include "core/host.h"
#include "framework/dialog_template.h"
#include "framework/help.h"
#include "framework/language_library.h"
#include "framework/message_service.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrAppTitle = 57344;
constexpr unsigned kStrEnterInteger = 61712;
constexpr unsigned kStrIntegerRange = 61714;
constexpr unsigned kStrMaxChars = 61716;
constexpr unsigned kHelpIdParseInt = 0xF110;
constexpr unsigned kHelpIdParseIntRange = 0xF112;
constexpr unsigned kHelpIdStringSize = 0xF114;

int IdOf(const QObject* object) {
  const QVariant id = object->property(kiv::DialogTemplate::kCtrlIdProperty);
  return id.isValid() ? id.toInt() : -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CDataExchange

QWidget* CDataExchange::Control(int ctrlId) const { return dialog_.Control(ctrlId); }

void CDataExchange::Text(int ctrlId, QString& value) {
  if (failed_) return;
  QWidget* control = Control(ctrlId);
  if (!control) return;
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (save_) value = edit->text(); else edit->setText(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (save_) {
      value = combo->currentText();
    } else if (combo->isEditable()) {
      combo->setEditText(value);
    } else {
      combo->setCurrentIndex(combo->findText(value));
    }
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    if (save_) value = label->text(); else label->setText(value);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
    if (save_) value = text->toPlainText(); else text->setPlainText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (save_) value = button->text(); else button->setText(value);
  }
}

void CDataExchange::Text(int ctrlId, std::string& value) {
  QString text = FromWindows1252(value);
  Text(ctrlId, text);
  if (save_ && !failed_) value = ToWindows1252(text);
}

void CDataExchange::Check(int ctrlId, uint32_t& value) {
  if (failed_) return;
  auto* button = qobject_cast<QAbstractButton*>(Control(ctrlId));
  if (!button) return;
  if (save_) {
    value = button->isChecked() ? 1 : 0;
  } else {
    button->setChecked(value != 0);
  }
}

void CDataExchange::Number(int ctrlId, uint32_t& value, uint32_t min, uint32_t max) {
  if (failed_) return;
  QString text = QString::number(value);
  Text(ctrlId, text);
  if (!save_) return;
  bool ok = false;
  const qlonglong number = text.trimmed().toLongLong(&ok);
  if (!ok) {
    Fail(ctrlId, CTemplateDialog::String(kStrEnterInteger), kHelpIdParseInt);
    return;
  }
  if (number < static_cast<qlonglong>(min) || number > static_cast<qlonglong>(max)) {
    Fail(ctrlId, CTemplateDialog::String(kStrIntegerRange).arg(min).arg(max), kHelpIdParseIntRange);
    return;
  }
  value = static_cast<uint32_t>(number);
}

void CDataExchange::MaxChars(int ctrlId, const QString& value, int maxChars) {
  if (failed_) return;
  if (!save_) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(ctrlId))) edit->setMaxLength(maxChars);
    return;
  }
  if (value.size() > maxChars) {
    Fail(ctrlId, CTemplateDialog::String(kStrMaxChars).arg(maxChars), kHelpIdStringSize);
  }
}

void CDataExchange::MaxChars(int ctrlId, const std::string& value, int maxChars) {
  MaxChars(ctrlId, FromWindows1252(value), maxChars);
}

void CDataExchange::Fail(int ctrlId, const QString& message, unsigned helpId) {
  failed_ = true;
  dialog_.Message(message, mb::kIconExclamation, helpId);
  if (QWidget* control = Control(ctrlId)) {
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  }
}

// ---------------------------------------------------------------------------------------
// CTemplateDialog

CTemplateDialog::CTemplateDialog(uint32_t templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
  setObjectName(QStringLiteral("Dialog%1").arg(templateId));
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (!library) {
    buildError_ = QStringLiteral("no Language library");
    return;
  }
  std::unique_ptr<QWidget> form = kiv::DialogTemplate::Build(*library, templateId, nullptr, &buildError_);
  if (!form) return;
  Adopt(form.get());
  built_ = true;
}

CTemplateDialog::~CTemplateDialog() = default;

void CTemplateDialog::Adopt(QWidget* form) {
  setWindowTitle(form->windowTitle());
  for (const QByteArray& name : form->dynamicPropertyNames()) setProperty(name, form->property(name));
  kiv::DialogTemplate::Adopt(form, this);
  // Every button reports its id.
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    const int id = IdOf(button);
    if (id < 0) continue;
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
  }
}

QWidget* CTemplateDialog::Control(int ctrlId) const {
  return kiv::DialogTemplate::FindControl(const_cast<CTemplateDialog*>(this), ctrlId);
}

QString CTemplateDialog::String(uint32_t id) {
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  return library ? library->LoadQString(id) : QString();
}

bool CTemplateDialog::EnsureInitialized() {
  if (initialized_) return true;
  initialized_ = true;
  return OnInitDialog();
}

bool CTemplateDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CTemplateDialog::showEvent(QShowEvent* event) {
  EnsureInitialized();
  QDialog::showEvent(event);
}

void CTemplateDialog::setVisible(bool visible) {
  const bool opening = visible && isWindow() && !isVisible();
  QDialog::setVisible(visible);
  // The initialisation may have ended the dialog already.
  if (opening && isVisible()) kiv::DialogTemplate::FocusFirstEdit(this);
}

int CTemplateDialog::DoModal() {
  if (!built_) return kiv::MessageService::kNotShown;
  EnsureInitialized();
  return kiv::MessageService::RunModal(*this);
}

bool CTemplateDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx(*this, saveAndValidate);
  DoDataExchange(dx);
  return !dx.Failed();
}

void CTemplateDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(dlg::kIdOk);
}

void CTemplateDialog::OnCancel() { EndDialog(dlg::kIdCancel); }

void CTemplateDialog::EndDialog(int code) { QDialog::done(code); }

void CTemplateDialog::OnButton(int ctrlId) {
  if (ctrlId == dlg::kIdOk) {
    OnOK();
  } else if (ctrlId == dlg::kIdCancel) {
    OnCancel();
  }
}

int CTemplateDialog::Message(const QString& text, unsigned style, unsigned helpId) {
  return kiv::MessageService::MessageBox(this, String(kStrAppTitle), text, style, helpId);
}

int CTemplateDialog::Message(unsigned stringId, unsigned style) {
  return Message(String(stringId), style, stringId);
}

// ---------------------------------------------------------------------------------------
// CGenericDialog

CGenericDialog::CGenericDialog(uint32_t templateId, QWidget* parent)
    : CTemplateDialog(templateId, parent), helpId_(templateId) {}

void AskHelp(uint32_t helpId) { kiv::help::RequestHelp(helpId); }

void CGenericDialog::OnHelp() { AskHelp(dlg::kHelpIdBase + helpId_); }

bool CGenericDialog::OnCommandHelp(uint32_t requestCommand) {
  if (requestCommand == static_cast<uint32_t>(dlg::kIdHelp)) return false;
  QWidget* focus = focusWidget();
  if (!focus) focus = QApplication::focusWidget();
  if (!focus || (focus != this && !isAncestorOf(focus))) return false;
  // A control's id; a focus inside a control without one counts as the dialog.
  QWidget* control = focus;
  while (control && control != this && IdOf(control) < 0) control = control->parentWidget();
  const int id = (control && control != this) ? IdOf(control) : 0;
  if (id == 0) return false;
  const uint32_t helpKey = static_cast<uint32_t>(id) > 0xFFFF ? helpId_ : static_cast<uint32_t>(id);
  AskHelp(dlg::kHelpIdBase + helpKey);
  return true;
}

uint32_t CGenericDialog::OnHelpHitTest(const QPoint& point) const {
  QWidget* child = childAt(point);
  while (child && IdOf(child) < 0) child = child->parentWidget() == this ? nullptr : child->parentWidget();
  if (child) return static_cast<uint32_t>(IdOf(child));
  return dlg::kHelpIdBase + helpId_;
}

void CGenericDialog::OnButton(int ctrlId) {
  if (ctrlId == dlg::kIdHelp) {
    OnHelp();
    return;
  }
  CTemplateDialog::OnButton(ctrlId);
}

void CGenericDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    OnCommandHelp();
    event->accept();
    return;
  }
  CTemplateDialog::keyPressEvent(event);
}

QRect CGenericDialog::PaintBitmapAtItem(QPainter& painter, int itemId, uint32_t bitmapId) const {
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (!library) return {};
  const QImage image = library->Bitmap(bitmapId);
  QWidget* item = Control(itemId);
  if (image.isNull() || !item) return {};
  const QPoint at = item->mapTo(const_cast<CGenericDialog*>(this), QPoint(0, 0));
  const QRect target(at, image.size());
  painter.drawImage(target.topLeft(), image);
  return target;
}

// ---------------------------------------------------------------------------------------
// Shared routines

std::string JoinPath(const std::string& folder, const std::string& fileName) {
  const size_t start = fileName.find_first_not_of('/');
  const std::string name = start == std::string::npos ? std::string() : fileName.substr(start);
  if (!folder.empty() && folder.back() != '/') return folder + "/" + name;
  return folder + name;
}

bool DrawStretchedBitmap(QPainter& painter, uint32_t bitmapId, int x, int y, int width, int height,
                         int placement) {
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (!library) return false;
  const QImage image = library->Bitmap(bitmapId);
  if (image.isNull()) return false;
  if (width == 0 || height == 0) {
    width = image.width();
    height = image.height();
  }
  QRect target;
  switch (placement) {
    case 0: target = QRect(x, y, width, height); break;
    case 1: target = QRect(x - width / 2, y - height / 2, width, height); break;
    case 2: target = QRect(x - width, y, width, height); break;
    default: return true;
  }
  painter.drawImage(target, image);
  return true;
}
