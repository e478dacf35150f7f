#include "app/comm_dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <typeinfo>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTimerEvent>

#include "app/app_messages.h"
#include "app/device_commands.h"
#include "app/download_messages.h"
#include "app/journal.h"
#include "app/kiv_app.h"
#include "framework/message_service.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/dev_obj_operation.h"
#include "core/parameter.h"
#include "core/host.h"
#include "core/parameter_types.h"
#include "framework/text_codec.h"
#include "platform/clock.h"

namespace {

constexpr uint16_t kIdTransmitterType = 20;
constexpr uint16_t kIdDownload = 93;
constexpr uint16_t kIdUpload = 94;

constexpr DeviceResult kResultBusy = 50;
constexpr DeviceResult kResultChoiceUnknown = 227;

// Messages.
constexpr unsigned kStrAbortQuestion = 30947;
constexpr unsigned kStrUploadFailed = 31038;
constexpr unsigned kHelpUploadFailed = 31038;
constexpr unsigned kHelpDownloadFailed = 31039;
constexpr unsigned kStrNoMemory = 31059;
constexpr unsigned kStrUploadDuring = 31062;
constexpr unsigned kStrUploadRequestFailed = 31063;
constexpr unsigned kStrDownloadRequestFailed = 31067;
constexpr unsigned kStrNotSupported = 31070;
constexpr unsigned kStrTypeReadFailed = 31096;
constexpr unsigned kStrTheDatabase = 36154;
constexpr unsigned kHelpDeviceMismatch = 30932;
// What a confirmed abort of a download left on the transmitter.
constexpr unsigned kStrAbortNothingWritten = 31120;
constexpr unsigned kStrAbortPartWritten = 31121;
constexpr unsigned kStrAbortAlreadyDone = 31122;
// The status line while a confirmed abort waits for the reply to a request already sent.
constexpr unsigned kStrAwaitingReply = 31124;
// A download that succeeded without the values the document holds none for (the message's
// help, whatever else it went on without); one that stopped before writing anything for such
// a value (the device object's failure text).
constexpr unsigned kStrLeftOut = 31200;
constexpr unsigned kStrValueNotHeld = 31201;
// A download that completed while its abort question was open, when it left values out.
constexpr unsigned kStrAbortCompletedLeavingOut = 31202;
// An operation that ended because nothing came from the transmitter (105): what the
// failure adds, and for a download that wrote nothing, that it wrote nothing.
constexpr unsigned kStrNoAnswer = 31300;
constexpr unsigned kStrNothingWritten = 31301;
constexpr uint16_t kResultNoAnswer = 105;

// Status lines.
constexpr unsigned kStrReadingDatabase = 57328;
constexpr unsigned kStrDatabaseRead = 57329;
constexpr unsigned kStrReadingType = 57330;
constexpr unsigned kStrTypeRead = 57331;
constexpr unsigned kStrWritingDatabase = 57332;
constexpr unsigned kStrDatabaseWritten = 57333;
// "Database Written.": a download that went on without some of its requests.
constexpr unsigned kStrDatabaseWrittenLeavingOut = 31280;
constexpr unsigned kStrWritingGeneric = 57337;

// Device-type names: strings 32004 onward, "NULL" ends the list.
constexpr uint16_t kFirstDeviceType = 32004;
constexpr uint16_t kLastDeviceType = 32011;
constexpr uint16_t kEndOfTypes = 32012;
constexpr uint16_t kGenericType = 32007;

bool Failed(uint16_t status) { return (status & op_status::kResultMask) != 0; }
bool NotAnswered(uint16_t status) { return (status & op_status::kResultMask) == kResultNoAnswer; }

CDownloadProgressDialog::DeviceFactory& Factory() {
  static CDownloadProgressDialog::DeviceFactory factory;
  return factory;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CCommProgressDialog

QEvent::Type CCommProgressDialog::RequestEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CCommProgressDialog::CCommProgressDialog(CDevObj* device, QWidget* parent)
    : CGenericDialog(kTemplateId, parent), device_(device) {
  connect(this, &QDialog::finished, this, [this](int code) {
    ended_ = true;
    endCode_ = code;
  });
}

CCommProgressDialog::~CCommProgressDialog() { StopTimer(); }

int CCommProgressDialog::DoModal() {
  if (!IsBuilt()) return kiv::MessageService::kNotShown;
  EnsureInitialized();
  // A dialog whose initialisation already ended it does not run.
  if (ended_) return endCode_;
  return kiv::MessageService::RunModal(*this);
}

bool CCommProgressDialog::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  if (QWidget* owner = parentWidget()) {
    move(owner->geometry().center() - rect().center());
  } else if (QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  if (timerId_ == 0) timerId_ = startTimer(kTimerPeriodMs);
  return true;
}

void CCommProgressDialog::StopTimer() {
  if (timerId_ != 0) {
    killTimer(timerId_);
    timerId_ = 0;
  }
}

void CCommProgressDialog::SetOwnedDevice(std::unique_ptr<CDevObj> device) {
  ownedDevice_ = std::move(device);
  device_ = ownedDevice_.get();
}

void CCommProgressDialog::DeleteOwnedDevice() {
  if (device_ == ownedDevice_.get()) device_ = nullptr;
  ownedDevice_.reset();
}

void CCommProgressDialog::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_ && timerId_ != 0) {
    OnTimer();
    return;
  }
  CGenericDialog::timerEvent(event);
}

