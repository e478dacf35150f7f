#include "app/pv_monitor.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <deque>

#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/number_text.h"
#include "framework/language_library.h"
#include "framework/menu_builder.h"
#include "framework/text_codec.h"

using namespace pv_monitor;

namespace pv_monitor {
namespace {

// Normally the device object describes its own process variables.
class DeviceDescriber : public PvDescriber {
 public:
  int GetPvCount(CDevObj& device) override { return device.GetPvCount(); }
  void GetPvKinds(CDevObj& device, uint16_t (&kinds)[4]) override { device.GetPvKinds(kinds); }
  void GetPvFlags(CDevObj& device, uint32_t (&flags)[4]) override { device.GetPvFlags(flags); }
};
DeviceDescriber g_deviceDescriber;
PvDescriber* g_describer = nullptr;

}  // namespace

uint32_t KindBitmap(uint16_t kind) {
  switch (kind) {
    case 1: return 258;  // DP
    case 2: return 256;  // AP
    case 3: return 383;  // GP
    case 4: return 259;  // Temp
    case 5: return 260;  // Flow
    case 6: return 384;  // Dens
    default: return 0;
  }
}

void SetPvDescriber(PvDescriber* describer) { g_describer = describer; }
PvDescriber& Describer() { return g_describer ? *g_describer : g_deviceDescriber; }

}  // namespace pv_monitor

// ---------------------------------------------------------------------------------------
// CPvMonitorBase

// The destinations of asynchronous text reads. The device object writes them when the read
// ends; a monitor that closes before that leaves them here, so the write never lands in
// freed memory.
struct CPvMonitorBase::AsyncTexts {
  std::string texts[2];
};

namespace {
std::deque<std::shared_ptr<void>>& Orphans() {
  static std::deque<std::shared_ptr<void>> orphans;
  return orphans;
}
constexpr unsigned kResourceFailure = 61704;
}  // namespace

CPvMonitorBase::CPvMonitorBase(uint32_t templateId, CDevObj* device, uint16_t callerTag,
                               QWidget* parent)
    : CGenericDialog(templateId, parent), device_(device), callerTag_(callerTag),
      asyncTexts_(std::make_shared<AsyncTexts>()) {
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CPvMonitorBase::~CPvMonitorBase() {
  // The window is gone: the view forgets the monitor, the periodic reads end.
  NotifyGone();
  EndPeriodicReads();
  if (asyncTexts_.use_count() == 1) Orphans().push_back(asyncTexts_);
  controls_.Clear();
}

void CPvMonitorBase::EndPeriodicReads() {
  if (device_ && !initFailed_ && IsInitialized()) {
    for (int channel = 0; channel < channels_; ++channel) {
      device_->ClearParameterPeriod(kPvInput[channel]);
      device_->ClearParameterPeriod(kPvOutput[channel]);
    }
  }
  // Nothing of the device is touched after this.
  device_ = nullptr;
}

bool CPvMonitorBase::Create() {
  if (!IsBuilt()) return false;
  EnsureInitialized();
  if (initFailed_) return false;
  show();
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  timer_->start(kTimerMs);
  return true;
}

bool CPvMonitorBase::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  controls_.Create(this);
  if (!device_ || !InitMonitor()) {
    initFailed_ = true;
    Message(kResourceFailure, mb::kOk | mb::kIconError);
    return false;
  }
  return true;
}

void CPvMonitorBase::Report(const std::exception& e) {
  if (const auto* own = dynamic_cast<const CExceptionBase*>(&e)) {
    own->ReportError();
  } else {
    Host().MessageBox(e.what(), mb::kOk | mb::kIconError, 0);
  }
}

void CPvMonitorBase::ThrowMissing(uint16_t id) const {
  throw CParmException(ExceptionSource::Named(metaObject()->className()), device_, id);
}

DeviceResult CPvMonitorBase::ReadNumber(uint16_t id, double& value, uint16_t mode) {
  const DeviceResult r = device_->ReadParameterNumber(id, value, mode, callerTag_);
  if (r == CDevObj::kNoSuchParameter) ThrowMissing(id);
  return r;
}

