#include "cards/generic_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "cards/rebind.h"
#include "cards/tab_sheet.h"
#include "catalogue/generic_entries.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrUnknown = 11;         // "?????"
constexpr unsigned kStrAcceptFirst = 31073;  // "You have made changes to the current page ..."
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;       // 0x0860
constexpr int kScrollBarWidth = 16;

// The text a grid control shows (Windows-1252, as the members hold it).
std::string GridText(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return ToWindows1252(edit->text());
  if (auto* list = qobject_cast<QComboBox*>(control)) return ToWindows1252(list->currentText());
  return std::string();
}

// An index text that clears its row: no request is sent for the row.
bool ClearsRow(const std::string& index) {
  return index.empty() || index == " " || index.find('?') != std::string::npos;
}

}  // namespace

CGenericPage::CGenericPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  for (int r = 0; r < kRows; ++r) {
    const auto control = static_cast<unsigned>(kFirstGridControl + 3 * r);
    const auto id = static_cast<uint16_t>(kFirstEntryId + 3 * r);
    AddText(&indexTexts_[r], kEditFlags, control, id);
    AddText(&typeTexts_[r], kListFlags, control + 1, static_cast<uint16_t>(id + 1));
    AddText(&valueTexts_[r], kEditFlags, control + 2, static_cast<uint16_t>(id + 2));
  }
  AddText(&startingText_, kEditFlags, kFromEdit, kStartingParameterId);
  AddText(&endingText_, kEditFlags, kToEdit, kEndingParameterId);
  // The card's own vertical scroll bar at its right edge.
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName(QStringLiteral("GenericScrollBar"));
  scrollBar_->setRange(0, kLastTopRow);
  scrollBar_->setPageStep(kRows);
  scrollBar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    const int position = scrollBar_->sliderPosition();
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: OnVScroll(kLineUp, position); break;
      case QAbstractSlider::SliderSingleStepAdd: OnVScroll(kLineDown, position); break;
      case QAbstractSlider::SliderPageStepSub: OnVScroll(kPageUp, position); break;
      case QAbstractSlider::SliderPageStepAdd: OnVScroll(kPageDown, position); break;
      case QAbstractSlider::SliderMove: OnVScroll(kThumbTrack, position); break;
      default: break;
    }
    // The card decides where the grid stands; the bar follows it.
    scrollBar_->setSliderPosition(topRow_);
  });
}

void CGenericPage::resizeEvent(QResizeEvent* event) {
  CTabCard::resizeEvent(event);
  if (scrollBar_ != nullptr) scrollBar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
}

void CGenericPage::FocusFrom() {
  if (QWidget* from = Control(kFromEdit); from != nullptr && !from->isHidden()) from->setFocus();
}

bool CGenericPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  const bool online = IsOnline();
  if (!online) {
    for (int id : {kFromLabel, kToLabel, kFromEdit, kToEdit, kUploadButton, kUploadGroup}) {
      if (QWidget* control = Control(id)) control->hide();
    }
  } else {
    FocusFrom();
  }
  for (int r = 0; r < kRows; ++r) FillCombo(3 * r + 1);
  {
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setRange(0, kLastTopRow);
  }
  SetScrollPosition(topRow_);
  WriteRowLabels();
  for (int r = 0; r < kRows; ++r) {
    for (int column : {0, 2}) {
      const int index = 3 * r + column;
      WatchTextEdit(static_cast<unsigned>(kFirstGridControl + index), [this, index] {
        OnBindingChanged(index);
        UpdateUploadButton();
      });
    }
    const int list = 3 * r + 1;
    WatchSelection(static_cast<unsigned>(kFirstGridControl + list), list);
    if (QWidget* combo = Control(kFirstGridControl + list)) {
      connect(qobject_cast<QComboBox*>(combo), &QComboBox::activated, this, [this] { UpdateUploadButton(); });
    }
  }
  WatchTextEdit(kFromEdit, [this] {
    OnBindingChanged(36);
    UpdateUploadButton();
  });
  WatchTextEdit(kToEdit, [this] {
    OnBindingChanged(37);
    UpdateUploadButton();
  });
  WatchClick(kUploadButton, [this] { OnUpload(); });
  if (online) FocusFrom();
  return true;
}

void CGenericPage::SetScrollPosition(int position) {
  if (scrollBar_ == nullptr) return;
  const QSignalBlocker blocker(scrollBar_);
  scrollBar_->setSliderPosition(position);
  scrollBar_->setValue(position);
}

void CGenericPage::WriteRowLabels() {
  for (int r = 0; r < kRows; ++r) {
    if (auto* label = Control<QLabel>(kFirstRowLabel + r)) label->setText(QString::number(topRow_ + r));
  }
}

void CGenericPage::ExchangeControl(CCardExchange& dx, int controlId) {
  FocusFrom();
  if (controlId == kFromEdit || controlId == kToEdit) {
    ExchangeText(dx, true, controlId == kFromEdit ? 36 : 37);
  } else if (controlId >= kFirstGridControl && controlId < kFirstGridControl + 3 * kRows) {
    const int index = controlId - kFirstGridControl;
    if (!Binding(index).Has(STATUS_DIRTY)) {
      if (index % 3 == 1) {
        ExchangeComboText(dx, true, index);
      } else {
        ExchangeText(dx, true, index);
      }
    }
    // The last row's index arrived: page forward so that the upload fills on.
    const int lastIndexControl = kFirstGridControl + 3 * (kRows - 1);
    if (controlId == lastIndexControl && topRow_ < kLastTopRow - 1 &&
        indexTexts_[kRows - 1] != Host().LoadString(kStrUnknown)) {
      topRow_ = kLastTopRow - topRow_ <= kRows ? kLastTopRow : topRow_ + kRows - 1;
      SetScrollPosition(topRow_);
      RebindRows();
    }
  } else if (controlId == -1) {
    CTabCard::ExchangeControl(dx, controlId);
    if (dx.Saving()) {
      if (QWidget* refused = RowThatCannotBeSent()) dx.Fail(refused);
    }
    for (int i = 0; i < 3 * kRows; ++i) {
      if (i % 3 == 1) {
        ExchangeComboText(dx, false, i);
      } else {
        ExchangeText(dx, false, i);
      }
    }
    ExchangeText(dx, false, 36);
    ExchangeText(dx, false, 37);
  }
  UpdateUploadButton();
}

