#include "cards/calibration_pages.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <vector>

#include "cards/card_host.h"
#include "cards/tab_sheet.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrUnknown = 11;              // "?????"
constexpr unsigned kStrOutputMode = 32027;        // "Output Mode"
constexpr unsigned kStrNormalMode = 32041;        // "Normal Mode"
constexpr unsigned kStrInputMode = 32042;         // "Input Mode"
constexpr unsigned kStrApplyInput = 32354;        // "Apply %1 Input now.\n\n"
constexpr unsigned kStrValueIs = 32355;           // "%1 = %2"
constexpr unsigned kStrResetCorrects = 31080;     // "Are  you sure you want to Reset all Corrects ..."
constexpr unsigned kStrEnterOutputMode = 31081;   // "Are you sure you want to place ... Output Mode?"
constexpr unsigned kStrLeaveOutputMode = 31082;   // "The transmitter is still in output mode. ..."
constexpr unsigned kStrLeaveInputMode = 31084;    // "The transmitter is still in input mode. ..."
constexpr unsigned kStrEnterInputMode = 31085;    // "Are you sure you want to place ... Input Mode ?"
constexpr unsigned kStrSingleStep4 = 31088;       // "Single Step @ 4 mA"
constexpr unsigned kStrSingleStep20 = 31089;      // "Single Step @ 20 mA"
constexpr unsigned kStrMultipleStep4 = 31090;     // "Multiple Step @ 4 mA"
constexpr unsigned kStrMultipleStep20 = 31091;    // "Multiple Step @ 20 mA"
constexpr unsigned kStrSingleStep = 31092;        // "Single Step"
constexpr unsigned kStrMultipleStep = 31093;      // "Multiple Step"
constexpr unsigned kStrTesselRange = 36457;       // "Please enter a number between -200.0 and 200.0."
constexpr unsigned kStrAnalogRange = 36458;       // "Please enter a number between -1.25 and 105.9."
constexpr unsigned kStrEnterInteger = 61712;      // "Please enter an integer."
constexpr unsigned kStrIntegerRange = 61714;      // "Please enter an integer between %1 and %2."

constexpr uint16_t kReadFromDevice = 2;
constexpr uint16_t kCachedValue = 1;
constexpr int kMinSteps = -127;
constexpr int kMaxSteps = 127;

// Binding flags of the calibration cards.
constexpr uint16_t kShownValueFlags = STATUS_MANAGE_READONLY | STATUS_READABLE;                          // 0x0210
constexpr uint16_t kSetInputFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
constexpr uint16_t kCommunicationFlags = STATUS_ANY_CHANGE | STATUS_READABLE;                           // 0x2010

std::string String(unsigned id) { return Host().LoadString(id); }

// Replaces %1, %2, ... by the arguments in one pass (an argument's own "%2" stays).
std::string Format(const std::string& pattern, std::initializer_list<std::string> arguments) {
  const std::vector<std::string> args(arguments);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

int Ask(unsigned stringId, unsigned style) {
  Host().Beep();
  return Host().MessageBox(String(stringId), style, stringId);
}

void ShowMessage(const std::string& text, unsigned style, unsigned helpId) {
  Host().Beep();
  Host().MessageBox(text, style, helpId);
}

// The number at the start of a text: leading blanks skipped, reading stops at the first
// character that cannot continue it; 0 when there is none.
double LeadingNumber(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  if (text[start] == '+') ++start;
  double value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // Only the plain decimal forms count (no "inf" or "nan").
  if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' || *first == '.')) return 0;
  if (std::from_chars(first, last, value, std::chars_format::general).ec != std::errc()) return 0;
  return value;
}

void SetEditText(CTabCard& card, int controlId, const std::string& text) {
  if (auto* edit = card.Control<QLineEdit>(controlId)) {
    const QString shown = FromWindows1252(text);
    if (edit->text() != shown) edit->setText(shown);
  }
}

std::string EditText(CTabCard& card, int controlId) {
  auto* edit = card.Control<QLineEdit>(controlId);
  return edit != nullptr ? ToWindows1252(edit->text()) : std::string();
}

// Normalises the text of a value edit in place; the text is set only when it changes.
void NormalizeEdit(CTabCard& card, int controlId) {
  auto* edit = card.Control<QLineEdit>(controlId);
  if (edit == nullptr) return;
  const std::string before = ToWindows1252(edit->text());
  const std::string after = cards::NormalizeDecimalText(before, cards::LanguageUsesDotDecimal());
  if (after != before) edit->setText(FromWindows1252(after));
}

// The read target of Read Input. The device fills it when the read finishes, which may be
// after the card is gone (the sheet rebuilt), so it lives as long as the program; the card
// takes the value from the device's cache when the notice arrives.
std::string& AsyncReadTarget() {
  static std::string target;
  return target;
}

}  // namespace

