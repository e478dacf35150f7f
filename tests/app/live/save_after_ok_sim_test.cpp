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

#include <ostream>
#include <string>
#include <vector>

#include "tests/app/live/ok_beside_online_fixture.h"

namespace kivtest {
namespace {

// How the file gets saved right after OK.
enum class Ending { kSave, kCloseWindow, kExit };
struct EndingCase {
  const char* name;
  Ending ending;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class SaveAfterOkSimTest : public OkBesideOnlineTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SaveAfterOkSimTest, TheFileHoldsWhatOkAccepted) {
  CTabCard* card = AcceptNewValuesWhileTheQuietTimeHolds();
  ASSERT_NE(card, nullptr);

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
