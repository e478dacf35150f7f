// A pressure transmitter behind the interface box in its analog mode, given the Tessel
// communication mode as a technician gives it: by a download of a document whose
// Communication Mode is Tessel (from the document's window, with the device check and the
// question about the new mode answered Yes), and by the General card of the ONLINE window
// (Tessel picked, OK, Yes). The transmitter takes the new mode; the box follows it late, or
// never. A box that follows within the minute the program waits for it ends the download or
// the write as any other: no word about the box. A box that never follows ends the wait after
// that minute: the download or the write succeeded (the transmitter holds the document, read
// back once the box is set to its mode), and the end message and the change journal say that
// the box did not follow the new mode, and what the technician can do. Time is the fake clock;
// message boxes are scripted, the communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cards/general_page.h"
#include "tests/app/live/download_left_out_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kTag = "PT-812";
constexpr uint16_t kCommunicationMode = 101;
// Image byte 32, bit 2: the transmitter talks Tessel.
constexpr unsigned kImageModes = 32;
constexpr uint8_t kTesselCommunication = 0x04;
// The box never takes the transmitter's new mode.
constexpr uint32_t kNever = 0;

constexpr const char* kBoxNotFollowing =
    "The interface box (Modem) did not follow the transmitter's new communication mode (Tessel) within a minute: the "
    "box and the transmitter may not talk to each other until the box is in that mode. Check the box (Device > Modem "
    "Diagnostics), then upload the transmitter again to see that they talk.";
constexpr const char* kJournalBoxNotFollowing =
    "Interface box did not follow the new communication mode (Tessel) within a minute: it may not talk with the "
    "transmitter";
constexpr const char* kOnlineQuestion =
    "You're about to make changes to the database which may be downloaded to the transmitter.\n"
    "Are you sure you want to do this?";

// When the box takes the transmitter's new mode, after the request that ends the mode change
// (B1 0B) went out.
struct FollowCase {
  const char* name;
  uint32_t followsAfterMs;  // kNever: never
  // The download's end message ("": none) and the value of its journal entry.
  std::string downloadMessage;
  std::string downloadJournal;
  // The card's message after the confirmation ("": none) and the value of the write's
  // journal entry.
  std::string cardMessage;
  std::string writeJournal;
};

std::ostream& operator<<(std::ostream& out, const FollowCase& c) { return out << c.name; }

class BoxModeChangeSimTest : public DownloadLeftOutTest, public ::testing::WithParamInterface<FollowCase> {
 protected:
  // The pressure transmitter behind the analog box, talking analog itself.
  void SetUp() override {
    DownloadLeftOutTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(StartWith(1));
    image->MatchBoxMode(InterfaceBox::Mode::Analog);
  }

  // Whether the request that ends a change of the transmitter's mode has gone out.
  bool ModeChangeSent() const {
    const std::vector<Request> requests = box.TransmitterRequests();
    return std::find(requests.begin(), requests.end(), Request{0xB1, 0x0B}) != requests.end();
  }

  // What runs after each tick: from the tick at which the mode change went out, and once
  // `followsAfterMs` more have passed, the box takes the transmitter's mode (kNever: never).
  void Watch(uint32_t followsAfterMs) {
    if (!modeChangeSent_ && ModeChangeSent()) {
      modeChangeSent_ = true;
      modeChangeTick = clock.Tick();
    }
    if (modeChangeSent_ && followsAfterMs != kNever && followTick == 0 &&
        clock.Tick() - modeChangeTick >= followsAfterMs) {
      box.SetMode(image->BoxMode());
      followTick = clock.Tick();
    }
  }

  // Download from the document's window beside the ONLINE window: Yes to the download, Yes
  // to the question about the new communication mode, OK to the end message;
  // the dialog runs to its end, the box following as the case says. The dialog's end code
  // (-1: it never ended), and the tick it ended at in `endTick`.
  int DownloadFromWindow(CKivDoc* document, uint32_t followsAfterMs) {
    script->messages.clear();
    int endCode = -1;
    script->steps.push_back([this, &endCode, followsAfterMs](QDialog& shown) {
      auto& dialog = dynamic_cast<CDownloadProgressDialog&>(shown);
      for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) {
        DialogTick(dialog, tick);
        Watch(followsAfterMs);
      }
      EXPECT_TRUE(dialog.Ended());
      endCode = dialog.EndCode();
      endTick = clock.Tick();
    });
    // The ONLINE window's upload after the download.
    script->steps.push_back(DriveStep());
    script->answers = {mb::kIdYes, mb::kIdYes, mb::kIdOk, mb::kIdOk};
    EXPECT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
    Run(10);
    return endCode;
  }

  // The messages shown after the first `from`.
  std::vector<std::string> MessagesFrom(size_t from) const {
    std::vector<std::string> texts;
    const auto shown = script->MessageTexts();
    for (size_t i = from; i < shown.size(); ++i) texts.push_back(shown[i].toStdString());
    return texts;
  }

  // The journal's Write entries of Communication Mode from entry `from` on: "result | value".
  static std::vector<std::string> ModeWrites(const CChangeJournal& journal, uint32_t from) {
    std::vector<std::string> entries;
    for (uint32_t i = from; i < journal.GetCount(); ++i) {
      const CCJournalEntry* entry = journal.GetEntry(i);
      if (entry->m_strAction != "Write" || entry->m_strParameter != "Communication Mode") continue;
      entries.push_back(entry->m_strResult + " | " + entry->m_strValue);
    }
    return entries;
  }

  // The write ended (endTick) a minute after the quiet time its final reply asks for when the
  // box never followed; else soon after the box followed: a second at most to ask the box
  // again, and the second it is given to settle.
  void ExpectEndedInTime(uint32_t followsAfterMs) const {
    if (followsAfterMs == kNever) {
      EXPECT_GE(endTick - modeChangeTick, CParameter::kStateWaitLimitMs + 15000 - 2200);
      EXPECT_LE(endTick - modeChangeTick, CParameter::kStateWaitLimitMs + 15000 + 3000);
      return;
    }
    ASSERT_NE(followTick, 0u);
    EXPECT_LE(endTick - followTick, 3000u);
  }

  // The box is set to the transmitter's mode (as the technician does after the message), and
  // the transmitter uploaded again; nullptr on failure.
  CKivDoc* UploadInTheTransmittersMode() {
    box.SetMode(image->BoxMode());
    return UploadAgain();
  }

  uint32_t modeChangeTick = 0;
  uint32_t followTick = 0;
  uint32_t endTick = 0;

 private:
  bool modeChangeSent_ = false;
};

