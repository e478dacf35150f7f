#include "framework/message_service.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include "core/host.h"

namespace kiv {
namespace {

MessageService::Script* g_script = nullptr;

// The answer of Enter: the default button's.
int DefaultAnswer(unsigned style) {
  if ((style & mb::kDefaultButton2) != 0) {
    switch (style & 0x0F) {
      case mb::kOkCancel:
      case mb::kRetryCancel: return mb::kIdCancel;
      case mb::kYesNo:
      case mb::kYesNoCancel: return mb::kIdNo;
      case mb::kAbortRetryIgnore: return mb::kIdRetry;
      default: break;
    }
  }
  switch (style & 0x0F) {
    case mb::kYesNo:
    case mb::kYesNoCancel: return mb::kIdYes;
    case mb::kAbortRetryIgnore: return mb::kIdAbort;
    case mb::kRetryCancel: return mb::kIdRetry;
    default: return mb::kIdOk;
  }
}

}  // namespace

MessageService::Script::Script() { g_script = this; }

MessageService::Script::~Script() {
  if (g_script == this) g_script = nullptr;
}

std::vector<QString> MessageService::Script::MessageTexts() const {
  std::vector<QString> texts;
  for (const ShownMessage& message : messages) texts.push_back(message.text);
  return texts;
}

MessageService::Script* MessageService::CurrentScript() { return g_script; }

int MessageService::MessageBox(QWidget* parent, const QString& caption, const QString& text,
                               unsigned style, unsigned helpId) {
  if (Script* script = g_script) {
    script->messages.push_back({text, style, helpId});
    int answer = DefaultAnswer(style);
    if (!script->answers.empty()) {
      answer = script->answers.front();
      script->answers.pop_front();
    }
    // A copy: what runs while the box is open may show messages of its own.
    if (script->whileOpen) script->whileOpen(ShownMessage{text, style, helpId});
    return answer;
  }

  using B = QMessageBox::StandardButton;
  QMessageBox::StandardButtons buttons = B::Ok;
  switch (style & 0x0F) {
    case mb::kOkCancel: buttons = B::Ok | B::Cancel; break;
    case mb::kAbortRetryIgnore: buttons = B::Abort | B::Retry | B::Ignore; break;
    case mb::kYesNoCancel: buttons = B::Yes | B::No | B::Cancel; break;
    case mb::kYesNo: buttons = B::Yes | B::No; break;
    case mb::kRetryCancel: buttons = B::Retry | B::Cancel; break;
    default: break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & 0xF0) {
    case mb::kIconError: icon = QMessageBox::Critical; break;
    case mb::kIconQuestion: icon = QMessageBox::Question; break;
    case mb::kIconExclamation: icon = QMessageBox::Warning; break;
    case mb::kIconInformation: icon = QMessageBox::Information; break;
    default: break;
  }
  QMessageBox box(icon, caption, text, buttons, parent);
  if ((style & mb::kDefaultButton2) != 0) {
    switch (style & 0x0F) {
      case mb::kOkCancel:
      case mb::kRetryCancel: box.setDefaultButton(B::Cancel); break;
      case mb::kYesNo:
      case mb::kYesNoCancel: box.setDefaultButton(B::No); break;
      case mb::kAbortRetryIgnore: box.setDefaultButton(B::Retry); break;
      default: break;
    }
  }
  switch (box.exec()) {
    case B::Cancel: return mb::kIdCancel;
    case B::Abort: return mb::kIdAbort;
    case B::Retry: return mb::kIdRetry;
    case B::Ignore: return mb::kIdIgnore;
    case B::Yes: return mb::kIdYes;
    case B::No: return mb::kIdNo;
    case B::Ok: return mb::kIdOk;
    default:
      // Closed without a button: the answer of Esc.
      if (buttons.testFlag(B::Cancel)) return mb::kIdCancel;
      if (buttons.testFlag(B::No)) return mb::kIdNo;
      return mb::kIdOk;
  }
}

int MessageService::RunModal(QDialog& dialog) {
  Script* script = g_script;
  if (!script) return dialog.exec();

  script->dialogs.push_back(dialog.windowTitle().isEmpty() ? dialog.objectName() : dialog.windowTitle());
  bool ended = false;
  int code = kNotShown;
  const QMetaObject::Connection connection =
      QObject::connect(&dialog, &QDialog::finished, [&ended, &code](int result) {
        ended = true;
        code = result;
      });
  QPointer<QDialog> guard(&dialog);
  dialog.setModal(true);
  dialog.show();
  if (script->steps.empty()) {
    dialog.reject();
  } else {
    const DialogStep step = std::move(script->steps.front());
    script->steps.pop_front();
    step(dialog);
  }
  if (!guard) return ended ? code : kNotShown;
  QObject::disconnect(connection);
  if (!ended) {
    // The step left the dialog open: it counts as a dialog that could not be run.
    dialog.hide();
    return kNotShown;
  }
  return code;
}

void MessageService::Beep() {
  if (g_script) {
    ++g_script->beeps;
    return;
  }
  QApplication::beep();
}

}  // namespace kiv
