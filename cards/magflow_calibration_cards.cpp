/*
 * Implements the magnetic-flow service cards shared by several meter families: current
 * calibration, input calibration and the digital I/O check. Each base class binds its texts in
 * AddStandardBindings, wires its buttons in OnInitDialog and writes device parameters from the
 * button handlers. The per-meter subclasses pass their own parameter ids and hide the controls
 * their meter lacks. Multi-step writes and reads are sequenced through OnParamNotify: a state
 * member records the step in progress, and the device notice for that parameter clears the sheet's
 * wait state and advances or ends it. Cancel on the current and DIDO cards offers to clear device
 * modes left held.
 */
#include "cards/magflow_calibration_cards.h"

#include <QComboBox>
#include <QLineEdit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cards/calibration_pages.h"
#include "cards/magflow_card_support.h"
#include "cards/tab_sheet.h"
#include "core/comm_obj.h"
#include "core/host.h"

using namespace magflow_cards;

namespace {

constexpr unsigned kStrGainPrompt = 34710;    // "Gain calibration will take approximately 1 minute ..."
constexpr unsigned kStrZeroPrompt = 32103;    // "Set the input process to zero\nThen hit OK"
constexpr unsigned kHelpPrompt = 32103;       // help id of the service prompts
constexpr unsigned kStrEnterNumber = 61713;   // "Please enter a number."
constexpr unsigned kStrDigitalInput = 34581;  // "Digital Input"
constexpr unsigned kStrDigitalOutput = 34580;  // "Digital Output"
constexpr unsigned kStrDigitalIo1 = 34721;    // "Digital I/O 1"
constexpr unsigned kStrDigitalIo2 = 34722;    // "Digital I/O 2"
constexpr const char* kDidoConfigError = "Upload DIDO Config error.";
constexpr const char* kTwoOutputs = "DODO";

std::string String(unsigned id) { return Host().LoadString(id); }

// A prompt with OK and Cancel and the question icon; true on OK.
bool Confirm(unsigned textId, unsigned helpId) {
  Host().Beep();
  return Host().MessageBox(String(textId), mb::kOkCancel | mb::kIconQuestion, helpId) == mb::kIdOk;
}

// The text of a single-precision number as the number exchange shows it.
std::string FloatText(float value) {
  char buffer[64];
  // %.6g gives at most six significant digits, e.g. 12.5 as "12.5" and 0.0000125 as "1.25e-05";
  // ExchangeCurrent compares this text with the edit's.
  std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
  return buffer;
}

// A number typed by the user: optional blanks, a number, optional blanks; nothing else.
bool ParseFloat(const std::string& text, float& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // errno is cleared so that an ERANGE can only come from this strtod call; strtod itself skips
  // leading whitespace, so only trailing blanks are skipped by hand.
  errno = 0;
  const double parsed = std::strtod(begin, &end);
  // end == begin means no number was found at all, e.g. for an empty text or "abc".
  if (end == begin || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything left after the trailing blanks, such as the unit in "1.5 mA", rejects the whole text.
  if (*end != '\0') return false;
  // Values beyond about the float range are rejected here rather than being narrowed by the cast
  // below.
  if (parsed > 3.4e38 || parsed < -3.4e38) return false;
  value = static_cast<float>(parsed);
  return true;
}

}  // namespace

// =======================================================================================
// Current Cal

CBaseCurCalPage::CBaseCurCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {}

// Assigns the current-calibration parameter ids and binds the excitation edit, the gain and step
// lists and two radio pairs. OnUp and OnDown later overwrite the increment and decrement ids
// according to the low/high choice.
void CBaseCurCalPage::AddStandardBindings() {
  excitationCurrentId_ = 493;
  setCheckModeId_ = 502;
  setCorrectModeId_ = 500;
  clearCorrectModeId_ = 501;
  setGainCorrectId_ = 512;
  clearCheckModeId_ = 503;
  incrementId_ = 496;
  decrementId_ = 498;
  clearGainCorrectId_ = 513;
  highCorrectId_ = 495;
  lowCorrectId_ = 494;
  AddText(&excitationText_, kEditFlags, kCurrentEdit, excitationCurrentId_);
  AddText(&gainText_, kListFlags, kGainList, setGainCorrectId_);
  AddText(&stepText_, kListFlags, kStepList, lowCorrectId_);
  // AddChoice returns the new binding's index; the pair's second radio is added to that same
  // binding, so each pair is one choice.
  const int direction = AddChoice(&checkDirection_, kRadioFlags, kForwardRadio, setCheckModeId_);
  Binding(direction).AddControl(kReverseRadio);
  const int correct = AddChoice(&correctModeValue_, kRadioFlags, kLowRadio, setCorrectModeId_);
  Binding(correct).AddControl(kHighRadio);
}

bool CBaseCurCalPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kGainBinding);
  FillCombo(kStepBinding);
  // Each list that has entries after filling starts on its first one, so OnCalibrate and OnStep
  // have a text to save without the user picking.
  for (unsigned id : {static_cast<unsigned>(kGainList), static_cast<unsigned>(kStepList)}) {
    if (auto* combo = Control<QComboBox>(static_cast<int>(id))) {
      if (combo->count() > 0) combo->setCurrentIndex(0);
    }
  }
  // The forward and low radios start checked.
  CheckButton(*this, kForwardRadio);
  CheckButton(*this, kLowRadio);

  // Nothing on this card is written by OK: its edits never make it modified.
  WatchTextEdit(kCurrentEdit, [this] {
    OnBindingChanged(kCurrentBinding);
    SetModified(false);
  });
  // QComboBox::activated fires only on the user's choice, not on index changes made in code, so
  // the card's own loading does not reach OnChoiceChanged.
  for (auto [list, binding] : {std::pair{kGainList, kGainBinding}, std::pair{kStepList, kStepBinding}}) {
    if (auto* combo = Control<QComboBox>(static_cast<int>(list))) {
      const int index = binding;
      connect(combo, &QComboBox::activated, this, [this, index] {
        OnChoiceChanged(index);
        SetModified(false);
      });
    }
  }
  // These clicks set checkDirection_ at once, yet OnParamNotify still rereads the radio pair
  // before it writes the direction.
  WatchClick(kForwardRadio, [this] {
    CheckButton(*this, kForwardRadio);
    checkDirection_ = 0;
  });
  WatchClick(kReverseRadio, [this] {
    CheckButton(*this, kReverseRadio);
    checkDirection_ = 1;
  });
  // correctionCurrent_ selects low (0) or high (1) for OnUp, OnDown and OnStep, and it is the
  // value OnCorrectSetMode writes.
  WatchClick(kLowRadio, [this] { correctionCurrent_ = 0; });
  WatchClick(kHighRadio, [this] { correctionCurrent_ = 1; });
  WatchClick(kCheckSet, [this] { OnCheckSetMode(); });
  WatchClick(kCheckClear, [this] { OnCheckClearMode(); });
  WatchClick(kCorrectSet, [this] { OnCorrectSetMode(); });
  WatchClick(kCorrectClear, [this] { OnCorrectClearMode(); });
  WatchClick(kCalibrate, [this] { OnCalibrate(); });
  WatchClick(kUp, [this] { OnUp(); });
  WatchClick(kDown, [this] { OnDown(); });
  WatchClick(kStep, [this] { OnStep(); });
  return true;
}

