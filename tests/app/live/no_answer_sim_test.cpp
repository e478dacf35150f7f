// A Download that gets no answer, as a technician meets it: the Arvo behind the analog box,
// its maker template downloaded from the document's window with "Confirm device before
// download" on, the change journal on. Time is the fake clock; message boxes are scripted, the
// communication dialogs run on their timers.
//
// Held with nothing to send: the link is held by a request holder that is gone (what a
// device object that went away holding it leaves), so the download's upload can send
// nothing and reads nothing. It ends after the no-answer bound with a message that says the
// transmitter does not answer and that nothing was written; the link is then free, and the
// next download runs through every quiet time it asks for (the gaps of the analog box, the
// 15 s after its last reply) to its end.
//
// The box stops answering during the upload that checks the device: the message says that
// nothing was written.
//
// The transmitter stops answering (the box reports no response, 105) after the download's
// first write: the message says so, and that the transmitter may hold part of the document,
// as the journal does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/journal.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kHeldFailure =
    "Communication Error:  Upload Failed.\n\n"
    "The transmitter does not answer.\n\n"
    "Nothing was written to the transmitter: it keeps its configuration.";
constexpr const char* kUploadFailure =
    "Communication Error:  Upload Failed.\n\n"
    "Nothing was written to the transmitter: it keeps its configuration.";
constexpr const char* kPartFailure =
    "Communication Error: Download Failed During the Download of the Database.\n"
    "Download Failed - No Response from Device.  Error Code (105).\n\n"
    "The transmitter does not answer.\n\n"
    "The download was stopped after some of its requests had reached the transmitter. The transmitter may hold "
    "part of the new configuration: Upload it to see what it holds.\n\n"
    "Written to the transmitter, which took them: Lower Range Value, Upper Range Value, Span.\n\n"
    "Sent, but the transmitter did not confirm them, so it may or may not hold them: Tag ID.\n\n"
    "Not sent, so the transmitter keeps its own: Damping, Conformity, Failsafe Lumac Mode, Tessel Mode, PV Type, "
    "Communication Mode.\n\n"
    "Hardware Configuration not sent: no request of the download carries them; the transmitter keeps its own, which "
    "differ from the document's.\n\n"
    "The transmitter did not confirm storing what it took in its non-volatile memory: those values may not survive a "
    "power loss.";
// The Arvo template's hardware configuration is not the simulated transmitter's, and no request
// of the download carries it.
constexpr const char* kScratchPadNotSent =
    "Database Written, except Scratch Pad, for which the document holds no value: the transmitter keeps its own."
    "\n\nHardware Configuration not sent: no request of the download carries them; the transmitter keeps its own, "
    "which differ from the document's.";

class NoAnswerSimTest : public SimAppTest {
 protected:
  // Download from the document's window; the dialog runs on its timer until it ends (at
  // most an hour of the fake clock). Answers the dialog's end code; the fake clock's time
  // from the start of the download to its end goes to *ms.
  int Download(const std::function<void(CDownloadProgressDialog&)>& eachTick = {}, uint64_t* ms = nullptr) {
    int endCode = -1;
    script->steps.push_back([&](QDialog& shown) {
      auto& dialog = dynamic_cast<CDownloadProgressDialog&>(shown);
      const uint64_t start = clock.Milliseconds();
      for (int tick = 0; tick < 72000 && !dialog.Ended(); ++tick) {
        if (eachTick) eachTick(dialog);
        DialogTick(dialog, tick);
      }
      EXPECT_TRUE(dialog.Ended());
      endCode = dialog.EndCode();
      if (ms != nullptr) *ms = clock.Milliseconds() - start;
    });
    // Yes to the download question, OK to the loop question of the analog box.
    script->answers = {mb::kIdYes, mb::kIdOk};
    EXPECT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
    return endCode;
  }

  // The Arvo behind the analog box, its maker template open as a document and the journal
  // on; the transmitter's record starts now.
  void StartWithArvoDocument() {
    ASSERT_TRUE(StartWith(1));
    document = OpenTemplate("Arvo");
    ASSERT_NE(document, nullptr);
    journal = OpenJournal();
    ASSERT_NE(journal, nullptr);
    entriesBefore = journal->GetCount();
    box.ClearRecord();
  }

