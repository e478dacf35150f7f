#pragma once
// The "Communication" dialogs (template 127): a small modal window with a status line, a
// progress bar and an animation, shown while the program uploads a device's database,
// downloads a document into the connected device or downloads a generic device's table.
//
// The dialog paces the transaction itself: its own 50 ms timer polls the device object that
// carries the operation, and the finished operations come back through the application's
// status sink (OnOperationComplete). Requests to itself (the Transmitter Type read, the
// download's device check) are posted events, so that they run after the notice that
// asked for them.
//
// CUploadProgressDialog: writes Upload (94) on the device object it is given, then reads
// Transmitter Type (20) into the result text.
// CDownloadProgressDialog: optionally uploads first and checks that the same device is
// connected, then copies the source's values into a fresh device object of the connected
// type and writes Download (93).
// CGenericDownloadProgressDialog: copies a generic device's table into a fresh generic
// device object and writes Download (93).

#include <QEvent>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/comm_obj.h"
#include "framework/generic_dialog.h"

class CDevObj;
class CStatusSink;
class QPaintEvent;
class QTimerEvent;

class CCommProgressDialog : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 127;
  static constexpr int kStatusStatic = 1187;
  static constexpr int kProgressBar = 1678;
  static constexpr int kAnimationItem = 1006;
  static constexpr int kTimerId = 5;
  static constexpr int kTimerPeriodMs = 50;
  // The longest an abort waits for a reply awaited and what the device object makes of it:
  // the link's reply time-out (5 s), the quiet time before the device object reads it
  // (up to 17.2 s behind the analog box when the device asked for the longest), the wait
  // after a download's last reply (15 s) and its settling (1 s), with some room.
  static constexpr uint32_t kAbortWaitMs = 40000;
  // Busy answers of the Transmitter Type read that are retried.
  static constexpr int kMaxTypeRetries = 1000;
  static constexpr int kFrameCount = 19;
  static constexpr uint32_t kFirstFrameBitmap = 310;
  static constexpr uint32_t kLastFrameBitmap = 328;
  // The private requests: 1030 with 20 reads the Transmitter Type; 1032 checks the device
  // and starts the download.
  static constexpr int kMsgReadType = 1030;
  static constexpr int kReadTypeParam = 20;
  static constexpr int kMsgCheckDevice = 1032;
  // The caller tag of the dialogs' requests.
  static constexpr uint16_t kCallerTag = 3;

  // The event that carries a private request (message and its parameter).
  class RequestEvent : public QEvent {
   public:
    RequestEvent(int message, int param) : QEvent(EventType()), message(message), param(param) {}
    static QEvent::Type EventType();
    int message;
    int param;
  };

  ~CCommProgressDialog() override;

  // Initialises (which may already end the dialog) and runs it modally: IDOK on success,
  // IDCANCEL on failure or abort, -1 when it could not be shown.
  int DoModal() override;

  // The device object the timer polls (nullptr once a download dialog let go of it).
  CDevObj* Device() const { return device_; }
  // Written with the Upload and Download commands; after an upload, the transmitter type.
  const std::string& ResultText() const { return resultText_; }

  // One tick of the dialog's timer: poll, and every sixth tick progress and animation;
  // while a type read is pending, the request is posted.
  void OnTimer();
  // A private request (the posted event's message and parameter).
  virtual void OnRequest(int message, int param);
  // A finished operation reported through the application's status sink.
  void OnOperationComplete(uint16_t parameterId, uint16_t status) override;
  // Asks whether to abort. While the question is open no new request goes out on the link
  // (a reply already awaited may still come; its notice is held), so that Yes ends the
  // transaction with nothing more sent. Yes ends the dialog (OnAbort tells how); No goes on.
  // The link's hold ends on every way out: the answer, the dialog destroyed while the
  // question is open (the hold goes with it), a port change.
  void OnCancel() override;
  // The status line: the text of that string.
  void SetStatusText(unsigned stringId);
  QString StatusText() const;

  // State for the owner and for tests.
  bool Ended() const { return ended_; }
  int EndCode() const { return endCode_; }
  bool TypeReadPending() const { return typeReadPending_; }
  int RetryCount() const { return retryCount_; }
  int AnimationFrame() const { return frame_; }
  int TickCount() const { return tickCount_; }
  bool QuestionOpen() const { return questionOpen_; }
  // The bitmap the animation shows now.
  uint32_t CurrentFrameBitmap() const { return FrameBitmap(frame_); }
  const QRect& AnimationRect() const { return animationRect_; }

 protected:
  CCommProgressDialog(CDevObj* device, QWidget* parent);

  // The base initialisation: the controls, centring, the 50 ms timer.
  bool OnInitDialog() override;
  // The bitmap of an animation frame.
  virtual uint32_t FrameBitmap(int frame) const = 0;
  // Reaction to a notice once the abort question is closed (the subclasses' own steps).
  virtual void HandleNotice(uint16_t parameterId, uint16_t status) = 0;

  // The abort question (Yes/No); notices that arrive while it is open are held.
  virtual int AskAbort();
  // The abort was confirmed (the timer has stopped, the link's requests are still held, so
  // nothing more is sent): answers the code the dialog ends with. The root: IDCANCEL.
  virtual int OnAbort();
  // The notice that arrived while the abort question was open (or while the abort waited),
  // if one did.
  bool HeldNotice(uint16_t& parameterId, uint16_t& status) const;
  // During OnAbort, with the requests held: when the link awaits the reply to a request of
  // the dialog's device object, the device object is polled until that reply has come and
  // the device object has taken it (bounded by the link's reply time-out and the gates that
  // pace a download), and then until its operation ends or it waits to send another
  // request, which the hold keeps back; the status line says it waits for the
  // transmitter meanwhile. Time goes by the program's clock.
  void AwaitReply();
  // The timer's poll of the device object.
  virtual void PollDevice();

  // Posts the Transmitter Type read request to the dialog.
  void PostRequest(int message, int param);
  // Marks the type read pending with a fresh retry count and posts the request.
  void RequestTypeRead();
  // The notice of a Transmitter Type read that went wrong: a value not read yet is asked
  // for again, a failed read ends the dialog (after resuming the box checks, when asked
  // to). False for a read that succeeded, which the subclass goes on with.
  bool RetryOrFailTypeRead(uint16_t status, bool resumeBoxChecks);
  // A failure: the window repaints, a warning beep, the text with an exclamation icon
  // and that help id, and the dialog ends with IDCANCEL.
  void Fail(const QString& text, unsigned helpId);
  void Fail(unsigned stringId) { Fail(String(stringId), stringId); }
  // Fail for a connected device of a type no device class here knows: "Device not
  // supported." with the type code the transmitter reported and the way on.
  void FailUnknownDevice();
  // The dialog ends (the timer stops first).
  void Finish(int code);
  // Sets the link's interface-box check flag, so that its periodic check resumes.
  void ResumeBoxChecks();

  void timerEvent(QTimerEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void customEvent(QEvent* event) override;

  // Replaces the device object the timer polls; owned ones are deleted with the dialog.
  void SetDevice(CDevObj* device) { device_ = device; }
  void SetOwnedDevice(std::unique_ptr<CDevObj> device);
  void DeleteOwnedDevice();

  std::string resultText_;

 private:
  void StopTimer();
  // The link the dialog's requests go through (the application's, else its device
  // object's): the abort question holds it, the unknown-device message reads its image.
  CCommObj* RequestLink() const;

  CDevObj* device_ = nullptr;
  std::unique_ptr<CDevObj> ownedDevice_;
  int timerId_ = 0;
  int retryCount_ = 0;
  bool typeReadPending_ = false;
  int frame_ = 0;
  int tickCount_ = 0;
  QRect animationRect_;
  bool questionOpen_ = false;
  // Confirmed abort under way (OnAbort): notices are held as while the question is open.
  bool aborting_ = false;
  // The link's requests held by the question and the abort; a member, so that a dialog
  // destroyed while its question is open lets go of it.
  std::unique_ptr<CCommObj::RequestHold> hold_;
  bool noticePending_ = false;
  uint16_t pendingId_ = 0;
  uint16_t pendingStatus_ = 0;
  // Private requests that arrived while the abort question was open, posted again after No.
  std::vector<std::pair<int, int>> deferredRequests_;
  bool ended_ = false;
  int endCode_ = 0;
};

