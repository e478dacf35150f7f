#include "cards/tab_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVariant>
#include <algorithm>
#include <map>

#include "cards/card_host.h"
#include "cards/tab_sheet.h"
#include "cards/units_popup.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/stringx.h"
#include "framework/dialog_template.h"
#include "framework/generic_dialog.h"
#include "framework/language_library.h"
#include "framework/menu_builder.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrUnknown = 11;            // "?????"
constexpr unsigned kStrBusyRetry = 30931;       // "Write request already in progress ..."
constexpr unsigned kHelpDeviceFailure = 30932;  // help id of the device failure texts
constexpr unsigned kStrAcceptFirst = 31073;     // "You have made changes to the current page ..."
constexpr unsigned kStrInternalError = 61704;   // "Internal application error."
// The writes of the same OK that the device object took before one it refused.
constexpr unsigned kStrAcceptedBefore = 31221;  // "Accepted by the same OK before the failure: %1"
constexpr uint16_t kResultBusy = 50;
constexpr uint16_t kResultWarning = 10;
constexpr uint16_t kNoticeChanged = 0x0800;
constexpr uint16_t kNoticeWrite = 0x1000;
constexpr uint16_t kAccessMask = STATUS_WRITABLE | STATUS_READABLE;
constexpr uint16_t kUnitsCallerTag = 39;
constexpr int kLastHelpControlId = 0xF01B;

std::string String(unsigned id) { return Host().LoadString(id); }

int g_pendingReads = 0;

CTabCard::HelpSink& HelpSinkHolder() {
  static CTabCard::HelpSink sink;
  return sink;
}

// The text of a control as the card's members hold it (Windows-1252). A multi-line
// control gives its lines joined by CR LF.
std::string ControlText(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return ToWindows1252(edit->text());
  if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
    // Hard line breaks are CR LF; where the control wrapped a line on screen it gives
    // CR CR LF (a soft line break), as the stored Notes texts carry them.
    QString value;
    const QTextDocument* document = text->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      if (block != document->begin()) value += QStringLiteral("\r\n");
      const QTextLayout* layout = block.layout();
      if (layout == nullptr || layout->lineCount() < 2) {
        value += block.text();
        continue;
      }
      for (int i = 0; i < layout->lineCount(); ++i) {
        if (i > 0) value += QStringLiteral("\r\r\n");
        const QTextLine line = layout->lineAt(i);
        value += block.text().mid(line.textStart(), line.textLength());
      }
    }
    return ToWindows1252(value);
  }
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    return combo->currentIndex() < 0 && !combo->isEditable() ? std::string() : ToWindows1252(combo->currentText());
  }
  if (auto* label = qobject_cast<QLabel*>(control)) return ToWindows1252(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return ToWindows1252(button->text());
  return {};
}

