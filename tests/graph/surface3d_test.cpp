// The three-dimensional surface: sampling into the view cube, projection, the camera
// search, rendering with depth shading, shadow and axes, the frame cache, rotation and
// picking of grid points.

#include <cmath>

#include "graph/draw_bitmap.h"
#include "graph/format_double.h"
#include "tests/graph/graph_fixture.h"

namespace kiv::graph::test {
namespace {

// Returns the same height for every sample, so the sampled z range is empty.
double Flat(double*, double*) { return 3.0; }
// Encodes both inputs in the result, so a sampled height names its grid point; for example x = 2,
// y = 1 gives 102.
double Tagged(double* x, double* y) { return *x + 100 * *y; }
// A paraboloid with its lowest value, 0, at (5, 5), so the grid has near and far parts of
// differing height.
double Bowl(double* x, double* y) { return (*x - 5) * (*x - 5) + (*y - 5) * (*y - 5); }

class SurfaceTest : public GraphTest {
 protected:
  // Every test here starts with kDispGraphMode at 1, set after the base fixture's own setup.
  void SetUp() override {
    GraphTest::SetUp();
    Put(kDispGraphMode, int32_t{1});
  }
  // ASSERT_EQ in a void helper returns only from the helper; the calling test goes on after a
  // failed put.
  void UseSurface(KivGraphSurfaceFunction function) {
    ASSERT_EQ(Put(kDispFunc3D, Pointer{SurfaceAddress(function)}), InvokeResult::Ok);
  }
  // Counts only line pixels: all three channels equal, at least 8, and not the one grey level
  // 0xA0.
  static bool IsGrey(QRgb p) {
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 8 && qRed(p) != 0xA0;
  }
};

// With x from 2 to 30 and y from 0 to 28, the 29 samples per axis fall one unit apart. Point 29 is
// row 1, column 0: x = 2, y = 1, and z = 2 + 100 × 1 = 102.
TEST_F(SurfaceTest, SamplesRowByRowIntoTheCube) {
  UseSurface(&Tagged);
  Put(kDispXmin, 2.0);
  Put(kDispXmax, 30.0);
  Put(kDispYmin, 0.0);
  Put(kDispYmax, 28.0);
  graph_->SampleSurface();
  // Point number = row × 29 + column; rows follow y, columns x, one unit apart here.
  const Vec3 corner = graph_->DenormalisePoint(graph_->GridPoint(0));
  EXPECT_NEAR(corner.x, 2.0, 1e-9);
  EXPECT_NEAR(corner.y, 0.0, 1e-9);
  const Vec3 next_column = graph_->DenormalisePoint(graph_->GridPoint(1));
  EXPECT_NEAR(next_column.x, 3.0, 1e-9);
  const Vec3 next_row = graph_->DenormalisePoint(graph_->GridPoint(29));
  EXPECT_NEAR(next_row.x, 2.0, 1e-9);
  EXPECT_NEAR(next_row.y, 1.0, 1e-9);
  EXPECT_NEAR(next_row.z, 102.0, 1e-9);
  // The cube runs from -50 to 50 on every axis.
  EXPECT_NEAR(graph_->GridPoint(0).z, -50.0, 1e-9);
  EXPECT_NEAR(graph_->GridPoint(840).x, 50.0, 1e-9);
  EXPECT_NEAR(graph_->GridPoint(840).y, 50.0, 1e-9);
  EXPECT_NEAR(graph_->GridPoint(840).z, 50.0, 1e-9);
}

// A constant surface has no height range and is put at -50. An x range of 4 to 4 is widened to 4
// to 5, so the last column, 28, denormalises to x = 5.
TEST_F(SurfaceTest, AFlatSurfaceLiesOnTheFloorAndAnEmptyXRangeSpansOne) {
  UseSurface(&Flat);
  Put(kDispXmin, 4.0);
  Put(kDispXmax, 4.0);
  graph_->SampleSurface();
  for (int n : {0, 28, 420, 840}) EXPECT_EQ(graph_->GridPoint(n).z, -50.0) << n;
  EXPECT_NEAR(graph_->DenormalisePoint(graph_->GridPoint(28)).x, 5.0, 1e-9);
}

// Only kDispYmin is put and SampleSurface is never called, yet the grid already holds the new y.
// The control is also left marked modified and waiting for a recalculation.
TEST_F(SurfaceTest, YRangeChangesResampleAtOnce) {
  UseSurface(&Tagged);
  Put(kDispYmin, 6.0);
  EXPECT_NEAR(graph_->DenormalisePoint(graph_->GridPoint(0)).y, 6.0, 1e-9);
  EXPECT_TRUE(graph_->RecalcPending());
  EXPECT_TRUE(graph_->IsModified());
}

TEST_F(SurfaceTest, ProjectsKnownPointsWithTheCamera) {
  Render(286, 282);
  const PlotRect& plot = graph_->Plot();
  const double r = plot.half_width;
  const int cx = plot.left + plot.half_width;
  const int cy = plot.top + plot.half_height;
  // The camera sits 100 units out on the x axis, so the cube's centre projects onto the plot's
  // centre.
  graph_->SetCamera(100, 0, 0);
  EXPECT_EQ(graph_->ProjectPoint(0, 0, 0), QPoint(cx, cy));
  // Sideways by y: l = 50, m = 0: r × 50 × 5 / 100.
  EXPECT_EQ(graph_->ProjectPoint(0, 50, 0), QPoint(cx + int(r * 2.5), cy));
  EXPECT_EQ(graph_->ProjectPoint(0, -50, 0), QPoint(cx - int(r * 2.5), cy));
  // Up by z: h = z × g = 5000 over c² = 10000.
  EXPECT_EQ(graph_->ProjectPoint(0, 0, 50), QPoint(cx, cy - int(r * 2.5)));
  // Nearer points spread wider: x = 50 gives m = 50, f = 5000.
  EXPECT_EQ(graph_->ProjectPoint(50, 50, 0), QPoint(cx + int(r * 50 * 5 / 50.0), cy));
  // From the camera on the y axis the height weighs in with the camera's y coordinate.
  graph_->SetCamera(0, 100, 0);
  EXPECT_EQ(graph_->ProjectPoint(0, 0, 50), QPoint(cx, cy - int(r * 5000 * 5 / 5000.0)));
  // Seen from +y, a point at +x lands on the left, 2.5r from the centre.
  EXPECT_EQ(graph_->ProjectPoint(50, 0, 0), QPoint(cx - int(r * 2.5), cy));
}

// Right steps from frame 1 to 159 in two ticks, so frames wrap modulo 160. Frame 80 is therefore
// half a turn, and the camera crosses to negative x.
TEST_F(SurfaceTest, FrameEightyLooksFromTheOppositeSide) {
  Render(286, 282);
  const PlotRect& plot = graph_->Plot();
  const int centre = plot.left + plot.half_width;
  ASSERT_TRUE(graph_->FitViewDistance());
  const Vec3 front = graph_->Camera();
  EXPECT_GT(front.x, 0.0);
  EXPECT_NEAR(front.y, 0.0, 1e-9);
  const int right = graph_->ProjectPoint(0, 50, 0).x() - centre;
  EXPECT_GT(right, 0);
  Put(kDispFrame, int32_t{80});
  ASSERT_TRUE(graph_->FitViewDistance());
  const Vec3 back = graph_->Camera();
  EXPECT_LT(back.x, 0.0);
  EXPECT_NEAR(back.y, 0.0, 1e-6);
  // The same point now appears mirrored about the centre, allowing one pixel for integer rounding.
  EXPECT_NEAR(graph_->ProjectPoint(0, 50, 0).x() - centre, -right, 1);
}

// After frame 0 is drawn and the distance is fitted, all 841 projected grid points must fall
// inside the plot.
TEST_F(SurfaceTest, TheCameraFitsTheWholeGrid) {
  UseSurface(&Bowl);
  Render(286, 282);
  ASSERT_TRUE(graph_->FrameDrawn(0));
  ASSERT_TRUE(graph_->FitViewDistance());
  const PlotRect& plot = graph_->Plot();
  for (int n = 0; n < CGraphCtrl::kGridPoints; ++n) {
    const Vec3& p = graph_->GridPoint(n);
    ASSERT_TRUE(plot.Contains(graph_->ProjectPoint(p.x, p.y, p.z))) << n;
  }
  // For frame 0 the nearest depth lies strictly below the farthest one, so depth shading has a
  // non-empty range to spread over.
  EXPECT_LT(graph_->Nearest(0), graph_->Farthest(0));
}

// The render must draw the border at the corner and the blue panel near the top middle.
TEST_F(SurfaceTest, RendersShadedLinesOnThePanel) {
  const QImage image = Render(286, 282);
  Snapshot(image, "graph_3d");
  EXPECT_EQ(image.pixel(0, 0), kPanelBorder);
  EXPECT_EQ(image.pixel(image.width() / 2, 8), kPanelBlue);
  const PlotRect& plot = graph_->Plot();
  // Bright pixels come from the near side and dark pixels from the far side, which shows the depth
  // shading.
  int greys = 0, bright = 0, dark = 0;
  for (int y = plot.top; y <= plot.bottom; ++y) {
    for (int x = plot.left; x <= plot.right; ++x) {
      const QRgb p = image.pixel(x, y);
      if (!IsGrey(p)) continue;
      ++greys;
      bright += qRed(p) > 200;
      dark += qRed(p) < 100;
    }
  }
  EXPECT_GT(greys, 500);
  EXPECT_GT(bright, 0);  // the near side
  EXPECT_GT(dark, 0);    // the far side
  // Any grey pixel outside the plot rectangle would mean a line was drawn past the clip.
  int outside = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!plot.Contains(QPoint(x, y)) && IsGrey(image.pixel(x, y))) ++outside;
    }
  }
  EXPECT_EQ(outside, 0);
}

