// The application's Open, Delete and Change Journal commands, the choice popup, and the
// device document's Summary Info and Compare commands with their hooks.

#include <QFileDialog>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <chrono>
#include <filesystem>

#include "app/file_commands.h"
#include "app/journal_view.h"
#include "core/host.h"
#include "tests/app/documents/values_fixture.h"

namespace kivtest {
namespace {

// Tests of the application's file commands. TearDown clears the choice popup's target because a
// test may leave one set (the early-stop cases check that it stays), and it must not reach the
// next test.
class FileCommandsTest : public ValuesTest {
 protected:
  void TearDown() override {
    file_commands::ClearChoiceTarget();
    ValuesTest::TearDown();
  }
  // Files whose names start with "KIV" in the shared documents root.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    // The error_code overload keeps a missing folder from throwing. The loop then yields nothing
    // and the list comes back empty.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root / "data", error)) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 is a prefix test. KIV_Log.txt is excluded, so a log file never
      // counts as a leftover temporary file.
      if (name.rfind("KIV", 0) == 0 && name != "KIV_Log.txt") names.push_back(name);
    }
    return names;
  }
  size_t JournalFrames() const {
    size_t count = 0;
    // A frame counts once if ViewOf finds a journal view in it; the comparison adds 1 or 0.
    for (QMdiSubWindow* frame : Area()->subWindowList()) count += journal_window::ViewOf(frame) != nullptr;
    return count;
  }
};

TEST_F(FileCommandsTest, OpenPicksTheWindowByExtension) {
  // Saving a new PT-5 document gives Open a device file. The title checked below is built from the
  // tag, the device type in parentheses and the file name.
  ASSERT_TRUE(NewDocument("PT-5")->OnSaveDocument(Path("t.kiv")));
  ChooseFile(Path("t.kiv"));
  file_commands::OnCommand(*app, file_commands::kCmdOpen);
  ASSERT_EQ(device_window::Documents(Area()).size(), 1u);
  EXPECT_EQ(device_window::Documents(Area())[0]->GetTitle(), "PT-5 (Arvo) - t.kiv");
  ASSERT_FALSE(script->dialogs.empty());
  // The first dialog recorded is the file chooser, so its title is what Open shows.
  EXPECT_EQ(script->dialogs[0], "Open");

  // A .jrl file opens a journal frame instead of a device window, so the device document count
  // stays at 1.
  std::filesystem::copy_file(std::string(KIV_FIXTURES_DIR) + "/archive/journal_four_entries.jrl", Path("j.jrl"));
  ChooseFile(Path("j.jrl"));
  file_commands::OnCommand(*app, file_commands::kCmdOpen);
  EXPECT_EQ(JournalFrames(), 1u);
  EXPECT_EQ(device_window::Documents(Area()).size(), 1u);

  // Cancel opens nothing.
  file_commands::OnCommand(*app, file_commands::kCmdOpen);
  // The two frames are the device window and the journal from the two earlier opens. The cancelled
  // Open adds none and shows no message.
  EXPECT_EQ(Area()->subWindowList().size(), 2);
  EXPECT_TRUE(script->messages.empty());
}

TEST_F(FileCommandsTest, OpenSavesTheOnlineDocumentToATemporaryFileThatIsRemoved) {
  // The third argument asks for an online document, which starts out modified, as the next
  // assertion checks.
  CKivDoc* online = device_window::CreateDocument(Area(), "Arvo", true);
  ASSERT_NE(online, nullptr);
  ASSERT_TRUE(online->IsModified());
  ASSERT_TRUE(NewDocument("PT-6")->OnSaveDocument(Path("u.kiv")));
  ChooseFile(Path("u.kiv"));
  file_commands::OnCommand(*app, file_commands::kCmdOpen);
  // After Open, the online document is no longer modified, keeps its ONLINE title and has no path.
  // The check for KIV files confirms that the temporary save was removed.
  EXPECT_FALSE(online->IsModified());
  EXPECT_TRUE(QString::fromStdString(online->GetTitle()).endsWith(" - ONLINE")) << online->GetTitle();
  EXPECT_TRUE(online->GetPathName().empty());
  EXPECT_TRUE(TemporaryFiles().empty());
  // The online document and the file just opened.
  EXPECT_EQ(device_window::Documents(Area()).size(), 2u);
}