void CCommProgressDialog::OnTimer() {
  if (ended_) return;
  PollDevice();
  if (ended_) return;  // a notice of this poll ended the dialog
  if (tickCount_ >= 5) {
    tickCount_ = 0;
    unsigned expected = 0;
    unsigned elapsed = 0;
    if (device_ && device_->GetProgress(expected, elapsed)) {
      if (auto* bar = Control<QProgressBar>(kProgressBar)) {
        bar->setRange(0, static_cast<int>(expected));
        bar->setValue(static_cast<int>(std::min(elapsed, expected)));
      }
    }
    frame_ = frame_ >= kFrameCount - 1 ? 0 : frame_ + 1;
    update(animationRect_);
  } else {
    ++tickCount_;
  }
  if (typeReadPending_) PostRequest(kMsgReadType, kReadTypeParam);
}

void CCommProgressDialog::PollDevice() {
  if (device_) device_->Poll();
}

void CCommProgressDialog::PostRequest(int message, int param) {
  QCoreApplication::postEvent(this, new RequestEvent(message, param));
}

void CCommProgressDialog::customEvent(QEvent* event) {
  if (event->type() == RequestEvent::EventType()) {
    const auto* request = static_cast<RequestEvent*>(event);
    if (ended_) return;
    // A request (the type read, the device check that starts the download) waits while the
    // abort question is open: after No it is made, after Yes it is not.
    if (questionOpen_ || aborting_) {
      const std::pair<int, int> deferred(request->message, request->param);
      if (std::find(deferredRequests_.begin(), deferredRequests_.end(), deferred) == deferredRequests_.end()) {
        deferredRequests_.push_back(deferred);
      }
      return;
    }
    OnRequest(request->message, request->param);
    return;
  }
  CGenericDialog::customEvent(event);
}

void CCommProgressDialog::RequestTypeRead() {
  typeReadPending_ = true;
  retryCount_ = 0;
  PostRequest(kMsgReadType, kReadTypeParam);
}

bool CCommProgressDialog::RetryOrFailTypeRead(uint16_t status, bool resumeBoxChecks) {
  if (status & op_status::kUnread) {
    RequestTypeRead();
    return true;
  }
  if (!Failed(status)) return false;
  if (resumeBoxChecks) ResumeBoxChecks();
  Fail(kStrTypeReadFailed);
  return true;
}

void CCommProgressDialog::OnRequest(int message, int param) {
  if (message != kMsgReadType || param != kReadTypeParam || !typeReadPending_ || !device_) return;
  const DeviceResult result = device_->ReadParameterText(kIdTransmitterType, resultText_, 0, kCallerTag);
  if (result == 0) {
    typeReadPending_ = false;
    SetStatusText(kStrReadingType);
    return;
  }
  if (result == kResultBusy && retryCount_ < kMaxTypeRetries) {
    ++retryCount_;
    return;  // the next tick asks again
  }
  typeReadPending_ = false;
  if ((result & op_status::kResultMask) == kResultChoiceUnknown) {
    FailUnknownDevice();
  } else {
    Fail(kStrTypeReadFailed);
  }
}