DeviceResult CPvMonitorBase::ReadText(uint16_t id, std::string& text, uint16_t mode) {
  const DeviceResult r = device_->ReadParameterText(id, text, mode, callerTag_);
  if (r == CDevObj::kNoSuchParameter) ThrowMissing(id);
  return r;
}

void CPvMonitorBase::ShowReadStarted(DeviceResult result, int textId, int buttonId) {
  if (result & op_status::kChanged) {
    ShowText(textId, std::string());
    return;
  }
  EnableControl(buttonId, false);
  ShowText(textId, Host().LoadString(kWaitText));
}

void CPvMonitorBase::RefreshKinds() {
  uint16_t kinds[4] = {kinds_[0], kinds_[1], kinds_[2], kinds_[3]};
  Describer().GetPvKinds(*device_, kinds);
  for (int i = 0; i < 4; ++i) kinds_[i] = kinds[i];
}

void CPvMonitorBase::SetPeriods(int channel) {
  const uint16_t period = flags_.fast ? kFastPeriodMs : kSlowPeriodMs;
  const uint16_t input = kPvInput[channel];
  const uint16_t output = kPvOutput[channel];
  DeviceResult r = flags_.input[channel] ? device_->SetParameterPeriod(input, period)
                                         : device_->ClearParameterPeriod(input);
  if (r == CDevObj::kNoSuchParameter) ThrowMissing(input);
  r = flags_.output[channel] ? device_->SetParameterPeriod(output, period)
                             : device_->ClearParameterPeriod(output);
  if (r == CDevObj::kNoSuchParameter) ThrowMissing(output);
}

void CPvMonitorBase::LoadScanSettings() {
  for (int channel = 0; channel < ChannelCount(); ++channel) {
    uint16_t period = 0;
    if (device_->GetParameterPeriod(kPvInput[channel], period) == CDevObj::kNoSuchParameter) {
      ThrowMissing(kPvInput[channel]);
    }
    flags_.input[channel] = period != 0;
    period = 0;
    if (device_->GetParameterPeriod(kPvOutput[channel], period) == CDevObj::kNoSuchParameter) {
      ThrowMissing(kPvOutput[channel]);
    }
    flags_.output[channel] = period != 0;
  }
}

void CPvMonitorBase::OnMonitorOptions() {
  if (!device_) return;
  try {
    LoadScanSettings();
    CMonitorOptionsDialog options(this);
    options.Attach(this);
    CCommObj* link = device_ ? device_->GetLink() : nullptr;
    options.SetDirectConnected(link && link->IsDirectConnected());
    if (options.DoModal() == dlg::kIdOk) ApplyScanSettings();
  } catch (const std::exception& e) {
    Report(e);
  }
}

void CPvMonitorBase::ShowText(int ctrlId, const std::string& text) {
  QWidget* w = Control(ctrlId);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(FromWindows1252(text));
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(FromWindows1252(text));
  }
}

void CPvMonitorBase::EnableControl(int ctrlId, bool enable) {
  if (QWidget* w = Control(ctrlId)) w->setEnabled(enable);
}

std::string& CPvMonitorBase::AsyncText(int slot) { return asyncTexts_->texts[slot]; }

void CPvMonitorBase::DrawShadow(QPainter& painter, int gaugeId) {
  QWidget* gauge = Control(gaugeId);
  if (!gauge) return;
  const QRect r = gauge->geometry();
  constexpr int kDepth = 5;
  DrawStretchedBitmap(painter, kShadowRightBitmap, r.right() + 1, r.top() + kDepth, kDepth,
                      r.height(), 0);
  DrawStretchedBitmap(painter, kShadowBottomBitmap, r.left() + kDepth, r.bottom() + 1, r.width(),
                      kDepth, 0);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(r.right() + 1, r.top() + kDepth, r.right() + kDepth, r.top() + kDepth);
  painter.drawLine(r.right() + kDepth, r.top() + kDepth, r.right() + kDepth, r.bottom() + kDepth);
  painter.drawLine(r.left() + kDepth, r.bottom() + kDepth, r.right() + kDepth, r.bottom() + kDepth);
  painter.drawLine(r.left() + kDepth, r.bottom() + 1, r.left() + kDepth, r.bottom() + kDepth);
}

