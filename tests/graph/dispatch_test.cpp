// The dispatch interface: every member's get and put, argument types and counts, and the
// rules by which setters ignore values, mark the control modified and forget the pick.

#include <cmath>

#include "tests/graph/graph_fixture.h"

namespace kiv::graph::test {
namespace {

// An identity curve: the picked fixture clicks at data point (5, 5), which lies on it.
double Line(double* x) { return *x; }
// Its lowest point, 1 at x = 3, lies inside the default Y range of 0 to 10, but its value at x =
// 10 lies above it, so a computed Y range can be told from the default one.
double Parabola(double* x) { return (*x - 3) * (*x - 3) + 1; }
// The surface handed to Func3D; any new address counts as a change.
double Plane(double* x, double* y) { return *x + *y; }

// A control that was never painted: every member reads its default, nothing is modified, a
// recalculation is still pending and no point is picked.
TEST_F(GraphTest, NewControlAnswersItsDefaults) {
  struct Case {
    int32_t dispid;
    Variant value;
  };
  const Case cases[] = {
      {kDispGraphMode, int32_t{0}},     {kDispPickX, std::string()},
      {kDispPickY, std::string()},      {kDispPickZ, std::string()},
      {kDispUnitsX, std::string("X-axis")}, {kDispUnitsY, std::string("Y-axis")},
      {kDispUnitsZ, std::string("Z-axis")}, {kDispXmin, 0.0},
      {kDispXmax, 10.0},                {kDispYmin, 0.0},
      {kDispYmax, 10.0},                {kDispRotation, int32_t{0}},
      {kDispFrame, int32_t{0}},         {kDispAxis, false},
      {kDispFrames, int32_t{160}},      {kDispShadow, false},
      {kDispReadyState, int32_t{1}},    {kDispEnabled, true},
      {kDispCaption, std::string()},
  };
  // The streamed dispid names the failing case, since one loop checks them all.
  for (const Case& c : cases) EXPECT_VARIANT(Get(c.dispid), c.value) << "dispid " << c.dispid;
  EXPECT_FALSE(graph_->IsModified());
  EXPECT_TRUE(graph_->RecalcPending());
  EXPECT_EQ(graph_->PickIndex(), -1);
  EXPECT_EQ(graph_->MarkerColor(), QColor(255, 255, 0));
}

// Each put answers Ok and the following get reads back what was stored, including the conversions:
// the integer 40 is read as 40.0 and the integer -1 as true.
TEST_F(GraphTest, PutsAndGetsGoThroughTheDispatchTable) {
  // The literal is split so that the hex escape ends after B0; written as one piece, the F would
  // be read as part of the escape.
  EXPECT_EQ(Put(kDispUnitsX, std::string("\xB0" "F")), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispUnitsX), Variant(std::string("\xB0" "F")));
  EXPECT_EQ(Put(kDispXmin, -2.5), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispXmin), Variant(-2.5));
  EXPECT_EQ(Put(kDispXmax, int32_t{40}), InvokeResult::Ok);  // converted to a double
  EXPECT_VARIANT(Get(kDispXmax), Variant(40.0));
  EXPECT_EQ(Put(kDispGraphMode, int32_t{1}), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispGraphMode), Variant(int32_t{1}));
  EXPECT_EQ(Put(kDispYmin, 3.0), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispYmin), Variant(3.0));
  EXPECT_EQ(Put(kDispYmax, 7.0), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispYmax), Variant(7.0));
  EXPECT_EQ(Put(kDispAxis, true), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispAxis), Variant(true));
  EXPECT_EQ(Put(kDispShadow, int32_t{-1}), InvokeResult::Ok);  // a BOOL from an integer
  EXPECT_VARIANT(Get(kDispShadow), Variant(true));
  EXPECT_EQ(Put(kDispBackColor, int32_t{0x00336699}), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispBackColor), Variant(int32_t{0x00336699}));
  EXPECT_EQ(Put(kDispForeColor, int32_t{0x00FFFFFF}), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispForeColor), Variant(int32_t{0x00FFFFFF}));
  EXPECT_EQ(Put(kDispCaption, std::string("Density")), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispCaption), Variant(std::string("Density")));
  EXPECT_EQ(Put(kDispEnabled, false), InvokeResult::Ok);
  // Enabled is checked on the widget, where the put takes effect.
  EXPECT_FALSE(control_->Widget()->isEnabled());
  QFont font("Sans", 17);
  // A font is put as text, QFont::toString passed through CGraphCtrl::ToText, and checked by its
  // point size on the graph.
  EXPECT_EQ(Put(kDispFont, CGraphCtrl::ToText(font.toString())), InvokeResult::Ok);
  EXPECT_EQ(graph_->Font().pointSize(), 17);
  // FunctionColor takes the function index as an argument; function 0 answers its default colour
  // without any put.
  EXPECT_VARIANT(Get(kDispFunctionColor, {int32_t{0}}), Variant(int32_t{0x00FDFEFE}));
}

