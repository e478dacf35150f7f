/*
 * Provides the wizard's unit conversions, locale-aware number text and print layout, and the base
 * page whose parameter bindings tie dialog controls to device parameters. Each CParmBinding loads
 * one parameter's text into its control, fills choices, sets the enabled state and refreshes a
 * units label, and on save writes the control text back and reports invalid entries. CWizBasePage
 * holds the bindings, attaches them in OnInitDialog, and runs them in DoDataExchange before the
 * page's own ExchangeOwn. Right-clicking a bound control first stores the page and then opens a
 * units menu, and F1 opens help for the focused control. The read and write helpers all pass
 * kCallerTag to the device object's related-parameter calls.
 */
#include "wizard/pages/wiz_base_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QRadioButton>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "framework/message_service.h"
#include "framework/print_support.h"
#include "cards/card_host.h"
#include "cards/units_popup.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/stringx.h"
#include "framework/controls/graph_wrapper.h"
#include "framework/dialog_template.h"
#include "framework/language_library.h"
#include "framework/menu_builder.h"
#include "framework/text_codec.h"
#include "wizard/pages/wiz_sheet.h"

namespace wizard {
namespace {

// Casts to unsigned char before calling tolower, because passing a negative char value to tolower
// is undefined.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Both sides are lowered, so the match ignores case. The string is loaded again on every call.
bool UnitIs(const std::string& lowered, unsigned stringId) { return lowered == Lower(Host().LoadString(stringId)); }

// Being noreturn lets each converter end in this call without a return statement.
[[noreturn]] void UnknownUnit(const char* kind, const std::string& unit) {
  throw CUnitException(std::string("Unknown ") + kind + " unit: '" + unit + "'");
}

// toInches turns one of this unit into inches and fromInches turns one inch into this unit, so
// each pair are reciprocals. For example, 2 of entry 32713 is 2 × 39.370 = 78.74 inches.
struct LengthUnit {
  unsigned id;
  double toInches;
  double fromInches;
};
// The first entry's factors of 1.0 make it the unit that needs no scaling. Both length conversions
// scan this table and use the first id whose string matches.
constexpr LengthUnit kLengthUnits[] = {
    {32716, 1.0, 1.0},
    {32713, 39.37007874015748, 0.0254},
    {32714, 0.39370078740157477, 2.54},
    {32715, 0.03937007874015748, 25.4},
    {32717, 12.0, 0.08333333333333333},
};

}  // namespace

// Picks the formula by the unit text, ignoring case. The 144 branch maps 373 to (100) × 1.8 + 32 =
// 212, the 146 branch maps 500 to 40.33, and the 142 branch maps 100 to 212. Any other text throws
// CUnitException.
double ConvertTemperatureToF(const std::string& unit, double value) {
  const std::string u = Lower(unit);
  if (UnitIs(u, 143)) return value;
  if (UnitIs(u, 144)) return (value - 273) * 1.8 + 32;
  if (UnitIs(u, 146)) return value - 459.67;
  if (UnitIs(u, 142)) return value * 1.8 + 32;
  UnknownUnit("temperature", unit);
}

// Divides by the matched factor. With the 16.018… entry, 32 gives about 1.998, and with the
// 0.016018… entries, 1000 gives about 62.43.
double ConvertDensityToLbFt3(const std::string& unit, double value) {
  struct Factor {
    unsigned id;
    double factor;
  };
  static constexpr Factor kFactors[] = {
      {32721, 1.0},
      {32718, 0.016018463373997247},
      {32719, 0.016018463373997247},
      {32720, 16.018463373997246},
      {32722, 0.13368055555555558},
      {32723, 0.0160206101364217},
      {32724, 0.016034304189408734},
      {32725, 0.016047318833688373},
      {32726, 0.016032929909371257},
  };
  const std::string u = Lower(unit);
  for (const Factor& f : kFactors) {
    if (UnitIs(u, f.id)) return value / f.factor;
  }
  UnknownUnit("density", unit);
}

// Entry 145 scales by 1488.19 and 32759 by 100, so 2 becomes 200. The two other known ids pass the
// value through unchanged.
double ConvertViscosityToCp(const std::string& unit, double value) {
  const std::string u = Lower(unit);
  if (UnitIs(u, 145)) return value * 1488.1889763779527;
  if (UnitIs(u, 32759)) return value * 100;
  if (UnitIs(u, 32756)) return value;
  if (UnitIs(u, 32710)) return value;
  UnknownUnit("viscosity", unit);
}

double ConvertLengthToInches(const std::string& unit, double value) {
  const std::string u = Lower(unit);
  for (const LengthUnit& l : kLengthUnits) {
    if (UnitIs(u, l.id)) return value * l.toInches;
  }
  UnknownUnit("length", unit);
}

// The source is given as a string id and the target as text, and the value goes through inches.
// Source 32715 with 254 gives 10 inches, and target 32714 then gives 10 × 2.54 = 25.4. An unknown
// source or target text throws.
double ConvertLength(unsigned sourceUnitId, const std::string& targetUnit, double value) {
  const double inches = ConvertLengthToInches(Host().LoadString(sourceUnitId), value);
  const std::string u = Lower(targetUnit);
  for (const LengthUnit& l : kLengthUnits) {
    if (UnitIs(u, l.id)) return inches * l.fromInches;
  }
  UnknownUnit("length", targetUnit);
}

double RoundTo5Digits(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5g", value);
  return std::strtod(text, nullptr);
}

bool UsesDecimalPoint(int languageCode) { return CDevObj::UsesDotDecimal(languageCode); }

// Every '.' in the formatted text becomes ',' for languages that do not use a decimal point.
std::string FormatLocal(double value, int decimals, int languageCode) {
  std::string text = FormatDouble(value, decimals);
  if (!UsesDecimalPoint(languageCode)) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// Splits the text into lines on CR/LF and each line into fields on tabs. Field k of line n goes at
// x = 400 + 2200k, y = 600 + 120n, so the third field of the second line lands at (4800, 720).
// Each loop stops at the first empty token it gets.
std::vector<PrintField> LayOutPrintFields(const std::string& text) {
  std::vector<PrintField> fields;
  CStringX rest(text);
  for (int n = 0;; ++n) {
    CStringX line = rest.NextToken("\r\n");
    if (line.IsEmpty()) break;
    for (int k = 0;; ++k) {
      CStringX field = line.NextToken("\t");
      if (field.IsEmpty()) break;
      fields.push_back({400 + 2200 * k, 600 + 120 * n, field.Str()});
    }
  }
  return fields;
}

// drawText places the baseline at the given point, so the ascent is added to make field.y the top
// of the text.
void PaintPrintFields(QPainter& painter, const std::vector<PrintField>& fields) {
  const int ascent = painter.fontMetrics().ascent();
  for (const PrintField& field : fields) {
    painter.drawText(QPoint(field.x, field.y + ascent), FromWindows1252(field.text));
  }
}

}  // namespace wizard

using namespace wizard;

namespace {

// Replaces "%1" and "%2" once each.
std::string Fill(std::string text, const std::string& first, const std::string& second) {
  // Only the first occurrence of each placeholder is replaced. A text without the placeholder
  // comes back unchanged.
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// The source name that every CParmException thrown in this file carries.
ExceptionSource Thrower() { return ExceptionSource::Named("CWizBasePage"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// CParmBinding

void CParmBinding::Attach(CWizBasePage* page, CDevObj* device) {
  // Until Attach runs, Control returns null and the other members have no device to use.
  page_ = page;
  device_ = device;
}

QWidget* CParmBinding::Control() const { return page_ ? page_->Control(row_.controlId) : nullptr; }

// Turns a missing control into a CWizResourceException that names the control id.
QWidget* CParmBinding::RequireControl() const {
  QWidget* control = Control();
  if (!control) throw CWizResourceException("Missing dialog control " + std::to_string(row_.controlId));
  return control;
}

// A row with no parameter, or a binding with no device, counts as not writable.
bool CParmBinding::IsWritable() const {
  return row_.parameterId != kNoParameter && device_ && device_->IsWritable(static_cast<uint16_t>(row_.parameterId));
}

// (!disabled) == wanted means the state already matches, so nothing changes. For a radio row, each
// companion control found is switched along with it, in reverse list order.
void CParmBinding::UpdateEnable() {
  QWidget* control = RequireControl();
  const bool wanted = IsWritable();
  if (!control->testAttribute(Qt::WA_Disabled) == wanted) return;
  control->setEnabled(wanted);
  if (row_.kind == BIND_RADIO) {
    for (auto it = companions.rbegin(); it != companions.rend(); ++it) {
      if (QWidget* companion = page_->Control(*it)) companion->setEnabled(wanted);
    }
  }
}

// A parameter that does not exist throws even when the control is not a combo box. A non-combo
// control is then left untouched.
void CParmBinding::FillChoices() {
  auto* combo = qobject_cast<QComboBox*>(RequireControl());
  std::vector<std::string> texts;
  if (device_->GetParameterChoiceTexts(static_cast<uint16_t>(row_.parameterId), texts) == CDevObj::kNoSuchParameter) {
    throw CParmException(Thrower(), device_, static_cast<uint16_t>(row_.parameterId));
  }
  if (!combo) return;
  combo->clear();
  for (const std::string& text : texts) combo->addItem(FromWindows1252(text));
  // A sorted list shows its entries in alphabetical order, whatever order they came in.
  if (combo->property("sorted").toBool()) combo->model()->sort(0);
  // Ends with no selection, so Load's own matching decides which entry is shown.
  combo->setCurrentIndex(-1);
}

// A non-editable combo box changes only when an entry matches the text exactly; otherwise it keeps
// its selection. Other control types are left as they are.
void CParmBinding::SetControlText(const std::string& text) {
  QWidget* control = RequireControl();
  const QString value = FromWindows1252(text);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->isEditable()) {
      combo->setEditText(value);
    } else if (const int index = combo->findText(value, Qt::MatchExactly); index >= 0) {
      combo->setCurrentIndex(index);
    }
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(value);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
    text->setPlainText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(value);
  }
}

// Order matters: the enabled state and choices are set first, then the value, then the units
// label. A failed read shows the "unknown" string instead of the value.
void CParmBinding::Load() {
  UpdateEnable();
  if (row_.kind == BIND_COMBO) FillChoices();
  std::string text;
  if (device_->ReadParameterText(static_cast<uint16_t>(row_.parameterId), text, 0, kCallerTag) != 0) {
    text = CWizBasePage::Str(str::kUnknown);
  }
  QWidget* control = RequireControl();
  switch (row_.kind) {
    case BIND_CHECK: {
      auto* box = qobject_cast<QAbstractButton*>(control);
      // The check state follows whether the text equals the loaded "on" string, which is the same
      // string GetControlText returns for a checked box.
      const bool checked = text == CWizBasePage::Str(str::kOn);
      if (box && box->isChecked() != checked) box->setChecked(checked);
      break;
    }
    case BIND_COMBO: {
      auto* combo = qobject_cast<QComboBox*>(control);
      if (!combo) break;
      const QString value = FromWindows1252(text);
      int found = -1;
      for (int i = 0; i < combo->count(); ++i) {
        // The first entry that starts with the device text wins, ignoring case, so "abc" selects
        // "Abc def".
        if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
          found = i;
          break;
        }
      }
      // An index of -1 clears the selection. An editable box then shows the device text as typed
      // text.
      combo->setCurrentIndex(found);
      if (found < 0 && combo->isEditable()) combo->setEditText(value);
      break;
    }
    case BIND_RADIO: {
      // The radio exchange: the button at the radio index of the group is checked.
      if (auto* radio = qobject_cast<QRadioButton*>(control)) radio->setChecked(radioIndex == 0);
      break;
    }
    default: SetControlText(text); break;
  }
  UpdateUnitsLabel();
}

// Turns the control's state back into device text. A check box maps to the same on/off strings
// that Load compares against.
std::string CParmBinding::GetControlText() const {
  QWidget* control = RequireControl();
  if (row_.kind == BIND_CHECK) {
    auto* box = qobject_cast<QAbstractButton*>(control);
    return CWizBasePage::Str(box && box->isChecked() ? str::kOn : str::kOff);
  }
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // An editable box shows the selected entry in its edit field, or what was typed.
    if (combo->isEditable()) return ToWindows1252(combo->currentText());
    // A non-editable box with no selection yields an empty string, and Store writes that string.
    return combo->currentIndex() >= 0 ? ToWindows1252(combo->itemText(combo->currentIndex())) : std::string();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return ToWindows1252(edit->text());
  if (auto* label = qobject_cast<QLabel*>(control)) return ToWindows1252(label->text());
  if (auto* text = qobject_cast<QPlainTextEdit*>(control)) return ToWindows1252(text->toPlainText());
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return ToWindows1252(button->text());
  return {};
}

void CParmBinding::SelectControl() { kiv::DialogTemplate::FocusControl(RequireControl()); }

// A result of 0 means no units: there is no device, the lookup failed, or the parameter has no
// units parameter.
uint16_t CParmBinding::GetUnitsId() const {
  uint16_t unitsId = 0;
  if (!device_ || device_->GetUnitsParameterId(static_cast<uint16_t>(row_.parameterId), unitsId) != 0) return 0;
  return unitsId;
}

void CParmBinding::UpdateUnitsLabel() {
  // A units label id of 0 means the row has no units label.
  if (row_.unitsLabelId == 0) return;
  QWidget* widget = page_->Control(row_.unitsLabelId);
  if (!widget) throw CWizResourceException("Missing dialog control " + std::to_string(row_.unitsLabelId));
  const uint16_t unitsId = GetUnitsId();
  // A parameter without a units parameter keeps the label as it is.
  if (unitsId == 0) return;
  std::string units;
  // The read status is not checked. setText runs only when the text actually differs.
  device_->ReadThroughRelated(unitsId, units, kCallerTag, 0);
  auto* label = qobject_cast<QLabel*>(widget);
  const QString text = FromWindows1252(units);
  if (label && label->text() != text) label->setText(text);
}

// Throws when the parameter is missing or reports fewer than two limits. The first two values are
// taken as low and high.
void CParmBinding::GetLimits(double& low, double& high) const {
  std::vector<double> limits;
  if (device_->GetParameterLimits(static_cast<uint16_t>(row_.parameterId), limits) == CDevObj::kNoSuchParameter ||
      limits.size() < 2) {
    throw CParmException(Thrower(), device_, static_cast<uint16_t>(row_.parameterId));
  }
  low = limits[0];
  high = limits[1];
}

// Selection-type rows get a generic message. Other rows show their limits formatted to 4 decimals,
// and a GetLimits failure propagates out as an exception. The help id matches the string id of the
// message shown.
void CParmBinding::ShowInvalidMessage() {
  std::string name;
  device_->GetParameterName(static_cast<uint16_t>(row_.parameterId), name);
  std::string message;
  unsigned helpId = str::kNotValidSelection;
  if (row_.kind == BIND_COMBO || row_.kind == BIND_CHECK) {
    message = name + ": " + CWizBasePage::Str(str::kNotValidSelection);
  } else {
    double low = 0, high = 0;
    GetLimits(low, high);
    message = name + ": " + Fill(CWizBasePage::Str(str::kOutOfRange), FormatDouble(low, 4), FormatDouble(high, 4));
    helpId = str::kOutOfRange;
  }
  page_->Message(FromWindows1252(message), mb::kOk, helpId);
}

// Missing, hidden or disabled controls are skipped and count as success, so their parameters are
// never written. A rejected write puts the focus on the control, shows the message and returns
// false.
bool CParmBinding::Store() {
  QWidget* control = Control();
  if (!control || control->isHidden() || control->testAttribute(Qt::WA_Disabled)) return true;
  const std::string text = GetControlText();
  previousRadioIndex = radioIndex;
  const DeviceResult result =
      device_->WriteParameterText(static_cast<uint16_t>(row_.parameterId), text, 1, kCallerTag);
  if (result != 0) {
    SelectControl();
    ShowInvalidMessage();
    return false;
  }
  // The polls report the finished set operations.
  for (int i = 0; i < 4; ++i) device_->Poll();
  return true;
}

// ---------------------------------------------------------------------------------------
// CWizBasePage

CWizBasePage::CWizBasePage(uint32_t templateId, CDevObj* device, QWidget* parent)
    : CGenericDialog(templateId, parent), device_(device), languageCode_(Host().LanguageCode()) {
  // A page is a part of the sheet, not a window of its own.
  setWindowFlags(Qt::Widget);
}

// Deletes the page's units popup, if it has one, and clears hosted_.
CWizBasePage::~CWizBasePage() {
  if (optionMenu_) delete optionMenu_;
  hosted_.Clear();
}

// Copies each row into a new binding. Bindings added after OnInitDialog are never attached or
// given event filters.
void CWizBasePage::SetBindings(const ParmBindingRow* rows, int count) {
  bindings_.clear();
  for (int i = 0; i < count; ++i) bindings_.emplace_back(rows[i]);
}

// Each control is attached to its binding and filtered for right clicks before the base
// initialization runs.
bool CWizBasePage::OnInitDialog() {
  hosted_.Create(this);
  for (CParmBinding& binding : bindings_) {
    binding.Attach(this, device_);
    if (QWidget* control = Control(binding.ControlId())) {
      control->installEventFilter(this);
      // A combo box's own edit field takes the clicks on an editable box.
      if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        combo->lineEdit()->installEventFilter(this);
      }
    }
  }
  return CGenericDialog::OnInitDialog();
}

// exchangeFailed_ is reset before the exchange and set only by a failing Store. A failed Store
// therefore makes the result false even when the base reports success. A caught exception does not
// set it.
bool CWizBasePage::UpdateData(bool saveAndValidate) {
  exchangeFailed_ = false;
  const bool ok = CTemplateDialog::UpdateData(saveAndValidate);
  return ok && !exchangeFailed_;
}

// When saving, the loop stops at the first binding that fails and ExchangeOwn is skipped. When
// loading, every binding loads.
void CWizBasePage::DoDataExchange(CDataExchange& dx) {
  try {
    for (CParmBinding& binding : bindings_) {
      if (dx.Saving()) {
        if (!binding.Store()) {
          exchangeFailed_ = true;
          return;
        }
      } else {
        binding.Load();
      }
    }
    ExchangeOwn(dx);
  } catch (...) {
    // A failure of the device object or a missing control ends the exchange as if it had
    // succeeded, once it has been reported.
    ReportCurrentException();
  }
}

// The first activation skips the reload. Every later activation reloads the controls from the
// device, so they show values changed by other pages.
bool CWizBasePage::ActivatePage() {
  if (activatedBefore_) UpdateData(false);
  activatedBefore_ = true;
  return true;
}

bool CWizBasePage::OnSetActive() {
  SetWizardButtons(kButtonBack | kButtonNext);
  return ActivatePage();
}

// skipValidation_ bypasses validation for one page change only and is cleared as it is used.
bool CWizBasePage::OnKillActive() {
  if (skipValidation_) {
    skipValidation_ = false;
    return true;
  }
  return UpdateData(true);
}

void CWizBasePage::SetWizardButtons(unsigned flags) {
  if (sheet_) sheet_->SetWizardButtons(flags);
}

namespace {

// A function-local static, so a single sink is shared by every page. An empty sink falls back to
// AskHelp.
CWizBasePage::HelpSink& HelpSinkHolder() {
  static CWizBasePage::HelpSink sink;
  return sink;
}

void ShowPageHelp(uint32_t context) {
  if (const CWizBasePage::HelpSink& sink = HelpSinkHolder()) {
    sink(context);
  } else {
    AskHelp(context);
  }
}

}  // namespace

// Returns the sink it replaces, so a caller can put it back later.
CWizBasePage::HelpSink CWizBasePage::SetHelpSink(HelpSink sink) { return std::exchange(HelpSinkHolder(), std::move(sink)); }

void CWizBasePage::OnHelp() { ShowPageHelp(TemplateId()); }

void CWizBasePage::OnHelpInfo(int controlId) {
  // A control id of 0 or less falls back to the page's template id.
  ShowPageHelp(controlId > 0 ? static_cast<uint32_t>(controlId) : TemplateId());
}

void CWizBasePage::keyPressEvent(QKeyEvent* event) {
  // Only plain F1 is handled here; every other key goes to the base class.
  if (event->key() != Qt::Key_F1 || event->modifiers() != Qt::NoModifier) {
    CGenericDialog::keyPressEvent(event);
    return;
  }
  // The control that has the focus, or the nearest of its parents that is a control.
  QWidget* control = focusWidget();
  // Walks up from the focused widget to the first widget with a control id property, stopping at
  // the page itself.
  while (control != nullptr && control != this &&
         !control->property(kiv::DialogTemplate::kCtrlIdProperty).isValid()) {
    control = control->parentWidget();
  }
  const bool onControl = control != nullptr && control != this;
  OnHelpInfo(onControl ? control->property(kiv::DialogTemplate::kCtrlIdProperty).toInt() : 0);
  event->accept();
}

void CWizBasePage::OnCancel() {
  if (sheet_) sheet_->PressCancel();
}

// The device counts as online while it has a link.
bool CWizBasePage::IsOnline() const { return device_ && device_->GetLink() != nullptr; }

bool CWizBasePage::IsAvailable(uint16_t id) const {
  uint16_t status = 0;
  if (device_->GetParameterStatus(id, status) != 0) throw CParmException(Thrower(), device_, id);
  // Status bit 0x0001 set means the parameter is unavailable. A failed status read throws.
  return (status & 0x0001) == 0;
}

std::string CWizBasePage::GetUnitsText(uint16_t id) const {
  uint16_t unitsId = 0;
  if (device_->GetUnitsParameterId(id, unitsId) != 0) throw CParmException(Thrower(), device_, id);
  // A parameter with no units parameter gets empty units text.
  if (unitsId == 0) return {};
  return ReadText(unitsId);
}

std::string CWizBasePage::FormatResultLine(uint16_t id) const {
  std::string name;
  if (device_->GetParameterName(id, name) != 0) throw CParmException(Thrower(), device_, id);
  // Produces "name\tvalue units\r\n", which LayOutPrintFields splits into two print columns.
  return name + "\t" + ReadText(id) + " " + GetUnitsText(id) + "\r\n";
}

std::string CWizBasePage::FormatResultLineWithUnits(uint16_t id, unsigned unitsStringId) const {
  std::string name;
  if (device_->GetParameterName(id, name) != 0) throw CParmException(Thrower(), device_, id);
  return name + "\t" + ReadText(id) + " " + Str(unitsStringId) + "\r\n";
}

// Copies the source parameter's text to the destination, then advances the bar by 10. With a 0 to
// 100 range, an eleventh step gives 110, which is clamped to 100.
void CWizBasePage::DownloadStep(uint16_t destination, uint16_t source) {
  const std::string text = ReadText(source);
  WriteText(destination, text);
  progressPosition_ += 10;
  if (auto* bar = Control<QProgressBar>(kProgressBar)) {
    // A position past the end of the range leaves the bar full.
    bar->setValue(std::clamp(progressPosition_, bar->minimum(), bar->maximum()));
  }
}

bool CWizBasePage::CloseMonitors() const {
  CardHost& host = GetCardHost();
  // When the card host is not running there is nothing to close, so this counts as success.
  return !host.Running() || host.CloseDevicePvMonitors(device_);
}

// The fields are laid out once, before the dialog opens. The paint callback returns 0 when the
// painter cannot start and 1 after drawing the text at 10 points.
void CWizBasePage::PrintText(const std::string& text) {
  const std::vector<PrintField> fields = LayOutPrintFields(text);
  print_support::RunPrintDialog(this, 0, [&fields](QPagedPaintDevice& device) {
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
      printer->setDocName(FromWindows1252(Str(str::kPrintDocument)));
    }
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    PaintPrintFields(painter, fields);
    painter.end();
    return 1;
  }, print_support::PrintDialogForm::kPrinterOnly);  // one page, printed whole: no ranges, no file
}