QMenu* CPvMonitorBase::BuildContextMenu() {
  CKivApp* app = CKivApp::Instance();
  if (!app) return nullptr;
  const KivMenu* menu = app->Library().Menu(kContextMenu);
  if (!menu) return nullptr;
  kiv::MenuBuilder builder(
      [](uint32_t command) {
        // Passed up to the frame, which routes them to the active device view.
        if (CKivApp* a = CKivApp::Instance(); a && a->MainFrame()) a->MainFrame()->OnCommand(command);
      },
      &app->Library());
  return builder.BuildPopup(*menu, this);
}

void CPvMonitorBase::ShowContextMenu(const QPoint& at) {
  QMenu* popup = BuildContextMenu();
  if (!popup) return;
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->popup(mapToGlobal(at));
}

void CPvMonitorBase::contextMenuEvent(QContextMenuEvent* event) {
  // The menu key places the menu just inside the client area's top-left corner.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QPoint(5, 5) : event->pos();
  ShowContextMenu(at);
  event->accept();
}

void CPvMonitorBase::keyPressEvent(QKeyEvent* event) {
  CGenericDialog::keyPressEvent(event);
}

void CPvMonitorBase::CloseMonitor() {
  if (closing_) return;
  closing_ = true;
  if (timer_) timer_->stop();
  hide();
  if (device_ && clearsLinkFlag_) {
    if (CCommObj* link = device_->GetLink()) link->pvMonitor = false;
  }
  // The reads end now: the device object may go before the window is deleted.
  EndPeriodicReads();
  // The view forgets the monitor now, so that asking for it again opens a new one
  // instead of reaching the closing window.
  NotifyGone();
  deleteLater();
}

void CPvMonitorBase::NotifyGone() {
  // Moved out first: the callback may delete what holds this monitor.
  std::function<void()> gone = std::move(gone_);
  gone_ = nullptr;
  if (gone) gone();
}

void CPvMonitorBase::closeEvent(QCloseEvent* event) {
  event->accept();
  CloseMonitor();
}

void CPvMonitorBase::reject() { CloseMonitor(); }

// ---------------------------------------------------------------------------------------
// CMultiPvMonitorDialog

CMultiPvMonitorDialog::CMultiPvMonitorDialog(CDevObj* device, QWidget* parent)
    : CPvMonitorBase(kMultiTemplate, device, kMultiCallerTag, parent) {
  clearsLinkFlag_ = true;
}

CMultiPvMonitorDialog::~CMultiPvMonitorDialog() {
  linkbox_.Attach(nullptr);
  for (auto& g : percent_) g.Attach(nullptr);
  for (auto& g : bar_) g.Attach(nullptr);
}

bool CMultiPvMonitorDialog::InitMonitor() {
  for (int i = 0; i < 4; ++i) {
    percent_[i].Attach(controls_.Find(kPercentGauge[i]));
    bar_[i].Attach(controls_.Find(kBarGauge[i]));
    if (!percent_[i].IsBound() || !bar_[i].IsBound()) return false;
  }
  linkbox_.Attach(controls_.Find(kSerialPort));
  for (int i = 0; i < 4; ++i) {
    bar_[i].SetScaleLow(0.0);
    bar_[i].SetScaleHigh(0.0);
    bar_[i].SetValue(0.0);
    percent_[i].SetScaleHigh(100.0);
    percent_[i].SetScaleLow(0.0);
    percent_[i].SetValue(0.0);
  }
  try {
    PvDescriber& describer = Describer();
    flags_.pvCount = std::clamp(describer.GetPvCount(*device_), 0, 4);
    channels_ = flags_.pvCount;
    uint16_t kinds[4] = {0, 0, 0, 0};
    describer.GetPvKinds(*device_, kinds);
    uint32_t pvFlags[4] = {0, 0, 0, 0};
    describer.GetPvFlags(*device_, pvFlags);
    for (int i = 0; i < 4; ++i) {
      kinds_[i] = kinds[i];
      pvFlags_[i] = pvFlags[i];
    }
  } catch (const std::exception& e) {
    Report(e);
  }
  for (int i = 0; i < 4; ++i) {
    const bool used = i < flags_.pvCount;
    flags_.input[i] = used;
    flags_.output[i] = used;
    if (!used) {
      bar_[i].EnableWindow(false);
      percent_[i].EnableWindow(false);
      EnableControl(kSvButton[i], false);
      EnableControl(kTransmit[i], false);
    }
  }
  try {
    ApplyScanSettings();
  } catch (const std::exception& e) {
    Report(e);
  }
  return true;
}

