#include "framework/controls/display_controls.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <functional>
#include <optional>
#include <variant>

#include "framework/controls/control_registry.h"
#include "framework/dialog_template.h"
#include "framework/text_codec.h"
#include "graph/graph_dispids.h"
#include "linkbox/linkbox_ids.h"

using kiv::controls::Control;
using kiv::controls::Empty;
using kiv::controls::InvokeKind;
using kiv::controls::InvokeResult;
using kiv::controls::Variant;

namespace kiv::display {
namespace {

// A number out of a dispatch argument (double, integer or BOOL).
bool ToDouble(const Variant& value, double& out) {
  if (const auto* d = std::get_if<double>(&value)) {
    out = *d;
    return true;
  }
  if (const auto* i = std::get_if<int32_t>(&value)) {
    out = *i;
    return true;
  }
  if (const auto* b = std::get_if<bool>(&value)) {
    out = *b ? 1.0 : 0.0;
    return true;
  }
  return false;
}

bool ToBool(const Variant& value, bool& out) {
  if (const auto* b = std::get_if<bool>(&value)) {
    out = *b;
    return true;
  }
  if (const auto* i = std::get_if<int32_t>(&value)) {
    out = *i != 0;
    return true;
  }
  return false;
}

bool Take(const Variant& value, double& out) { return ToDouble(value, out); }
bool Take(const Variant& value, bool& out) { return ToBool(value, out); }
bool Take(const Variant& value, std::string& out) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return false;
  out = *text;
  return true;
}

// How much of a gauge's scale its value fills (0 to 1); none without a value or a scale.
template <typename State>
std::optional<double> FilledFraction(const State& state) {
  const double span = state.scaleHigh - state.scaleLow;
  if (state.noValue || !(span > 0) || !std::isfinite(state.value)) return std::nullopt;
  return std::clamp((state.value - state.scaleLow) / span, 0.0, 1.0);
}

QString NumberText(double value) {
  if (!std::isfinite(value)) return QString::fromLatin1(kNoValueText);
  return QString::number(value, 'g', 6);
}

// A gauge property: its dispatch id and the field of the gauge's state it reads and writes.
template <typename State>
struct GaugeProperty {
  int32_t dispid;
  std::variant<double State::*, bool State::*, std::string State::*> field;
};

const std::array<GaugeProperty<BarGaugeState>, 5> kBarProperties = {{
    {kBarScaleHigh, &BarGaugeState::scaleHigh},
    {kBarScaleLow, &BarGaugeState::scaleLow},
    {kBarValue, &BarGaugeState::value},
    {kBarUnits, &BarGaugeState::units},
    {kBarNoValue, &BarGaugeState::noValue},
}};

const std::array<GaugeProperty<PercentGaugeState>, 4> kPercentProperties = {{
    {kPercentScaleLow, &PercentGaugeState::scaleLow},
    {kPercentScaleHigh, &PercentGaugeState::scaleHigh},
    {kPercentValue, &PercentGaugeState::value},
    {kPercentNoValue, &PercentGaugeState::noValue},
}};

// The widget of a display control. It forgets its control when the control goes first.
class GaugeWidget : public QWidget {
 public:
  using Painter = std::function<void(QPainter&, const QRect&, bool enabled)>;
  GaugeWidget(QWidget* parent, Painter painter) : QWidget(parent), painter_(std::move(painter)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
  void Detach() { painter_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!painter_) return;
    QPainter p(this);
    painter_(p, rect(), isEnabled());
  }

 private:
  Painter painter_;
};

// Shared base of the three controls: owns its widget.
class WidgetControl : public DisplayControl {
 public:
  ~WidgetControl() override {
    if (widget_) {
      widget_->Detach();
      delete widget_.data();
    }
  }
  QWidget* Widget() override { return widget_.data(); }

