// The four-channel and the single PV monitor, and Monitor Options.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include "app/pv_monitor.h"
#include "framework/language_library.h"
#include "framework/menu_builder.h"
#include "tests/app/monitors/monitor_fixture.h"

namespace kivtest {
namespace {

using namespace pv_monitor;
using kiv::display::BarGaugeState;
using kiv::display::PercentGaugeState;

class PvMonitorTest : public MonitorTest {
 protected:
  // A four-channel monitor on a device with count PVs, created and shown.
  CMultiPvMonitorDialog* OpenMulti(int count) {
    describer.count = count;
    device.AddChannels(count);
    auto* monitor = new CMultiPvMonitorDialog(&device, nullptr);
    sink.monitor = monitor;
    sink.tag = kMultiCallerTag;
    EXPECT_TRUE(monitor->Create());
    owned = monitor;
    return monitor;
  }
  CPvMonitorDialog* OpenSingle() {
    device.AddChannels(1);
    device.Add(kSv);
    device.Add(kSvUnits, 0, PARM_TEXT);
    device.Add(kOutputCurrent);
    auto* monitor = new CPvMonitorDialog(&device, nullptr);
    sink.monitor = monitor;
    sink.tag = kSingleCallerTag;
    EXPECT_TRUE(monitor->Create());
    owned = monitor;
    return monitor;
  }
  void TearDown() override {
    delete owned.data();
    MonitorTest::TearDown();
  }

  static BarGaugeState Bar(CPvMonitorBase* monitor, int id) {
    BarGaugeState state;
    EXPECT_TRUE(kiv::display::ReadBarGauge(monitor->HostedControl(id), state)) << id;
    return state;
  }
  static PercentGaugeState Percent(CPvMonitorBase* monitor, int id) {
    PercentGaugeState state;
    EXPECT_TRUE(kiv::display::ReadPercentGauge(monitor->HostedControl(id), state)) << id;
    return state;
  }
  static bool Enabled(CPvMonitorBase* monitor, int id) {
    QWidget* w = monitor->Control(id);
    EXPECT_NE(w, nullptr) << id;
    return w && w->isEnabled();
  }
  static QString Text(CPvMonitorBase* monitor, int id) {
    auto* edit = monitor->Control<QLineEdit>(id);
    EXPECT_NE(edit, nullptr) << id;
    return edit ? edit->text() : QString();
  }

