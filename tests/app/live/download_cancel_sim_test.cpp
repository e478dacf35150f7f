// The change journal of a download that does not run to its end, as a technician meets it:
// a Brevalt document (from the maker template, with the connected transmitter's sensor and
// limits and a new tag and upper range value) downloaded from its window into the Brevalt
// behind the interface box, with the journal on. Cancel answered Yes once the first write
// of the download is on the line, the transmitter gone while the download writes, Cancel
// answered No, and Cancel during the upload that checks the device first: the journal then
// holds exactly the Download entry that tells what happened to the device.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/journal.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

enum class Moment { kConfirmUpload, kDownloadStart, kFirstWrite };
enum class Action { kCancelYes, kCancelNo, kTransmitterGone };

struct CancelCase {
  const char* name;
  Moment moment;
  Action action;
  int endCode;
  // The journal's entries of the download (action and result).
  std::vector<std::string> entries;
  // Whether the transmitter holds the downloaded tag afterwards.
  bool tagWritten;
};

std::ostream& operator<<(std::ostream& out, const CancelCase& c) { return out << c.name; }

class DownloadCancelSimTest : public SimAppTest, public ::testing::WithParamInterface<CancelCase> {
 protected:
  // The Brevalt document to download: the connected transmitter's sensor, units and limits
  // (it takes no download for others), a new tag and upper range value. The ONLINE window
  // that gave them is closed again.
  CKivDoc* BrevaltDocument() {
    CKivDoc* online = Upload();
    if (online == nullptr) return nullptr;
    Run(20);  // the ONLINE window's device takes its values from the upload
    CKivDoc* document = OpenTemplate("Brevalt Pressure Transmitter");
    if (document == nullptr) return nullptr;
    for (uint16_t id : {21, 51, 26, 30}) {
      std::string value;
      EXPECT_EQ(online->Device()->ReadParameterText(id, value, 0, CTabCard::kCallerTag), 0);
      EXPECT_EQ(document->Device()->WriteParameterText(id, value, 0, CTabCard::kCallerTag), 0) << id;
      for (int i = 0; i < 4; ++i) document->PollDevice();
    }
    std::string tag = kTag;
    std::string urv = "50";
    EXPECT_EQ(document->Device()->WriteParameterText(0, tag, 0, CTabCard::kCallerTag), 0);
    EXPECT_EQ(document->Device()->WriteParameterText(9, urv, 0, CTabCard::kCallerTag), 0);
    for (int i = 0; i < 4; ++i) document->PollDevice();
    EXPECT_TRUE(device_commands::CloseOnlineDocument(*app));
    QCoreApplication::processEvents();
    return document;
  }

  // The live journal of the technician, started now.
  CChangeJournal* OpenJournal() {
    app->settings.userName = "Tech";
    app->settings.journal = 1;
    app->OpenLiveJournal();
    CChangeJournal* journal = app->GetJournal(false);
    EXPECT_TRUE(journal != nullptr && journal->IsEnabled());
    return journal;
  }

  // The tag the transmitter holds (image bytes 1 to 8), blanks cut.
  std::string TransmitterTag() const {
    std::string tag;
    for (unsigned i = 1; i <= 8; ++i) tag += static_cast<char>(image->Byte(i));
    return tag.substr(0, tag.find_last_not_of(' ') + 1);
  }

  static constexpr const char* kTag = "TT-750";
};

TEST_P(DownloadCancelSimTest, JournalHoldsTheDownloadAsItEnded) {
  const CancelCase& c = GetParam();
  ASSERT_TRUE(StartWith(1, 16));
  CKivDoc* document = BrevaltDocument();
  ASSERT_NE(document, nullptr);
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
  box.ClearRecord();

  int endCode = -1;
  bool acted = false;
  script->steps.push_back([&](QDialog& shown) {
    auto& dialog = dynamic_cast<CDownloadProgressDialog&>(shown);
    for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) {
      if (!acted) {
        const auto requests = box.TransmitterRequests();
        const bool written = std::any_of(requests.begin(), requests.end(), IsWriteRequest);
        const bool now = c.moment == Moment::kConfirmUpload ? dialog.Phase() == CDownloadProgressDialog::kPhaseUpload
                         : c.moment == Moment::kDownloadStart
                             ? dialog.Phase() == CDownloadProgressDialog::kPhaseDownload && !written
                             : written;
        if (now) {
          acted = true;
          if (c.action == Action::kTransmitterGone) {
            box.Silent(true);
          } else {
            script->answers = {c.action == Action::kCancelYes ? mb::kIdYes : mb::kIdNo};
            dialog.OnCancel();
          }
        }
      }
      DialogTick(dialog, tick);
    }
    EXPECT_TRUE(dialog.Ended());
    endCode = dialog.EndCode();
  });
  // Yes to the download question, OK to the loop question of the analog box.
  script->answers = {mb::kIdYes, mb::kIdOk};
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  ASSERT_TRUE(acted) << Shown();
  EXPECT_EQ(endCode, c.endCode) << Shown();
  box.Silent(false);
  Run(10);

  std::vector<std::string> entries;
  for (uint32_t i = entriesBefore; i < journal->GetCount(); ++i) {
    const CCJournalEntry* entry = journal->GetEntry(i);
    entries.push_back(entry->m_strAction + " " + entry->m_strResult);
    EXPECT_EQ(entry->m_strUser, "Tech");
  }
  EXPECT_EQ(entries, c.entries);
  EXPECT_EQ(TransmitterTag() == kTag, c.tagWritten) << TransmitterTag();
}

// The upload that checks the device is journaled when it has read the device.
const std::vector<CancelCase> kCases = {
    // The range reached the transmitter: the journal says the download failed, with the
    // code of an aborted operation.
    {"CancelYesAfterTheFirstWrite", Moment::kFirstWrite, Action::kCancelYes, dlg::kIdCancel,
     {"Upload OK", "Download Error (100)"}, false},
    // The transmitter stops answering: the download fails with the link's code (20 empty
    // reads of the box during a download).
    {"TransmitterGoneWhileWriting", Moment::kFirstWrite, Action::kTransmitterGone, dlg::kIdCancel,
     {"Upload OK", "Download Error (106)"}, false},
    {"CancelNoDownloadsOn", Moment::kFirstWrite, Action::kCancelNo, dlg::kIdOk, {"Upload OK", "Download OK"}, true},
    // The download had started, but nothing of it was on the line yet.
    {"CancelYesBeforeTheFirstWrite", Moment::kDownloadStart, Action::kCancelYes, dlg::kIdCancel, {"Upload OK"},
     false},
    // Nothing was read or written: nothing to journal.
    {"CancelYesDuringTheConfirmUpload", Moment::kConfirmUpload, Action::kCancelYes, dlg::kIdCancel, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, DownloadCancelSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
