/*
 * Implements the graph control: a widget drawing 2-D curves or a rotating 3-D surface, a
 * dispatcher (Invoke) that maps dispatch ids to property gets, puts and methods, and property-bag
 * persistence. GraphWindow forwards paint, timer, mouse and key events to CGraphCtrl. Setters
 * change state, call SetRecalc(true) to drop the current pick and Invalidate() to mark the cached
 * canvas stale; the next paint then redraws it through OnDraw. The pick marker and its blink are
 * drawn straight onto that cached canvas between paints, so WindowCanvas hands the canvas out only
 * while it is current.
 */
#include "graph/graph_ctrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <new>

#include "graph/draw_bitmap.h"
#include "platform/system.h"

namespace kiv::graph {

using kiv::controls::InvokeKind;
using kiv::controls::InvokeResult;
using kiv::controls::Pointer;
using kiv::controls::PropertyBag;
using kiv::controls::Variant;

// The control's window: it keeps the last painted picture, so that the pick marker and its
// blinking can be drawn straight onto what the window shows between paints.
class GraphWindow : public QWidget {
 public:
  // The timer starts at once and drives marker blinking and frame rotation through OnTimer; click
  // focus lets the window take F1 after a click.
  GraphWindow(CGraphCtrl* control, QWidget* parent) : QWidget(parent), control_(control) {
    setFocusPolicy(Qt::ClickFocus);
    // The canvas covers every pixel, so Qt need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_ = startTimer(CGraphCtrl::kTimerPeriodMs);
  }
  ~GraphWindow() override {
    if (timer_ != 0) killTimer(timer_);
  }
  // The control's destructor calls this, so events arriving while the widget is deleted no longer
  // reach the control; every handler tests control_ first.
  void Detach() { control_ = nullptr; }

  // canvas is the last full drawing; needs_draw marks it stale so the next paint redraws it
  // through OnDraw.
  QImage canvas;
  bool needs_draw = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!control_) return;
    // A new size gets a new canvas, whose contents are undefined until OnDraw fills it.
    if (canvas.size() != size()) {
      canvas = QImage(size(), QImage::Format_RGB32);
      needs_draw = true;
    }
    // Only a stale canvas is redrawn; otherwise the paint copies the cached image as it is,
    // including any marker drawn onto it since.
    if (needs_draw && !canvas.isNull()) {
      needs_draw = false;
      control_->OnDraw(canvas, GdiRect{0, 0, width(), height()});
    }
    QPainter painter(this);
    painter.drawImage(0, 0, canvas);
  }
  // The canvas itself is replaced in paintEvent, where the sizes are compared.
  void resizeEvent(QResizeEvent*) override { needs_draw = true; }
  void timerEvent(QTimerEvent* event) override {
    if (control_ && event->timerId() == timer_) control_->OnTimer();
  }
  // Only the left button picks; moves are forwarded only while it is held.
  void mousePressEvent(QMouseEvent* event) override {
    if (control_ && event->button() == Qt::LeftButton) {
      const QPoint p = event->position().toPoint();
      control_->OnLButtonDown(p.x(), p.y());
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (control_ && (event->buttons() & Qt::LeftButton)) {
      const QPoint p = event->position().toPoint();
      control_->OnMouseMove(p.x(), p.y());
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (control_ && event->button() == Qt::LeftButton) control_->OnLButtonUp();
  }
  // F1 goes to the control for help; any other key gets the default handling.
  void keyPressEvent(QKeyEvent* event) override {
    if (control_ && event->key() == Qt::Key_F1) {
      control_->OnKeyDown(event->key());
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  CGraphCtrl* control_;
  int timer_ = 0;
};

namespace {

// The built-in surface z = (sin x + cos y + 2) / e^(r/4) with r the distance from the origin; the
// numerator lies in [0, 4], so z is never negative and shrinks with distance. A new control and a
// zero Func3D address use it.
extern "C" double KivGraphDemoSurface(double* x, double* y) {
  return (std::sin(*x) + std::cos(*y) + 2.0) / std::exp(std::sqrt(*x * *x + *y * *y) / 4.0);
}

// Argument conversions of the automation layer.
bool ToInt32(const Variant& v, int32_t* out) {
  if (const int32_t* i = std::get_if<int32_t>(&v)) {
    *out = *i;
    return true;
  }
  // true becomes -1 (all bits set), false 0.
  if (const bool* b = std::get_if<bool>(&v)) {
    *out = *b ? -1 : 0;
    return true;
  }
  if (const double* d = std::get_if<double>(&v)) {
    // Rounding follows the current mode, ties to even by default, so 2.5 gives 2 and 3.5 gives 4;
    // NaN fails every comparison, so it and values outside int32 are refused.
    const double rounded = std::nearbyint(*d);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
    *out = static_cast<int32_t>(rounded);
    return true;
  }
  return false;
}

bool ToInt16(const Variant& v, int16_t* out) {
  int32_t value = 0;
  // Values outside -32768 to 32767, such as 40000, fail instead of wrapping.
  if (!ToInt32(v, &value) || value < -32768 || value > 32767) return false;
  *out = static_cast<int16_t>(value);
  return true;
}

// Only doubles and ints convert; a bool or a string is refused.
bool ToDouble(const Variant& v, double* out) {
  if (const double* d = std::get_if<double>(&v)) {
    *out = *d;
    return true;
  }
  if (const int32_t* i = std::get_if<int32_t>(&v)) {
    *out = *i;
    return true;
  }
  return false;
}

// Any non-zero int counts as true.
bool ToBool(const Variant& v, bool* out) {
  if (const bool* b = std::get_if<bool>(&v)) {
    *out = *b;
    return true;
  }
  if (const int32_t* i = std::get_if<int32_t>(&v)) {
    *out = *i != 0;
    return true;
  }
  return false;
}

// The Windows-1252 characters 0x80..0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Bytes 0x80 to 0x9F whose table slot is not 0 take the table's character; every other byte
// becomes the code point of the same value.
QString CGraphCtrl::FromText(const std::string& text) {
  QString result;
  result.reserve(static_cast<qsizetype>(text.size()));
  for (unsigned char c : text) {
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) {
      result.append(QChar(kCp1252High[c - 0x80]));
    } else {
      result.append(QChar(static_cast<char16_t>(c)));
    }
  }
  return result;
}

std::string CGraphCtrl::ToText(const QString& text) {
  std::string result;
  result.reserve(static_cast<size_t>(text.size()));
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    char byte = '?';
    // Each UTF-16 unit is handled on its own; a unit in neither range searches the table, and
    // without a match the byte stays '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      byte = static_cast<char>(u);
    } else {
      for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u) byte = static_cast<char>(0x80 + i);
      }
    }
    result.push_back(byte);
  }
  return result;
}

