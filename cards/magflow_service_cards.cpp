#include "cards/magflow_service_cards.h"

#include <QListWidget>

#include "cards/magflow_card_support.h"
#include "cards/tab_sheet.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"

using namespace magflow_cards;

namespace {

constexpr unsigned kStrRecoverInitial = 34711;
constexpr unsigned kStrRecoverShipping = 34712;
constexpr unsigned kStrUpdateShipping = 34713;
constexpr unsigned kHelpPrompt = 32103;
constexpr unsigned kStrHistoryEmpty = 32040;  // "OK"
constexpr unsigned kStrResetTotal = 32104;    // "You are about to reset the total flow. ..."
constexpr unsigned kHelpResetTotal = 31085;
constexpr unsigned kStrNotInstalled = 34355;  // "Not Installed"
constexpr uint16_t kCardTypeId = 481;
constexpr const char* kNoPulseCard = "Pulse Card Not Installed!";

}  // namespace

// =======================================================================================
// Recovery

CBaseSpecFuncPage::CBaseSpecFuncPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids,
                                     uint16_t historyFlags)
    : CTabCard(kTemplate, helpId, captionId, view),
      initialRecoveryId_(ids.initialRecovery),
      shippingRecoveryId_(ids.shippingRecovery),
      saveShippingId_(ids.saveShipping),
      clearHistoryId_(ids.clearHistory) {
  AddFlagNames(&history_, historyFlags, kHistoryList, 531);
}

bool CBaseSpecFuncPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchClick(kRecoverInitial, [this] { OnRecoverInitialData(); });
  WatchClick(kRecoverShipping, [this] { OnRecoverShippingData(); });
  WatchClick(kUpdateShipping, [this] { OnUpdateShippingData(); });
  WatchClick(kReadHistory, [this] { OnReadHistory(); });
  WatchClick(kClearHistory, [this] { OnClearHistory(); });
  return true;
}

int CBaseSpecFuncPage::ShowHistoryList(unsigned listId, std::vector<std::string>& texts, unsigned emptyTextId) {
  auto* list = Control<QListWidget>(static_cast<int>(listId));
  if (list != nullptr) list->clear();
  if (texts.empty()) texts.push_back(Host().LoadString(emptyTextId));
  if (list != nullptr) {
    for (const std::string& text : texts) list->addItem(FromWindows1252(text));
  }
  return static_cast<int>(texts.size());
}

void CBaseSpecFuncPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId == kHistoryList) {
    if (!Binding(kHistoryBinding).Has(STATUS_DIRTY)) ShowHistoryList(kHistoryList, history_, kStrHistoryEmpty);
  } else if (controlId == -1) {
    CTabCard::ExchangeControl(dx, controlId);
    ShowHistoryList(kHistoryList, history_, kStrHistoryEmpty);
  }
}

void CBaseSpecFuncPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  if (Sheet() == nullptr) return;
  if (parameterId == Binding(kHistoryBinding).ParameterId() && historyReadPending_ && EndsCardRead(status)) {
    Sheet()->SetWaitState(false);
    historyReadPending_ = false;
  }
}

void CBaseSpecFuncPage::RunConfirmed(unsigned promptId, uint16_t commandId) {
  Host().Beep();
  if (Host().MessageBox(Host().LoadString(promptId), mb::kOkCancel | mb::kIconQuestion, kHelpPrompt) != mb::kIdOk) {
    return;
  }
  WriteCommand(commandId, commandArgument_, 0);
}

void CBaseSpecFuncPage::OnRecoverInitialData() { RunConfirmed(kStrRecoverInitial, initialRecoveryId_); }
void CBaseSpecFuncPage::OnRecoverShippingData() { RunConfirmed(kStrRecoverShipping, shippingRecoveryId_); }
void CBaseSpecFuncPage::OnUpdateShippingData() { RunConfirmed(kStrUpdateShipping, saveShippingId_); }
void CBaseSpecFuncPage::OnClearHistory() { WriteCommand(clearHistoryId_, commandArgument_, 0); }

void CBaseSpecFuncPage::OnReadHistory() {
  if (ReadParam(kHistoryBinding, 2, true)) historyReadPending_ = true;
}

CFenwaSpecFuncPage::CFenwaSpecFuncPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseSpecFuncPage(view, helpId, captionId, Ids{514, 515, 516, kNone}, STATUS_SPARE_1000 | STATUS_MANAGE_ENABLE) {}

bool CFenwaSpecFuncPage::OnInitDialog() {
  CBaseSpecFuncPage::OnInitDialog();
  HideControls({kHistoryList, kHistoryGroup, kReadHistory, kClearHistory});
  return true;
}

CGarroxSpecFuncPage::CGarroxSpecFuncPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseSpecFuncPage(view, helpId, captionId, Ids{514, 515, 516, 532},
                        STATUS_SPARE_1000 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE) {}

// =======================================================================================
// Totalizer

CBaseTotalPage::CBaseTotalPage(CKivView* view, uint32_t helpId, uint32_t captionId, bool withRange)
    : CTabCard(kTemplate, helpId, captionId, view) {
  AddText(&totalText_, kEditFlags, kTotalEdit, 43);
  AddText(&pulseText_, kEditFlags, kPulseEdit, pulseOutputId_);
  const int range = AddChoice(&activeRange_, kRadioFlags, kRange1, withRange ? activeRangeId_ : kNone);
  if (withRange) Binding(range).AddControl(kRange2);
}

