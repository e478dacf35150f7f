#include "cards/velmor_cards.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

#include "cards/calibration_pages.h"
#include "cards/card_host.h"
#include "cards/card_text.h"
#include "cards/tab_sheet.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr uint16_t kNoticeChanged = 0x0800;

// Messages of the calibration cards.
constexpr unsigned kStrResetQuestion = 31080;
constexpr unsigned kStrOutputModeQuestion = 31081;
constexpr unsigned kStrStillInOutputMode = 31082;
constexpr unsigned kStrOutputMode = 32027;
constexpr unsigned kStrNormalMode = 32041;
constexpr unsigned kStrFinishHundredFirst = 36361;
constexpr unsigned kStrFinishZeroFirst = 36360;
constexpr unsigned kStrZeroComplete = 36374;
constexpr unsigned kStrHundredComplete = 36375;
constexpr unsigned kStrEnterZeroReading = 36385;
constexpr unsigned kStrEnterHundredReading = 36386;
constexpr unsigned kStrResetComplete = 36387;
constexpr unsigned kStrLrvComplete = 36388;
constexpr unsigned kStrUrvComplete = 36389;
constexpr unsigned kStrInputCalComplete = 36390;
constexpr unsigned kStrResetFirst = 36455;
constexpr unsigned kStrValueOutOfRange = 36456;

std::string String(unsigned id) { return Host().LoadString(id); }

// An information message: OK button, no help topic.
void Inform(unsigned id) { Host().MessageBox(String(id), mb::kOk, 0); }

bool AskYesNo(unsigned id) {
  return Host().MessageBox(String(id), mb::kYesNo | mb::kIconQuestion, id) == mb::kIdYes;
}

// Where an asynchronous read (mode 2) of a card delivers its value. The device object
// keeps the destination's address until the read finishes, which may be after the card
// (and its sheet) is gone; this text lives for the whole run, so a late read never writes
// into freed memory. The cards take the fresh value from the device object's cache when
// the read's notice arrives.
std::string& DetachedReadTarget() {
  static std::string target;
  return target;
}

// The framework's plain text exchange of one edit with a text.
void PlainText(CTabCard& card, CCardExchange& dx, unsigned controlId, std::string& text) {
  auto* edit = card.Control<QLineEdit>(static_cast<int>(controlId));
  if (edit == nullptr) return;
  if (dx.Saving()) {
    text = ToWindows1252(edit->text());
  } else {
    const QString shown = FromWindows1252(text);
    if (edit->text() != shown) edit->setText(shown);
  }
}

// The device object's cached value text of a parameter into target (unchanged when the
// device object refuses).
void TakeCachedText(CDevObj* device, uint16_t parameterId, std::string& target) {
  if (device == nullptr) return;
  std::string value;
  if (device->ReadParameterText(parameterId, value, 0, CTabCard::kCallerTag) == 0) target = value;
}

}  // namespace

using card_text::CoefficientText;
using card_text::NumberFromText;

// ---------------------------------------------------------------------------------------
// CVelmorGeneralPage

namespace {
constexpr uint16_t kRadioFlags = STATUS_ANY_CHANGE | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;      // 0x2060
constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;       // 0x0860
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
}  // namespace

namespace {

using K = CTabCard::FieldKind;
using G = CVelmorGeneralPage;

// The rows of the seven bindings, in binding order.
constexpr CTabCard::FieldRow kGeneralFields[] = {
    {G::kSixtyHz, 0, kRadioFlags, K::kRadio},      {G::kDirectionList, 0, kListFlags, K::kList},
    {G::kFailsafeHigh, 0, kEditFlags, K::kEdit},   {G::kFailsafeLow, 0, kEditFlags, K::kEdit},
    {G::kOverRange, 0, kEditFlags, K::kEdit},      {G::kUnderRange, 0, kEditFlags, K::kEdit},
    {G::kTypeList, 0, kListFlags, K::kList},
};
constexpr uint16_t kGeneralIds[] = {98, 24, 636, 637, 634, 635, 681};
static_assert(std::size(kGeneralFields) == G::kBindingCount && std::size(kGeneralIds) == G::kBindingCount);

}  // namespace

