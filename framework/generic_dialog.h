#pragma once
// The program's dialogs.
//
// CTemplateDialog is a dialog built from a template of the Language library: the
// template's controls are moved into it, so that every control is found by its numeric id
// and the dialog's own painting and key handling apply. It offers what each dialog needs:
// initialisation before the first showing, the data exchange between members and controls
// with its checks, OK/Cancel handling and the modal run (through kiv::MessageService, so
// that tests can drive it).
//
// CGenericDialog adds the help id (the template id unless changed), the Help button and F1
// help, the help hit test, painting a bitmap at an item, and the hook through which the
// communication dialogs receive finished device operations.
//
// Also the small shared routines JoinPath and DrawStretchedBitmap (FormatDouble and
// ReplaceAll are in core/number_text.h).

#include <QDialog>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>

class QPainter;
class CTemplateDialog;

namespace kiv {
class LanguageLibrary;
}

// Dialog results and the ids of the standard buttons.
namespace dlg {
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdHelp = 57670;  // the "&Help" button, also the help command
constexpr uint32_t kHelpIdBase = 0x20000;
}  // namespace dlg

// One data exchange between a dialog's members and its controls. When saving, the first
// failing check shows its message, puts the focus on the control and stops the exchange.
class CDataExchange {
 public:
  CDataExchange(CTemplateDialog& dialog, bool saveAndValidate)
      : dialog_(dialog), save_(saveAndValidate) {}

  bool Saving() const { return save_; }
  bool Failed() const { return failed_; }

  // Text of an edit, label, combo box or button; std::string holds Windows-1252 bytes.
  void Text(int ctrlId, QString& value);
  void Text(int ctrlId, std::string& value);
  // A check box: 0 or 1.
  void Check(int ctrlId, uint32_t& value);
  // A whole number in an edit, within min..max when saving ("Please enter an integer."
  // 61712, "Please enter an integer between %1 and %2." 61714).
  void Number(int ctrlId, uint32_t& value, uint32_t min, uint32_t max);
  // When saving: the text may hold at most maxChars characters ("Please enter no more
  // than %1 characters." 61716). Also limits what the control accepts.
  void MaxChars(int ctrlId, const QString& value, int maxChars);
  void MaxChars(int ctrlId, const std::string& value, int maxChars);

  // Marks the exchange failed with that message (exclamation icon) and the focus on the
  // control.
  void Fail(int ctrlId, const QString& message, unsigned helpId);

 private:
  QWidget* Control(int ctrlId) const;

  CTemplateDialog& dialog_;
  bool save_;
  bool failed_ = false;
};

class CTemplateDialog : public QDialog {
  Q_OBJECT

 public:
  // Builds template templateId of the current Language library. A template that cannot
  // be built leaves an empty dialog whose modal run answers -1.
  explicit CTemplateDialog(uint32_t templateId, QWidget* parent = nullptr);
  ~CTemplateDialog() override;

  uint32_t TemplateId() const { return templateId_; }
  bool IsBuilt() const { return built_; }
  // Why the template could not be built.
  const QString& BuildError() const { return buildError_; }

  // Initialises (once) and runs the dialog modally: the code it ended with, -1 when it
  // could not be shown.
  virtual int DoModal();
  // Runs the initialisation unless it ran already; false when it failed.
  bool EnsureInitialized();
  bool IsInitialized() const { return initialized_; }

  // The control with that id; nullptr when the template has none.
  QWidget* Control(int ctrlId) const;
  template <typename T>
  T* Control(int ctrlId) const {
    return qobject_cast<T*>(Control(ctrlId));
  }

  // Exchanges every member with its control: to the controls (false) or back with the
  // checks (true). False when a check failed.
  bool UpdateData(bool saveAndValidate = true);

  // The standard buttons.
  virtual void OnOK();
  virtual void OnCancel();
  // Ends the modal run with that code.
  void EndDialog(int code);
  // A button of the template was pressed (every button with an id, check boxes too).
  virtual void OnButton(int ctrlId);

  // Message box over this dialog, through the message service.
  int Message(const QString& text, unsigned style, unsigned helpId);
  int Message(unsigned stringId, unsigned style);

  // A text of the Language library.
  static QString String(uint32_t id);

  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }
  // Opening a top-level dialog (after its initialisation) gives its first control the focus;
  // an edit there has its whole text selected, so that typing replaces it.
  void setVisible(bool visible) override;

 protected:
  // The framework's initialisation: the members to the controls. Answers true.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange& /*dx*/) {}
  void showEvent(QShowEvent* event) override;

 private:
  void Adopt(QWidget* form);

  uint32_t templateId_;
  bool built_ = false;
  bool initialized_ = false;
  QString buildError_;
};

class CGenericDialog : public CTemplateDialog {
  Q_OBJECT

 public:
  // The help id starts as the template id.
  explicit CGenericDialog(uint32_t templateId, QWidget* parent = nullptr);

  uint32_t HelpId() const { return helpId_; }
  void SetHelpId(uint32_t id) { helpId_ = id; }

  // A finished operation of a device object (parameter id, status word); the
  // communication dialogs override it.
  virtual void OnOperationComplete(uint16_t /*parameterId*/, uint16_t /*status*/) {}

  // "&Help": help context 0x20000 + help id.
  virtual void OnHelp();
  // F1, with the command id of the request: 57670 itself answers false; otherwise the
  // focused control's id (0: false; above 0xFFFF: the help id) gives context 0x20000 +
  // id, and true.
  bool OnCommandHelp(uint32_t requestCommand = 0);
  // The help id for a point of the dialog (dialog coordinates): the id of the control
  // under it, else 0x20000 + help id.
  uint32_t OnHelpHitTest(const QPoint& point) const;

  // Paints bitmap bitmapId at its own size at the top-left corner of control itemId;
  // answers the covered rectangle, empty when the bitmap or the control is missing.
  QRect PaintBitmapAtItem(QPainter& painter, int itemId, uint32_t bitmapId) const;

  void OnButton(int ctrlId) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  uint32_t helpId_;
};

// Asks the program's help for a help id (kiv::help::RequestHelp: the main frame's help
// table decides the page).
void AskHelp(uint32_t helpId);

// Joins a folder and a file name with one '/': leading '/' of the name are removed; a
// folder that is not empty and does not end in '/' gets one.
std::string JoinPath(const std::string& folder, const std::string& fileName);

// Draws bitmap bitmapId of the current Language library stretched to width x height
// (both taken from the bitmap when either is 0). Placement 0: (x, y) is the top-left
// corner; 1: its centre; 2: its top-right corner; any other placement draws nothing.
// False only when the bitmap cannot be loaded.
bool DrawStretchedBitmap(QPainter& painter, uint32_t bitmapId, int x, int y, int width, int height,
                         int placement);