// Loading writes the member's text into the edit under a signal blocker, so the text-edit watcher
// does not see the card's own change. Saving parses the edit and fails the exchange on a text that
// is not one number.
void CBaseCurCalPage::ExchangeCurrent(CCardExchange& dx) {
  auto* edit = Control<QLineEdit>(kCurrentEdit);
  if (edit == nullptr) return;
  if (dx.Loading()) {
    const QString shown = QString::fromStdString(FloatText(excitationCurrent_));
    // Rewriting only on a difference leaves an edit that already shows this text, and its cursor,
    // untouched.
    if (edit->text() != shown) {
      const QSignalBlocker blocker(edit);
      edit->setText(shown);
    }
    return;
  }
  float value = 0.0f;
  if (!ParseFloat(ToWindows1252(edit->text()), value)) {
    Host().MessageBox(String(kStrEnterNumber), mb::kOk | mb::kIconExclamation, kStrEnterNumber);
    dx.Fail(edit);
  }
  excitationCurrent_ = value;
}

// Single-control exchanges cover the edit and the two lists; the -1 whole-card exchange also moves
// both radio pairs.
void CBaseCurCalPage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kCurrentEdit: ExchangeCurrent(dx); break;
    case kGainList: PlainComboText(*this, dx, kGainList, gainText_); break;
    case kStepList: PlainComboText(*this, dx, kStepList, stepText_); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      ExchangeCurrent(dx);
      PlainComboText(*this, dx, kGainList, gainText_);
      PlainComboText(*this, dx, kStepList, stepText_);
      PlainRadio(*this, dx, kLowRadio, correctionCurrent_);
      PlainRadio(*this, dx, kForwardRadio, checkDirection_);
      break;
    default: break;
  }
}