// A member answers NotSupported for an access kind it lacks, whatever arguments come with it;
// dispids the table does not hold, here 23 and 0, answer UnknownName.
TEST_F(GraphTest, MembersWithoutAGetOrPutSayNotSupported) {
  Variant result;
  struct Case {
    int32_t dispid;
    InvokeKind kind;
    std::vector<Variant> args;
    InvokeResult expected;
  };
  const Case cases[] = {
      {kDispFunc3D, InvokeKind::PropertyGet, {}, InvokeResult::NotSupported},
      {kDispPickX, InvokeKind::PropertyPut, {std::string("1")}, InvokeResult::NotSupported},
      {kDispPickY, InvokeKind::PropertyPut, {std::string("1")}, InvokeResult::NotSupported},
      {kDispPickZ, InvokeKind::PropertyPut, {std::string("1")}, InvokeResult::NotSupported},
      {kDispFunc2D, InvokeKind::PropertyGet, {int32_t{0}}, InvokeResult::NotSupported},
      {kDispFunctionColor, InvokeKind::PropertyPut, {int32_t{0}, int32_t{5}},
       InvokeResult::NotSupported},
      {kDispReadyState, InvokeKind::PropertyPut, {int32_t{4}}, InvokeResult::NotSupported},
      {kDispXmin, InvokeKind::Method, {}, InvokeResult::NotSupported},
      {kDispSet2DPoint, InvokeKind::PropertyGet, {}, InvokeResult::NotSupported},
      {kDispRefresh, InvokeKind::PropertyPut, {int32_t{1}}, InvokeResult::NotSupported},
      {23, InvokeKind::PropertyGet, {}, InvokeResult::UnknownName},
      {0, InvokeKind::Method, {}, InvokeResult::UnknownName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control_->Invoke(c.dispid, c.kind, c.args, &result), c.expected)
        << "dispid " << c.dispid;
  }
}

// Each refused call must leave no trace: once every case has run, the control is neither modified
// nor changed in mode, Xmin or functions.
TEST_F(GraphTest, WrongArgumentTypesAndCountsAreRefusedAndChangeNothing) {
  double average = 0, peak = 0;
  struct Case {
    int32_t dispid;
    InvokeKind kind;
    std::vector<Variant> args;
    InvokeResult expected;
  };
  // Numbers out of range are refused as TypeMismatch, not reduced: 70000 for the mode, 1e10 for
  // the frame and 40000 for a function index. Wrong counts give BadArgCount even when the types
  // given are right.
  const Case cases[] = {
      {kDispXmin, InvokeKind::PropertyPut, {std::string("5")}, InvokeResult::TypeMismatch},
      {kDispXmax, InvokeKind::PropertyPut, {Variant{}}, InvokeResult::TypeMismatch},
      {kDispGraphMode, InvokeKind::PropertyPut, {std::string("1")}, InvokeResult::TypeMismatch},
      {kDispGraphMode, InvokeKind::PropertyPut, {int32_t{70000}}, InvokeResult::TypeMismatch},
      {kDispFrame, InvokeKind::PropertyPut, {1e10}, InvokeResult::TypeMismatch},
      {kDispUnitsX, InvokeKind::PropertyPut, {int32_t{5}}, InvokeResult::TypeMismatch},
      {kDispAxis, InvokeKind::PropertyPut, {std::string("yes")}, InvokeResult::TypeMismatch},
      // Host addresses are pointer-sized; a 32-bit integer cannot carry one.
      {kDispFunc3D, InvokeKind::PropertyPut, {int32_t{1234}}, InvokeResult::TypeMismatch},
      {kDispFunc2D, InvokeKind::PropertyPut, {int32_t{0}, int32_t{1234}},
       InvokeResult::TypeMismatch},
      {kDispFunc2D, InvokeKind::PropertyPut, {int32_t{40000}, Pointer{CurveAddress(&Line)}},
       InvokeResult::TypeMismatch},
      {kDispFont, InvokeKind::PropertyPut, {std::string()}, InvokeResult::TypeMismatch},
      {kDispSet2DPoint, InvokeKind::Method, {std::string("x"), 1.0, int32_t{0}, int32_t{0}},
       InvokeResult::TypeMismatch},
      {kDispGetError, InvokeKind::Method, {int32_t{0}, int32_t{1}, 0.0, 0.0},
       InvokeResult::TypeMismatch},
      {kDispGetError, InvokeKind::Method, {int32_t{0}, int32_t{1}, Pointer{0}, Pointer{0}},
       InvokeResult::TypeMismatch},
      {kDispXmin, InvokeKind::PropertyPut, {}, InvokeResult::BadArgCount},
      {kDispXmin, InvokeKind::PropertyGet, {int32_t{1}}, InvokeResult::BadArgCount},
      {kDispFunc2D, InvokeKind::PropertyPut, {Pointer{CurveAddress(&Line)}},
       InvokeResult::BadArgCount},
      {kDispFunctionColor, InvokeKind::PropertyGet, {}, InvokeResult::BadArgCount},
      {kDispSet2DPoint, InvokeKind::Method, {1.0, 1.0, int32_t{0}}, InvokeResult::BadArgCount},
      {kDispGetError, InvokeKind::Method,
       {int32_t{0}, int32_t{1}, Pointer{reinterpret_cast<uintptr_t>(&average)}},
       InvokeResult::BadArgCount},
      {kDispClearFunction, InvokeKind::Method, {}, InvokeResult::BadArgCount},
      {kDispRefresh, InvokeKind::Method, {int32_t{1}}, InvokeResult::BadArgCount},
  };
  Variant result;
  for (const Case& c : cases) {
    EXPECT_EQ(control_->Invoke(c.dispid, c.kind, c.args, &result), c.expected)
        << "dispid " << c.dispid;
  }
  // These four checks cover the members a partly applied put would change: Xmin, GraphMode and
  // Func2D.
  EXPECT_FALSE(graph_->IsModified());
  EXPECT_EQ(graph_->GraphMode(), 0);
  EXPECT_EQ(graph_->Xmin(), 0.0);
  EXPECT_TRUE(graph_->FunctionOrder().empty());
  (void)peak;
}