QString ShownText(const std::string& value, bool multiLine) {
  QString text = FromWindows1252(value);
  if (multiLine) {
    // Soft line breaks (CR CR LF) are the control's own wrapping; hard ones are CR LF.
    text.replace(QStringLiteral("\r\r\n"), QString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  return text;
}

void CheckRadio(const std::vector<QRadioButton*>& group, int index) {
  for (size_t i = 0; i < group.size(); ++i) {
    QRadioButton* button = group[i];
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(static_cast<int>(i) == index);
    button->setAutoExclusive(exclusive);
  }
}

void RouteCommand(uint32_t command) {
  CardHost& host = GetCardHost();
  if (host.Running()) host.RouteCommand(command);
}

// Whether a reload of the binding's edit selects its whole new text: the binding manages
// the read-only state, the edit holds the focus of its window (it has it, or gets it when
// the window becomes active: a card opened while a message box was up) and its whole old
// text is selected (an empty text counts as selected whole). A caret the user placed, or
// a part of the text the user selected, stays as it is.
bool KeepsWholeSelection(const CStatus& binding, QWidget* control) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (edit == nullptr || !binding.Has(STATUS_MANAGE_READONLY) || edit->window()->focusWidget() != edit) return false;
  return edit->selectionStart() <= 0 && (edit->text().isEmpty() || edit->selectedText() == edit->text());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CCardExchange

void CCardExchange::Fail(QWidget* control) {
  if (control != nullptr) {
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  }
  throw CardExchangeFailure{};
}

// ---------------------------------------------------------------------------------------
// Construction

CTabCard::CTabCard(uint32_t templateId, uint32_t helpId, uint32_t captionId, CKivView* /*view*/)
    : helpId_(helpId), templateId_(templateId), captionId_(captionId) {
  // Initialize: the running application, and every flag clear.
  if (!GetCardHost().Running()) throw std::runtime_error("CTabCard::Initialize: Couldn't get a pointer to KivApp");
  loading_ = false;
  shown_ = false;
  modified_ = false;
  setObjectName(QStringLiteral("Card%1").arg(templateId));
  if (const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current()) {
    if (std::unique_ptr<QWidget> form = kiv::DialogTemplate::Build(*library, templateId, nullptr)) {
      templateCaption_ = form->windowTitle();
      kiv::DialogTemplate::Adopt(form.get(), this);
    }
  }
  InstallFilters();
}

CTabCard::~CTabCard() {
  if (unitsMenu_) delete unitsMenu_.data();
  DeleteBindings();
}

void CTabCard::DeleteBindings() { bindings_.clear(); }

QString CTabCard::Caption() const {
  if (captionId_ != 0) return FromWindows1252(String(captionId_));
  return templateCaption_;
}

void CTabCard::InstallFilters() {
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

QWidget* CTabCard::Control(int controlId) const {
  return kiv::DialogTemplate::FindControl(const_cast<CTabCard*>(this), controlId);
}

int CTabCard::ControlIdOf(const QWidget* widget) const {
  while (widget != nullptr && widget != this) {
    const QVariant id = widget->property(kiv::DialogTemplate::kCtrlIdProperty);
    if (id.isValid()) return id.toInt();
    widget = widget->parentWidget();
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// Bindings

int CTabCard::AddBinding(std::unique_ptr<CStatus> binding) {
  bindings_.push_back(std::move(binding));
  return static_cast<int>(bindings_.size()) - 1;
}

int CTabCard::AddChoice(int16_t* member, uint16_t flags, unsigned controlId, uint16_t parameterId) {
  return AddBinding(std::make_unique<CStatus>(member, flags, controlId, parameterId));
}

int CTabCard::AddText(std::string* member, uint16_t flags, unsigned controlId, uint16_t parameterId) {
  return AddBinding(std::make_unique<CStatus>(member, flags, controlId, parameterId));
}

int CTabCard::AddFlagNames(std::vector<std::string>* member, uint16_t flags, unsigned controlId,
                           uint16_t parameterId) {
  return AddBinding(std::make_unique<CStatus>(member, flags, controlId, parameterId));
}

int CTabCard::FindBinding(uint16_t parameterId) const {
  for (size_t i = 0; i < bindings_.size(); ++i) {
    if (bindings_[i]->ParameterId() == parameterId) return static_cast<int>(i);
  }
  return -1;
}

void CTabCard::SetBindingFlags(uint16_t mask, bool set, int index) {
  // Only the low byte can be changed; the management bits are fixed at construction.
  const uint16_t bits = mask & 0x00FF;
  auto apply = [&](CStatus& binding) {
    if (set) {
      binding.Set(bits);
    } else {
      binding.Clear(bits);
    }
  };
  if (index < 0) {
    for (auto& binding : bindings_) apply(*binding);
  } else if (index < BindingCount()) {
    apply(Binding(index));
  }
}

// ---------------------------------------------------------------------------------------
// Lifecycle

bool CTabCard::AttachDevice() {
  if (sheet_ == nullptr) return false;
  CKivView* view = sheet_->View();
  if (view == nullptr) return false;
  document_ = GetCardHost().Document(*view);
  if (document_ == nullptr) return false;
  device_ = GetCardHost().Device(*document_);
  return device_ != nullptr;
}

bool CTabCard::OnInitDialog() {
  if (!AttachDevice()) throw std::runtime_error("CTabCard::OnInitDialog: Couldn't pointer to CDevObj");
  shown_ = true;
  for (int i = 0; i < BindingCount(); ++i) {
    EnableBindingControls(i, Binding(i).Has(kAccessMask));
    RefreshBindingState(i);
    LimitTextLength(i);
  }
  return true;
}

bool CTabCard::EnsureCreated() {
  if (shown_) return true;
  return OnInitDialog();
}

void CTabCard::OnCancel() {
  UpdateControl(false, -1);
  SetModified(false);
  UpdateControl(false, -1);
}

bool CTabCard::OnSetActive() {
  if (sheet_ == nullptr || sheet_->View() == nullptr) return false;
  SetMonitoring(true);
  if (IsOnline()) {
    if (IsCalibrationCard()) {
      GetCardHost().SuspendPvMonitors(*sheet_->View());
    } else {
      GetCardHost().ResumePvMonitors(*sheet_->View());
      SetStatusScan(true);
    }
  }
  ReadAll();
  SetBindingFlags(STATUS_ARMED, false, -1);
  UpdateControl(false, -1);
  return true;
}

bool CTabCard::OnKillActive() {
  if (modified_) {
    Host().Beep();
    Host().MessageBox(String(kStrAcceptFirst), mb::kOk | mb::kIconExclamation, kStrAcceptFirst);
    return false;
  }
  if (!AcceptChanges()) return false;
  if (IsOnline()) {
    SetMonitoring(false);
    SetStatusScan(false);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Device traffic

void CTabCard::OnParamNotify(uint16_t parameterId, uint16_t status) {
  const int index = FindBinding(parameterId);
  if (index < 0 || sheet_ == nullptr) return;
  CStatus& binding = Binding(index);
  const uint16_t result = status & 0x00FF;
  const bool write = (status & kNoticeWrite) != 0;
  const bool active = sheet_->GetActivePage() == this;
  auto reload = [&] {
    for (unsigned control : binding.ControlIds()) UpdateControl(false, static_cast<int>(control));
  };
  if (status & kNoticeChanged) {
    if (result != 0) {
      binding.Set(STATUS_FAILED);
      if (write && active) {
        if (result == kResultWarning) {
          binding.Clear(STATUS_FAILED);
        } else {
          binding.Set(STATUS_DIRTY);
          SetModified(true);
        }
      }
    } else {
      binding.Clear(STATUS_FAILED);
    }
    if (shown_) reload();
    return;
  }
  if (result != 0 && write && active) {
    binding.Set(STATUS_DIRTY);
    SetModified(true);
  }
  const bool failed = result != 0;
  if (failed != binding.Has(STATUS_FAILED)) {
    if (failed) {
      binding.Set(STATUS_FAILED);
    } else {
      binding.Clear(STATUS_FAILED);
    }
    return;
  }
  if (!binding.Has(STATUS_ARMED) && shown_) reload();
}

bool CTabCard::ReadParam(int index, uint16_t mode, bool retry) {
  CStatus& binding = Binding(index);
  if (!binding.Has(STATUS_READABLE)) return false;
  switch (binding.Kind()) {
    case STATUS_KIND_CHOICE: return ReadChoice(binding.ParameterId(), *binding.ChoiceMember(), mode, retry);
    case STATUS_KIND_TEXT: return ReadText(binding.ParameterId(), *binding.TextMember(), mode, retry);
    case STATUS_KIND_FLAG_NAMES:
      return ReadFlagNames(binding.ParameterId(), *binding.FlagNamesMember(), mode, retry);
  }
  return false;
}

namespace {

// The read steps every read kind shares: nothing without a device or a parameter; with
// retry the answer goes through the card's handling (and may be repeated), without it a
// refusal is silent; an accepted read of an online sheet is counted.
template <typename Call>
bool ReadWith(CTabCard& card, CDevObj* device, uint16_t parameterId, bool retry, Call call) {
  if (device == nullptr || parameterId == CStatus::kNoParameter) return true;
  if (retry) {
    for (;;) {
      const CTabCard::DeviceAnswer answer = card.HandleDeviceResult(parameterId, call());
      if (answer == CTabCard::kRetry) continue;
      if (answer == CTabCard::kFailed) return false;
      break;
    }
  } else if (call() != 0) {
    return false;
  }
  if (card.IsOnline()) CTabCard::CountPendingReads(1);
  return true;
}

}  // namespace

bool CTabCard::ReadChoice(uint16_t parameterId, int16_t& target, uint16_t mode, bool retry) {
  return ReadWith(*this, device_, parameterId, retry,
                  [&] { return device_->ReadParameterChoice(parameterId, target, mode, kCallerTag); });
}

bool CTabCard::ReadText(uint16_t parameterId, std::string& target, uint16_t mode, bool retry) {
  return ReadWith(*this, device_, parameterId, retry,
                  [&] { return device_->ReadParameterText(parameterId, target, mode, kCallerTag); });
}

bool CTabCard::ReadFlagNames(uint16_t parameterId, std::vector<std::string>& target, uint16_t mode, bool retry) {
  return ReadWith(*this, device_, parameterId, retry,
                  [&] { return device_->ReadParameterFlagNames(parameterId, target, mode, kCallerTag); });
}

bool CTabCard::ReadNumber(uint16_t parameterId, double& target, uint16_t mode, bool retry) {
  return ReadWith(*this, device_, parameterId, retry,
                  [&] { return device_->ReadParameterNumber(parameterId, target, mode, kCallerTag); });
}

void CTabCard::ReadAll() {
  if (device_ == nullptr) return;
  for (int i = 0; i < BindingCount(); ++i) {
    RefreshBindingState(i);
    ReadParam(i, 0, false);
  }
}

void CTabCard::ExchangeControl(CCardExchange& /*dx*/, int /*controlId*/) {}

bool CTabCard::UpdateControl(bool save, int controlId) {
  CCardExchange dx(save);
  return RunExchange(dx, controlId);
}

bool CTabCard::RunExchange(CCardExchange& dx, int controlId) {
  bool ok = true;
  try {
    ExchangeControl(dx, controlId);
  } catch (const CardExchangeFailure&) {
    ok = false;
  } catch (const std::exception&) {
    Host().Beep();
    Host().MessageBox(String(kStrInternalError), mb::kOk | mb::kIconError, kStrInternalError);
    ok = false;
  }
  loading_ = false;
  return ok;
}

bool CTabCard::SetModified(bool modified) {
  if (sheet_ == nullptr) return false;
  if (modified != modified_) {
    modified_ = modified;
    sheet_->EnableOkButton(modified);
    sheet_->EnableWizardButton(false);
    if (modified && document_ != nullptr) GetCardHost().SetModified(*document_);
  }
  if (!modified && sheet_->IsElvixSheet()) sheet_->EnableWizardButton(true);
  return true;
}

bool CTabCard::AcceptChanges() {
  if (!CheckChanges()) return false;
  // The sheet follows the writes of this exchange to their notices, so that a failure can
  // say which of them got through.
  if (sheet_ != nullptr) sheet_->BeginOkWrites();
  const bool accepted = UpdateControl(true, -1);
  if (sheet_ != nullptr) sheet_->EndOkWrites();
  if (!accepted) return false;
  SetModified(false);
  return true;
}

bool CTabCard::CheckChanges() {
  if (device_ == nullptr) return true;
  if (std::none_of(bindings_.begin(), bindings_.end(), [](const auto& b) { return b->Has(STATUS_DIRTY); })) {
    return true;
  }
  // A class whose copy cannot be made is left to the device object's checks as each value
  // is written.
  std::unique_ptr<CDevObj> trial = device_->CreateOfflineCopy();
  if (!trial) return true;
  // What an exchange changes of the bindings (their flags and members) is put back: the
  // trial writes nothing, and the real exchange must find every edit as the user left it.
  struct Kept {
    uint16_t flags;
    std::string text;
    int16_t choice;
    std::vector<std::string> names;
  };
  std::vector<Kept> kept;
  kept.reserve(bindings_.size());
  for (const auto& binding : bindings_) {
    Kept k{binding->Flags(), {}, 0, {}};
    if (const std::string* text = binding->TextMember()) k.text = *text;
    if (const int16_t* choice = binding->ChoiceMember()) k.choice = *choice;
    if (const std::vector<std::string>* names = binding->FlagNamesMember()) k.names = *names;
    kept.push_back(std::move(k));
  }
  CCardExchange dx(*trial);
  const bool ok = RunExchange(dx, -1);
  for (size_t i = 0; i < bindings_.size(); ++i) {
    CStatus& binding = *bindings_[i];
    binding.SetFlags(kept[i].flags);
    if (std::string* text = binding.TextMember()) *text = kept[i].text;
    if (int16_t* choice = binding.ChoiceMember()) *choice = kept[i].choice;
    if (std::vector<std::string>* names = binding.FlagNamesMember()) *names = kept[i].names;
  }
  if (!ok && dx.RefusedResult() != 0) ShowDeviceFailure(dx.RefusedParameter(), dx.RefusedResult());
  return ok;
}

CTabCard::DeviceAnswer CTabCard::HandleDeviceResult(uint16_t parameterId, uint16_t result) {
  if (sheet_ == nullptr) return kFailed;
  if (result == 0) {
    sheet_->SetWaitState(true);
    return kAccepted;
  }
  if ((result & 0x00FF) == kResultBusy) {
    Host().Beep();
    if (Host().MessageBox(String(kStrBusyRetry), mb::kRetryCancel | mb::kIconExclamation, kStrBusyRetry) ==
        mb::kIdRetry) {
      return kRetry;
    }
  }
  // Writes of the same OK that the device object took before this one go on: the message
  // says which.
  const std::string before = sheet_->AcceptedOkWriteNames();
  ShowDeviceFailure(parameterId, result, before.empty() ? "" : "\n" + FormatText(String(kStrAcceptedBefore), before));
  return kFailed;
}

void CTabCard::ShowDeviceFailure(uint16_t parameterId, uint16_t result, const std::string& detail) {
  std::string text;
  if (device_ != nullptr) device_->FormatDeviceError(parameterId, result, text);
  if (!detail.empty()) text += "\n" + detail;
  Host().Beep();
  Host().MessageBox(text, mb::kOk | mb::kIconExclamation, kHelpDeviceFailure);
  if (sheet_ != nullptr) sheet_->ForgetSavedFocus();
}

namespace {

template <typename Call>
bool WriteWith(CTabCard& card, uint16_t parameterId, Call call) {
  if (parameterId == CStatus::kNoParameter) return false;
  for (;;) {
    const CTabCard::DeviceAnswer answer = card.HandleDeviceResult(parameterId, call());
    if (answer == CTabCard::kRetry) continue;
    return answer == CTabCard::kAccepted;
  }
}

}  // namespace

bool CTabCard::WriteNumber(uint16_t parameterId, double value, uint16_t mode) {
  return WriteWith(*this, parameterId, [&]() -> uint16_t {
    return device_ ? device_->WriteParameterNumber(parameterId, value, mode, kCallerTag) : CDevObj::kNoSuchParameter;
  });
}

bool CTabCard::WriteText(uint16_t parameterId, const std::string& value, uint16_t mode) {
  return WriteWith(*this, parameterId, [&]() -> uint16_t {
    return device_ ? device_->WriteParameterText(parameterId, value, mode, kCallerTag) : CDevObj::kNoSuchParameter;
  });
}

bool CTabCard::WriteChoice(uint16_t parameterId, int16_t value, uint16_t mode) {
  return WriteWith(*this, parameterId, [&]() -> uint16_t {
    return device_ ? device_->WriteParameterChoice(parameterId, value, mode, kCallerTag) : CDevObj::kNoSuchParameter;
  });
}

bool CTabCard::WriteCommand(uint16_t parameterId, int32_t value, uint16_t mode) {
  return WriteWith(*this, parameterId, [&]() -> uint16_t {
    return device_ ? device_->WriteParameterCommand(parameterId, value, mode, kCallerTag) : CDevObj::kNoSuchParameter;
  });
}

int CTabCard::SetMonitoring(bool on) {
  if (device_ == nullptr) return 0;
  int count = 0;
  for (auto& binding : bindings_) {
    if (!binding->Has(STATUS_MONITOR) || !binding->HasParameter()) continue;
    device_->SetPeriodicRead(binding->ParameterId(), on);
    ++count;
  }
  return count;
}

void CTabCard::SetStatusScan(bool on) {
  if (GetCardHost().Running()) GetCardHost().SetStatusScan(on);
}

bool CTabCard::IsOnline() const { return sheet_ != nullptr && sheet_->IsOnline(); }

bool CTabCard::ValueTextEquals(uint16_t parameterId, unsigned stringId) {
  std::string text;
  // Mode word 0x0100: its low byte 0 asks for the cached value.
  const uint16_t result = device_ != nullptr ? device_->ReadParameterText(parameterId, text, 0x0100, kCallerTag)
                                             : CDevObj::kNoSuchParameter;
  if (result != 0) {
    const ExceptionSource source = ExceptionSource::Named(metaObject()->className());
    if (device_ != nullptr) throw CParmException(source, device_, parameterId);
    throw CParmException(source, nullptr, parameterId);
  }
  return text == String(stringId);
}

int CTabCard::CountPendingReads(int delta) {
  if (delta > 0) {
    ++g_pendingReads;
  } else if (delta == 0) {
    --g_pendingReads;
  } else {
    g_pendingReads = 0;
  }
  return g_pendingReads;
}

int CTabCard::PendingReads() { return g_pendingReads; }

// ---------------------------------------------------------------------------------------
// Exchanges

void CTabCard::ExchangeText(CCardExchange& dx, bool keepState, int index) {
  CStatus& binding = Binding(index);
  std::string* member = binding.TextMember();
  if (member == nullptr) return;
  std::string local = *member;
  const bool dirty = binding.Has(STATUS_DIRTY);
  if (keepState) binding.Clear(STATUS_ARMED);
  QWidget* control = Control(static_cast<int>(binding.FirstControl()));
  if (control != nullptr) {
    if (dx.Saving()) {
      local = ControlText(control);
    } else {
      const bool wholeSelected = KeepsWholeSelection(binding, control);
      SetControlTextFor(control, local);
      if (wholeSelected) kiv::DialogTemplate::SelectWholeText(control);
    }
  }
  if (dirty && WriteStands(dx, WriteTextBinding(dx, local, binding.ParameterId(), device_), control)) *member = local;
  CloseExchange(binding, keepState);
}

bool CTabCard::ExchangeCleanText(CCardExchange& dx, int index) {
  if (Binding(index).Has(STATUS_DIRTY)) return false;
  ExchangeText(dx, true, index);
  return true;
}

void CTabCard::ExchangeSharedText(CCardExchange& dx, int index) {
  CStatus& binding = Binding(index);
  const std::string* member = binding.TextMember();
  if (member == nullptr) return;
  if (dx.Loading()) {
    for (unsigned id : binding.ControlIds()) {
      QWidget* control = Control(static_cast<int>(id));
      if (control == nullptr) continue;
      const bool wholeSelected = KeepsWholeSelection(binding, control);
      SetControlTextFor(control, *member);
      if (wholeSelected) kiv::DialogTemplate::SelectWholeText(control);
    }
  }
  binding.Set(STATUS_ARMED);
}

void CTabCard::ExchangeComboText(CCardExchange& dx, bool refill, int index) {
  CStatus& binding = Binding(index);
  std::string* member = binding.TextMember();
  if (member == nullptr) return;
  std::string local = *member;
  const std::string unknown = String(kStrUnknown);
  const bool dirty = binding.Has(STATUS_DIRTY);
  auto* combo = Control<QComboBox>(static_cast<int>(binding.FirstControl()));
  // A list that no refill has filled yet (a card that fills its lists only on a notice, shown
  // right after an upload or a template opened) would have no item to select: it is filled
  // first, as for the unknown value.
  const bool unfilled = combo != nullptr && combo->count() == 0;
  // A trial leaves the controls as they are.
  if (dx.Trial() == nullptr && (refill || (dx.Loading() && (local == unknown || unfilled)))) {
    binding.Clear(STATUS_ARMED);
    FillCombo(index);
  }
  if (combo != nullptr) {
    if (dx.Saving()) {
      local = ControlText(combo);
    } else if (combo->isEditable()) {
      combo->setEditText(FromWindows1252(local));
    } else {
      combo->setCurrentIndex(combo->findText(FromWindows1252(local), Qt::MatchExactly));
    }
  }
  if (dirty && WriteStands(dx, WriteTextBinding(dx, local, binding.ParameterId(), device_), combo)) *member = local;
  CloseExchange(binding, refill);
}

void CTabCard::ExchangeRadio(CCardExchange& dx, bool keepState, int index) {
  CStatus& binding = Binding(index);
  const int16_t* member = binding.ChoiceMember();
  if (member == nullptr) return;
  int local = *member;
  const bool dirty = binding.Has(STATUS_DIRTY);
  QWidget* first = Control(static_cast<int>(binding.FirstControl()));
  const std::vector<QRadioButton*> group = RadioGroup(first);
  if (!group.empty()) {
    if (dx.Saving()) {
      local = -1;
      for (size_t i = 0; i < group.size(); ++i) {
        if (group[i]->isChecked()) local = binding.ButtonChoice(i);
      }
    } else {
      CheckRadio(group, binding.ButtonOf(local));
    }
  }
  if (dirty) {
    WriteStands(dx, WriteChoiceBinding(dx, static_cast<int16_t>(local), binding.ParameterId(), device_), first);
  }
  CloseExchange(binding, keepState);
}

void CTabCard::ExchangeCheck(CCardExchange& dx, bool keepState, int index) {
  CStatus& binding = Binding(index);
  const int16_t* member = binding.ChoiceMember();
  if (member == nullptr) return;
  int local = *member;
  const bool dirty = binding.Has(STATUS_DIRTY);
  auto* box = Control<QAbstractButton>(static_cast<int>(binding.FirstControl()));
  if (box != nullptr) {
    if (dx.Saving()) {
      local = box->isChecked() ? 1 : 0;
    } else {
      box->setChecked(local == 1);
    }
  }
  if (dirty) WriteStands(dx, WriteChoiceBinding(dx, static_cast<int16_t>(local), binding.ParameterId(), device_), box);
  CloseExchange(binding, keepState);
}

bool CTabCard::WriteStands(CCardExchange& dx, bool accepted, QWidget* control) {
  if (!accepted && (lastWriteResult_ & 0x00FF) != kResultWarning) dx.Fail(control);
  return accepted;
}

void CTabCard::CloseExchange(CStatus& binding, bool keepState) {
  if (!keepState) binding.Clear(STATUS_DIRTY);
  binding.Set(STATUS_ARMED);
}

void CTabCard::FillCombo(int index) {
  CStatus& binding = Binding(index);
  if (!binding.HasParameter()) return;
  auto* combo = Control<QComboBox>(static_cast<int>(binding.FirstControl()));
  if (combo == nullptr || device_ == nullptr) return;
  std::vector<std::string> texts;
  if (device_->GetParameterChoiceTexts(binding.ParameterId(), texts) == CDevObj::kNoSuchParameter) return;
  combo->clear();
  if (binding.Has(STATUS_WRITABLE)) {
    for (const std::string& text : texts) combo->addItem(FromWindows1252(text));
  } else if (const std::string* member = binding.TextMember()) {
    combo->addItem(FromWindows1252(*member));
  }
}

void CTabCard::RefillReadOnlyLists(std::initializer_list<int> bindings) {
  for (int binding : bindings) {
    const CStatus& status = Binding(binding);
    if (!status.Has(STATUS_WRITABLE) && !status.Has(STATUS_DIRTY)) FillCombo(binding);
  }
}

bool CTabCard::WriteTextBinding(CCardExchange& dx, const std::string& text, uint16_t parameterId, CDevObj* device) {
  lastWriteResult_ = 0;
  if (dx.Loading() || parameterId == CStatus::kNoParameter) return true;
  if (CDevObj* trial = dx.Trial()) {
    return TrialWrite(dx, parameterId, trial->WriteParameterText(parameterId, text, 0, kCallerTag));
  }
  for (;;) {
    lastWriteResult_ = device != nullptr ? device->WriteParameterText(parameterId, text, 0, kCallerTag)
                                         : CDevObj::kNoSuchParameter;
    const DeviceAnswer answer = HandleDeviceResult(parameterId, lastWriteResult_);
    if (answer == kRetry) continue;
    if (answer == kAccepted && sheet_ != nullptr) sheet_->NoteOkWrite(parameterId);
    return answer == kAccepted;
  }
}

bool CTabCard::WriteChoiceBinding(CCardExchange& dx, int16_t choice, uint16_t parameterId, CDevObj* device) {
  lastWriteResult_ = 0;
  if (dx.Loading() || parameterId == CStatus::kNoParameter) return true;
  if (CDevObj* trial = dx.Trial()) {
    return TrialWrite(dx, parameterId, trial->WriteParameterChoice(parameterId, choice, 0, kCallerTag));
  }
  for (;;) {
    lastWriteResult_ = device != nullptr ? device->WriteParameterChoice(parameterId, choice, 0, kCallerTag)
                                         : CDevObj::kNoSuchParameter;
    const DeviceAnswer answer = HandleDeviceResult(parameterId, lastWriteResult_);
    if (answer == kRetry) continue;
    if (answer == kAccepted && sheet_ != nullptr) sheet_->NoteOkWrite(parameterId);
    return answer == kAccepted;
  }
}

bool CTabCard::TrialWrite(CCardExchange& dx, uint16_t parameterId, uint16_t result) {
  lastWriteResult_ = result;
  // The copy is offline: the write is committed by its next steps, and the values that
  // follow it are checked against what it made.
  dx.Trial()->CompleteOfflineOperations();
  if (result == 0) return true;
  if ((result & 0x00FF) != kResultWarning) dx.SetRefused(parameterId, result);
  return false;
}

// ---------------------------------------------------------------------------------------
// Change tracking

void CTabCard::OnBindingChanged(int index) {
  CStatus& binding = Binding(index);
  if (binding.Has(STATUS_ANY_CHANGE)) {
    binding.Set(STATUS_DIRTY);
    SetModified(true);
    binding.Set(STATUS_ARMED);
  } else if (binding.Has(STATUS_ARMED) && !loading_) {
    binding.Set(STATUS_DIRTY);
    SetModified(true);
  } else {
    binding.Set(STATUS_ARMED);
  }
}

void CTabCard::OnChoiceChanged(int index) {
  CStatus& binding = Binding(index);
  if (binding.Has(STATUS_WRITABLE) && !loading_) {
    binding.Set(STATUS_DIRTY);
    SetModified(true);
  }
}

// ---------------------------------------------------------------------------------------
// Control state

uint16_t CTabCard::GetAccessFlags(uint16_t parameterId) const {
  if (parameterId == CStatus::kNoParameter) return 0;
  uint16_t access = STATUS_MANAGE_ENABLE;
  if (device_ != nullptr && device_->IsReadable(parameterId)) access |= STATUS_READABLE;
  if (device_ != nullptr && device_->IsWritable(parameterId)) access |= STATUS_WRITABLE;
  return access;
}

void CTabCard::UpdateEnableState(int index) {
  CStatus& binding = Binding(index);
  if (!binding.Has(STATUS_MANAGE_ENABLE)) return;
  const uint16_t access = GetAccessFlags(binding.ParameterId());
  if (QWidget* first = Control(static_cast<int>(binding.FirstControl()))) {
    const bool enabled = !first->testAttribute(Qt::WA_Disabled);
    if (enabled && (access & kAccessMask) == 0) {
      if (std::string* member = binding.TextMember()) {
        member->clear();
        UpdateControl(false, static_cast<int>(binding.FirstControl()));
      }
      EnableBindingControls(index, false);
    } else if (!enabled && (access & kAccessMask) != 0) {
      EnableBindingControls(index, true);
    }
  }
  binding.SetFlags(static_cast<uint16_t>((binding.Flags() & ~kAccessMask) | access));
}

void CTabCard::UpdateReadOnlyState(int index) {
  CStatus& binding = Binding(index);
  if (!binding.Has(STATUS_MANAGE_READONLY)) return;
  QWidget* first = Control(static_cast<int>(binding.FirstControl()));
  const bool readOnly = !binding.Has(STATUS_WRITABLE);
  if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->setReadOnly(readOnly);
  if (auto* text = qobject_cast<QPlainTextEdit*>(first)) text->setReadOnly(readOnly);
}

void CTabCard::RefreshBindingState(int index) {
  UpdateEnableState(index);
  UpdateReadOnlyState(index);
}

void CTabCard::EnableBindingControls(int index, bool enable) {
  for (unsigned id : Binding(index).ControlIds()) {
    if (QWidget* control = Control(static_cast<int>(id))) control->setEnabled(enable);
  }
}

void CTabCard::LimitTextLength(int index) {
  CStatus& binding = Binding(index);
  if (!binding.Has(STATUS_MANAGE_READONLY) || !binding.HasParameter() || device_ == nullptr) return;
  uint16_t length = 255;
  if (device_->GetParameterMaxTextLength(binding.ParameterId(), length) != 0) return;
  for (unsigned id : binding.ControlIds()) {
    QWidget* control = Control(static_cast<int>(id));
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // The limit holds for what the user types; a text the program puts in is shown
      // whole (a longer value, or "?????", is not cut). A length of 0 sets no limit.
      if (length > 0) {
        const QRegularExpression pattern(QStringLiteral("^.{0,%1}$").arg(length),
                                         QRegularExpression::DotMatchesEverythingOption);
        edit->setValidator(new QRegularExpressionValidator(pattern, edit));
      }
      edit->setProperty("maxChars", static_cast<int>(length));
    } else if (control != nullptr) {
      control->setProperty("maxChars", static_cast<int>(length));
    }
  }
}

bool CTabCard::GetUnitsText(int index, std::string& text) const {
  const CStatus& binding = Binding(index);
  if (!binding.HasParameter()) {
    text.clear();
    return true;
  }
  if (device_ == nullptr) return false;
  return device_->GetParameterUnitsText(binding.ParameterId(), text) == 0;
}

bool CTabCard::ShowUnitsText(int index, unsigned labelId) {
  auto* label = Control<QLabel>(static_cast<int>(labelId));
  if (label == nullptr) return false;
  std::string text;
  if (!GetUnitsText(index, text)) return false;
  const QString shown = FromWindows1252(text);
  if (label->text() != shown) label->setText(shown);
  return true;
}

void CTabCard::InvalidateControl(unsigned controlId, bool /*erase*/) {
  if (QWidget* control = Control(static_cast<int>(controlId))) control->repaint();
}

void CTabCard::SetControlTextFor(QWidget* control, const std::string& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    const QString shown = ShownText(text, false);
    if (edit->text() == shown) return;
    {
      const QSignalBlocker blocker(edit);
      edit->setText(shown);
    }
    const auto handler = textHandlers_.find(edit);
    if (handler != textHandlers_.end()) handler->second();
    return;
  }
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    const QString shown = ShownText(text, true);
    if (plain->toPlainText() == shown) return;
    const QSignalBlocker blocker(plain);
    plain->setPlainText(shown);
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    const QSignalBlocker blocker(combo);
    if (combo->isEditable()) {
      combo->setEditText(FromWindows1252(text));
    } else {
      combo->setCurrentIndex(combo->findText(FromWindows1252(text), Qt::MatchExactly));
    }
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(FromWindows1252(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(FromWindows1252(text));
  }
}

void CTabCard::WatchTextEdit(unsigned controlId, int index) {
  WatchTextEdit(controlId, [this, index] { OnBindingChanged(index); });
}

void CTabCard::WatchTextEdit(unsigned controlId, std::function<void()> handler) {
  QWidget* control = Control(static_cast<int>(controlId));
  if (control == nullptr) return;
  textHandlers_[control] = handler;
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    connect(edit, &QLineEdit::textEdited, this, [handler] { handler(); });
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    connect(plain, &QPlainTextEdit::textChanged, this, [handler] { handler(); });
  }
}

std::vector<QRadioButton*> CTabCard::RadioGroup(QWidget* first) {
  std::vector<QRadioButton*> group;
  auto* radio = qobject_cast<QRadioButton*>(first);
  if (radio == nullptr) return group;
  QObject* parent = first->parent();
  if (parent == nullptr) return {radio};
  bool started = false;
  for (QObject* child : parent->children()) {
    if (child == first) started = true;
    if (!started) continue;
    auto* button = qobject_cast<QRadioButton*>(child);
    if (button == nullptr) break;
    group.push_back(button);
  }
  return group;
}

void CTabCard::HideControls(std::initializer_list<unsigned> controls) {
  for (unsigned id : controls) {
    if (QWidget* control = Control(static_cast<int>(id))) control->hide();
  }
}

void CTabCard::EnableControl(unsigned controlId, bool enable) {
  if (QWidget* control = Control(static_cast<int>(controlId))) control->setEnabled(enable);
}

void CTabCard::EndSheetWait() {
  if (sheet_ != nullptr) sheet_->SetWaitState(false);
}

void CTabCard::SetLabelText(unsigned labelId, const std::string& text) {
  auto* label = Control<QLabel>(static_cast<int>(labelId));
  if (label == nullptr) return;
  const QString shown = FromWindows1252(text);
  if (label->text() != shown) label->setText(shown);
}

int CTabCard::AddField(const FieldRow& row, std::string* member, uint16_t parameterId) {
  return AddText(member, row.flags, row.control, parameterId);
}

void CTabCard::WatchFields(FieldTable rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const FieldRow& row = rows[i];
    const int index = static_cast<int>(i);
    if (row.kind == FieldKind::kEdit || row.kind == FieldKind::kEditHeld) WatchTextEdit(row.control, index);
    if (row.kind == FieldKind::kList) WatchSelection(row.control, index);
  }
}

void CTabCard::ExchangeField(CCardExchange& dx, FieldTable rows, int controlId) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const FieldRow& row = rows[i];
    if (static_cast<int>(row.control) != controlId) continue;
    const int index = static_cast<int>(i);
    switch (row.kind) {
      case FieldKind::kEditHeld:
        if (Binding(index).Has(STATUS_DIRTY)) return;
        [[fallthrough]];
      case FieldKind::kEdit:
        ExchangeCleanText(dx, index);
        if (row.units != 0) ShowUnitsText(index, row.units);
        return;
      case FieldKind::kList:
        if (!Binding(index).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, index);
        return;
      case FieldKind::kRadio:
        if (!Binding(index).Has(STATUS_DIRTY)) ExchangeRadio(dx, true, index);
        return;
      case FieldKind::kOwnList: return;
    }
  }
}

void CTabCard::ExchangeFields(CCardExchange& dx, FieldTable rows, std::initializer_list<int> order) {
  ExchangeFields(dx, rows, std::span<const int>(order.begin(), order.size()));
}

void CTabCard::ExchangeFields(CCardExchange& dx, FieldTable rows, std::span<const int> order) {
  for (int index : order) {
    const FieldRow& row = rows[static_cast<size_t>(index)];
    switch (row.kind) {
      case FieldKind::kEdit:
      case FieldKind::kEditHeld:
        ExchangeText(dx, false, index);
        if (row.units != 0) ShowUnitsText(index, row.units);
        break;
      case FieldKind::kList:
      case FieldKind::kOwnList: ExchangeComboText(dx, false, index); break;
      case FieldKind::kRadio: ExchangeRadio(dx, false, index); break;
    }
  }
}

void CTabCard::WatchSelection(unsigned controlId, int index) {
  if (auto* combo = Control<QComboBox>(static_cast<int>(controlId))) {
    connect(combo, &QComboBox::activated, this, [this, index] { OnChoiceChanged(index); });
  }
}

void CTabCard::WatchClick(unsigned controlId, std::function<void()> handler) {
  if (auto* button = Control<QAbstractButton>(static_cast<int>(controlId))) {
    connect(button, &QAbstractButton::clicked, this, [handler] { handler(); });
  }
}

// ---------------------------------------------------------------------------------------
// Keys, units popup and help

bool CTabCard::eventFilter(QObject* watched, QEvent* event) {
  if (PreTranslateMessage(watched, event)) return true;
  return QWidget::eventFilter(watched, event);
}

namespace {

// What a key does on a card.
enum class CardKey { kNone, kReject, kAccept, kLineBreak, kHelp };

CardKey KeyOnCard(const QKeyEvent& key, QWidget* widget) {
  const bool ctrl = (key.modifiers() & Qt::ControlModifier) != 0;
  switch (key.key()) {
    case Qt::Key_Escape: return CardKey::kReject;
    case Qt::Key_Cancel: return CardKey::kReject;
    case Qt::Key_Pause: return ctrl ? CardKey::kReject : CardKey::kNone;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (!ctrl) return CardKey::kAccept;
      // Ctrl+Enter is the line break of a multi-line edit.
      auto* plain = qobject_cast<QPlainTextEdit*>(widget);
      return plain != nullptr && !plain->isReadOnly() ? CardKey::kLineBreak : CardKey::kNone;
    }
    case Qt::Key_F1: return key.modifiers() == Qt::NoModifier ? CardKey::kHelp : CardKey::kNone;
    default: return CardKey::kNone;
  }
}

}  // namespace

bool CTabCard::PreTranslateMessage(QObject* target, QEvent* event) {
  if (sheet_ == nullptr) return false;
  auto* widget = qobject_cast<QWidget*>(target);
  switch (event->type()) {
    case QEvent::ContextMenu: {
      // The right button over a value's control opens its units menu instead of the
      // control's own menu. A disabled control takes no click: the click is the card's, and
      // goes on to the sheet, whose menu opens.
      auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      if (menuEvent->reason() != QContextMenuEvent::Mouse || widget == nullptr || widget == this) return false;
      if (!widget->isEnabled()) return false;
      return UnitsMenuAt(widget, menuEvent->globalPos());
    }
    case QEvent::ShortcutOverride:
      // The card's keys come before the main window's shortcuts (Esc, F1, Enter).
      if (KeyOnCard(*static_cast<QKeyEvent*>(event), widget) == CardKey::kNone) return false;
      event->accept();
      return true;
    case QEvent::KeyPress: break;
    default: return false;
  }
  switch (KeyOnCard(*static_cast<QKeyEvent*>(event), widget)) {
    case CardKey::kReject: sheet_->OnReject(); return true;
    case CardKey::kAccept: sheet_->OnAccept(); return true;
    case CardKey::kLineBreak:
      qobject_cast<QPlainTextEdit*>(widget)->textCursor().insertText(QStringLiteral("\n"));
      return true;
    case CardKey::kHelp: OnHelpInfo(ControlIdOf(widget)); return true;
    case CardKey::kNone: return false;
  }
  return false;
}

bool CTabCard::UnitsMenuAt(QWidget* widget, QPoint globalPos) {
  for (auto& binding : bindings_) {
    QWidget* first = Control(static_cast<int>(binding->FirstControl()));
    if (first == nullptr || (widget != first && !first->isAncestorOf(widget))) continue;
    if (ShowEnumMenu(globalPos, binding->ParameterId())) return true;
  }
  return false;
}

bool CTabCard::ShowEnumMenu(QPoint globalPos, uint16_t parameterId) {
  if (modified_) return false;
  if (globalPos.x() == -1) globalPos = mapToGlobal(QPoint(5, 5));
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  const KivMenu* menu = library != nullptr ? library->Menu(kUnitsMenu) : nullptr;
  if (menu == nullptr || device_ == nullptr) return false;
  QWidget* owner = window();
  uint16_t unitsId = 0;
  if (device_->GetUnitsParameterId(parameterId, unitsId) == CDevObj::kNoSuchParameter || unitsId == 0) return false;
  std::vector<std::string> texts;
  if (device_->GetParameterChoiceTexts(unitsId, texts) == CDevObj::kNoSuchParameter) return false;
  std::string current;
  device_->ReadParameterText(unitsId, current, 0, kUnitsCallerTag);
  if (!GetCardHost().Running()) return false;
  kiv::MenuBuilder builder([](uint32_t command) { RouteCommand(command); }, library);
  QMenu* popup = builder.BuildPopup(*menu, owner);
  if (popup == nullptr) return false;
  cards::AddUnitsItems(*popup, texts, current, [](int, uint32_t command) { RouteCommand(command); });
  GetCardHost().SetChoiceTarget(unitsId, device_, this, nullptr);
  if (unitsMenu_) unitsMenu_->deleteLater();
  unitsMenu_ = popup;
  popup->popup(globalPos);
  return true;
}

uint32_t CTabCard::HelpTopicFor(int controlId, bool helpMode) const {
  const CTabSheet* sheet = sheet_;
  using T = CTabSheet::Topic;
  static const std::map<int, T> kTopics = {
      {1054, T::kTopicDamping},           {1950, T::kTopicPassword},
      {1172, T::kTopicDetailStatus},      {1061, T::kTopicUpperRangeLimit},
      {1062, T::kTopicLowerRangeLimit},   {1370, T::kTopicExcitationCurrent},
      {1864, T::kTopicPvHigh},            {1865, T::kTopicPvLow},
      {1531, T::kTopicCalExcitationCurrent}, {1488, T::kTopicPresetValue},
      {1066, T::kTopicSensorType},        {1056, T::kTopicConformity},
      {1065, T::kTopicEngineeringUnits},  {1522, T::kTopicDigitalInput},
      {1521, T::kTopicDigitalOutput},     {1407, T::kTopicContactType1},
      {1410, T::kTopicContactType2},      {1569, T::kTopicAlarmLow1},
      {1600, T::kTopicAlarmHigh1},        {1389, T::kTopicPulseUnits},
      {1375, T::kTopicPulseWidthSelection}, {1573, T::kTopicPulseWidthValue},
      {1318, T::kTopicOutputSelection},   {1046, T::kTopicPvType},
      {1376, T::kTopicDetectorSensorType}, {1404, T::kTopicDiameterSize},
      {1371, T::kTopicRangeFunction},
  };
  // The Low PV control has its own topic on F1, the card's topic in help mode.
  if (controlId == 1865 && helpMode) return helpId_;
  if (auto topic = kTopics.find(controlId); topic != kTopics.end()) return sheet->HelpTopic(topic->second);
  if (controlId == 1496 || controlId == 1570 || (controlId >= 2000 && controlId <= 2035)) return helpId_;
  // The second alarm and failsafe controls of the DIDO/Alarm cards have fixed topics.
  const bool alarmCard = helpId_ == 329 || helpId_ == 330 || helpId_ == 331;
  switch (controlId) {
    case 1517: return alarmCard ? 3210 : helpId_;
    case 1551: return alarmCard ? 3220 : helpId_;
    case 1552: return alarmCard ? 3190 : helpId_;
    case 1553: return alarmCard ? 3200 : helpId_;
    case 1605:
    case 1870:
    case 1992:
    case 1999: return helpMode ? helpId_ : static_cast<uint32_t>(controlId);
    default: return static_cast<uint32_t>(controlId);
  }
}

void CTabCard::OnHelpInfo(int controlId) {
  if (sheet_ == nullptr) return;
  ShowHelpContext(sheet_->GetHelpBase() + HelpTopicFor(controlId, false));
}

void CTabCard::OnHelp() {
  uint32_t topic = helpId_;
  // The Device Info cards take the sheet's own topic.
  if (sheet_ != nullptr && (helpId_ == 180 || helpId_ == 188 || helpId_ == 197 || helpId_ == 244)) {
    topic = sheet_->HelpTopicDeviceInfo();
  }
  ShowHelpContext(kHelpBase + topic);
}

uint32_t CTabCard::OnHelpHitTest(QPoint point) const {
  QWidget* child = childAt(point);
  const int id = child != nullptr ? ControlIdOf(child) : -1;
  if (child == nullptr || !child->isVisibleTo(this) || id == -1 || id > kLastHelpControlId) {
    return kHelpBase + helpId_;
  }
  if (sheet_ == nullptr) return 0;
  return sheet_->GetHelpBase() + HelpTopicFor(id, true);
}

bool CTabCard::HelpAtPoint(const QPoint& globalPos) {
  const uint32_t context = OnHelpHitTest(mapFromGlobal(globalPos));
  if (context == 0) return false;
  ShowHelpContext(context);
  return true;
}

bool CTabCard::OnCommandHelp(uint32_t requestId) {
  if (requestId == kHelpCommand) return true;
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || (focus != this && !isAncestorOf(focus))) return false;
  const int id = ControlIdOf(focus);
  if (id <= 0) return false;
  ShowHelpContext((sheet_ != nullptr ? sheet_->GetHelpBase() : 0) + static_cast<uint32_t>(id));
  return true;
}

CTabCard::HelpSink CTabCard::SetHelpSink(HelpSink sink) {
  HelpSink previous = std::move(HelpSinkHolder());
  HelpSinkHolder() = std::move(sink);
  return previous;
}

void CTabCard::ShowHelpContext(uint32_t context) {
  if (HelpSinkHolder()) {
    HelpSinkHolder()(context);
  } else {
    AskHelp(context);
  }
}