class CUploadProgressDialog : public CCommProgressDialog {
  Q_OBJECT

 public:
  // device: the identification device object to upload with (not owned).
  explicit CUploadProgressDialog(CDevObj* device, QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  uint32_t FrameBitmap(int frame) const override;
  void HandleNotice(uint16_t parameterId, uint16_t status) override;
};

class CDownloadProgressDialog : public CCommProgressDialog {
  Q_OBJECT

 public:
  enum Phase { kPhaseStart = 0, kPhaseUpload = 1, kPhaseTypeRead = 2, kPhaseDownload = 3,
               kPhaseDone = 4 };

  // source: the document's device object whose values are downloaded (not owned).
  explicit CDownloadProgressDialog(CDevObj* source, QWidget* parent = nullptr);
  ~CDownloadProgressDialog() override;

  int Phase() const { return phase_; }
  void OnRequest(int message, int param) override;
  // Checks that the connected device is the source's kind and starts the download.
  void OnCheckDevice();

  // How a device object of a device-type code is built over the link (the device classes
  // of the models); nullptr for a code it does not know. The program installs it with
  // the device classes it holds.
  using DeviceFactory = std::function<std::unique_ptr<CDevObj>(uint16_t deviceType, CStatusSink* sink,
                                                               CCommObj* link)>;
  static void SetDeviceFactory(DeviceFactory factory);

