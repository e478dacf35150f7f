#include "linkbox/linkbox_ctrl.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <system_error>

#include "framework/text_codec.h"
#include "linkbox/linkbox_seams.h"
#include "linkbox/settings_dlg.h"

using kiv::controls::InvokeKind;
using kiv::controls::InvokeResult;
using kiv::controls::Variant;

namespace {

// What a stored Parity code reads as, and what each Parity value stores.
constexpr int kParityCodeOfType[] = {linkbox::kCodeEven, linkbox::kCodeMark, linkbox::kCodeNone,
                                     linkbox::kCodeOdd, linkbox::kCodeSpace};

// The message boxes and dialogs need a widget application; a host without one gets no
// window, only the events.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// An automation argument as an integer, the way the automation layer converts it; false
// for a value that is no number.
bool ToInteger(const Variant& value, int64_t* out) {
  if (const auto* i = std::get_if<int32_t>(&value)) {
    *out = *i;
    return true;
  }
  if (const auto* b = std::get_if<bool>(&value)) {
    *out = *b ? -1 : 0;  // automation's true is -1
    return true;
  }
  if (const auto* d = std::get_if<double>(&value)) {
    double rounded = std::nearbyint(*d);
    if (!std::isfinite(rounded) || rounded < -9.0e18 || rounded > 9.0e18) return false;
    *out = static_cast<int64_t>(rounded);
    return true;
  }
  return false;
}

bool InRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

}  // namespace

CLinkboxCtrl::CLinkboxCtrl(QWidget* parent) : parent_(parent) { SetDefaults(); }

CLinkboxCtrl::~CLinkboxCtrl() { Disconnect(); }

void CLinkboxCtrl::SetDefaults() {
  portName_ = "COM1";
  handshaking_ = linkbox::kHandshakeNo;
  baudRate_ = 9600;
  parityCode_ = linkbox::kCodeNone;
  stopBitsCode_ = linkbox::kStopOne;
  dataBits_ = 8;
  inBufferSize_ = 4096;
  outBufferSize_ = 4096;
}

bool CLinkboxCtrl::HoldsPort() const { return port_ && port_->IsOpen(); }

// ---- Properties ----

int CLinkboxCtrl::GetPort() const {
  for (int i = 0; i < linkbox::kPortCount - 1; ++i) {
    if (portName_ == "COM" + std::to_string(i + 1)) return i;
  }
  return linkbox::kPortCount - 1;
}

void CLinkboxCtrl::SetPort(int64_t value) {
  if (IsConnected() || !InRange(value, 0, linkbox::kPortCount - 1) || value == GetPort()) return;
  portName_ = "COM" + std::to_string(value + 1);
}

int CLinkboxCtrl::GetBaud() const {
  for (int i = 0; i < linkbox::kBaudCount; ++i) {
    if (linkbox::kBaudRates[i] == baudRate_) return i;
  }
  return linkbox::kBaudUnknownIndex;
}

void CLinkboxCtrl::SetBaud(int64_t value) {
  if (IsConnected() || !InRange(value, 0, linkbox::kBaudCount - 1) || value == GetBaud()) return;
  baudRate_ = linkbox::kBaudRates[value];
}

int CLinkboxCtrl::GetParity() const {
  switch (parityCode_) {
    case linkbox::kCodeOdd: return linkbox::kParityOdd;
    case linkbox::kCodeEven: return linkbox::kParityEven;
    case linkbox::kCodeMark: return linkbox::kParityMark;
    case linkbox::kCodeSpace: return linkbox::kParitySpace;
    default: return linkbox::kParityNone;
  }
}

void CLinkboxCtrl::SetParity(int64_t value) {
  if (IsConnected() || !InRange(value, 0, 4) || value == GetParity()) return;
  parityCode_ = kParityCodeOfType[value];
}

int CLinkboxCtrl::GetStopBits() const {
  if (stopBitsCode_ == linkbox::kStopOnePtFive || stopBitsCode_ == linkbox::kStopTwo) return stopBitsCode_;
  return linkbox::kStopOne;
}

