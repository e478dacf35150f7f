// The program's display controls, the control host and the wrappers.

#include <QLabel>
#include <QVBoxLayout>

#include "framework/controls/display_controls.h"
#include "framework/controls/graph_wrapper.h"
#include "app/linkbox_wrapper.h"
#include "app/pv_monitor.h"
#include "cards/graph_display_dialog.h"
#include "graph/graph_dispids.h"
#include "tests/app/monitors/monitor_fixture.h"

namespace kivtest {
namespace {

using kiv::controls::InvokeKind;
using kiv::controls::InvokeResult;
using kiv::controls::Variant;
using namespace kiv::display;

class DisplayControlsTest : public MonitorTest {};

TEST_F(DisplayControlsTest, TemplateLabelsCarryTheirStoredCaptions) {
  MonitorDevice device;
  device.AddChannels(1);
  CPvMonitorDialog monitor(&device, nullptr);
  ASSERT_TRUE(monitor.Create());
  const std::pair<int, const char*> labels[] = {
      {1995, "Output Percent"}, {1996, "Output Current"}, {1997, "Input Value"}, {1998, "Cold Junction Temp"}};
  for (const auto& [id, caption] : labels) {
    EXPECT_EQ(LabelCaption(monitor.HostedControl(id)), QString::fromLatin1(caption)) << id;
    QWidget* window = monitor.HostedControl(id)->Widget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->property(kiv::DialogTemplate::kCtrlIdProperty).toInt(), id);
    EXPECT_EQ(window->font().family(), QStringLiteral("Times New Roman"));
  }
  monitor.CloseMonitor();
}

TEST_F(DisplayControlsTest, GaugesTakeTheirPropertiesByDispatchId) {
  QWidget parent;
  auto bar = CreateDisplayControl(kBarGaugeClsid, &parent);
  ASSERT_NE(bar, nullptr);
  CBarGauge barGauge(bar.get());
  barGauge.SetScaleLow(-5);
  barGauge.SetScaleHigh(5);
  barGauge.SetValue(1.5);
  barGauge.SetUnits("\xB0""C");
  barGauge.SetNoValue(true);
  BarGaugeState state;
  ASSERT_TRUE(ReadBarGauge(bar.get(), state));
  EXPECT_EQ(state.scaleLow, -5.0);
  EXPECT_EQ(state.scaleHigh, 5.0);
  EXPECT_EQ(state.value, 1.5);
  EXPECT_EQ(state.units, "\xB0""C");
  EXPECT_TRUE(state.noValue);
  EXPECT_EQ(bar->Invoke(kBarValue, InvokeKind::PropertyPut, {Variant{std::string("x")}}, nullptr),
            InvokeResult::TypeMismatch);
  EXPECT_EQ(bar->Invoke(99, InvokeKind::PropertyPut, {Variant{1.0}}, nullptr), InvokeResult::UnknownName);
  EXPECT_EQ(bar->Invoke(kBarValue, InvokeKind::PropertyPut, {}, nullptr), InvokeResult::BadArgCount);

  auto percent = CreateDisplayControl(kPercentGaugeClsid, &parent);
  CPercentGauge percentGauge(percent.get());
  percentGauge.SetValue(42.125);
  EXPECT_EQ(percentGauge.GetValue(), 42.125);
  percentGauge.SetNoValue(true);
  percentGauge.SetValue(50);
  PercentGaugeState pstate;
  ASSERT_TRUE(ReadPercentGauge(percent.get(), pstate));
  EXPECT_TRUE(pstate.noValue);  // a new value alone does not clear it
  EXPECT_FALSE(ReadBarGauge(percent.get(), state));

  // Both paint in any state without faults.
  bar->Widget()->resize(80, 200);
  percent->Widget()->resize(120, 60);
  QImage image(200, 200, QImage::Format_RGB32);
  bar->Widget()->render(&image);
  percent->Widget()->render(&image);

  // Unbound wrappers do nothing.
  CPercentGauge unbound;
  unbound.SetValue(3);
  EXPECT_EQ(unbound.GetValue(), 0.0);
  EXPECT_EQ(CreateDisplayControl("{00000000-0000-0000-0000-000000000000}", &parent), nullptr);
}

TEST_F(DisplayControlsTest, LabelTakesCaptionOrText) {
  QWidget parent;
  auto label = CreateDisplayControl(kLabelClsid, &parent);
  CLabel wrapper(label.get());
  wrapper.SetWindowText(QString::fromUtf8("Gas Density ³"));
  EXPECT_EQ(LabelCaption(label.get()), QString::fromUtf8("Gas Density ³"));
  Variant text;
  EXPECT_EQ(label->Invoke(kDispText, InvokeKind::PropertyGet, {}, &text), InvokeResult::Ok);
  EXPECT_EQ(std::get<std::string>(text), "Gas Density \xB3");
}

TEST_F(DisplayControlsTest, HostReportsPlaceholdersItCannotFill) {
  QWidget dialog;
  auto* known = new QWidget(&dialog);
  known->setProperty(kiv::DialogTemplate::kCtrlIdProperty, 10);
  known->setProperty(kiv::DialogTemplate::kClsidProperty, QString::fromLatin1(kPercentGaugeClsid));
  auto* unknown = new QWidget(&dialog);
  unknown->setProperty(kiv::DialogTemplate::kCtrlIdProperty, 11);
  unknown->setProperty(kiv::DialogTemplate::kClsidProperty, QStringLiteral("{12345678-0000-0000-0000-000000000000}"));
  CControlHost host;
  QStringList errors;
  EXPECT_FALSE(host.Create(&dialog, &errors));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("control 11 "))) << errors[0].toStdString();
  ASSERT_NE(host.Find(10), nullptr);
  EXPECT_EQ(kiv::DialogTemplate::FindControl(&dialog, 10), host.Find(10)->Widget());
  EXPECT_EQ(host.Find(11), nullptr);
  host.Clear();
  EXPECT_EQ(kiv::DialogTemplate::FindControl(&dialog, 10), nullptr);  // the control's window went with it
}