bool CWizBasePage::ShowOptionMenu(QPoint globalPos, int rowIndex) {
  // Returns false, and shows nothing, for a bad row, a missing menu resource, a parameter without
  // units, or an empty choice list.
  if (rowIndex < 0 || rowIndex >= static_cast<int>(bindings_.size())) return false;
  // An x of -1 puts the menu at (5, 5) of the page instead of at the pointer.
  if (globalPos.x() == -1) globalPos = mapToGlobal(QPoint(5, 5));
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  const KivMenu* menu = library ? library->Menu(kUnitsMenu) : nullptr;
  if (!menu) return false;
  const uint16_t id = static_cast<uint16_t>(bindings_[static_cast<size_t>(rowIndex)].ParameterId());
  uint16_t unitsId = 0;
  if (device_->GetUnitsParameterId(id, unitsId) != 0 || unitsId == 0) return false;
  std::vector<std::string> texts;
  if (device_->GetParameterChoiceTexts(unitsId, texts) != 0 || texts.empty()) return false;
  std::string current;
  device_->ReadParameterText(unitsId, current, 0, kCallerTag);
  kiv::MenuBuilder builder({}, library);
  QMenu* popup = builder.BuildPopup(*menu, window());
  if (!popup) return false;
  // The application writes the chosen units and reloads this page's controls.
  cards::AddUnitsItems(*popup, texts, current, [](int index, uint32_t) { GetCardHost().OnChoice(index); });
  // Registers the units parameter, device and page, so the chosen item is written to that
  // parameter.
  GetCardHost().SetChoiceTarget(unitsId, device_, nullptr, this);
  // The previous popup is deleted later rather than immediately, in case it is still being shown.
  // The new popup is kept until it is replaced or the destructor deletes it.
  if (optionMenu_) optionMenu_->deleteLater();
  optionMenu_ = popup;
  popup->popup(globalPos);
  return true;
}