void CLinkboxCtrl::SetStopBits(int64_t value) {
  if (IsConnected() || !InRange(value, 0, 2) || value == GetStopBits()) return;
  stopBitsCode_ = static_cast<int>(value);
}

int CLinkboxCtrl::GetDataBits() const { return dataBits_; }

void CLinkboxCtrl::SetDataBits(int64_t value) {
  if (IsConnected() || !InRange(value, linkbox::kMinDataBits, linkbox::kMaxDataBits)) return;
  dataBits_ = static_cast<int>(value);
}

std::string CLinkboxCtrl::GetInput() { return input_.TakeAll(); }

void CLinkboxCtrl::SetOutput(const std::string& text) {
  output_.AppendString(text);
  wake_.Set();
}

void CLinkboxCtrl::SetInBufferSize(int64_t value) {
  if (IsConnected() || !InRange(value, INT32_MIN, INT32_MAX)) return;
  inBufferSize_ = static_cast<int32_t>(value);
}

void CLinkboxCtrl::SetOutBufferSize(int64_t value) {
  if (IsConnected() || !InRange(value, INT32_MIN, INT32_MAX)) return;
  outBufferSize_ = static_cast<int32_t>(value);
}

void CLinkboxCtrl::SetHandshaking(int64_t value) {
  if (IsConnected() || !InRange(value, linkbox::kHandshakeNo, linkbox::kHandshakeHighest)) return;
  handshaking_ = static_cast<int>(value);
}

// ---- Connect and Disconnect ----

bool CLinkboxCtrl::FailConnect(const linkbox::PortReport& report) {
  port_->Close();
  release_.Destroy();
  FireError(report);
  return false;
}

