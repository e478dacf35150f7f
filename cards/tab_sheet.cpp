/*
 * Hosts CTabCard pages in a QTabWidget beside a column of four buttons (OK, Cancel, Help, Wizard)
 * at the right edge. Every page change goes through SetActivePage: the old card may refuse in
 * OnKillActive, the new one is created on first use and then activated. The changingPage_ flag
 * keeps tab changes the sheet makes itself out of OnTabChangeRequested. OK runs the card's hook,
 * asks the configured question, then AcceptChanges. Device notices come back through
 * BaseDeviceNotify, which ends one level of the counted wait state and matches write notices
 * against the OK writes collected between BeginOkWrites and EndOkWrites.
 */
#include "cards/tab_sheet.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "framework/message_service.h"
#include "cards/card_host.h"
#include "cards/device_sheets.h"
#include "cards/tab_card.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/stringx.h"
#include "framework/dialog_template.h"
#include "framework/language_library.h"
#include "framework/menu_builder.h"
#include "framework/text_codec.h"

namespace {

// Resource string ids of the four button captions; MakeButtons stops at the first one that loads
// empty.
constexpr unsigned kStrOk = 59152;
constexpr unsigned kStrCancel = 59153;
constexpr unsigned kStrHelp = 59154;
constexpr unsigned kStrWizard = 59158;
// Confirmation questions of OnAccept: one for the generic card in either mode, one each for online
// and offline sheets of the other cards.
constexpr unsigned kStrGenericConfirm = 30976;
constexpr unsigned kStrOnlineConfirm = 30948;
constexpr unsigned kStrOfflineConfirm = 30949;
constexpr unsigned kHelpDeviceFailure = 30932;
// RunFlowWizard compares the value text of kOutput with this string; the refusal that follows uses
// kStrWizardRefused as both its text and its help id.
constexpr unsigned kStrUnlinearized = 32449;
constexpr unsigned kStrWizardRefused = 164;
// What the other writes of an OK with a failed one left written.
constexpr unsigned kStrWrittenByOk = 31220;   // "Written to the transmitter by the same OK: %1"
constexpr unsigned kStrAcceptedByOk = 31222;  // "Accepted into the document by the same OK: %1"
// A write the transmitter took whose interface box did not follow the new communication
// mode: "%1 written to the transmitter.", then what the box not following means.
constexpr unsigned kStrWrittenToTransmitter = 31303;
constexpr unsigned kHelpBoxNotFollowing = 31302;
constexpr uint16_t kOutput = 97;
// The status bit of a notice that reports a finished write; a nonzero low byte of the same word is
// the device's error code.
constexpr uint16_t kNoticeWrite = 0x1000;
// Button geometry at the sheet's right edge.
constexpr int kButtonRightOffset = 95;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 23;
constexpr int kButtonTop = 7;
// With a sheet 500 wide each button is 88 by 23 at x 405 (500 - 95), leaving 7 to the right edge,
// with tops at 7, 37, 67 and 97.
constexpr int kButtonStep = 30;

std::string String(unsigned id) { return Host().LoadString(id); }

// One runner shared by every sheet, held in a function-local static; it stays empty until
// SetWizardRunner, and RunFlowWizard then does nothing.
CTabSheet::WizardRunner& WizardRunnerHolder() {
  static CTabSheet::WizardRunner runner;
  return runner;
}

// Commands picked in the context popup reach the card host only while the application runs.
void RouteCommand(uint32_t command) {
  CardHost& host = GetCardHost();
  if (host.Running()) host.RouteCommand(command);
}

}  // namespace

// The parent is the view's window as the card host gives it; firstPage is only used when the first
// card is added.
CTabSheet::CTabSheet(uint16_t captionId, CKivView* view, int firstPage, bool online)
    : QWidget(GetCardHost().ViewWindow(view)), view_(view), captionId_(captionId), online_(online), firstPage_(firstPage) {
  setObjectName(QStringLiteral("TabSheet%1").arg(captionId));
  setWindowTitle(Caption());
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("tabs"));
  connect(tabs_, &QTabWidget::currentChanged, this, &CTabSheet::OnTabChangeRequested);
}

