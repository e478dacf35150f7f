#include "app/view_tag_dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QTimerEvent>

#include "app/comm_dialogs.h"
#include "app/device_commands.h"
#include "framework/message_service.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr uint16_t kIdTagId = 0;
constexpr uint16_t kCallerTag = 3;
constexpr uint16_t kAsynchronousRead = 2;
constexpr unsigned kStrTagRequestFailed = 31064;
constexpr unsigned kStrTagReadFailed = 31087;
constexpr unsigned kStrNoMemory = 31059;

}  // namespace

CViewTagDialog::CViewTagDialog(QWidget* parent) : CGenericDialog(kTemplateId, parent) {
  connect(this, &QDialog::finished, this, [this](int code) {
    ended_ = true;
    endCode_ = code;
  });
}

CViewTagDialog::~CViewTagDialog() {
  if (timerId_ != 0) killTimer(timerId_);
}

int CViewTagDialog::DoModal() {
  if (!IsBuilt()) return kiv::MessageService::kNotShown;
  EnsureInitialized();
  if (ended_) return endCode_;
  return kiv::MessageService::RunModal(*this);
}

void CViewTagDialog::EnableButton(int ctrlId, bool enabled) {
  if (QWidget* button = Control(ctrlId)) button->setEnabled(enabled);
}

bool CViewTagDialog::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  if (QWidget* owner = parentWidget()) {
    move(owner->geometry().center() - rect().center());
  } else if (QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  timerId_ = startTimer(kTimerPeriodMs);
  EnableButton(kUploadButton, false);
  EnableButton(kTagIdButton, false);
  EnableButton(kGenericButton, false);
  const DeviceResult result =
      device_ ? device_->ReadParameterText(kIdTagId, tagText_, kAsynchronousRead, kCallerTag)
              : CDevObj::kNoSuchParameter;
  if (result != 0) {
    Stop();
    Message(String(kStrTagRequestFailed), mb::kIconExclamation, kStrTagRequestFailed);
    Finish(dlg::kIdCancel);
  }
  return true;
}

void CViewTagDialog::Stop() {
  stopped_ = true;
  repaint();
}

void CViewTagDialog::Finish(int code) {
  if (ended_) return;
  if (timerId_ != 0) {
    killTimer(timerId_);
    timerId_ = 0;
  }
  EndDialog(code);
}

void CViewTagDialog::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_ && timerId_ != 0) {
    OnTimer();
    return;
  }
  CGenericDialog::timerEvent(event);
}

void CViewTagDialog::OnTimer() {
  if (stopped_) return;
  frame_ = frame_ >= kFrameCount - 1 ? 0 : frame_ + 1;
  update(animationRect_);
}

void CViewTagDialog::paintEvent(QPaintEvent* event) {
  CGenericDialog::paintEvent(event);
  if (stopped_) return;
  QPainter painter(this);
  const QRect painted =
      PaintBitmapAtItem(painter, kAnimationItem, kLastFrameBitmap - static_cast<uint32_t>(frame_));
  if (!painted.isEmpty()) animationRect_ = painted;
}

void CViewTagDialog::OnOperationComplete(uint16_t parameterId, uint16_t status) {
  if (uploadDialog_) {
    uploadDialog_->OnOperationComplete(parameterId, status);
    return;
  }
  if (parameterId != kIdTagId || ended_) return;
  Stop();
  if ((status & op_status::kResultMask) != 0) {
    Message(String(kStrTagReadFailed), mb::kIconInformation, kStrTagReadFailed);
    EnableButton(kTagIdButton, true);
    return;
  }
  // The static shows its text as it is (no mnemonic), so an "&" of the tag stays visible.
  if (auto* label = Control<QLabel>(kTagStatic)) {
    label->setTextFormat(Qt::PlainText);
    label->setText(FromWindows1252(tagText_));
  }
  EnableButton(kUploadButton, true);
  EnableButton(kTagIdButton, true);
  EnableButton(kGenericButton, true);
  if (QWidget* upload = Control(kUploadButton)) upload->setFocus();
  kiv::MessageService::Beep();
}

void CViewTagDialog::OnButton(int ctrlId) {
  switch (ctrlId) {
    case kTagIdButton:
      typeText_.clear();
      Finish(kResultTagId);
      return;
    case kGenericButton:
      // On the direct interface the dialog stays: Upload or Cancel are still there.
      if (device_commands::GenericNeedsBox(device_ != nullptr ? device_->GetLink() : nullptr)) {
        kiv::MessageService::Beep();
        Message(String(device_commands::kStrGenericNeedsBox), mb::kIconExclamation, device_commands::kStrGenericNeedsBox);
        return;
      }
      Finish(kResultGeneric);
      return;
    default:
      CGenericDialog::OnButton(ctrlId);
  }
}

void CViewTagDialog::OnOK() {
  // Enter with Upload disabled does nothing.
  if (QWidget* upload = Control(kUploadButton); upload && !upload->isEnabled()) return;
  if (!UpdateData(true)) return;
  RunUpload();
}

void CViewTagDialog::RunUpload() {
  uploadDialog_ = std::make_unique<CUploadProgressDialog>(device_, this);
  if (!uploadDialog_->IsBuilt()) {
    uploadDialog_.reset();
    Stop();
    Message(String(kStrNoMemory), mb::kIconExclamation, kStrNoMemory);
    Finish(dlg::kIdCancel);
    return;
  }
  const int result = uploadDialog_->DoModal();
  if (result == dlg::kIdOk) typeText_ = uploadDialog_->ResultText();
  uploadDialog_.reset();
  if (result == dlg::kIdOk) {
    kiv::MessageService::Beep();
    Finish(dlg::kIdOk);
  } else {
    Finish(dlg::kIdCancel);
  }
}