namespace cards {

std::string NormalizeDecimalText(std::string text, bool dotDecimal) {
  const char separator = dotDecimal ? '.' : ',';
  if (!dotDecimal) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  if (text.find(separator) != std::string::npos) {
    while (text.size() > 1 && text.back() == '0') text.pop_back();
  }
  const size_t firstNonZero = text.find_first_not_of('0');
  text = firstNonZero == std::string::npos ? std::string() : text.substr(firstNonZero);
  if (text.empty()) return dotDecimal ? "0.0" : "0,0";
  if (text.find(separator) == std::string::npos) return text + (dotDecimal ? ".0" : ",0");
  if (text.back() == separator) text += '0';
  if (text.front() == separator) text.insert(text.begin(), '0');
  return text;
}

bool LanguageUsesDotDecimal() { return CDevObj::UsesDotDecimal(Host().LanguageCode()); }

CCommObj* CalibrationLink(const CTabCard& card) {
  if (const CardHost& host = GetCardHost(); host.Running() && host.Link() != nullptr) return host.Link();
  return card.Device() != nullptr ? card.Device()->GetLink() : nullptr;
}

// A loop left at a fixed current, a PV fed a simulated input, a contact forced open or closed
// or a meter left in an excitation check or correct mode must never go unsaid, and none is
// released behind the technician's back either: it may be wanted (the loop checked against a
// meter while another card is looked at), and releasing it changes at once what the control
// system sees. So Cancel, which backs out of what the card started, says what is still held
// and offers to release it (Yes writes the clear command the card's own Clear button writes;
// No leaves the transmitter as it is). Closing the ONLINE window asks as well whether to go
// on with it held (No stays); for output and input mode, so does another card.
bool AskClearOnCancel(HeldMode mode) {
  return Ask(QuestionsOf(mode).onCancel, mb::kYesNo | mb::kIconQuestion) == mb::kIdYes;
}

}  // namespace cards

// =======================================================================================
// Input calibration

CBaseCalibrationPage::Ids CBaseCalibrationPage::IdsOfPv(int pv) {
  const auto k = static_cast<uint16_t>(pv - 1);
  return Ids{static_cast<uint16_t>(parm_id::kClearInput + k),
             static_cast<uint16_t>(118 + k),
             static_cast<uint16_t>(89 + k),
             static_cast<uint16_t>(57 + k),
             static_cast<uint16_t>(61 + k),
             static_cast<uint16_t>(65 + k),
             static_cast<uint16_t>(69 + k),
             static_cast<uint16_t>(73 + k)};
}

CBaseCalibrationPage::CBaseCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view), ids_(IdsOfPv(1)) {}

void CBaseCalibrationPage::SetUpPv(int pv) {
  pv_ = pv;
  ids_ = IdsOfPv(pv);
  const auto k = static_cast<uint16_t>(pv - 1);
  AddText(&lowerRangeText_, kShownValueFlags, kLrvEdit, static_cast<uint16_t>(1 + k));
  AddText(&upperRangeText_, kShownValueFlags, kUrvEdit, static_cast<uint16_t>(9 + k));
  AddText(&inputText_, kShownValueFlags, kInputEdit, static_cast<uint16_t>(39 + k));
  AddText(&setInputText_, kSetInputFlags, kSetInputEdit, ids_.setInput);
}

