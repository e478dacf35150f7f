#pragma once
// CGraphCtrl: the graph control. In graph mode 0 (xy) it plots the host's curves and point
// graphs over [Xmin, Xmax] with an automatic y scale and lets the user pick a point on a
// curve; in mode 1 (xyz) it shows the host's surface z = f(x, y) as a rotating, perspective,
// depth-shaded wire surface with optional shadow and axes, and picks the nearest grid point.
// The host drives it by dispatch id through kiv::controls::Control and hears
// PickpointSelected through its event sink.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/controls/control_plugin.h"
#include "graph/function.h"
#include "graph/graph_dispids.h"

class QWidget;

namespace kiv::graph {

class GraphWindow;

// A rectangle as the drawing code works with it: right and bottom are one past the last
// pixel for the control's bounds, inclusive for the plot rectangle (as each use says).
struct GdiRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const GdiRect&) const = default;
};

// The plot rectangle (inclusive edges) with its sizes and halves.
struct PlotRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  int width = 0;
  int height = 0;
  int half_width = 0;
  int half_height = 0;
  bool Contains(QPoint p) const {
    return left <= p.x() && p.x() <= right && top <= p.y() && p.y() <= bottom;
  }
  bool IsEmpty() const { return right < left || bottom < top; }
};

// A mouse-sensitive area: left <= x < left + width, top <= y < top + height.
struct PixelArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool Contains(int x, int y) const {
    return left <= x && x < left + width && top <= y && y < top + height;
  }
};

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

class CGraphCtrl : public kiv::controls::Control {
 public:
  static constexpr int kFrames = 160;
  static constexpr double kFrameAngle = 0.039269908169875;  // radians per frame
  static constexpr int kGridSide = 29;
  static constexpr int kGridPoints = kGridSide * kGridSide;
  static constexpr int kTimerPeriodMs = 50;
  static constexpr int32_t kReadyStateLoading = 1;
  // Stock colours a new control starts with (system colours: button face, button text).
  static constexpr int32_t kDefaultBackColor = static_cast<int32_t>(0x8000000F);
  static constexpr int32_t kDefaultForeColor = static_cast<int32_t>(0x80000012);

  explicit CGraphCtrl(QWidget* parent);
  ~CGraphCtrl() override;
  CGraphCtrl(const CGraphCtrl&) = delete;
  CGraphCtrl& operator=(const CGraphCtrl&) = delete;

  // kiv::controls::Control
  kiv::controls::InvokeResult Invoke(int32_t dispid, kiv::controls::InvokeKind kind,
                                     const std::vector<kiv::controls::Variant>& args,
                                     kiv::controls::Variant* result) override;
  void SetEventSink(kiv::controls::ControlEventSink* sink) override { sink_ = sink; }
  QWidget* Widget() override;
  void SaveProperties(kiv::controls::PropertyBag& bag) const override;
  void LoadProperties(const kiv::controls::PropertyBag& bag) override;
  void ResetProperties() override;

  // Window messages; the control's window forwards them, tests may call them directly.
  // OnDraw paints the whole control into dc within bounds (right and bottom exclusive).
  void OnDraw(QImage& dc, const GdiRect& bounds);
  void OnTimer();
  void OnLButtonDown(int x, int y);
  void OnMouseMove(int x, int y);
  void OnLButtonUp();
  void OnKeyDown(int key);

  // Property setters with the effects of their dispatch entries.
  void SetGraphMode(int16_t mode);
  void SetUnits(int axis, const std::string& title);  // axis 0 x, 1 y, 2 z
  void SetXmin(double value);
  void SetXmax(double value);
  void SetYmin(double value);
  void SetYmax(double value);
  void SetRotation(int16_t rotation);
  void SetFrame(int16_t frame);
  void SetFunc3D(uintptr_t address);
  void SetAxis(bool axis);
  void SetShadow(bool shadow);
  void SetBackColor(int32_t colour);
  void SetForeColor(int32_t colour);
  void SetFont(const QFont& font);
  void Refresh();