 protected:
  void MakeWidget(QWidget* parent) {
    widget_ = new GaugeWidget(parent, [this](QPainter& p, const QRect& r, bool enabled) {
      Paint(p, r, enabled);
    });
  }
  void Redraw() {
    if (widget_) widget_->update();
  }
  // The gauges know properties only: a put takes one argument, a get none.
  static InvokeResult CheckPropertyCall(InvokeKind kind, const std::vector<Variant>& args) {
    if (kind == InvokeKind::Method) return InvokeResult::UnknownName;
    const bool put = kind == InvokeKind::PropertyPut;
    if (put && args.size() != 1) return InvokeResult::BadArgCount;
    if (!put && !args.empty()) return InvokeResult::BadArgCount;
    return InvokeResult::Ok;
  }
  // One gauge property after CheckPropertyCall: a put stores the argument (when it is of a
  // kind the field takes) and redraws, a get hands the field back.
  template <typename T>
  InvokeResult Property(InvokeKind kind, const std::vector<Variant>& args, Variant* result, T& field) {
    if (kind == InvokeKind::PropertyPut) {
      if (!Take(args[0], field)) return InvokeResult::TypeMismatch;
      Redraw();
    } else if (result) {
      *result = field;
    }
    return InvokeResult::Ok;
  }
  virtual void Paint(QPainter& p, const QRect& r, bool enabled) = 0;

 private:
  QPointer<GaugeWidget> widget_;
};

// A gauge: its state, whose fields its property rows name, and the property calls through
// those rows. Each gauge adds only its painting.
template <typename State, const auto& kProperties>
class GaugeControl : public WidgetControl {
 public:
  explicit GaugeControl(QWidget* parent) { MakeWidget(parent); }
  State state;

  InvokeResult Invoke(int32_t dispid, InvokeKind kind, const std::vector<Variant>& args,
                      Variant* result) override {
    if (const InvokeResult call = CheckPropertyCall(kind, args); call != InvokeResult::Ok) return call;
    for (const GaugeProperty<State>& row : kProperties) {
      if (row.dispid != dispid) continue;
      return std::visit([&](auto field) { return Property(kind, args, result, state.*field); }, row.field);
    }
    return InvokeResult::UnknownName;
  }
};

class BarGaugeControl : public GaugeControl<BarGaugeState, kBarProperties> {
 public:
  using GaugeControl::GaugeControl;

 protected:
  void Paint(QPainter& p, const QRect& r, bool enabled) override {
    p.fillRect(r, enabled ? QColor(240, 240, 240) : QColor(210, 210, 210));
    p.setPen(Qt::black);
    const int textHeight = p.fontMetrics().height();
    QRect bar = r.adjusted(r.width() / 3, textHeight + 4, -r.width() / 3, -(2 * textHeight + 4));
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    if (const std::optional<double> fraction = FilledFraction(state)) {
      const int h = static_cast<int>(std::lround(*fraction * (bar.height() - 2)));
      p.fillRect(QRect(bar.left() + 1, bar.bottom() - h, bar.width() - 2, h),
                 enabled ? QColor(0, 90, 200) : QColor(130, 130, 130));
    }
    p.drawText(QRect(r.left(), r.top(), r.width(), textHeight), Qt::AlignCenter,
               NumberText(state.scaleHigh));
    p.drawText(QRect(r.left(), bar.bottom() + 2, r.width(), textHeight), Qt::AlignCenter,
               NumberText(state.scaleLow));
    const QString value = state.noValue ? QString::fromLatin1(kNoValueText) : NumberText(state.value);
    p.drawText(QRect(r.left(), r.bottom() - textHeight, r.width(), textHeight), Qt::AlignCenter,
               value + QLatin1Char(' ') + FromWindows1252(state.units));
  }
};

class PercentGaugeControl : public GaugeControl<PercentGaugeState, kPercentProperties> {
 public:
  using GaugeControl::GaugeControl;

 protected:
  void Paint(QPainter& p, const QRect& r, bool enabled) override {
    p.fillRect(r, enabled ? QColor(250, 250, 250) : QColor(210, 210, 210));
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const int textHeight = p.fontMetrics().height();
    const QRect bar = r.adjusted(4, 4, -4, -(textHeight + 6));
    if (const std::optional<double> fraction = FilledFraction(state)) {
      const int w = static_cast<int>(std::lround(*fraction * bar.width()));
      p.fillRect(QRect(bar.left(), bar.top(), w, bar.height()),
                 enabled ? QColor(0, 160, 60) : QColor(130, 130, 130));
    }
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    const QString text = state.noValue ? QString::fromLatin1(kNoValueText)
                                       : QString::number(state.value, 'f', 2) + QStringLiteral(" %");
    p.drawText(QRect(r.left(), r.bottom() - textHeight - 2, r.width(), textHeight),
               Qt::AlignCenter, text);
  }
};

class LabelControl : public WidgetControl {
 public:
  explicit LabelControl(QWidget* parent) { MakeWidget(parent); }
  QString caption;