// Teardown is marked first, so that the removals below and any RemovePage during destruction
// neither activate a card nor switch monitoring off.
CTabSheet::~CTabSheet() {
  BeginTeardown();
  if (waitCount_ > 0) {
    // A sheet destroyed while waiting gives the cursor and the mouse back.
    if (cursorSet_) QApplication::restoreOverrideCursor();
    releaseMouse();
  }
  // contextMenu_ tracks the popup, so it is deleted here only if it still exists.
  if (contextMenu_) delete contextMenu_.data();
  // The cards belong to the device sheets; take them out of the tab widget first so that
  // it does not delete them.
  while (tabs_->count() > 0) {
    QWidget* page = tabs_->widget(0);
    tabs_->removeTab(0);
    page->setParent(nullptr);
  }
}

QString CTabSheet::Caption() const { return FromWindows1252(String(captionId_)); }

// Goes view, document, device object; nullptr as soon as one link is missing.
CDevObj* CTabSheet::GetDeviceObject() const {
  CKivDoc* document = view_ != nullptr ? GetCardHost().Document(*view_) : nullptr;
  return document != nullptr ? GetCardHost().Device(*document) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Pages

void CTabSheet::AddPage(CTabCard* card) {
  // A null card or one already on the sheet is ignored, so adding a card twice has no effect.
  if (card == nullptr || GetPageIndex(card) >= 0) return;
  card->SetSheet(this);
  const bool first = tabs_->count() == 0;
  // QTabWidget reports a current change when its first tab is added; the flag makes
  // OnTabChangeRequested ignore that report, so the card is activated only once, through the call
  // below.
  changingPage_ = true;
  tabs_->addTab(card, card->Caption());
  changingPage_ = false;
  // A card larger than every other one makes the sheet grow to hold it.
  updateGeometry();
  if (isVisible()) resize(size().expandedTo(sizeHint()));
  if (first) {
    // Reset so that SetActivePage does not take the index for the active one and skip the card's
    // hooks; an out-of-range firstPage_ (say 3 with one page) falls back to page 0.
    currentIndex_ = -1;
    // The framework shows the first page at once.
    const int index = firstPage_ >= 0 && firstPage_ < tabs_->count() ? firstPage_ : 0;
    OnTabChangeRequested(index);
  }
}

// The card is not deleted, because the device sheets own it: it moves to the sheet as a hidden
// child and can be added again later.
void CTabSheet::RemovePage(CTabCard* card) {
  const int index = GetPageIndex(card);
  if (index < 0) return;
  const bool active = index == currentIndex_;
  changingPage_ = true;
  tabs_->removeTab(index);
  card->setParent(this);
  card->hide();
  changingPage_ = false;
  // The removed card's periodic reads end with its window.
  if (active && !tearingDown_) card->SetMonitoring(false);
  card->OnRemoved();
  // During teardown nothing is activated. When the active card goes, a neighbour takes its place:
  // removing index 3 of four activates min(3, 2) = 2. When a page before the active one goes, the
  // active index moves down, e.g. from 2 to 1 after removing 0.
  if (tearingDown_) {
    currentIndex_ = -1;
  } else if (active) {
    currentIndex_ = -1;
    if (tabs_->count() > 0) OnTabChangeRequested(std::min(index, tabs_->count() - 1));
  } else if (index < currentIndex_) {
    --currentIndex_;
  }
}

int CTabSheet::GetPageCount() const { return tabs_->count(); }

// nullptr for an index out of range or a page that is no card.
CTabCard* CTabSheet::GetPage(int index) const { return qobject_cast<CTabCard*>(tabs_->widget(index)); }

int CTabSheet::GetPageIndex(const CTabCard* card) const {
  for (int i = 0; i < tabs_->count(); ++i) {
    if (tabs_->widget(i) == card) return i;
  }
  return -1;
}

// currentIndex_ is the sheet's own record of the active card; for a moment it can differ from the
// tab widget's index while a refused change is being undone.
CTabCard* CTabSheet::GetActivePage() const { return currentIndex_ >= 0 ? GetPage(currentIndex_) : nullptr; }

int CTabSheet::GetActiveIndex() const { return currentIndex_; }

// Steps in order: a bounds check, the same index answering true without hooks, the old card's
// veto, then lazy creation. A creation that throws (no device object) is shown as an error box and
// the page stays. currentIndex_ is set before the tab moves, and OnSetActive runs last.
bool CTabSheet::SetActivePage(int index) {
  if (index < 0 || index >= tabs_->count()) return false;
  if (index == currentIndex_) return true;
  CTabCard* old = GetActivePage();
  if (old != nullptr && !old->OnKillActive()) return false;
  CTabCard* card = GetPage(index);
  try {
    card->EnsureCreated();
  } catch (const std::exception& fault) {
    Host().MessageBox(fault.what(), mb::kOk | mb::kIconError, 0);
    return false;
  }
  currentIndex_ = index;
  if (tabs_->currentIndex() != index) {
    changingPage_ = true;
    tabs_->setCurrentIndex(index);
    changingPage_ = false;
  }
  card->OnSetActive();
  // A card that becomes active starts at its first control, an edit with its whole text
  // selected, unless the focus rests outside the card (on the tab bar, whose arrow keys
  // change cards, or in another window).
  kiv::DialogTemplate::FocusPageFirstEdit(card);
  return true;
}

// Disconnecting every tab-widget signal from the sheet keeps the removals of teardown away from
// OnTabChangeRequested.
void CTabSheet::BeginTeardown() {
  tearingDown_ = true;
  disconnect(tabs_, nullptr, this, nullptr);
}

// A user's tab click has already moved the tab widget, so when the change is refused the tab is
// put back to the card that stays active.
void CTabSheet::OnTabChangeRequested(int index) {
  if (changingPage_ || tearingDown_ || index < 0) return;
  if (!SetActivePage(index) && currentIndex_ >= 0 && tabs_->currentIndex() != currentIndex_) {
    // The card refused to let go: the tab goes back.
    changingPage_ = true;
    tabs_->setCurrentIndex(currentIndex_);
    changingPage_ = false;
  }
}

bool CTabSheet::IsOnGenericCard() const {
  const CTabCard* card = GetActivePage();
  return card != nullptr && card->IsGenericCard();
}

// ---------------------------------------------------------------------------------------
// Buttons

bool CTabSheet::MakeButtons(bool wizardEnabled) {
  struct Desc {
    unsigned text;
    int command;
    bool enabled;
  };
  // Fixed order OK, Cancel, Help, Wizard, the same order of buttons_ that Button and the enable
  // helpers rely on; OK starts disabled.
  const Desc specs[4] = {{kStrOk, kCmdOk, false},
                         {kStrCancel, kCmdCancel, true},
                         {kStrHelp, kCmdHelp, true},
                         {kStrWizard, kCmdWizard, wizardEnabled}};
  for (int i = 0; i < 4; ++i) {
    const QString text = FromWindows1252(String(specs[i].text));
    if (text.isEmpty()) return false;
    // A repeated call reuses the buttons, and the disconnect below keeps clicks from running their
    // handler twice.
    if (!buttons_[i]) buttons_[i] = new QPushButton(text, this);
    QPushButton* button = buttons_[i];
    button->setObjectName(QStringLiteral("button%1").arg(specs[i].command));
    button->setProperty("ctrlId", specs[i].command);
    // No auto-default, so Enter is left to the cards' own key handling instead of clicking a
    // button.
    button->setAutoDefault(false);
    button->setEnabled(specs[i].enabled);
    const int command = specs[i].command;
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QPushButton::clicked, this, [this, command] {
      switch (command) {
        case kCmdOk: OnAccept(); break;
        case kCmdCancel: OnReject(); break;
        case kCmdHelp: OnHelpButton(); break;
        case kCmdWizard: RunFlowWizard(); break;
        default: break;
      }
    });
    button->show();
  }
  PlaceButtons();
  return true;
}