TEST_F(SurfaceTest, ShadowAndAxesAddTheirColours) {
  // Counts pixels of exactly one colour over the whole image.
  auto count = [](const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
  };
  QImage image = Render(286, 282);
  // Before shadow and axes are switched on, the near-black shadow colour and the light blue axis
  // colour appear nowhere.
  EXPECT_EQ(count(image, qRgb(8, 8, 8)), 0);
  EXPECT_EQ(count(image, qRgb(150, 220, 255)), 0);
  ASSERT_TRUE(graph_->FrameDrawn(0));
  Put(kDispShadow, true);
  // Changing kDispShadow drops the cached frame 0, so the next render draws it anew.
  EXPECT_FALSE(graph_->FrameDrawn(0));
  Put(kDispAxis, true);
  image = Render();
  Snapshot(image, "graph_3d_shadow_axes");
  EXPECT_GT(count(image, qRgb(8, 8, 8)), 50);
  EXPECT_GT(count(image, qRgb(150, 220, 255)), 50);
  Put(kDispShadow, false);
  // Turning the shadow off invalidates the cache the same way as turning it on.
  EXPECT_FALSE(graph_->FrameDrawn(0));
}

TEST_F(SurfaceTest, RotationStepsTheFrameOnEveryTick) {
  Render(180, 180);
  Put(kDispRotation, int32_t{Left});
  // A Left tick moves the frame from 0 to 1.
  graph_->OnTimer();
  EXPECT_EQ(graph_->Frame(), 1);
  Render();
  EXPECT_TRUE(graph_->FrameDrawn(1));
  Put(kDispRotation, int32_t{Right});
  // Two Right ticks go 1 → 0 → 159, wrapping below zero.
  graph_->OnTimer();
  graph_->OnTimer();
  EXPECT_EQ(graph_->Frame(), 159);
  Put(kDispRotation, int32_t{None});
  // With rotation None a tick leaves the frame unchanged.
  graph_->OnTimer();
  EXPECT_EQ(graph_->Frame(), 159);
  // A cached frame is shown again as it was drawn.
  Put(kDispFrame, int32_t{1});
  const QImage again = Render();
  Put(kDispFrame, int32_t{1});
  EXPECT_TRUE(graph_->FrameDrawn(1));
  EXPECT_EQ(again, Render());
}

