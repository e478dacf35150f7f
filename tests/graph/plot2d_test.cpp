// Two-dimensional plotting as it appears on screen: background, panel, curve pixels where
// the function puts them, picking with the mouse and the blinking marker.

#include "graph/draw_bitmap.h"
#include "graph/format_double.h"
#include "tests/graph/graph_fixture.h"

namespace kiv::graph::test {
namespace {

double Line(double* x) { return *x; }
double Two(double*) { return 2.0; }
double Eight(double*) { return 8.0; }
double Wave(double* x) { return std::sin(*x) * 3 + 5; }

QRgb Rgb(int32_t ole) { return CGraphCtrl::TranslateColor(ole).rgb(); }

TEST_F(GraphTest, CurvePixelsLieWhereTheFunctionPutsThem) {
  Put(kDispBackColor, int32_t{0x00336699});
  SetCurve(0, &Wave);
  SetCurve(1, &Line);
  const QImage image = Render(400, 300);
  Snapshot(image, "graph_2d");
  const PlotRect& plot = graph_->Plot();
  ASSERT_GT(plot.width, 100);
  // The y axis spans both curves: the line from 0 to 10 and the wave inside it.
  EXPECT_NEAR(graph_->Ymin(), 0.0, 1e-9);
  EXPECT_NEAR(graph_->Ymax(), 10.0, 1e-9);

  const QRgb wave = Rgb(FunctionColor(0));
  const QRgb line = Rgb(FunctionColor(1));
  for (double x : {0.7, 2.5, 4.0, 6.1, 8.8}) {
    const QPoint on_line = graph_->DataToPixel(x, x);
    EXPECT_EQ(image.pixel(on_line), line) << x;
    double at = x;
    const QPoint on_wave = graph_->DataToPixel(x, Wave(&at));
    // Where the curves cross the later one (the line) is drawn on top.
    if ((on_wave - on_line).manhattanLength() > 6) {
      EXPECT_EQ(image.pixel(on_wave), wave) << x;
    }
  }
  // Far from both curves the plot shows the panel.
  const QPoint empty = graph_->DataToPixel(9.0, 1.0);
  EXPECT_NE(image.pixel(empty), line);
  EXPECT_NE(image.pixel(empty), wave);
  // The background colour fills what the panel leaves free (bottom-left corner), and the
  // panel's border frames the grid.
  EXPECT_EQ(image.pixel(1, image.height() - 2), qRgb(0x99, 0x66, 0x33));
  const PixelArea& area = graph_->BitmapArea();
  EXPECT_EQ(image.pixel(area.left + 1, area.top + 1), kPanelBorder);
  EXPECT_EQ(image.pixel(area.left + area.width / 2, area.top + area.height - 2), kPanelBorder);
}

TEST_F(GraphTest, NothingIsDrawnOutsideThePlotRectangle) {
  SetCurve(0, &Line);
  Put(kDispXmin, -20.0);  // the line still scales the y axis to itself: it fills the plot
  const QImage image = Render(300, 240);
  const PlotRect& plot = graph_->Plot();
  const QRgb line = Rgb(FunctionColor(0));
  // The 3-pixel dots may reach one pixel past the rectangle's edge, no further.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (x >= plot.left - 1 && x <= plot.right + 1 && y >= plot.top - 2 && y <= plot.bottom + 1)
        continue;
      ASSERT_NE(image.pixel(x, y), line) << x << "," << y;
    }
  }
}

TEST_F(GraphTest, LayoutFollowsTheControlSizeWithoutRescaling) {
  SetCurve(0, &Line);
  Render(300, 240);
  const PlotRect small = graph_->Plot();
  Call(kDispSet2DPoint, {0.0, -50.0, int32_t{0}, int32_t{1}});
  graph_->SetRecalc(false);  // the point graph alone would not rescale (one point)
  Render(500, 400);
  EXPECT_GT(graph_->Plot().width, small.width);
  EXPECT_GT(graph_->Plot().height, small.height);
  EXPECT_NEAR(graph_->Ymin(), 0.0, 1e-9);
}

