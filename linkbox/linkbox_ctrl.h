#pragma once
// CLinkboxCtrl: the serial-port control. Invisible at run time, it gives its host one
// serial port: the host sets the port and line settings as properties, calls Connect,
// writes text to Output, is told by the Input event that bytes arrived and reads them from
// Input, and calls Disconnect. Failures are reported only through the stock Error event.
//
// Error event arguments (dispatch id -608), in order: number (int32, the low 16 bits of the
// code), description (string), code (int32, the SCODE), source (string), help file (string,
// empty), help context (int32, 0), cancel display (Pointer to a bool, by reference: a sink
// that sets it to true keeps the control from showing the description in a message box; it
// is valid only during the call).
//
// Everything here runs on the thread that created the control (the GUI thread); the reader
// and writer threads reach it only through queued calls.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/port_buffer.h"
#include "framework/controls/control_plugin.h"
#include "linkbox/linkbox_ids.h"
#include "linkbox/port_errors.h"
#include "linkbox/port_threads.h"


class CLinkboxCtrl : public QObject, public kiv::controls::Control, public linkbox::PortWindow {
  Q_OBJECT

 public:
  explicit CLinkboxCtrl(QWidget* parent = nullptr);
  // Disconnects first (threads joined, port closed).
  ~CLinkboxCtrl() override;
  CLinkboxCtrl(const CLinkboxCtrl&) = delete;
  CLinkboxCtrl& operator=(const CLinkboxCtrl&) = delete;

  // kiv::controls::Control.
  kiv::controls::InvokeResult Invoke(int32_t dispid, kiv::controls::InvokeKind kind,
                                     const std::vector<kiv::controls::Variant>& args,
                                     kiv::controls::Variant* result) override;
  void SetEventSink(kiv::controls::ControlEventSink* sink) override { sink_ = sink; }
  QWidget* Widget() override { return nullptr; }
  void SaveProperties(kiv::controls::PropertyBag& bag) const override;
  // Loading and resetting are refused while connected, like every setter.
  void LoadProperties(const kiv::controls::PropertyBag& bag) override;
  void ResetProperties() override;

  // Properties. Every setter does nothing while connected and ignores a value out of
  // range; the 16-bit properties take their PORT_TYPE, BAUD_TYPE, ... values.
  int GetPort() const;
  void SetPort(int64_t value);
  int GetBaud() const;
  void SetBaud(int64_t value);
  int GetParity() const;
  void SetParity(int64_t value);
  int GetStopBits() const;
  void SetStopBits(int64_t value);
  int GetDataBits() const;
  void SetDataBits(int64_t value);
  // Everything received since the last read (bytes as received); empties the input buffer.
  std::string GetInput();
  // Queues the text for the writer and wakes it; allowed while disconnected too (the text
  // then goes out right after the next successful Connect).
  void SetOutput(const std::string& text);
  int32_t GetInBufferSize() const { return inBufferSize_; }
  void SetInBufferSize(int64_t value);
  int32_t GetOutBufferSize() const { return outBufferSize_; }
  void SetOutBufferSize(int64_t value);
  int GetHandshaking() const { return handshaking_; }
  void SetHandshaking(int64_t value);

  // Methods.
  bool Connect();
  bool Disconnect();
  // The modal settings dialog; false without a dialog while connected.
  bool ChangeSettings();
  void AboutBox();

  // The stored values behind the properties.
  const std::string& PortName() const { return portName_; }
  uint32_t BaudRate() const { return baudRate_; }
  int ParityCode() const { return parityCode_; }
  int StopBitsCode() const { return stopBitsCode_; }
  bool IsConnected() const { return connected_.load() != 0; }
  bool HoldsPort() const;

  // PortWindow: called on the port threads; queue the handlers on the control's thread.
  void PostInput(long count) override;
  void PostError(uint32_t code) override;

  // Handlers of the threads' reports.
  void OnPortInput(long count);
  void OnPortError(uint32_t code);

 private:
  // Fires the stock Error event; shows the description in a message box unless the sink
  // cancels the display.
  void FireError(const linkbox::PortReport& report);
  // Ends a failed Connect: closes the port and reports.
  bool FailConnect(const linkbox::PortReport& report);
  bool StopReadThread();
  bool StopWriteThread();
  void SetDefaults();

  QPointer<QWidget> parent_;  // where dialogs and message boxes open
  kiv::controls::ControlEventSink* sink_ = nullptr;

  std::string portName_;
  std::thread reader_;
  std::thread writer_;
  int handshaking_ = 0;
  uint32_t baudRate_ = 9600;
  int parityCode_ = linkbox::kCodeNone;
  int stopBitsCode_ = linkbox::kStopOne;
  int dataBits_ = 8;
  std::shared_ptr<SerialPort> port_;
  int32_t inBufferSize_ = 4096;
  int32_t outBufferSize_ = 4096;
  CPortBuffer input_;
  CPortBuffer output_;
  linkbox::WakeEvent wake_;
  linkbox::ReaderRelease release_;
  std::atomic<int32_t> connected_{0};
};
