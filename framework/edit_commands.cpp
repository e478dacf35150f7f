#include "framework/edit_commands.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kiv::edit {
namespace {

// The one edit interface the commands need, over the three kinds of Qt edit field.
struct Field {
  QLineEdit* line = nullptr;
  QTextEdit* text = nullptr;
  QPlainTextEdit* plain = nullptr;

  explicit operator bool() const { return line || text || plain; }
  bool ReadOnly() const {
    if (line) return line->isReadOnly();
    if (text) return text->isReadOnly();
    return plain->isReadOnly();
  }
  bool HasSelection() const {
    if (line) return line->hasSelectedText();
    if (text) return text->textCursor().hasSelection();
    return plain->textCursor().hasSelection();
  }
  bool CanUndo() const {
    if (line) return line->isUndoAvailable();
    if (text) return text->document()->isUndoAvailable();
    return plain->document()->isUndoAvailable();
  }
  template <class Action>
  void Do(Action action) const {
    if (line) action(line);
    if (text) action(text);
    if (plain) action(plain);
  }
};

Field FieldOf(QWidget* focus) {
  Field field;
  if (focus == nullptr || !focus->isEnabled()) return field;
  if (auto* combo = qobject_cast<QComboBox*>(focus)) {
    field.line = combo->isEditable() ? combo->lineEdit() : nullptr;
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
    // A spin box keeps its edit part to itself; the part is its only line edit.
    field.line = spin->findChild<QLineEdit*>();
  } else {
    field.line = qobject_cast<QLineEdit*>(focus);
    field.text = qobject_cast<QTextEdit*>(focus);
    field.plain = qobject_cast<QPlainTextEdit*>(focus);
  }
  return field;
}

bool ClipboardHasText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr && !clipboard->text().isEmpty();
}

}  // namespace

bool IsEditCommand(std::uint32_t command) {
  return command == kCmdCopy || command == kCmdCut || command == kCmdPaste || command == kCmdUndo;
}

bool IsEnabled(std::uint32_t command, QWidget* focus) {
  const Field field = FieldOf(focus);
  if (!field) return false;
  switch (command) {
    case kCmdUndo: return !field.ReadOnly() && field.CanUndo();
    case kCmdCut: return !field.ReadOnly() && field.HasSelection();
    case kCmdCopy: return field.HasSelection();
    case kCmdPaste: return !field.ReadOnly() && ClipboardHasText();
    default: return false;
  }
}

bool Run(std::uint32_t command, QWidget* focus) {
  if (!IsEnabled(command, focus)) return false;
  const Field field = FieldOf(focus);
  switch (command) {
    case kCmdUndo: field.Do([](auto* edit) { edit->undo(); }); break;
    case kCmdCut: field.Do([](auto* edit) { edit->cut(); }); break;
    case kCmdCopy: field.Do([](auto* edit) { edit->copy(); }); break;
    case kCmdPaste: field.Do([](auto* edit) { edit->paste(); }); break;
    default: return false;
  }
  return true;
}

}  // namespace kiv::edit
