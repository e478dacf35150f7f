#pragma once
// The graph deliverable's pictures and the routine that stretches one onto a drawing.

#include <QImage>
#include <QPainter>

namespace kiv::graph {

// Picture ids of the deliverable.
inline constexpr int kBitmapToolbox = 1;     // 16 x 15
inline constexpr int kBitmapGrid2D = 201;    // 143 x 141, panel with a 6 x 6 grid
inline constexpr int kBitmapPanel3D = 202;   // 143 x 141, the same panel without grid
inline constexpr int kPanelWidth = 143;
inline constexpr int kPanelHeight = 141;

// Colours of the panel pictures (0xAARRGGBB).
inline constexpr QRgb kPanelBorder = 0xFFA0A0A0;
inline constexpr QRgb kPanelBlue = 0xFF102070;
inline constexpr QRgb kPanelGrid = 0xFF00A040;

// The picture with that id; a null image for an id the deliverable does not have.
QImage LoadBitmap(int id);

// Anchors of DrawBitmap.
enum BitmapAnchor { kAnchorTopLeft = 0, kAnchorRight = 1, kAnchorCentre = 2 };

// Stretches picture id onto the painter's device: anchor 0 puts its top-left corner at
// (x, y), 1 its right edge at x, 2 its centre at (x, y). A width or height of 0 uses the
// picture's own size. False when the picture cannot be loaded; true otherwise, also for an
// unknown anchor, which draws nothing.
bool DrawBitmap(QPainter& dc, int id, int x, int y, int width, int height, int anchor,
                QPainter::CompositionMode rop = QPainter::CompositionMode_Source);

}  // namespace kiv::graph