  InvokeResult Invoke(int32_t dispid, InvokeKind kind, const std::vector<Variant>& args,
                      Variant* result) override {
    if (dispid != kDispCaption && dispid != kDispText) return InvokeResult::UnknownName;
    if (kind == InvokeKind::Method) return InvokeResult::NotSupported;
    if (kind == InvokeKind::PropertyPut) {
      if (args.size() != 1) return InvokeResult::BadArgCount;
      const auto* text = std::get_if<std::string>(&args[0]);
      if (!text) return InvokeResult::TypeMismatch;
      caption = FromWindows1252(*text);
      Redraw();
      return InvokeResult::Ok;
    }
    if (!args.empty()) return InvokeResult::BadArgCount;
    if (result) *result = ToWindows1252(caption);
    return InvokeResult::Ok;
  }

 protected:
  void Paint(QPainter& p, const QRect& r, bool enabled) override {
    p.setPen(enabled ? Qt::black : Qt::gray);
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, caption);
  }
};

bool SameClsid(const std::string& a, const char* b) { return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

std::unique_ptr<Control> CreateDisplayControl(const std::string& clsid, QWidget* parent) {
  if (SameClsid(clsid, kBarGaugeClsid)) return std::make_unique<BarGaugeControl>(parent);
  if (SameClsid(clsid, kPercentGaugeClsid)) return std::make_unique<PercentGaugeControl>(parent);
  if (SameClsid(clsid, kLabelClsid)) return std::make_unique<LabelControl>(parent);
  return nullptr;
}

namespace {
template <typename Gauge, typename State>
bool ReadGauge(Control* control, State& state) {
  auto* gauge = dynamic_cast<Gauge*>(control);
  if (!gauge) return false;
  state = gauge->state;
  return true;
}
}  // namespace

bool ReadBarGauge(Control* control, BarGaugeState& state) { return ReadGauge<BarGaugeControl>(control, state); }

bool ReadPercentGauge(Control* control, PercentGaugeState& state) {
  return ReadGauge<PercentGaugeControl>(control, state);
}

QString LabelCaption(Control* control) {
  auto* label = dynamic_cast<LabelControl*>(control);
  return label ? label->caption : QString();
}

namespace {
ControlFactory& TestFactory() {
  static ControlFactory factory;
  return factory;
}
}  // namespace

void SetTestControlFactory(ControlFactory factory) { TestFactory() = std::move(factory); }

std::unique_ptr<Control> CreateHostedControl(const std::string& clsid, QWidget* parent,
                                             std::string* error) {
  if (TestFactory()) {
    if (auto control = TestFactory()(clsid, parent)) return control;
  }
  if (auto control = CreateDisplayControl(clsid, parent)) return control;
  return kiv::controls::ControlRegistry::Create(clsid, parent, error);
}

void RegisterPluginControls() {
  kiv::controls::ControlRegistry::Register(kiv::graph::kGraphClsid, kiv::graph::kGraphLibrary);
  kiv::controls::ControlRegistry::Register(linkbox::kControlClsid, "libLinkbox.so");
}

namespace {

// A template value as the variant a property bag holds; `like` is the control's own
// value of that property, whose kind the stored value takes where it can (a graph range
// written as a whole number is still a number). False for a value of no usable kind.
bool ToBagValue(const QVariant& value, const Variant* like, Variant& out) {
  const int type = value.metaType().id();
  bool ok = false;
  if (type == QMetaType::QString || type == QMetaType::QByteArray) {
    if (like != nullptr && !std::holds_alternative<std::string>(*like) && !std::holds_alternative<Empty>(*like)) {
      // A number written as text is taken as the number the control expects.
      const double number = value.toString().trimmed().toDouble(&ok);
      if (!ok) return false;
      if (std::holds_alternative<double>(*like)) out = number;
      else if (std::holds_alternative<bool>(*like)) out = number != 0.0;
      else out = static_cast<int32_t>(std::clamp(number, -2147483648.0, 2147483647.0));
      return true;
    }
    out = ToWindows1252(value.toString());
    return true;
  }
  if (type == QMetaType::Bool) {
    if (like != nullptr && std::holds_alternative<int32_t>(*like)) out = int32_t{value.toBool() ? -1 : 0};
    else out = value.toBool();
    return true;
  }
  if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
      type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort) {
    const qlonglong number = value.toLongLong(&ok);
    if (!ok) return false;
    if (like != nullptr && std::holds_alternative<double>(*like)) out = static_cast<double>(number);
    else if (like != nullptr && std::holds_alternative<bool>(*like)) out = number != 0;
    else if (type == QMetaType::UInt || type == QMetaType::ULongLong) {
      // Colours and rates are stored as 32-bit words.
      out = static_cast<int32_t>(static_cast<uint32_t>(number));
    } else {
      out = static_cast<int32_t>(std::clamp<qlonglong>(number, INT32_MIN, INT32_MAX));
    }
    return true;
  }
  if (type == QMetaType::Double || type == QMetaType::Float) {
    const double number = value.toDouble(&ok);
    if (!ok) return false;
    if (like != nullptr && std::holds_alternative<int32_t>(*like)) {
      if (!std::isfinite(number) || number != std::floor(number)) return false;
      out = static_cast<int32_t>(std::clamp(number, -2147483648.0, 2147483647.0));
    } else if (like != nullptr && std::holds_alternative<bool>(*like)) {
      out = number != 0.0;
    } else {
      out = number;
    }
    return true;
  }
  return false;
}

}  // namespace

