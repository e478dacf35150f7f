// A simulated transmitter on the line and the tools' link on its terminal, on the fake
// clock: the bench of the template round trip and of the one-write sweep. The test makes the
// transmitter's image; Connect puts it on the line as kiv-sim plays it and opens the link.
#pragma once

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "platform/clock.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace kivtest {

class SimBench {
 public:
  // The Velmor's kind: it answers on the direct interface, every other kind behind the box.
  static constexpr int kDirectKind = 7;

  SimBench() {
    host.optionStrings["Linkbox"] = sim.SlavePath();
    clock.SetSleepHook([this](uint32_t) { watch.Settle(sim); });
  }
  ~SimBench() {
    link.reset();
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
    box.FollowDeviceMode(nullptr);
    watch.Close();
  }
  SimBench(const SimBench&) = delete;
  SimBench& operator=(const SimBench&) = delete;

  // The transmitter of image (of kind) on the line, then the link on its terminal. Behind
  // the box, as kiv-sim plays it: the box in mode, following the mode a download gives the
  // device.
  void Connect(int kind, InterfaceBox::Mode mode) {
    if (kind == kDirectKind) {
      velmor = std::make_unique<VelmorDevice>(*image);
      sim.SetResponder(velmor.get());
    } else {
      box.SetMode(mode);
      image->MatchBoxMode(mode);
      box.FollowDeviceMode([this] { return image->BoxMode(); });
      transmitter.Attach(kind, *image, box, &clock);
      sim.SetResponder(&box);
    }
    ASSERT_TRUE(watch.Open(sim));
    link = std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim));
    ASSERT_TRUE(kivtool::WaitForInterface(*link, sim.SlavePath()));
  }

  int argc = 1;
  char arg0[16] = "kiv-tool-test";
  char* argv[1] = {arg0};
  QCoreApplication qt{argc, argv};
  kivtool::ToolHost host;
  ScopedHost scopedHost{host};
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
  SimTransport sim{&clock};
  InterfaceBox box;
  SimLineWatch watch;
  std::unique_ptr<DeviceImage> image;
  BoxTransmitter transmitter;
  std::unique_ptr<VelmorDevice> velmor;
  kivtool::NoticeSink sink;
  std::unique_ptr<CCommObj> link;
};

}  // namespace kivtest