bool CBaseCalibrationPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchClick(kLrvRadio, [this] { OnPointClicked(0); });
  WatchClick(kUrvRadio, [this] { OnPointClicked(1); });
  WatchClick(kInputRadio, [this] { OnPointClicked(2); });
  WatchClick(kSetButton, [this] { OnSet(); });
  WatchClick(kCorrectButton, [this] { OnCorrect(); });
  WatchClick(kResetButton, [this] { OnReset(); });
  WatchClick(kReadInputButton, [this] { OnReadInput(); });
  WatchClick(kWriteInputButton, [this] { OnWriteInput(); });
  WatchClick(kClearInputButton, [this] { OnClearInput(); });
  // What Cancel does, but its question: a card made while its PV is in input mode asks
  // nothing until the technician backs out of it.
  Revert();
  // A click on the card's tab shows it before the sheet hears of the change and makes it:
  // that first show found the card unmade, so it is shown now.
  if (isVisible()) OnShowWindow(true);
  return true;
}

void CBaseCalibrationPage::OnOK() {
  CTabCard::OnOK();
  ApplySetRule(selectedPoint_);
}

void CBaseCalibrationPage::OnCancel() {
  Revert();
  if (InInputMode() && cards::AskClearOnCancel(HeldMode::kInput)) OnClearInput();
}

void CBaseCalibrationPage::Revert() {
  CTabCard::OnCancel();
  ApplySetRule(selectedPoint_);
}

void CBaseCalibrationPage::ApplySetRule(int point) {
  if (QWidget* set = Control(kSetButton)) set->setEnabled(point != 2);
}

void CBaseCalibrationPage::OnPointClicked(int point) { ApplySetRule(point); }

bool CBaseCalibrationPage::InInputMode() const {
  CCommObj* link = cards::CalibrationLink(*this);
  return link != nullptr && link->IsInputMode(pv_);
}

void CBaseCalibrationPage::ShowModeText(unsigned stringId) { SetLabelText(kModeText, String(stringId)); }

void CBaseCalibrationPage::ExchangePlainText(CCardExchange& dx, int controlId, std::string& member) {
  if (Control(controlId) == nullptr) return;
  if (dx.Saving()) {
    member = EditText(*this, controlId);
  } else {
    SetEditText(*this, controlId, member);
  }
}

void CBaseCalibrationPage::NormalizeInputEdit() { NormalizeEdit(*this, kSetInputEdit); }

void CBaseCalibrationPage::ExchangeControl(CCardExchange& dx, int controlId) {
  // The base card (built by its factory alone) has no bindings.
  if (BindingCount() < 4) {
    if (controlId == -1) CTabCard::ExchangeControl(dx, controlId);
    return;
  }
  switch (controlId) {
    case kLrvEdit:
      ExchangeSharedText(dx, 0);
      ShowUnitsText(0, kLrvUnits);
      ShowUnitsText(3, kSetInputUnits);
      break;
    case kUrvEdit:
      ExchangeSharedText(dx, 1);
      ShowUnitsText(1, kUrvUnits);
      break;
    case kInputEdit:
      ExchangeSharedText(dx, 2);
      ShowUnitsText(2, kInputUnits);
      break;
    case kSetInputEdit:
      ExchangePlainText(dx, kSetInputEdit, inputValueText_);
      ShowUnitsText(3, kSetInputUnits);
      NormalizeInputEdit();
      break;
    case -1: {
      CTabCard::ExchangeControl(dx, controlId);
      ExchangePlainText(dx, kLrvEdit, lowerRangeText_);
      ExchangePlainText(dx, kInputEdit, inputText_);
      ExchangePlainText(dx, kUrvEdit, upperRangeText_);
      ExchangePlainText(dx, kSetInputEdit, inputValueText_);
      const int radios[] = {kLrvRadio, kUrvRadio, kInputRadio};
      if (dx.Saving()) {
        int checked = -1;
        for (int i = 0; i < 3; ++i) {
          if (auto* radio = Control<QRadioButton>(radios[i]); radio != nullptr && radio->isChecked()) checked = i;
        }
        selectedPoint_ = checked;
      } else {
        for (int i = 0; i < 3; ++i) {
          if (auto* radio = Control<QRadioButton>(radios[i])) {
            const bool exclusive = radio->autoExclusive();
            radio->setAutoExclusive(false);
            radio->setChecked(i == selectedPoint_);
            radio->setAutoExclusive(exclusive);
          }
        }
      }
      ShowUnitsText(0, kLrvUnits);
      ShowUnitsText(1, kUrvUnits);
      ShowUnitsText(2, kInputUnits);
      ShowUnitsText(3, kSetInputUnits);
      NormalizeInputEdit();
      break;
    }
    default: break;
  }
}