// The buttons step 30 down from the top; the tab widget gets the width left of the button column
// (95 plus a 7 gap), never below 0.
void CTabSheet::PlaceButtons() {
  const int width = this->width();
  int top = kButtonTop;
  for (const auto& button : buttons_) {
    if (button) button->setGeometry(width - kButtonRightOffset, top, kButtonWidth, kButtonHeight);
    top += kButtonStep;
  }
  // The cards take the room left of the buttons.
  tabs_->setGeometry(0, 0, std::max(0, width - kButtonRightOffset - 7), height());
}

QSize CTabSheet::sizeHint() const {
  const int buttonColumn = kButtonRightOffset + 7;
  // 7 + 3 * 30 + 23 + 7 = 127: the sheet is never shorter than the bottom of the fourth button
  // plus its margin.
  const int buttonsBottom = kButtonTop + 3 * kButtonStep + kButtonHeight + kButtonTop;
  const QSize tabs = tabs_->sizeHint();
  return {tabs.width() + buttonColumn, std::max(tabs.height(), buttonsBottom)};
}

void CTabSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

// Runs once, on the first show; later shows keep whatever focus the user had.
void CTabSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first card was activated while the sheet was still hidden.
  if (opened_) return;
  opened_ = true;
  if (CTabCard* card = GetActivePage()) kiv::DialogTemplate::FocusPageFirstEdit(card);
}