bool CLinkboxCtrl::Connect() {
  using namespace linkbox;
  if (HoldsPort()) {
    FireError(AlreadyOpenReport(portName_));
    return false;
  }
  if (!port_) port_ = MakePort();
  SerialPort& port = *port_;
  if (!port.Open(portName_)) {
    FireError(OpenFailureReport(portName_, port.LastError().windowsCode));
    return false;
  }
  auto setupFailure = [&](unsigned stringId, uint32_t n) {
    return FailConnect(SetupFailureReport(stringId, portName_, n));
  };
  auto lastError = [&] { return port.LastError().windowsCode; };

  if (!port.Purge(kPurgeAll)) return setupFailure(kStrCouldNotPurge, lastError());

  LineSettings line;
  if (!port.GetLineSettings(&line)) return setupFailure(kStrCouldNotGetState, lastError());
  // Codes that can only come from a stored property set and that no port can run with are
  // refused the way the system refuses them: as an invalid parameter.
  static constexpr Parity kParityOfCode[] = {Parity::None, Parity::Odd, Parity::Even, Parity::Mark,
                                             Parity::Space};
  static constexpr StopBits kStopBitsOfCode[] = {StopBits::One, StopBits::OnePointFive, StopBits::Two};
  if (!InRange(parityCode_, 0, 4) || !InRange(stopBitsCode_, 0, 2) || !InRange(dataBits_, 0, 255)) {
    return setupFailure(kStrCouldNotSetState, kWinErrorInvalidParameter);
  }
  line.baud = baudRate_;
  line.dataBits = static_cast<uint8_t>(dataBits_);
  line.parity = kParityOfCode[parityCode_];
  line.stopBits = kStopBitsOfCode[stopBitsCode_];
  line.dtr = DtrControl::Disable;
  line.rts = RtsControl::Disable;
  if (!port.SetLineSettings(line)) return setupFailure(kStrCouldNotSetState, lastError());

  // The reader waits for received bytes or for this release, which Disconnect signals.
  if (int error = release_.Create(); error != 0) {
    return setupFailure(kStrCouldNotSetMask, WindowsErrorFromErrno(error));
  }

  // The receive and transmit queue sizes (InBufferSize, OutBufferSize) are the terminal
  // driver's own on Linux and cannot be set; the reader empties the queue at every event.

  PortTimeouts timeouts;
  if (!port.GetTimeouts(&timeouts)) return setupFailure(kStrCouldNotSetTiming, lastError());
  timeouts.readInterval = 0xFFFFFFFF;
  timeouts.readTotalMultiplier = 0;
  timeouts.readTotalConstant = 1000;
  // Milliseconds per byte at the set rate, rounded down: 0 from 38400 baud up.
  timeouts.writeTotalMultiplier = baudRate_ != 0 ? 19200 / baudRate_ : 0;
  timeouts.writeTotalConstant = 0;
  if (!port.SetTimeouts(timeouts)) return setupFailure(kStrCouldNotSetTiming, lastError());

  connected_.store(1);
  auto block = [&] {
    auto params = std::make_unique<PortThreadParams>();
    params->connected = &connected_;
    params->port = port_.get();
    params->wake = &wake_;
    params->release = &release_;
    params->window = this;
    return params;
  };
  // The reader and the writer run at the process's normal priority, not the highest. On
  // Linux a raised priority means a real-time policy, which an ordinary user may not set
  // (the start would fail for want of privilege), and the threads need none: each sleeps
  // in the kernel until bytes arrive, a write is asked for or the release is signalled, and
  // the serial driver buffers the line meanwhile.
  // Answers 0 or the errno of a thread that could not be started.
  auto start = [&](std::thread& thread, int which, CPortBuffer& buffer,
                   int (*proc)(std::unique_ptr<PortThreadParams>)) {
    if (int error = ThreadStartError(which); error != 0) return error;
    auto params = block();
    params->buffer = &buffer;
    try {
      thread = std::thread(proc, std::move(params));
    } catch (const std::system_error& e) {
      return e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    return 0;
  };

  if (int error = start(reader_, kStartReader, input_, &ReadThreadProc); error != 0) {
    port.Close();
    release_.Destroy();
    FireError(ThreadFailureReport(kStrLaunchRead, WindowsErrorFromErrno(error)));
    connected_.store(0);
    return false;
  }
  if (int error = start(writer_, kStartWriter, output_, &WriteThreadProc); error != 0) {
    StopReadThread();
    FireError(ThreadFailureReport(kStrLaunchWrite, WindowsErrorFromErrno(error)));
    port.Close();
    release_.Destroy();
    connected_.store(0);
    return false;
  }
  return true;
}

bool CLinkboxCtrl::StopWriteThread() {
  if (!writer_.joinable()) return true;
  connected_.store(0);
  // The writer sends what is still queued before it sees the cleared flag.
  wake_.Set();
  writer_.join();
  // The writer's writes return once the bytes have left the port, so the transmit side
  // is cleared only of what the driver still holds. With nothing left there, a clear could
  // only take back bytes the far side already has (a pseudo-terminal keeps them in the far
  // side's unread input).
  unsigned flags = kPurgeTxAbort | kPurgeTxClear;
  LineStatus status;
  if (port_->ClearErrors(&status) && status.outQueue == 0) flags = kPurgeTxAbort;
  if (!port_->Purge(flags)) {
    FireError(linkbox::SetupFailureReport(linkbox::kStrCouldNotPurge, portName_,
                                          port_->LastError().windowsCode));
  }
  return true;
}

bool CLinkboxCtrl::StopReadThread() {
  if (!reader_.joinable()) return true;
  connected_.store(0);
  bool released = true;
  int error = linkbox::ThreadStartError(linkbox::kReleaseReader);
  if (error == 0) error = release_.Signal();
  if (error != 0) {
    FireError(linkbox::ThreadFailureReport(linkbox::kStrKillRead, WindowsErrorFromErrno(error)));
    released = false;
  }
  // Even unreleased, the reader looks at the flag at every tick, so this wait is bounded;
  // the thread must not outlive the buffers and the port it uses.
  reader_.join();
  if (released && !port_->Purge(kPurgeRxAbort | kPurgeRxClear)) {
    FireError(linkbox::SetupFailureReport(linkbox::kStrCouldNotPurge, portName_,
                                          port_->LastError().windowsCode));
  }
  return released;
}

bool CLinkboxCtrl::Disconnect() {
  if (connected_.load() == 0 && !reader_.joinable() && !writer_.joinable()) {
    // A port whose closing failed at an earlier Disconnect is still held: try again, or
    // it could never be connected nor closed.
    return HoldsPort() ? port_->Close() : true;
  }
  StopWriteThread();
  bool result = StopReadThread();
  release_.Destroy();
  if (!port_->Close()) return false;
  return result;
}

// ---- Thread reports ----

void CLinkboxCtrl::PostInput(long count) {
  QMetaObject::invokeMethod(this, [this, count] { OnPortInput(count); }, Qt::QueuedConnection);
}

void CLinkboxCtrl::PostError(uint32_t code) {
  QMetaObject::invokeMethod(this, [this, code] { OnPortError(code); }, Qt::QueuedConnection);
}

void CLinkboxCtrl::OnPortInput(long /*count*/) {
  if (sink_) sink_->FireEvent(linkbox::kEventInput, {});
}

void CLinkboxCtrl::OnPortError(uint32_t code) { FireError(linkbox::ThreadErrorReport(code)); }

void CLinkboxCtrl::FireError(const linkbox::PortReport& report) {
  bool cancelDisplay = false;
  if (sink_) {
    const auto number = static_cast<int32_t>(static_cast<int16_t>(report.code & 0xFFFF));
    sink_->FireEvent(linkbox::kEventError,
                     {number, report.message, static_cast<int32_t>(report.code), std::string("Linkbox"),
                      std::string(), int32_t{0},
                      kiv::controls::Pointer{reinterpret_cast<uintptr_t>(&cancelDisplay)}});
  }
  if (cancelDisplay || !HaveWidgets()) return;
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(linkbox::kControlTypeName),
                  FromWindows1252(report.message), QMessageBox::Ok, parent_);
  linkbox::RunModal(box);
}