void CBaseCalibrationPage::OnSet() {
  if (!UpdateControl(true, -1)) return;
  if (selectedPoint_ == 0) {
    WriteCommand(ids_.setLrv, commandArgument_, 0);
  } else if (selectedPoint_ == 1) {
    WriteCommand(ids_.setSpan, commandArgument_, 0);
  }
}

bool CBaseCalibrationPage::ConfirmCorrect(int binding, const std::string& value) {
  std::string name;
  if (BindingCount() > binding && Binding(binding).HasParameter() && Device() != nullptr) {
    Device()->GetParameterName(Binding(binding).ParameterId(), name);
  }
  std::string units;
  if (BindingCount() > binding) GetUnitsText(binding, units);
  const std::string text =
      Format(String(kStrApplyInput), {name}) + Format(String(kStrValueIs), {name, value}) + " " + units;
  Host().Beep();
  return Host().MessageBox(text, mb::kOkCancel | mb::kIconExclamation, kStrApplyInput) == mb::kIdOk;
}

void CBaseCalibrationPage::OnCorrect() {
  if (!UpdateControl(true, -1)) return;
  switch (selectedPoint_) {
    case 0:
      if (ConfirmCorrect(0, lowerRangeText_)) WriteCommand(ids_.correctLrv, commandArgument_, 0);
      break;
    case 1:
      if (ConfirmCorrect(1, upperRangeText_)) WriteCommand(ids_.correctSpan, commandArgument_, 0);
      break;
    case 2:
      if (ConfirmCorrect(2, "0.0")) WriteCommand(ids_.correctInput, commandArgument_, 0);
      break;
    default: break;
  }
}