// Also matches children of a bound control, such as a combo box's edit field. The page is stored
// first, and if that fails no menu opens and the click is not consumed.
bool CWizBasePage::OnRightButton(QWidget* control, QPoint globalPos) {
  for (size_t i = 0; i < bindings_.size(); ++i) {
    QWidget* bound = Control(bindings_[i].ControlId());
    if (!bound || (bound != control && !bound->isAncestorOf(control))) continue;
    if (!UpdateData(true)) return false;
    return Guarded([&] { return ShowOptionMenu(globalPos, static_cast<int>(i)); }, false);
  }
  return false;
}

// Returning true consumes the right press only when a menu was shown.
bool CWizBasePage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && mouse->button() == Qt::RightButton) {
      return OnRightButton(widget, mouse->globalPosition().toPoint());
    }
  }
  return CGenericDialog::eventFilter(watched, event);
}

bool CWizBasePage::Is(uint16_t id, unsigned stringId) const { return device_->ValueTextEquals(id, stringId); }

// The read status is not checked, so a failed read returns whatever the call left in the initially
// empty text.
std::string CWizBasePage::ReadText(uint16_t id, int16_t units) const {
  std::string text;
  device_->ReadThroughRelated(id, text, kCallerTag, units);
  return text;
}

double CWizBasePage::ReadNumber(uint16_t id, int16_t units) const {
  // Stays 0 if the device call does not set it.
  double value = 0;
  device_->ReadNumberThroughRelated(id, value, kCallerTag, units);
  return value;
}

