#pragma once
// The process-value monitors of an online device and their options.
//
// CMultiPvMonitorDialog (template 1552, "PV Monitor") shows up to four process variables:
// the analog output in percent on a percent gauge and the process value against its range
// on a bar gauge; it reads the secondary variable on request and sends a channel's output
// percentage as one line out of a second serial port. CPvMonitorDialog (template 425) is
// the single-channel monitor used over the direct interface. Both are modeless; the device
// view creates them, hands them the device notices of their caller tags (14 and 41) and
// calls their options command. CMonitorOptionsDialog (template 368) chooses the scanned
// channels and the scan speed of either monitor.
//
// The monitors make the monitored parameters read themselves periodically (1 ms with Fast
// PV Scan, else 1000 ms); every 200 ms they queue cached reads whose notices bring the
// values to the gauges. Closing a monitor ends those periodic reads.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/parameter_types.h"
#include "framework/controls/display_controls.h"
#include "framework/generic_dialog.h"
#include "app/linkbox_wrapper.h"

class CDevObj;
class QTimer;

namespace pv_monitor {

inline constexpr uint32_t kMultiTemplate = 1552;
inline constexpr uint32_t kSingleTemplate = 425;
inline constexpr uint32_t kOptionsTemplate = 368;
inline constexpr uint16_t kMultiCallerTag = 14;
inline constexpr uint16_t kSingleCallerTag = 41;
inline constexpr int kTimerMs = 200;
inline constexpr uint16_t kSlowPeriodMs = 1000;
inline constexpr uint16_t kFastPeriodMs = 1;
inline constexpr uint32_t kContextMenu = 369;
inline constexpr uint32_t kShadowRightBitmap = 261;
inline constexpr uint32_t kShadowBottomBitmap = 262;
inline constexpr unsigned kWaitText = 30945;  // "Wait..."
// The single monitor's output values at or above this carry no value.
inline constexpr double kNoOutputValue = 200000.0;

// Parameter ids of a channel (PV1..PV4).
inline constexpr uint16_t kPvInput[4] = {39, 40, 41, 42};
inline constexpr uint16_t kPvOutput[4] = {35, 36, 37, 38};
inline constexpr uint16_t kLowerRange[4] = {1, 2, 3, 4};
inline constexpr uint16_t kUpperRange[4] = {9, 10, 11, 12};
inline constexpr uint16_t kSv = 43;
inline constexpr uint16_t kSvPv3 = 44;
inline constexpr uint16_t kSvUnits = 114;
inline constexpr uint16_t kSvUnitsPv3 = 115;
inline constexpr uint16_t kOutputCurrent = 639;

// Controls of the four-channel monitor.
inline constexpr int kPercentGauge[4] = {1680, 1681, 1682, 1683};
inline constexpr int kBarGauge[4] = {1684, 1685, 1686, 1687};
inline constexpr int kSvButton[4] = {1703, 1704, 1705, 1706};
inline constexpr int kSvText[4] = {1707, 1708, 1709, 1710};
inline constexpr int kTransmit[4] = {1832, 1833, 1834, 1835};
inline constexpr int kSerialPort = 1843;
inline constexpr int kMultiHelp = 1882;
// Controls of the single monitor.
inline constexpr int kSingleBarGauge = 1989;
inline constexpr int kSinglePercentGauge = 1990;
inline constexpr int kCjtText = 1967;
inline constexpr int kReadCjt = 1991;
inline constexpr int kCurrentText = 1993;
inline constexpr int kReadCurrent = 1994;
// Controls of Monitor Options.
inline constexpr int kOutputScanCheck[4] = {1514, 1515, 1516, 1517};
inline constexpr int kInputScanCheck[4] = {1510, 1511, 1512, 1513};
inline constexpr int kFastScanCheck = 1831;
inline constexpr int kOptionsSerialPort = 1832;
inline constexpr int kOptionsHelp = 1830;

// Label bitmaps of the PV kinds 1..6 (DP, AP, GP, Temp, Flow, Dens); 0 for kind 0.
uint32_t KindBitmap(uint16_t kind);

// What a device object tells of its process variables: their count (0..4), a kind code
// per PV (0 none, 1 DP, 2 AP, 3 GP, 4 temperature, 5 flow, 6 density) and a flag per PV
// (the channel has an SV button).
class PvDescriber {
 public:
  virtual ~PvDescriber() = default;
  virtual int GetPvCount(CDevObj& device) = 0;
  // May throw CParmException.
  virtual void GetPvKinds(CDevObj& device, uint16_t (&kinds)[4]) = 0;
  virtual void GetPvFlags(CDevObj& device, uint32_t (&flags)[4]) = 0;
};
// The describer in force (not owned); nullptr restores the default, which asks the
// device object (CDevObj::GetPvCount, GetPvKinds, GetPvFlags).
void SetPvDescriber(PvDescriber* describer);
PvDescriber& Describer();

// The scan flags the options dialog edits.
struct ScanFlags {
  std::array<bool, 4> input{};
  std::array<bool, 4> output{};
  bool fast = false;
  int pvCount = 0;
};

}  // namespace pv_monitor