void CBaseCalibrationPage::OnReset() {
  if (Ask(kStrResetCorrects, mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) return;
  WriteCommand(ids_.resetCorrect, commandArgument_, 0);
}

void CBaseCalibrationPage::OnReadInput() {
  if (BindingCount() < 3 || !Binding(2).Has(STATUS_READABLE)) return;
  if (ReadText(Binding(2).ParameterId(), AsyncReadTarget(), kReadFromDevice, true)) inputReadPending_ = 1;
}

void CBaseCalibrationPage::OnWriteInput() {
  if (!InInputMode() && Ask(kStrEnterInputMode, mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) return;
  UpdateControl(true, kSetInputEdit);
  WriteText(ids_.setInput, inputValueText_, 0);
}

void CBaseCalibrationPage::OnClearInput() { WriteCommand(ids_.clearInput, commandArgument_, 0); }

bool CBaseCalibrationPage::OnKillActive() {
  if (!CTabCard::OnKillActive()) return false;
  if (!InInputMode()) return true;
  return Ask(kStrLeaveInputMode, mb::kYesNo | mb::kIconQuestion) == mb::kIdYes;
}

void CBaseCalibrationPage::showEvent(QShowEvent* event) {
  CTabCard::showEvent(event);
  OnShowWindow(true);
}

void CBaseCalibrationPage::OnShowWindow(bool show) {
  if (!show || !IsShown()) return;
  ShowModeText(InInputMode() ? kStrInputMode : kStrNormalMode);
}

bool CBaseCalibrationPage::EndsInputRead(uint16_t parameterId) const { return parameterId >= 39 && parameterId <= 42; }

void CBaseCalibrationPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  const bool endsRead = inputReadPending_ != 0 && EndsInputRead(parameterId);
  // The read went to a target outside the card: the shown value comes from the cache.
  if (endsRead && BindingCount() > 2 && Binding(2).ParameterId() == parameterId && Device() != nullptr) {
    std::string value;
    if (Device()->ReadParameterText(parameterId, value, 0, kCallerTag) == 0) *Binding(2).TextMember() = value;
  }
  CTabCard::OnParamNotify(parameterId, status);
  // Any notice of the read ends the wait: with a new value, with the same value (no
  // changed bit) and with a failure alike; otherwise the sheet would stay waiting.
  if (endsRead && Sheet() != nullptr) {
    Sheet()->SetWaitState(false);
    inputReadPending_ = 0;
  }
}

// ---------------------------------------------------------------------------------------

CCalibrationPage::CCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseCalibrationPage(view, helpId, captionId) {
  SetUpPv(1);
}

bool CCalibrationPage::OnInitDialog() {
  CBaseCalibrationPage::OnInitDialog();
  HideControls({kClearInputButton, kWriteInputButton, kSetInputEdit, kModeGroup, kSetInputUnits, kModeLabel, kModeText});
  return true;
}

CElvixCalibrationPage::CElvixCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId, int pv)
    : CBaseCalibrationPage(view, helpId, captionId) {
  SetUpPv(pv);
}

bool CElvixCalibrationPage::EndsInputRead(uint16_t parameterId) const {
  return parameterId == static_cast<uint16_t>(39 + Pv() - 1);
}

void CElvixCalibrationPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CBaseCalibrationPage::OnParamNotify(parameterId, status);
  if (parameterId == ParameterIds().setInput) {
    ShowModeText(InInputMode() ? kStrInputMode : kStrNormalMode);
  } else if (parameterId == ParameterIds().clearInput && (status & 0x00FF) == 0) {
    ShowModeText(kStrNormalMode);
  }
}

// =======================================================================================
// Output calibration

COutputCardBase::COutputCardBase(uint32_t templateId, CKivView* view, uint32_t helpId, uint32_t captionId, int pv,
                                 int outputEdit, int modeText)
    : CTabCard(templateId, helpId, captionId, view),
      pv_(pv),
      languageCode_(static_cast<int16_t>(Host().LanguageCode())),
      clearOutputId_(static_cast<uint16_t>(parm_id::kClearOutput + pv - 1)),
      setOutputId_(static_cast<uint16_t>(77 + pv - 1)),
      outputEdit_(outputEdit),
      modeText_(modeText) {
  AddChoice(&communicationMode_, kCommunicationFlags, kCommunicationModeControl, kCommunicationModeId);
}

bool COutputCardBase::DotDecimal() const { return CDevObj::UsesDotDecimal(languageCode_); }

bool COutputCardBase::InOutputMode() const {
  CCommObj* link = cards::CalibrationLink(*this);
  return link != nullptr && link->IsOutputMode(pv_);
}

void COutputCardBase::SetModeText(unsigned stringId) { SetLabelText(static_cast<unsigned>(modeText_), String(stringId)); }

void COutputCardBase::OnClearOutput() { WriteCommand(clearOutputId_, commandArgument_, 0); }