bool CBaseTotalPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  OnCancel();
  // "Range 1" checked is the range Set Range writes until the device's range is read (a
  // card without the range binding never reads it).
  OnRangeClicked(0);
  WatchTextEdit(kTotalEdit, kTotalBinding);
  WatchTextEdit(kPulseEdit, [this] {
    // A pulse output value being typed never enables OK: Set Range sends it.
    OnBindingChanged(kPulseBinding);
    SetModified(false);
  });
  WatchClick(kRange1, [this] { OnRangeClicked(0); });
  WatchClick(kRange2, [this] { OnRangeClicked(1); });
  WatchClick(kRead, [this] { OnRead(); });
  WatchClick(kStopRead, [this] { OnStopRead(); });
  WatchClick(kReset, [this] { OnReset(); });
  WatchClick(kReadOutput, [this] { OnReadOutput(); });
  WatchClick(kSetRange, [this] { OnSetRange(); });
  WatchClick(kClearRange, [this] { OnClearRange(); });
  return true;
}

void CBaseTotalPage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kTotalEdit:
      if (ExchangeCleanText(dx, kTotalBinding)) ShowUnitsText(kTotalBinding, kTotalUnits);
      break;
    case kRange1: ExchangeRadio(dx, true, kRangeBinding); break;
    case kPulseEdit: PlainText(*this, dx, kPulseEdit, pulseText_); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      ExchangeText(dx, false, kTotalBinding);
      ShowUnitsText(kTotalBinding, kTotalUnits);
      PlainText(*this, dx, kPulseEdit, pulseText_);
      PlainRadio(*this, dx, kRange1, activeRange_);
      break;
    default: break;
  }
}

void CBaseTotalPage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  CTabCard::OnParamNotify(parameterId, status);
  if (Sheet() == nullptr) return;
  const bool failed = (status & kNoticeResultMask) != 0;
  if (parameterId == Binding(kTotalBinding).ParameterId() && totalReadPending_ && EndsCardRead(status)) {
    Sheet()->SetWaitState(false);
    totalReadPending_ = false;
  } else if (parameterId == pulseOutputId_ && outputReadState_ == kPulseRead && EndsCardRead(status)) {
    Sheet()->SetWaitState(false);
    if (failed) {
      // The output could not be read: the range is not read either.
      outputReadState_ = kOutputIdle;
      return;
    }
    outputReadState_ = ReadChoice(activeRangeId_, activeRange_, 0, true) ? kRangeRead : kOutputIdle;
  } else if (parameterId == activeRangeId_ && outputReadState_ == kRangeRead) {
    Sheet()->SetWaitState(false);
    outputReadState_ = kOutputIdle;
  }
}

void CBaseTotalPage::OnRangeClicked(int16_t index) {
  if (activeRange_ != index) CheckButton(*this, index == 0 ? kRange1 : kRange2);
  activeRange_ = index;
}

void CBaseTotalPage::OnRead() {
  CDevObj* device = Device();
  if (device == nullptr) return;
  std::string cardType;
  try {
    device->ReadThroughRelated(kCardTypeId, cardType, kCallerTag, 0);
  } catch (const CExceptionBase& e) {
    e.ReportError();
    return;
  }
  if (cardType == Host().LoadString(kStrNotInstalled)) {
    Host().MessageBox(kNoPulseCard, mb::kOk, 0);
    return;
  }
  if (ReadParam(kTotalBinding, 2, true)) totalReadPending_ = true;
}

void CBaseTotalPage::OnReset() {
  Host().Beep();
  if (Host().MessageBox(Host().LoadString(kStrResetTotal), mb::kYesNo | mb::kIconQuestion, kHelpResetTotal) !=
      mb::kIdYes) {
    return;
  }
  UpdateControl(false, kTotalEdit);
  WriteCommand(resetTotalId_, commandArgument_, 0);
  OnRead();
}

void CBaseTotalPage::OnStopRead() { keepReading_ = false; }

void CBaseTotalPage::OnReadOutput() {
  if (ReadText(pulseOutputId_, pulseText_, 2, true)) outputReadState_ = kPulseRead;
}

void CBaseTotalPage::OnSetRange() {
  UpdateControl(true, kPulseEdit);
  WriteText(pulseOutputId_, pulseText_, 0);
  WriteChoice(activeRangeId_, activeRange_, 0);
}

void CBaseTotalPage::OnClearRange() { WriteCommand(clearPulseId_, commandArgument_, 0); }

CFenwaTotalPage::CFenwaTotalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseTotalPage(view, helpId, captionId, true) {}

bool CFenwaTotalPage::OnInitDialog() {
  CBaseTotalPage::OnInitDialog();
  HideControls({kStopRead});
  return true;
}

CGarroxTotalPage::CGarroxTotalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseTotalPage(view, helpId, captionId, true) {}

bool CGarroxTotalPage::OnInitDialog() {
  CBaseTotalPage::OnInitDialog();
  HideControls({kStopRead});
  return true;
}

CHolvinTotalPage::CHolvinTotalPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseTotalPage(view, helpId, captionId, false) {}

bool CHolvinTotalPage::OnInitDialog() {
  CBaseTotalPage::OnInitDialog();
  HideControls({kStopRead, kRange1, kRange2});
  return true;
}
