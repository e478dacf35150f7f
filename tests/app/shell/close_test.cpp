// Closing the program with documents open: the window's close button, Exit and Cancel in
// the User dialog all ask every document in turn; Cancel keeps everything open.
#include <QCloseEvent>
#include <QSignalSpy>

#include "app/journal_view.h"
#include "app/user_name_dialog.h"
#include "core/comm_obj.h"
#include "tests/app/shell/shell_fixture.h"

namespace kivtest {
namespace {

QString SaveChanges(const CKivDoc* document) {
  return QStringLiteral("Save changes to %1?").arg(QString::fromStdString(document->GetTitle()));
}

// How the program is asked to end.
enum class Ending { kCloseButton, kExit, kUserCancel };
struct EndingCase {
  const char* name;
  Ending ending;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class CloseTest : public ShellTest, public ::testing::WithParamInterface<EndingCase> {
 protected:
  // Asks the program to end the way the case says; answers whether the main window closed.
  bool End() {
    QSignalSpy closing(Frame(), &CMainFrame::closing);
    switch (GetParam().ending) {
      case Ending::kCloseButton: Frame()->close(); break;
      case Ending::kExit: Frame()->OnCommand(CMainFrame::kCmdExit); break;
      case Ending::kUserCancel:
        script->steps.push_front([](QDialog& dialog) { static_cast<CUserNameDialog&>(dialog).OnCancel(); });
        Frame()->OnCommand(CMainFrame::kCmdUser);
        break;
    }
    return closing.count() == 1 && !Frame()->isVisible();
  }
};

TEST_P(CloseTest, CancelKeepsEverythingOpen) {
  CKivDoc* first = OpenDevice("PT-1", true);
  CKivDoc* second = OpenDevice("PT-2", true);
  ASSERT_NE(second, nullptr);
  script->answers = {mb::kIdNo, mb::kIdCancel};
  EXPECT_FALSE(End());
  // Both were asked, in window order; neither window closed, the program runs on.
  EXPECT_EQ(script->MessageTexts(), (std::vector<QString>{SaveChanges(first), SaveChanges(second)}));
  EXPECT_EQ(WindowCount(), 2);
  EXPECT_TRUE(Frame()->isVisible());
  EXPECT_TRUE(first->IsModified());
}

TEST_P(CloseTest, YesSavesAndTheProgramEnds) {
  const std::string path = Touch("plant.kiv");
  auto document = NewDocument("PT-3");
  document->SetPathName(path);
  document->SetModifiedFlag();
  ASSERT_NE(device_window::Open(Area(), std::move(document)), nullptr);
  const QString question = QStringLiteral("Save changes to %1?").arg(QString::fromStdString(path));
  script->answers = {mb::kIdYes};
  EXPECT_TRUE(End());
  EXPECT_EQ(script->MessageTexts(), std::vector<QString>{question});
  // The file now holds the document.
  EXPECT_FALSE(Contents(path).empty());
  ProcessUntil([this] { return WindowCount() == 0; });
  EXPECT_EQ(WindowCount(), 0);
}

// Yes on a document without a file asks for a name; cancelling that keeps the program.
TEST_P(CloseTest, CancelledSaveAsKeepsTheProgram) {
  OpenDevice("PT-6", true);
  script->answers = {mb::kIdYes};
  EXPECT_FALSE(End());
  EXPECT_EQ(script->messages.size(), 1u);
  // The user-name dialog (when it was the way out) and then the file dialog ran.
  EXPECT_EQ(script->dialogs.size(), GetParam().ending == Ending::kUserCancel ? 2u : 1u);
  EXPECT_EQ(WindowCount(), 1);
  EXPECT_TRUE(Frame()->isVisible());
}

TEST_P(CloseTest, NoClosesWithoutSaving) {
  const std::string path = Touch("kept.kiv");
  OpenDevice("PT-4", true)->SetPathName(path);
  script->answers = {mb::kIdNo};
  EXPECT_TRUE(End());
  EXPECT_EQ(script->messages.size(), 1u);
  EXPECT_TRUE(ReadFile(path).empty());
}

TEST_P(CloseTest, NothingModifiedEndsWithoutAQuestion) {
  OpenDevice("PT-5", false);
  EXPECT_TRUE(End());
  EXPECT_TRUE(script->messages.empty());
}

// The online document asks the questions of the connection first: output mode, input
// mode, non-volatile memory, then whether to save it as a database.
TEST_P(CloseTest, OnlineDocumentAsksItsQuestionsInOrder) {
  CKivDoc* online = OpenDevice("FT-7", true, true);
  ASSERT_NE(online, nullptr);
  static_cast<UnsavedArvo*>(online->Device())->MarkUnsaved();
  app->Link()->SetOutputMode(1);
  app->Link()->SetInputMode(2);
  const std::vector<QString> questions = {
      "The transmitter is still in output mode.  Are you sure you want to terminate the connection?",
      "The transmitter is still in input mode. Are you sure you want to terminate the connection ?",
      "You have modified this device.  Would you like to save the changes to Non-Volatile Memory?",
      QStringLiteral("Save %1 as a database?").arg(QString::fromStdString(online->GetTitle())),
  };
  // Cancel at the last question keeps the connection and the window.
  script->answers = {mb::kIdYes, mb::kIdYes, mb::kIdNo, mb::kIdCancel};
  EXPECT_FALSE(End());
  EXPECT_EQ(script->MessageTexts(), questions);
  EXPECT_EQ(WindowCount(), 1);

  // No at the output-mode question keeps it too, without further questions.
  script->messages.clear();
  script->answers = {mb::kIdNo};
  EXPECT_FALSE(End());
  EXPECT_EQ(script->MessageTexts(), std::vector<QString>{questions[0]});
  EXPECT_EQ(WindowCount(), 1);

  // Yes throughout, No to saving: the program ends.
  script->messages.clear();
  script->answers = {mb::kIdYes, mb::kIdYes, mb::kIdNo, mb::kIdNo};
  EXPECT_TRUE(End());
  EXPECT_EQ(script->MessageTexts(), questions);
}

INSTANTIATE_TEST_SUITE_P(Endings, CloseTest,
                         ::testing::Values(EndingCase{"CloseButton", Ending::kCloseButton},
                                           EndingCase{"Exit", Ending::kExit},
                                           EndingCase{"UserCancel", Ending::kUserCancel}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, JournalAndCompareWindowsCloseWithTheProgram) {
  OpenDevice("PT-8", false);
  ASSERT_NE(journal_window::OpenNew(Area(), false), nullptr);
  EXPECT_TRUE(Frame()->close());
  ProcessUntil([this] { return WindowCount() == 0; });
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_TRUE(script->messages.empty());
}

}  // namespace
}  // namespace kivtest
