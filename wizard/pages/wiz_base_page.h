#pragma once
// The base of every page of the flow-compensation wizard, and its binding rows.
//
// A binding row (CParmBinding) ties one control of a page to one parameter of the device
// object: on activation the control shows the parameter's value, on leaving the page the
// control's text is stored back into the parameter in set-and-commit mode (checked and kept
// in the device object, never sent to the transmitter by itself); a refused value is
// reported with the parameter's limits or as no valid selection and keeps the page. A
// control is enabled only while its parameter is writable, and a units label shows the
// parameter's units.
//
// CWizBasePage adds what the pages share: the navigation hooks the wizard sheet calls
// (activation, leaving, Next, Back, Finish), the result lines and the download step of the
// result pages, printing of the results, and the right-click units menu of bound controls.
// Every device access goes through the device object's id-based wrappers with the wizard's
// caller tag.

#include <QMenu>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "framework/controls/display_controls.h"
#include "framework/generic_dialog.h"
#include "core/exceptions.h"

class CDevObj;
class CGraph;
class CWizSheet;
class CWizBasePage;
class QMenu;
class QPainter;

namespace wizard {
// The caller tag of every read and write the wizard makes.
inline constexpr uint16_t kCallerTag = 39;
// Units codes handed to the synchronous wrappers.
inline constexpr int16_t kUnitsDegF = 14;
inline constexpr int16_t kUnitsInch = 60;
// The "no parameter" id of a binding row.
inline constexpr int16_t kNoParameter = 705;
// Wizard buttons (the framework's flags).
inline constexpr unsigned kButtonBack = 1;
inline constexpr unsigned kButtonNext = 2;
inline constexpr unsigned kButtonFinish = 4;
// Controls every page may have.
inline constexpr int kBanner = 1876;
inline constexpr int kProgressBar = 1940;
// The units menu (its items: cards/units_popup.h).
inline constexpr uint32_t kUnitsMenu = 365;

// Strings the pages compare with or write.
namespace str {
inline constexpr unsigned kUnknown = 11;
inline constexpr unsigned kStandard = 34751;
inline constexpr unsigned kDynamicCorrections = 34752;
inline constexpr unsigned kSteam = 34754;
inline constexpr unsigned kGas = 34755;
inline constexpr unsigned kLiquid = 34756;
inline constexpr unsigned kActualVolume = 34758;
inline constexpr unsigned kMass = 34759;
inline constexpr unsigned kStandardVolume = 34760;
inline constexpr unsigned kOff = 34048;
inline constexpr unsigned kOn = 34049;
inline constexpr unsigned kOutOfRange = 34950;
inline constexpr unsigned kNotValidSelection = 34951;
inline constexpr unsigned kPrintDocument = 34940;
}  // namespace str

// Unit conversions of the computation pages. The unit text and each candidate are
// compared lower-cased; an unknown unit throws a CUnitException naming it.
double ConvertTemperatureToF(const std::string& unit, double value);
double ConvertDensityToLbFt3(const std::string& unit, double value);
double ConvertViscosityToCp(const std::string& unit, double value);
double ConvertLengthToInches(const std::string& unit, double value);
// From the unit named by string sourceUnitId to the unit text targetUnit.
double ConvertLength(unsigned sourceUnitId, const std::string& targetUnit, double value);
// The value printed with "%.5g" and read back.
double RoundTo5Digits(double value);
// True for the languages that write a decimal point (CDevObj::UsesDotDecimal).
bool UsesDecimalPoint(int languageCode);
// FormatDouble with "." turned into "," for a decimal-comma language.
std::string FormatLocal(double value, int decimals, int languageCode);

// One printed field of the results: device position (600 dpi units) and text.
struct PrintField {
  int x = 0;
  int y = 0;
  std::string text;
  bool operator==(const PrintField&) const = default;
};
// The results text cut into lines (runs of CR and LF) and fields (runs of TAB): field k of
// line n at x = 400 + 2200 k, y = 600 + 120 n. Empty lines and fields are dropped.
std::vector<PrintField> LayOutPrintFields(const std::string& text);
// Draws the fields with their top-left corner at their position.
void PaintPrintFields(QPainter& painter, const std::vector<PrintField>& fields);
}  // namespace wizard