// Values other than 0 and 1 still answer Ok but leave mode 0. Putting 0 over 0 does not mark the
// control modified either; only the change to 1 does.
TEST_F(GraphTest, GraphModeTakesOnlyZeroAndOne) {
  for (int32_t mode : {2, -1, 0}) {
    EXPECT_EQ(Put(kDispGraphMode, mode), InvokeResult::Ok);
    EXPECT_EQ(graph_->GraphMode(), 0) << mode;
    EXPECT_FALSE(graph_->IsModified()) << mode;
  }
  EXPECT_EQ(Put(kDispGraphMode, int32_t{1}), InvokeResult::Ok);
  EXPECT_EQ(graph_->GraphMode(), 1);
  EXPECT_TRUE(graph_->IsModified());
}

TEST_F(GraphTest, RotationIsReducedModuloThreeAndNegativeIsIgnored) {
  struct Case {
    int32_t put;
    int16_t expected;
  };
  // 4 reduces to Left, 3 to None and 5 to Right. -1 comes right after 4 and -3 right after 3, so
  // each negative case expects the value the case before it left.
  const Case cases[] = {{4, Left}, {-1, Left}, {2, Right}, {3, None}, {-3, None}, {5, Right}};
  for (const Case& c : cases) {
    EXPECT_EQ(Put(kDispRotation, c.put), InvokeResult::Ok);
    EXPECT_VARIANT(Get(kDispRotation), Variant(int32_t{c.expected})) << c.put;
  }
}

TEST_F(GraphTest, FrameWrapsIntoTheTurnAndSetsTheAngle) {
  struct Case {
    int32_t put;
    int16_t expected;
  };
  // Frames wrap into 0 to 159: -1 gives 159, 321 gives 321 - 320 = 1, and -161 gives 159. The
  // angle is the wrapped frame times the constant, so 80 gives about 3.14159.
  const Case cases[] = {{-1, 159}, {321, 1}, {160, 0}, {80, 80}, {-160, 0}, {-161, 159}};
  for (const Case& c : cases) {
    EXPECT_EQ(Put(kDispFrame, c.put), InvokeResult::Ok);
    EXPECT_VARIANT(Get(kDispFrame), Variant(int32_t{c.expected})) << c.put;
    EXPECT_DOUBLE_EQ(graph_->Angle(), c.expected * 0.039269908169875) << c.put;
  }
  // Checked once after the loop: at least one of the puts changed the frame.
  EXPECT_TRUE(graph_->IsModified());
}

