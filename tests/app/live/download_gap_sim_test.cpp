// A document that holds no value for something its download sends, downloaded from its window
// as a technician does: the transmitter uploaded into the ONLINE window, saved as a device
// file, the file opened, given a new tag, one of its values made unknown (as a file imported
// without that row leaves it), and Download answered Yes, with the change journal on. Each
// model that leaves a request out for such a value does so and still writes the rest: the
// end message and the Download entry of the journal name the values not sent (the one the
// document holds none for, with those its request carries), and the transmitter read back
// keeps its own there while it holds the new tag. A value whose request cannot be left out
// stops the download before anything is written: the message says so and names the value,
// without "Communication Error" (nothing failed on the line), the journal's entry says the
// same, and the transmitter is as it was. Time is the fake clock; message boxes are
// scripted, the communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/live/download_left_out_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kTag = "TT-750";

struct GapCase {
  const char* name;
  int kind;  // 7: the Velmor behind the direct interface; else behind the box
  uint8_t extendedType;
  uint16_t unknown;  // the value the document holds none for
  // The request that carries it (its first bytes), which must not reach the transmitter.
  DownloadLeftOutTest::Request request;
  // The message the download ends with, and the value of its journal entry; the entry's
  // action and result.
  const char* message;
  const char* journalValue;
  const char* journalEntry;
  // The download stops before writing anything (else it writes the rest: the tag).
  bool stops;
};

std::ostream& operator<<(std::ostream& out, const GapCase& c) { return out << c.name; }

class DownloadGapSimTest : public DownloadLeftOutTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(DownloadGapSimTest, NamesWhatTheDocumentDoesNotHold) {
  const GapCase& c = GetParam();
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(StartWith(c.kind, c.extendedType));
  // The simulated Tamrel's latching byte (64) is neither of the two letters a transmitter
  // holds there; this one is latching ('f').
  if (c.kind == 2) image->SetByte(64, 'f');
  CKivDoc* document = SavedUpload();
  ASSERT_NE(document, nullptr);
  // The value the transmitter holds, as its ONLINE window shows it.
  const std::string held = ValueText(OnlineDocument(), c.unknown);
  ASSERT_NE(held, "?????");
  Write(document, 0, kTag);
  CParameter* unknown = document->Device()->GetParameter(c.unknown);
  ASSERT_NE(unknown, nullptr);
  unknown->ResetValue();
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
  const std::vector<uint8_t> before = ImageBytes();
  const std::string tagBefore = TransmitterTag();
  ClearRequests();

  const int endCode = DownloadFromWindow(document);
  EXPECT_EQ(endCode, c.stops ? dlg::kIdCancel : dlg::kIdOk) << Shown();
  const auto shown = script->MessageTexts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().toStdString(), c.message);
  EXPECT_EQ(shown.back().indexOf(QStringLiteral("Communication Error")), -1);
  EXPECT_EQ(DownloadEntries(*journal, entriesBefore),
            (std::vector<std::string>{std::string(c.journalEntry) + " | " + c.journalValue}));

  const std::vector<Request> requests = Requests();
  EXPECT_FALSE(std::any_of(requests.begin(), requests.end(), [&](const Request& r) { return Starts(r, c.request); }))
      << "the request of the value went out";
  if (c.stops) {
    // Nothing of the document reached the transmitter.
    EXPECT_EQ(ImageBytes(), before);
    EXPECT_EQ(TransmitterTag(), tagBefore);
    return;
  }
  // The rest was written, and the transmitter kept its own value where the request was left
  // out: uploaded again, it shows the new tag and what it held before.
  EXPECT_EQ(TransmitterTag(), kTag);
  CKivDoc* again = UploadAgain();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ValueText(again, c.unknown), held);
  EXPECT_EQ(ValueText(again, 0), kTag);
}

const std::vector<GapCase> kCases = {
    // The sensor byte and the input gain go in one request (11 06 1A): without the sensor the
    // transmitter keeps its sensor, line filter and gain.
    {"VelmorSensorType", 7, 0, 21, {0x11, 0x06, 0x1A},
     "Database Written, except Sensor Type (sensor class), Sensor Type (sensor name), Line Filter, Input Gain: the "
     "document holds no value for Sensor Type (sensor class), so these were not sent and the transmitter keeps its "
     "own.",
     "Not sent, the document holds no value for Sensor Type (sensor class): Sensor Type (sensor class), Sensor Type "
     "(sensor name), Line Filter, Input Gain",
     "Download OK", false},
    // The damping and the conformity go in one request (31).
    {"BrevaltDamping", 1, 16, 13, {0x31},
     "Database Written, except Damping, Conformity: the document holds no value for Damping, so these were not sent "
     "and the transmitter keeps its own.",
     "Not sent, the document holds no value for Damping: Damping, Conformity", "Download OK", false},
    // The latching byte goes in a frame of its own (A1 A0 00 on this variant).
    {"TamrelLatching", 2, 0, 628, {0xA1, 0xA0, 0x00},
     "Database Written, except Critical Status Latching, for which the document holds no value: the transmitter "
     "keeps its own.",
     "Not sent, the document holds no value for Critical Status Latching: Critical Status Latching", "Download OK",
     false},
    // The algorithm block (B1 1A) carries the subtype and the failsafes the algorithm offers;
    // the compensation mode and the failsafes it does not offer are no part of the document.
    {"ElvixAlgorithm", 3, 0, 103, {0xB1, 0x1A},
     "Database Written, except Algorithm Type, Subtype, Abs. Pressure Failsafe, Process Temp. Failsafe: the document "
     "holds no value for Algorithm Type, so these were not sent and the transmitter keeps its own.",
     "Not sent, the document holds no value for Algorithm Type: Algorithm Type, Subtype, Abs. Pressure Failsafe, "
     "Process Temp. Failsafe",
     "Download OK", false},
    {"Fenwa3000Damping", 4, 0, 13, {0x31},
     "Database Written, except Damping, for which the document holds no value: the transmitter keeps its own.",
     "Not sent, the document holds no value for Damping: Damping", "Download OK", false},
    // The specific gravity cannot be left out: the meter's download stops after its read-backs,
    // before its first write.
    {"Fenwa3000SpecificGravity", 4, 0, 517, {0xB1, 0x2F},
     "The download stopped before writing anything to the transmitter: the document holds no value for Specific "
     "Gravity, which the download must send.  Error Code (111).",
     "Nothing written: the document holds no value for Specific Gravity", "Download Error (111)", true},
    {"VelmorTag", 7, 0, 0, {0x13, 0x0C, 0x06},
     "The download stopped before writing anything to the transmitter: the document holds no value for Tag ID, which "
     "the download must send.  Error Code (111).",
     "Nothing written: the document holds no value for Tag ID", "Download Error (111)", true},
};

INSTANTIATE_TEST_SUITE_P(Models, DownloadGapSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