TEST_P(BoxModeChangeSimTest, DownloadOfTheTesselMode) {
  const FollowCase& c = GetParam();
  CKivDoc* document = SavedUpload();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(ValueText(document, kCommunicationMode), "Analog");
  Write(document, 0, kTag);
  Write(document, kCommunicationMode, "Tessel");
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();

  EXPECT_EQ(DownloadFromWindow(document, c.followsAfterMs), dlg::kIdOk) << Shown();
  ASSERT_TRUE(ModeChangeSent());
  const auto shown = script->MessageTexts();
  ASSERT_FALSE(shown.empty());
  // Without an end message the last one shown is the question about the new mode.
  if (!c.downloadMessage.empty()) {
    EXPECT_EQ(shown.back().toStdString(), c.downloadMessage);
  } else {
    EXPECT_TRUE(shown.back().startsWith(QStringLiteral("The transmitter reports other hardware"))) << Shown();
  }
  EXPECT_EQ(DownloadEntries(*journal, entriesBefore),
            (std::vector<std::string>{std::string("Download OK | ") + c.downloadJournal}));
  ExpectEndedInTime(c.followsAfterMs);

  // The transmitter holds the document, the new mode with it.
  EXPECT_EQ(TransmitterTag(), kTag);
  EXPECT_EQ(image->Byte(kImageModes) & kTesselCommunication, kTesselCommunication);
  CKivDoc* again = UploadInTheTransmittersMode();
  ASSERT_NE(again, nullptr);
  for (CParameter* held : document->Device()->Parameters()) {
    if (!held->IsListed() || held->GetStatusRaw() != PARM_VALID) continue;
    CParameter* readBack = again->Device()->GetParameter(held->GetId());
    ASSERT_NE(readBack, nullptr) << held->GetId();
    EXPECT_TRUE(readBack->GetStatusRaw() == PARM_VALID && CDevObj::IsSameSetting(*readBack, *held))
        << "read back as " << ValueText(again, held->GetId()) << ", the document holds "
        << ValueText(document, held->GetId()) << ": " << held->GetId();
  }
}

TEST_P(BoxModeChangeSimTest, CommunicationModeFromTheGeneralCard) {
  const FollowCase& c = GetParam();
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = TurnToCard(online, "CGeneralPage");
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(ValueText(online, kCommunicationMode), "Analog");
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();

  auto* tessel = card->Control<QRadioButton>(CBaseGeneralPage::kTessel);
  ASSERT_NE(tessel, nullptr);
  tessel->click();
  ASSERT_TRUE(card->IsModified());
  script->messages.clear();
  script->answers = {mb::kIdYes, mb::kIdOk};
  dynamic_cast<CTabSheet&>(*SheetOf(online)).OnAccept();
  for (int i = 0; i < 2000 && SheetOf(online)->WaitCount() > 0; ++i) {
    Run(1);
    Watch(c.followsAfterMs);
  }
  EXPECT_EQ(SheetOf(online)->WaitCount(), 0);
  endTick = clock.Tick();
  Run(5);

  ASSERT_TRUE(ModeChangeSent());
  std::vector<std::string> expected = {kOnlineQuestion};
  if (!c.cardMessage.empty()) expected.push_back(c.cardMessage);
  EXPECT_EQ(MessagesFrom(0), expected);
  EXPECT_EQ(ModeWrites(*journal, entriesBefore), std::vector<std::string>{c.writeJournal});
  ExpectEndedInTime(c.followsAfterMs);
  // The transmitter took the mode, and the window shows it.
  EXPECT_EQ(image->Byte(kImageModes) & kTesselCommunication, kTesselCommunication);
  EXPECT_EQ(ValueText(online, kCommunicationMode), "Tessel");
  EXPECT_FALSE(card->IsModified());
}

const FollowCase kCases[] = {
    {"BoxFollowsLate", 30000, "", "", "", "OK | Tessel"},
    {"BoxNeverFollows", kNever, std::string("Database Written.\n\n") + kBoxNotFollowing, kJournalBoxNotFollowing,
     std::string("Communication Mode written to the transmitter.\n\n") + kBoxNotFollowing,
     std::string("OK | Tessel; ") + kJournalBoxNotFollowing},
};

INSTANTIATE_TEST_SUITE_P(Boxes, BoxModeChangeSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