// Frames breaks the rule of the other setters: the put is dropped, and 160 is still read, yet the
// control is marked modified.
TEST_F(GraphTest, FramesAlwaysReads160ButMarksModified) {
  EXPECT_EQ(Put(kDispFrames, int32_t{12}), InvokeResult::Ok);
  EXPECT_VARIANT(Get(kDispFrames), Variant(int32_t{160}));
  EXPECT_TRUE(graph_->IsModified());
}

// In two dimensions, puts to Ymin and Ymax answer Ok but change nothing and do not mark the
// control. A render then replaces the range with the curve's lowest and highest values over the X
// range.
TEST_F(GraphTest, YRangeIsComputedInTwoDimensionsAndCannotBeSet) {
  SetCurve(0, &Parabola);
  EXPECT_EQ(Put(kDispYmin, -5.0), InvokeResult::Ok);
  EXPECT_EQ(Put(kDispYmax, 500.0), InvokeResult::Ok);
  EXPECT_EQ(graph_->Ymin(), 0.0);
  EXPECT_EQ(graph_->Ymax(), 10.0);
  EXPECT_FALSE(graph_->IsModified());
  Render(300, 240);
  // (x - 3)^2 + 1 over [0, 10]: smallest 1 at x = 3, largest 50 at x = 10.
  EXPECT_NEAR(std::get<double>(Get(kDispYmin)), 1.0, 1e-9);
  EXPECT_NEAR(std::get<double>(Get(kDispYmax)), 50.0, 1e-9);
}

TEST_F(GraphTest, SettersIgnoreTheCurrentValue) {
  struct Case {
    int32_t dispid;
    Variant value;
  };
  // Each value equals the default once converted: Xmax as the integer 10, Rotation 3 reducing to
  // None, Frame 160 wrapping to 0 and Shadow 0 as false. So no put may mark the control modified.
  const Case cases[] = {
      {kDispGraphMode, int32_t{0}}, {kDispUnitsX, std::string("X-axis")},
      {kDispUnitsY, std::string("Y-axis")}, {kDispUnitsZ, std::string("Z-axis")},
      {kDispXmin, 0.0}, {kDispXmax, int32_t{10}}, {kDispRotation, int32_t{3}},
      {kDispAxis, false}, {kDispShadow, int32_t{0}}, {kDispFrame, int32_t{160}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Put(c.dispid, c.value), InvokeResult::Ok);
    EXPECT_FALSE(graph_->IsModified()) << "dispid " << c.dispid;
  }
}

TEST_F(GraphTest, RangeValuesThatAreNoNumbersAreIgnored) {
  // NaN and both infinities are answered Ok and dropped, so the range keeps 0 to 10 and the
  // control stays unmodified.
  for (double bad : {NAN, INFINITY, -INFINITY}) {
    EXPECT_EQ(Put(kDispXmin, bad), InvokeResult::Ok);
    EXPECT_EQ(Put(kDispXmax, bad), InvokeResult::Ok);
  }
  EXPECT_EQ(graph_->Xmin(), 0.0);
  EXPECT_EQ(graph_->Xmax(), 10.0);
  EXPECT_FALSE(graph_->IsModified());
}

// A pick made on a painted 2-D plot: the control's state before each recalculation test.
class PickedGraphTest : public GraphTest {
 protected:
  // Paints the Line curve, then clicks on its point at (5, 5). This leaves pick 0 with its texts
  // set and no recalculation pending. The modified flag is then cleared, so each test sees only
  // its own change.
  void SetUp() override {
    GraphTest::SetUp();
    SetCurve(0, &Line);
    Render(300, 240);
    const QPoint at = graph_->DataToPixel(5, 5);
    Press(at.x(), at.y());
    Release(at.x(), at.y());
    ASSERT_EQ(graph_->PickIndex(), 0);
    ASSERT_FALSE(graph_->PickX().empty());
    ASSERT_FALSE(graph_->RecalcPending());
    graph_->SetModifiedFlag(false);
  }
  // The pick survives: index 0, X text still set, no recalculation pending.
  void ExpectPickKept(const char* what) {
    EXPECT_EQ(graph_->PickIndex(), 0) << what;
    EXPECT_FALSE(graph_->PickX().empty()) << what;
    EXPECT_FALSE(graph_->RecalcPending()) << what;
  }
  // The pick is forgotten: index -1, all three pick texts empty and a recalculation pending.
  void ExpectRecalc(const char* what) {
    EXPECT_EQ(graph_->PickIndex(), -1) << what;
    EXPECT_VARIANT(Get(kDispPickX), Variant(std::string())) << what;
    EXPECT_VARIANT(Get(kDispPickY), Variant(std::string())) << what;
    EXPECT_VARIANT(Get(kDispPickZ), Variant(std::string())) << what;
    EXPECT_TRUE(graph_->RecalcPending()) << what;
  }
};