QPushButton* CTabSheet::Button(int command) const {
  switch (command) {
    case kCmdOk: return buttons_[0];
    case kCmdCancel: return buttons_[1];
    case kCmdHelp: return buttons_[2];
    case kCmdWizard: return buttons_[3];
    default: return nullptr;
  }
}

void CTabSheet::EnableOkButton(bool enable) {
  if (buttons_[0]) buttons_[0]->setEnabled(enable);
}

void CTabSheet::EnableWizardButton(bool enable) {
  if (buttons_[3]) buttons_[3]->setEnabled(enable);
}

// ---------------------------------------------------------------------------------------
// Accept, reject, wizard, help, context menu

void CTabSheet::OnAccept() {
  const CardHost& host = GetCardHost();
  CTabCard* card = GetActivePage();
  if (!host.Running() || card == nullptr || !card->IsModified()) return;
  // A card's accept hook that fails (a sensor table that cannot be loaded, say) ends the
  // accept here: its own message is shown, no question follows, nothing is written and
  // the card keeps its edits.
  try {
    card->OnOK();
  } catch (const CExceptionBase& fault) {
    fault.ReportError();
    return;
  } catch (const std::exception& fault) {
    Host().MessageBox(fault.what(), mb::kOk | mb::kIconExclamation, 0);
    return;
  }
  const CardOptions options = host.Options();
  unsigned question = 0;
  // The generic card asks in whichever mode has its writes option on; other cards ask the question
  // of their mode. An offline sheet with offlineWrites on asks kStrOfflineConfirm; any answer but
  // Yes writes nothing.
  if (card->IsGenericCard()) {
    if ((!online_ && options.offlineWrites) || (online_ && options.onlineWrites)) {
      question = kStrGenericConfirm;
    }
  } else if (online_) {
    if (options.onlineWrites) question = kStrOnlineConfirm;
  } else if (options.offlineWrites) {
    question = kStrOfflineConfirm;
  }
  if (question != 0) {
    // The generic question is filed under the online question's help id.
    const unsigned helpId = question == kStrGenericConfirm ? kStrOnlineConfirm : question;
    if (Host().MessageBox(String(question), mb::kYesNo | mb::kIconQuestion, helpId) != mb::kIdYes) return;
  }
  // The offline completion below runs whether or not the accept succeeded.
  const bool accepted = card->AcceptChanges();
  // An offline write needs no transmitter: it is committed now, and its notice ends the
  // wait at once. Left to the document's polls, which the link's quiet time after every
  // reply of an ONLINE window's transmitter holds back, the wait would hold the mouse for
  // up to seconds and drop the clicks made meanwhile.
  if (!online_) {
    if (CDevObj* device = GetDeviceObject()) device->CompleteOfflineOperations();
  }
  if (!accepted) return;
  // After a successful accept on this kind of sheet the wizard may be run.
  if (IsElvixSheet()) EnableWizardButton(true);
}