TEST_F(DisplayControlsTest, GraphWrapperDrivesTheGraphControl) {
  QWidget parent;
  std::string error;
  auto control = CreateHostedControl(kiv::graph::kGraphClsid, &parent, &error);
  ASSERT_NE(control, nullptr) << error;
  CGraph graph(control.get());
  graph.SetUnitsX("Rn");
  EXPECT_EQ(graph.GetUnitsX(), "Rn");
  graph.SetXmin(2);
  graph.SetXmax(8);
  EXPECT_EQ(graph.GetXmin(), 2.0);
  EXPECT_EQ(graph.GetXmax(), 8.0);
  graph.SetRotation(4);
  EXPECT_EQ(graph.GetRotation(), 1);  // modulo 3
  EXPECT_EQ(graph.GetFrames(), 160);
  graph.SetShadow(!graph.GetShadow());
  graph.SetFunc2D(0, &graph_display::PolynomialCurve);
  EXPECT_TRUE(graph.ClearFunction(0));
  graph.Refresh();
}

TEST_F(DisplayControlsTest, LinkboxWrapperCallsByDispatchId) {
  RecordingControl control;
  CLinkbox port(&control);
  EXPECT_TRUE(port.Connect());
  port.SetOutput("abc");
  control.methodAnswer = false;
  EXPECT_FALSE(port.Disconnect());
  EXPECT_FALSE(port.ChangeSettings());
  ASSERT_EQ(control.calls.size(), 4u);
  EXPECT_EQ(control.calls[0].dispid, linkbox::kDispidConnect);
  EXPECT_EQ(control.calls[0].kind, InvokeKind::Method);
  EXPECT_EQ(control.calls[1].dispid, linkbox::kDispidOutput);
  EXPECT_EQ(control.calls[1].kind, InvokeKind::PropertyPut);
  EXPECT_EQ(control.calls[2].dispid, linkbox::kDispidDisconnect);
  EXPECT_EQ(control.calls[3].dispid, linkbox::kDispidChangeSettings);
  CLinkbox unbound;
  EXPECT_FALSE(unbound.Connect());
}

}  // namespace
}  // namespace kivtest
