// Graph mode 0: curves and point graphs over [Xmin, Xmax] on the grid picture, the y axis
// scaled to the functions' extremes, range labels and titles, picking on a curve, and the
// pick marker shared with the surface view.

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "graph/draw_bitmap.h"
#include "graph/format_double.h"
#include "graph/graph_ctrl.h"

namespace kiv::graph {
namespace {

// Draws the 2-D view. Draw2D fills the bounds with the background colour. When recalc_ is set, or
// the bounds change, it rescales y and lays out the picture. It then draws the grid picture and
// traces each function as a recursively split curve. AutoScale widens ymin_/ymax_ over the
// functions' extremes. LayoutPlot sizes the labels to place the grid area, the plot rectangle and
// six label rectangles, then UpdateScale sets the pixels-per-unit factors that DataToPixel uses.
// DrawLabels paints the labels, and Pick2D snaps a click to the nearest function value.
// DrawPickMarker marks the pick in either view.
constexpr double kSmallestInterval = 1e-8;
// Pixel coordinates are kept well inside int range, so that a host value far off the plot
// (or not a number) maps to a far-away pixel instead of overflowing.
constexpr double kPixelLimit = 1e9;

// Truncation goes toward zero, so -0.7 and 0.7 both give 0. Clamping before the cast keeps it
// defined: 3e12 becomes 1e9.
int TruncPixel(double value) {
  if (std::isnan(value)) return -static_cast<int>(kPixelLimit);
  return static_cast<int>(std::trunc(std::clamp(value, -kPixelLimit, kPixelLimit)));
}

// Diagonal pixels count as touching. PlotCurve stops splitting a segment once its end pixels touch
// this way.
bool Neighbours(QPoint a, QPoint b) {
  return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

// The size of a text as a calculate-only draw from an empty rectangle at (0, 0) gives it.
QSize Measure(const QFontMetrics& metrics, const QString& text) {
  return metrics.boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text).size();
}

}  // namespace

// x grows to the right from plot_.left and y grows upward from plot_.bottom. For example, with
// xmin_ 0, x_scale_ 10 and plot_.left 30, x = 2.5 gives column 55. With a zero scale, every value
// maps to the left or bottom edge.
QPoint CGraphCtrl::DataToPixel(double x, double y) const {
  return QPoint(TruncPixel((x - xmin_) * x_scale_) + plot_.left,
                plot_.bottom - TruncPixel((y - ymin_) * y_scale_));
}

void CGraphCtrl::Draw2D(QImage& dc, const GdiRect& bounds) {
  // The colour is translated once, and the brush is reused while have_back_brush_ stays set.
  if (!have_back_brush_) {
    back_brush_ = TranslateColor(back_color_);
    have_back_brush_ = true;
  }
  {
    QPainter painter(&dc);
    painter.fillRect(QRect(bounds.left, bounds.top, bounds.right - bounds.left,
                           bounds.bottom - bounds.top),
                     back_brush_);
  }
  // A recalc rescales y before the layout, because LayoutPlot formats ymin_/ymax_ into labels and
  // UpdateScale divides by their span. Without a recalc, the layout is redone only on the first
  // draw or for new bounds.
  if (recalc_) {
    AutoScale();
    SetRecalc(false);
    LayoutPlot(bounds);
    last_bounds_ = bounds;
    laid_out_ = true;
  } else if (!laid_out_ || !(bounds == last_bounds_)) {
    LayoutPlot(bounds);
    last_bounds_ = bounds;
    laid_out_ = true;
  }
  QPainter painter(&dc);
  DrawBitmap(painter, kBitmapGrid2D, area_2d_.left, area_2d_.top, area_2d_.width,
             area_2d_.height, kAnchorTopLeft);
  // Each curve takes the colour of its function's index on a 3-pixel round pen, and PlotCurve
  // paints its dots in that pen's colour.
  for (const auto& function : functions_) {
    const QColor colour = TranslateColor(FunctionColor(function->Index()));
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    PlotCurve(painter, *function, xmin_, xmax_, 0);
  }
}

// The first function with finite extremes sets ymin_/ymax_ and later ones widen them. If no
// function qualifies, both keep their previous values.
void CGraphCtrl::AutoScale() {
  bool first = true;
  for (const auto& function : functions_) {
    double low = 0.0;
    double high = 0.0;
    if (!function->GetMinMax(&xmin_, &xmax_, &low, &high)) continue;
    // A function that gives no number cannot scale the axis.
    if (!std::isfinite(low) || !std::isfinite(high)) continue;
    if (first) {
      ymin_ = low;
      ymax_ = high;
      first = false;
    } else {
      ymin_ = std::min(ymin_, low);
      ymax_ = std::max(ymax_, high);
    }
  }
}

// The label sizes set the margins: the left one is the widest y label or y units, the bottom one
// an x label's height plus the x units. The plot rectangle is inset by fixed fractions of the grid
// area (19/143 left, 13/143 right, 9/141 top, 20/141 bottom). For example, a 286-pixel-wide area
// puts plot_.left 38 pixels in and plot_.right 26 pixels from the edge.
void CGraphCtrl::LayoutPlot(const GdiRect& bounds) {
  range_texts_ = {FormatDouble(xmin_, 4), FormatDouble(xmax_, 4), FormatDouble(ymin_, 4),
                  FormatDouble(ymax_, 4)};
  const QFontMetrics metrics(font_);
  QSize range_size[4];
  for (int i = 0; i < 4; ++i) range_size[i] = Measure(metrics, FromText(range_texts_[i]));
  const QSize units_x = Measure(metrics, FromText(units_[0]));
  const QSize units_y = Measure(metrics, FromText(units_[1]));

  const int label_width = std::max({range_size[2].width(), range_size[3].width(), units_y.width()});
  const int label_height = range_size[0].height() + units_x.height();

  area_2d_.left = bounds.left + label_width;
  area_2d_.top = bounds.top;
  area_2d_.width = bounds.right + 1 - area_2d_.left;
  // last_row is the bottom grid row, one row above text_top where the labels begin.
  const int last_row = bounds.bottom - label_height - 1;
  area_2d_.height = last_row - bounds.top + 1;
  const int w = area_2d_.width;
  const int h = area_2d_.height;

  plot_.left = area_2d_.left + 19 * w / 143;
  plot_.top = bounds.top + 9 * h / 141;
  plot_.right = bounds.right - 13 * w / 143;
  plot_.bottom = last_row - 20 * h / 141;
  plot_.width = plot_.right - plot_.left + 1;
  plot_.height = plot_.bottom - plot_.top + 1;
  plot_.half_width = plot_.width / 2;
  plot_.half_height = plot_.height / 2;

  const int text_top = bounds.bottom - label_height;
  // Rectangles 0 and 1 hold xmin and xmax under the plot's ends. Rectangles 2 and 3 hold ymin and
  // ymax against the grid's left edge, centred on plot_.bottom and plot_.top. Rectangle 4 holds
  // the x units centred below the plot, and rectangle 5 the y units centred beside it.
  label_rects_[0] = QRect(QPoint(plot_.left, text_top), range_size[0]);
  label_rects_[1] = QRect(QPoint(plot_.right - range_size[1].width(), text_top), range_size[1]);
  label_rects_[2] = QRect(QPoint(area_2d_.left - range_size[2].width(),
                                 plot_.bottom - range_size[2].height() / 2),
                          range_size[2]);
  label_rects_[3] = QRect(QPoint(area_2d_.left - range_size[3].width(),
                                 plot_.top - range_size[3].height() / 2),
                          range_size[3]);
  label_rects_[4] = QRect(QPoint((plot_.left + plot_.right) / 2 - units_x.width() / 2,
                                 bounds.bottom - units_x.height()),
                          units_x);
  label_rects_[5] = QRect(QPoint(area_2d_.left - units_y.width(),
                                 (plot_.top + plot_.bottom) / 2 - units_y.height() / 2),
                          units_y);
  // The scales depend on both plot_ and the ranges, so they are refreshed after every layout.
  UpdateScale();
}

void CGraphCtrl::UpdateScale() {
  // A zero span gives a zero scale instead of a division by zero, and Pick2D then ignores clicks.
  // For example, a plot 200 pixels wide over 0..4 gives 50 pixels per unit.
  x_scale_ = xmax_ - xmin_ != 0.0 ? plot_.width / (xmax_ - xmin_) : 0.0;
  y_scale_ = ymax_ - ymin_ != 0.0 ? plot_.height / (ymax_ - ymin_) : 0.0;
}

// Draws by bisection. The function is evaluated at both ends and the middle, a dot is painted at
// the middle, and each half is recursed into only while its end pixels don't touch, so steep
// stretches get more samples. depth bounds the recursion.
void CGraphCtrl::PlotCurve(QPainter& dc, const CFunction& f, double x1, double x2, int depth) {
  if (std::fabs(x1 - x2) < kSmallestInterval) return;
  const double xm = (x1 + x2) / 2;
  // Far from zero the interval can stay above the limit while no double lies between its
  // ends; the halving then stops as well.
  if (xm == x1 || xm == x2 || depth > 2000) return;
  const QPoint p1 = DataToPixel(x1, f.Evaluate(&x1));
  const QPoint pm = DataToPixel(xm, f.Evaluate(&xm));
  const QPoint p2 = DataToPixel(x2, f.Evaluate(&x2));
  // The dot a 3-pixel pen paints on a stroke from pm to one pixel above it.
  if (plot_.Contains(pm)) dc.fillRect(pm.x() - 1, pm.y() - 2, 3, 4, dc.pen().color());
  if (!Neighbours(p1, pm)) PlotCurve(dc, f, x1, xm, depth + 1);
  if (!Neighbours(pm, p2)) PlotCurve(dc, f, xm, x2, depth + 1);
}

// Uses the texts and rectangles from the last LayoutPlot. The transparent background mode leaves
// the picture visible around the glyphs, and only the xmin label is left-aligned.
void CGraphCtrl::DrawLabels(QImage& dc) {
  QPainter painter(&dc);
  painter.setFont(font_);
  painter.setPen(TranslateColor(fore_color_));
  painter.setBackgroundMode(Qt::TransparentMode);
  const QString texts[6] = {FromText(range_texts_[0]), FromText(range_texts_[1]),
                            FromText(range_texts_[2]), FromText(range_texts_[3]),
                            FromText(units_[0]),       FromText(units_[1])};
  for (int i = 0; i < 6; ++i) {
    const Qt::Alignment align = (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
    painter.drawText(label_rects_[i], static_cast<int>(align), texts[i]);
  }
}

void CGraphCtrl::Pick2D(QImage& dc, int mx, int my) {
  // With a zero scale no pixel maps back to data, so the previous pick stays as it is.
  if (x_scale_ == 0.0 || y_scale_ == 0.0) return;
  // Limited to the ranges without assuming they are in order.
  auto limit = [](double v, double a, double b) {
    // For example, limit(7, 5, 1) gives 5 and limit(-2, 5, 1) gives 1.
    return std::max(std::min(a, b), std::min(std::max(a, b), v));
  };
  // The click is mapped back through the inverse of DataToPixel, then held inside the plotted
  // ranges.
  const double x = limit((mx - plot_.left) / x_scale_ + xmin_, xmin_, xmax_);
  const double y = limit((plot_.bottom - my) / y_scale_ + ymin_, ymin_, ymax_);
  bool first = true;
  for (const auto& function : functions_) {
    const double v = function->Evaluate(&x);
    // Keeps the value of whichever function lies nearest the clicked height, and on a tie the
    // earlier function wins. With no functions, picked_y_ keeps its old value.
    if (first || std::fabs(v - y) < std::fabs(picked_y_ - y)) picked_y_ = v;
    first = false;
  }
  picked_x_ = x;
  pick_x_ = FormatDouble(picked_x_, 4) + " " + units_[0];
  pick_y_ = FormatDouble(picked_y_, 4) + " " + units_[1];
  pick_z_.clear();
  DrawPickMarker(dc, false);
  // A non-negative index lets the next full marker draw restore the pixels saved under this one.
  pick_index_ = 0;
}

// In xy mode the marker sits on the picked data point. In surface mode it sits on grid point
// pick_index_, projected with the current frame's camera; a bad index or no fitting camera draws
// nothing. A full draw first puts back the 8x8 block saved under the previous marker (only if that
// marker was drawn in the same frame), then saves the block under the new spot. blink_only
// repaints just the dot.
void CGraphCtrl::DrawPickMarker(QImage& dc, bool blink_only) {
  QPoint at;
  if (graph_mode_ == xy) {
    at = DataToPixel(picked_x_, picked_y_);
  } else {
    if (pick_index_ < 0 || pick_index_ >= kGridPoints || !FitViewDistance()) return;
    const Vec3& point = grid_[pick_index_];
    at = ProjectPoint(point.x, point.y, point.z);
  }
  QPainter painter(&dc);
  if (!blink_only) {
    if (marker_on_canvas_ && marker_frame_ == frame_ && pick_index_ >= 0) {
      painter.drawImage(marker_pos_.x() - 4, marker_pos_.y() - 4, save_under_);
    }
    save_under_ = dc.copy(at.x() - 4, at.y() - 4, 8, 8);
    marker_on_canvas_ = true;
  }
  painter.setPen(QPen(marker_color_, 6, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(at, QPoint(at.x(), at.y() - 1));
  marker_pos_ = at;
  marker_frame_ = frame_;
}

}  // namespace kiv::graph
