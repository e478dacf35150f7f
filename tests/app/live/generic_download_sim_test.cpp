// A generic document of two rows downloaded into the pressure transmitter behind the
// interface box, as a technician does it from the document's window with the change journal
// on (the simulated transmitter, on the fake clock; message boxes scripted). Each row goes
// out in a request of its own, so a download that fails at the second row leaves the first
// in the transmitter: the failure message says that the transmitter may hold part of the
// new configuration and names the row it took, and the journal's Download entry says the
// same. A row that cannot be sent stops the download before anything goes out, and then
// neither says so.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/journal.h"
#include "catalogue/generic_entries.h"
#include "tests/app/live/sim_app_fixture.h"
#include "tests/sim/arvo_device.h"

namespace kivtest {
namespace {

constexpr const char* kPartWritten =
    "The download was stopped after some of its requests had reached the transmitter. The transmitter may hold "
    "part of the new configuration: Upload it to see what it holds.";
const std::string kMayHoldPart = "Transmitter may hold part of the new configuration";

// The rows of the document: device parameter 34, a four-character string; parameter 13, a
// float.
constexpr uint16_t kFirstNumber = 34;
constexpr uint16_t kSecondNumber = 13;
constexpr const char* kFirstNumberText = "34";
constexpr const char* kSecondNumberText = "13";
// The transmitter bytes that start the write of the second row: A1, the float type (4) with
// the number's upper bits, its low byte.
const std::vector<uint8_t> kSecondRowWrite = {0xA1, 0x40, kSecondNumber};
const std::vector<uint8_t> kFirstRowWrite = {0xA1, 0x30, kFirstNumber};

enum class Fault {
  kSilentAtSecondRow,   // the transmitter stops answering after the first row
  kRefusesSecondRow,    // it answers the second row "not valid"
  kSilentAtFirstRow,    // it never answers the first row's request
  kSecondRowUnsendable  // the second row has a number but no type and value: nothing is sent
};

struct GenericFailureCase {
  const char* name;
  Fault fault;
  std::string message;
  // The Download entry's result and value.
  std::string journalResult;
  std::string journalValue;
  bool firstRowWritten;      // the transmitter holds the first row
};

std::ostream& operator<<(std::ostream& out, const GenericFailureCase& c) { return out << c.name; }

class GenericDownloadSimTest : public SimAppTest, public ::testing::WithParamInterface<GenericFailureCase> {
 protected:
  // The application on the simulator with the pressure transmitter behind the box (analog).
  bool StartWithArvo() {
    image = std::make_unique<DeviceImage>(1);
    arvo = std::make_unique<ArvoDevice>(*image);
    AttachBox([this](InterfaceBox& b) { arvo->Attach(b, &clock); });
    return StartWithTemplates();
  }

