// The Graph Display dialog on the graph control, its curve and surface functions, and the
// hosted label.

#include <QLabel>
#include <QSlider>
#include <cmath>

#include "cards/graph_display_dialog.h"
#include "framework/text_codec.h"
#include "graph/graph_dispids.h"
#include "tests/app/monitors/monitor_fixture.h"

namespace kivtest {
namespace {

using namespace graph_display;

TEST(GraphFunctions, SteamDensityAtKnownPoints) {
  struct Case {
    double temperature, pressure, density;
  } cases[] = {{400, 100, 0.2026}, {700, 1000, 1.645}};
  for (const Case& c : cases) {
    double x = c.temperature, y = c.pressure;
    EXPECT_NEAR(SteamSurface(&x, &y), c.density, 0.001) << c.temperature << " " << c.pressure;
  }
}

TEST(GraphFunctions, SteamIsHeldToSaturationAnd1500F) {
  double p = 100, t = 50, saturation = SaturationTemperature(100);
  EXPECT_DOUBLE_EQ(SteamSurface(&t, &p), SteamSurface(&saturation, &p));
  double hot = 2000, limit = 1500;
  EXPECT_DOUBLE_EQ(SteamSurface(&hot, &p), SteamSurface(&limit, &p));
  // Pressures outside 8..3023 psi are evaluated at the nearest end.
  double low = 1, eight = 8, t2 = 600;
  EXPECT_DOUBLE_EQ(SteamSurface(&t2, &low), SteamSurface(&t2, &eight));
  double high = 5000, top = 3023, t3 = 1200;
  EXPECT_DOUBLE_EQ(SteamSurface(&t3, &high), SteamSurface(&t3, &top));
}

TEST(GraphFunctions, SaturationTemperatureBands) {
  const std::pair<double, double> table[] = {
      {8, 8 * (3.48347 - 0.0201391 * 8) + 160.266},
      {80, 80 * (0.69874 - 0.000599107 * 80) + 264.752},
      {500, 500 * (0.204178 - 3.79854e-5 * 500) + 377.384},
      {2000, 2000 * (0.108902 - 9.89161e-6 * 2000) + 557.684}};
  for (const auto& [p, t] : table) EXPECT_DOUBLE_EQ(SaturationTemperature(p), t) << p;
}

TEST(GraphFunctions, CurvesAndGasSurface) {
  CurveParameters& p = Parameters();
  p.c[0] = 1;
  p.c[1] = 2;
  p.c[2] = 3;
  p.c[3] = 4;
  p.c[4] = 5;
  double x = 2;
  EXPECT_DOUBLE_EQ(PolynomialCurve(&x), 1 + 2 * 2 + 3 * 4 + 4 * 8 + 5 * 16);
  p.negatedExponent = -0.5;
  x = 4;
  EXPECT_DOUBLE_EQ(PowerLawCurve(&x), 1 + 2 * 0.5);
  p.designDensity = 2;
  p.designTemperature = 300;
  p.designPressure = 100;
  double t = 600, pressure = 50;
  EXPECT_DOUBLE_EQ(GasSurface(&t, &pressure), 2 * 300 * 50 / (100 * 600.0));
  double zero = 0;
  EXPECT_EQ(GasSurface(&zero, &pressure), -1.0);
  p.designPressure = 0;
  EXPECT_EQ(GasSurface(&t, &pressure), -1.0);
}

class GraphDisplayTest : public MonitorTest {
 protected:
  // A steam density plot on the device's own values.
  void SteamDevice() {
    device.Add(103, 2, PARM_CHOICE);  // Algorithm Type: steam
    device.Add(97, 0, PARM_TEXT)->text = "Linear";
    device.AddInUnits(3, {{14, 100}});   // PV3 LRV in deg F, below saturation at 8 psi
    device.AddInUnits(11, {{14, 900}});
    device.AddInUnits(2, {{3, 2}});      // PV2 LRV in psi
    device.AddInUnits(10, {{3, 5000}});
  }
  std::string Shown(CGraphDlg& dialog, int id) {
    auto* label = dialog.Control<QLabel>(id);
    EXPECT_NE(label, nullptr) << id;
    return label ? ToWindows1252(label->text()) : std::string();
  }
  kiv::controls::Control* GraphControl(CGraphDlg& dialog) { return dialog.Controls().Find(kGraph); }
  kiv::controls::Variant Get(CGraphDlg& dialog, int32_t dispid) {
    kiv::controls::Variant value;
    GraphControl(dialog)->Invoke(dispid, kiv::controls::InvokeKind::PropertyGet, {}, &value);
    return value;
  }