// Cancel only returns the active card's controls to its members; the sheet stays open.
void CTabSheet::OnReject() {
  if (CTabCard* card = GetActivePage()) card->OnCancel();
}

void CTabSheet::SetWizardRunner(WizardRunner runner) { WizardRunnerHolder() = std::move(runner); }

// The wizard is refused while the output's value text equals the unlinearized string. After it
// ends, normally or by an exception that is reported, wizard-tagged notices are no longer
// forwarded and the active card is read again.
void CTabSheet::RunFlowWizard() {
  CDevObj* device = GetDeviceObject();
  if (device != nullptr && device->ValueTextEquals(kOutput, kStrUnlinearized)) {
    // This refusal has the caption "?" of its own.
    kiv::MessageService::MessageBox(this, QStringLiteral("?"), FromWindows1252(String(kStrWizardRefused)),
                                    mb::kOk | mb::kIconError, kStrWizardRefused);
    return;
  }
  if (!WizardRunnerHolder()) return;
  try {
    WizardRunnerHolder()(*this);
  } catch (const CExceptionBase& fault) {
    fault.ReportError();
  } catch (const std::exception& fault) {
    Host().MessageBox(fault.what(), mb::kOk | mb::kIconExclamation, 0);
  }
  runningWizard_ = nullptr;
  RefreshCards();
}

void CTabSheet::OnHelpButton() {
  if (CTabCard* card = GetActivePage()) card->OnHelp();
}

// Answers 1 for any index in range, even when the active card refused the change.
int CTabSheet::OnSelectCard(int index) {
  if (index < 0 || index >= GetPageCount()) return 0;
  SetActivePage(index);
  return 1;
}

// No menu while any card has edits. A keyboard request (-1, -1) is placed 5 pixels into the sheet,
// the popup is built from the language library's context menu, and the previous popup is deleted
// later.
QMenu* CTabSheet::OnContextMenu(QPoint globalPos) {
  if (IsAnyCardModified()) return nullptr;
  if (globalPos == QPoint(-1, -1)) globalPos = mapToGlobal(QPoint(5, 5));
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  const KivMenu* menu = library != nullptr ? library->Menu(kContextMenu) : nullptr;
  if (menu == nullptr) return nullptr;
  kiv::MenuBuilder builder([](uint32_t command) { RouteCommand(command); }, library);
  QMenu* popup = builder.BuildPopup(*menu, window());
  if (popup == nullptr) return nullptr;
  if (contextMenu_) contextMenu_->deleteLater();
  contextMenu_ = popup;
  popup->popup(globalPos);
  return popup;
}

// ---------------------------------------------------------------------------------------
// Wait state

int CTabSheet::SetWaitState(bool begin) {
  if (begin) {
    if (waitCount_ == 0) {
      savedFocus_ = QApplication::focusWidget();
      if (savedFocus_) savedFocus_->clearFocus();
      QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
      cursorSet_ = true;
      if (isVisible()) grabMouse();
    }
    ++waitCount_;
  } else {
    --waitCount_;
    if (waitCount_ == 0) {
      if (savedFocus_) savedFocus_->setFocus();
      savedFocus_ = nullptr;
      if (cursorSet_) QApplication::restoreOverrideCursor();
      cursorSet_ = false;
      releaseMouse();
    }
    if (waitCount_ < 0) waitCount_ = 0;
  }
  return waitCount_;
}