bool ApplyTemplateProperties(const QWidget* placeholder, Control& control) {
  static const QByteArray kOwn[] = {DialogTemplate::kCtrlIdProperty, DialogTemplate::kClsidProperty, "caption",
                                    kPropertyVersionProperty};
  std::vector<QByteArray> names;
  for (const QByteArray& name : placeholder->dynamicPropertyNames()) {
    if (name.startsWith("_q_") || std::find(std::begin(kOwn), std::end(kOwn), name) != std::end(kOwn)) continue;
    names.push_back(name);
  }
  if (names.empty()) return false;
  // The control's own values and property-set version are the base; the template's
  // values replace them one by one.
  kiv::controls::PropertyBag bag;
  control.SaveProperties(bag);
  const QVariant version = placeholder->property(kPropertyVersionProperty);
  if (version.isValid()) {
    bool ok = false;
    const qulonglong number = version.toULongLong(&ok);
    if (ok && number <= UINT32_MAX) bag.version = static_cast<uint32_t>(number);
  }
  for (const QByteArray& name : names) {
    const std::string key = name.toStdString();
    const auto own = bag.values.find(key);
    Variant value;
    if (ToBagValue(placeholder->property(name.constData()), own == bag.values.end() ? nullptr : &own->second,
                   value)) {
      bag.values[key] = std::move(value);
    }
  }
  control.LoadProperties(bag);
  return true;
}

CControlHost::~CControlHost() { Clear(); }

void CControlHost::Clear() { controls_.clear(); }

