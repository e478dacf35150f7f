// Entries from finished operations: their texts, the filter and suppress flags, the
// current tag, and the application's hook, options and live journal.
#include <functional>

#include "app/kiv_app.h"
#include "catalogue/download_parameters.h"
#include "catalogue/dev_obj_gen.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "tests/app/journal/journal_fixture.h"

namespace kivtest {
namespace {

constexpr int kRead = 0;
constexpr int kWrite = 1;

class JournalEntriesTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    journal = std::make_unique<CChangeJournal>(JournalPath().string(), 0);
    ASSERT_EQ(journal->GetCount(), 1u);
  }
  void TearDown() override {
    journal.reset();
    JournalTest::TearDown();
  }
  const CCJournalEntry& Last() const { return *journal->GetEntry(journal->GetCount() - 1); }

  std::unique_ptr<CChangeJournal> journal;
};

TEST_F(JournalEntriesTest, EntryTextsOfEachOperation) {
  struct Case {
    const char* name;
    int kind;
    uint16_t id;
    const char* parameterName;
    uint16_t status;
    const char* action;
    const char* parameter;
    const char* value;
    const char* result;
  };
  const Case cases[] = {
      {"read", kRead, 7, "Upper Range Value", 0x0800, "Read", "Upper Range Value", "cached", "OK"},
      {"write", kWrite, 7, "Upper Range Value", 0x1800, "Write", "Upper Range Value", "recorded", "OK"},
      {"failed write", kWrite, 7, "Upper Range Value", 0x1803, "Write", "Upper Range Value", "recorded",
       "Error (3)"},
      {"failed read, high bits set", kRead, 7, "Upper Range Value", 0xE8FF, "Read", "Upper Range Value", "cached",
       "Error (255)"},
      {"upload", kWrite, 94, "Upload", 0x1800, "Upload", "", "", "OK"},
      {"download", kWrite, 93, "Download", 0x1864, "Download", "", "", "Error (100)"},
      {"upload read", kRead, 94, "Upload", 0x0800, "Upload", "", "", "OK"},
      {"SV write", kWrite, 43, "SV", 0x1800, "Write", "SV", "recorded", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedParameter parameter(c.id, c.parameterName, "cached", "recorded");
    const uint32_t before = journal->GetCount();
    EXPECT_EQ(journal->AddEntry(Operation(c.kind, parameter, c.status), c.status), 0);
    ASSERT_EQ(journal->GetCount(), before + 1);
    const CCJournalEntry& entry = Last();
    EXPECT_EQ(entry.m_time, kFixedTime);
    EXPECT_EQ(entry.m_strUser, "Tech");
    EXPECT_EQ(entry.m_strAction, c.action);
    EXPECT_EQ(entry.m_strParameter, c.parameter);
    EXPECT_EQ(entry.m_strValue, c.value);
    EXPECT_EQ(entry.m_strResult, c.result);
    EXPECT_EQ(entry.m_strSpare, "");
    EXPECT_FALSE(parameter.askedDevice);
  }
}

TEST_F(JournalEntriesTest, OperationsThatChangedNothingAddNoEntry) {
  NamedParameter parameter(7, "Upper Range Value", "1", "2");
  for (uint16_t status : {0x0000, 0x1000, 0x0003, 0xF7FF}) {
    EXPECT_EQ(journal->AddEntry(Operation(kWrite, parameter, status), status), 0) << status;
  }
  EXPECT_EQ(journal->GetCount(), 1u);
}

TEST_F(JournalEntriesTest, TagIdOperationsSetTheCurrentTagBeforeFiltering) {
  NamedParameter tag(0, "Tag ID", "FT-101");
  NamedParameter notes(60, "Notes", "n");
  // No changed flag, and writes suppressed: the tag is taken all the same.
  journal->SetSuppressFlags(CChangeJournal::kSuppressWrites);
  EXPECT_EQ(journal->AddEntry(Operation(kWrite, tag, 0x1000), 0x1000), 0);
  EXPECT_EQ(journal->GetTag(), "FT-101");
  EXPECT_EQ(journal->GetCount(), 1u);
  EXPECT_FALSE(tag.askedDevice);

  journal->AddEntry(Operation(kRead, notes, 0x0800), 0x0800);
  EXPECT_EQ(Last().m_strTag, "FT-101");
  tag.SetValue("PT-2");
  journal->SetSuppressFlags(0);
  journal->AddEntry(Operation(kRead, tag, 0x0800), 0x0800);
  EXPECT_EQ(Last().m_strParameter, "Tag ID");
  EXPECT_EQ(Last().m_strValue, "PT-2");
  EXPECT_EQ(Last().m_strTag, "PT-2");
  // The start marker has no tag.
  EXPECT_EQ(journal->GetEntry(0)->m_strTag, "");
}

// The Upload of the identification device (the Upload command's) is journaled as the
// command ends: with the Transmitter Type read that follows it, which finds a type a device
// window exists for, a type read as unknown ("Could not determine the Device Type": 119) or
// a type in no list ("Device not supported": 227). A type read answered "not decoded yet" is
// asked again and waited for; any other operation, or the journal's end, records the upload
// as it finished.
TEST_F(JournalEntriesTest, IdentificationUploadIsJournaledWithTheOutcomeOfItsTypeRead) {
  struct Step {
    int kind;
    uint16_t id;  // 94 and 20 the identification device's; else a parameter of another device
    uint16_t status;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;  // after the Upload that succeeded (0x1800)
    std::vector<std::string> entries;  // action | result, after the start marker
  };
  const std::vector<Case> cases = {
      {"type known", {{kRead, 20, 0x0800}}, {"Upload | OK"}},
      {"type read as unknown", {{kRead, 20, 0x2800}}, {"Upload | Error (119)"}},
      {"type asked again, then in no list", {{kRead, 20, 0x8800}, {kRead, 20, 0x08E3}}, {"Upload | Error (227)"}},
      {"type read failed", {{kRead, 20, 0x0869}}, {"Upload | Error (105)"}},
      {"another operation first", {{kWrite, 7, 0x1800}, {kRead, 20, 0x2800}}, {"Upload | OK", "Write | OK"}},
      {"the journal ends", {}, {"Upload | OK", "[End Journal] | "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.reset();
    std::filesystem::remove(JournalPath());
    // Reads off, as the program starts.
    journal = std::make_unique<CChangeJournal>(JournalPath().string(), CChangeJournal::kSuppressReads);
    CDevObjGen identification;
    NamedParameter other(7, "Upper Range Value", "1", "2");
    auto operation = [&](int kind, uint16_t id, uint16_t status) {
      JournalOperation op;
      op.kind = kind;
      op.parameterId = id;
      op.parameter = id == 7 ? static_cast<const CParameter*>(&other) : identification.GetParameter(id);
      op.status = status;
      return op;
    };
    journal->AddEntry(operation(kWrite, 94, 0x1800), 0x1800);
    EXPECT_EQ(journal->GetCount(), 1u) << "recorded before the type is known";
    for (const Step& step : c.steps) journal->AddEntry(operation(step.kind, step.id, step.status), step.status);
    if (c.steps.empty()) journal.reset();
    CChangeJournal written;
    written.LoadBytes(ReadBytes(JournalPath()));
    std::vector<std::string> entries;
    for (uint32_t i = 1; i < written.GetCount(); ++i) {
      entries.push_back(written.GetEntry(i)->m_strAction + " | " + written.GetEntry(i)->m_strResult);
    }
    EXPECT_EQ(entries, c.entries);
  }
}

// A download that wrote to the transmitter and then ended with an error (failed, or stopped
// with the code of an aborted operation) says in its entry that the transmitter may hold part
// of the new configuration, and what: the values of the requests it answered, of the request
// sent last that it did not, those not sent, and whether the store was confirmed. A download
// that ended well, or one that wrote nothing, says none of it.
TEST_F(JournalEntriesTest, DownloadThatWroteAndFailedSaysWhatTheTransmitterTookAndWasNotSent) {
  // A value of the document.
  class Value : public NamedParameter {
   public:
    Value(uint16_t id, std::string name) : NamedParameter(id, std::move(name), "x") {
      m_kind = PARM_TEXT;
      m_status = PARM_VALID;
    }
    // Held, as a request would send it.
    DeviceResult GetValueTextEx(std::string& out, uint16_t) override {
      out = "x";
      return parm_result::kDone;
    }
  };
  // A download whose requests the test sends and answers.
  class Download : public CParmDownload {
   public:
    explicit Download(CDevObj* owner) { m_owner = owner; }
    void Request(const std::vector<uint16_t>& values, bool answered) {
      Carrying(values);
      NoteSent();
      if (answered) NoteAnswered();
    }
    void Store(bool answered) {
      CarryingStore();
      NoteSent();
      if (answered) NoteAnswered();
    }
  };
  class Device : public CDevObj {
   public:
    Device() : CDevObj(nullptr, nullptr) {
      AddParameter(new Value(0, "Tag ID"), false);
      AddParameter(new Value(13, "Damping"), false);
      AddParameter(new Value(34, "Scratch Pad"), false);
      download = new Download(this);
      AddParameter(download, false);
    }
    Download* download;
  };
  struct Case {
    const char* name;
    std::function<void(Download&)> requests;
    uint16_t status;
    std::string value;  // the Download entry's
  };
  const std::string part = journal_text::kPartWritten;
  const std::vector<Case> cases = {
      {"failed at the second request",
       [](Download& d) {
         d.Request({0}, true);
         d.Request({13}, false);
       },
       0x186A,
       part + "; Written: Tag ID; Sent, not confirmed, the transmitter may hold: Damping; Not sent: Scratch Pad; "
              "Not stored in non-volatile memory"},
      {"stopped at the second request",
       [](Download& d) {
         d.Request({0}, true);
         d.Request({13}, false);
       },
       0x1864,
       part + "; Written: Tag ID; Sent, not confirmed, the transmitter may hold: Damping; Not sent: Scratch Pad; "
              "Not stored in non-volatile memory"},
      {"failed at the first request", [](Download& d) { d.Request({0}, false); }, 0x186A,
       part + "; Sent, not confirmed, the transmitter may hold: Tag ID; Not sent: Damping, Scratch Pad"},
      {"failed after the store",
       [](Download& d) {
         d.Request({0, 13}, true);
         d.Request({34}, true);
         d.Store(true);
       },
       0x186A, part + "; Written: Tag ID, Damping, Scratch Pad"},
      {"completed",
       [](Download& d) {
         d.Request({0, 13, 34}, true);
         d.Store(true);
       },
       0x1800, ""},
      {"nothing written", [](Download&) {}, 0x186A, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    c.requests(*device.download);
    JournalOperation operation;
    operation.kind = kWrite;
    operation.parameterId = 93;
    operation.parameter = device.download;
    operation.status = c.status;
    operation.callerTag = 3;
    journal->AddEntry(operation, c.status);
    EXPECT_EQ(Last().m_strAction, "Download");
    EXPECT_EQ(Last().m_strValue, c.value);
  }
}

TEST(JournalFilter, IsJournaled) {
  struct Case {
    int kind;
    uint16_t id;
    uint16_t flags;
    bool journaled;
  };
  const Case cases[] = {
      // never journaled
      {kRead, 35, 0, false}, {kWrite, 35, 0, false}, {kRead, 45, 0, false}, {kRead, 46, 0, false},
      {kWrite, 645, 0, false}, {kWrite, 660, 0, false}, {kWrite, 679, 0, false}, {kWrite, 682, 0, false},
      // just outside those ranges
      {kWrite, 644, 0, true}, {kWrite, 680, 0, true}, {kWrite, 681, 0, true}, {kWrite, 683, 0, true},
      // SV: reads never, writes as other writes
      {kRead, 43, 0, false}, {kWrite, 43, 0, true}, {kWrite, 43, 2, false},
      // Download and Upload by their own bits, whatever the kind
      {kWrite, 93, 0, true}, {kWrite, 93, 8, false}, {kWrite, 93, 2, true}, {kRead, 93, 1, true},
      {kWrite, 94, 0, true}, {kWrite, 94, 4, false}, {kWrite, 94, 2, true}, {kRead, 94, 1, true},
      // everything else: bit 0 reads, bit 1 writes (any kind that is not a read)
      {kRead, 7, 0, true}, {kRead, 7, 1, false}, {kRead, 7, 0xE, true},
      {kWrite, 7, 0, true}, {kWrite, 7, 2, false}, {kWrite, 7, 0xD, true}, {5, 7, 2, false}, {5, 7, 1, true},
      {kRead, 0, 1, false}, {kRead, 0, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CChangeJournal::IsJournaled(c.kind, c.id, c.flags), c.journaled)
        << "kind " << c.kind << " id " << c.id << " flags " << c.flags;
  }
}

TEST_F(JournalEntriesTest, SuppressFlagsStopTheirEntries) {
  NamedParameter urv(7, "Upper Range Value", "1", "2");
  NamedParameter upload(94, "Upload", "");
  NamedParameter download(93, "Download", "");
  journal->SetSuppressFlags(0xF);
  EXPECT_EQ(journal->GetSuppressFlags(), 0xF);
  journal->AddEntry(Operation(kRead, urv, 0x0800), 0x0800);
  journal->AddEntry(Operation(kWrite, urv, 0x1800), 0x1800);
  journal->AddEntry(Operation(kWrite, upload, 0x1800), 0x1800);
  journal->AddEntry(Operation(kWrite, download, 0x1800), 0x1800);
  EXPECT_EQ(journal->GetCount(), 1u);
}

// --- The application's hook ----------------------------------------------------------

TEST_F(JournalTest, OpenLiveJournalUsesTheDeviceFolderAndTheSwitches) {
  app->settings.devicePath = deviceFolder.string() + "/";
  app->settings.journalFile = "//run.jrl";
  app->settings.journalReads = 0;
  app->settings.journalUploads = 0;
  app->OpenLiveJournal();
  CChangeJournal* live = app->GetJournal();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->GetPath(), (deviceFolder / "run.jrl").string());
  EXPECT_EQ(live->GetSuppressFlags(), 0x5);
  EXPECT_TRUE(std::filesystem::exists(deviceFolder / "run.jrl"));

  app->settings.journalReads = 1;
  app->settings.journalDownloads = 0;
  app->ApplyJournalFlags();
  EXPECT_EQ(live->GetSuppressFlags(), 0xC);

  app->settings.journal = 0;
  EXPECT_EQ(app->GetJournal(), nullptr);
  EXPECT_EQ(app->GetJournal(true), live);
}

TEST_F(JournalTest, HookAddsEntriesOnlyWhileTheJournalOptionIsOn) {
  NamedParameter urv(7, "Upper Range Value", "1", "2");
  JournalOperation write = Operation(kWrite, urv, 0x1800);
  // No live journal yet (no splash): nothing happens.
  app->JournalOperation(write);
  EXPECT_EQ(app->GetJournal(true), nullptr);

  app->OpenLiveJournal();
  CChangeJournal* live = app->GetJournal();
  ASSERT_NE(live, nullptr);
  app->JournalOperation(write);
  EXPECT_EQ(live->GetCount(), 2u);
  app->settings.journal = 0;
  app->JournalOperation(write);
  EXPECT_EQ(live->GetCount(), 2u);
  app->settings.journal = 1;
  EXPECT_EQ(app->OnOperationFinished(write), 0);
  EXPECT_EQ(live->GetCount(), 3u);
}

TEST_F(JournalTest, ReopeningWritesThePreviousJournalFirst) {
  NamedParameter urv(7, "Upper Range Value", "1", "2");
  app->OpenLiveJournal();
  app->JournalOperation(Operation(kWrite, urv, 0x1800));
  app->OpenLiveJournal();
  CChangeJournal written;
  written.LoadBytes(ReadBytes(JournalPath()));
  EXPECT_EQ(written.GetCount(), 3u);
  EXPECT_EQ(app->GetJournal()->GetCount(), 4u);
}

TEST_F(JournalTest, ExitWritesTheLiveJournal) {
  NamedParameter urv(7, "Upper Range Value", "1", "2");
  app->OpenLiveJournal();
  app->JournalOperation(Operation(kWrite, urv, 0x1800));
  app->ExitInstance();
  CChangeJournal written;
  written.LoadBytes(ReadBytes(JournalPath()));
  ASSERT_EQ(written.GetCount(), 3u);
  EXPECT_EQ(written.GetEntry(2)->m_strAction, "[End Journal]");
}

// A device object on a link hands a write that failed at once to the journal.
TEST_F(JournalTest, DeviceObjectReportsReachTheLiveJournal) {
  app->OpenLiveJournal();
  NamedParameter urv(7, "Upper Range Value", "1", "9.5");
  CDevObj device(nullptr, app->Link());
  CDevObjOperation operation(CDevObjOperation::kWrite, 7, 3, 0, &urv);
  EXPECT_EQ(device.ReportOperation(operation, 0x1805), 0x1805);
  CChangeJournal* live = app->GetJournal();
  ASSERT_EQ(live->GetCount(), 2u);
  EXPECT_EQ(live->GetEntry(1)->m_strAction, "Write");
  EXPECT_EQ(live->GetEntry(1)->m_strValue, "9.5");
  EXPECT_EQ(live->GetEntry(1)->m_strResult, "Error (5)");
}

}  // namespace
}  // namespace kivtest
