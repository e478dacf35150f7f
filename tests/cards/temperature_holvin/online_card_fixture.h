#pragma once
// Cards on a device object that talks to a simulated transmitter: the application is
// restarted with its link on the simulator's terminal and the interface box (analog mode)
// in front of a transmitter that a test puts behind it; the identification and database
// sequence runs, then an online document of the test's device object gets its view and
// sheet. Time is the fake clock; message boxes are scripted.

#include <functional>
#include <string>
#include <vector>

#include "core/comm_obj.h"
#include "tests/cards/sim_online_fixture.h"
#include "tests/cards/temperature_holvin/card_device_fixture.h"
#include "tests/sim/device_image.h"

namespace kivtest {

class OnlineCardTest : public SimOnlineTest<CardDeviceTest> {
 protected:
  using V = std::vector<std::string>;

  // Restarts the application on the simulator with the box in front of whatever `attach`
  // puts behind it, and runs the identification and database sequence; the link, or
  // nullptr (with a failure) when the upload did not end well.
  CCommObj* StartOnline(const std::function<void(InterfaceBox&)>& attach) {
    AttachBox(attach);
    if (!RestartOnSimulator()) return nullptr;
    return UploadThroughBox();
  }

  // OK of the sheet with its confirmation answered Yes; the writes run to their end.
  void Accept() {
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
    RunUntilIdle();
  }
  // Makes the card of that class the active card and lets its reads finish.
  void ActivateCard(CTabCard* card) {
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(Sheet()->SetActivePage(Sheet()->GetPageIndex(card)));
    RunUntilIdle();
  }

  static V HexLines(const std::vector<Bytes>& requests) {
    V lines;
    for (const Bytes& request : requests) lines.push_back(Hex(request));
    return lines;
  }
};

}  // namespace kivtest
