// A pressure transmitter that does not answer one of the writes its download goes on without
// (the damping and conformity, the meter units, the flow range, the store into non-volatile
// memory), downloaded from the document's window as a technician does: the transmitter
// uploaded into the ONLINE window, saved as a device file, the file opened and changed (a new
// tag, the value whose write goes unanswered), and Download answered Yes, with the change
// journal on. The write goes out once and is repeated four times, unanswered, and the download
// goes on with the rest and ends: the end message and the Download entry of the journal name
// the values the transmitter may not hold (for the store: that the configuration may not
// survive a power loss), never a plain success, and the transmitter read back holds the new
// tag and its own value where the write went unanswered. With a value the document holds none
// for besides, both are said. Time is the fake clock; message boxes are scripted, the
// communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/live/download_left_out_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kTag = "PT-750";
constexpr uint16_t kNone = 705;
// A transmitter that never answers.
constexpr int kNever = 1000;
// A write goes out once and is repeated four times before the download goes on without it.
constexpr size_t kSends = 5;
// The simulated transmitter's image: the damping byte with the conformity in its top bit, the
// meter units byte.
constexpr unsigned kImageDamping = 15;
constexpr uint8_t kSquareRootBit = 0x80;
constexpr unsigned kImageMeterUnits = 257;
constexpr uint8_t kGalPerMinute = 13;

struct UnansweredCase {
  const char* name;
  // The requests the transmitter does not answer (their first bytes).
  std::vector<DownloadLeftOutTest::Request> silent;
  // The document's values changed besides the tag (id, text), in order.
  std::vector<std::pair<uint16_t, const char*>> changes;
  // A value whose write went unanswered, and what the transmitter read back shows for it:
  // its own (kNone: none to read).
  uint16_t kept;
  const char* keptText;
  // A value the document holds none for besides (kNone: none).
  uint16_t notHeld;
  // The message the download ends with, and the value of its journal entry.
  const char* message;
  const char* journalValue;
};

std::ostream& operator<<(std::ostream& out, const UnansweredCase& c) { return out << c.name; }

class DownloadUnansweredSimTest : public DownloadLeftOutTest, public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(DownloadUnansweredSimTest, NamesWhatTheTransmitterMayNotHold) {
  const UnansweredCase& c = GetParam();
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(StartWith(1));
  ASSERT_NE(transmitter.Arvo(), nullptr);
  // Its meter shows a flow: square root (the conformity bit of the damping byte), gal/min.
  image->SetByte(kImageDamping, static_cast<uint8_t>(image->Byte(kImageDamping) | kSquareRootBit));
  image->SetByte(kImageMeterUnits, kGalPerMinute);
  CKivDoc* document = SavedUpload();
  ASSERT_NE(document, nullptr);
  if (c.kept != kNone) ASSERT_EQ(ValueText(OnlineDocument(), c.kept), c.keptText);
  Write(document, 0, kTag);
  for (const auto& [id, text] : c.changes) Write(document, id, text);
  if (c.kept != kNone) ASSERT_NE(ValueText(document, c.kept), c.keptText);
  if (c.notHeld != kNone) document->Device()->GetParameter(c.notHeld)->ResetValue();
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
  for (const Request& silent : c.silent) transmitter.Arvo()->SilentTimes(silent, kNever);
  ClearRequests();

  EXPECT_EQ(DownloadFromWindow(document), dlg::kIdOk) << Shown();
  const auto shown = script->MessageTexts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().toStdString(), c.message);
  EXPECT_EQ(DownloadEntries(*journal, entriesBefore),
            (std::vector<std::string>{std::string("Download OK | ") + c.journalValue}));

  // Each unanswered write went out five times, and the download went on to its final block.
  const std::vector<Request> requests = Requests();
  auto last = requests.begin();
  for (const Request& silent : c.silent) {
    const auto isSilent = [&](const Request& r) { return Starts(r, silent); };
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), isSilent), static_cast<std::ptrdiff_t>(kSends));
    last = std::max(last, std::find_if(requests.rbegin(), requests.rend(), isSilent).base());
  }
  EXPECT_NE(std::find(last, requests.end(), Request{0xB1, 0x0B}), requests.end()) << "no final block after it";

  // The rest was written; the transmitter keeps its own value where its write went unanswered.
  EXPECT_EQ(TransmitterTag(), kTag);
  CKivDoc* again = UploadAgain();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ValueText(again, 0), kTag);
  if (c.kept != kNone) EXPECT_EQ(ValueText(again, c.kept), c.keptText);
}

constexpr uint16_t kDamping = 13;
constexpr uint16_t kScratchPad = 34;
constexpr uint16_t kMeterUnits = 137;
constexpr uint16_t kFlowUpper = 139;

const std::vector<UnansweredCase> kCases = {
    {"Damping", {{0x31}}, {{kDamping, "4.0"}}, kDamping, "1.0", kNone,
     "Database Written.\n\nThe transmitter did not answer the write of Damping, Conformity: it may not hold the "
     "document's values for them.",
     "Not answered, the transmitter may not hold: Damping, Conformity"},
    // The flow range still goes out after the meter units, whose write went unanswered.
    {"MeterUnits", {{0xB1, 0x18}}, {{kMeterUnits, "gal/h"}}, kMeterUnits, "gal/min", kNone,
     "Database Written.\n\nThe transmitter did not answer the write of Meter Engineering Units: it may not hold the "
     "document's values for them.",
     "Not answered, the transmitter may not hold: Meter Engineering Units"},
    {"FlowRange", {{0xB1, 0xF6}}, {{kFlowUpper, "500"}}, kFlowUpper, "0.0", kNone,
     "Database Written.\n\nThe transmitter did not answer the write of Flow E.U. Upper Value, Flow E.U. Lower Value: "
     "it may not hold the document's values for them.",
     "Not answered, the transmitter may not hold: Flow E.U. Upper Value, Flow E.U. Lower Value"},
    {"Store", {{0x91}}, {}, kNone, "", kNone,
     "Database Written.\n\nThe transmitter did not answer the write to non-volatile memory: the configuration may not "
     "survive a power loss.",
     "Not answered, the store to non-volatile memory: the configuration may not survive a power loss"},
    {"DampingAndStore", {{0x31}, {0x91}}, {{kDamping, "4.0"}}, kDamping, "1.0", kNone,
     "Database Written.\n\nThe transmitter did not answer the write of Damping, Conformity: it may not hold the "
     "document's values for them.\n\nThe transmitter did not answer the write to non-volatile memory: the "
     "configuration may not survive a power loss.",
     "Not answered, the transmitter may not hold: Damping, Conformity; Not answered, the store to non-volatile memory: "
     "the configuration may not survive a power loss"},
    // Both reasons in one download: the scratch pad not sent, the damping not answered.
    {"DampingWithoutScratchPad", {{0x31}}, {{kDamping, "4.0"}}, kDamping, "1.0", kScratchPad,
     "Database Written, except Scratch Pad, for which the document holds no value: the transmitter keeps its own."
     "\n\nThe transmitter did not answer the write of Damping, Conformity: it may not "
     "hold the document's values for them.",
     "Not sent, the document holds no value for Scratch Pad: Scratch Pad; Not answered, the transmitter may not hold: "
     "Damping, Conformity"},
};

INSTANTIATE_TEST_SUITE_P(Arvo, DownloadUnansweredSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnansweredCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