// Drives the excitation check sequence. OnCheckSetMode writes the current and sets
// kCurrentWritten; the current's change notice writes the direction and sets kDirectionWritten;
// the direction's notice returns the card to idle.
void CBaseCurCalPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  if (Sheet() == nullptr) return;
  if (parameterId == excitationCurrentId_ && (status & kNoticeChanged) != 0 && checkState_ == kCurrentWritten) {
    // The current is set: the direction follows. It is the direction the radio pair shows:
    // the refresh that follows every write has read the device's last direction into the
    // member meanwhile, which must not replace the technician's choice.
    Sheet()->SetWaitState(false);
    CCardExchange dx(true);
    PlainRadio(*this, dx, kForwardRadio, checkDirection_);
    // A negative radio value is written as forward (0).
    if (checkDirection_ < 0) checkDirection_ = 0;
    // If the direction write is not started, the sequence goes straight back to idle instead of
    // waiting for a notice.
    checkState_ = WriteChoice(setCheckModeId_, checkDirection_, 0) ? kDirectionWritten : kCheckIdle;
  } else if (parameterId == setCheckModeId_ && checkState_ == kDirectionWritten) {
    Sheet()->SetWaitState(false);
    checkState_ = kCheckIdle;
  }
}

void CBaseCurCalPage::OnCheckSetMode() {
  // The edit is saved first; if it holds an invalid number, the handler stops here and nothing is
  // written.
  if (!UpdateControl(true, kCurrentEdit)) return;
  WriteNumber(excitationCurrentId_, static_cast<double>(excitationCurrent_), 0);
  checkState_ = kCurrentWritten;
}

void CBaseCurCalPage::OnCheckClearMode() { WriteCommand(clearCheckModeId_, commandArgument_, 0); }

void CBaseCurCalPage::OnCorrectSetMode() { WriteChoice(setCorrectModeId_, correctionCurrent_, 0); }

void CBaseCurCalPage::OnCorrectClearMode() { WriteCommand(clearCorrectModeId_, commandArgument_, 0); }

// Asking here is an addition to the card's Cancel, which otherwise only reloads the
// controls: the meter stayed in its excitation check or correct mode without a word. A meter
// left so is a fault (it does not measure as configured), so Cancel offers to clear the
// modes as the DIDO Check card's Cancel offers to release a forced contact.
void CBaseCurCalPage::OnCancel() {
  CTabCard::OnCancel();
  CCommObj* link = cards::CalibrationLink(*this);
  if (link == nullptr || Device() == nullptr) return;
  // Each mode is checked on the link. Only a mode that is still held and that the user agrees to
  // clear is released, using every clear command the device lists for it.
  for (const HeldMode mode : {HeldMode::kExcitationCheck, HeldMode::kExcitationCorrect, HeldMode::kExcitationEither}) {
    if (!link->IsHeld(mode, 0) || !cards::AskClearOnCancel(mode)) continue;
    for (const uint16_t clear : Device()->ReleasesOfHeld(mode)) WriteCommand(clear, commandArgument_, 0);
  }
}

void CBaseCurCalPage::OnUp() {
  // The increment parameter follows the low/high choice: 496 for low and 497 for high. OnDown
  // picks 498 or 499 the same way.
  incrementId_ = correctionCurrent_ == 0 ? 496 : 497;
  WriteCommand(incrementId_, commandArgument_, 0);
}

void CBaseCurCalPage::OnDown() {
  decrementId_ = correctionCurrent_ == 0 ? 498 : 499;
  WriteCommand(decrementId_, commandArgument_, 0);
}