class CMonitorOptionsDialog;

// What the two monitors share: the device, the gauges' set-up, the scan flags and their
// application, the modeless life and the clean-up when the window goes.
class CPvMonitorBase : public CGenericDialog {
  Q_OBJECT

 public:
  ~CPvMonitorBase() override;

  // Builds the controls, initialises and shows the monitor, and starts its 200 ms timer.
  // False (the monitor is then deleted by the caller) when the device or a gauge is
  // missing; the failure is reported.
  bool Create();
  // Called once when the window closes (or, never closed, is destroyed): the view forgets
  // the monitor. An empty callback stops the call (the view closing the monitor itself).
  void SetGoneCallback(std::function<void()> gone) { gone_ = std::move(gone); }

  CDevObj* Device() const { return device_; }
  const pv_monitor::ScanFlags& Flags() const { return flags_; }
  void SetFlags(const pv_monitor::ScanFlags& flags) { flags_ = flags; }
  // The flags the options dialog copies and writes back (the single monitor offers PV1).
  virtual pv_monitor::ScanFlags OptionFlags() const { return flags_; }
  virtual void TakeOptionFlags(const pv_monitor::ScanFlags& flags) { flags_ = flags; }
  // The serial-port control; nullptr when the monitor has none.
  virtual const CLinkbox* SerialPort() const { return nullptr; }
  const std::array<uint16_t, 4>& Kinds() const { return kinds_; }
  const std::array<uint32_t, 4>& PvFlags() const { return pvFlags_; }
  int PvCount() const { return flags_.pvCount; }

  // The 200 ms timer.
  virtual void OnTimer() = 0;
  // A device notice with the monitor's caller tag.
  virtual void OnParameterNotify(uint16_t parameterId) = 0;
  // The Monitor Options command: loads the flags, runs the options dialog and applies
  // them on OK. Missing parameters are reported.
  void OnMonitorOptions();
  // The scan flags from the read periods of the monitored parameters (throws
  // CParmException for a missing parameter).
  void LoadScanSettings();
  // Enables the gauges and buttons and sets or clears the read periods (throws
  // CParmException for a missing parameter).
  virtual void ApplyScanSettings() = 0;
  // The context menu at a point of the dialog (right button or the menu key).
  void ShowContextMenu(const QPoint& at);
  // The context menu's popup, built for tests; nullptr when menu 369 is missing.
  QMenu* BuildContextMenu();
  // Closes and destroys the window: the periodic reads end at once, the object goes at
  // the next turn of the event loop.
  void CloseMonitor();
  bool IsClosing() const { return closing_; }

  // The controls (for tests).
  kiv::controls::Control* HostedControl(int ctrlId) const { return controls_.Find(ctrlId); }

 protected:
  CPvMonitorBase(uint32_t templateId, CDevObj* device, uint16_t callerTag, QWidget* parent);

  bool OnInitDialog() override;
  // The monitor's own initialisation after the controls exist; false abandons it.
  virtual bool InitMonitor() = 0;
  // The ids of the scanned inputs and outputs (the count of channels used).
  virtual int ChannelCount() const = 0;
  void RefreshKinds();
  // Clears the read periods of the monitored parameters and lets go of the device.
  void EndPeriodicReads();
  void SetPeriods(int channel);
  // Reports an exception of the monitor's work and carries on.
  static void Report(const std::exception& e);
  [[noreturn]] void ThrowMissing(uint16_t id) const;
  // Reads of the device on the monitor's caller tag, answering the read's result; a
  // parameter the device object does not know throws CParmException.
  DeviceResult ReadNumber(uint16_t id, double& value, uint16_t mode);
  DeviceResult ReadText(uint16_t id, std::string& text, uint16_t mode);
  // After asking for a one-off read (result: its answer) whose notice fills textId: an
  // answer with the changed bit clears the text (no notice will come, so the button stays
  // usable); otherwise the button waits disabled and the text says "Wait..." until the
  // notice.
  void ShowReadStarted(DeviceResult result, int textId, int buttonId);
  void ShowText(int ctrlId, const std::string& text);
  void EnableControl(int ctrlId, bool enable);
  void DrawShadow(QPainter& painter, int gaugeId);
  // Keeps an asynchronous read's destination alive until the device object has written
  // it, also when the monitor goes first.
  std::string& AsyncText(int slot);

  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