  MonitorSink sink;
  MonitorDevice device{&sink};
  QPointer<CPvMonitorBase> owned;
};

TEST_F(PvMonitorTest, OpensWithGaugesAtZeroAndOnlyTheDevicesChannelsLive) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  for (int i = 0; i < 4; ++i) {
    const BarGaugeState bar = Bar(monitor, kBarGauge[i]);
    EXPECT_EQ(bar.scaleLow, 0.0);
    EXPECT_EQ(bar.scaleHigh, 0.0);
    EXPECT_EQ(bar.value, 0.0);
    const PercentGaugeState percent = Percent(monitor, kPercentGauge[i]);
    EXPECT_EQ(percent.scaleLow, 0.0);
    EXPECT_EQ(percent.scaleHigh, 100.0);
    EXPECT_EQ(percent.value, 0.0);
    const bool live = i == 0;
    EXPECT_EQ(Enabled(monitor, kBarGauge[i]), live) << i;
    EXPECT_EQ(Enabled(monitor, kPercentGauge[i]), live) << i;
    EXPECT_EQ(Enabled(monitor, kTransmit[i]), live) << i;
    EXPECT_EQ(Enabled(monitor, kSvButton[i]), live) << i;  // PV1's flag is set
  }
  EXPECT_EQ(device.Period(kPvInput[0]), kSlowPeriodMs);
  EXPECT_EQ(device.Period(kPvOutput[0]), kSlowPeriodMs);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(PvMonitorTest, TimerQueuesCachedReadsWhoseNoticesFillTheGauges) {
  CMultiPvMonitorDialog* monitor = OpenMulti(2);
  device.Get(1)->value = -10;
  device.Get(9)->value = 250;
  device.Get(39)->value = 42.5;
  device.Get(39)->units = "inH2O";
  device.Get(35)->value = 37.25;
  device.Get(40)->value = 7;
  device.Get(36)->value = 12;
  monitor->OnTimer();
  // The range and units are set at once; the values wait for the notices.
  BarGaugeState bar = Bar(monitor, kBarGauge[0]);
  EXPECT_EQ(bar.scaleLow, -10.0);
  EXPECT_EQ(bar.scaleHigh, 250.0);
  EXPECT_EQ(bar.units, "inH2O");
  EXPECT_EQ(bar.value, 0.0);
  device.Poll();
  bar = Bar(monitor, kBarGauge[0]);
  EXPECT_EQ(bar.value, 42.5);
  EXPECT_FALSE(bar.noValue);
  EXPECT_EQ(Percent(monitor, kPercentGauge[0]).value, 37.25);
  EXPECT_EQ(Bar(monitor, kBarGauge[1]).value, 7.0);
  EXPECT_EQ(Percent(monitor, kPercentGauge[1]).value, 12.0);
  for (const auto& notice : sink.notices) EXPECT_EQ(notice.second, kMultiCallerTag);
  EXPECT_EQ(describer.kindCalls, 2);  // opening, then the tick
}

TEST_F(PvMonitorTest, SvButtonWaitsForTheReadThenShowsValueAndUnits) {
  describer.flags[0] = 1;
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  MonitorParameter* sv = device.Add(kSv);
  device.Add(kSvUnits, 0, PARM_TEXT)->text = "degF";
  Press(*monitor, kSvButton[0]);
  EXPECT_EQ(Text(monitor, kSvText[0]), QStringLiteral("Wait..."));
  EXPECT_FALSE(Enabled(monitor, kSvButton[0]));
  device.Poll();
  EXPECT_EQ(Text(monitor, kSvText[0]), QStringLiteral("Wait..."));  // still reading
  sv->FinishRead("98.6");
  device.Poll();
  EXPECT_EQ(Text(monitor, kSvText[0]), QStringLiteral("98.6degF"));
  EXPECT_TRUE(Enabled(monitor, kSvButton[0]));
}

TEST_F(PvMonitorTest, SvReadThatCannotStartLeavesTheButtonUsable) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  device.Add(kSv)->asyncAnswer = 230;
  device.Add(kSvUnits, 0, PARM_TEXT);
  Press(*monitor, kSvButton[0]);
  EXPECT_TRUE(Enabled(monitor, kSvButton[0]));
  EXPECT_EQ(Text(monitor, kSvText[0]), QString());
}

TEST_F(PvMonitorTest, MissingParametersAreReportedAndTheMonitorStaysOpen) {
  describer.count = 1;
  device.Add(1);
  device.Add(9);
  device.Add(39);  // no PV Output 35
  auto* monitor = new CMultiPvMonitorDialog(&device, nullptr);
  owned = monitor;
  ASSERT_TRUE(monitor->Create());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("CMultiPvMonitorDialog: Exception using parameter 35 - '<No name>'"));
  monitor->OnTimer();
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_EQ(script.messages[1].text, script.messages[0].text);
  // A device that cannot describe its PVs makes every tick report it.
  describer.kindsThrow = true;
  monitor->OnTimer();
  ASSERT_EQ(script.messages.size(), 3u);
  EXPECT_EQ(script.messages[2].text,
            QStringLiteral("CTestDevice: Exception using parameter 50 - '<No name>'"));
  EXPECT_TRUE(monitor->isVisible());
}

TEST_F(PvMonitorTest, MonitorWithoutDeviceIsNotCreated) {
  auto monitor = std::make_unique<CMultiPvMonitorDialog>(nullptr, nullptr);
  EXPECT_FALSE(monitor->Create());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Internal application error."));
}