  // The device class of a device-type code (32004 to 32011), built online with the
  // application's status sink and link; nullptr for any other code, a class this
  // program does not hold, or without an application.
  static std::unique_ptr<CDevObj> CreateDevice(uint16_t deviceType);
  // The device-type code whose name (strings 32004 onward until "NULL") equals the text
  // exactly; 0 when none does.
  static uint16_t DeviceTypeOfName(const std::string& typeName);

 protected:
  bool OnInitDialog() override;
  uint32_t FrameBitmap(int frame) const override;
  void HandleNotice(uint16_t parameterId, uint16_t status) override;
  // Phase 3, the download's status line, write Download with the result text.
  virtual void StartDownload();
  // The status line of the running download: "Reading Database..." while it has only read
  // the transmitter (its checks and the values it keeps as the transmitter holds them),
  // "Writing Database..." from its first write on.
  virtual unsigned DownloadStatus() const;
  // Keeps the status line.
  void PollDevice() override;
  // The refusal of the connected device by the device check (53, 54, 55 and 51 when its
  // type cannot be read), with the value that differs on both sides and the way on: after
  // the check's upload, or from the download's own read of the transmitter (`device`).
  void FailDeviceCheck(int check, CDevObj& device);
  // Says in one message what the abort left on the transmitter: nothing written; part of the
  // download sent (journaled as failed, aborted); or the download already completed (its
  // success notice held while the question was open: the dialog ends with IDOK).
  int OnAbort() override;

  // A request of the download that changes the transmitter went out (the transmitter may
  // hold part of the download: download_message::WroteToTransmitter).
  bool WriteWentOut() const;
  // What the failure of an operation that got no answer (105) adds: that the transmitter
  // does not answer, and what the download wrote (download_message::NoAnswer) or that it
  // wrote nothing.
  QString NoAnswerText() const;
  // That the download wrote nothing, as a failure's message adds it.
  QString NothingWrittenText() const;
  // What a completed download went on without, named with its reasons (values the document
  // holds none for, writes the transmitter did not answer: CDevObj::DescribeLeftOut); empty
  // when it went on without nothing.
  QString LeftOutText() const;

  CDevObj* source_;
  int phase_ = kPhaseStart;
};

class CGenericDownloadProgressDialog : public CDownloadProgressDialog {
  Q_OBJECT

 public:
  explicit CGenericDownloadProgressDialog(CDevObj* source, QWidget* parent = nullptr);

  // The device check does nothing here.
  void OnRequest(int message, int param) override;

 protected:
  bool OnInitDialog() override;
  // "Writing Generic Database..." for the whole download.
  unsigned DownloadStatus() const override;
  void HandleNotice(uint16_t parameterId, uint16_t status) override;
};