TEST_F(FileCommandsTest, DeleteAsksAndRemovesOrReportsTheFailure) {
  struct Case {
    const char* label;
    int answer;
    bool vanishFirst;  // the file disappears before the removal
    bool existsAfter;
    std::vector<QString> messages;
  };
  // Traced: "yes" removes the file after one question; "no" keeps it; "removal fails" loses the
  // file before Delete acts, so a second message reports the failure and the file is gone anyway.
  const std::vector<Case> cases = {
      {"yes", mb::kIdYes, false, false, {"Are you sure you want to delete gone.kiv?"}},
      {"no", mb::kIdNo, false, true, {"Are you sure you want to delete gone.kiv?"}},
      {"removal fails", mb::kIdYes, true, false,
       {"Are you sure you want to delete gone.kiv?", "File (gone.kiv) could not be deleted!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    script->messages.clear();
    // Each case writes the file again, because the previous case may have removed it.
    std::ofstream(Path("gone.kiv")) << "x";
    const std::string path = Path("gone.kiv");
    // Only the failing case passes a callback that removes the chosen file. The other cases pass
    // an empty function.
    ChooseFile(path, c.vanishFirst ? std::function<void()>([path] { std::filesystem::remove(path); })
                                   : std::function<void()>());
    // One answer per case, taken by the single confirmation question.
    script->answers = {c.answer};
    file_commands::OnCommand(*app, file_commands::kCmdDelete);
    EXPECT_EQ(std::filesystem::exists(path), c.existsAfter);
    EXPECT_EQ(script->MessageTexts(), c.messages);
    // Removing the file here gives every case the same starting point. On a missing file, remove
    // only returns false.
    std::filesystem::remove(path);
  }
}

TEST_F(FileCommandsTest, ChangeJournalOpensOneLiveWindowThenBringsItToTheFront) {
  // The first command has no live journal to find, so it creates one.
  file_commands::OnCommand(*app, file_commands::kCmdChangeJournal);
  ASSERT_EQ(JournalFrames(), 1u);
  QMdiSubWindow* live = journal_window::FindLive(Area());
  ASSERT_NE(live, nullptr);
  CKivDoc* other = OpenValues(std::make_unique<ValueDevice>());
  ASSERT_NE(other, nullptr);
  // Activating the other document's frame puts the journal behind it. The second command must then
  // raise the existing journal, not open a new one.
  Area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->GetDeviceView()->parentWidget()));
  file_commands::OnCommand(*app, file_commands::kCmdChangeJournal);
  EXPECT_EQ(JournalFrames(), 1u);
  EXPECT_EQ(Area()->activeSubWindow(), live);
}

class RecordingCard : public CChoiceCard {
 public:
  // Each override only records its call, so the test can check which refresh steps ran and in what
  // order.
  void SetSuppressChanges(bool suppress) override { calls.push_back(suppress ? "suppress" : "allow"); }
  void ReadAll() override { calls.push_back("read"); }
  void UpdateAllControls() override { calls.push_back("update"); }
  std::vector<std::string> calls;
};

TEST_F(FileCommandsTest, ChoicePopupWritesTheChosenTextAndRefreshesTheCard) {
  ValueDevice device;
  ValueParameter* mode = device.Add(20, "Mode", "Off");
  mode->choices = {"Off", "On", "Auto"};
  RecordingCard card;
  // The target is parameter 20 on this device and card; the last argument is null.
  file_commands::SetChoiceTarget(20, &device, &card, nullptr);
  // kCmdFirstChoice + 2 selects the third choice text, "Auto". OnCommand returns true for it.
  EXPECT_TRUE(file_commands::OnCommand(*app, file_commands::kCmdFirstChoice + 2));
  EXPECT_EQ(mode->writes, std::vector<std::string>{"Auto"});
  // Changes are suppressed first, then the values are re-read, then the controls are updated.
  EXPECT_EQ(card.calls, (std::vector<std::string>{"suppress", "read", "update"}));
  // A successful write forgets the target.
  EXPECT_FALSE(file_commands::HasChoiceTarget());
  EXPECT_TRUE(script->messages.empty());
}