  std::vector<std::string> JournalSince(const CChangeJournal& from, uint32_t first) const {
    std::vector<std::string> entries;
    for (uint32_t i = first; i < from.GetCount(); ++i) {
      const CCJournalEntry* entry = from.GetEntry(i);
      entries.push_back(entry->m_strAction + " " + entry->m_strResult +
                        (entry->m_strValue.empty() ? "" : " | " + entry->m_strValue));
    }
    return entries;
  }

  CKivDoc* document = nullptr;
  CChangeJournal* journal = nullptr;
  uint32_t entriesBefore = 0;
};

TEST_F(NoAnswerSimTest, ADownloadHeldWithNothingToSendEndsAndTheNextOneRuns) {
  ASSERT_NO_FATAL_FAILURE(StartWithArvoDocument());
  app->Link()->SetBusy(1);

  uint64_t took = 0;
  EXPECT_EQ(Download({}, &took), dlg::kIdCancel);
  EXPECT_GT(took, CDevObj::kNoAnswerMs);
  EXPECT_LE(took, CDevObj::kNoAnswerMs + 1000);
  ASSERT_FALSE(script->MessageTexts().empty()) << Shown();
  EXPECT_EQ(script->MessageTexts().back().toStdString(), kHeldFailure);
  EXPECT_TRUE(box.TransmitterRequests().empty());
  // The upload that ended is journaled with its code, as every failed upload is.
  EXPECT_EQ(JournalSince(*journal, entriesBefore), (std::vector<std::string>{"Upload Error (105)"}));

  // The link was let go: the next download reads the transmitter, writes it and waits out
  // every quiet time it asks for, to its end.
  script->messages.clear();
  const uint32_t entriesBetween = journal->GetCount();
  EXPECT_EQ(Download({}, &took), dlg::kIdOk) << Shown();
  EXPECT_GT(took, 15000u);
  EXPECT_EQ(script->MessageTexts().back().toStdString(), kScratchPadNotSent) << Shown();
  EXPECT_EQ(JournalSince(*journal, entriesBetween).back().rfind("Download OK", 0), 0u)
      << ::testing::PrintToString(JournalSince(*journal, entriesBetween));
}

// The box stops answering during the upload that checks the device (its reply time-outs
// fail the upload): whatever ended it, the download had written nothing, and says so.
TEST_F(NoAnswerSimTest, AnUploadThatFailsBeforeTheDownloadSaysNothingWasWritten) {
  ASSERT_NO_FATAL_FAILURE(StartWithArvoDocument());
  bool gone = false;
  EXPECT_EQ(Download([&](CDownloadProgressDialog&) {
              if (!gone && !box.TransmitterRequests().empty()) {
                gone = true;
                box.Silent(true);
              }
            }),
            dlg::kIdCancel);
  box.Silent(false);
  ASSERT_TRUE(gone);
  ASSERT_FALSE(script->MessageTexts().empty()) << Shown();
  EXPECT_EQ(script->MessageTexts().back().toStdString(), kUploadFailure);
  const auto requests = box.TransmitterRequests();
  EXPECT_FALSE(std::any_of(requests.begin(), requests.end(), IsWriteRequest));
}

TEST_F(NoAnswerSimTest, ATransmitterThatStopsAnsweringAfterAWriteSaysWhatItMayHold) {
  ASSERT_NO_FATAL_FAILURE(StartWithArvoDocument());
  bool gone = false;
  EXPECT_EQ(Download([&](CDownloadProgressDialog&) {
              const auto requests = box.TransmitterRequests();
              if (!gone && std::any_of(requests.begin(), requests.end(), IsWriteRequest)) {
                gone = true;
                // From now on the box finds no transmitter on the loop.
                box.StatusFault(5, 2, InterfaceBox::kAlways);
              }
            }),
            dlg::kIdCancel);
  ASSERT_TRUE(gone);
  box.ClearFaults();
  ASSERT_FALSE(script->MessageTexts().empty()) << Shown();
  EXPECT_EQ(script->MessageTexts().back().toStdString(), kPartFailure);
  const std::vector<std::string> entries = JournalSince(*journal, entriesBefore);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(),
            "Download Error (105) | Transmitter may hold part of the new configuration; Written: Lower Range Value, "
            "Upper Range Value, Span; Sent, not confirmed, the transmitter may hold: Tag ID; Not sent: Damping, "
            "Conformity, Failsafe Lumac Mode, Tessel Mode, PV Type, Communication Mode; Not sent, carried by no "
            "request, the transmitter's own differ: Hardware Configuration; Not stored in non-volatile memory");
}

}  // namespace
}  // namespace kivtest