// ---- Methods ----

bool CLinkboxCtrl::ChangeSettings() {
  if (IsConnected() || !HaveWidgets()) return false;
  CSettingsDlg::Prepared prepared;
  prepared.port = GetPort();
  prepared.baud = GetBaud();
  prepared.stopBits = GetStopBits();
  prepared.dataBits = QString::number(GetDataBits());
  prepared.parity = GetParity();
  CSettingsDlg dialog(*this, prepared, parent_);
  linkbox::RunModal(dialog);
  return true;
}

void CLinkboxCtrl::AboutBox() {
  if (!HaveWidgets()) return;
  QMessageBox box(QMessageBox::Information, "About Linkbox Control", "Linkbox Control, Version 1.0",
                  QMessageBox::Ok, parent_);
  linkbox::RunModal(box);
}

// ---- Persistence ----

void CLinkboxCtrl::SaveProperties(kiv::controls::PropertyBag& bag) const {
  bag.version = linkbox::kPropertySetVersion;
  bag.values["Baud"] = static_cast<int32_t>(baudRate_);
  bag.values["Port"] = portName_;
  bag.values["Parity"] = static_cast<int32_t>(parityCode_);
  bag.values["StopBits"] = static_cast<int32_t>(stopBitsCode_);
  bag.values["DataBits"] = static_cast<int32_t>(dataBits_);
  bag.values["Handshaking"] = static_cast<int32_t>(handshaking_);
}

void CLinkboxCtrl::LoadProperties(const kiv::controls::PropertyBag& bag) {
  if (IsConnected() || bag.version < linkbox::kPropertySetVersion) return;
  auto integer = [&](const char* key, int64_t* out) {
    auto it = bag.values.find(key);
    return it != bag.values.end() && ToInteger(it->second, out);
  };
  // The short values are stored as 16-bit numbers, the rate as an unsigned 32-bit one.
  auto shortValue = [](int64_t value) { return static_cast<int>(static_cast<int16_t>(value)); };
  int64_t value = 0;
  if (integer("Baud", &value)) baudRate_ = static_cast<uint32_t>(value);
  if (auto it = bag.values.find("Port"); it != bag.values.end()) {
    if (const auto* name = std::get_if<std::string>(&it->second)) portName_ = *name;
  }
  if (integer("Parity", &value)) parityCode_ = shortValue(value);
  if (integer("StopBits", &value)) stopBitsCode_ = shortValue(value);
  if (integer("DataBits", &value)) dataBits_ = shortValue(value);
  if (integer("Handshaking", &value)) handshaking_ = shortValue(value);
}