TEST_F(FileCommandsTest, ChoicePopupStopsEarlyAndKeepsItsTarget) {
  struct Case {
    const char* label;
    std::vector<std::string> choices;
    bool writable;
  };
  const std::vector<Case> cases = {{"no choice texts (51)", {}, true}, {"write refused", {"Off", "On"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ValueDevice device;
    ValueParameter* mode = device.Add(20, "Mode", "Off");
    mode->choices = c.choices;
    // With PARM_READABLE alone, the parameter is not writable, so the popup refuses the write.
    if (!c.writable) mode->SetAccess(PARM_READABLE);
    RecordingCard card;
    file_commands::SetChoiceTarget(20, &device, &card, nullptr);
    // Index 1 selects the second text when choices exist.
    file_commands::OnChoice(1);
    EXPECT_TRUE(mode->writes.empty());
    EXPECT_TRUE(card.calls.empty());
    // Stopping early keeps the target, so it is cleared by hand before the next case.
    EXPECT_TRUE(file_commands::HasChoiceTarget());
    file_commands::ClearChoiceTarget();
  }
  // Without a device object nothing happens at all.
  file_commands::SetChoiceTarget(20, nullptr, nullptr, nullptr);
  // With a null device, OnChoice neither writes nor shows a message.
  file_commands::OnChoice(0);
  EXPECT_TRUE(script->messages.empty());
}

TEST_F(FileCommandsTest, ChoicePopupReportsAFailedWriteAndForgetsItsTarget) {
  ValueDevice device;
  ValueParameter* mode = device.Add(20, "Mode", "Off");
  mode->choices = {"Off", "On"};
  mode->writeState = 100;  // the write ends in failure
  RecordingCard card;
  file_commands::SetChoiceTarget(20, &device, &card, nullptr);
  file_commands::OnChoice(1);
  // A failed write shows one message, skips the card refresh and, unlike an early stop, forgets
  // the target.
  EXPECT_EQ(script->messages.size(), 1u);
  EXPECT_TRUE(card.calls.empty());
  EXPECT_FALSE(file_commands::HasChoiceTarget());
}

TEST_F(FileCommandsTest, SummaryInfoEditsTheDescriptionWithItsLineEnds) {
  auto document = NewDocument("PT-1", "Line 1\r\nLine 2");
  QString shown;
  // The step runs when the Summary Info dialog is shown. It reads the edit box, replaces its text
  // and presses OK.
  script->steps.push_back([&](QDialog& dialog) {
    auto& summary = static_cast<CSummaryInfoDialog&>(dialog);
    auto* edit = summary.Control<QPlainTextEdit>(CSummaryInfoDialog::kDescription);
    ASSERT_NE(edit, nullptr);
    shown = edit->toPlainText();
    edit->setPlainText(QString::fromUtf8("New\nText \u00B0F"));
    summary.OnButton(dlg::kIdOk);
  });
  EXPECT_TRUE(document->OnCommand(CKivDoc::kCmdSummaryInfo));
  // The dialog shows the stored CR LF as a plain LF.
  EXPECT_EQ(shown, "Line 1\nLine 2");
  EXPECT_EQ(document->GetSummaryText(), "New\r\nText \xB0" "F");
  EXPECT_TRUE(document->IsModified());
  EXPECT_EQ(script->dialogs.back(), "Summary Info");

  // Saving and reopening shows that the edited text is written to the file, not kept only in
  // memory.
  ASSERT_TRUE(document->OnSaveDocument(Path("s.kiv")));
  CKivDoc reloaded(false);
  ASSERT_TRUE(reloaded.OnOpenDocument(Path("s.kiv")));
  EXPECT_EQ(reloaded.GetSummaryText(), "New\r\nText \xB0" "F");

  // Cancel keeps the text and the mark.
  reloaded.OnCommand(CKivDoc::kCmdSummaryInfo);
  EXPECT_EQ(reloaded.GetSummaryText(), "New\r\nText \xB0" "F");
  EXPECT_FALSE(reloaded.IsModified());
}

class CompareHooksTest : public FileCommandsTest {
 protected:
  void SetUp() override {
    FileCommandsTest::SetUp();
    // Both static hooks are saved so TearDown can restore them. A replacement left in place would
    // reach later tests.
    savedOpen = CKivDoc::openCompareDocument;
    savedSelect = CKivDoc::selectCompareWindow;
    // The replacement records each compare request instead of opening a result window. An empty
    // list therefore means no compare result was opened.
    CKivDoc::openCompareDocument = [this](CDevObj& first, CDevObj& second, const std::string& firstName,
                                          const std::string& secondName) {
      compared.push_back({&first, &second, firstName, secondName});
    };
  }
  void TearDown() override {
    CKivDoc::openCompareDocument = savedOpen;
    CKivDoc::selectCompareWindow = savedSelect;
    FileCommandsTest::TearDown();
  }
  struct Compared {
    CDevObj* first;
    CDevObj* second;
    std::string firstName;
    std::string secondName;
  };
  // An Arvo document with a file, open in a window.
  CKivDoc* OpenSaved(const std::string& tag, const std::string& name) {
    // EXPECT rather than ASSERT is used, because an ASSERT cannot return from a function that
    // returns a value.
    EXPECT_TRUE(NewDocument(tag)->OnSaveDocument(Path(name)));
    return device_window::OpenFile(Area(), Path(name));
  }
  decltype(CKivDoc::openCompareDocument) savedOpen;
  decltype(CKivDoc::selectCompareWindow) savedSelect;
  std::vector<Compared> compared;
};

// Compare To > File compares the document as it is in memory and writes no file: an edited
// document's saved file keeps its bytes (and its time), the modified flag stays as it was.
TEST_F(CompareHooksTest, CompareToFileComparesTheDocumentInMemoryAndWritesNothing) {
  struct Case {
    const char* what;
    const char* editedTag;  // typed into the document after it was opened (nullptr: none)
    const char* otherTag;   // of the file compared with
    bool differences;
  };
  // a.kiv always holds PT-1. Case 1 edits it to PT-2 against PT-2, so nothing differs. Case 2
  // edits it to PT-3 against PT-1, and case 3 leaves PT-1 against PT-2; both differ.
  const Case cases[] = {
      {"edited to the other file's tag", "PT-2", "PT-2", false},
      {"edited away from the other file's tag", "PT-3", "PT-1", true},
      {"unchanged, the other file differs", nullptr, "PT-2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKivDoc* document = OpenSaved("PT-1", "a.kiv");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(NewDocument(c.otherTag)->OnSaveDocument(Path("other.kiv")));
    // Setting the file's time back a day lets the check below catch a rewrite, even one that
    // writes the same bytes.
    const auto yesterday = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(Path("a.kiv"), yesterday);
    const std::string saved = ReadFile(Path("a.kiv"));
    if (c.editedTag != nullptr) {
      // A return of 0 is the success the test needs before the compare.
      ASSERT_EQ(document->Device()->GetParameter(0)->SetValueTextEx(c.editedTag, 3), 0);
      document->SetModifiedFlag();
    }
    script->messages.clear();
    compared.clear();
    ChooseFile(Path("other.kiv"));
    EXPECT_TRUE(document->OnCommand(CKivDoc::kCmdCompareFile));
    EXPECT_EQ(compared.size(), c.differences ? 1u : 0u);
    EXPECT_EQ(script->MessageTexts(), c.differences ? std::vector<QString>{}
                                                    : std::vector<QString>{"Compare found no differences."});
    // The modified flag stays true only where the document was edited.
    EXPECT_EQ(document->IsModified(), c.editedTag != nullptr);
    EXPECT_TRUE(ReadFile(Path("a.kiv")) == saved) << "the saved file was written over";
    EXPECT_EQ(std::filesystem::last_write_time(Path("a.kiv")), yesterday);
    EXPECT_TRUE(TemporaryFiles().empty());
    // The document is closed so that the next case reopens a.kiv from its unchanged file.
    device_window::CloseNow(document);
  }
}

TEST_F(CompareHooksTest, CompareToFileWithDifferencesOpensTheResultWithBothNames) {
  CKivDoc* document = OpenSaved("PT-1", "a.kiv");
  ASSERT_TRUE(NewDocument("PT-2")->OnSaveDocument(Path("other.kiv")));
  ChooseFile(Path("other.kiv"));
  document->OnCommand(CKivDoc::kCmdCompareFile);
  ASSERT_EQ(compared.size(), 1u);
  EXPECT_EQ(compared[0].first, document->Device());
  // The first name is the document's file name with a leading blank. The second is the full path
  // that was chosen.
  EXPECT_EQ(compared[0].firstName, " a.kiv");
  EXPECT_EQ(compared[0].secondName, Path("other.kiv"));
  EXPECT_TRUE(script->messages.empty());
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(CompareHooksTest, CompareToADamagedFileReportsItAndComparesNothing) {
  CKivDoc* document = OpenSaved("PT-1", "a.kiv");
  // Plain text instead of a compound file, so reading it fails.
  std::ofstream(Path("bad.kiv")) << "not a compound file";
  const std::string before = ReadFile(Path("bad.kiv"));
  ChooseFile(Path("bad.kiv"));
  document->OnCommand(CKivDoc::kCmdCompareFile);
  ASSERT_EQ(script->messages.size(), 1u);
  EXPECT_TRUE(script->messages[0].text.startsWith("Unexpected file format."));
  EXPECT_TRUE(compared.empty());
  // The failed read leaves the damaged file's bytes as they were.
  EXPECT_EQ(ReadFile(Path("bad.kiv")), before);
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(CompareHooksTest, CompareToWindowNeedsTwoDocumentsAndAChoice) {
  CKivDoc* document = OpenSaved("PT-1", "a.kiv");
  // With only one document open there is nothing to compare with, so the command is disabled.
  EXPECT_FALSE(document->IsCommandEnabled(CKivDoc::kCmdCompareWindow));
  CKivDoc* other = OpenSaved("PT-2", "b.kiv");
  EXPECT_TRUE(document->IsCommandEnabled(CKivDoc::kCmdCompareWindow));

  // This hook returns OK without a choice, which gives one message and one beep.
  CKivDoc::selectCompareWindow = [](CKivDoc&, CDevObj*& chosen, std::string&) {
    chosen = nullptr;  // OK without a choice
    return true;
  };
  document->OnCommand(CKivDoc::kCmdCompareWindow);
  EXPECT_EQ(script->MessageTexts(), std::vector<QString>{"No compare source selected!"});
  EXPECT_EQ(script->beeps, 1);

  // The other document's plain title supplies the second name, recorded as " b.kiv".
  CKivDoc::selectCompareWindow = [other](CKivDoc&, CDevObj*& chosen, std::string& name) {
    chosen = other->Device();
    name = other->GetPlainTitle();
    return true;
  };
  document->OnCommand(CKivDoc::kCmdCompareWindow);
  ASSERT_EQ(compared.size(), 1u);
  EXPECT_EQ(compared[0].second, other->Device());
  EXPECT_EQ(compared[0].firstName, " a.kiv");
  EXPECT_EQ(compared[0].secondName, " b.kiv");
}

}  // namespace
}  // namespace kivtest