// An unknown unit text of a table: "Unknown <kind> unit: '<unit>'".
class CUnitException : public CExceptionBase {
 public:
  explicit CUnitException(std::string message) : CExceptionBase(std::move(message)) {}
  const char* ClassName() const override { return "CUnitException"; }
};

// A control or document the wizard needs is missing.
class CWizResourceException : public CExceptionBase {
 public:
  explicit CWizResourceException(std::string message) : CExceptionBase(std::move(message)) {}
  const char* ClassName() const override { return "CResourceException"; }
};

enum BindingKind : int16_t { BIND_EDIT = 0, BIND_COMBO = 1, BIND_CHECK = 2, BIND_RADIO = 3 };

// The constant part of a binding row, as the pages' tables give it.
struct ParmBindingRow {
  uint16_t controlId;
  int16_t parameterId;   // 705: none (the control stays disabled)
  uint16_t unitsLabelId;  // 0: no units label
  BindingKind kind;
};

class CParmBinding {
 public:
  explicit CParmBinding(const ParmBindingRow& row) : row_(row) {}

  void Attach(CWizBasePage* page, CDevObj* device);
  // Enable state, choices, the cached value text, the units label.
  void Load();
  // False (control focused and selected, message shown) when the device object refuses
  // the control's text. A missing, hidden or disabled control stores nothing.
  bool Store();
  void UpdateEnable();
  bool IsWritable() const;
  void FillChoices();
  std::string GetControlText() const;
  void SelectControl();
  void UpdateUnitsLabel();
  uint16_t GetUnitsId() const;
  void GetLimits(double& low, double& high) const;
  void ShowInvalidMessage();

  uint16_t ControlId() const { return row_.controlId; }
  int16_t ParameterId() const { return row_.parameterId; }
  BindingKind Kind() const { return row_.kind; }
  // Radio rows: companions enabled with the control, the index and its copy.
  std::vector<int> companions;
  int16_t radioIndex = 0;
  int16_t previousRadioIndex = 0;

 private:
  QWidget* Control() const;
  QWidget* RequireControl() const;
  void SetControlText(const std::string& text);

  ParmBindingRow row_;
  CWizBasePage* page_ = nullptr;
  CDevObj* device_ = nullptr;
};

class CWizBasePage : public CGenericDialog {
  Q_OBJECT

 public:
  CWizBasePage(uint32_t templateId, CDevObj* device, QWidget* parent = nullptr);
  ~CWizBasePage() override;

  void SetBindings(const ParmBindingRow* rows, int count);
  void SetSheet(CWizSheet* sheet) { sheet_ = sheet; }
  CWizSheet* Sheet() const { return sheet_; }
  CDevObj* Device() const { return device_; }
  int LanguageCode() const { return languageCode_; }
  int ProgressPosition() const { return progressPosition_; }
  bool SkipValidation() const { return skipValidation_; }
  std::vector<CParmBinding>& Bindings() { return bindings_; }
  const kiv::display::CControlHost& HostedControls() const { return hosted_; }

  // --- What the sheet calls -------------------------------------------------------------
  // Activation: the wizard buttons, then the controls reloaded (except on the first
  // activation, whose initialisation has just loaded them). False refuses it.
  virtual bool OnSetActive();
  // Leaving: without the skip flag the controls are stored; false keeps the page.
  virtual bool OnKillActive();
  // The template id of the page to show, 0 for the neighbour, -1 to stay.
  virtual int OnWizardNext() { return 0; }
  virtual int OnWizardBack() { return 0; }
  // True closes the wizard.
  virtual bool OnWizardFinish() { return true; }
  // The sheet stayed on this page because the next page refused to be shown.
  virtual void OnResumed() {}
  virtual void OnDeviceNotify(uint16_t /*parameterId*/, uint16_t /*status*/, uint16_t /*callerTag*/) {}

