#pragma once
// The "View Tag" dialog (template 125) of the Tag ID command: it reads the Tag ID of the
// connected device through the application's identification device object and offers
// three ways on: upload this device (the upload dialog runs nested), read the tag again,
// or continue as a generic device. The application points its status sink at this
// dialog for the whole run; while the nested upload runs, every notice goes on to it.

#include <QRect>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/generic_dialog.h"

class CDevObj;
class CUploadProgressDialog;
class QPaintEvent;
class QTimerEvent;

class CViewTagDialog : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 125;
  static constexpr int kTagStatic = 1129;
  static constexpr int kAnimationItem = 1006;
  static constexpr int kUploadButton = 1;
  static constexpr int kTagIdButton = 1018;
  static constexpr int kGenericButton = 3;
  static constexpr int kTimerId = 4;
  static constexpr int kTimerPeriodMs = 50;
  static constexpr int kFrameCount = 19;
  static constexpr uint32_t kLastFrameBitmap = 328;
  // Modal results besides IDOK and IDCANCEL.
  static constexpr int kResultTagId = 1018;
  static constexpr int kResultGeneric = 3;

  explicit CViewTagDialog(QWidget* parent = nullptr);
  ~CViewTagDialog() override;

  // The identification device object to read with (not owned); set before the run.
  void SetDevice(CDevObj* device) { device_ = device; }
  CDevObj* Device() const { return device_; }

  // Initialises (which may already end the dialog) and runs it modally.
  int DoModal() override;

  // The tag as read; the transmitter type name the nested upload produced.
  const std::string& TagText() const { return tagText_; }
  const std::string& TypeText() const { return typeText_; }
  void ClearTypeText() { typeText_.clear(); }

  // A finished operation reported through the application's status sink.
  void OnOperationComplete(uint16_t parameterId, uint16_t status) override;
  void OnButton(int ctrlId) override;
  void OnOK() override;
  // One tick of the animation timer.
  void OnTimer();

  // The nested upload dialog while it runs, else nullptr.
  CUploadProgressDialog* UploadDialog() const { return uploadDialog_.get(); }
  bool Stopped() const { return stopped_; }
  int AnimationFrame() const { return frame_; }
  bool Ended() const { return ended_; }

 protected:
  bool OnInitDialog() override;
  void timerEvent(QTimerEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void EnableButton(int ctrlId, bool enabled);
  void Stop();
  void Finish(int code);
  void RunUpload();

  CDevObj* device_ = nullptr;
  std::string tagText_;
  std::string typeText_;
  std::unique_ptr<CUploadProgressDialog> uploadDialog_;
  int timerId_ = 0;
  int frame_ = 0;
  QRect animationRect_;
  bool stopped_ = false;
  bool ended_ = false;
  int endCode_ = 0;
};