bool CTabSheet::event(QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // A keyboard context-menu request passes (-1, -1), which OnContextMenu places itself.
    OnContextMenu(menuEvent->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : menuEvent->globalPos());
    return true;
  }
  return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------
// Device sheet services

uint32_t CTabSheet::HelpTopic(Topic /*topic*/) const { return 0; }

// Only the active card reads; the other cards read when they become active.
void CTabSheet::RefreshCards() {
  if (CTabCard* card = GetActivePage()) card->ReadAll();
}

bool CTabSheet::IsAnyCardModified() const {
  for (int i = 0; i < GetPageCount(); ++i) {
    CTabCard* card = GetPage(i);
    // Counting stops at the first page that is no card.
    if (card == nullptr) break;
    if (card->IsModified()) return true;
  }
  return false;
}

bool CTabSheet::IsOnCalibrationCard() const {
  const CTabCard* card = GetActivePage();
  return card != nullptr && card->IsCalibrationCard();
}

// Offline sheets have nothing to commit; online the command goes through the active card's write
// path.
void CTabSheet::WriteNvm() {
  if (!online_) return;
  if (CTabCard* card = GetActivePage()) card->WriteCommand(parm_id::kWriteNonVolatile, 0, 0);
}

// Wizard-tagged notices go only to the running wizard's callback. A write notice ends one wait
// level; one that matches a collected OK write is left to that report, others show the device's
// error text or, with no error, the interface-box check for that parameter; then the active card
// reads again. Any other notice on an online sheet counts one card read as done.
void CTabSheet::BaseDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  if (callerTag == kTagWizard) {
    if (runningWizard_) runningWizard_(parameterId, status, callerTag);
    return;
  }
  if (status & kNoticeWrite) {
    SetWaitState(false);
    const bool okWrite = FollowOkWrite(parameterId, status, callerTag);
    if (!okWrite && (status & 0x00FF) != 0) {
      CDevObj* device = GetDeviceObject();
      if (device == nullptr) return;
      std::string text;
      device->FormatDeviceError(parameterId, status, text);
      ShowWriteFailure(text);
    } else if (!okWrite) {
      ShowBoxNotFollowing({parameterId});
    }
    RefreshCards();
  } else if (online_) {
    CTabCard::CountPendingReads(0);
  }
}

void CTabSheet::OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  BaseDeviceNotify(parameterId, status, callerTag);
}

void CTabSheet::ShowWriteFailure(const std::string& text) {
  Host().Beep();
  Host().MessageBox(text, mb::kOk | mb::kIconExclamation, kHelpDeviceFailure);
}

// The first nonempty description among the written parameters; empty when there is no device
// object.
std::string CTabSheet::BoxNotFollowingText(const std::vector<uint16_t>& written) const {
  CDevObj* device = GetDeviceObject();
  if (device == nullptr) return {};
  for (uint16_t id : written) {
    const std::string box = device->DescribeBoxNotFollowing(id);
    if (!box.empty()) return box;
  }
  return {};
}

// Nothing is shown when no written parameter has a description; otherwise the written names, a
// blank line, then the description.
void CTabSheet::ShowBoxNotFollowing(const std::vector<uint16_t>& written) {
  const std::string box = BoxNotFollowingText(written);
  if (box.empty()) return;
  CDevObj* device = GetDeviceObject();
  const std::string text = FormatText(String(kStrWrittenToTransmitter), device->JoinValueNames(written)) + "\n\n" + box;
  Host().Beep();
  Host().MessageBox(text, mb::kOk | mb::kIconExclamation, kHelpBoxNotFollowing);
}

// Writes still collected from an earlier OK are reported first, with only the ones whose notices
// came, before a new collection starts.
void CTabSheet::BeginOkWrites() {
  if (!okWrites_.empty()) {
    collectingOkWrites_ = false;
    ReportOkWrites();
  }
  okWrites_.clear();
  collectingOkWrites_ = true;
}

void CTabSheet::NoteOkWrite(uint16_t parameterId) {
  // Noted only while collecting; a parameter noted twice waits for two notices.
  if (collectingOkWrites_) okWrites_.push_back({parameterId, false, 0});
}