  // Operations on the function list.
  CFunction* FindFunction(int32_t index) const;
  void SetFunc2D(int32_t index, uintptr_t address);
  bool Set2DPoint(double x, double y, int32_t point, int32_t point_graph);
  bool ClearFunction(int32_t index);
  bool ComputeError(int32_t index1, int32_t index2, double* average, double* peak) const;
  // The indexes of the list in drawing order.
  std::vector<int32_t> FunctionOrder() const;

  // Sets (true) or clears (false) the recalculation flag; setting it forgets the pick.
  void SetRecalc(bool recalc);

  // State, for the host's wrapper and for tests.
  int16_t GraphMode() const { return graph_mode_; }
  int32_t PickIndex() const { return pick_index_; }
  const std::string& PickX() const { return pick_x_; }
  const std::string& PickY() const { return pick_y_; }
  const std::string& PickZ() const { return pick_z_; }
  bool RecalcPending() const { return recalc_; }
  const std::string& Units(int axis) const { return units_[axis]; }
  double Xmin() const { return xmin_; }
  double Xmax() const { return xmax_; }
  double Ymin() const { return ymin_; }
  double Ymax() const { return ymax_; }
  int16_t Rotation() const { return rotation_; }
  int16_t Frame() const { return frame_; }
  double Angle() const { return angle_; }
  bool Axis() const { return axis_; }
  bool Shadow() const { return shadow_; }
  int32_t BackColor() const { return back_color_; }
  int32_t ForeColor() const { return fore_color_; }
  const QFont& Font() const { return font_; }
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified) { modified_ = modified; }
  QColor MarkerColor() const { return marker_color_; }
  int BlinkPhase() const { return blink_phase_; }

  // 2-D geometry of the last layout.
  const PlotRect& Plot() const { return plot_; }
  const PixelArea& BitmapArea() const { return area_2d_; }
  const PixelArea& DrawingArea() const { return area_3d_; }
  double XScale() const { return x_scale_; }
  double YScale() const { return y_scale_; }
  QPoint DataToPixel(double x, double y) const;

  // 3-D: the sample grid (cube coordinates after sampling), the camera of the current frame
  // and the projection of a cube point with it.
  void SampleSurface();
  const Vec3& GridPoint(int n) const { return grid_[n]; }
  Vec3 DenormalisePoint(const Vec3& cube) const;
  void SetCamera(double x, double y, double z);
  Vec3 Camera() const { return camera_; }
  QPoint ProjectPoint(double x, double y, double z) const;
  // Finds (or takes from the frame's cache) the camera distance at which the whole grid
  // fits the plot rectangle. False when no distance does (a plot rectangle too small).
  bool FitViewDistance();
  bool FrameDrawn(int frame) const { return frame_drawn_[frame]; }
  double Nearest(int frame) const { return nearest_[frame]; }
  double Farthest(int frame) const { return farthest_[frame]; }

  // The translated colour of an OLE colour value (0x00BBGGRR, or 0x800000nn system colour).
  static QColor TranslateColor(int32_t colour);

  // The colour texts are stored in (Windows-1252) and shown in (Unicode).
  static QString FromText(const std::string& text);
  static std::string ToText(const QString& text);

 private:
  friend class GraphWindow;

  void Invalidate();
  void Fire(int32_t dispid);
  // The window's picture when it is current (drawing straight onto the window); null when a
  // full paint is due anyway.
  QImage* WindowCanvas();
  void WindowChanged();
  void Pick(int x, int y);

  // 2-D drawing (plot2d.cpp).
  void Draw2D(QImage& dc, const GdiRect& bounds);
  void AutoScale();
  void LayoutPlot(const GdiRect& bounds);
  void UpdateScale();
  void PlotCurve(QPainter& dc, const CFunction& f, double x1, double x2, int depth);
  void DrawLabels(QImage& dc);
  void Pick2D(QImage& dc, int mx, int my);
  void DrawPickMarker(QImage& dc, bool blink_only);

  // 3-D drawing (surface3d.cpp).
  void Layout3D(const GdiRect& bounds);
  void RenderSurface(QImage& dc, const GdiRect& bounds);
  void DrawAxes3D(QImage& dc);
  void Pick3D(QImage& dc, int mx, int my);
  void ClearFrameCache();
  double Surface(double x, double y) const;
  Vec3 NormalisePoint(const Vec3& data) const;
  void PlaceCamera(double distance);
  bool AllPointsFit() const;
  void ShadeLine(QImage& bitmap, double fixed, double t1, double t2, bool along_x, bool shadow,
                 int depth);

  QPointer<GraphWindow> window_;
  kiv::controls::ControlEventSink* sink_ = nullptr;
  bool modified_ = false;

  // Stock properties.
  int32_t back_color_ = kDefaultBackColor;
  int32_t fore_color_ = kDefaultForeColor;
  std::string caption_;
  bool enabled_ = true;
  QFont font_;

  // Own state, in the order the control keeps it.
  int16_t graph_mode_ = xy;
  int32_t pick_index_ = -1;
  double picked_x_ = 0.0;
  double picked_y_ = 0.0;
  std::string pick_x_;
  std::string pick_y_;
  std::string pick_z_;
  bool recalc_ = true;
  std::array<std::string, 3> units_{"X-axis", "Y-axis", "Z-axis"};
  bool have_back_brush_ = false;
  QColor back_brush_;
  QImage save_under_;

  // 2-D geometry.
  PixelArea area_2d_;
  PlotRect plot_;
  std::array<std::string, 4> range_texts_;
  std::array<QRect, 6> label_rects_;  // Xmin, Xmax, Ymin, Ymax texts, UnitsX, UnitsY titles
  GdiRect last_bounds_;
  bool laid_out_ = false;

  std::vector<std::unique_ptr<CFunction>> functions_;
  double xmin_ = 0.0;
  double xmax_ = 10.0;
  double ymin_ = 0.0;
  double ymax_ = 10.0;
  double x_scale_ = 1.0;
  double y_scale_ = 1.0;
  bool shadow_ = false;
  uintptr_t func3d_;
  int16_t rotation_ = None;

  // 3-D sample grid, ranges and frame cache.
  std::array<Vec3, kGridPoints> grid_{};
  double sample_x_min_ = 0.0;
  double sample_y_min_ = 0.0;
  double x_range_ = 1.0;
  double y_range_ = 1.0;
  double z_range_ = 1.0;
  double z_min_ = 0.0;
  double z_max_ = 0.0;
  PixelArea area_3d_;
  GdiRect last_bounds_3d_;
  bool laid_out_3d_ = false;
  std::array<double, kFrames> camera_x_{};
  std::array<double, kFrames> camera_y_{};
  std::array<double, kFrames> camera_z_{};
  std::array<double, kFrames> depth_range_{};
  std::array<double, kFrames> nearest_{};
  std::array<double, kFrames> farthest_{};
  Vec3 camera_;
  double camera_distance_ = 1e-8;
  double camera_distance2_ = 1e-8;
  double camera_ground_ = 1e-8;
  std::array<bool, kFrames> frame_drawn_{};
  std::array<QImage, kFrames> frame_cache_;

  int16_t frame_ = 0;
  double angle_ = 0.0;
  int blink_phase_ = 0;
  QColor marker_color_{255, 255, 0};
  QPoint marker_pos_;
  int marker_frame_ = -1;
  // Whether the window's picture shows the marker drawn with the present save-under (a
  // full paint replaces the picture, so the save-under is no longer what lies beneath).
  bool marker_on_canvas_ = false;
  bool axis_ = false;
  bool tracking_ = false;
};

}  // namespace kiv::graph