CVelmorGeneralPage::CVelmorGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  const int lineFilter = AddChoice(&lineFilter_, kRadioFlags, kSixtyHz, kGeneralIds[kLineFilterBinding]);
  for (size_t i = 1; i < texts_.size(); ++i) AddField(kGeneralFields[i], &texts_[i], kGeneralIds[i]);
  Binding(lineFilter).AddControl(kFiftyHz);
}

bool CVelmorGeneralPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchClick(kSixtyHz, [this] { OnLineFilterClicked(0); });
  WatchClick(kFiftyHz, [this] { OnLineFilterClicked(1); });
  WatchFields(kGeneralFields);
  return true;
}

void CVelmorGeneralPage::OnLineFilterClicked(int16_t index) {
  // Only a click away from the device's value is a change.
  if (lineFilter_ != index) OnBindingChanged(kLineFilterBinding);
}

void CVelmorGeneralPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId != -1) {
    ExchangeField(dx, kGeneralFields, controlId);
    return;
  }
  CTabCard::ExchangeControl(dx, controlId);
  ExchangeFields(dx, kGeneralFields,
                 {kDirectionBinding, kTypeBinding, kLineFilterBinding, kFailsafeHighBinding, kFailsafeLowBinding,
                  kOverRangeBinding, kUnderRangeBinding});
}

// ---------------------------------------------------------------------------------------
// CVelmorInCal

namespace {
constexpr uint16_t kReadOnlyFlags = STATUS_MANAGE_READONLY | STATUS_READABLE;  // 0x0210
}  // namespace

CVelmorInCal::CVelmorInCal(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  AddText(&lrvText_, kReadOnlyFlags, kLrvEdit, 1);
  AddText(&urvText_, kReadOnlyFlags, kUrvEdit, 9);
  AddText(&inputText_, kReadOnlyFlags, kInputEdit, kPvInput);
}

bool CVelmorInCal::OnInitDialog() {
  CTabCard::OnInitDialog();
  EnableControl(kCorrectUrv, false);
  EnableControl(kCalibrate, false);
  for (unsigned hidden : {kResetToPt100, kSendRevPolys}) {
    if (QWidget* control = Control(static_cast<int>(hidden))) control->hide();
  }
  WatchClick(kResetCorrect, [this] { OnResetCorrect(); });
  WatchClick(kCorrectLrv, [this] { OnCorrectLrv(); });
  WatchClick(kCorrectUrv, [this] { OnCorrectUrv(); });
  WatchClick(kReadInput, [this] { OnReadInput(); });
  WatchClick(kCalibrate, [this] { OnCalibrate(); });
  return true;
}

void CVelmorInCal::ExchangeControl(CCardExchange& dx, int controlId) {
  auto shared = [&](int binding, unsigned label) {
    ExchangeSharedText(dx, binding);
    ShowUnitsText(binding, label);
  };
  switch (controlId) {
    case kLrvEdit: shared(kLrvBinding, kLrvUnits); break;
    case kUrvEdit: shared(kUrvBinding, kUrvUnits); break;
    case kInputEdit: shared(kInputBinding, kInputUnits); break;
    case -1:
      // The three values are only shown: nothing is ever written through them.
      CTabCard::ExchangeControl(dx, controlId);
      PlainText(*this, dx, kLrvEdit, lrvText_);
      PlainText(*this, dx, kUrvEdit, urvText_);
      PlainText(*this, dx, kInputEdit, inputText_);
      ShowUnitsText(kLrvBinding, kLrvUnits);
      ShowUnitsText(kUrvBinding, kUrvUnits);
      ShowUnitsText(kInputBinding, kInputUnits);
      break;
    default: break;
  }
}

bool CVelmorInCal::StartInputRead() {
  // The read goes to a destination that outlives the card; the notice takes the value.
  if (!Binding(kInputBinding).Has(STATUS_READABLE)) return false;
  return ReadText(kPvInput, DetachedReadTarget(), 2, true);
}

void CVelmorInCal::OnResetCorrect() {
  if (!AskYesNo(kStrResetQuestion)) return;
  resetPending_ = true;
  WriteCommand(resetCorrectId_, resetArgument_, 0);
}

void CVelmorInCal::OnCorrectLrv() {
  if (!correctsReset_) {
    Inform(kStrResetFirst);
    return;
  }
  if (StartInputRead()) lrvCapturePending_ = true;
}