TEST_F(SurfaceTest, APickChoosesTheGridPointUnderTheMouse) {
  Put(kDispUnitsX, std::string("x"));
  Put(kDispUnitsY, std::string("y"));
  Put(kDispUnitsZ, std::string("z"));
  UseSurface(&Bowl);
  Render(286, 282);
  ASSERT_TRUE(graph_->FitViewDistance());
  // Index 29 × 3 + 25 = 112 is row 3, column 25.
  const Vec3& target = graph_->GridPoint(29 * 3 + 25);
  const QPoint at = graph_->ProjectPoint(target.x, target.y, target.z);
  Press(at.x(), at.y());
  // One press emits exactly one pick event.
  EXPECT_EQ(events_.events, (std::vector<int32_t>{kEventPickpointSelected}));
  const int picked = graph_->PickIndex();
  // The chosen point may differ from the target when both project onto the same pixel, so the test
  // compares projections, not indices.
  ASSERT_GE(picked, 0);
  const Vec3& chosen = graph_->GridPoint(picked);
  EXPECT_EQ(graph_->ProjectPoint(chosen.x, chosen.y, chosen.z), at);
  const Vec3 data = graph_->DenormalisePoint(chosen);
  // Each pick text is the denormalised value formatted to 4, then a space and that axis's unit.
  EXPECT_VARIANT(Get(kDispPickX), Variant(FormatDouble(data.x, 4) + " x"));
  EXPECT_VARIANT(Get(kDispPickY), Variant(FormatDouble(data.y, 4) + " y"));
  EXPECT_VARIANT(Get(kDispPickZ), Variant(FormatDouble(data.z, 4) + " z"));
  const QImage image = Render();
  // The picked point is marked in yellow on the next render.
  EXPECT_EQ(image.pixel(at), qRgb(255, 255, 0));
}

// A 6 × 6 control leaves no room for a plot, yet rendering, a press (which still yields one event)
// and a 1 × 1 render with axes must all return.
TEST_F(SurfaceTest, AControlTooSmallForThePlotDrawsTheBackgroundAndDoesNotHang) {
  const QImage image = Render(6, 6);
  EXPECT_FALSE(image.isNull());
  Press(2, 2);
  EXPECT_EQ(events_.events.size(), 1u);
  Put(kDispAxis, true);
  Render(1, 1);
}

TEST_F(SurfaceTest, SurfaceValuesThatAreNoNumbersLieOnTheFloor) {
  // Samples above x = 5 are NaN and stay out of the height range. The largest number, 5 at column
  // 14, maps to +50, while the NaN at column 28 is put on the floor.
  UseSurface([](double* x, double*) { return *x > 5 ? std::nan("") : *x; });
  Render(200, 200);
  graph_->SampleSurface();
  EXPECT_EQ(graph_->GridPoint(28).z, -50.0);
  EXPECT_NEAR(graph_->GridPoint(14).z, 50.0, 1e-9);  // x = 5 is the largest number
}

}  // namespace
}  // namespace kiv::graph::test
