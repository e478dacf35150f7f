// A PV monitor the user closes tells its device view: the view forgets it, the link's
// PV-monitor flag is cleared, and the PV Monitor command then opens a new monitor.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "core/comm_obj.h"
#include "tests/app/monitors/monitor_fixture.h"

namespace kivtest {
namespace {

using namespace pv_monitor;

class MonitorClosedTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    ASSERT_NE(app->Link(), nullptr);
    ASSERT_FALSE(app->Link()->IsDirectConnected());
    auto owned = std::make_unique<MonitorDevice>();
    device = owned.get();
    device->AddChannels(1);
    auto* document = new CKivDoc(true);
    document->SetDevice(std::move(owned), 32004);
    view = std::make_unique<CKivView>(document);
  }
  void TearDown() override {
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MonitorTest::TearDown();
  }

  // The four-channel monitor window the view has open; nullptr when none.
  CMultiPvMonitorDialog* Open() const {
    CPvMonitorWindow* window = view->MultiMonitor();
    return window ? qobject_cast<CMultiPvMonitorDialog*>(window->Widget()) : nullptr;
  }
  bool Flag() const { return app->Link()->pvMonitor; }
  static void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  MonitorDevice* device = nullptr;
  std::unique_ptr<CKivView> view;
};

TEST_F(MonitorClosedTest, ClosingTheWindowClearsTheViewsReferenceAndTheFlag) {
  view->OpenPvMonitor();
  QPointer<CMultiPvMonitorDialog> first = Open();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Flag());
  EXPECT_NE(device->Period(kPvInput[0]), 0);
  first->close();
  EXPECT_EQ(view->MultiMonitor(), nullptr);
  EXPECT_FALSE(Flag());
  EXPECT_EQ(device->Period(kPvInput[0]), 0);
  // A notice for the closed monitor reaches nothing.
  view->OnDeviceNotify(kPvOutput[0], 0, CKivView::kTagMultiMonitor);
  DeleteClosed();
  EXPECT_TRUE(first.isNull());
  // Nothing is left to close or suspend.
  EXPECT_TRUE(view->ClosePvMonitors());
  EXPECT_TRUE(view->SuspendPvMonitors());
  view->ResumePvMonitors();
  EXPECT_EQ(view->MultiMonitor(), nullptr);
  EXPECT_FALSE(Flag());
}

TEST_F(MonitorClosedTest, TheCommandAfterAClosedMonitorOpensANewOne) {
  view->OpenPvMonitor();
  QPointer<CMultiPvMonitorDialog> first = Open();
  ASSERT_NE(first, nullptr);
  first->close();
  // Asked again before the closed window is deleted: a new monitor, not the closing one.
  view->OpenPvMonitor();
  CMultiPvMonitorDialog* second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first.data());
  EXPECT_FALSE(second->IsClosing());
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(Flag());
  DeleteClosed();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(Open(), second);
  EXPECT_NE(device->Period(kPvInput[0]), 0);
}

TEST_F(MonitorClosedTest, AMonitorTheViewClosedDoesNotTakeItsSuccessorAlong) {
  view->OpenPvMonitor();
  ASSERT_NE(Open(), nullptr);
  // Suspended and resumed before the old window is deleted.
  ASSERT_TRUE(view->SuspendPvMonitors());
  EXPECT_FALSE(Flag());
  view->ResumePvMonitors();
  CMultiPvMonitorDialog* resumed = Open();
  ASSERT_NE(resumed, nullptr);
  EXPECT_TRUE(Flag());
  DeleteClosed();
  EXPECT_EQ(Open(), resumed);
  EXPECT_TRUE(Flag());
  // The resumed monitor closed by the user clears the flag the resume set.
  resumed->close();
  EXPECT_EQ(view->MultiMonitor(), nullptr);
  EXPECT_FALSE(Flag());
}

TEST_F(MonitorClosedTest, AViewGoingWithItsMonitorOpenLeavesNothingBehind) {
  view->OpenPvMonitor();
  QPointer<CMultiPvMonitorDialog> monitor = Open();
  ASSERT_NE(monitor, nullptr);
  view.reset();
  DeleteClosed();
  EXPECT_TRUE(monitor.isNull());
}

}  // namespace
}  // namespace kivtest