void CMultiPvMonitorDialog::ApplyScanSettings() {
  for (int i = 0; i < flags_.pvCount; ++i) {
    bar_[i].EnableWindow(flags_.input[i]);
    percent_[i].EnableWindow(flags_.output[i]);
    EnableControl(kTransmit[i], flags_.output[i]);
    EnableControl(kSvButton[i], pvFlags_[i] != 0);
    SetPeriods(i);
  }
}

void CMultiPvMonitorDialog::OnTimer() {
  if (!device_) return;
  try {
    RefreshKinds();
    for (int i = 0; i < flags_.pvCount; ++i) {
      if (flags_.input[i]) {
        double value = 0;
        ReadNumber(kLowerRange[i], value, 0);
        lowRange_[i] = value;
        value = highRange_[i];
        ReadNumber(kUpperRange[i], value, 0);
        highRange_[i] = value;
        bar_[i].SetScaleLow(lowRange_[i]);
        bar_[i].SetScaleHigh(highRange_[i]);
        ReadNumber(kPvInput[i], process_[i], 1);
      }
      if (flags_.output[i]) ReadNumber(kPvOutput[i], output_[i], 1);
      std::string units;
      device_->GetParameterUnitsText(kPvInput[i], units);
      bar_[i].SetUnits(units);
    }
  } catch (const std::exception& e) {
    Report(e);
  }
}

void CMultiPvMonitorDialog::OnParameterNotify(uint16_t parameterId) {
  try {
    if (parameterId == kSv || parameterId == kSvPv3) {
      const int slot = parameterId == kSv ? 0 : 1;
      const int channel = slot == 0 ? 0 : 2;
      ShowText(kSvText[channel], AsyncText(slot) + svUnits_[slot]);
      EnableControl(kSvButton[channel], true);
      return;
    }
    for (int i = 0; i < flags_.pvCount; ++i) {
      if (parameterId == kPvInput[i]) {
        bar_[i].SetValue(process_[i]);
        bar_[i].SetNoValue(false);
        return;
      }
      if (parameterId == kPvOutput[i]) {
        percent_[i].SetValue(output_[i]);
        percent_[i].SetNoValue(false);
        return;
      }
    }
  } catch (const std::exception& e) {
    Report(e);
  }
}