void CWizBasePage::WriteText(uint16_t id, const std::string& text, int16_t units) const {
  device_->WriteTextThroughRelated(id, text, kCallerTag, units);
}

void CWizBasePage::WriteNumber(uint16_t id, double value, int16_t units) const {
  device_->WriteNumberThroughRelated(id, value, kCallerTag, units);
}

void CWizBasePage::WriteChoice(uint16_t id, int16_t choice) const {
  device_->WriteChoiceThroughRelated(id, choice, kCallerTag, 0);
}

std::string CWizBasePage::Str(unsigned id) { return Host().LoadString(id); }

// Unlike CParmBinding::GetControlText, a combo box always yields its current text. A missing or
// unrecognized control yields an empty string.
std::string CWizBasePage::ControlText(int ctrlId) const {
  QWidget* control = Control(ctrlId);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return ToWindows1252(edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(control)) return ToWindows1252(combo->currentText());
  if (auto* label = qobject_cast<QLabel*>(control)) return ToWindows1252(label->text());
  if (auto* text = qobject_cast<QPlainTextEdit*>(control)) return ToWindows1252(text->toPlainText());
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return ToWindows1252(button->text());
  return {};
}

// Non-editable combo boxes and buttons are left unchanged.
void CWizBasePage::SetControlText(int ctrlId, const std::string& text) {
  QWidget* control = Control(ctrlId);
  const QString value = FromWindows1252(text);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) {
    combo->setEditText(value);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(value);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->setPlainText(value);
  }
}

