#pragma once
// Controls hosted by the dialogs built from templates, and the wrappers the program drives
// them through.
//
// The three display controls (a bar gauge, a percent gauge and a label) are small widgets
// of the program itself; the graph and the serial-port control are plug-ins found through
// kiv::controls::ControlRegistry. All of them are driven the same way: by dispatch id,
// through a wrapper (CDispatchWrapper and its subclasses) bound to the control of a
// dialog by its control id.
//
// CControlHost creates the control of every placeholder of a built template (a widget
// that carries "ctrlId" and "clsid"), loads the initial properties the template stores on
// the placeholder, puts a visible control in its place, gives a label its stored caption
// ("caption" property of the placeholder) and font, and owns the controls.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/controls/control_plugin.h"

namespace kiv::display {

// Class ids of the program's own display controls.
inline constexpr char kBarGaugeClsid[] = "{5A6C2E41-3B7D-4F18-9C20-7E1A4B2D9F01}";
inline constexpr char kPercentGaugeClsid[] = "{5A6C2E42-3B7D-4F18-9C20-7E1A4B2D9F01}";
inline constexpr char kLabelClsid[] = "{5A6C2E43-3B7D-4F18-9C20-7E1A4B2D9F01}";

// Dispatch ids of the bar gauge.
enum BarGaugeDispid : int32_t {
  kBarScaleHigh = 3,
  kBarScaleLow = 4,
  kBarValue = 5,
  kBarUnits = 6,
  kBarNoValue = 7,
};
// Dispatch ids of the percent gauge.
enum PercentGaugeDispid : int32_t {
  kPercentScaleLow = 1,
  kPercentScaleHigh = 2,
  kPercentValue = 3,
  kPercentNoValue = 7,
};
// Stock properties of the label.
inline constexpr int32_t kDispCaption = -518;
inline constexpr int32_t kDispText = -517;

// The text a gauge shows while it has no value.
inline constexpr char kNoValueText[] = "-----";

// A display control: a widget whose few properties are set by dispatch id.
class DisplayControl : public kiv::controls::Control {
 public:
  void SetEventSink(kiv::controls::ControlEventSink* /*sink*/) override {}
  void SaveProperties(kiv::controls::PropertyBag& bag) const override { bag.values.clear(); }
  void LoadProperties(const kiv::controls::PropertyBag& /*bag*/) override {}
  void ResetProperties() override {}
};

// Creates one of the three display controls as a child of parent; nullptr for another
// class id.
std::unique_ptr<kiv::controls::Control> CreateDisplayControl(const std::string& clsid,
                                                              QWidget* parent);

// The state of a gauge, for tests and painting.
struct BarGaugeState {
  double scaleLow = 0.0;
  double scaleHigh = 0.0;
  double value = 0.0;
  std::string units;
  bool noValue = false;
};
struct PercentGaugeState {
  double scaleLow = 0.0;
  double scaleHigh = 100.0;
  double value = 0.0;
  bool noValue = false;
};
// The state of a display control of the program; false when control is another kind.
bool ReadBarGauge(kiv::controls::Control* control, BarGaugeState& state);
bool ReadPercentGauge(kiv::controls::Control* control, PercentGaugeState& state);
// The caption a label shows; empty when control is no label.
QString LabelCaption(kiv::controls::Control* control);

// Creates a control by class id: a display control of the program, else through the
// control registry. nullptr with a reason when it cannot be made.
std::unique_ptr<kiv::controls::Control> CreateHostedControl(const std::string& clsid,
                                                             QWidget* parent,
                                                             std::string* error = nullptr);

// Tests may make controls of their own: a factory that answers nullptr leaves the class id
// to the normal creation. An empty factory restores the normal creation.
using ControlFactory =
    std::function<std::unique_ptr<kiv::controls::Control>(const std::string& clsid, QWidget* parent)>;
void SetTestControlFactory(ControlFactory factory);

// Registers the plug-in controls the dialogs host (the graph and the serial-port control)
// with the control registry.
void RegisterPluginControls();

// A template stores a hosted control's initial properties as dynamic properties of its
// placeholder, named as the control stores them (graph: "Xmin", "UnitsX", "AxisMode", ...;
// serial-port control: "Baud", "Port", ...), with the property-set version in
// "propertyVersion" (else the control's own). Loads them into the control; false (nothing
// loaded) when the placeholder carries none. A value the control cannot take keeps the
// control's own.
inline constexpr char kPropertyVersionProperty[] = "propertyVersion";
bool ApplyTemplateProperties(const QWidget* placeholder, kiv::controls::Control& control);

// The hosted controls of one dialog.
class CControlHost {
 public:
  CControlHost() = default;
  ~CControlHost();
  CControlHost(const CControlHost&) = delete;
  CControlHost& operator=(const CControlHost&) = delete;

