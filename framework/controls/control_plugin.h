#pragma once
// The contract between the program and its control plug-ins (the graph and the serial-port
// control). A plug-in is a shared library that exports KivCreateControl; the program finds
// the library by the control's class id through ControlRegistry and drives the control by
// dispatch id, as an automation client would: method calls, property gets and puts, and
// events back through a sink. Only plain types cross the boundary, so the plug-ins need no
// program headers beyond this one.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace kiv::controls {

// An automation argument or result. Host-function addresses travel as Pointer (pointer-sized
// on every platform); colours as their 0x00BBGGRR value in Int.
struct Empty {};
struct Pointer {
  uintptr_t value = 0;
  bool operator==(const Pointer&) const = default;
};
using Variant = std::variant<Empty, bool, int32_t, double, std::string, Pointer>;

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// Results of Invoke, with the automation codes they stand for.
enum class InvokeResult : int32_t {
  Ok = 0,
  UnknownName = -2147352570,   // DISP_E_UNKNOWNNAME / DISP_E_MEMBERNOTFOUND
  TypeMismatch = -2147352571,  // DISP_E_TYPEMISMATCH
  BadArgCount = -2147352562,   // DISP_E_BADPARAMCOUNT
  NotSupported = -2147467263,  // E_NOTIMPL: a get or put the member does not offer
  Failed = -2147467259,        // E_FAIL
};

// Where a control fires its events (dispatch ids of its event interface).
class ControlEventSink {
 public:
  virtual ~ControlEventSink() = default;
  virtual void FireEvent(int32_t dispid, const std::vector<Variant>& args) = 0;
};

// Property persistence: the control's own properties as named values, with the property-set
// version the control stores (0x00010000 for version 1.0).
struct PropertyBag {
  uint32_t version = 0;
  std::map<std::string, Variant> values;
};

class Control {
 public:
  virtual ~Control() = default;
  virtual InvokeResult Invoke(int32_t dispid, InvokeKind kind, const std::vector<Variant>& args,
                              Variant* result) = 0;
  virtual void SetEventSink(ControlEventSink* sink) = 0;
  // The control's window, a child of the parent given at creation; nullptr for a control
  // that is invisible at run time.
  virtual QWidget* Widget() = 0;
  // Store (saving) or load/reset (loading) the control's persistent properties.
  virtual void SaveProperties(PropertyBag& bag) const = 0;
  virtual void LoadProperties(const PropertyBag& bag) = 0;
  virtual void ResetProperties() = 0;
};

}  // namespace kiv::controls

// Exported by each plug-in library. Answers nullptr for a class id it does not implement.
// The returned control is deleted by the program with delete (same C++ runtime).
extern "C" kiv::controls::Control* KivCreateControl(const char* clsid, QWidget* parent);
using KivCreateControlFn = kiv::controls::Control* (*)(const char* clsid, QWidget* parent);
