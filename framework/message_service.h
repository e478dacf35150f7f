#pragma once
// The one way the program shows message boxes and runs modal dialogs. Normally a message
// box is a QMessageBox and a modal dialog runs its own event loop. While a script is in
// force (tests), nothing waits on a loop: message boxes are answered from a queue and
// recorded, and each modal dialog is handed to the next scripted step, which types into it
// and presses its buttons; the dialog's result is whatever it ended with.

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace kiv {

class MessageService {
 public:
  // Answer of a dialog that could not be shown (and of a scripted step that left the
  // dialog open).
  static constexpr int kNotShown = -1;

  // Shows a message box (style and answers as in core/host.h: mb::k*) with that caption;
  // answers the button pressed.
  static int MessageBox(QWidget* parent, const QString& caption, const QString& text, unsigned style,
                        unsigned helpId);
  // Runs a dialog modally; answers the code it ended with (QDialog::done), or kNotShown.
  static int RunModal(QDialog& dialog);
  // An audible warning.
  static void Beep();

  // A scripted modal dialog step: acts on the shown dialog (types, presses buttons).
  using DialogStep = std::function<void(QDialog& dialog)>;
  struct ShownMessage {
    QString text;
    unsigned style = 0;
    unsigned helpId = 0;
  };

  // A script replacing the real message boxes and modal loops for its lifetime. Only one
  // is in force at a time; scripts do not nest.
  class Script {
   public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Answers of successive message boxes; when empty the default button's (Enter): OK, or
    // Yes for Yes/No styles, the second button with mb::kDefaultButton2.
    std::deque<int> answers;
    // Steps for successive modal dialogs; when empty a dialog is cancelled (reject()).
    std::deque<DialogStep> steps;
    // Called with each message box while it is open, after its answer is taken from
    // `answers` and before it is given: what runs meanwhile (a real box runs the event
    // loop, so timers go on firing).
    std::function<void(const ShownMessage&)> whileOpen;

    std::vector<ShownMessage> messages;
    // The window titles (or object names when untitled) of the dialogs run, in order.
    std::vector<QString> dialogs;
    int beeps = 0;

    // The texts of the messages shown, in order.
    std::vector<QString> MessageTexts() const;
  };

  // The script in force, or nullptr.
  static Script* CurrentScript();
};

}  // namespace kiv