void CVelmorInCal::OnCorrectUrv() {
  if (StartInputRead()) urvCapturePending_ = true;
}

void CVelmorInCal::OnReadInput() {
  if (StartInputRead()) inputReadPending_ = true;
}

void CVelmorInCal::OnCalibrate() {
  // The units of the range values and readings; when the device object cannot give them
  // the values are taken as they are (°C or mV).
  int16_t units = 13;
  if (Device() == nullptr || Device()->ReadParameterChoice(kEngineeringUnits, units, 0, kCallerTag) != 0) {
    units = 13;
  }
  const double urv = card_text::ToCelsiusOrMillivolts(units, NumberFromText(urvText_));
  const double lrv = card_text::ToCelsiusOrMillivolts(units, NumberFromText(lrvText_));
  readingAtLrv_ = card_text::ToCelsiusOrMillivolts(units, readingAtLrv_);
  readingAtUrv_ = card_text::ToCelsiusOrMillivolts(units, readingAtUrv_);
  double divisor = readingAtUrv_ - readingAtLrv_;
  if (divisor == 0.0) divisor = 1.0;
  slope_ = (urv - lrv) / divisor;
  offset_ = lrv - slope_ * readingAtLrv_;
  coefficientA_ = CoefficientText(slope_);
  coefficientB_ = CoefficientText(offset_);
  if (WriteText(kCoefficientB, coefficientB_, 1)) writeStep_ = 1;
}

void CVelmorInCal::Complete() {
  EndSheetWait();
  writeStep_ = 0;
  correctsReset_ = false;
  EnableControl(kCorrectLrv, true);
  EnableControl(kCorrectUrv, false);
  EnableControl(kCalibrate, false);
  Inform(kStrInputCalComplete);
}

