#include "cards/detail_status_page.h"

#include <QListWidget>
#include <QTimerEvent>

#include "cards/card_host.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrDetailOk = 32040;  // "OK"
constexpr unsigned kStrGrossOk = 32052;   // "OK"
// Flag-name bindings: 0x1020 Gross Status, 0x10A0 Detail Status (monitored).
constexpr uint16_t kGrossFlags = STATUS_SPARE_1000 | STATUS_MANAGE_ENABLE;
constexpr uint16_t kDetailFlags = STATUS_SPARE_1000 | STATUS_MONITOR | STATUS_MANAGE_ENABLE;

}  // namespace

CDetailStatusPage::CDetailStatusPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  AddFlagNames(&grossTexts_, kGrossFlags, kGrossList, 46);
  AddFlagNames(&detailTexts_, kDetailFlags, kDetailList, 45);
}

CDetailStatusPage::~CDetailStatusPage() {
  if (timer_ != 0) killTimer(timer_);
}

bool CDetailStatusPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  if (timer_ == 0) timer_ = startTimer(kTimerPeriodMs);
  return true;
}

bool CDetailStatusPage::OnSetActive() {
  if (timer_ == 0) timer_ = startTimer(kTimerPeriodMs);
  return CTabCard::OnSetActive();
}

void CDetailStatusPage::OnRemoved() {
  if (timer_ != 0) killTimer(timer_);
  timer_ = 0;
}

void CDetailStatusPage::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_) {
    OnTimer(kTimerId);
    return;
  }
  CTabCard::timerEvent(event);
}

void CDetailStatusPage::OnTimer(int timerId) {
  if (timerId != kTimerId) return;
  const CardHost& host = GetCardHost();
  if (!host.Running() || host.DownloadInProgress()) return;
  ReadAll();
  SetBindingFlags(STATUS_ARMED, false, -1);
  UpdateControl(false, -1);
}

void CDetailStatusPage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kDetailList: ShowList(detailTexts_, kDetailList, detailShown_, kStrDetailOk); break;
    case kGrossList: ShowList(grossTexts_, kGrossList, grossShown_, kStrGrossOk); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      ShowList(detailTexts_, kDetailList, detailShown_, kStrDetailOk);
      ShowList(grossTexts_, kGrossList, grossShown_, kStrGrossOk);
      break;
    default: break;
  }
}

void CDetailStatusPage::ShowList(std::vector<std::string>& texts, int listId, std::vector<std::string>& shown,
                                 unsigned emptyTextId) {
  auto* list = Control<QListWidget>(listId);
  if (list == nullptr) return;
  if (texts == shown && !texts.empty() && list->count() > 0) return;
  list->clear();
  if (texts.empty()) texts.push_back(Host().LoadString(emptyTextId));
  for (const std::string& text : texts) list->addItem(FromWindows1252(text));
  shown = texts;
}