TEST_F(PvMonitorTest, OptionsOfferTheDevicesChannelsAndApplyFastScan) {
  CMultiPvMonitorDialog* monitor = OpenMulti(2);
  std::vector<bool> enabled;
  script.steps.push_back([&](QDialog& dialog) {
    for (int i = 0; i < 4; ++i) {
      enabled.push_back(kiv::DialogTemplate::FindControl(&dialog, kInputScanCheck[i])->isEnabled());
      enabled.push_back(kiv::DialogTemplate::FindControl(&dialog, kOutputScanCheck[i])->isEnabled());
    }
    auto* input1 = qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, kInputScanCheck[0]));
    EXPECT_TRUE(input1->isChecked());
    input1->setChecked(false);
    qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, kFastScanCheck))->setChecked(true);
    Press(dialog, dlg::kIdOk);
  });
  monitor->OnMonitorOptions();
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false, false, false, false}));
  EXPECT_EQ(device.Period(kPvInput[0]), 0);
  EXPECT_EQ(device.Period(kPvOutput[0]), kFastPeriodMs);
  EXPECT_EQ(device.Period(kPvInput[1]), kFastPeriodMs);
  EXPECT_FALSE(Enabled(monitor, kBarGauge[0]));
  EXPECT_TRUE(Enabled(monitor, kPercentGauge[0]));
  // The value shown stays at the last one once input scan is off.
  device.Get(39)->value = 5;
  monitor->OnTimer();
  device.Poll();
  EXPECT_EQ(Bar(monitor, kBarGauge[0]).value, 0.0);
}

TEST_F(PvMonitorTest, OptionsCancelledChangeNothing) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  script.steps.push_back([&](QDialog& dialog) {
    qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, kFastScanCheck))->setChecked(true);
    dialog.reject();  // Esc or the close box: the dialog has no Cancel button
  });
  monitor->OnMonitorOptions();
  EXPECT_EQ(device.Period(kPvInput[0]), kSlowPeriodMs);
  EXPECT_FALSE(monitor->Flags().fast);
}

TEST_F(PvMonitorTest, SerialPortButtonDisconnectsThenOpensTheSettings) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  ASSERT_NE(serialPort, nullptr);
  script.steps.push_back([&](QDialog& dialog) {
    EXPECT_TRUE(kiv::DialogTemplate::FindControl(&dialog, kOptionsSerialPort)->isEnabled());
    Press(dialog, kOptionsSerialPort);
    dialog.reject();
  });
  monitor->OnMonitorOptions();
  ASSERT_EQ(serialPort->calls.size(), 2u);
  EXPECT_EQ(serialPort->calls[0].dispid, linkbox::kDispidDisconnect);
  EXPECT_EQ(serialPort->calls[1].dispid, linkbox::kDispidChangeSettings);
}

TEST_F(PvMonitorTest, TransmitSendsOneLinePerPress) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  ASSERT_NE(serialPort, nullptr);
  device.Get(35)->value = 37.25;
  monitor->OnTimer();
  device.Poll();
  Press(*monitor, kTransmit[0]);
  ASSERT_EQ(serialPort->calls.size(), 3u);
  EXPECT_EQ(serialPort->calls[0].dispid, linkbox::kDispidConnect);
  EXPECT_EQ(serialPort->calls[1].dispid, linkbox::kDispidOutput);
  EXPECT_EQ(serialPort->calls[1].kind, kiv::controls::InvokeKind::PropertyPut);
  ASSERT_EQ(serialPort->calls[1].args.size(), 1u);
  EXPECT_EQ(std::get<std::string>(serialPort->calls[1].args[0]), std::string("\x0C" "37.25\r\n"));
  EXPECT_EQ(serialPort->calls[2].dispid, linkbox::kDispidDisconnect);
}

TEST_F(PvMonitorTest, TransmitWritesNothingWhenThePortCannotOpen) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  ASSERT_NE(serialPort, nullptr);
  serialPort->methodAnswer = false;
  Press(*monitor, kTransmit[0]);
  ASSERT_EQ(serialPort->calls.size(), 1u);
  EXPECT_EQ(serialPort->calls[0].dispid, linkbox::kDispidConnect);
}

TEST_F(PvMonitorTest, ClosingEndsThePeriodicReads) {
  CMultiPvMonitorDialog* monitor = OpenMulti(2);
  bool gone = false;
  monitor->SetGoneCallback([&] { gone = true; });
  monitor->close();
  EXPECT_EQ(device.Period(kPvInput[0]), 0);
  EXPECT_EQ(device.Period(kPvOutput[1]), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(owned.isNull());
}

TEST_F(PvMonitorTest, AsyncReadOutlivingTheMonitorWritesNoFreedMemory) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  MonitorParameter* sv = device.Add(kSv);
  device.Add(kSvUnits, 0, PARM_TEXT);
  Press(*monitor, kSvButton[0]);
  monitor->CloseMonitor();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(owned.isNull());
  sink.monitor = nullptr;
  sv->FinishRead("1.5");  // lands in storage the monitor left behind (ASan watches)
  device.Poll();
  EXPECT_EQ(sink.notices.back().first, kSv);
}