void CVelmorInCal::OnParamNotify(uint16_t parameterId, uint16_t status) {
  const bool changed = (status & kNoticeChanged) != 0;
  // A finished read of this card's own: the value is in the device object's cache.
  if (parameterId == kPvInput && changed && (lrvCapturePending_ || urvCapturePending_ || inputReadPending_)) {
    TakeCachedText(Device(), kPvInput, inputText_);
  }
  CTabCard::OnParamNotify(parameterId, status);
  switch (parameterId) {
    case 89:
      if (changed && resetPending_) {
        EndSheetWait();
        resetPending_ = false;
        correctsReset_ = true;
        EnableControl(kCorrectLrv, true);
        EnableControl(kCorrectUrv, false);
        EnableControl(kCalibrate, false);
        Inform(kStrResetComplete);
      }
      break;
    case kPvInput:
      if (!changed) break;
      if (lrvCapturePending_) {
        EndSheetWait();
        lrvCapturePending_ = false;
        readingAtLrv_ = NumberFromText(inputText_);
        EnableControl(kCorrectLrv, false);
        EnableControl(kCorrectUrv, true);
        Inform(kStrLrvComplete);
      } else if (urvCapturePending_) {
        EndSheetWait();
        urvCapturePending_ = false;
        readingAtUrv_ = NumberFromText(inputText_);
        EnableControl(kCorrectUrv, false);
        EnableControl(kCalibrate, true);
        Inform(kStrUrvComplete);
      } else if (inputReadPending_) {
        EndSheetWait();
        inputReadPending_ = false;
      }
      break;
    case kCoefficientB:
      if (changed && writeStep_ == 1) {
        EndSheetWait();
        writeStep_ = WriteText(kCoefficientA, coefficientA_, 0) ? 2 : 0;
        if (writeStep_ == 2) Complete();
      }
      break;
    case kCoefficientA:
      if (writeStep_ == 2) Complete();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// CVelmorOutCal

CVelmorOutCal::CVelmorOutCal(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  AddText(&currentText_, kEditFlags, kCurrentEdit, kPvOutputCurrent);
  AddText(&percentText_, kEditFlags, kPercentEdit, kPvOutput);
}

bool CVelmorOutCal::OnInitDialog() {
  CTabCard::OnInitDialog();
  EnableControl(kSetHundred, false);
  EnableControl(kCalibrate, false);
  WatchClick(kSetZero, [this] { OnSetZero(); });
  WatchClick(kSetHundred, [this] { OnSetHundred(); });
  WatchClick(kSetOutputTo, [this] { OnSetOutputTo(); });
  WatchClick(kCalibrate, [this] { OnCalibrate(); });
  WatchClick(kReadCurrent, [this] { OnReadCurrent(); });
  WatchClick(kReadPercent, [this] { OnReadPercent(); });
  WatchClick(kClearOutputMode, [this] { OnClearOutputMode(); });
  return true;
}

bool CVelmorOutCal::LinkInOutputMode() const {
  const CardHost& host = GetCardHost();
  return host.Running() && host.Link() != nullptr && host.Link()->IsOutputMode(pvNumber_);
}

char CVelmorOutCal::Separator() const {
  const int language = GetCardHost().LanguageCode();
  return CDevObj::UsesDotDecimal(language) ? '.' : ',';
}

void CVelmorOutCal::ShowModeText(unsigned stringId) {
  if (auto* label = Control<QLabel>(static_cast<int>(kModeText))) label->setText(FromWindows1252(String(stringId)));
}

void CVelmorOutCal::showEvent(QShowEvent* event) {
  CTabCard::showEvent(event);
  if (!event->spontaneous()) OnShowCard(true);
}

void CVelmorOutCal::OnShowCard(bool visible) {
  if (!visible || !GetCardHost().Running()) return;
  unsigned mode = kStrNormalMode;
  if (LinkInOutputMode()) {
    mode = kStrOutputMode;
    // The transmitter's output percentage; the notice puts it into the Set Output edit.
    if (ReadText(kPvOutput, DetachedReadTarget(), 2, false)) outputValueReadPending_ = true;
  }
  ShowModeText(mode);
  UpdateControl(false, -1);
}

bool CVelmorOutCal::OnKillActive() {
  if (!CTabCard::OnKillActive()) return false;
  if (!GetCardHost().Running()) return false;
  if (LinkInOutputMode()) {
    Host().Beep();
    return AskYesNo(kStrStillInOutputMode);
  }
  return true;
}

void CVelmorOutCal::OnCancel() {
  CTabCard::OnCancel();
  if (LinkInOutputMode() && cards::AskClearOnCancel(HeldMode::kOutput)) OnClearOutputMode();
}

void CVelmorOutCal::NormalizeOutputEdit() {
  auto* edit = Control<QLineEdit>(static_cast<int>(kOutputValueEdit));
  if (edit == nullptr) return;
  const std::string text = ToWindows1252(edit->text());
  const std::string normal = card_text::NormalizeOutputText(text, Separator());
  if (normal != text) edit->setText(FromWindows1252(normal));
}

void CVelmorOutCal::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kOutputValueEdit:
      PlainText(*this, dx, kOutputValueEdit, outputValueText_);
      NormalizeOutputEdit();
      break;
    case kCurrentEdit: ExchangeSharedText(dx, kCurrentBinding); break;
    case kPercentEdit: ExchangeSharedText(dx, kPercentBinding); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      PlainText(*this, dx, kCurrentEdit, currentText_);
      PlainText(*this, dx, kPercentEdit, percentText_);
      PlainText(*this, dx, kReadingEdit, readingText_);
      PlainText(*this, dx, kOutputValueEdit, outputValueText_);
      NormalizeOutputEdit();
      break;
    default: break;
  }
}

bool CVelmorOutCal::DriveOutput(const std::string& value) {
  if (!GetCardHost().Running()) return false;
  if (!LinkInOutputMode() && !AskYesNo(kStrOutputModeQuestion)) return false;
  outputValueText_ = value;
  UpdateControl(false, kOutputValueEdit);
  return WriteText(setOutputId_, value, 0);
}

void CVelmorOutCal::OnSetZero() {
  if (calibrationPoint_ == 2) {
    Inform(kStrFinishHundredFirst);
    return;
  }
  const std::string zero = std::string("0") + Separator() + "0";
  if (!DriveOutput(zero)) return;
  calibrationPoint_ = 1;
  EnableControl(kCalibrate, true);
  EnableControl(kSetZero, false);
  Inform(kStrEnterZeroReading);
}

void CVelmorOutCal::OnSetHundred() {
  if (calibrationPoint_ == 1) {
    Inform(kStrFinishZeroFirst);
    return;
  }
  const std::string hundred = std::string("100") + Separator() + "0";
  if (!DriveOutput(hundred)) return;
  calibrationPoint_ = 2;
  EnableControl(kCalibrate, true);
  EnableControl(kSetHundred, false);
  Inform(kStrEnterHundredReading);
}