  CDevObj* device_;
  uint16_t callerTag_;
  pv_monitor::ScanFlags flags_;
  std::array<uint16_t, 4> kinds_{};
  std::array<uint32_t, 4> pvFlags_{};
  kiv::display::CControlHost controls_;
  QTimer* timer_ = nullptr;
  bool initFailed_ = false;
  // The channels whose periodic reads end with the monitor (set by InitMonitor).
  int channels_ = 0;
  // Closing clears the link's PV-monitor flag (the four-channel monitor).
  bool clearsLinkFlag_ = false;

 private:
  // Runs the gone callback once.
  void NotifyGone();

  struct AsyncTexts;
  std::shared_ptr<AsyncTexts> asyncTexts_;
  std::function<void()> gone_;
  bool closing_ = false;
};

class CMultiPvMonitorDialog : public CPvMonitorBase {
  Q_OBJECT

 public:
  CMultiPvMonitorDialog(CDevObj* device, QWidget* parent);
  ~CMultiPvMonitorDialog() override;

  void OnTimer() override;
  void OnParameterNotify(uint16_t parameterId) override;
  void ApplyScanSettings() override;
  const CLinkbox* SerialPort() const override { return &linkbox_; }
  void OnButton(int ctrlId) override;
  // SV of PV1 (channel 0) or PV3 (channel 2).
  void OnSv(int channel);
  // Sends the percent gauge's value of a channel out of the serial port.
  void OnTransmit(int channel);

  double ProcessValue(int channel) const { return process_[channel]; }
  double OutputValue(int channel) const { return output_[channel]; }

 protected:
  bool InitMonitor() override;
  int ChannelCount() const override { return flags_.pvCount; }
  void paintEvent(QPaintEvent* event) override;

 private:
  CLinkbox linkbox_;
  std::array<CPercentGauge, 4> percent_;
  std::array<CBarGauge, 4> bar_;
  std::array<double, 4> process_{};
  std::array<double, 4> output_{};
  std::array<double, 4> lowRange_{};
  std::array<double, 4> highRange_{};
  std::string svUnits_[2];
};

class CPvMonitorDialog : public CPvMonitorBase {
  Q_OBJECT

 public:
  CPvMonitorDialog(CDevObj* device, QWidget* parent);
  ~CPvMonitorDialog() override;

  void OnTimer() override;
  void OnParameterNotify(uint16_t parameterId) override;
  void ApplyScanSettings() override;
  pv_monitor::ScanFlags OptionFlags() const override;
  void TakeOptionFlags(const pv_monitor::ScanFlags& flags) override;
  void OnButton(int ctrlId) override;
  void OnReadCjt();
  void OnReadOutputCurrent();

  double ProcessValue() const { return process_; }
  double OutputValue() const { return output_; }

 protected:
  bool InitMonitor() override;
  int ChannelCount() const override { return 1; }
  void paintEvent(QPaintEvent* event) override;

 private:
  CPercentGauge percent_;
  CBarGauge bar_;
  double process_ = 0;
  double output_ = 0;
  double lowRange_ = 0;
  double highRange_ = 0;
  std::string svUnits_;
};

class CMonitorOptionsDialog : public CGenericDialog {
  Q_OBJECT

 public:
  explicit CMonitorOptionsDialog(QWidget* parent = nullptr);

  // The monitor whose flags the dialog shows and, on OK, writes back.
  void Attach(CPvMonitorBase* monitor) { monitor_ = monitor; }
  // Whether the direct interface is connected (Serial Port is then disabled).
  void SetDirectConnected(bool direct) { directConnected_ = direct; }
  const pv_monitor::ScanFlags& Flags() const { return flags_; }

  void OnOK() override;
  void OnButton(int ctrlId) override;

 protected:
  bool OnInitDialog() override;

 private:
  CPvMonitorBase* monitor_ = nullptr;
  pv_monitor::ScanFlags flags_;
  bool directConnected_ = false;
};
