// A download cancelled once it has begun to write, on a real X server and the real clock:
// the technician starts the program (user name, live change journal), uploads the Velmor
// behind the direct interface, downloads a document of it, and presses Cancel in the
// Communication dialog once the transmitter has received the first write; Yes to "Are you
// sure you want to abort this operation?". The change journal then holds the download as
// failed, with the code of an aborted operation. The question is photographed for the
// gallery as it stands on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/device_commands.h"
#include "app/journal.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace e2e;

constexpr const char* kAbortQuestion = "Are you sure you want to abort this operation?";

using DownloadCancelE2eTest = VelmorProgramTest;

TEST_F(DownloadCancelE2eTest, CancelAfterTheFirstWriteIsJournaledAsAFailedDownload) {
  ModalWatch watch("e2e", 60s);
  watch.onShown = [](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box != nullptr && box->text() == QLatin1String(kAbortQuestion)) SaveScreenshot("e2e-download-abort-question");
  };
  bool cancelled = false;
  watch.handle = [&](QWidget& modal) {
    auto* dialog = dynamic_cast<CDownloadProgressDialog*>(&modal);
    if (dialog == nullptr) return false;
    if (!cancelled && dialog->Phase() == CDownloadProgressDialog::kPhaseDownload && !velmor_.Writes().empty()) {
      cancelled = true;
      // The transmitter answers slowly from now on, so that the download is still writing
      // while the question is on the screen.
      velmor_.LateReply(3000);
      // The Cancel button, pressed from the event loop (its question is modal).
      QTimer::singleShot(0, dialog, [dialog] { dialog->OnCancel(); });
    }
    return true;
  };
  ASSERT_TRUE(app_.InitInstance({"kiv"}));
  std::filesystem::create_directories(app_.settings.devicePath);
  ASSERT_TRUE(ProcessUntil([&] { return app_.MainFrame()->isVisible() && app_.GetJournal() != nullptr; }, 20s));
  ASSERT_TRUE(ProcessUntil([&] { return app_.Link() && app_.Link()->GetPortStatus() == 0; }, 15s));
  ASSERT_TRUE(Choose(device_commands::kCmdUpload));
  ASSERT_TRUE(ProcessUntil([&] { return OnlineSheet() != nullptr; }, 15s));

  // A document of the transmitter as uploaded, downloaded with the ONLINE window closed.
  CKivDoc* document = device_window::CreateDocument(app_.MainFrame()->MdiArea(), "Velmor", false);
  ASSERT_NE(document, nullptr);
  *document->Device() = *Online()->Device();
  ASSERT_TRUE(device_commands::CloseOnlineDocument(app_));
  CChangeJournal* journal = app_.GetJournal();
  const uint32_t before = journal->GetCount();
  watch.messages.clear();
  ASSERT_TRUE(RunUserAction([&] { document->GetDeviceView()->OnCommand(CKivView::kCmdDownload); }, 120s));
  EXPECT_TRUE(cancelled);
  EXPECT_NE(std::find(watch.messages.begin(), watch.messages.end(), kAbortQuestion), watch.messages.end());

  std::vector<std::string> downloads;
  for (uint32_t i = before; i < journal->GetCount(); ++i) {
    const CCJournalEntry* entry = journal->GetEntry(i);
    if (entry->m_strAction == "Download") downloads.push_back(entry->m_strResult);
  }
  EXPECT_EQ(downloads, std::vector<std::string>{"Error (100)"});
  EXPECT_FALSE(watch.timedOut);
}

}  // namespace