  // Creates the control of every placeholder of dialog. Answers false when one of them
  // could not be made; errors (optional) then hold one line per failure.
  bool Create(QWidget* dialog, QStringList* errors = nullptr);
  // The control with that id; nullptr when none was made.
  kiv::controls::Control* Find(int ctrlId) const;
  // Destroys every control (before the dialog's own widgets go).
  void Clear();

 private:
  std::map<int, std::unique_ptr<kiv::controls::Control>> controls_;
};

}  // namespace kiv::display

// A wrapper that turns the program's calls into dispatch calls on one hosted control.
// Unbound, every call does nothing and answers failure.
class CDispatchWrapper {
 public:
  CDispatchWrapper() = default;
  explicit CDispatchWrapper(kiv::controls::Control* control) : control_(control) {}

  void Attach(kiv::controls::Control* control) { control_ = control; }
  kiv::controls::Control* GetControl() const { return control_; }
  bool IsBound() const { return control_ != nullptr; }
  // The control's window; nullptr for an unbound wrapper or an invisible control.
  QWidget* GetWindow() const { return control_ ? control_->Widget() : nullptr; }
  // Enables or disables the control's window.
  void EnableWindow(bool enable) const;
  bool IsWindowEnabled() const;

 protected:
  kiv::controls::InvokeResult Put(int32_t dispid, const kiv::controls::Variant& value) const;
  kiv::controls::InvokeResult PutIndexed(int32_t dispid, const kiv::controls::Variant& index,
                                         const kiv::controls::Variant& value) const;
  kiv::controls::InvokeResult Get(int32_t dispid, kiv::controls::Variant& value,
                                  const std::vector<kiv::controls::Variant>& args = {}) const;
  kiv::controls::InvokeResult Call(int32_t dispid, const std::vector<kiv::controls::Variant>& args,
                                   kiv::controls::Variant* result = nullptr) const;
  // A result as a BOOL (false when the call failed or answered something else).
  static bool AsBool(kiv::controls::InvokeResult status, const kiv::controls::Variant& value);

 private:
  kiv::controls::Control* control_ = nullptr;
};

// The bar gauge: a process value against its range.
class CBarGauge : public CDispatchWrapper {
 public:
  using CDispatchWrapper::CDispatchWrapper;
  void SetScaleHigh(double value) const;
  void SetScaleLow(double value) const;
  void SetValue(double value) const;
  // units: Windows-1252 bytes.
  void SetUnits(const std::string& units) const;
  void SetNoValue(bool noValue) const;
};

// The percent gauge: the analog output in percent.
class CPercentGauge : public CDispatchWrapper {
 public:
  using CDispatchWrapper::CDispatchWrapper;
  void SetScaleLow(double value) const;
  void SetScaleHigh(double value) const;
  void SetValue(double value) const;
  // The value shown; 0.0 when it cannot be had.
  double GetValue() const;
  void SetNoValue(bool noValue) const;
};

// The label: a caption.
class CLabel : public CDispatchWrapper {
 public:
  using CDispatchWrapper::CDispatchWrapper;
  // Puts the stock Caption, or Text when the control has no Caption.
  void SetWindowText(const QString& text) const;
};