QColor CGraphCtrl::TranslateColor(int32_t colour) {
  const uint32_t value = static_cast<uint32_t>(colour);
  // A top byte of 0x80 names a system colour by its low byte, answered from the application
  // palette; any other value is read as 0x00BBGGRR, e.g. 0x000000FF gives pure red.
  if ((value & 0xFF000000u) == 0x80000000u) {
    const QPalette palette = QApplication::palette();
    switch (value & 0xFF) {
      case 5:  // window
        return palette.color(QPalette::Base);
      case 8:  // window text
        return palette.color(QPalette::Text);
      case 15:  // button face
        return palette.color(QPalette::Button);
      case 18:  // button text
        return palette.color(QPalette::ButtonText);
      case 1:  // desktop
      case 2:  // active caption
        return palette.color(QPalette::Highlight);
      case 9:  // caption text
      case 14:  // highlight text
        return palette.color(QPalette::HighlightedText);
      case 13:  // highlight
        return palette.color(QPalette::Highlight);
      case 16:  // button shadow
        return palette.color(QPalette::Mid);
      case 20:  // button highlight
        return palette.color(QPalette::Light);
      // System colour numbers not listed fall back to the window colour.
      default:
        return palette.color(QPalette::Window);
    }
  }
  // The top byte of a plain colour is ignored.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The 3-D function starts as the built-in surface; the window gets the host's parent and a pointer
// back to this control.
CGraphCtrl::CGraphCtrl(QWidget* parent)
    : func3d_(SurfaceAddress(&KivGraphDemoSurface)) {
  window_ = new GraphWindow(this, parent);
}

// Detaching first keeps the widget from calling into this object while it is being deleted.
CGraphCtrl::~CGraphCtrl() {
  if (window_) {
    window_->Detach();
    delete window_.data();
  }
}

QWidget* CGraphCtrl::Widget() { return window_.data(); }

// Marks the cached canvas stale and schedules a paint; the drawing itself happens in the paint
// event.
void CGraphCtrl::Invalidate() {
  if (window_) {
    window_->needs_draw = true;
    window_->update();
  }
}

// Repaints from the cached canvas without redrawing it, after a marker was drawn straight onto it.
void CGraphCtrl::WindowChanged() {
  if (window_) window_->update();
}

// Null unless the canvas is current and the window's size; a marker drawn onto a stale canvas
// would be overwritten by the coming redraw.
QImage* CGraphCtrl::WindowCanvas() {
  if (!window_ || window_->needs_draw || window_->canvas.isNull() ||
      window_->canvas.size() != window_->size()) {
    return nullptr;
  }
  return &window_->canvas;
}

// Without a connected sink the event is dropped.
void CGraphCtrl::Fire(int32_t dispid) {
  if (sink_) sink_->FireEvent(dispid, {});
}

// A recalculation also drops the current pick: no pick index and empty pick coordinates, so OnDraw
// draws no marker.
void CGraphCtrl::SetRecalc(bool recalc) {
  recalc_ = recalc;
  if (recalc) {
    pick_index_ = -1;
    pick_x_.clear();
    pick_y_.clear();
    pick_z_.clear();
  }
}

// ---- Properties -------------------------------------------------------------------------

void CGraphCtrl::SetGraphMode(int16_t mode) {
  // Only xy and xyz are accepted; an actual change drops the pick, redraws and marks the control
  // modified.
  if (mode != xy && mode != xyz) return;
  if (mode == graph_mode_) return;
  graph_mode_ = mode;
  SetRecalc(true);
  Invalidate();
  modified_ = true;
}

void CGraphCtrl::SetUnits(int axis, const std::string& title) {
  // Axis 0, 1, 2 are X, Y, Z; an out-of-range axis or an unchanged title does nothing. The titles
  // are drawn only in xy mode, so only there does a change recalculate and redraw.
  if (axis < 0 || axis > 2 || units_[axis] == title) return;
  units_[axis] = title;
  modified_ = true;
  if (graph_mode_ == xy) {
    SetRecalc(true);
    Invalidate();
  }
}

void CGraphCtrl::SetXmin(double value) {
  // NaN and infinity are ignored so the range stays drawable; an equal value leaves modified_
  // alone.
  if (!std::isfinite(value) || value == xmin_) return;
  xmin_ = value;
  SetRecalc(true);
  modified_ = true;
  Invalidate();
}

void CGraphCtrl::SetXmax(double value) {
  if (!std::isfinite(value) || value == xmax_) return;
  xmax_ = value;
  SetRecalc(true);
  modified_ = true;
  Invalidate();
}

void CGraphCtrl::SetYmin(double value) {
  // The y range belongs to the surface: in xy mode the put is ignored, and a change resamples the
  // surface before the redraw.
  if (graph_mode_ == xy || !std::isfinite(value) || value == ymin_) return;
  ymin_ = value;
  SampleSurface();
  SetRecalc(true);
  modified_ = true;
  Invalidate();
}

void CGraphCtrl::SetYmax(double value) {
  if (graph_mode_ == xy || !std::isfinite(value) || value == ymax_) return;
  ymax_ = value;
  SampleSurface();
  SetRecalc(true);
  modified_ = true;
  Invalidate();
}

void CGraphCtrl::SetRotation(int16_t rotation) {
  // The remainder keeps the sign of rotation, so a negative value is ignored, while 4 becomes 1
  // and 5 becomes 2.
  const int reduced = rotation % 3;
  if (reduced < 0 || reduced == rotation_) return;
  rotation_ = static_cast<int16_t>(reduced);
  modified_ = true;
}

void CGraphCtrl::SetFrame(int16_t frame) {
  // C++ remainder keeps the sign of frame, so adding kFrames maps a negative frame into range: -1
  // becomes kFrames - 1.
  int normalised = frame % kFrames;
  if (normalised < 0) normalised += kFrames;
  if (normalised == frame_) return;  // compared after wrapping: 160 is frame 0
  frame_ = static_cast<int16_t>(normalised);
  angle_ = frame_ * kFrameAngle;
  modified_ = true;
  // Only the surface turns with the frame, so only xyz mode redraws.
  if (graph_mode_ == xyz) Invalidate();
}

void CGraphCtrl::SetFunc3D(uintptr_t address) {
  // A zero address falls back to the built-in surface rather than calling nowhere.
  if (address == 0) address = SurfaceAddress(&KivGraphDemoSurface);
  // Setting the same address again skips the recalculation and redraw.
  if (address == func3d_) return;
  func3d_ = address;
  SetRecalc(true);
  Invalidate();
}

void CGraphCtrl::SetAxis(bool axis) {
  if (axis == axis_) return;
  axis_ = axis;
  Invalidate();
  modified_ = true;
}

void CGraphCtrl::SetShadow(bool shadow) {
  if (shadow == shadow_) return;
  shadow_ = shadow;
  // Cached frames were drawn with the old shadow setting, so they are dropped before the redraw.
  ClearFrameCache();
  Invalidate();
  modified_ = true;
}

void CGraphCtrl::SetBackColor(int32_t colour) {
  back_color_ = colour;
  // Clearing have_back_brush_ makes the brush be built again from the new colour.
  have_back_brush_ = false;
  modified_ = true;
  Invalidate();
}

void CGraphCtrl::SetForeColor(int32_t colour) {
  fore_color_ = colour;
  modified_ = true;
  Invalidate();
}

void CGraphCtrl::SetFont(const QFont& font) {
  font_ = font;
  modified_ = true;
  // The font is used for the xy labels, so only that mode recalculates and redraws.
  if (graph_mode_ == xy) {
    SetRecalc(true);
    Invalidate();
  }
}

// Forces a full recalculation and redraw even when no property changed.
void CGraphCtrl::Refresh() {
  SetRecalc(true);
  Invalidate();
}

// ---- Function list ----------------------------------------------------------------------

CFunction* CGraphCtrl::FindFunction(int32_t index) const {
  // Linear search; the first function with that host index, or null when none has it.
  for (const auto& function : functions_) {
    if (function->Index() == index) return function.get();
  }
  return nullptr;
}

// The indexes in list order, which is the drawing order.
std::vector<int32_t> CGraphCtrl::FunctionOrder() const {
  std::vector<int32_t> order;
  for (const auto& function : functions_) order.push_back(function->Index());
  return order;
}

void CGraphCtrl::SetFunc2D(int32_t index, uintptr_t address) {
  // Negative indexes are refused, and an index already held by a point graph is left alone: an
  // index keeps its kind.
  if (index < 0) return;
  CGraph2D* target = nullptr;
  if (CFunction* found = FindFunction(index)) {
    target = dynamic_cast<CGraph2D*>(found);
    if (!target) return;
  } else {
    // A failed allocation leaves the list unchanged.
    try {
      functions_.push_back(std::make_unique<CGraph2D>(index));
    } catch (const std::bad_alloc&) {
      return;
    }
    target = static_cast<CGraph2D*>(functions_.back().get());
  }
  // 0 stands for the built-in zero curve, so a new curve set to 0 already matches and needs no
  // redraw.
  const uintptr_t wanted = address != 0 ? address : CurveAddress(&KivGraphZeroCurve);
  if (target->Address() == wanted) return;
  target->SetAddress(wanted);
  SetRecalc(true);
  Invalidate();
}

bool CGraphCtrl::Set2DPoint(double x, double y, int32_t point, int32_t point_graph) {
  // Same pattern as SetFunc2D: negative index refused, an index held by a curve is refused, a
  // missing one creates an empty point graph.
  if (point_graph < 0) return false;
  CPointGraph* target = nullptr;
  if (CFunction* found = FindFunction(point_graph)) {
    target = dynamic_cast<CPointGraph*>(found);
    if (!target) return false;
  } else {
    try {
      functions_.push_back(std::make_unique<CPointGraph>(point_graph));
    } catch (const std::bad_alloc&) {
      return false;
    }
    target = static_cast<CPointGraph*>(functions_.back().get());
  }
  // A newly created graph stays in the list even when SetPoint refuses the point; only a point
  // that was set recalculates and redraws.
  if (!target->SetPoint(&x, &y, point)) return false;
  SetRecalc(true);
  Invalidate();
  return true;
}

bool CGraphCtrl::ClearFunction(int32_t index) {
  // Each function ahead of the one removed is taken off the head and put back at the tail
  // once the rest has been searched, so they end up behind the others in reverse order; a
  // search that finds nothing reverses the whole list. The list order is the drawing order.
  const size_t count = functions_.size();
  // found stays at count when no function has the index.
  size_t found = count;
  for (size_t i = 0; i < count; ++i) {
    if (functions_[i]->Index() == index) {
      found = i;
      break;
    }
  }
  std::vector<std::unique_ptr<CFunction>> reordered;
  reordered.reserve(count);
  // E.g. functions A, B, C, D with C removed become D, B, A: D first, then B and A in reverse.
  // Removing an index that is absent from A, B gives B, A.
  for (size_t i = found + 1; i < count; ++i) reordered.push_back(std::move(functions_[i]));
  for (size_t i = found; i-- > 0;) reordered.push_back(std::move(functions_[i]));
  functions_ = std::move(reordered);  // the removed function (if any) is deleted here
  return found < count;
}

bool CGraphCtrl::ComputeError(int32_t index1, int32_t index2, double* average,
                              double* peak) const {
  // The error is defined only between 2-D functions, over [xmin, xmax].
  if (graph_mode_ == xyz) return false;
  const CFunction* f1 = FindFunction(index1);
  const CFunction* f2 = FindFunction(index2);
  if (!f1 || !f2) return false;
  // A function compared with itself is exactly 0 without sampling.
  if (index1 == index2) {
    *average = 0.0;
    *peak = 0.0;
    return true;
  }
  const double range = xmax_ - xmin_;
  // A zero-width range would divide by zero.
  if (range == 0.0) return false;
  constexpr int kSamples = 100;
  constexpr double kSampleStep = 0.010101010101010102;  // 1/99
  double sum = 0.0;
  double largest = 0.0;
  double x = xmin_;
  // 100 samples at xmin + k·range/99 cover both ends, each difference divided by the range width.
  // The sum of 100 errors equals 100 times their mean, the same percent scale as peak: range 2
  // with a constant difference of 0.5 gives e = 0.25, average 25 and peak 25.
  for (int k = 0; k < kSamples; ++k) {
    const double e = std::fabs(f2->Evaluate(&x) - f1->Evaluate(&x)) / range;
    sum += e;
    if (k == 0 || e > largest) largest = e;
    x += range * kSampleStep;
  }
  *average = sum;
  *peak = 100.0 * largest;
  return true;
}

// ---- Dispatch ---------------------------------------------------------------------------

namespace {

enum class Member { Property, Method };

// What a dispatch id offers: a get, a put, or a method.
struct MemberInfo {
  int32_t dispid;
  Member kind;
  bool get;
  bool put;
};

// Every dispatch id with its kind and whether get and put are allowed; Invoke refuses anything
// this table does not allow before it reaches the switches.
constexpr MemberInfo kMembers[] = {
    {kDispGraphMode, Member::Property, true, true},
    {kDispPickX, Member::Property, true, false},
    {kDispPickY, Member::Property, true, false},
    {kDispPickZ, Member::Property, true, false},
    {kDispUnitsX, Member::Property, true, true},
    {kDispUnitsY, Member::Property, true, true},
    {kDispUnitsZ, Member::Property, true, true},
    {kDispXmin, Member::Property, true, true},
    {kDispXmax, Member::Property, true, true},
    {kDispYmin, Member::Property, true, true},
    {kDispYmax, Member::Property, true, true},
    {kDispRotation, Member::Property, true, true},
    {kDispFrame, Member::Property, true, true},
    {kDispFunc3D, Member::Property, false, true},
    {kDispAxis, Member::Property, true, true},
    {kDispFrames, Member::Property, true, true},
    {kDispShadow, Member::Property, true, true},
    {kDispSet2DPoint, Member::Method, false, false},
    {kDispGetError, Member::Method, false, false},
    {kDispClearFunction, Member::Method, false, false},
    {kDispFunc2D, Member::Property, false, true},
    {kDispFunctionColor, Member::Property, true, false},
    {kDispRefresh, Member::Method, false, false},
    {kDispAboutBox, Member::Method, false, false},
    {kDispReadyState, Member::Property, true, false},
    {kDispBackColor, Member::Property, true, true},
    {kDispCaption, Member::Property, true, true},
    {kDispEnabled, Member::Property, true, true},
    {kDispFont, Member::Property, true, true},
    {kDispForeColor, Member::Property, true, true},
};

const MemberInfo* FindMember(int32_t dispid) {
  for (const MemberInfo& member : kMembers) {
    if (member.dispid == dispid) return &member;
  }
  return nullptr;
}

// The number of arguments a get or put takes: indexed properties take their index first.
size_t IndexCount(int32_t dispid) {
  // Func2D and FunctionColor take the function index as their first argument; a put carries the
  // value after it.
  return dispid == kDispFunc2D || dispid == kDispFunctionColor ? 1 : 0;
}

}  // namespace

InvokeResult CGraphCtrl::Invoke(int32_t dispid, InvokeKind kind, const std::vector<Variant>& args,
                                Variant* result) {
  // Unknown ids fail first; a null result pointer is swapped for a local so every case can assign
  // unconditionally.
  const MemberInfo* member = FindMember(dispid);
  if (!member) return InvokeResult::UnknownName;
  Variant ignored;
  if (!result) result = &ignored;

  if (member->kind == Member::Method) {
    // A method called as a property is NotSupported, as is a property called as a method further
    // down.
    if (kind != InvokeKind::Method) return InvokeResult::NotSupported;
    switch (dispid) {
      case kDispSet2DPoint: {
        // Arguments are x, y, point number and graph index; the result is Set2DPoint's bool.
        if (args.size() != 4) return InvokeResult::BadArgCount;
        double x = 0, y = 0;
        int32_t point = 0, graph = 0;
        if (!ToDouble(args[0], &x) || !ToDouble(args[1], &y) || !ToInt32(args[2], &point) ||
            !ToInt32(args[3], &graph)) {
          return InvokeResult::TypeMismatch;
        }
        *result = Set2DPoint(x, y, point, graph);
        return InvokeResult::Ok;
      }
      case kDispGetError: {
        if (args.size() != 4) return InvokeResult::BadArgCount;
        int32_t index1 = 0, index2 = 0;
        // The last two arguments are addresses of the caller's doubles for average and peak; zero
        // addresses are refused, and the doubles are written only when ComputeError succeeds,
        // while the bool result always reports it.
        const Pointer* average = std::get_if<Pointer>(&args[2]);
        const Pointer* peak = std::get_if<Pointer>(&args[3]);
        if (!ToInt32(args[0], &index1) || !ToInt32(args[1], &index2) || !average || !peak ||
            average->value == 0 || peak->value == 0) {
          return InvokeResult::TypeMismatch;
        }
        double avg = 0.0, pk = 0.0;
        const bool ok = ComputeError(index1, index2, &avg, &pk);
        if (ok) {
          *reinterpret_cast<double*>(average->value) = avg;
          *reinterpret_cast<double*>(peak->value) = pk;
        }
        *result = ok;
        return InvokeResult::Ok;
      }
      case kDispClearFunction: {
        if (args.size() != 1) return InvokeResult::BadArgCount;
        int32_t index = 0;
        if (!ToInt32(args[0], &index)) return InvokeResult::TypeMismatch;
        *result = ClearFunction(index);
        return InvokeResult::Ok;
      }
      case kDispRefresh:
        if (!args.empty()) return InvokeResult::BadArgCount;
        Refresh();
        *result = Variant{};
        return InvokeResult::Ok;
      case kDispAboutBox: {
        if (!args.empty()) return InvokeResult::BadArgCount;
        // A modal dialog parented to the control window; exec blocks until OK, and the labels,
        // layouts and buttons created on it go with it.
        QDialog dialog(window_.data());
        dialog.setWindowTitle(QStringLiteral("About Graph Control"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(&dialog);
        // The 16 by 15 toolbox picture is shown at exactly twice its size.
        icon->setPixmap(QPixmap::fromImage(LoadBitmap(kBitmapToolbox).scaled(32, 30)));
        row->addWidget(icon);
        row->addWidget(new QLabel(QStringLiteral("Graph Control, Version 1.0"), &dialog));
        layout->addLayout(row);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        layout->addWidget(buttons);
        dialog.exec();
        *result = Variant{};
        return InvokeResult::Ok;
      }
      default:
        return InvokeResult::UnknownName;
    }
  }

  if (kind == InvokeKind::Method) return InvokeResult::NotSupported;
  const size_t indexes = IndexCount(dispid);

  if (kind == InvokeKind::PropertyGet) {
    if (!member->get) return InvokeResult::NotSupported;
    // A get of a plain property takes no arguments; FunctionColor takes its index.
    if (args.size() != indexes) return InvokeResult::BadArgCount;
    switch (dispid) {
      case kDispGraphMode: *result = int32_t{graph_mode_}; break;
      case kDispPickX: *result = pick_x_; break;
      case kDispPickY: *result = pick_y_; break;
      case kDispPickZ: *result = pick_z_; break;
      case kDispUnitsX: *result = units_[0]; break;
      case kDispUnitsY: *result = units_[1]; break;
      case kDispUnitsZ: *result = units_[2]; break;
      case kDispXmin: *result = xmin_; break;
      case kDispXmax: *result = xmax_; break;
      case kDispYmin: *result = ymin_; break;
      case kDispYmax: *result = ymax_; break;
      case kDispRotation: *result = int32_t{rotation_}; break;
      case kDispFrame: *result = int32_t{frame_}; break;
      case kDispAxis: *result = axis_; break;
      case kDispFrames: *result = int32_t{kFrames}; break;
      case kDispShadow: *result = shadow_; break;
      case kDispFunctionColor: {
        int32_t index = 0;
        if (!ToInt32(args[0], &index)) return InvokeResult::TypeMismatch;
        *result = FunctionColor(index);
        break;
      }
      case kDispReadyState: *result = kReadyStateLoading; break;
      case kDispBackColor: *result = back_color_; break;
      case kDispForeColor: *result = fore_color_; break;
      case kDispCaption: *result = caption_; break;
      case kDispEnabled: *result = enabled_; break;
      // The font goes out as QFont's description string converted to bytes, the form the put and
      // the property bag accept.
      case kDispFont: *result = ToText(font_.toString()); break;
      default: return InvokeResult::NotSupported;
    }
    return InvokeResult::Ok;
  }

  // Property put.
  if (!member->put) return InvokeResult::NotSupported;
  // A put takes its indexes, then the value as the last argument.
  if (args.size() != indexes + 1) return InvokeResult::BadArgCount;
  const Variant& value = args[indexes];
  switch (dispid) {
    case kDispGraphMode:
    case kDispRotation:
    case kDispFrame: {
      int16_t v = 0;
      // Mode, rotation and frame are 16-bit, so a value outside the int16 range is a type mismatch
      // before any setter sees it.
      if (!ToInt16(value, &v)) return InvokeResult::TypeMismatch;
      if (dispid == kDispGraphMode) SetGraphMode(v);
      if (dispid == kDispRotation) SetRotation(v);
      if (dispid == kDispFrame) SetFrame(v);
      break;
    }
    case kDispUnitsX:
    case kDispUnitsY:
    case kDispUnitsZ: {
      const std::string* text = std::get_if<std::string>(&value);
      if (!text) return InvokeResult::TypeMismatch;
      // dispid - kDispUnitsX gives the axis number; SetUnits itself ignores anything outside 0 to
      // 2.
      SetUnits(dispid - kDispUnitsX, *text);
      break;
    }
    case kDispXmin:
    case kDispXmax:
    case kDispYmin:
    case kDispYmax: {
      double v = 0;
      if (!ToDouble(value, &v)) return InvokeResult::TypeMismatch;
      if (dispid == kDispXmin) SetXmin(v);
      if (dispid == kDispXmax) SetXmax(v);
      if (dispid == kDispYmin) SetYmin(v);
      if (dispid == kDispYmax) SetYmax(v);
      break;
    }
    case kDispFunc3D: {
      const Pointer* address = std::get_if<Pointer>(&value);
      if (!address) return InvokeResult::TypeMismatch;
      SetFunc3D(address->value);
      break;
    }
    case kDispAxis:
    case kDispShadow: {
      bool v = false;
      if (!ToBool(value, &v)) return InvokeResult::TypeMismatch;
      if (dispid == kDispAxis) SetAxis(v);
      if (dispid == kDispShadow) SetShadow(v);
      break;
    }
    case kDispFrames: {
      int32_t v = 0;
      // The value must still convert to an integer, or the put is a type mismatch.
      if (!ToInt32(value, &v)) return InvokeResult::TypeMismatch;
      modified_ = true;  // the number of frames is fixed; only the modified flag changes
      break;
    }
    case kDispFunc2D: {
      int16_t index = 0;
      const Pointer* address = std::get_if<Pointer>(&value);
      // The index must fit in 16 bits and the value must be an address; both are checked before
      // SetFunc2D.
      if (!ToInt16(args[0], &index) || !address) return InvokeResult::TypeMismatch;
      SetFunc2D(index, address->value);
      break;
    }
    case kDispBackColor:
    case kDispForeColor: {
      int32_t v = 0;
      if (!ToInt32(value, &v)) return InvokeResult::TypeMismatch;
      if (dispid == kDispBackColor) SetBackColor(v);
      if (dispid == kDispForeColor) SetForeColor(v);
      break;
    }
    case kDispCaption: {
      const std::string* text = std::get_if<std::string>(&value);
      if (!text) return InvokeResult::TypeMismatch;
      // There is no change test here: every caption put marks the control modified and redraws.
      caption_ = *text;
      modified_ = true;
      Invalidate();
      break;
    }
    case kDispEnabled: {
      bool v = false;
      if (!ToBool(value, &v)) return InvokeResult::TypeMismatch;
      enabled_ = v;
      // The window follows the property, so a disabled control receives no mouse or key input.
      if (window_) window_->setEnabled(v);
      modified_ = true;
      break;
    }
    case kDispFont: {
      // Fonts cross the boundary as their description text (family, size, weight, ...).
      const std::string* text = std::get_if<std::string>(&value);
      QFont font;
      // Text that QFont cannot parse is a type mismatch and leaves the font unchanged.
      if (!text || !font.fromString(FromText(*text))) return InvokeResult::TypeMismatch;
      SetFont(font);
      break;
    }
    default:
      return InvokeResult::NotSupported;
  }
  return InvokeResult::Ok;
}

// ---- Persistence ------------------------------------------------------------------------

namespace {

constexpr char kKeyBackColor[] = "BackColor";
constexpr char kKeyForeColor[] = "ForeColor";
constexpr char kKeyCaption[] = "Caption";
constexpr char kKeyEnabled[] = "Enabled";
constexpr char kKeyFont[] = "Font";
constexpr char kKeyUnits[3][7] = {"UnitsX", "UnitsY", "UnitsZ"};

// Null when the key is missing or holds another type, so a wrongly typed value reads as missing.
template <typename T>
const T* Stored(const PropertyBag& bag, const char* key) {
  auto it = bag.values.find(key);
  return it == bag.values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

void CGraphCtrl::SaveProperties(PropertyBag& bag) const {
  // Stamping the current version lets LoadProperties read the control's own keys back; the 2-D
  // functions, Func3D and frame are not written.
  bag.version = kGraphPropertyVersion;
  bag.values[kKeyBackColor] = back_color_;
  bag.values[kKeyForeColor] = fore_color_;
  bag.values[kKeyCaption] = caption_;
  bag.values[kKeyEnabled] = enabled_;
  bag.values[kKeyFont] = ToText(font_.toString());
  bag.values["GraphMode"] = int32_t{graph_mode_};
  bag.values["Rotation"] = int32_t{rotation_};
  for (int axis = 0; axis < 3; ++axis) bag.values[kKeyUnits[axis]] = units_[axis];
  bag.values["Xmin"] = xmin_;
  bag.values["Xmax"] = xmax_;
  bag.values["Ymin"] = ymin_;
  bag.values["Ymax"] = ymax_;
  bag.values["AxisMode"] = axis_;
  bag.values["Shadows"] = shadow_;
}

void CGraphCtrl::LoadProperties(const PropertyBag& bag) {
  // Stock properties first. A value that is missing or of the wrong kind keeps what the
  // control has.
  if (const int32_t* v = Stored<int32_t>(bag, kKeyBackColor)) {
    back_color_ = *v;
    have_back_brush_ = false;
  }
  if (const int32_t* v = Stored<int32_t>(bag, kKeyForeColor)) fore_color_ = *v;
  if (const std::string* v = Stored<std::string>(bag, kKeyCaption)) caption_ = *v;
  if (const bool* v = Stored<bool>(bag, kKeyEnabled)) {
    enabled_ = *v;
    if (window_) window_->setEnabled(enabled_);
  }
  if (const std::string* v = Stored<std::string>(bag, kKeyFont)) {
    QFont font;
    if (font.fromString(FromText(*v))) font_ = font;
  }

  // Bags older than kGraphPropertyVersion hold only stock properties; the control's own keep their
  // current values.
  if (bag.version >= kGraphPropertyVersion) {
    // Values a setter would refuse (a mode or rotation out of range, a range that is not a
    // number) keep the present ones, so a damaged file cannot put the control in a state
    // it cannot draw.
    if (const int32_t* v = Stored<int32_t>(bag, "GraphMode")) {
      if (*v == xy || *v == xyz) graph_mode_ = static_cast<int16_t>(*v);
    }
    if (const int32_t* v = Stored<int32_t>(bag, "Rotation")) {
      if (*v >= None && *v <= Right) rotation_ = static_cast<int16_t>(*v);
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (const std::string* v = Stored<std::string>(bag, kKeyUnits[axis])) units_[axis] = *v;
    }
    auto load_double = [&bag](const char* key, double* target) {
      if (const double* v = Stored<double>(bag, key)) {
        if (std::isfinite(*v)) *target = *v;
      }
    };
    load_double("Xmin", &xmin_);
    load_double("Xmax", &xmax_);
    load_double("Ymin", &ymin_);
    load_double("Ymax", &ymax_);
    if (const bool* v = Stored<bool>(bag, "AxisMode")) axis_ = *v;
    if (const bool* v = Stored<bool>(bag, "Shadows")) {
      // Cached frames depend on the shadow setting, so they are dropped only on a real change.
      if (*v != shadow_) ClearFrameCache();
      shadow_ = *v;
    }
  }
  // Loading always ends with a full recalculation and redraw, even when the bag held nothing
  // usable.
  SetRecalc(true);
  Invalidate();
}

void CGraphCtrl::ResetProperties() {
  // Only the stock properties have defaults; the control's own keep their values.
  back_color_ = kDefaultBackColor;
  have_back_brush_ = false;
  fore_color_ = kDefaultForeColor;
  caption_.clear();
  enabled_ = true;
  if (window_) window_->setEnabled(true);
  font_ = QFont();
  Invalidate();
}

// ---- Window messages --------------------------------------------------------------------

void CGraphCtrl::OnDraw(QImage& dc, const GdiRect& bounds) {
  if (save_under_.isNull()) save_under_ = QImage(8, 8, QImage::Format_RGB32);
  // A fresh draw covers any marker left on the canvas, so the flag restarts false before the
  // marker is drawn again.
  marker_on_canvas_ = false;
  if (graph_mode_ == xy) {
    Draw2D(dc, bounds);
    DrawLabels(dc);
  } else if (graph_mode_ == xyz) {
    RenderSurface(dc, bounds);
    if (axis_) DrawAxes3D(dc);
  }
  // The marker is drawn last, over the finished picture.
  if (pick_index_ >= 0) DrawPickMarker(dc, false);
}

void CGraphCtrl::OnTimer() {
  if (pick_index_ >= 0) {
    // The phase steps by 40 modulo 512 and green falls then rises: phase 40 gives 216, phase 280
    // gives 24, so the marker swings between yellow and red.
    blink_phase_ = (blink_phase_ + 40) & 511;
    const int green = blink_phase_ < 256 ? (256 - blink_phase_) & 255 : blink_phase_ - 256;
    marker_color_ = QColor(255, green, 0);
    // The blink is drawn onto the cached canvas only while it is current; otherwise the next paint
    // draws the marker in the new colour.
    if (QImage* canvas = WindowCanvas()) {
      DrawPickMarker(*canvas, true);
      WindowChanged();
    }
  }
  // Left advances one frame per tick and Right goes back one; SetFrame wraps at both ends and
  // redraws in xyz mode.
  if (rotation_ == Left) {
    SetFrame(static_cast<int16_t>(frame_ + 1));
  } else if (rotation_ == Right) {
    SetFrame(static_cast<int16_t>(frame_ - 1));
  }
}

void CGraphCtrl::Pick(int x, int y) {
  // The pick draws its marker straight onto the window's picture; when that picture is out
  // of date the coming paint draws the marker instead.
  QImage scratch;
  // With no current canvas the pick still runs on a scratch image of the window's size, at least 1
  // by 1, so the pick values update; the marker drawn there is thrown away.
  QImage* canvas = WindowCanvas();
  if (!canvas) {
    scratch = QImage(std::max(1, window_ ? window_->width() : 1),
                     std::max(1, window_ ? window_->height() : 1), QImage::Format_RGB32);
    canvas = &scratch;
  }
  if (graph_mode_ == xy) {
    Pick2D(*canvas, x, y);
  } else if (graph_mode_ == xyz) {
    Pick3D(*canvas, x, y);
  }
  if (canvas == &scratch) {
    marker_on_canvas_ = false;
  } else {
    WindowChanged();
  }
}

void CGraphCtrl::OnLButtonDown(int x, int y) {
  // A click outside the current mode's plot area neither picks nor starts tracking.
  const PixelArea& area = graph_mode_ == xyz ? area_3d_ : area_2d_;
  if (!area.Contains(x, y)) return;
  tracking_ = true;
  Pick(x, y);
  // The host is told of every pick: on the click and on each move while tracking.
  Fire(kEventPickpointSelected);
}

void CGraphCtrl::OnMouseMove(int x, int y) {
  if (!tracking_) return;
  const PixelArea& area = graph_mode_ == xyz ? area_3d_ : area_2d_;
  // Leaving the plot area while dragging ends tracking; coming back needs a new click.
  if (!area.Contains(x, y)) {
    tracking_ = false;
    return;
  }
  Pick(x, y);
  Fire(kEventPickpointSelected);
}

void CGraphCtrl::OnLButtonUp() { tracking_ = false; }

void CGraphCtrl::OnKeyDown(int key) {
  if (key != Qt::Key_F1) return;
  // The help file lives in the program folder with the program's other shipped files (the
  // build's program folder, or share/kiv/ of an installation).
  const QString folder = QFile::decodeName(ProgramFolder().c_str());
  // The help page opens with the desktop's handler; a failure to open is ignored.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).filePath("Graph.html")));
}

}  // namespace kiv::graph

extern "C" kiv::controls::Control* KivCreateControl(const char* clsid, QWidget* parent) {
  if (!clsid) return nullptr;
  // The class id is compared without regard to letter case; any other id, or none, gives null.
  if (QString::fromLatin1(clsid).compare(QLatin1String(kiv::graph::kGraphClsid),
                                         Qt::CaseInsensitive) != 0) {
    return nullptr;
  }
  return new kiv::graph::CGraphCtrl(parent);
}