// Must be called from inside a catch block. The bare throw rethrows the active exception so it can
// be reported by type, and calling this with no active exception ends the program.
void CWizBasePage::ReportCurrentException() {
  try {
    throw;
  } catch (const CExceptionBase& exception) {
    exception.ReportError();
  } catch (const char* message) {
    Host().MessageBox(message ? message : "", mb::kOk | mb::kIconExclamation, 0);
  } catch (const std::string& message) {
    Host().MessageBox(message, mb::kOk | mb::kIconExclamation, 0);
  } catch (const std::exception& exception) {
    Host().MessageBox(exception.what(), mb::kOk | mb::kIconExclamation, 0);
  } catch (...) {
    Host().MessageBox("Unexpected error", mb::kOk | mb::kIconExclamation, 0);
  }
}

// The separators are swapped for comma languages. UpdateData(false) then reloads every binding and
// runs ExchangeOwn.
void CWizBasePage::ShowPickpoint(const CGraph& graph, std::string& x, std::string& y) {
  x = graph.GetPickX();
  y = graph.GetPickY();
  if (!UsesDecimalPoint(LanguageCode())) {
    std::replace(x.begin(), x.end(), '.', ',');
    std::replace(y.begin(), y.end(), '.', ',');
  }
  UpdateData(false);
}