void CBaseCurCalPage::OnStep() {
  if (!UpdateControl(true, kStepList)) return;
  // The step text goes to the low or the high correction parameter according to the same low/high
  // choice.
  WriteText(correctionCurrent_ == 0 ? lowCorrectId_ : highCorrectId_, stepText_, 0);
}

void CBaseCurCalPage::OnCalibrate() {
  // The user must confirm the gain calibration before the gain list is saved and its text written;
  // Cancel writes nothing.
  if (!Confirm(kStrGainPrompt, kHelpPrompt)) return;
  if (!UpdateControl(true, kGainList)) return;
  WriteText(setGainCorrectId_, gainText_, 0);
}

CFenwaCurCalPage::CFenwaCurCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseCurCalPage(view, helpId, captionId) {
  AddStandardBindings();
}

CGarroxCurCalPage::CGarroxCurCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseCurCalPage(view, helpId, captionId) {
  AddStandardBindings();
}

CHolvinCurCalPage::CHolvinCurCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseCurCalPage(view, helpId, captionId) {
  AddStandardBindings();
}

// =======================================================================================
// InputCal

CBaseInputCalPage::CBaseInputCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {}

// rtdId binds the RTD list. Meters without an RTD pass kNone and hide the RTD controls in their
// OnInitDialog.
void CBaseInputCalPage::AddStandardBindings(uint16_t rtdId) {
  correctInputId_ = 73;
  AddText(&inputText_, kEditFlags, kInputEdit, 39);
  AddText(&lowerText_, kReferenceFlags, kLrvEdit, 1);
  AddText(&upper1Text_, kReferenceFlags, kUrv1Edit, 9);
  AddText(&upper2Text_, kReferenceFlags, kUrv2Edit, 473);
  AddText(&rtdText_, kListFlags, kRtdList, rtdId);
}

bool CBaseInputCalPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  // OnCancel here loads the controls from the members before the watchers are hooked.
  OnCancel();
  WatchClick(kReadInput, [this] { OnReadInput(); });
  WatchClick(kZeroInput, [this] { OnZeroInput(); });
  WatchClick(kRtdRun, [this] { OnRun(); });
  WatchSelection(kRtdList, kRtdBinding);
  return true;
}

void CBaseInputCalPage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto reference = [&](int binding, unsigned units) {
    if (ExchangeCleanText(dx, binding)) ShowUnitsText(binding, units);
  };
  switch (controlId) {
    case kInputEdit:
      // The input edit is reloaded only while it holds no change the user has not yet accepted.
      if (!Binding(kInputBinding).Has(STATUS_DIRTY)) {
        ExchangeSharedText(dx, kInputBinding);
        ShowUnitsText(kInputBinding, kInputUnits);
      }
      break;
    case kLrvEdit: reference(kLrvBinding, kLrvUnits); break;
    case kUrv1Edit: reference(kUrv1Binding, kUrv1Units); break;
    case kUrv2Edit: reference(kUrv2Binding, kUrv2Units); break;
    case kRtdList:
      if (!Binding(kRtdBinding).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, kRtdBinding);
      break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      PlainText(*this, dx, kInputEdit, inputText_);
      PlainText(*this, dx, kLrvEdit, lowerText_);
      PlainText(*this, dx, kUrv1Edit, upper1Text_);
      PlainText(*this, dx, kUrv2Edit, upper2Text_);
      ExchangeComboText(dx, false, kRtdBinding);
      ShowUnitsText(kInputBinding, kInputUnits);
      ShowUnitsText(kLrvBinding, kLrvUnits);
      ShowUnitsText(kUrv1Binding, kUrv1Units);
      ShowUnitsText(kUrv2Binding, kUrv2Units);
      break;
    default: break;
  }
}

void CBaseInputCalPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  if (Sheet() == nullptr) return;
  // Only the notice that ends the read started by OnReadInput clears the wait state; other notices
  // for the input leave it alone.
  if (parameterId == Binding(kInputBinding).ParameterId() && inputReadPending_ != 0 && EndsCardRead(status)) {
    Sheet()->SetWaitState(false);
    inputReadPending_ = 0;
  }
}

void CBaseInputCalPage::OnReadInput() {
  // The pending flag is set only when the read really started, so a request that fails leaves no
  // wait for OnParamNotify to clear.
  if (ReadParam(kInputBinding, 2, true)) inputReadPending_ = 1;
}