void CVelmorOutCal::OnSetOutputTo() {
  if (!UpdateControl(true, kOutputValueEdit)) return;
  DriveOutput(outputValueText_);
}

void CVelmorOutCal::OnCalibrate() {
  UpdateControl(true, -1);
  const double reading = NumberFromText(readingText_);
  if (calibrationPoint_ == 1) {
    if (reading < 3.6 || reading > 4.5) {
      Inform(kStrValueOutOfRange);
      return;
    }
    WriteNumber(kCalibrationC0, reading, 1);
    c0Pending_ = true;
    calibrationPoint_ = 0;
  } else if (calibrationPoint_ == 2) {
    if (reading < 19.5 || reading > 20.5) {
      Inform(kStrValueOutOfRange);
      return;
    }
    WriteNumber(kCalibrationC100, reading, 0);
    c100Pending_ = true;
    calibrationPoint_ = 0;
  }
}

void CVelmorOutCal::OnReadCurrent() {
  if (!Binding(kCurrentBinding).Has(STATUS_READABLE)) return;
  if (ReadText(kPvOutputCurrent, DetachedReadTarget(), 2, true)) readCurrentPending_ = true;
}

void CVelmorOutCal::OnReadPercent() {
  if (!Binding(kPercentBinding).Has(STATUS_READABLE)) return;
  if (ReadText(kPvOutput, DetachedReadTarget(), 2, true)) readPercentPending_ = true;
}

void CVelmorOutCal::OnClearOutputMode() { WriteCommand(clearOutputId_, 1, 0); }

void CVelmorOutCal::OnParamNotify(uint16_t parameterId, uint16_t status) {
  const bool changed = (status & kNoticeChanged) != 0;
  const uint16_t result = status & 0x00FF;
  // Finished reads of this card's own: the values are in the device object's cache.
  if (changed && parameterId == kPvOutput && readPercentPending_) TakeCachedText(Device(), kPvOutput, percentText_);
  if (changed && parameterId == kPvOutputCurrent && readCurrentPending_) {
    TakeCachedText(Device(), kPvOutputCurrent, currentText_);
  }
  CTabCard::OnParamNotify(parameterId, status);
  const bool running = GetCardHost().Running();
  if (parameterId == clearOutputId_) {
    if (result == 0 && running) {
      calibrationPoint_ = 0;
      ShowModeText(kStrNormalMode);
      EnableControl(kSetZero, true);
      EnableControl(kSetHundred, false);
      EnableControl(kCalibrate, false);
      if (auto* edit = Control<QLineEdit>(static_cast<int>(kOutputValueEdit))) {
        edit->setText(QString(QChar('0')) + QChar(Separator()) + QChar('0'));
      }
    }
    return;
  }
  if (parameterId == setOutputId_) {
    if (running) ShowModeText(LinkInOutputMode() ? kStrOutputMode : kStrNormalMode);
    return;
  }
  switch (parameterId) {
    case kPvOutput:
      if (outputValueReadPending_) {
        // The percentage read when the card was shown goes into the Set Output edit.
        outputValueReadPending_ = false;
        if (result == 0) {
          TakeCachedText(Device(), kPvOutput, outputValueText_);
          UpdateControl(false, kOutputValueEdit);
        }
      }
      if (changed && readPercentPending_) {
        EndSheetWait();
        readPercentPending_ = false;
      }
      break;
    case kPvOutputCurrent:
      if (changed && readCurrentPending_) {
        EndSheetWait();
        readCurrentPending_ = false;
      }
      break;
    case kCalibrationC0:
      if (changed && c0Pending_) {
        EndSheetWait();
        c0Pending_ = false;
        Inform(kStrZeroComplete);
        EnableControl(kSetHundred, true);
        EnableControl(kCalibrate, false);
      }
      break;
    case kCalibrationC100:
      if (changed && c100Pending_) {
        EndSheetWait();
        c100Pending_ = false;
        Inform(kStrHundredComplete);
        EnableControl(kSetZero, true);
        EnableControl(kCalibrate, false);
      }
      break;
    default: break;
  }
}
