// The printed report of a Velmor whose tag is blank, on a real X server and the real clock:
// the technician uploads the transmitter behind the direct interface, its ONLINE window's
// first card shows the Tag ID empty, and the report's Tag ID row shows the same, not "?????".

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <string>
#include <vector>

#include "app/device_commands.h"
#include "cards/device_info_page.h"
#include "cards/tab_card.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "tests/app/recording_device.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace e2e;

class VelmorReportE2eTest : public VelmorProgramTest {
 protected:
  void SetUp() override {
    VelmorProgramTest::SetUp();
    // The tag's eight characters (image bytes 1 to 8) are blanks.
    for (unsigned i = 1; i <= 8; ++i) image_.SetByte(i, ' ');
  }
};

TEST_F(VelmorReportE2eTest, BlankTagPrintsAsItsCardShowsIt) {
  ModalWatch watch("e2e", 60s);
  ASSERT_TRUE(app_.InitInstance({"kiv"}));
  std::filesystem::create_directories(app_.settings.devicePath);
  ASSERT_TRUE(ProcessUntil([&] { return app_.MainFrame()->isVisible() && app_.GetJournal() != nullptr; }, 20s));
  ASSERT_TRUE(ProcessUntil([&] { return app_.Link() && app_.Link()->GetPortStatus() == 0; }, 15s));
  ASSERT_TRUE(Choose(device_commands::kCmdUpload));
  ASSERT_TRUE(ProcessUntil([&] { return OnlineSheet() != nullptr && OnlineSheet()->GetActivePage(); }, 15s));
  auto* tagEdit = kiv::DialogTemplate::Find<QLineEdit>(OnlineSheet()->GetActivePage(), CDeviceInfoPage::kTagControl);
  ASSERT_NE(tagEdit, nullptr);
  // The card shows the tag the transmitter holds once its read has come: none.
  CDevObj* device = Online()->Device();
  std::string read = "not read";
  ASSERT_TRUE(ProcessUntil(
      [&] { return device->ReadParameterText(0, read, 0, CKivView::kTagView) == 0 && read.empty(); }, 15s))
      << read;
  ASSERT_TRUE(ProcessUntil([&] { return tagEdit->text().isEmpty(); }, 5s)) << tagEdit->text().toStdString();
  SaveScreenshot("e2e-velmor-blank-tag");

  CKivView* view = Online()->GetDeviceView();
  kivtest::RecordingDevice page(5100, 6600, 600);  // Letter at 600 pixels per inch
  view->OnBeginPrinting(page);
  {
    QPainter painter(&page);
    view->OnPrint(painter, 1);
  }
  view->OnEndPrinting();
  const kivtest::RecordingEngine::Text* tag = page.Find(QStringLiteral("Tag ID"));
  ASSERT_NE(tag, nullptr);
  // The row's value is the card's text, followed by the blank that joins it to its (empty)
  // units.
  EXPECT_EQ(page.TextsOfLine(tag->at.y()), (std::vector<QString>{QStringLiteral("Tag ID"), tagEdit->text() + " "}));
  EXPECT_FALSE(watch.timedOut);
}

}  // namespace