void COutputCardBase::ExchangeOutputText(CCardExchange& dx) {
  if (dx.Saving()) {
    outputText_ = EditText(*this, outputEdit_);
  } else {
    SetEditText(*this, outputEdit_, outputText_);
  }
  auto* edit = Control<QLineEdit>(outputEdit_);
  if (edit == nullptr) return;
  const std::string before = ToWindows1252(edit->text());
  const std::string after = cards::NormalizeDecimalText(before, DotDecimal());
  if (after != before) edit->setText(FromWindows1252(after));
}

bool COutputCardBase::WriteOutput(const std::string& value) {
  if (!InOutputMode() && Ask(kStrEnterOutputMode, mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) return false;
  outputText_ = value;
  UpdateControl(false, outputEdit_);
  return WriteText(setOutputId_, value, 0);
}

bool COutputCardBase::ValidateOutputText() {
  if (!UpdateControl(true, outputEdit_)) return false;
  if (!DotDecimal()) {
    for (char& c : outputText_) {
      if (c == ',') c = '.';
    }
  }
  const double x = LeadingNumber(outputText_);
  const bool tessel = communicationMode_ == 1;
  const double low = tessel ? -200.0 : -1.25;
  const double high = tessel ? 200.0 : 105.9;
  if (!(x >= low && x <= high)) {
    const unsigned message = tessel ? kStrTesselRange : kStrAnalogRange;
    ShowMessage(String(message), mb::kOk, message);
    return false;
  }
  return true;
}

bool COutputCardBase::CachedPvOutput(std::string& text) {
  std::string value;
  if (!ReadText(static_cast<uint16_t>(34 + pv_), value, kCachedValue, false)) return false;
  if (value == String(kStrUnknown)) return false;
  text = value;
  return true;
}

bool COutputCardBase::OnKillActive() {
  if (!CTabCard::OnKillActive()) return false;
  if (!InOutputMode()) return true;
  return Ask(kStrLeaveOutputMode, mb::kYesNo | mb::kIconQuestion) == mb::kIdYes;
}

void COutputCardBase::OnCancel() {
  CTabCard::OnCancel();
  if (InOutputMode() && cards::AskClearOnCancel(HeldMode::kOutput)) OnClearOutput();
}

void COutputCardBase::showEvent(QShowEvent* event) {
  CTabCard::showEvent(event);
  OnShowWindow(true);
}

// ---------------------------------------------------------------------------------------
// The trim card

CBaseOutputCalibrationPage::CBaseOutputCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId, int pv)
    : COutputCardBase(kTemplate, view, helpId, captionId, pv, kOutputEdit, kModeText) {}

bool CBaseOutputCalibrationPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchClick(kSetZeroButton, [this] { OnSetZero(); });
  WatchClick(kSetHundredButton, [this] { OnSetHundred(); });
  WatchClick(kStepButton, [this] { OnStep(); });
  WatchClick(kClearButton, [this] { OnClearOutput(); });
  WatchClick(kSetOutputButton, [this] { OnSetOutputTo(); });
  WatchClick(kUpButton, [this] { OnUp(); });
  WatchClick(kDownButton, [this] { OnDown(); });
  UpdateControl(false, -1);
  // A click on the card's tab shows it before the sheet hears of the change and makes it:
  // that first show found the card unmade, so it is shown now.
  if (isVisible()) OnShowWindow(true);
  return true;
}

bool CElvixOutputCalibration4Page::OnInitDialog() {
  CBaseOutputCalibrationPage::OnInitDialog();
  HideControls({kMultipleStepGroup, kStepSizeLabel, kStepCountEdit, kStepButton});
  return true;
}

void CBaseOutputCalibrationPage::ApplyCommunicationRule() {
  if (communicationMode_ != 0 && communicationMode_ != 1) return;
  const bool enable = communicationMode_ == 0;
  for (int id : {kSetZeroButton, kSetHundredButton}) {
    if (QWidget* button = Control(id)) button->setEnabled(enable);
  }
}