// --- Single monitor ---------------------------------------------------------------------

TEST_F(PvMonitorTest, SingleMonitorShowsNoValueForHugeOutputsAndClearsItLater) {
  CPvMonitorDialog* monitor = OpenSingle();
  EXPECT_EQ(Percent(monitor, kSinglePercentGauge).scaleHigh, 100.0);
  device.Get(35)->value = 55.5;
  monitor->OnTimer();
  device.Poll();
  EXPECT_EQ(Percent(monitor, kSinglePercentGauge).value, 55.5);
  device.Get(35)->value = 200000.0;
  monitor->OnTimer();
  device.Poll();
  PercentGaugeState state = Percent(monitor, kSinglePercentGauge);
  EXPECT_EQ(state.value, 55.5);
  EXPECT_TRUE(state.noValue);
  device.Get(35)->value = 60;
  monitor->OnTimer();
  device.Poll();
  state = Percent(monitor, kSinglePercentGauge);
  EXPECT_EQ(state.value, 60.0);
  EXPECT_FALSE(state.noValue);
  for (const auto& notice : sink.notices) EXPECT_EQ(notice.second, kSingleCallerTag);
}

TEST_F(PvMonitorTest, SingleMonitorReadsOutputCurrentAndCjt) {
  CPvMonitorDialog* monitor = OpenSingle();
  device.Get(kSvUnits)->text = "\xB0""C";
  EXPECT_TRUE(Enabled(monitor, kReadCjt));  // PV1's flag is set
  Press(*monitor, kReadCurrent);
  EXPECT_EQ(Text(monitor, kCurrentText), QStringLiteral("Wait..."));
  EXPECT_FALSE(Enabled(monitor, kReadCurrent));
  Press(*monitor, kReadCjt);
  device.Get(kOutputCurrent)->FinishRead("12.34");
  device.Get(kSv)->FinishRead("21.5");
  device.Poll();
  EXPECT_EQ(Text(monitor, kCurrentText), QStringLiteral("12.34mA"));
  EXPECT_EQ(Text(monitor, kCjtText), QString::fromUtf8("21.5°C"));
  EXPECT_TRUE(Enabled(monitor, kReadCurrent));
  EXPECT_TRUE(Enabled(monitor, kReadCjt));
}

TEST_F(PvMonitorTest, SingleMonitorOptionsOfferPv1OnlyWithoutSerialPort) {
  CPvMonitorDialog* monitor = OpenSingle();
  std::vector<bool> enabled;
  bool serialEnabled = true;
  script.steps.push_back([&](QDialog& dialog) {
    for (int i = 0; i < 4; ++i) enabled.push_back(kiv::DialogTemplate::FindControl(&dialog, kInputScanCheck[i])->isEnabled());
    serialEnabled = kiv::DialogTemplate::FindControl(&dialog, kOptionsSerialPort)->isEnabled();
    qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, kOutputScanCheck[0]))->setChecked(false);
    Press(dialog, dlg::kIdOk);
  });
  monitor->OnMonitorOptions();
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(serialEnabled);  // an offline device has no direct interface connected
  EXPECT_EQ(device.Period(kPvOutput[0]), 0);
  EXPECT_EQ(device.Period(kPvInput[0]), kSlowPeriodMs);
  EXPECT_FALSE(Enabled(monitor, kSinglePercentGauge));
  monitor->CloseMonitor();
  EXPECT_EQ(device.Period(kPvInput[0]), 0);
}

TEST_F(PvMonitorTest, ContextMenuOffersTheMonitorCommands) {
  CMultiPvMonitorDialog* monitor = OpenMulti(1);
  QMenu* menu = monitor->BuildContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(kiv::MenuBuilder::FindAction(menu, 32809), nullptr);  // Options...
  EXPECT_NE(kiv::MenuBuilder::FindAction(menu, 57607), nullptr);  // Print
}