bool CControlHost::Create(QWidget* dialog, QStringList* errors) {
  bool ok = true;
  const QList<QWidget*> placeholders = DialogTemplate::Placeholders(dialog);
  for (QWidget* placeholder : placeholders) {
    const int id = placeholder->property(DialogTemplate::kCtrlIdProperty).toInt();
    const std::string clsid =
        placeholder->property(DialogTemplate::kClsidProperty).toString().toStdString();
    std::string error;
    std::unique_ptr<Control> control =
        CreateHostedControl(clsid, placeholder->parentWidget(), &error);
    if (!control) {
      ok = false;
      if (errors) {
        errors->append(QStringLiteral("control %1 %2: %3")
                           .arg(id)
                           .arg(QString::fromStdString(clsid), QString::fromStdString(error)));
      }
      continue;
    }
    control->ResetProperties();
    ApplyTemplateProperties(placeholder, *control);
    const QVariant caption = placeholder->property("caption");
    if (caption.isValid()) {
      control->Invoke(kDispCaption, InvokeKind::PropertyPut,
                      {ToWindows1252(caption.toString())}, nullptr);
    }
    if (QWidget* window = control->Widget()) {
      window->setFont(placeholder->font());
      window->setEnabled(placeholder->isEnabled());
      DialogTemplate::ReplacePlaceholder(dialog, id, window);
    } else {
      // An invisible control keeps its hidden placeholder as its place in the dialog.
      placeholder->hide();
    }
    controls_[id] = std::move(control);
  }
  return ok;
}

Control* CControlHost::Find(int ctrlId) const {
  const auto it = controls_.find(ctrlId);
  return it == controls_.end() ? nullptr : it->second.get();
}

}  // namespace kiv::display

// ---------------------------------------------------------------------------------------
// Wrappers

void CDispatchWrapper::EnableWindow(bool enable) const {
  if (QWidget* window = GetWindow()) window->setEnabled(enable);
}

bool CDispatchWrapper::IsWindowEnabled() const {
  QWidget* window = GetWindow();
  return window && window->isEnabled();
}

InvokeResult CDispatchWrapper::Put(int32_t dispid, const Variant& value) const {
  if (!control_) return InvokeResult::Failed;
  return control_->Invoke(dispid, InvokeKind::PropertyPut, {value}, nullptr);
}

InvokeResult CDispatchWrapper::PutIndexed(int32_t dispid, const Variant& index,
                                          const Variant& value) const {
  if (!control_) return InvokeResult::Failed;
  return control_->Invoke(dispid, InvokeKind::PropertyPut, {index, value}, nullptr);
}

InvokeResult CDispatchWrapper::Get(int32_t dispid, Variant& value,
                                   const std::vector<Variant>& args) const {
  value = Empty{};
  if (!control_) return InvokeResult::Failed;
  return control_->Invoke(dispid, InvokeKind::PropertyGet, args, &value);
}

InvokeResult CDispatchWrapper::Call(int32_t dispid, const std::vector<Variant>& args,
                                    Variant* result) const {
  if (result) *result = Empty{};
  if (!control_) return InvokeResult::Failed;
  Variant ignored;
  return control_->Invoke(dispid, InvokeKind::Method, args, result ? result : &ignored);
}

bool CDispatchWrapper::AsBool(InvokeResult status, const Variant& value) {
  if (status != InvokeResult::Ok) return false;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* i = std::get_if<int32_t>(&value)) return *i != 0;
  return false;
}

void CBarGauge::SetScaleHigh(double value) const { Put(kiv::display::kBarScaleHigh, value); }
void CBarGauge::SetScaleLow(double value) const { Put(kiv::display::kBarScaleLow, value); }
void CBarGauge::SetValue(double value) const { Put(kiv::display::kBarValue, value); }
void CBarGauge::SetUnits(const std::string& units) const { Put(kiv::display::kBarUnits, units); }
void CBarGauge::SetNoValue(bool noValue) const { Put(kiv::display::kBarNoValue, noValue); }

void CPercentGauge::SetScaleLow(double value) const { Put(kiv::display::kPercentScaleLow, value); }
void CPercentGauge::SetScaleHigh(double value) const { Put(kiv::display::kPercentScaleHigh, value); }
void CPercentGauge::SetValue(double value) const { Put(kiv::display::kPercentValue, value); }
void CPercentGauge::SetNoValue(bool noValue) const { Put(kiv::display::kPercentNoValue, noValue); }

double CPercentGauge::GetValue() const {
  Variant value;
  if (Get(kiv::display::kPercentValue, value) != InvokeResult::Ok) return 0.0;
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  return 0.0;
}

void CLabel::SetWindowText(const QString& text) const {
  const std::string bytes = ToWindows1252(text);
  if (Put(kiv::display::kDispCaption, bytes) != InvokeResult::Ok) Put(kiv::display::kDispText, bytes);
}