void CLinkboxCtrl::ResetProperties() {
  if (IsConnected()) return;
  SetDefaults();
}

// ---- Dispatch ----

namespace {

using Getter = std::function<Variant()>;
using Setter = std::function<void(const Variant&)>;

InvokeResult Property(InvokeKind kind, const std::vector<Variant>& args, Variant* result,
                      const Getter& get, const Setter& put) {
  switch (kind) {
    case InvokeKind::PropertyGet:
      if (!get) return InvokeResult::NotSupported;
      if (!args.empty()) return InvokeResult::BadArgCount;
      if (result) *result = get();
      return InvokeResult::Ok;
    case InvokeKind::PropertyPut:
      if (!put) return InvokeResult::NotSupported;
      if (args.size() != 1) return InvokeResult::BadArgCount;
      put(args[0]);
      return InvokeResult::Ok;
    default:
      return InvokeResult::NotSupported;
  }
}

}  // namespace

InvokeResult CLinkboxCtrl::Invoke(int32_t dispid, InvokeKind kind, const std::vector<Variant>& args,
                                  Variant* result) {
  using namespace linkbox;
  bool typeMismatch = false;
  // A numeric property: the value converted to an integer, or a type mismatch.
  auto numeric = [&](std::function<int64_t()> get, std::function<void(int64_t)> set) {
    return Property(
        kind, args, result, [get] { return Variant{static_cast<int32_t>(get())}; },
        [&typeMismatch, set](const Variant& value) {
          int64_t number = 0;
          if (!ToInteger(value, &number)) {
            typeMismatch = true;
            return;
          }
          set(number);
        });
  };
  auto method = [&](const std::function<Variant()>& call) {
    if (kind != InvokeKind::Method) return InvokeResult::NotSupported;
    if (!args.empty()) return InvokeResult::BadArgCount;
    Variant value = call();
    if (result) *result = value;
    return InvokeResult::Ok;
  };

  InvokeResult answer = InvokeResult::UnknownName;
  switch (dispid) {
    case kDispidPort:
      answer = numeric([this] { return GetPort(); }, [this](int64_t v) { SetPort(v); });
      break;
    case kDispidBaud:
      answer = numeric([this] { return GetBaud(); }, [this](int64_t v) { SetBaud(v); });
      break;
    case kDispidParity:
      answer = numeric([this] { return GetParity(); }, [this](int64_t v) { SetParity(v); });
      break;
    case kDispidStopBits:
      answer = numeric([this] { return GetStopBits(); }, [this](int64_t v) { SetStopBits(v); });
      break;
    case kDispidDataBits:
      answer = numeric([this] { return GetDataBits(); }, [this](int64_t v) { SetDataBits(v); });
      break;
    case kDispidInput:
      answer = Property(kind, args, result, [this] { return Variant{GetInput()}; }, nullptr);
      break;
    case kDispidOutput:
      answer = Property(kind, args, result, nullptr, [&](const Variant& value) {
        if (const auto* text = std::get_if<std::string>(&value)) {
          SetOutput(*text);
        } else {
          typeMismatch = true;
        }
      });
      break;
    case kDispidInBufferSize:
      answer = numeric([this] { return GetInBufferSize(); }, [this](int64_t v) { SetInBufferSize(v); });
      break;
    case kDispidOutBufferSize:
      answer = numeric([this] { return GetOutBufferSize(); }, [this](int64_t v) { SetOutBufferSize(v); });
      break;
    case kDispidHandshaking:
      answer = numeric([this] { return GetHandshaking(); }, [this](int64_t v) { SetHandshaking(v); });
      break;
    case kDispidConnect:
      answer = method([this] { return Variant{Connect()}; });
      break;
    case kDispidDisconnect:
      answer = method([this] { return Variant{Disconnect()}; });
      break;
    case kDispidChangeSettings:
      answer = method([this] { return Variant{ChangeSettings()}; });
      break;
    case kDispidAboutBox:
      answer = method([this] {
        AboutBox();
        return Variant{};
      });
      break;
    default:
      break;
  }
  return typeMismatch ? InvokeResult::TypeMismatch : answer;
}