QWidget* CGenericPage::RowThatCannotBeSent() {
  CDevObj* device = Device();
  if (device == nullptr) return nullptr;
  for (int r = 0; r < kRows; ++r) {
    const int first = 3 * r;
    if (!Binding(first).Has(STATUS_DIRTY) && !Binding(first + 1).Has(STATUS_DIRTY) &&
        !Binding(first + 2).Has(STATUS_DIRTY)) {
      continue;
    }
    QWidget* controls[3] = {};
    std::string texts[3];
    for (int position = 0; position < 3; ++position) {
      controls[position] = Control(kFirstGridControl + first + position);
      texts[position] = GridText(controls[position]);
    }
    if (ClearsRow(texts[generic_table::kIndex])) continue;
    CParameter* index = device->GetParameter(Binding(first).ParameterId());
    CParameter* type = device->GetParameter(Binding(first + 1).ParameterId());
    auto* value = dynamic_cast<CParmGenericEntryC*>(device->GetParameter(Binding(first + 2).ParameterId()));
    if (index == nullptr || type == nullptr || value == nullptr) continue;
    std::string number = texts[generic_table::kIndex];
    if (!index->IsValidText(number)) {
      ShowDeviceFailure(index->GetId(), parm_result::kValueRefused);
      return controls[generic_table::kIndex];
    }
    int16_t typeCode = 0;
    if (type->TextToChoice(typeCode, generic_type::kTextBase, texts[generic_table::kType]) != parm_result::kDone) {
      ShowDeviceFailure(type->GetId(), parm_result::kValueRefused);
      return controls[generic_table::kType];
    }
    // The value as the row would send it must be one of the row's type (a "String" of at
    // most four characters, a number in the type's range): the row's name and its type say
    // why it is refused.
    if (!value->FitsType(texts[generic_table::kValue], typeCode)) {
      ShowDeviceFailure(value->GetId(), parm_result::kValueRefused,
                        type->GetName() + ": " + texts[generic_table::kType]);
      return controls[generic_table::kValue];
    }
  }
  return nullptr;
}

void CGenericPage::UpdateUploadButton() {
  QWidget* button = Control(kUploadButton);
  if (button == nullptr) return;
  const std::string unknown = Host().LoadString(kStrUnknown);
  auto usable = [&](const std::string& text) { return !text.empty() && text != unknown; };
  const bool modified = Sheet() != nullptr ? Sheet()->IsAnyCardModified() : IsModified();
  button->setEnabled(usable(startingText_) && usable(endingText_) && !modified);
}

void CGenericPage::RebindRows() {
  WriteRowLabels();
  for (int i = 0; i < 3 * kRows; ++i) {
    cards::RebindParameter(Binding(i), static_cast<uint16_t>(kFirstEntryId + 3 * topRow_ + i));
  }
  ReadAll();
  const std::string unknown = Host().LoadString(kStrUnknown);
  for (int r = 0; r < kRows; ++r) {
    if (typeTexts_[r] == unknown) FillCombo(3 * r + 1);
  }
  SetLoading(true);
  UpdateControl(false, -1);
}

void CGenericPage::OnUpload() {
  // Nothing is uploaded when the range could not be saved.
  if (!UpdateControl(true, -1)) return;
  topRow_ = 0;
  SetScrollPosition(0);
  WriteCommand(kUploadId, 0, 0);
  RebindRows();
}

void CGenericPage::OnVScroll(int code, int thumbPosition) {
  if (code < kLineUp || code > kThumbTrack) return;
  const bool modified = Sheet() != nullptr ? Sheet()->IsAnyCardModified() : IsModified();
  if (modified) {
    Host().Beep();
    Host().MessageBox(Host().LoadString(kStrAcceptFirst), mb::kOk, 0);
    return;
  }
  int top = topRow_;
  switch (code) {
    case kLineUp:
      if (topRow_ == 0) return;
      top = topRow_ - 1;
      break;
    case kLineDown:
      if (topRow_ >= kLastTopRow) return;
      top = topRow_ + 1;
      break;
    case kPageUp: top = topRow_ < kRows ? 0 : topRow_ - kRows; break;
    case kPageDown: top = kLastTopRow - topRow_ <= kRows ? kLastTopRow : topRow_ + kRows; break;
    default: top = thumbPosition; break;
  }
  topRow_ = std::clamp(top, 0, kLastTopRow);
  SetScrollPosition(topRow_);
  RebindRows();
}

void CGenericPage::OnKeyDown(int key) {
  switch (key) {
    case Qt::Key_PageUp: OnVScroll(kPageUp, 0); break;
    case Qt::Key_PageDown: OnVScroll(kPageDown, 0); break;
    case Qt::Key_Up: OnVScroll(kLineUp, 0); break;
    case Qt::Key_Down: OnVScroll(kLineDown, 0); break;
    default: break;
  }
}

void CGenericPage::OnSheetKeyDown(int key) { OnKeyDown(key); }

void CGenericPage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Handled here; the sheet must not page the grid a second time.
      OnKeyDown(event->key());
      event->accept();
      return;
    default: CTabCard::keyPressEvent(event);
  }
}