void CMultiPvMonitorDialog::OnSv(int channel) {
  if (!device_ || (channel != 0 && channel != 2)) return;
  const int slot = channel == 0 ? 0 : 1;
  const uint16_t sv = slot == 0 ? kSv : kSvPv3;
  const uint16_t units = slot == 0 ? kSvUnits : kSvUnitsPv3;
  try {
    const DeviceResult r = ReadText(sv, AsyncText(slot), 2);
    ReadText(units, svUnits_[slot], 0);
    ShowReadStarted(r, kSvText[channel], kSvButton[channel]);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void CMultiPvMonitorDialog::OnTransmit(int channel) {
  if (channel < 0 || channel > 3) return;
  if (!linkbox_.Connect()) return;
  const double value = percent_[channel].GetValue();
  linkbox_.SetOutput("\x0C" + FormatDouble(value, 4) + "\r\n");
  linkbox_.Disconnect();
}

void CMultiPvMonitorDialog::OnButton(int ctrlId) {
  if (ctrlId == kSvButton[0]) return OnSv(0);
  if (ctrlId == kSvButton[2]) return OnSv(2);
  for (int i = 0; i < 4; ++i) {
    if (ctrlId == kTransmit[i]) return OnTransmit(i);
  }
  if (ctrlId == kMultiHelp) return OnHelp();
  CPvMonitorBase::OnButton(ctrlId);
}

void CMultiPvMonitorDialog::paintEvent(QPaintEvent* event) {
  CPvMonitorBase::paintEvent(event);
  QPainter painter(this);
  for (int i = 0; i < 4; ++i) {
    DrawShadow(painter, kPercentGauge[i]);
    const uint32_t bitmap = KindBitmap(kinds_[i]);
    QWidget* gauge = Control(kPercentGauge[i]);
    if (bitmap != 0 && gauge) {
      const QRect r = gauge->geometry();
      DrawStretchedBitmap(painter, bitmap, r.center().x(), r.top() - 12, 0, 0, 1);
    }
  }
}

// ---------------------------------------------------------------------------------------
// CPvMonitorDialog

CPvMonitorDialog::CPvMonitorDialog(CDevObj* device, QWidget* parent)
    : CPvMonitorBase(kSingleTemplate, device, kSingleCallerTag, parent) {}

CPvMonitorDialog::~CPvMonitorDialog() {
  percent_.Attach(nullptr);
  bar_.Attach(nullptr);
}

bool CPvMonitorDialog::InitMonitor() {
  percent_.Attach(controls_.Find(kSinglePercentGauge));
  bar_.Attach(controls_.Find(kSingleBarGauge));
  if (!percent_.IsBound() || !bar_.IsBound()) return false;
  bar_.SetScaleLow(0.0);
  bar_.SetScaleHigh(0.0);
  bar_.SetValue(0.0);
  percent_.SetScaleHigh(100.0);
  percent_.SetScaleLow(0.0);
  percent_.SetValue(0.0);
  flags_.pvCount = 1;
  channels_ = 1;
  try {
    uint16_t kinds[4] = {0, 0, 0, 0};
    Describer().GetPvKinds(*device_, kinds);
    uint32_t pvFlags[4] = {0, 0, 0, 0};
    Describer().GetPvFlags(*device_, pvFlags);
    for (int i = 0; i < 4; ++i) {
      kinds_[i] = kinds[i];
      pvFlags_[i] = pvFlags[i];
    }
  } catch (const std::exception& e) {
    Report(e);
  }
  flags_.input[0] = true;
  flags_.output[0] = true;
  try {
    ApplyScanSettings();
  } catch (const std::exception& e) {
    Report(e);
  }
  return true;
}

pv_monitor::ScanFlags CPvMonitorDialog::OptionFlags() const {
  ScanFlags flags;
  flags.input[0] = flags_.input[0];
  flags.output[0] = flags_.output[0];
  flags.fast = flags_.fast;
  flags.pvCount = 1;
  return flags;
}

void CPvMonitorDialog::TakeOptionFlags(const pv_monitor::ScanFlags& flags) {
  flags_.input[0] = flags.input[0];
  flags_.output[0] = flags.output[0];
  flags_.fast = flags.fast;
}

void CPvMonitorDialog::ApplyScanSettings() {
  bar_.EnableWindow(flags_.input[0]);
  percent_.EnableWindow(flags_.output[0]);
  EnableControl(kReadCjt, pvFlags_[0] != 0);
  SetPeriods(0);
}

void CPvMonitorDialog::OnTimer() {
  if (!device_) return;
  try {
    RefreshKinds();
    if (flags_.input[0]) {
      double value = lowRange_;
      ReadNumber(kLowerRange[0], value, 0);
      lowRange_ = value;
      value = highRange_;
      ReadNumber(kUpperRange[0], value, 0);
      highRange_ = value;
      bar_.SetScaleLow(lowRange_);
      bar_.SetScaleHigh(highRange_);
      ReadNumber(kPvInput[0], process_, 1);
    }
    if (flags_.output[0]) ReadNumber(kPvOutput[0], output_, 1);
    std::string units;
    device_->GetParameterUnitsText(kPvInput[0], units);
    bar_.SetUnits(units);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void CPvMonitorDialog::OnParameterNotify(uint16_t parameterId) {
  switch (parameterId) {
    case kPvInput[0]:
      bar_.SetValue(process_);
      bar_.SetNoValue(false);
      break;
    case kPvOutput[0]:
      if (output_ >= kNoOutputValue) {
        percent_.SetNoValue(true);
      } else {
        percent_.SetValue(output_);
        percent_.SetNoValue(false);
      }
      break;
    case kSv:
      ShowText(kCjtText, AsyncText(0) + svUnits_);
      EnableControl(kReadCjt, true);
      break;
    case kOutputCurrent:
      ShowText(kCurrentText, AsyncText(1) + "mA");
      EnableControl(kReadCurrent, true);
      break;
    default:
      break;
  }
}

void CPvMonitorDialog::OnReadCjt() {
  if (!device_) return;
  try {
    const DeviceResult r = ReadText(kSv, AsyncText(0), 2);
    ReadText(kSvUnits, svUnits_, 0);
    ShowReadStarted(r, kCjtText, kReadCjt);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void CPvMonitorDialog::OnReadOutputCurrent() {
  if (!device_) return;
  try {
    const DeviceResult r = ReadText(kOutputCurrent, AsyncText(1), 2);
    ShowReadStarted(r, kCurrentText, kReadCurrent);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void CPvMonitorDialog::OnButton(int ctrlId) {
  if (ctrlId == kReadCjt) return OnReadCjt();
  if (ctrlId == kReadCurrent) return OnReadOutputCurrent();
  CPvMonitorBase::OnButton(ctrlId);
}

void CPvMonitorDialog::paintEvent(QPaintEvent* event) {
  CPvMonitorBase::paintEvent(event);
  QPainter painter(this);
  DrawShadow(painter, kSinglePercentGauge);
}

// ---------------------------------------------------------------------------------------
// CMonitorOptionsDialog

CMonitorOptionsDialog::CMonitorOptionsDialog(QWidget* parent)
    : CGenericDialog(kOptionsTemplate, parent) {}

bool CMonitorOptionsDialog::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  if (QWidget* w = Control(kOptionsSerialPort)) w->setEnabled(!directConnected_);
  if (monitor_) flags_ = monitor_->OptionFlags();
  for (int i = 0; i < 4; ++i) {
    const bool used = i < flags_.pvCount;
    if (auto* box = Control<QAbstractButton>(kInputScanCheck[i])) {
      box->setChecked(flags_.input[i]);
      box->setEnabled(used);
    }
    if (auto* box = Control<QAbstractButton>(kOutputScanCheck[i])) {
      box->setChecked(flags_.output[i]);
      box->setEnabled(used);
    }
  }
  if (auto* box = Control<QAbstractButton>(kFastScanCheck)) box->setChecked(flags_.fast);
  return true;
}

void CMonitorOptionsDialog::OnOK() {
  for (int i = 0; i < 4; ++i) {
    if (auto* box = Control<QAbstractButton>(kInputScanCheck[i])) flags_.input[i] = box->isChecked();
    if (auto* box = Control<QAbstractButton>(kOutputScanCheck[i])) flags_.output[i] = box->isChecked();
  }
  if (auto* box = Control<QAbstractButton>(kFastScanCheck)) flags_.fast = box->isChecked();
  if (monitor_) monitor_->TakeOptionFlags(flags_);
  EndDialog(dlg::kIdOk);
}

void CMonitorOptionsDialog::OnButton(int ctrlId) {
  if (ctrlId == kOptionsSerialPort) {
    const CLinkbox* port = monitor_ ? monitor_->SerialPort() : nullptr;
    if (port) {
      port->Disconnect();
      port->ChangeSettings();
    }
    return;
  }
  if (ctrlId == kOptionsHelp) return OnHelp();
  CGenericDialog::OnButton(ctrlId);
}
