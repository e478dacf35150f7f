// A download cancelled once it has begun to write, on a real X server and the real clock:
// the technician starts the program (user name, live change journal), uploads the Velmor
// behind the direct interface, downloads a document of it, and presses Cancel in the
// Communication dialog once the transmitter has received the first write. "Are you sure you
// want to abort this operation?" stays on the screen for a few seconds, longer than the
// transmitter takes to answer that write: meanwhile nothing more goes out to it. Yes then
// ends the download, one message says that the transmitter may hold part of the new
// configuration, and the change journal holds the download as failed, with the code of an
// aborted operation. The question and the message are photographed for the gallery as they
// stand on the screen.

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
// The Velmor took its tag, the first write; nothing after it was sent.
constexpr const char* kPartWritten =
    "The download was stopped after some of its requests had reached the transmitter. The transmitter may hold "
    "part of the new configuration: Upload it to see what it holds.\n\n"
    "Written to the transmitter, which took them: Tag ID.\n\n"
    "Not sent, so the transmitter keeps its own: Under Range, Over Range, Failsafe Range Low, Failsafe Range High, "
    "Lower Range Value, Upper Range Value, Span, Lower Range Limit, Upper Range Limit, Damping, Failsafe  Analog "
    "Direction, Sensor Break Det., Sensor Type (sensor name), Line Filter.";

// How long the transmitter takes to answer from the first write on, and how long the question
// stays open: the reply awaited when Cancel was pressed comes while the question is open.
constexpr int kReplyDelayMs = 1500;
constexpr qint64 kQuestionOpenMs = 4000;

using DownloadCancelE2eTest = VelmorProgramTest;

TEST_F(DownloadCancelE2eTest, CancelAfterTheFirstWriteSendsNothingMoreAndSaysSo) {
  ModalWatch watch("e2e", 60s);
  watch.onShown = [](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box == nullptr) return;
    if (box->text() == QLatin1String(kAbortQuestion)) SaveScreenshot("e2e-download-abort-question");
    if (box->text() == QLatin1String(kPartWritten)) SaveScreenshot("e2e-download-abort-outcome");
  };
  bool cancelled = false;
  QElapsedTimer questionOpen;
  size_t writesAtQuestion = 0;
  size_t writesAtAnswer = 0;
  bool answered = false;
  watch.handle = [&](QWidget& modal) {
    if (auto* box = qobject_cast<QMessageBox*>(&modal); box != nullptr && box->text() == QLatin1String(kAbortQuestion)) {
      if (!questionOpen.isValid()) {
        questionOpen.start();
        writesAtQuestion = velmor_.Writes().size();
      }
      if (questionOpen.elapsed() < kQuestionOpenMs) return true;
      if (!answered) {
        answered = true;
        writesAtAnswer = velmor_.Writes().size();
        box->button(QMessageBox::Yes)->click();
      }
      return true;
    }
    auto* dialog = dynamic_cast<CDownloadProgressDialog*>(&modal);
    if (dialog == nullptr) return false;
    if (!cancelled && dialog->Phase() == CDownloadProgressDialog::kPhaseDownload && !velmor_.Writes().empty()) {
      cancelled = true;
      // The transmitter answers slowly from now on, so that the download is still writing
      // when the question comes up.
      velmor_.LateReply(kReplyDelayMs);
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
  EXPECT_TRUE(answered);
  // Nothing more reached the transmitter while the question was open.
  EXPECT_EQ(writesAtAnswer, writesAtQuestion);
  const auto question = std::find(watch.messages.begin(), watch.messages.end(), kAbortQuestion);
  ASSERT_NE(question, watch.messages.end());
  // One message after the question, and it says what the transmitter took and was not sent.
  EXPECT_EQ(std::vector<std::string>(question + 1, watch.messages.end()), std::vector<std::string>{kPartWritten});

  std::vector<std::string> downloads;
  for (uint32_t i = before; i < journal->GetCount(); ++i) {
    const CCJournalEntry* entry = journal->GetEntry(i);
    if (entry->m_strAction == "Download") downloads.push_back(entry->m_strResult);
  }
  EXPECT_EQ(downloads, std::vector<std::string>{"Error (100)"});
  EXPECT_FALSE(watch.timedOut);
}

}  // namespace