void CBaseInputCalPage::OnZeroInput() {
  if (!Confirm(kStrZeroPrompt, kHelpPrompt)) return;
  UpdateControl(false, kInputEdit);
  WriteCommand(correctInputId_, commandArgument_, 0);
}

void CBaseInputCalPage::OnRun() { WriteText(Binding(kRtdBinding).ParameterId(), rtdText_, 0); }

CFenwaInputCalPage::CFenwaInputCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseInputCalPage(view, helpId, captionId) {
  AddStandardBindings(kNone);
}

bool CFenwaInputCalPage::OnInitDialog() {
  CBaseInputCalPage::OnInitDialog();
  HideControls({kRtdGroup, kRtdOhms, kRtdList, kRtdRun});
  return true;
}

CGarroxInputCalPage::CGarroxInputCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseInputCalPage(view, helpId, captionId) {
  AddStandardBindings(kNone);
}

bool CGarroxInputCalPage::OnInitDialog() {
  CBaseInputCalPage::OnInitDialog();
  HideControls({kRtdGroup, kRtdOhms, kRtdList, kRtdRun});
  return true;
}

CHolvinInputCalPage::CHolvinInputCalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseInputCalPage(view, helpId, captionId) {
  AddStandardBindings(553);
}

bool CHolvinInputCalPage::OnInitDialog() { return CBaseInputCalPage::OnInitDialog(); }

// =======================================================================================
// DIDO Check

CBaseDigCheckPage::CBaseDigCheckPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {}

// pipeEmptyId is kNone on meters that have no pipe-empty parameter; those meters also hide the
// pipe-empty controls.
void CBaseDigCheckPage::AddStandardBindings(uint16_t pipeEmptyId) {
  setOutputModeId_ = 477;
  clearOutputModeId_ = parm_id::kClearDigitalOutputMode;
  AddText(&inputText_, kEditFlags, kInputEdit, 474);
  AddText(&outputText_, kEditFlags, kOutputEdit, 475);
  AddText(&pipeEmptyText_, kEditFlags, kPipeEmptyEdit, pipeEmptyId);
  AddText(&operatorsText_, kEditFlags, kOperatorsEdit, 523);
  AddText(&engineeringText_, kEditFlags, kEngineeringEdit, 524);
  AddText(&maintenanceText_, kEditFlags, kMaintenanceEdit, 525);
}

bool CBaseDigCheckPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  // Typing in the two state edits is reported, but it never marks the card modified.
  WatchTextEdit(kInputEdit, [this] {
    OnBindingChanged(kInputBinding);
    SetModified(false);
  });
  WatchTextEdit(kOutputEdit, [this] {
    OnBindingChanged(kOutputBinding);
    SetModified(false);
  });
  WatchClick(kReadState, [this] { OnReadState(); });
  WatchClick(kSet, [this] { OnSet(); });
  WatchClick(kClear, [this] { OnClear(); });
  return true;
}

void CBaseDigCheckPage::ShowLabels(unsigned inputText, unsigned outputText) {
  SetLabelText(kInputLabel, Host().LoadString(inputText));
  SetLabelText(kOutputLabel, Host().LoadString(outputText));
}

void CBaseDigCheckPage::ReadHardwareConfig() {
  // The configuration uploaded with the device: the cached text, no device traffic.
  if (!ReadText(526, hardwareText_, 0, false)) {
    Host().MessageBox(kDidoConfigError, mb::kOk, 0);
  }
}

void CBaseDigCheckPage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kInputEdit: ExchangeText(dx, true, kInputBinding); break;
    case kOutputEdit: ExchangeText(dx, true, kOutputBinding); break;
    case kPipeEmptyEdit: ExchangeCleanText(dx, kPipeEmptyBinding); break;
    case kOperatorsEdit: ExchangeCleanText(dx, kOperatorsBinding); break;
    case kEngineeringEdit: ExchangeCleanText(dx, kEngineeringBinding); break;
    case kMaintenanceEdit: ExchangeCleanText(dx, kMaintenanceBinding); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      for (int binding = kInputBinding; binding <= kMaintenanceBinding; ++binding) ExchangeText(dx, false, binding);
      PlainRadio(*this, dx, kOut1First, output1_);
      PlainRadio(*this, dx, kOut2First, output2_);
      break;
    default: break;
  }
}

void CBaseDigCheckPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  if (Sheet() == nullptr) return;
  // Reading the state takes two reads in a row: the notice that ends the input read starts the
  // output read, unless that notice carries a result error.
  if (parameterId == Binding(kInputBinding).ParameterId() && readState_ == kInputRead && EndsCardRead(status)) {
    Sheet()->SetWaitState(false);
    if ((status & kNoticeResultMask) != 0) {
      // The input status could not be read: the sequence ends here.
      readState_ = kReadIdle;
      return;
    }
    readState_ = ReadParam(kOutputBinding, 2, true) ? kOutputRead : kReadIdle;
  } else if (parameterId == Binding(kOutputBinding).ParameterId() && readState_ == kOutputRead) {
    Sheet()->SetWaitState(false);
    readState_ = kReadIdle;
  }
}

void CBaseDigCheckPage::OnReadState() {
  if (ReadParam(kInputBinding, 2, true)) readState_ = kInputRead;
}

// With the two-output hardware text only output1_ counts, giving 1 when it is 1 and 0 otherwise.
// Any other text ORs the two radio values, e.g. output1_ 1 and output2_ 0 give 1.
int16_t CBaseDigCheckPage::OutputModeValue() const {
  if (hardwareText_ == kTwoOutputs) return output1_ == 1 ? 1 : 0;
  return static_cast<int16_t>(output2_ | output1_);
}

void CBaseDigCheckPage::OnSet() {
  // Control id -1 saves the whole card, including both radio pairs, before the mode is written; a
  // failed save writes nothing.
  if (!UpdateControl(true, -1)) return;
  WriteChoice(setOutputModeId_, OutputModeValue(), 0);
}

void CBaseDigCheckPage::OnClear() { WriteCommand(clearOutputModeId_, commandArgument_, 0); }

void CBaseDigCheckPage::OnCancel() {
  CTabCard::OnCancel();
  CCommObj* link = cards::CalibrationLink(*this);
  // The clear command is sent only when the link reports digital output mode active and the user
  // agrees to clear it.
  if (link != nullptr && link->IsDigitalOutputMode() && cards::AskClearOnCancel(HeldMode::kDigitalOutput)) {
    OnClear();
  }
}

CFenwaDigCheckPage::CFenwaDigCheckPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDigCheckPage(view, helpId, captionId) {
  AddStandardBindings(kNone);
}

bool CFenwaDigCheckPage::OnInitDialog() {
  CBaseDigCheckPage::OnInitDialog();
  ShowLabels(kStrDigitalInput, kStrDigitalOutput);
  HideControls({kOperatorsEdit, kOperatorsLabel, kEngineeringEdit, kEngineeringLabel, kMaintenanceEdit,
                       kMaintenanceLabel, kPipeEmptyEdit, kPipeEmptyLabel, kHardwareGroup, kOut2First, kOut2Second,
                       kOut2Label});
  return true;
}

void CFenwaDigCheckPage::OnSet() {
  if (!UpdateControl(true, -1)) return;
  // This card hides the second output's radios, so only output1_ is written.
  WriteChoice(setOutputModeId_, static_cast<int16_t>(output1_), 0);
}

CGarroxDigCheckPage::CGarroxDigCheckPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDigCheckPage(view, helpId, captionId) {
  AddStandardBindings(527);
}

bool CGarroxDigCheckPage::OnInitDialog() {
  CBaseDigCheckPage::OnInitDialog();
  ReadHardwareConfig();
  // Any hardware text other than the two-output one hides the second output's radios and shows the
  // plain input/output labels.
  if (hardwareText_ == kTwoOutputs) {
    ShowLabels(kStrDigitalIo1, kStrDigitalIo2);
  } else {
    ShowLabels(kStrDigitalInput, kStrDigitalOutput);
    HideControls({kOut2First, kOut2Second, kOut2Label});
  }
  return true;
}

CHolvinDigCheckPage::CHolvinDigCheckPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDigCheckPage(view, helpId, captionId) {
  AddStandardBindings(527);
}

bool CHolvinDigCheckPage::OnInitDialog() {
  CBaseDigCheckPage::OnInitDialog();
  // No hardware read is done here: the two I/O labels are always shown and no control is hidden.
  ShowLabels(kStrDigitalIo1, kStrDigitalIo2);
  return true;
}