void CCommProgressDialog::SetStatusText(unsigned stringId) {
  if (auto* label = Control<QLabel>(kStatusStatic)) label->setText(String(stringId));
}

QString CCommProgressDialog::StatusText() const {
  auto* label = Control<QLabel>(kStatusStatic);
  return label ? label->text() : QString();
}

void CCommProgressDialog::ResumeBoxChecks() {
  CKivApp* app = CKivApp::Instance();
  if (CCommObj* link = app ? app->Link() : nullptr) link->boxChecksEnabled = true;
}

void CCommProgressDialog::Fail(const QString& text, unsigned helpId) {
  repaint();
  kiv::MessageService::Beep();
  Message(text, mb::kIconExclamation, helpId);
  Finish(dlg::kIdCancel);
}

void CCommProgressDialog::FailUnknownDevice() {
  // "Device not supported." alone leaves the technician without a way on: the message also
  // gives the type code the transmitter reported and names Generic Device.
  Fail(String(kStrNotSupported) + QStringLiteral("\n\n") + FromWindows1252(UnknownDeviceAdvice(Host(), RequestLink())),
       kStrNotSupported);
}

void CCommProgressDialog::Finish(int code) {
  if (ended_) return;
  StopTimer();
  typeReadPending_ = false;
  EndDialog(code);
}

CCommObj* CCommProgressDialog::RequestLink() const {
  CKivApp* app = CKivApp::Instance();
  if (CCommObj* link = app ? app->Link() : nullptr) return link;
  return device_ ? device_->GetLink() : nullptr;
}

void CCommProgressDialog::OnCancel() {
  if (ended_ || questionOpen_ || aborting_) return;
  UpdateData(true);
  // While the question is open the timer still polls, so a reply already awaited is taken
  // (its notice is held), but no new request goes out: the transaction waits at its next
  // request, and Yes leaves the transmitter with nothing more sent than when Cancel was
  // pressed. The hold is the dialog's member: a dialog destroyed while its question is open
  // releases it with itself.
  if (CCommObj* link = RequestLink()) hold_ = std::make_unique<CCommObj::RequestHold>(*link);
  questionOpen_ = true;
  const QPointer<CCommProgressDialog> alive(this);
  const int answer = AskAbort();
  if (!alive) return;
  questionOpen_ = false;
  if (answer == mb::kIdYes) {
    StopTimer();
    deferredRequests_.clear();
    ResumeBoxChecks();
    aborting_ = true;
    const int code = OnAbort();
    aborting_ = false;
    noticePending_ = false;
    hold_.reset();
    Finish(code);
    return;
  }
  hold_.reset();
  for (const auto& [message, param] : deferredRequests_) PostRequest(message, param);
  deferredRequests_.clear();
  if (noticePending_) {
    noticePending_ = false;
    OnOperationComplete(pendingId_, pendingStatus_);
  }
}

int CCommProgressDialog::OnAbort() { return dlg::kIdCancel; }

