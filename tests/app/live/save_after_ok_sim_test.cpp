// A saved FENWA 3000 upload opened as a file beside the meter's ONLINE window (the simulated
// meter behind the interface box in its analog mode, on the fake clock; message boxes
// scripted). The file's Configure card takes a new upper range value and damping with OK;
// at once the file is saved, its window closed or the program ended with Yes to the save
// question: the file holds what OK accepted, and nothing waits for the link.
//
// An offline card's write is committed by the parameter's next write phase, at a poll of
// the document. The ONLINE window reads the meter's status every few seconds, and after
// each reply the link's quiet time holds back the polls of every device object, the file's
// too: a save in that time stored the values from before OK while the card showed the typed
// text beside the old span, and closing slept on the quiet time before its question.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/main_frame.h"
#include "cards/tab_sheet.h"
#include "platform/clock.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr uint16_t kUpperRange = 9;
constexpr uint16_t kDamping = 13;
constexpr unsigned kUpperRangeEdit = 1053;
constexpr unsigned kSpanEdit = 1055;
constexpr unsigned kDampingEdit = 1054;
// The analog box's quiet time after a reply, during which no device object polls.
constexpr uint32_t kAnalogQuietMs = 2200;

// How the file gets saved right after OK.
enum class Ending { kSave, kCloseWindow, kExit };
struct EndingCase {
  const char* name;
  Ending ending;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class SaveAfterOkSimTest : public SimAppTest, public ::testing::WithParamInterface<EndingCase> {
 protected:
  void SetUp() override {
    SimAppTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(StartWith(4));
    online = Upload();
    ASSERT_NE(online, nullptr);
    path = folder.filePath("meter.kiv").toStdString();
    ASSERT_TRUE(online->OnSaveDocument(path)) << Shown();
    ASSERT_TRUE(file_commands::OpenDocumentFile(*app, path)) << Shown();
    for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
      CKivDoc* document = device_window::DocumentOf(open);
      if (document != nullptr && !document->IsOnline()) {
        saved = document;
        savedFrame = open;
      }
    }
    ASSERT_NE(saved, nullptr) << Shown();
  }

  // Runs the main timer until the ONLINE window's next reply from the meter arrives; false
  // when none came within a minute.
  bool RunUntilTheNextReply() {
    const uint32_t before = app->Link()->lastReceiveTick;
    for (int i = 0; i < 360; ++i) {
      Run(1);
      if (app->Link()->lastReceiveTick != before) return true;
    }
    return false;
  }

  // The value text of a parameter in the file as it is now.
  std::string FileValue(uint16_t id) const {
    CKivDoc read(false);
    std::string error;
    if (!read.LoadFile(path, &error)) return "<unreadable: " + error + ">";
    std::string text;
    if (read.Device()->ReadParameterText(id, text, 0, CTabCard::kCallerTag) != 0) return "<no value>";
    return text;
  }

  QTemporaryDir folder;
  CKivDoc* online = nullptr;
  CKivDoc* saved = nullptr;
  QMdiSubWindow* savedFrame = nullptr;
  std::string path;
};

TEST_P(SaveAfterOkSimTest, TheFileHoldsWhatOkAccepted) {
  CTabCard* card = TurnToCard(saved, "CFenwaConfigurePage");
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(ControlText(card, kUpperRangeEdit), "63617.0");
  ASSERT_EQ(ControlText(card, kDampingEdit), "2.0");
  ASSERT_TRUE(RunUntilTheNextReply()) << "the ONLINE window read nothing";

  Type(card, kUpperRangeEdit, "50000");
  Type(card, kDampingEdit, "5");
  script->answers = {mb::kIdYes};
  dynamic_cast<CTabSheet&>(*SheetOf(saved)).OnAccept();
  ASSERT_EQ(Messages(), std::vector<std::string>{
                            "You're about to make changes to the database.\nAre you sure you want to do this?"});
  script->messages.clear();
  // Half a second: the user goes to the File menu.
  Run(3);
  ASSERT_LT(TicksSince(app->Link()->lastReceiveTick, TickCount()), kAnalogQuietMs)
      << "the link's quiet time no longer holds the polls back";

  const std::string question = "Save changes to " + path + "?";
  const uint32_t start = TickCount();
  switch (GetParam().ending) {
    case Ending::kSave:
      ASSERT_TRUE(saved->OnCommand(CKivDoc::kCmdSave)) << Shown();
      EXPECT_EQ(Messages(), std::vector<std::string>{});
      // The card shows what the document now holds: the new value and the span that follows it.
      EXPECT_EQ(ControlText(card, kUpperRangeEdit), "50000.0");
      EXPECT_EQ(ControlText(card, kSpanEdit), "50000.0");
      EXPECT_EQ(ControlText(card, kDampingEdit), "5.0");
      break;
    case Ending::kCloseWindow:
      script->answers = {mb::kIdYes};
      savedFrame->close();
      EXPECT_EQ(Messages(), std::vector<std::string>{question});
      break;
    case Ending::kExit:
      // The ONLINE window holds nothing unsaved and asks nothing.
      script->answers = {mb::kIdYes};
      app->MainFrame()->OnCommand(CMainFrame::kCmdExit);
      EXPECT_EQ(Messages(), std::vector<std::string>{question});
      break;
  }
  // Nothing waited for the link's quiet time to end.
  EXPECT_LT(TicksSince(start, TickCount()), CMainFrame::kMainTimerPeriodMs);
  EXPECT_EQ(FileValue(kUpperRange), "50000.0");
  EXPECT_EQ(FileValue(kDamping), "5.0");
}

INSTANTIATE_TEST_SUITE_P(Endings, SaveAfterOkSimTest,
                         ::testing::Values(EndingCase{"Save", Ending::kSave},
                                           EndingCase{"CloseWindow", Ending::kCloseWindow},
                                           EndingCase{"Exit", Ending::kExit}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