// When every notice already came (writes completed at once, or none noted) the report goes out
// now; otherwise FollowOkWrite sends it with the last notice. An empty list reports nothing, since
// no box description is found.
void CTabSheet::EndOkWrites() {
  collectingOkWrites_ = false;
  if (OkWritesDone()) ReportOkWrites();
}

bool CTabSheet::OkWritesDone() const {
  return std::all_of(okWrites_.begin(), okWrites_.end(), [](const OkWrite& w) { return w.done; });
}

// The names of every noted write, answered or not, but only while a collection is open.
std::string CTabSheet::AcceptedOkWriteNames() const {
  CDevObj* device = GetDeviceObject();
  if (!collectingOkWrites_ || device == nullptr) return {};
  std::vector<uint16_t> ids;
  for (const OkWrite& write : okWrites_) ids.push_back(write.parameterId);
  return device->JoinValueNames(ids);
}

// Only card-tagged notices count. Each notice marks the first open entry of its parameter, so two
// writes of one id are answered in order.
bool CTabSheet::FollowOkWrite(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  if (callerTag != CTabCard::kCallerTag) return false;
  const auto write = std::find_if(okWrites_.begin(), okWrites_.end(), [parameterId](const OkWrite& w) {
    return w.parameterId == parameterId && !w.done;
  });
  if (write == okWrites_.end()) return false;
  write->done = true;
  write->status = status;
  if (!collectingOkWrites_ && OkWritesDone()) ReportOkWrites();
  return true;
}

// The list is emptied before any message is shown. Entries without a notice are dropped. Online,
// only parameters the device object says it sent count as written.
void CTabSheet::ReportOkWrites() {
  const std::vector<OkWrite> writes = std::move(okWrites_);
  okWrites_.clear();
  CDevObj* device = GetDeviceObject();
  if (device == nullptr) return;
  std::string failures;
  std::vector<uint16_t> written;
  for (const OkWrite& write : writes) {
    if (!write.done) continue;
    if ((write.status & 0x00FF) != 0) {
      std::string text;
      device->FormatDeviceError(write.parameterId, write.status, text);
      failures += (failures.empty() ? "" : "\n") + text;
    } else if (!online_ || device->SentWriteRequest(write.parameterId)) {
      // Online, a value the program keeps without sending it (a password that goes with
      // another request) has not reached the transmitter.
      written.push_back(write.parameterId);
    }
  }
  // Without failures only the interface-box message may follow. With failures comes one text per
  // line, then the names written (online) or accepted (offline), then the box description.
  if (failures.empty()) {
    ShowBoxNotFollowing(written);
    return;
  }
  const std::string names = device->JoinValueNames(written);
  if (!names.empty()) failures += "\n\n" + FormatText(String(online_ ? kStrWrittenByOk : kStrAcceptedByOk), names);
  const std::string box = BoxNotFollowingText(written);
  if (!box.empty()) failures += "\n\n" + box;
  ShowWriteFailure(failures);
}

// The base sheet has no tag text: the text is cleared and false returned.
bool CTabSheet::GetTagText(std::string& tag) const {
  tag.clear();
  return false;
}

// Likewise no device type text in the base sheet.
bool CTabSheet::GetDeviceTypeText(std::string& type) const {
  type.clear();
  return false;
}

void CTabSheet::ApplyOptions() { cards::ApplyOptions(*this); }

// Expert cards go only when asked for and detail flow is off. Calibration and status cards go on
// every offline sheet, and online when their option is off.
void CTabSheet::RemoveGroupsByOptions(bool expertGroup) {
  const CardHost& host = GetCardHost();
  if (!host.Running()) return;
  const CardOptions options = host.Options();
  if (expertGroup && !options.detailFlowEnabled) RemoveExpertCards();
  if (!options.calibrationEnabled || !online_) RemoveCalibrationCards();
  if (!options.statusScan || !online_) RemoveStatusCard();
}