  // --- Shared services ----------------------------------------------------------------
  bool IsOnline() const;
  // Throws CParmException when the status cannot be had.
  bool IsAvailable(uint16_t id) const;
  std::string GetUnitsText(uint16_t id) const;
  // name TAB value blank units CR LF.
  std::string FormatResultLine(uint16_t id) const;
  std::string FormatResultLineWithUnits(uint16_t id, unsigned unitsStringId) const;
  // Copies the value text of source into destination (both waited for), then advances
  // the progress bar by 10.
  void DownloadStep(uint16_t destination, uint16_t source);
  // Closes the PV monitors of the device document's view; false when one refuses.
  bool CloseMonitors() const;
  // The print dialog, then the results text on one page.
  void PrintText(const std::string& text);
  // The units menu of a row; false when there is none to show.
  bool ShowOptionMenu(QPoint globalPos, int rowIndex);
  QMenu* OptionMenu() const { return optionMenu_; }
  // A right-button press on a bound control (what the page's event filter does); true
  // when it was consumed.
  bool OnRightButton(QWidget* control, QPoint globalPos);

  // Value-text test (cached read, tag 0): the text equals string stringId exactly.
  bool Is(uint16_t id, unsigned stringId) const;
  std::string ReadText(uint16_t id, int16_t units = 0) const;
  double ReadNumber(uint16_t id, int16_t units = 0) const;
  void WriteText(uint16_t id, const std::string& text, int16_t units = 0) const;
  void WriteNumber(uint16_t id, double value, int16_t units = 0) const;
  void WriteChoice(uint16_t id, int16_t choice) const;
  // A resource string (Windows-1252).
  static std::string Str(unsigned id);
  // The window text of a control as Windows-1252; "" when it is missing.
  std::string ControlText(int ctrlId) const;
  void SetControlText(int ctrlId, const std::string& text);
  // Shows the pick point of the page's graph: its texts into x and y (with decimal commas
  // where the language writes them), then into the controls.
  void ShowPickpoint(const CGraph& graph, std::string& x, std::string& y);

  // Reports an exception the handlers catch: the program's own, a matrix or unit text,
  // or any other standard exception.
  static void ReportCurrentException();
  // Runs body; an exception is reported and answers fallback.
  template <typename F, typename R>
  static R Guarded(F&& body, R fallback) {
    try {
      return body();
    } catch (...) {
      ReportCurrentException();
      return fallback;
    }
  }

  // The exchange of the binding rows (and of the page's own members, ExchangeOwn); false
  // when a row refused its control's text. Hides the dialog's exchange so that a refused
  // row fails it without a message of its own.
  bool UpdateData(bool saveAndValidate = true);

  void OnOK() override {}
  void OnCancel() override;

  // Help. F1 asks for the help context of the control that has the focus: its control id
  // (the page's template id when no control of the page has it); the Help button asks for
  // the page's template id. Both are the ids as they are, without the dialogs' help base.
  void OnHelp() override;
  void OnHelpInfo(int controlId);
  // Where help contexts go (tests replace it); by default the application's help.
  using HelpSink = std::function<void(uint32_t context)>;
  static HelpSink SetHelpSink(HelpSink sink);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool OnInitDialog() override;
  // The binding rows in table order, then ExchangeOwn; an exception ends it as a success.
  void DoDataExchange(CDataExchange& dx) override;
  // The page's members beside the rows.
  virtual void ExchangeOwn(CDataExchange& /*dx*/) {}
  // The framework's activation: reloads the controls unless this is the first one.
  bool ActivatePage();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Posts the wizard buttons to the sheet.
  void SetWizardButtons(unsigned flags);
  // Next with the controls saved first: -1 when that fails, else decide()'s answer (an
  // exception is reported and answers -1).
  template <typename F>
  int SaveThen(F&& decide) {
    if (!UpdateData(true)) return -1;
    return Guarded([&]() -> int { return decide(); }, -1);
  }
  // Back that leaves without storing: the skip flag, then target() (-1 on an exception).
  template <typename F>
  int SkipThen(F&& target) {
    skipValidation_ = true;
    const int result = Guarded([&]() -> int { return target(); }, -1);
    if (result == -1) skipValidation_ = false;
    return result;
  }
  void SetSkipValidation(bool skip) { skipValidation_ = skip; }
  void SetProgressPosition(int position) { progressPosition_ = position; }

  CDevObj* device_;

 private:
  std::vector<CParmBinding> bindings_;
  CWizSheet* sheet_ = nullptr;
  kiv::display::CControlHost hosted_;
  QPointer<QMenu> optionMenu_;
  int progressPosition_ = 0;
  int languageCode_ = 14;
  bool skipValidation_ = false;
  bool exchangeFailed_ = false;
  bool activatedBefore_ = false;
};