  MonitorDevice device;
};

TEST_F(GraphDisplayTest, SteamSurfaceWithItsLimitsHeld) {
  SteamDevice();
  CGraphDlg dialog(kDensity, &device, false);
  ASSERT_TRUE(dialog.EnsureInitialized());
  ASSERT_NE(GraphControl(dialog), nullptr);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_NEAR(dialog.XLower(), SaturationTemperature(8.0), 1e-9);
  EXPECT_EQ(dialog.XUpper(), 900.0);
  EXPECT_EQ(dialog.YLower(), 8.0);
  EXPECT_EQ(dialog.YUpper(), 3023.0);
  EXPECT_EQ(std::get<int32_t>(Get(dialog, kiv::graph::kDispGraphMode)), 1);
  EXPECT_EQ(std::get<double>(Get(dialog, kiv::graph::kDispXmax)), 900.0);
  EXPECT_EQ(std::get<std::string>(Get(dialog, kiv::graph::kDispUnitsZ)), "lb/ft\xB3");
  EXPECT_EQ(Shown(dialog, kHighX), "900 \xB0""F");
  EXPECT_EQ(Shown(dialog, kLowY), "8 psi -");
  EXPECT_EQ(Shown(dialog, kHighY), "3023 psi");
  EXPECT_EQ(kiv::display::LabelCaption(dialog.Controls().Find(kTitleLabel)), QStringLiteral("Steam Density"));
  auto* slider = dialog.Control<QSlider>(kSlider);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->maximum(), 160);
  EXPECT_EQ(slider->pageStep(), 10);
  slider->setValue(40);
  EXPECT_EQ(std::get<int32_t>(Get(dialog, kiv::graph::kDispFrame)), 40);
  // Rotate steps the rotation; Axis and Shadows toggle.
  const bool axis = std::get<bool>(Get(dialog, kiv::graph::kDispAxis));
  Press(dialog, kAxis);
  EXPECT_EQ(std::get<bool>(Get(dialog, kiv::graph::kDispAxis)), !axis);
  const int32_t rotation = std::get<int32_t>(Get(dialog, kiv::graph::kDispRotation));
  Press(dialog, kRotate);
  EXPECT_EQ(std::get<int32_t>(Get(dialog, kiv::graph::kDispRotation)), (rotation + 1) % 3);
}

TEST_F(GraphDisplayTest, UnlinearizedOutputRefusesTheSurfaceAndCloses) {
  SteamDevice();
  device.Get(97)->text = "Unlinearized";
  CGraphDlg dialog(kDensity, &device, false);
  EXPECT_EQ(dialog.DoModal(), dlg::kIdCancel);
  EXPECT_TRUE(dialog.ClosedWhileOpening());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("This operation cannot be performed because your transmitter output is set to "
                           "Unlinearized  (see the TempConf tab card)."));
  EXPECT_EQ(script.messages[0].style, mb::kOk | mb::kIconError);
  EXPECT_TRUE(script.dialogs.empty());  // never shown
}