  // A generic document in a window, its rows (number, type and value; nullptr: not set)
  // set as the technician typed them.
  CKivDoc* GenericDocument(const std::vector<std::vector<const char*>>& rows) {
    CKivDoc* document = device_window::CreateDocument(app->MainFrame()->MdiArea(), "GENERIC", false);
    if (document == nullptr || document->Device() == nullptr) return nullptr;
    for (size_t row = 0; row < rows.size(); ++row) {
      for (size_t position = 0; position < rows[row].size(); ++position) {
        if (rows[row][position] == nullptr) continue;
        const std::string text = rows[row][position];
        const uint16_t id = generic_table::EntryId(static_cast<int>(row), static_cast<int>(position));
        EXPECT_EQ(document->Device()->WriteParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id << " " << text;
        for (int i = 0; i < 4; ++i) document->PollDevice();
      }
    }
    return document;
  }

  std::unique_ptr<ArvoDevice> arvo;
};

TEST_P(GenericDownloadSimTest, FailureSaysWhatTheTransmitterTook) {
  const GenericFailureCase& c = GetParam();
  ASSERT_TRUE(StartWithArvo());
  const bool whole = c.fault != Fault::kSecondRowUnsendable;
  CKivDoc* document = GenericDocument(
      {{kFirstNumberText, "String", "GEN"}, {kSecondNumberText, whole ? "Float" : nullptr, whole ? "2.5" : nullptr}});
  ASSERT_NE(document, nullptr);
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
  switch (c.fault) {
    case Fault::kSilentAtSecondRow: arvo->SilentTimes(kSecondRowWrite, 1000); break;
    case Fault::kRefusesSecondRow: arvo->AnswerTimes(kSecondRowWrite, {ArvoDevice::kStatusNotValid}, 1000); break;
    case Fault::kSilentAtFirstRow: arvo->SilentTimes(kFirstRowWrite, 1000); break;
    case Fault::kSecondRowUnsendable: break;
  }
  arvo->ClearRequests();
  script->steps.push_back(DriveStep());
  // Yes to the download question, OK to the loop question of the analog box.
  script->answers = {mb::kIdYes, mb::kIdOk};
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  Run(10);

  const auto shown = script->MessageTexts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().toStdString(), c.message);
  const CCJournalEntry* download = nullptr;
  for (uint32_t i = entriesBefore; i < journal->GetCount(); ++i) {
    if (journal->GetEntry(i)->m_strAction == "Download") download = journal->GetEntry(i);
  }
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->m_strResult, c.journalResult);
  EXPECT_EQ(download->m_strValue, c.journalValue);

  // What the transmitter holds: the first row's string, and never the second row's float.
  const std::optional<std::pair<uint8_t, ArvoDevice::Bytes>> first = arvo->Generic(kFirstNumber);
  EXPECT_EQ(first.has_value(), c.firstRowWritten);
  if (first && c.firstRowWritten) EXPECT_EQ(first->second, (ArvoDevice::Bytes{'G', 'E', 'N', ' '}));
  EXPECT_FALSE(arvo->Generic(kSecondNumber).has_value());
  // A row that cannot be sent stops the download before its first request.
  if (c.fault == Fault::kSecondRowUnsendable) {
    for (const auto& request : arvo->Requests()) EXPECT_FALSE(!request.empty() && request[0] == 0xA1);
  }
}

// The first row taken, the second sent without the transmitter's confirmation.
const std::string kTookFirstRow =
    "\n\nWritten to the transmitter, which took them: Generic Index 0.\n\n"
    "Sent, but the transmitter did not confirm them, so it may or may not hold them: Generic Index 1.";
const std::string kFirstRowUnconfirmed =
    "\n\nSent, but the transmitter did not confirm them, so it may or may not hold them: Generic Index 0.\n\n"
    "Not sent, so the transmitter keeps its own: Generic Index 1.";

const GenericFailureCase kCases[] = {
    {"SilentAtTheSecondRow", Fault::kSilentAtSecondRow,
     std::string("Download failure - Parameter1\n\n") + kPartWritten + kTookFirstRow, "Error (126)",
     kMayHoldPart + "; Written: Generic Index 0; Sent, not confirmed, the transmitter may hold: Generic Index 1", true},
    {"RefusesTheSecondRow", Fault::kRefusesSecondRow,
     std::string("Download failure - Parameter1\n\n") + kPartWritten + kTookFirstRow, "Error (126)",
     kMayHoldPart + "; Written: Generic Index 0; Sent, not confirmed, the transmitter may hold: Generic Index 1", true},
    // The first row's request went out and may have reached the transmitter; it took none,
    // and the second was not sent.
    {"SilentAtTheFirstRow", Fault::kSilentAtFirstRow,
     std::string("Download failure - Parameter0\n\n") + kPartWritten + kFirstRowUnconfirmed, "Error (125)",
     kMayHoldPart + "; Sent, not confirmed, the transmitter may hold: Generic Index 0; Not sent: Generic Index 1",
     false},
    {"SecondRowCannotBeSent", Fault::kSecondRowUnsendable, "Download failure - Parameter1", "Error (126)", "", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, GenericDownloadSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GenericFailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kivtest
