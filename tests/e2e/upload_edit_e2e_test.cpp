// The program end to end on a real X server, as a technician uses it: the application
// starts as kiv's main() starts it (device models and device sheets entered, settings in
// empty temporary folders), its link opens the simulator's terminal with a Velmor
// transmitter behind the direct interface, and everything runs on the real clock and the
// real event loop. Upload is chosen from the Device menu; the ONLINE window then shows its
// first card with the uploaded Tag ID; a new tag typed on that card and accepted with OK
// reaches the transmitter and the change journal. Every wait is bounded; a screenshot of
// the screen at each stage goes to the build's gallery folder.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "app/device_commands.h"
#include "app/journal.h"
#include "cards/device_info_page.h"
#include "cards/tab_card.h"
#include "core/comm_obj.h"
#include "tests/e2e/e2e_support.h"
#include "tests/sim/plausible_image.h"

namespace {

using namespace e2e;

// The direct interface's write of identity data (Tag ID at address 6).
constexpr uint8_t kWriteIdentity = 0x13;
constexpr uint8_t kTagAddress = 0x06;
// The name the technician gives at start-up; the journal's entries carry it.
constexpr const char* kUser = "e2e";

class UploadEditE2eTest : public VelmorProgramTest {
 protected:
  std::string SimulatorTag() const {
    std::string tag;
    for (unsigned i = 1; i <= 8; ++i) tag += static_cast<char>(image_.Byte(i));
    return tag;
  }
};

TEST_F(UploadEditE2eTest, UploadShowsTagAndOkWritesTheEditedTagToTheTransmitterAndJournal) {
  // The program starts as from the desktop: splash screen, then the user name, then the
  // live change journal for that user.
  ModalWatch watch(kUser, 60s);
  ASSERT_TRUE(app_.InitInstance({"kiv"}));
  // The installation provides the device folder, where the live journal is kept.
  std::filesystem::create_directories(app_.settings.devicePath);
  ASSERT_TRUE(ProcessUntil([&] { return app_.MainFrame()->isVisible() && app_.GetJournal() != nullptr; }, 20s));
  // The direct interface answers the link's probe and settles within a few main-timer
  // ticks; until then the Device menu's Upload is not usable.
  ASSERT_TRUE(ProcessUntil(
      [&] { return app_.Link() && app_.Link()->DirectPresent() && app_.Link()->GetPortStatus() == 0; }, 15s));

  // Device > Upload.
  QAction* upload = DeviceMenuAction(device_commands::kCmdUpload);
  ASSERT_NE(upload, nullptr);
  ASSERT_TRUE(ProcessUntil([&] { return upload->isEnabled(); }, 15s));
  ASSERT_TRUE(RunUserAction([&] { upload->trigger(); }, 90s));
  ASSERT_FALSE(watch.timedOut);

  // The ONLINE window with the Device Info card and the uploaded tag.
  ASSERT_TRUE(ProcessUntil([&] { return OnlineSheet() != nullptr && OnlineSheet()->GetActivePage(); }, 15s));
  CTabSheet* sheet = OnlineSheet();
  CTabCard* card = sheet->GetActivePage();
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  auto* tagEdit = kiv::DialogTemplate::Find<QLineEdit>(card, CDeviceInfoPage::kTagControl);
  ASSERT_NE(tagEdit, nullptr);
  const std::string uploadedTag = Trimmed(PlausibleTag(7));
  EXPECT_TRUE(ProcessUntil([&] { return Trimmed(tagEdit->text().toStdString()) == uploadedTag; }, 15s))
      << "tag field: " << tagEdit->text().toStdString();
  SaveScreenshot("e2e-upload");

  // The technician types a new tag and accepts it with OK.
  const std::string newTag = "TT-702";
  tagEdit->setFocus();
  QTest::keyClick(tagEdit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(tagEdit, QString::fromStdString(newTag));
  QPushButton* ok = sheet->Button(CTabSheet::kCmdOk);
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(ProcessUntil([&] { return ok->isEnabled(); }, 5s)) << "OK stays disabled after the edit";
  velmor_.ClearWrites();
  ASSERT_TRUE(RunUserAction([&] { ok->click(); }, 90s));
  ASSERT_FALSE(watch.timedOut);

  // The transmitter received the identity write of the tag and now holds it.
  EXPECT_TRUE(ProcessUntil([&] { return Trimmed(SimulatorTag()) == newTag; }, 30s))
      << "simulator tag: " << SimulatorTag();
  bool tagWritten = false;
  for (const auto& frame : velmor_.Writes()) {
    if (frame.size() >= 11 && frame[0] == kWriteIdentity && frame[2] == kTagAddress &&
        Trimmed(std::string(frame.begin() + 3, frame.begin() + 11)) == newTag) {
      tagWritten = true;
    }
  }
  EXPECT_TRUE(tagWritten);

  // The change journal recorded the write.
  CChangeJournal* journal = app_.GetJournal();
  ASSERT_NE(journal, nullptr);
  bool journaled = false;
  ASSERT_TRUE(ProcessUntil(
      [&] {
        for (uint32_t i = 0; i < journal->GetCount(); ++i) {
          const CCJournalEntry* entry = journal->GetEntry(i);
          if (entry->m_strAction == journal_text::kWrite && Trimmed(entry->m_strValue) == newTag &&
              entry->m_strResult == journal_text::kOk && entry->m_strUser == kUser) {
            journaled = true;
          }
        }
        return journaled;
      },
      15s));
  EXPECT_EQ(Trimmed(tagEdit->text().toStdString()), newTag);
  // Nothing on the way reported a failure.
  for (const std::string& message : watch.messages) {
    EXPECT_EQ(message.find("Error"), std::string::npos) << message;
    EXPECT_EQ(message.find("Cannot"), std::string::npos) << message;
  }
  SaveScreenshot("e2e-after-write");
}

}  // namespace

// The test program's QApplication runs on the xcb platform of the display the test run
// provides (KIV_TEST_DISPLAY, else DISPLAY); without one it fails.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const char* display = ::getenv("KIV_TEST_DISPLAY");
  if (display == nullptr || *display == '\0') display = ::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "e2e_tests: no X display (set KIV_TEST_DISPLAY or DISPLAY)\n");
    return 1;
  }
  ::setenv("DISPLAY", display, 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