TEST_F(GraphTest, APickMapsTheClickToTheNearestCurveAndFires) {
  SetCurve(0, &Two);
  SetCurve(1, &Eight);
  Render(300, 240);
  ASSERT_NEAR(graph_->Ymin(), 2.0, 1e-9);
  ASSERT_NEAR(graph_->Ymax(), 8.0, 1e-9);
  const QPoint near_eight = graph_->DataToPixel(4.0, 7.0);
  Press(near_eight.x(), near_eight.y());
  EXPECT_EQ(events_.events, (std::vector<int32_t>{kEventPickpointSelected}));
  EXPECT_EQ(events_.argument_counts, (std::vector<size_t>{0}));
  EXPECT_EQ(graph_->PickIndex(), 0);
  EXPECT_VARIANT(Get(kDispPickY), Variant(std::string("8 Y-axis")));
  EXPECT_VARIANT(Get(kDispPickZ), Variant(std::string()));
  // Dragging with the button held picks again.
  const QPoint near_two = graph_->DataToPixel(4.0, 3.0);
  Drag(near_two.x(), near_two.y());
  EXPECT_EQ(events_.events.size(), 2u);
  EXPECT_VARIANT(Get(kDispPickY), Variant(std::string("2 Y-axis")));
  // Leaving the area ends the tracking; coming back does not pick.
  Drag(-5, near_two.y());
  Drag(near_eight.x(), near_eight.y());
  EXPECT_EQ(events_.events.size(), 2u);
  EXPECT_VARIANT(Get(kDispPickY), Variant(std::string("2 Y-axis")));
  Release(near_eight.x(), near_eight.y());
  // A press in the label column beside the panel does nothing.
  Press(graph_->BitmapArea().left - 1, near_eight.y());
  EXPECT_EQ(events_.events.size(), 2u);
}

TEST_F(GraphTest, APickAtTwoAndAHalfWritesTheNumberThenTheTitle) {
  SetCurve(0, &Line);
  // A long y title makes the label column, so the plot keeps its width when Xmax changes.
  Put(kDispUnitsY, std::string("a rather long title"));
  Render(400, 300);
  // 16 pixels a unit: every pixel column is an exact x.
  Put(kDispXmax, graph_->Plot().width / 16.0);
  Render();
  ASSERT_EQ(graph_->XScale(), 16.0);
  const PlotRect& plot = graph_->Plot();
  Press(plot.left + 40, plot.top + plot.half_height);
  EXPECT_VARIANT(Get(kDispPickX), Variant(std::string("2.5 X-axis")));
  EXPECT_VARIANT(Get(kDispPickY), Variant(std::string("2.5 a rather long title")));
}

TEST_F(GraphTest, AClickBesideThePlotPicksTheNearestEdge) {
  SetCurve(0, &Line);
  Render(300, 240);
  const PixelArea& area = graph_->BitmapArea();
  Press(area.left, area.top + area.height / 2);  // in the panel, left of the plot
  EXPECT_VARIANT(Get(kDispPickX), Variant(std::string("0 X-axis")));
  Release(0, 0);
  Press(area.left + area.width - 1, area.top + area.height - 1);
  EXPECT_VARIANT(Get(kDispPickX), Variant(std::string("10 X-axis")));
  EXPECT_VARIANT(Get(kDispPickY), Variant(std::string("10 Y-axis")));
}

TEST_F(GraphTest, WithAnEmptyXRangeClicksFireButPickNothing) {
  SetCurve(0, &Line);
  Put(kDispXmax, 0.0);
  const QImage image = Render(300, 240);
  EXPECT_EQ(graph_->XScale(), 0.0);
  const PlotRect& plot = graph_->Plot();
  const QRgb line = Rgb(FunctionColor(0));
  int curve_pixels = 0;
  for (int y = plot.top; y <= plot.bottom; ++y)
    for (int x = plot.left; x <= plot.right; ++x) curve_pixels += image.pixel(x, y) == line;
  EXPECT_EQ(curve_pixels, 0);
  Press(plot.left + 10, plot.top + 10);
  EXPECT_EQ(events_.events.size(), 1u);
  EXPECT_EQ(graph_->PickIndex(), -1);
  EXPECT_VARIANT(Get(kDispPickX), Variant(std::string()));
}

TEST_F(GraphTest, WithoutFunctionsTheYRangeStays) {
  Render(300, 240);
  EXPECT_EQ(graph_->Ymin(), 0.0);
  EXPECT_EQ(graph_->Ymax(), 10.0);
}

TEST_F(GraphTest, TheMarkerShowsAtThePickAndBlinksTowardsRed) {
  SetCurve(0, &Line);
  Render(300, 240);
  const QPoint at = graph_->DataToPixel(5.0, 5.0);
  Press(at.x(), at.y());
  const QPoint marker = graph_->DataToPixel(5.0, 5.0);
  QImage image = Render();
  EXPECT_EQ(image.pixel(marker), qRgb(255, 255, 0));
  const int phase = graph_->BlinkPhase();
  graph_->OnTimer();
  const int next = (phase + 40) & 511;
  const int green = next < 256 ? (256 - next) & 255 : next - 256;
  EXPECT_EQ(graph_->MarkerColor(), QColor(255, green, 0));
  image = Render();
  EXPECT_EQ(image.pixel(marker), qRgb(255, green, 0));
  // A second pick puts back what lay under the first marker.
  Release(at.x(), at.y());
  const QPoint other = graph_->DataToPixel(1.0, 1.0);
  Press(other.x(), other.y());
  image = Render();
  EXPECT_NE(image.pixel(marker), qRgb(255, green, 0));
  EXPECT_EQ(image.pixel(marker), Rgb(FunctionColor(0)));
}

}  // namespace
}  // namespace kiv::graph::test