void CBaseOutputCalibrationPage::ExchangeStepCount(CCardExchange& dx) {
  auto* edit = Control<QLineEdit>(kStepCountEdit);
  if (edit == nullptr) return;
  if (dx.Loading()) {
    SetEditText(*this, kStepCountEdit, std::to_string(stepCount_));
    return;
  }
  const std::string text = ToWindows1252(edit->text());
  const size_t start = text.find_first_not_of(" \t");
  long value = 0;
  bool ok = start != std::string::npos;
  if (ok) {
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    const auto parsed = std::from_chars(first, last, value);
    ok = parsed.ec == std::errc() && text.find_first_not_of(" \t", static_cast<size_t>(parsed.ptr - text.data())) ==
                                         std::string::npos;
  }
  if (!ok) {
    ShowMessage(String(kStrEnterInteger), mb::kOk | mb::kIconExclamation, kStrEnterInteger);
    dx.Fail(edit);
  }
  if (value < kMinSteps || value > kMaxSteps) {
    ShowMessage(Format(String(kStrIntegerRange), {std::to_string(kMinSteps), std::to_string(kMaxSteps)}),
                mb::kOk | mb::kIconExclamation, kStrIntegerRange);
    dx.Fail(edit);
  }
  stepCount_ = static_cast<int32_t>(value);
}

void CBaseOutputCalibrationPage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kCommunicationModeControl: ApplyCommunicationRule(); break;
    case kStepCountEdit: ExchangeStepCount(dx); break;
    case kOutputEdit: ExchangeOutputText(dx); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      ExchangeStepCount(dx);
      ExchangeOutputText(dx);
      ApplyCommunicationRule();
      break;
    default: break;
  }
}

void CBaseOutputCalibrationPage::ShowStepControls(bool enable) {
  unsigned single = kStrSingleStep;
  unsigned multiple = kStrMultipleStep;
  if (stepPoint_ == 1) {
    single = kStrSingleStep4;
    multiple = kStrMultipleStep4;
  } else if (stepPoint_ == 2) {
    single = kStrSingleStep20;
    multiple = kStrMultipleStep20;
  }
  if (auto* group = Control<QGroupBox>(kSingleStepGroup)) group->setTitle(FromWindows1252(String(single)));
  if (auto* group = Control<QGroupBox>(kMultipleStepGroup)) group->setTitle(FromWindows1252(String(multiple)));
  for (int id : {kUpButton, kDownButton, kStepSizeLabel, kStepCountEdit, kStepButton}) {
    if (QWidget* control = Control(id)) control->setEnabled(enable);
  }
  update();
}

void CBaseOutputCalibrationPage::SetPoint(int point, const std::string& value) {
  stepPoint_ = static_cast<int16_t>(point);
  if (WriteOutput(value)) {
    if (communicationMode_ == 0) ShowStepControls(true);
  } else {
    stepPoint_ = 0;
    ShowStepControls(false);
  }
}

void CBaseOutputCalibrationPage::OnSetZero() { SetPoint(1, DotDecimal() ? "0.0" : "0,0"); }

void CBaseOutputCalibrationPage::OnSetHundred() { SetPoint(2, DotDecimal() ? "100.0" : "100,0"); }

void CBaseOutputCalibrationPage::OnSetOutputTo() {
  if (!ValidateOutputText()) return;
  if (outputText_ == "0.0") {
    OnSetZero();
    return;
  }
  if (outputText_ == "100.0") {
    OnSetHundred();
    return;
  }
  WriteOutput(outputText_);
  stepPoint_ = 0;
  ShowStepControls(false);
}

void CBaseOutputCalibrationPage::OnUp() {
  if (stepPoint_ == 1) {
    WriteCommand(trim_.increment0, commandArgument_, 0);
  } else if (stepPoint_ == 2) {
    WriteCommand(trim_.increment100, commandArgument_, 0);
  }
}

void CBaseOutputCalibrationPage::OnDown() {
  if (stepPoint_ == 1) {
    WriteCommand(trim_.decrement0, commandArgument_, 0);
  } else if (stepPoint_ == 2) {
    WriteCommand(trim_.decrement100, commandArgument_, 0);
  }
}

