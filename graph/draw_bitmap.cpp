/*
 * Builds the graph control's three pictures with QPainter, caches each on first request, and
 * copies one onto a painter, stretched and anchored. LoadBitmap is the only source of pictures;
 * DrawBitmap calls it and fails only when it returns a null image.
 */
#include "graph/draw_bitmap.h"

#include <QPainterPath>

namespace kiv::graph {
namespace {

// The plot area of the panel sits on the grid: 19 and 13 pixels from the left and right
// edges, 9 and 20 from the top and bottom.
constexpr int kGridLeft = 19;
constexpr int kGridRight = kPanelWidth - 13;
constexpr int kGridTop = 9;
constexpr int kGridBottom = kPanelHeight - 20;
constexpr int kGridCells = 6;

QImage MakePanel(bool with_grid) {
  QImage image(kPanelWidth, kPanelHeight, QImage::Format_RGB888);
  // The border colour fills the whole image first; the rounded panel then covers all but a 3-pixel
  // frame and the rounded corners.
  image.fill(QColor::fromRgb(kPanelBorder));
  QPainter painter(&image);
  QPainterPath panel;
  panel.addRoundedRect(QRectF(3, 3, kPanelWidth - 6, kPanelHeight - 6), 10, 10);
  painter.fillPath(panel, QColor::fromRgb(kPanelBlue));
  if (with_grid) {
    painter.setPen(QPen(QColor::fromRgb(kPanelGrid), 1));
    for (int k = 0; k <= kGridCells; ++k) {
      // Integer division spreads the six cells over the span: with kGridRight - kGridLeft = 111
      // the vertical lines fall at x = 19, 37, 56, 74, 93, 111, 130, and the horizontal ones at y
      // = 9, 27, 46, 65, 83, 102, 121.
      const int x = kGridLeft + k * (kGridRight - kGridLeft) / kGridCells;
      const int y = kGridTop + k * (kGridBottom - kGridTop) / kGridCells;
      painter.drawLine(x, kGridTop, x, kGridBottom);
      painter.drawLine(kGridLeft, y, kGridRight, y);
    }
  }
  return image;
}

QImage MakeToolbox() {
  // A 16 by 15 picture: a one-pixel border around a blue field with a three-segment zigzag line.
  QImage image(16, 15, QImage::Format_RGB888);
  image.fill(QColor::fromRgb(kPanelBorder));
  QPainter painter(&image);
  painter.fillRect(1, 1, 14, 13, QColor::fromRgb(kPanelBlue));
  painter.setPen(QColor::fromRgb(kPanelGrid));
  painter.drawLine(2, 11, 6, 5);
  painter.drawLine(6, 5, 9, 9);
  painter.drawLine(9, 9, 13, 3);
  return image;
}

}  // namespace

QImage LoadBitmap(int id) {
  switch (id) {
    case kBitmapToolbox: {
      // Function-local statics build each picture once, on its first request; later calls return
      // the stored image.
      static const QImage image = MakeToolbox();
      return image;
    }
    case kBitmapGrid2D: {
      static const QImage image = MakePanel(true);
      return image;
    }
    case kBitmapPanel3D: {
      static const QImage image = MakePanel(false);
      return image;
    }
    default:
      return QImage();
  }
}

bool DrawBitmap(QPainter& dc, int id, int x, int y, int width, int height, int anchor,
                QPainter::CompositionMode rop) {
  const QImage image = LoadBitmap(id);
  if (image.isNull()) return false;
  // A 0 in either dimension replaces both with the picture's own size, so width 0 with height 50
  // still draws at 16 by 15 for the toolbox.
  if (width == 0 || height == 0) {
    width = image.width();
    height = image.height();
  }
  switch (anchor) {
    case kAnchorTopLeft:
      break;
    case kAnchorRight:
      x -= width;
      break;
    case kAnchorCentre:
      x -= width / 2;
      y -= height / 2;
      break;
    // An unknown anchor draws nothing but still returns true.
    default:
      return true;
  }
  dc.save();
  // The default composition mode, Source, replaces the destination pixels instead of blending;
  // save and restore keep the caller's painter state.
  dc.setCompositionMode(rop);
  // Smoothing is off, so a stretched picture scales by nearest pixel and keeps sharp edges.
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc.drawImage(QRect(x, y, width, height), image);
  dc.restore();
  return true;
}

}  // namespace kiv::graph
