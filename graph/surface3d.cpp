// Graph mode 1: the host's surface z = f(x, y) sampled on a 29 x 29 grid, mapped into the
// view cube -50..50, seen in perspective from a camera that circles it in 160 frames, its
// lines shaded by distance (near bright, far dark) with an optional floor shadow, composed
// over the panel picture; every frame drawn is kept so a rotation only copies pictures.

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "graph/draw_bitmap.h"
#include "graph/format_double.h"
#include "graph/graph_ctrl.h"

namespace kiv::graph {
namespace {

// Renders the surface view. SampleSurface evaluates the host function on a 29 x 29 grid, finds the
// finite z range and stores each point in cube coordinates. For a frame not yet drawn,
// RenderSurface lays out the panel, and FitViewDistance places the camera so the whole grid
// projects inside the plot rectangle. ShadeLine then traces grid lines onto a black layer, first
// shaded by distance and optionally again as a floor shadow, and the layer is pasted over the
// panel picture. Each drawn frame keeps its picture, camera and depth range, so the axes, picking
// and the pick marker reuse the same projection.
constexpr double kGridStep = 0.03571428571428571;  // 1/28: 29 samples per axis
constexpr double kSmallestInterval = 1e-8;
constexpr double kShadowTurn = 3.14159265359;  // shadows fall away from the camera
constexpr double kPixelLimit = 1e9;
// The camera search halves or doubles its distance; a grid that fits at every distance, or
// a plot rectangle no distance can fit, ends the search after this many steps.
constexpr int kMaxDistanceSteps = 200;
// A grey of 8 in each channel reads the same in either channel order, so it compares directly with
// ColourValue. It also equals the darkest lit grey.
constexpr QRgb kShadowColour = 0x080808;

int TruncPixel(double value) {
  if (std::isnan(value)) return -static_cast<int>(kPixelLimit);
  return static_cast<int>(std::trunc(std::clamp(value, -kPixelLimit, kPixelLimit)));
}

bool Neighbours(QPoint a, QPoint b) {
  return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

// A pixel's colour as 0x00BBGGRR.
uint32_t ColourValue(QRgb pixel) {
  // Red sits in the low byte, so pure blue gives 0xFF0000. Comparisons against equal-channel greys
  // don't depend on this order.
  return static_cast<uint32_t>(qRed(pixel)) | (static_cast<uint32_t>(qGreen(pixel)) << 8) |
         (static_cast<uint32_t>(qBlue(pixel)) << 16);
}

// Maps minimum..minimum+range onto -50..50 and clamps values outside it. For example, with minimum
// 2 and range 4, v = 3 gives -25.
double Cube(double v, double minimum, double range) {
  const double u = (v - minimum) * 100.0 / range - 50.0;
  // A value that is not a number lies on the floor of the cube.
  if (std::isnan(u)) return -50.0;
  return std::clamp(u, -50.0, 50.0);
}

}  // namespace

// func3d_ holds the address set through Func3D, and the call goes directly into the host's
// function.
double CGraphCtrl::Surface(double x, double y) const {
  // The host may write through the pointers; it gets copies.
  double ax = x;
  double ay = y;
  return reinterpret_cast<KivGraphSurfaceFunction>(func3d_)(&ax, &ay);
}

Vec3 CGraphCtrl::NormalisePoint(const Vec3& data) const {
  return Vec3{Cube(data.x, sample_x_min_, x_range_), Cube(data.y, sample_y_min_, y_range_),
              Cube(data.z, z_min_, z_range_)};
}

// Inverts NormalisePoint for unclamped points: cube -50 gives the stored minimum, and 50 gives the
// minimum plus the range.
Vec3 CGraphCtrl::DenormalisePoint(const Vec3& cube) const {
  return Vec3{(cube.x + 50.0) * x_range_ * 0.01 + sample_x_min_,
              (cube.y + 50.0) * y_range_ * 0.01 + sample_y_min_,
              (cube.z + 50.0) * z_range_ * 0.01 + z_min_};
}

// The sampled minimums and spans are stored so that normalising and denormalising match this grid;
// a zero x or y span becomes 1. Points run row by row, y outer and x inner, 1/28 of the span
// apart, so column 28 lands on xmax.
void CGraphCtrl::SampleSurface() {
  x_range_ = xmax_ - xmin_;
  if (x_range_ == 0.0) x_range_ = 1.0;
  y_range_ = ymax_ - ymin_;
  if (y_range_ == 0.0) y_range_ = 1.0;
  sample_x_min_ = xmin_;
  sample_y_min_ = ymin_;
  const double x_step = x_range_ * kGridStep;
  const double y_step = y_range_ * kGridStep;

  // Values that are not finite numbers take no part in the z range.
  bool have_z = false;
  z_min_ = z_max_ = 0.0;
  // The corner sample seeds the z range, so a minimum found later can never also be a new maximum.
  const double first = Surface(xmin_, ymin_);
  if (std::isfinite(first)) {
    z_min_ = z_max_ = first;
    have_z = true;
  }
  for (int row = 0; row < kGridSide; ++row) {
    const double y = ymin_ + row * y_step;
    for (int column = 0; column < kGridSide; ++column) {
      const double x = xmin_ + column * x_step;
      const double z = Surface(x, y);
      grid_[row * kGridSide + column] = Vec3{x, y, z};
      if (!std::isfinite(z)) continue;
      if (!have_z) {
        z_min_ = z_max_ = z;
        have_z = true;
      } else if (z < z_min_) {
        z_min_ = z;
      } else if (z > z_max_) {
        z_max_ = z;
      }
    }
  }
  z_range_ = z_max_ - z_min_;
  // A flat or overflowing span becomes 1 so Cube never divides by zero. A flat surface therefore
  // lies on the cube floor at -50.
  if (z_range_ == 0.0 || !std::isfinite(z_range_)) z_range_ = 1.0;
  for (Vec3& point : grid_) point = NormalisePoint(point);
}

// Uses the same fractional insets as the 2-D layout, but over the whole bounds with no label
// margins. For example, bounds 0..285 across give w 286 and plot_.left 38.
void CGraphCtrl::Layout3D(const GdiRect& bounds) {
  const int w = bounds.right - bounds.left + 1;
  const int v = bounds.bottom - bounds.top;
  plot_.left = bounds.left + 19 * w / 143;
  plot_.top = bounds.top + 9 * v / 141;
  plot_.right = bounds.right - 13 * w / 143;
  plot_.bottom = bounds.bottom - 20 * v / 141 - 1;
  plot_.width = plot_.right - plot_.left + 1;
  plot_.height = plot_.bottom - plot_.top + 1;
  plot_.half_width = plot_.width / 2;
  plot_.half_height = plot_.height / 2;
  area_3d_ = PixelArea{bounds.left, bounds.top, w, v};
  // Frame pictures are made when their frame is first drawn.
  for (QImage& frame : frame_cache_) frame = QImage();
}

// Only the drawn flags are reset; the pictures themselves are not touched here.
void CGraphCtrl::ClearFrameCache() { frame_drawn_.fill(false); }

// Stores the position under the current frame so FitViewDistance can restore it for a drawn frame.
// It also caches the distance from the cube centre and its horizontal part; zeros become 1e-8
// because ProjectPoint divides by them.
void CGraphCtrl::SetCamera(double x, double y, double z) {
  camera_x_[frame_] = x;
  camera_y_[frame_] = y;
  camera_z_[frame_] = z;
  camera_ = Vec3{x, y, z};
  camera_distance2_ = x * x + y * y + z * z;
  camera_distance_ = std::sqrt(camera_distance2_);
  camera_ground_ = std::sqrt(x * x + y * y);
  if (camera_distance_ == 0.0) camera_distance_ = 1e-8;
  if (camera_ground_ == 0.0) camera_ground_ = 1e-8;
}

// The camera sits on the cube's middle plane z = 0, at angle_ around the vertical axis.
void CGraphCtrl::PlaceCamera(double distance) {
  SetCamera(distance * std::cos(angle_), distance * std::sin(angle_), 0.0);
}

// l is the point's sideways offset across the line of sight and h its height. Each is divided by a
// depth term, scaled by five times half the plot width, and placed around the plot centre. For
// example, with the camera at (100, 0, 0) and r 100, the point (0, 10, 0) lands 50 pixels right of
// centre. The m and f adjustments turn a zero divisor into 1.
QPoint CGraphCtrl::ProjectPoint(double x, double y, double z) const {
  const double cx = camera_.x;
  const double cy = camera_.y;
  const double cz = camera_.z;
  const double c = camera_distance_;
  const double g = camera_ground_;
  const double r = plot_.half_width;
  const double e = cx * x + cy * y;
  double f = e + cy * z;
  const double l = (cx * y - cy * x) / g;
  const double h = z * g - e * cz / g;
  double m = f / c;
  if (m == c) m = c - 1;
  const double c2 = camera_distance2_;
  if (f == c2) f = c2 - 1;
  const int px = TruncPixel(r * l * 5 / (c - m)) + plot_.left + plot_.half_width;
  const int py = plot_.top + plot_.half_height - TruncPixel(r * h * 5 / (c2 - f));
  return QPoint(px, py);
}

// True only when every grid point projects inside plot_, and the scan stops at the first miss.
bool CGraphCtrl::AllPointsFit() const {
  for (const Vec3& point : grid_) {
    if (!plot_.Contains(ProjectPoint(point.x, point.y, point.z))) return false;
  }
  return true;
}

// A drawn frame reuses its stored camera, so its cached picture, axes and picks agree. Otherwise
// the search halves the distance from 50 while the grid still fits, then doubles from 200 until it
// fits. It then bisects between the two to within one unit and keeps the outer, fitting end. False
// means an empty plot rectangle or no distance that fits.
bool CGraphCtrl::FitViewDistance() {
  if (frame_drawn_[frame_]) {
    SetCamera(camera_x_[frame_], camera_y_[frame_], camera_z_[frame_]);
    return true;
  }
  if (plot_.IsEmpty()) return false;
  double inner = 50.0;
  PlaceCamera(inner);
  for (int step = 0; step < kMaxDistanceSteps && AllPointsFit(); ++step) {
    inner /= 2;
    PlaceCamera(inner);
  }
  double outer = 200.0;
  PlaceCamera(outer);
  int steps = 0;
  while (!AllPointsFit()) {
    // A plot rectangle too small for the grid at any distance: nothing can be shown.
    if (++steps > kMaxDistanceSteps) return false;
    outer *= 2;
    PlaceCamera(outer);
  }
  while (outer - inner > 1) {
    const double middle = (inner + outer) / 2;
    PlaceCamera(middle);
    if (AllPointsFit()) {
      outer = middle;
    } else {
      inner = middle;
    }
  }
  PlaceCamera(outer);

  // The nearest and farthest squared distances of grid points give ShadeLine its shading range for
  // this frame.
  double nearest = 0.0;
  double farthest = 0.0;
  for (int n = 0; n < kGridPoints; ++n) {
    const Vec3& p = grid_[n];
    const double dx = p.x - camera_.x;
    const double dy = p.y - camera_.y;
    const double dz = p.z - camera_.z;
    const double s = dx * dx + dy * dy + dz * dz;
    if (n == 0 || s < nearest) nearest = s;
    if (n == 0 || s > farthest) farthest = s;
  }
  // When every point is equally far, the tiny span keeps the shading division defined.
  if (farthest == nearest) farthest = nearest + 1e-8;
  nearest_[frame_] = nearest;
  farthest_[frame_] = farthest;
  depth_range_[frame_] = farthest - nearest;
  return true;
}

// Traces one grid line: along_x runs x from t1 to t2 at y = fixed, otherwise y at x = fixed. Like
// PlotCurve, it bisects, marks only the middle pixel of each step, and recurses into halves whose
// end pixels don't touch.
void CGraphCtrl::ShadeLine(QImage& bitmap, double fixed, double t1, double t2, bool along_x,
                           bool shadow, int depth) {
  if (std::fabs(t1 - t2) < kSmallestInterval) return;
  const double tm = (t1 + t2) / 2;
  // No double between the ends (far from zero): the halving stops as well.
  if (tm == t1 || tm == t2 || depth > 2000) return;

  auto cube_point = [&](double t) {
    const double x = along_x ? t : fixed;
    const double y = along_x ? fixed : t;
    Vec3 point = NormalisePoint(Vec3{x, y, Surface(x, y)});
    if (shadow) {
      // The shadow is offset by the point's height above the floor, opposite the camera. For
      // example, cube height 10 gives lift 60, so the shadow lands 60 units from the point's foot
      // at z = -50.
      const double lift = point.z + 50.0;
      point.x += lift * std::cos(angle_ + kShadowTurn);
      point.y += lift * std::sin(angle_ + kShadowTurn);
      point.z = -50.0;
    }
    return point;
  };
  const Vec3 c1 = cube_point(t1);
  const Vec3 c2 = cube_point(t2);
  const Vec3 cm = cube_point(tm);
  const QPoint p1 = ProjectPoint(c1.x, c1.y, c1.z);
  const QPoint p2 = ProjectPoint(c2.x, c2.y, c2.z);
  const QPoint pm = ProjectPoint(cm.x, cm.y, cm.z);

  // valid keeps every pixel read and write inside the layer image.
  if (plot_.Contains(pm) && bitmap.valid(pm)) {
    const QRgb present = bitmap.pixel(pm);
    if (shadow) {
      // Shadows only darken what is still black background.
      if (ColourValue(present) < kShadowColour) bitmap.setPixel(pm, 0xFF000000 | kShadowColour);
    } else {
      const double dx = cm.x - camera_.x;
      const double dy = cm.y - camera_.y;
      const double dz = cm.z - camera_.z;
      const double s = dx * dx + dy * dy + dz * dz;
      int grey;
      if (s < nearest_[frame_]) {
        grey = 255;
      } else if (s > farthest_[frame_]) {
        grey = 8;
      } else {
        // Grey falls linearly from 255 at the nearest squared distance to 8 at the farthest. For
        // example, halfway between gives 255 - 123 = 132.
        grey = 255 - static_cast<int>(std::trunc((s - nearest_[frame_]) * 247 /
                                                 depth_range_[frame_]));
      }
      // Nearer parts are brighter, so the brighter pixel wins.
      if (ColourValue(present) < static_cast<uint32_t>(grey) * 0x010101u) {
        bitmap.setPixel(pm, qRgb(grey, grey, grey));
      }
    }
  }
  if (!Neighbours(p1, pm)) ShadeLine(bitmap, fixed, t1, tm, along_x, shadow, depth + 1);
  if (!Neighbours(pm, p2)) ShadeLine(bitmap, fixed, tm, t2, along_x, shadow, depth + 1);
}

// A recalc, the first draw or new bounds resets the cache and layout, and a recalc also resamples
// the surface. A drawn frame is simply copied. Otherwise the panel and traced lines are composed
// into a frame-sized picture and cached. If no camera distance fits, only the panel is shown and
// the frame stays undrawn.
void CGraphCtrl::RenderSurface(QImage& dc, const GdiRect& bounds) {
  if (recalc_ || !laid_out_3d_ || !(bounds == last_bounds_3d_)) {
    ClearFrameCache();
    Layout3D(bounds);
    last_bounds_3d_ = bounds;
    laid_out_3d_ = true;
    // The 2-D layout must be redone when the mode changes back.
    laid_out_ = false;
    if (recalc_) {
      SampleSurface();
      SetRecalc(false);
    }
  }
  const int w = area_3d_.width;
  const int v = area_3d_.height;
  if (w <= 0 || v <= 0) return;
  QPainter screen(&dc);
  if (frame_drawn_[frame_]) {
    screen.drawImage(area_3d_.left, area_3d_.top, frame_cache_[frame_]);
    return;
  }

  QImage target;
  if (frame_cache_[frame_].size() == QSize(w, v)) {
    target = frame_cache_[frame_];
  } else {
    target = QImage(w, v, QImage::Format_RGB32);
  }
  if (target.isNull()) return;  // out of memory: leave the area as it is
  {
    QPainter painter(&target);
    DrawBitmap(painter, kBitmapPanel3D, 0, 0, w, v, kAnchorTopLeft);
  }

  if (FitViewDistance()) {
    QImage lines(w, v, QImage::Format_RGB32);
    if (!lines.isNull()) {
      lines.fill(Qt::black);
      // The line count grows with width: 5 below 180 pixels, then 5 per 90 pixels, so a 200-pixel
      // area gets 10.
      const int n = std::max(5, 5 * (w / 90));
      // Lit lines are traced before shadows, so shadows land only on pixels that are still black.
      for (int pass = 0; pass < (shadow_ ? 2 : 1); ++pass) {
        const bool shadow = pass == 1;
        for (int k = 0; k < n; ++k) {
          // The n lines span min to max inclusive, with n - 1 equal gaps.
          const double y = ymin_ + k * y_range_ / (n - 1);
          ShadeLine(lines, y, xmin_, xmax_, true, shadow, 0);
        }
        for (int k = 0; k < n; ++k) {
          const double x = xmin_ + k * x_range_ / (n - 1);
          ShadeLine(lines, x, ymin_, ymax_, false, shadow, 0);
        }
      }
      // Every drawn (non-black) pixel replaces the background beneath it.
      for (int row = 0; row < v; ++row) {
        const QRgb* source = reinterpret_cast<const QRgb*>(lines.constScanLine(row));
        QRgb* destination = reinterpret_cast<QRgb*>(target.scanLine(row));
        for (int column = 0; column < w; ++column) {
          // The mask ignores the alpha byte, so only the colour decides whether a pixel was drawn.
          if ((source[column] & 0xFFFFFF) != 0) destination[column] = source[column];
        }
      }
    }
    frame_cache_[frame_] = target;
    // The frame counts as drawn only if its picture exists.
    frame_drawn_[frame_] = !frame_cache_[frame_].isNull();
  }
  screen.drawImage(area_3d_.left, area_3d_.top, target);
}

// Each axis runs from the corner (-50, -50, -50) along one direction. The start moves inward one
// unit at a time until it projects inside plot_, and an axis whose start never does is skipped.
// The end is pulled back the same way. Each title is centred on its axis end, above it for z and
// below it for x and y.
void CGraphCtrl::DrawAxes3D(QImage& dc) {
  if (!FitViewDistance()) return;
  QPainter painter(&dc);
  painter.setBackgroundMode(Qt::TransparentMode);
  const QColor colour(150, 220, 255);
  painter.setPen(QPen(colour, 2));
  painter.setFont(QFont());
  const QFontMetrics metrics(painter.font());
  for (int axis = 0; axis < 3; ++axis) {
    double start[3] = {-50.0, -50.0, -50.0};
    auto project = [this](const double* p) { return ProjectPoint(p[0], p[1], p[2]); };
    while (!plot_.Contains(project(start)) && start[axis] < 50.0) start[axis] += 1.0;
    if (!plot_.Contains(project(start))) continue;
    double end[3] = {-50.0, -50.0, -50.0};
    end[axis] = 50.0;
    while (!plot_.Contains(project(end)) && end[axis] > -50.0) end[axis] -= 1.0;
    const QPoint a = project(start);
    const QPoint b = project(end);
    painter.drawLine(a, b);
    const QString title = FromText(units_[axis]);
    const QSize size =
        metrics.boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, title).size();
    const int top = axis == 2 ? b.y() - 11 - size.height() : b.y() + 4;
    painter.drawText(QRect(QPoint(b.x() - size.width() / 2, top), size),
                     Qt::AlignLeft | Qt::AlignTop, title);
  }
}

// Picks the grid point whose projection is nearest the click in squared pixels, with 64-bit sums
// so distant projections cannot overflow. Among equally near points, the one with the smaller
// camera_distance wins.
void CGraphCtrl::Pick3D(QImage& dc, int mx, int my) {
  if (!FitViewDistance()) return;
  int best = 0;
  int64_t best_d = 0;
  double best_s = 0.0;
  auto camera_distance = [this](int n) {
    const Vec3 p = DenormalisePoint(grid_[n]);
    const double dx = p.x - camera_.x;
    const double dy = p.y - camera_.y;
    const double dz = p.z - camera_.z;
    return dx * dx + dy * dy + dz * dz;
  };
  for (int n = 0; n < kGridPoints; ++n) {
    const QPoint p = ProjectPoint(grid_[n].x, grid_[n].y, grid_[n].z);
    const int64_t dx = p.x() - mx;
    const int64_t dy = p.y() - my;
    const int64_t d = dx * dx + dy * dy;
    if (n == 0) {
      best_d = d;
      best_s = camera_distance(0);
      continue;
    }
    if (d < best_d) {
      best = n;
      best_d = d;
      best_s = camera_distance(n);
    } else if (d == best_d) {
      const double s = camera_distance(n);
      if (s < best_s) {
        best = n;
        best_s = s;
      }
    }
  }
  // Keeping the index lets DrawPickMarker mark the same grid point again in the current frame.
  pick_index_ = best;
  const Vec3 data = DenormalisePoint(grid_[best]);
  pick_x_ = FormatDouble(data.x, 4) + " " + units_[0];
  pick_y_ = FormatDouble(data.y, 4) + " " + units_[1];
  pick_z_ = FormatDouble(data.z, 4) + " " + units_[2];
  DrawPickMarker(dc, false);
}

}  // namespace kiv::graph
