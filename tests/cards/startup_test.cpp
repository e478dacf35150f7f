// The program's start-up makes device windows build the device sheets, and the Options
// command applies the options to the sheet of every device window.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/main_frame.h"
#include "tests/cards/card_fixture.h"

namespace kivtest {
namespace {

TEST_F(CardTest, DeviceWindowsGetTheirSheetAndFollowTheOptions) {
  // The program enters the sheets before it starts the application (app/main.cpp): the
  // fixture's own installation is undone and done again that way.
  CKivView::SetSheetFactory(nullptr);
  app->ExitInstance();
  cards::InstallDeviceSheets();
  app = Start();
  ASSERT_TRUE(app);
  RegisterStandIns();
  app->settings.statusScan = 0;
  auto document = std::make_unique<CKivDoc>(true);
  document->SetDevice(std::make_unique<CDevObjArvo>(), 32004);
  QMdiSubWindow* frame = device_window::Open(app->MainFrame()->MdiArea(), std::move(document));
  ASSERT_NE(frame, nullptr);
  auto* sheet = dynamic_cast<CDeviceSheetBase*>(device_window::ViewOf(frame)->Sheet());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetPageIndex(sheet->Card("CDetailStatusPage")), -1);
  app->settings.statusScan = 1;
  app->ApplyOptionsToSheets();
  EXPECT_EQ(sheet->GetPageIndex(sheet->Card("CDetailStatusPage")), sheet->GetPageCount() - 1);
  device_window::Close(device_window::DocumentOf(frame));
}

}  // namespace
}  // namespace kivtest