// The picture of each channel's kind is drawn centred 12 pixels above the top of its percent
// gauge; a channel of kind 0 has none.
TEST_F(PvMonitorTest, PaintingDrawsEachChannelsKindPictureAboveItsGauge) {
  describer.kinds[0] = 4;  // picture 259
  describer.kinds[1] = 5;  // picture 260
  CMultiPvMonitorDialog* monitor = OpenMulti(2);
  ASSERT_EQ(monitor->Kinds()[0], 4);
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  ASSERT_NE(library, nullptr);
  // Paints on a background no picture has, so that nothing drawn is taken for a picture.
  auto render = [&] {
    QImage image(monitor->size(), QImage::Format_ARGB32);
    image.fill(QColor(1, 2, 3));
    monitor->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  const QImage image = render();
  struct Case {
    int channel;
    uint32_t picture;
  };
  for (const Case& c : {Case{0, 259}, Case{1, 260}}) {
    SCOPED_TRACE(c.channel);
    const QImage picture = library->Bitmap(c.picture).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    const QRect gauge = monitor->Control(kPercentGauge[c.channel])->geometry();
    const QPoint corner(gauge.center().x() - picture.width() / 2, gauge.top() - 12 - picture.height() / 2);
    int opaque = 0;
    int same = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (qAlpha(picture.pixel(x, y)) != 255) continue;
        ++opaque;
        if (image.pixel(corner + QPoint(x, y)) == picture.pixel(x, y)) ++same;
      }
    }
    ASSERT_GT(opaque, 0);
    EXPECT_EQ(same, opaque);
  }
  // Kind 0: the picture above the first gauge is gone at the next refresh.
  describer.kinds[0] = 0;
  describer.kinds[1] = 0;
  monitor->OnTimer();
  const QImage without = render();
  const QRect gauge0 = monitor->Control(kPercentGauge[0])->geometry();
  const QPoint centre0(gauge0.center().x(), gauge0.top() - 12);
  EXPECT_NE(without.pixel(centre0), image.pixel(centre0));
}

TEST_F(PvMonitorTest, KindBitmapsFollowTheKindCodes) {
  const std::pair<uint16_t, uint32_t> table[] = {{0, 0}, {1, 258}, {2, 256}, {3, 383},
                                                 {4, 259}, {5, 260}, {6, 384}, {7, 0}};
  for (const auto& [kind, bitmap] : table) EXPECT_EQ(KindBitmap(kind), bitmap) << kind;
}

}  // namespace
}  // namespace kivtest

namespace kivtest {
namespace {

// A device object that describes its own process variables, as the models do.
class DescribedDevice : public MonitorDevice {
 public:
  short GetPvCount() override { return 3; }
  void GetPvKinds(uint16_t kinds[4]) override {
    kinds[0] = 1;
    kinds[1] = 2;
    kinds[2] = 4;
  }
  void GetPvFlags(uint32_t flags[4]) override { flags[2] = 1; }
};

TEST_F(MonitorTest, WithoutADescriberTheDeviceDescribesItsPvs) {
  pv_monitor::SetPvDescriber(nullptr);
  DescribedDevice device;
  device.AddChannels(3);
  CMultiPvMonitorDialog monitor(&device, nullptr);
  ASSERT_TRUE(monitor.Create());
  EXPECT_EQ(monitor.PvCount(), 3);
  EXPECT_EQ(monitor.Kinds()[2], 4);
  EXPECT_FALSE(monitor.Control(pv_monitor::kSvButton[0])->isEnabled());
  EXPECT_TRUE(monitor.Control(pv_monitor::kSvButton[2])->isEnabled());
  EXPECT_FALSE(monitor.Control(pv_monitor::kTransmit[3])->isEnabled());
  EXPECT_EQ(device.Period(pv_monitor::kPvInput[2]), pv_monitor::kSlowPeriodMs);
  monitor.CloseMonitor();
  EXPECT_EQ(device.Period(pv_monitor::kPvInput[2]), 0);
}

}  // namespace
}  // namespace kivtest