void CCommProgressDialog::AwaitReply() {
  CCommObj* link = device_ ? device_->GetLink() : nullptr;
  // The transaction states of a request sent (2), a reply ready (3) and a result the
  // reception left for it (100 on): the device object has not taken its answer yet.
  auto awaiting = [link] {
    const short state = link->TransactionState();
    return state == 2 || state == 3 || state >= 100;
  };
  if (link == nullptr || !awaiting()) return;
  // The wait may take the link's whole time limit: the status line says what it waits for,
  // not the step the Cancel interrupted.
  SetStatusText(kStrAwaitingReply);
  // The program's clock (the dialog's own TickCount counts its timer's ticks).
  const uint32_t start = ::TickCount();
  bool taken = false;
  while (!noticePending_ && TicksSince(start, ::TickCount()) < kAbortWaitMs) {
    device_->Poll();
    link->ServiceLink();
    if (!taken) {
      // From the reply on, a sender that finds the link held is the device object at its
      // next request: the operation did not end with that reply.
      taken = !awaiting();
      link->TakeHeldSender();
    } else if (link->TakeHeldSender()) {
      break;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (noticePending_) break;
    SleepMs(kTimerPeriodMs);
  }
}

bool CCommProgressDialog::HeldNotice(uint16_t& parameterId, uint16_t& status) const {
  if (!noticePending_) return false;
  parameterId = pendingId_;
  status = pendingStatus_;
  return true;
}

int CCommProgressDialog::AskAbort() {
  return Message(String(kStrAbortQuestion), mb::kYesNo | mb::kIconQuestion, kStrAbortQuestion);
}

void CCommProgressDialog::OnOperationComplete(uint16_t parameterId, uint16_t status) {
  if (questionOpen_ || aborting_) {
    noticePending_ = true;
    pendingId_ = parameterId;
    pendingStatus_ = status;
    return;
  }
  if (ended_) return;
  HandleNotice(parameterId, status);
}

void CCommProgressDialog::paintEvent(QPaintEvent* event) {
  CGenericDialog::paintEvent(event);
  QPainter painter(this);
  const QRect painted = PaintBitmapAtItem(painter, kAnimationItem, FrameBitmap(frame_));
  if (!painted.isEmpty()) animationRect_ = painted;
}

// ---------------------------------------------------------------------------------------
// CUploadProgressDialog

CUploadProgressDialog::CUploadProgressDialog(CDevObj* device, QWidget* parent)
    : CCommProgressDialog(device, parent) {}

uint32_t CUploadProgressDialog::FrameBitmap(int frame) const {
  return kLastFrameBitmap - static_cast<uint32_t>(frame);
}

bool CUploadProgressDialog::OnInitDialog() {
  CCommProgressDialog::OnInitDialog();
  SetStatusText(kStrReadingDatabase);
  const DeviceResult result =
      Device() ? Device()->WriteParameterText(kIdUpload, resultText_, 0, kCallerTag) : CDevObj::kNoSuchParameter;
  if (result != 0) Fail(kStrUploadRequestFailed);
  return true;
}

void CUploadProgressDialog::HandleNotice(uint16_t parameterId, uint16_t status) {
  if (parameterId == kIdUpload) {
    if (Failed(status)) {
      CKivApp* app = CKivApp::Instance();
      CCommObj* link = app ? app->Link() : (Device() ? Device()->GetLink() : nullptr);
      std::string item = link ? link->GetProgressText() : std::string();
      if (item.empty()) item = Host().LoadString(kStrTheDatabase);
      ResumeBoxChecks();
      QString text = String(kStrUploadDuring).replace(QStringLiteral("%1"), FromWindows1252(item));
      if (NotAnswered(status)) text += QStringLiteral("\n\n") + String(kStrNoAnswer);
      Fail(text, kHelpUploadFailed);
      return;
    }
    SetStatusText(kStrDatabaseRead);
    RequestTypeRead();
    return;
  }
  if (parameterId == kIdTransmitterType) {
    if (RetryOrFailTypeRead(status, true)) return;
    SetStatusText(kStrTypeRead);
    Finish(dlg::kIdOk);
  }
}

// ---------------------------------------------------------------------------------------
// CDownloadProgressDialog

CDownloadProgressDialog::CDownloadProgressDialog(CDevObj* source, QWidget* parent)
    : CCommProgressDialog(nullptr, parent), source_(source) {}

CDownloadProgressDialog::~CDownloadProgressDialog() {
  // The device object goes with the window; the sink no longer reaches this dialog.
  DeleteOwnedDevice();
}

void CDownloadProgressDialog::SetDeviceFactory(DeviceFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CDevObj> CDownloadProgressDialog::CreateDevice(uint16_t deviceType) {
  CKivApp* app = CKivApp::Instance();
  if (!app || deviceType < kFirstDeviceType || deviceType > kLastDeviceType || !Factory()) return nullptr;
  return Factory()(deviceType, &device_commands::ApplicationSink(), app->Link());
}

uint16_t CDownloadProgressDialog::DeviceTypeOfName(const std::string& typeName) {
  for (uint16_t code = kFirstDeviceType; code < kEndOfTypes; ++code) {
    const std::string name = Host().LoadString(code);
    if (name == "NULL") break;
    if (name == typeName) return code;
  }
  return 0;
}

uint32_t CDownloadProgressDialog::FrameBitmap(int frame) const {
  return kFirstFrameBitmap + static_cast<uint32_t>(frame);
}

bool CDownloadProgressDialog::OnInitDialog() {
  CKivApp* app = CKivApp::Instance();
  if (!app || !source_) {
    CCommProgressDialog::OnInitDialog();
    Fail(kStrNotSupported);
    return true;
  }
  if (app->settings.downloadConfirm != 0) {
    std::unique_ptr<CDevObj> identification = NewIdentificationDevice(&device_commands::ApplicationSink(), app->Link());
    if (!identification) {
      CCommProgressDialog::OnInitDialog();
      Fail(kStrNoMemory);
      return true;
    }
    SetOwnedDevice(std::move(identification));
    CCommProgressDialog::OnInitDialog();
    SetStatusText(kStrReadingDatabase);
    phase_ = kPhaseUpload;
    if (Device()->WriteParameterText(kIdUpload, resultText_, 0, kCallerTag) != 0) {
      Fail(kStrUploadRequestFailed);
    }
    return true;
  }
  // No confirmation: a device object of the active device document's type takes the
  // source's values at once. Values are never copied between two device classes. Nothing
  // was read from the transmitter now connected: the object holds no image of it (the link's
  // image may be another transmitter's), and the download reads what it must send as the
  // transmitter holds it.
  const auto& activeType = device_commands::GetDocuments().activeDeviceType;
  std::unique_ptr<CDevObj> device = CreateDevice(activeType ? activeType() : 0);
  const CDevObj* made = device.get();
  if (made == nullptr || typeid(*made) != typeid(*source_)) {
    CCommProgressDialog::OnInitDialog();
    Fail(kStrNotSupported);
    return true;
  }
  device->ForgetHeldImage();
  *device = *source_;
  SetOwnedDevice(std::move(device));
  CCommProgressDialog::OnInitDialog();
  StartDownload();
  return true;
}

unsigned CDownloadProgressDialog::DownloadStatus() const {
  return Device() != nullptr && Device()->OnlyReadBackSent(kIdDownload) ? kStrReadingDatabase : kStrWritingDatabase;
}

void CDownloadProgressDialog::StartDownload() {
  phase_ = kPhaseDownload;
  SetStatusText(DownloadStatus());
  resultText_.clear();
  if (!Device() || Device()->WriteParameterText(kIdDownload, resultText_, 0, kCallerTag) != 0) {
    Fail(kStrDownloadRequestFailed);
  }
}

void CDownloadProgressDialog::PollDevice() {
  CCommProgressDialog::PollDevice();
  if (phase_ == kPhaseDownload && !Ended()) SetStatusText(DownloadStatus());
}

QString CDownloadProgressDialog::NoAnswerText() const {
  // Before the download's phase the device object is the check's: nothing was written.
  if (phase_ != kPhaseDownload || Device() == nullptr) {
    return QStringLiteral("\n\n") + String(kStrNoAnswer) + NothingWrittenText();
  }
  return FromWindows1252(download_message::NoAnswer(*Device()));
}

QString CDownloadProgressDialog::NothingWrittenText() const {
  return QStringLiteral("\n\n") + String(kStrNothingWritten);
}

QString CDownloadProgressDialog::LeftOutText() const {
  return Device() != nullptr ? FromWindows1252(Device()->DescribeLeftOut(kIdDownload)) : QString();
}

bool CDownloadProgressDialog::WriteWentOut() const {
  // Requests that only read the device back (the magnetic flow meters' first ones) change
  // nothing in it.
  return phase_ == kPhaseDownload && Device() != nullptr && download_message::WroteToTransmitter(*Device());
}

int CDownloadProgressDialog::OnAbort() {
  // A request of the download still awaits its reply: it has reached the transmitter, and it
  // may be the last one. Its reply is waited for (nothing more goes out meanwhile), so that
  // what the message says is what the transmitter answered.
  if (phase_ == kPhaseDownload) AwaitReply();
  // The download ran to its end while the question was open (or while its last reply was
  // waited for): it is in the journal as OK, and the transmitter holds the whole document
  // but for what the download went on without (the message names it); there is nothing
  // left to stop.
  uint16_t heldId = 0;
  uint16_t heldStatus = 0;
  if (HeldNotice(heldId, heldStatus) && heldId == kIdDownload && !Failed(heldStatus)) {
    phase_ = kPhaseDone;
    const QString leftOut = LeftOutText();
    SetStatusText(leftOut.isEmpty() ? kStrDatabaseWritten : kStrDatabaseWrittenLeavingOut);
    if (leftOut.isEmpty()) {
      Message(String(kStrAbortAlreadyDone), mb::kIconInformation, kStrAbortAlreadyDone);
    } else {
      Message(String(kStrAbortCompletedLeavingOut) + QStringLiteral("\n\n") + leftOut, mb::kIconExclamation,
              kStrLeftOut);
    }
    return dlg::kIdOk;
  }
  if (!WriteWentOut()) {
    Message(String(kStrAbortNothingWritten), mb::kIconInformation, kStrAbortNothingWritten);
    return dlg::kIdCancel;
  }
  // Once a request that writes went out, the device may hold part of the new configuration
  // (the range, the tag) without a word in the change journal, so the technician's record
  // of changes to the device would miss it: the download is journaled as failed, with the
  // code of an aborted operation. A download whose own failure was reported already (its
  // notice held while the question was open) is in the journal as it ended.
  CParameter* download = Device()->GetParameter(kIdDownload);
  if (download != nullptr && download->GetWriteState(0) == PARM_OP_RUNNING) {
    const CDevObjOperation operation(CDevObjOperation::kWrite, kIdDownload, kCallerTag, 0, download);
    Device()->ReportOperation(operation, op_status::kWrite | op_status::kChanged | PARM_OP_ABORTED);
  }
  // What the transmitter took, what it was sent without answering, what it was not sent.
  kiv::MessageService::Beep();
  Message(FromWindows1252(download_message::PartWritten(*Device())), mb::kIconExclamation, kStrAbortPartWritten);
  return dlg::kIdCancel;
}

void CDownloadProgressDialog::OnRequest(int message, int param) {
  if (message == kMsgCheckDevice) {
    OnCheckDevice();
    return;
  }
  CCommProgressDialog::OnRequest(message, param);
}

void CDownloadProgressDialog::OnCheckDevice() {
  if (Ended()) return;
  DeleteOwnedDevice();
  std::unique_ptr<CDevObj> device = CreateDevice(DeviceTypeOfName(resultText_));
  if (!device) {
    // A connected device of a type no device class here knows (its type could not be
    // determined, "?????"): nothing is written, and the technician is told why.
    if (DeviceTypeOfName(resultText_) == 0) {
      FailUnknownDevice();
    } else {
      Fail(kStrNotSupported);
    }
    return;
  }
  SetOwnedDevice(std::move(device));
  for (int i = 0; i < 3; ++i) Device()->Poll();
  const int check = source_->CheckSameDevice(*Device());
  if (check == 0) {
    // The download would also set the transmitter to the document's hardware (its sensor, a
    // magnetic flow meter's detector tube, the communication mode and message length of its
    // loop); where the device reports other hardware, it may have been moved to it, or the
    // document was made for other hardware: the technician decides, and No sends nothing.
    // No is the default button: Enter does not rewire a transmitter.
    constexpr unsigned kStrHardwareQuestion = 31097;
    const std::string changes = source_->DescribeHardwareChanges(*Device());
    if (!changes.empty() &&
        Message(String(kStrHardwareQuestion).replace(QStringLiteral("%1"), FromWindows1252(changes)),
                mb::kYesNo | mb::kIconQuestion | mb::kDefaultButton2, kStrHardwareQuestion) != mb::kIdYes) {
      Finish(dlg::kIdCancel);
      return;
    }
    // What the transmitter holds now, for the end message's values it keeps otherwise.
    Device()->KeepUploadedValues();
    *Device() = *source_;
    StartDownload();
    return;
  }
  FailDeviceCheck(check, *Device());
}

void CDownloadProgressDialog::FailDeviceCheck(int check, CDevObj& device) {
  std::string text;
  source_->FormatDeviceError(kIdTransmitterType, static_cast<uint16_t>(check), text);
  // Another sensor or range limit: which value, both sides, and what to do instead.
  const std::string mismatch = source_->DescribeDeviceMismatch(device);
  if (!mismatch.empty()) text += "\n\n" + mismatch;
  Fail(FromWindows1252(text), kHelpDeviceMismatch);
}

void CDownloadProgressDialog::HandleNotice(uint16_t parameterId, uint16_t status) {
  if (parameterId == kIdUpload) {
    if (Failed(status)) {
      // The download had not begun: nothing was written, whatever ended the upload.
      Fail(String(kStrUploadFailed) + (NotAnswered(status) ? NoAnswerText() : NothingWrittenText()),
           kStrUploadFailed);
      return;
    }
    SetStatusText(kStrDatabaseRead);
    if (phase_ != kPhaseUpload) {
      Finish(dlg::kIdCancel);
      return;
    }
    phase_ = kPhaseTypeRead;
    RequestTypeRead();
    return;
  }
  if (parameterId == kIdTransmitterType) {
    if (RetryOrFailTypeRead(status, false)) return;
    if (phase_ != kPhaseTypeRead) {
      Finish(dlg::kIdCancel);
      return;
    }
    SetStatusText(kStrTypeRead);
    PostRequest(kMsgCheckDevice, 0);
    return;
  }
  if (parameterId == kIdDownload) {
    // A download without the device check reads the transmitter's identification and range
    // limits before its first write, and refuses a transmitter the check would refuse: it
    // says so as the check does.
    if (Device() != nullptr && phase_ == kPhaseDownload &&
        download_message::RefusedAsTheCheckWould(*Device(), status)) {
      FailDeviceCheck(status & op_status::kResultMask, *Device()->TransmitterRead());
      return;
    }
    if (Failed(status) && Device() != nullptr) {
      // The device object's message for the failure, and what the download left in the
      // transmitter. Stopped before writing anything for a value the document holds none
      // for, nothing failed on the line: the message says what did, under its own help.
      Fail(FromWindows1252(download_message::Failure(*Device(), status)),
           download_message::StoppedForValueNotHeld(*Device()) ? kStrValueNotHeld : kHelpDownloadFailed);
      return;
    }
    phase_ = kPhaseDone;
    // A download that went on without some of its requests completed, but the transmitter
    // kept its own values where the document holds none, and may not hold those whose write
    // it did not answer: the technician is told which, and the status line claims no success
    // the message takes back.
    const QString leftOut = LeftOutText();
    SetStatusText(leftOut.isEmpty() ? kStrDatabaseWritten : kStrDatabaseWrittenLeavingOut);
    if (!leftOut.isEmpty()) {
      repaint();
      kiv::MessageService::Beep();
      Message(leftOut, mb::kIconExclamation, kStrLeftOut);
    }
    Finish(dlg::kIdOk);
  }
}

// ---------------------------------------------------------------------------------------
// CGenericDownloadProgressDialog

CGenericDownloadProgressDialog::CGenericDownloadProgressDialog(CDevObj* source, QWidget* parent)
    : CDownloadProgressDialog(source, parent) {}

bool CGenericDownloadProgressDialog::OnInitDialog() {
  CKivApp* app = CKivApp::Instance();
  std::unique_ptr<CDevObj> device = CreateDevice(kGenericType);
  if (!device || !source_) {
    CCommProgressDialog::OnInitDialog();
    Fail(app ? kStrNoMemory : kStrNotSupported);
    return true;
  }
  *device = *source_;
  SetOwnedDevice(std::move(device));
  CCommProgressDialog::OnInitDialog();
  phase_ = kPhaseDownload;
  SetStatusText(kStrWritingGeneric);
  resultText_.clear();
  if (Device()->WriteParameterText(kIdDownload, resultText_, 0, kCallerTag) != 0) {
    Fail(kStrDownloadRequestFailed);
  }
  return true;
}

unsigned CGenericDownloadProgressDialog::DownloadStatus() const { return kStrWritingGeneric; }

void CGenericDownloadProgressDialog::OnRequest(int message, int param) {
  if (message == kMsgCheckDevice) return;
  CCommProgressDialog::OnRequest(message, param);
}

void CGenericDownloadProgressDialog::HandleNotice(uint16_t parameterId, uint16_t status) {
  if (parameterId != kIdDownload) return;
  if (!Failed(status)) {
    SetStatusText(kStrDatabaseWritten);
    phase_ = kPhaseDone;
    Finish(dlg::kIdOk);
    return;
  }
  // A row that failed, or no answer; and the rows the transmitter took, was sent without
  // answering, or was not sent.
  Fail(FromWindows1252(download_message::Failure(*Device(), status, true)), kHelpDownloadFailed);
}