void CBaseOutputCalibrationPage::OnStep() {
  if (!UpdateControl(true, kStepCountEdit)) return;
  if (stepPoint_ == 1) {
    WriteCommand(trim_.jump0, stepCount_, 0);
  } else if (stepPoint_ == 2) {
    WriteCommand(trim_.jump100, stepCount_, 0);
  }
}

void CBaseOutputCalibrationPage::OnShowWindow(bool show) {
  if (!show || !IsShown()) return;
  unsigned mode = kStrNormalMode;
  bool enable = false;
  if (InOutputMode()) {
    mode = kStrOutputMode;
    std::string cached;
    if (CachedPvOutput(cached)) outputText_ = cached;
    if (communicationMode_ != 0) {
      stepPoint_ = 0;
    } else if (outputText_ == "0.0" || outputText_ == "0,0") {
      stepPoint_ = 1;
      enable = true;
    } else if (outputText_ == "100.0" || outputText_ == "100,0") {
      stepPoint_ = 2;
      enable = true;
    } else {
      stepPoint_ = 0;
    }
  } else {
    stepPoint_ = 0;
  }
  ShowStepControls(enable);
  SetModeText(mode);
  UpdateControl(false, -1);
}

void CBaseOutputCalibrationPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  const uint16_t result = status & 0x00FF;
  if (parameterId >= 77 && parameterId <= 80) {
    SetModeText(InOutputMode() ? kStrOutputMode : kStrNormalMode);
    if (result != 0) {
      stepPoint_ = 0;
      ShowStepControls(false);
    }
  } else if (parameterId >= 81 && parameterId <= 84 && result == 0) {
    SetModeText(kStrNormalMode);
    outputText_ = ZeroText();
    SetEditText(*this, kOutputEdit, outputText_);
    stepPoint_ = 0;
    ShowStepControls(false);
  }
}

// ---------------------------------------------------------------------------------------
// The set-output card

CBaseElvixOutputCalibrationPage::CBaseElvixOutputCalibrationPage(CKivView* view, uint32_t helpId,
                                                                 uint32_t captionId, int pv)
    : COutputCardBase(kTemplate, view, helpId, captionId, pv, kOutputEdit, kModeText) {}

bool CBaseElvixOutputCalibrationPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchClick(kSetOutputButton, [this] { OnSetOutputTo(); });
  WatchClick(kClearButton, [this] { OnClearOutput(); });
  // Shown before it was made (by a click on its tab): shown now.
  if (isVisible()) OnShowWindow(true);
  return true;
}

void CBaseElvixOutputCalibrationPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId == -1) CTabCard::ExchangeControl(dx, controlId);
  if (controlId == -1 || controlId == kOutputEdit) ExchangeOutputText(dx);
}

void CBaseElvixOutputCalibrationPage::OnSetOutputTo() {
  if (!ValidateOutputText()) return;
  if (!DotDecimal()) {
    for (char& c : outputText_) {
      if (c == '.') c = ',';
    }
  }
  WriteOutput(outputText_);
}

void CBaseElvixOutputCalibrationPage::OnShowWindow(bool show) {
  if (!show || !IsShown()) return;
  unsigned mode = kStrNormalMode;
  if (InOutputMode()) {
    mode = kStrOutputMode;
    std::string cached;
    outputText_ = CachedPvOutput(cached) ? cached : ZeroText();
  }
  SetModeText(mode);
  UpdateControl(false, -1);
}

void CBaseElvixOutputCalibrationPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  if (parameterId >= 77 && parameterId <= 80) {
    SetModeText(InOutputMode() ? kStrOutputMode : kStrNormalMode);
  } else if (parameterId >= 81 && parameterId <= 84 && (status & 0x00FF) == 0) {
    SetModeText(kStrNormalMode);
    outputText_ = ZeroText();
    SetEditText(*this, kOutputEdit, outputText_);
  }
}