// Putting values equal to the current ones, or setting the curve again to the same address, must
// not forget the pick.
TEST_F(PickedGraphTest, EqualValuesKeepThePick) {
  Put(kDispXmin, 0.0);
  Put(kDispUnitsX, std::string("X-axis"));
  SetCurve(0, &Line);  // the same address again
  Put(kDispAxis, false);
  Put(kDispFrame, int32_t{0});  // only redraws in mode 1
  ExpectPickKept("equal values");
}

TEST_F(PickedGraphTest, XminChangeRecalculates) {
  Put(kDispXmin, 1.0);
  ExpectRecalc("Xmin");
  EXPECT_TRUE(graph_->IsModified());
}

TEST_F(PickedGraphTest, XmaxChangeRecalculates) {
  Put(kDispXmax, 20.0);
  ExpectRecalc("Xmax");
  EXPECT_TRUE(graph_->IsModified());
}

TEST_F(PickedGraphTest, UnitsChangeRecalculatesInTwoDimensions) {
  Put(kDispUnitsY, std::string("kg/m3"));
  ExpectRecalc("UnitsY");
  EXPECT_TRUE(graph_->IsModified());
}

// A new curve address forgets the pick, but the control stays unmodified.
TEST_F(PickedGraphTest, NewCurveAddressRecalculatesButIsNotPersisted) {
  SetCurve(0, &Parabola);
  ExpectRecalc("Func2D");
  EXPECT_FALSE(graph_->IsModified());
}

TEST_F(PickedGraphTest, NewSurfaceRecalculatesButIsNotPersisted) {
  Put(kDispFunc3D, Pointer{SurfaceAddress(&Plane)});
  ExpectRecalc("Func3D");
  EXPECT_FALSE(graph_->IsModified());
}

// Render runs between the two calls, so the second check follows a fresh paint; Set2DPoint answers
// true there and forgets the pick again.
TEST_F(PickedGraphTest, RefreshAndPointsRecalculate) {
  Call(kDispRefresh, {});
  ExpectRecalc("Refresh");
  Render();
  EXPECT_VARIANT(Call(kDispSet2DPoint, {1.0, 2.0, int32_t{0}, int32_t{3}}), Variant(true));
  ExpectRecalc("Set2DPoint");
}

TEST_F(PickedGraphTest, ModeChangeRecalculates) {
  Put(kDispGraphMode, int32_t{1});
  ExpectRecalc("GraphMode");
}

TEST_F(PickedGraphTest, FontChangeRecalculatesInTwoDimensions) {
  Put(kDispFont, CGraphCtrl::ToText(QFont("Serif", 15).toString()));
  ExpectRecalc("Font");
}

// Colours, axis, shadow and rotation mark the control modified but leave the pick and the computed
// plot as they were.
TEST_F(PickedGraphTest, ColoursAndAxisRedrawWithoutRecalculation) {
  Put(kDispBackColor, int32_t{0x000000FF});
  Put(kDispForeColor, int32_t{0x0000FF00});
  Put(kDispAxis, true);
  Put(kDispShadow, true);
  Put(kDispRotation, int32_t{1});
  ExpectPickKept("colours");
  EXPECT_TRUE(graph_->IsModified());
}

// ClearFunction answers true while function 0 is set and false once it is gone, and neither call
// touches the pick.
TEST_F(PickedGraphTest, ClearFunctionNeitherRedrawsNorForgetsThePick) {
  EXPECT_VARIANT(Call(kDispClearFunction, {int32_t{0}}), Variant(true));
  ExpectPickKept("ClearFunction");
  EXPECT_VARIANT(Call(kDispClearFunction, {int32_t{0}}), Variant(false));
}

// In three dimensions, the pick is made by pressing on the projection of grid point 420. Unlike in
// two dimensions, changing the units there keeps the pick and sets no recalculation pending.
TEST_F(GraphTest, UnitsInThreeDimensionsKeepThePick) {
  Put(kDispGraphMode, int32_t{1});
  Render(286, 282);
  const Vec3& centre = graph_->GridPoint(420);
  const QPoint at = graph_->ProjectPoint(centre.x, centre.y, centre.z);
  Press(at.x(), at.y());
  ASSERT_GE(graph_->PickIndex(), 0);
  Put(kDispUnitsZ, std::string("mPa s"));
  EXPECT_GE(graph_->PickIndex(), 0);
  EXPECT_FALSE(graph_->RecalcPending());
  // Index 2 of Units is the one the Z units put sets.
  EXPECT_EQ(graph_->Units(2), "mPa s");
}

}  // namespace
}  // namespace kiv::graph::test