TEST_F(GraphDisplayTest, GasDesignPressureOfZeroIsUsedAsATenThousandth) {
  device.Add(103, 0, PARM_CHOICE);  // gas
  device.Add(97, 0, PARM_TEXT)->text = "Linear";
  device.AddInUnits(112, {{65, 0.5}});
  device.AddInUnits(111, {{15, 300}});
  device.AddInUnits(110, {{4, 0}});
  device.AddInUnits(3, {{15, 0.5}});
  device.AddInUnits(11, {{15, 0.25}});
  device.AddInUnits(2, {{4, 100}});
  device.AddInUnits(10, {{4, 50}});
  CGraphDlg dialog(kDensity, &device, false);
  ASSERT_TRUE(dialog.EnsureInitialized());
  EXPECT_EQ(Parameters().designPressure, 0.0001);
  EXPECT_EQ(dialog.XLower(), 1.0);
  EXPECT_EQ(dialog.XUpper(), 2.0);
  EXPECT_EQ(dialog.YUpper(), 200.0);
  EXPECT_EQ(kiv::display::LabelCaption(dialog.Controls().Find(kTitleLabel)), QStringLiteral("Fluid Density"));
}

TEST_F(GraphDisplayTest, DischargeCoefficientIsACurveWithoutSurfaceControls) {
  device.Add(465, 1000);
  device.Add(466, 20000);
  device.Add(621, 0.5);
  device.Add(449, 0.6);
  device.Add(450, 2);
  CGraphDlg dialog(kDischargeCoefficient, &device, false);
  ASSERT_TRUE(dialog.EnsureInitialized());
  dialog.show();
  for (int id : {kShadows, kAxis, kSlider, kRotate, kLowY, kHighY}) {
    EXPECT_TRUE(dialog.Control(id)->isHidden()) << id;
  }
  EXPECT_EQ(Parameters().negatedExponent, -0.5);
  EXPECT_EQ(Parameters().c[0], 0.6);
  EXPECT_EQ(std::get<int32_t>(Get(dialog, kiv::graph::kDispGraphMode)), 0);
  EXPECT_EQ(Shown(dialog, kLowX), "1000 Rn -");
  EXPECT_EQ(Shown(dialog, kHighX), "20000 Rn");
}

TEST_F(GraphDisplayTest, DecimalCommaLanguagesShowCommas) {
  device.Add(465, 1.25);
  device.Add(466, 2.5);
  device.Add(621, 0.5);
  device.Add(449, 0.6);
  device.Add(450, 2);
  app->ReadLanguage(QLocale(QLocale::German, QLocale::Germany));
  ASSERT_FALSE(CDevObj::UsesDotDecimal(Host().LanguageCode()));
  CGraphDlg dialog(kDischargeCoefficient, &device, false);
  ASSERT_TRUE(dialog.EnsureInitialized());
  EXPECT_EQ(Shown(dialog, kLowX), "1,25 Rn -");
  EXPECT_EQ(Shown(dialog, kHighX), "2,5 Rn");
}

TEST_F(GraphDisplayTest, MissingParameterIsReportedAndTheDialogStays) {
  device.Add(465, 1000);  // the rest is missing
  CGraphDlg dialog(kDischargeCoefficient, &device, false);
  ASSERT_TRUE(dialog.EnsureInitialized());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_NE(script.messages[0].text.indexOf(QStringLiteral("Exception using parameter 466")), -1)
      << script.messages[0].text.toStdString();
  EXPECT_FALSE(dialog.ClosedWhileOpening());
  EXPECT_EQ(Shown(dialog, kLowX), "Low X");  // the read-outs were never set
}

TEST_F(GraphDisplayTest, WizardViscosityUsesTheWizardSetAndFluidName) {
  device.AddInUnits(576, {{14, 32}});
  device.AddInUnits(574, {{14, 212}});
  for (uint16_t id = 595; id <= 599; ++id) device.Add(id, id - 594);
  device.Add(559, 0, PARM_TEXT)->text = "Water";
  CGraphDlg dialog(kViscosity, &device, true);
  ASSERT_TRUE(dialog.EnsureInitialized());
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(Parameters().c[4], 5.0);
  EXPECT_EQ(kiv::display::LabelCaption(dialog.Controls().Find(kTitleLabel)), QStringLiteral("Water Viscosity"));
  EXPECT_EQ(Shown(dialog, kLowX), "32 \xB0""F -");
}

}  // namespace
}  // namespace kivtest
