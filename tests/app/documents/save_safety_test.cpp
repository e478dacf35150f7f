// A save that fails half-way never harms the file it replaces: in a child process whose
// file-size limit is lowered (SIGXFSZ ignored, so every write past the limit fails with
// EFBIG, as on a full disk), saving a device document, the change journal, an export and
// the settings fails with a clear error and leaves the previous file byte for byte as it
// was.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include <QFileDialog>

#include "app/file_commands.h"
#include "app/import_export.h"
#include "app/journal.h"
#include "app/settings_store.h"
#include "tests/app/documents/values_fixture.h"

namespace kivtest {
namespace {

// What the child reports through its exit status.
enum ChildResult : int {
  kFailedClearly = 0,  // the save answered failure and told why
  kClaimedSuccess = 1,
  kNoMessage = 2,
  kUnclearMessage = 3,
};

// Every write past this many bytes of any file fails in the child.
constexpr rlim_t kSizeLimit = 64;

// Runs the save in a child process with the lowered file-size limit; the child's result.
int SaveInLimitedChild(const std::function<ChildResult()>& save) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kSizeLimit, kSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    ::_exit(save());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

class SaveSafetyTest : public ValuesTest {
 protected:
  // The message the child's save showed, judged: it must name the cause.
  ChildResult Judge(bool saved) const {
    if (saved) return kClaimedSuccess;
    if (script->messages.empty()) return kNoMessage;
    return script->messages.back().text.contains(QStringLiteral("File too large")) ? kFailedClearly
                                                                                   : kUnclearMessage;
  }
};

TEST_F(SaveSafetyTest, DeviceDocumentKeepsTheOldFile) {
  std::unique_ptr<CKivDoc> document = NewDocument("PT-OLD");
  const std::string path = Path("device.kiv");
  ASSERT_TRUE(document->OnSaveDocument(path));
  const std::string before = ReadFile(path);
  ASSERT_GT(before.size(), kSizeLimit);
  ASSERT_EQ(document->Device()->GetParameter(0)->SetValueTextEx("PT-NEW", 3), 0);
  const auto files = Snapshot(root);

  EXPECT_EQ(SaveInLimitedChild([&] { return Judge(document->OnSaveDocument(path)); }), kFailedClearly);
  EXPECT_EQ(ReadFile(path), before);
  // Nothing is left beside it either.
  EXPECT_EQ(Snapshot(root), files);
}

// The journal is replaced through a file beside it; when no file can be made beside it (here
// its name leaves no room for the temporary name) it is rewritten in place.
TEST_F(SaveSafetyTest, ChangeJournalKeepsTheOldFile) {
  for (const std::string& name : {std::string("changes.jrl"), std::string(250, 'j') + ".jrl"}) {
    SCOPED_TRACE(name.size());
    const std::string path = Path(name);
    {
      CChangeJournal journal(path, 0);
      ASSERT_TRUE(journal.IsEnabled());
      auto entry = CCJournalEntry::CreateNow();
      entry->m_strAction = "Write";
      entry->m_strParameter = "Tag ID";
      entry->m_strValue = "PT-OLD";
      journal.Append(std::move(entry));
    }
    const std::string before = ReadFile(path);
    ASSERT_GT(before.size(), kSizeLimit);
    const auto files = Snapshot(root);

    const int result = SaveInLimitedChild([&] {
      {
        CChangeJournal journal(path, 0);
        if (!journal.IsEnabled()) return kNoMessage;
        auto entry = CCJournalEntry::CreateNow();
        entry->m_strAction = "Write";
        entry->m_strValue = std::string(500, 'n');
        journal.Append(std::move(entry));
      }  // written back here
      if (script->messages.empty()) return kNoMessage;
      return script->messages.back().helpId == journal_msg::kDiskFull ? kFailedClearly : kUnclearMessage;
    });
    EXPECT_EQ(result, kFailedClearly);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Snapshot(root), files);
  }
}

TEST_F(SaveSafetyTest, ExportKeepsTheOldFile) {
  const std::string path = Path("values.txt");
  const std::string before = "DEVICE\tArvo\r\nTag ID\tPT-OLD\r\nURV\t100.0\r\nSerial Number\tSN-OLD-0000000000000000\r";
  {
    std::ofstream out(path, std::ios::binary);
    out << before;
  }
  auto device = std::make_unique<ValueDevice>();
  device->Add(0, "Tag ID", "PT-NEW-" + std::string(200, 'x'));
  device->Add(60, "URV", "100.0");
  OpenValues(std::move(device));
  script->steps.push_back([this](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    files.setDirectory(QString::fromStdString(root.string()));
    files.selectFile(QStringLiteral("values.txt"));
    dialog.done(QDialog::Accepted);
  });
  script->steps.push_back([](QDialog& dialog) { static_cast<CExportDlg&>(dialog).OnButton(CExportDlg::kExport); });
  const auto files = Snapshot(root);

  const int result = SaveInLimitedChild([&] {
    file_commands::OnExport(*app);
    const bool completed =
        !script->messages.empty() && script->messages.back().text == QStringLiteral("Export Completed.....");
    return Judge(completed);
  });
  EXPECT_EQ(result, kFailedClearly);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(Snapshot(root), files);
}

TEST_F(SaveSafetyTest, SettingsKeepTheirOldFile) {
  for (const int kind : {6, 5}) {
    SCOPED_TRACE(kind);
    const CSettingsStore store(kind);
    ASSERT_TRUE(store.SetString("Options", "UserName", "Tech"));
    ASSERT_TRUE(store.SetDword("Options", "ModemDiagCheck", 30));
    const auto before = Snapshot(store.Root());
    ASSERT_FALSE(before.empty());

    const int result = SaveInLimitedChild([&] {
      // The settings store answers a failed write with false; the caller keeps its value.
      return store.SetString("Options", "UserName", std::string(300, 'u')) ? kClaimedSuccess : kFailedClearly;
    });
    EXPECT_EQ(result, kFailedClearly);
    EXPECT_EQ(Snapshot(store.Root()), before);
  }
}

}  // namespace
}  // namespace kivtest
