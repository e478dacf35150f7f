// A port change in the Options while the ONLINE window is open, as the technician meets it:
// a transmitter uploaded through the interface box on one port, then the General page's
// serial port set to another port of the machine, where another transmitter answers (behind
// a box, or behind the direct interface). The ONLINE window of the first transmitter must not
// go on talking on the new line: the Options ask whether to close it, Yes closes it before the
// port is re-opened, No keeps the Options open with the port as typed, so that nothing is
// taken until the technician decides (a port change taken for done while the old port stayed
// showed the old transmitter's window as the one on the new port). Time is the fake clock;
// message boxes and the Options sheet are scripted, the communication dialogs run on their
// timers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>

#include <string>
#include <vector>

#include "app/journal.h"
#include "tests/app/live/two_ports_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kCloseOnline =
    "This operation will force the ONLINE window to close.  Are you sure you want to do this?";

struct MoveCase {
  const char* name;
  int oldKind;          // behind the analog box on the first port
  const char* oldType;
  int newKind;          // on the second port: 7 the direct interface, else behind a box
  const char* newType;
  int answer;           // to the question
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) { return out << c.name; }

class PortChangeOnlineTest : public TwoPortsTest, public ::testing::WithParamInterface<MoveCase> {
 protected:
  void Start(const MoveCase& c) { TwoPortsTest::Start(c.oldKind, c.newKind); }
};

TEST_P(PortChangeOnlineTest, ThePortChangeClosesTheOnlineWindowOrKeepsTheOldPort) {
  const MoveCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c));
  ASSERT_EQ(Upload(), c.oldType) << Shown();
  // Guarded: a window made anew at the old one's address is not taken for it.
  const QPointer<CKivDoc> uploaded = Online();
  Run(30);
  script.messages.clear();

  // Options: the General page's port set to the second port, and the download's device
  // check switched off with it, OK; then the question.
  const uint32_t checkBefore = app.settings.downloadConfirm;
  ASSERT_NE(checkBefore, 0u);
  const KeptOptions kept = MoveToTheNewPortInOptions({c.answer}, [](COptionsSheet& sheet) {
    sheet.Page(1)->Control<QCheckBox>(COptionsPage::kDownloadConfirm)->setChecked(false);
  });
  ASSERT_EQ(script.MessageTexts(), (std::vector<QString>{kCloseOnline})) << Shown();
  EXPECT_EQ(script.messages[0].style & 0x0Fu, mb::kYesNo);
  EXPECT_EQ(script.messages[0].helpId, 31069u);
  QCoreApplication::processEvents();

  if (c.answer == mb::kIdNo) {
    // The Options stay open on the General page with the port as typed: the change is not
    // taken while the technician can see it. Cancel then ends them with nothing taken.
    EXPECT_TRUE(kept.open);
    EXPECT_EQ(kept.page, 1);
    EXPECT_EQ(kept.port.toStdString(), newPort.SlavePath());
    EXPECT_EQ(app.settings.downloadConfirm, checkBefore);
    // The old port stays, in the settings as on the line, and the ONLINE window with it.
    EXPECT_EQ(Online(), uploaded);
    EXPECT_EQ(app.settings.linkbox, oldPort.SlavePath());
    EXPECT_EQ(MachineValue("Options", "Linkbox")->text, oldPort.SlavePath());
    EXPECT_EQ(app.Link()->LastPortName(), oldPort.SlavePath());
    Run(30);
    EXPECT_EQ(newPort.ReceivedCount(), 0u);
    return;
  }

  // No window of the old transmitter is left, and nothing talks to the new one until the
  // technician uploads it; the Options took every page's values.
  EXPECT_FALSE(kept.open);
  EXPECT_EQ(app.settings.downloadConfirm, 0u);
  EXPECT_EQ(Online(), nullptr);
  EXPECT_TRUE(device_window::Documents(Area()).empty());
  EXPECT_FALSE(app.OnlineDocument());
  EXPECT_EQ(app.Link()->LastPortName(), newPort.SlavePath());
  Run(60);
  EXPECT_EQ(NewTransmitterFrames(), 0u);

  EXPECT_EQ(Upload(), c.newType) << Shown();
  EXPECT_EQ(device_window::Documents(Area()).size(), 1u);
  EXPECT_GT(NewTransmitterFrames(), 0u);
}

// The change journal across the port change: the transmitter on the new port (a Tamrel
// behind its box) never answers. From the Options OK on the journal names no device, and the
// Upload that fails there is journaled without a tag, not under the tag of the transmitter
// uploaded on the old port.
class PortChangeJournalTest : public PortChangeOnlineTest {};

TEST_F(PortChangeJournalTest, TheUploadAfterThePortChangeIsNotJournaledUnderTheOldTag) {
  ASSERT_NO_FATAL_FAILURE(Start(MoveCase{"ArvoToASilentTamrel", 1, "Arvo", 2, "Tamrel", mb::kIdYes}));
  newBox.SetTransmitter([](const std::vector<uint8_t>&) { return std::nullopt; });
  app.settings.userName = "Tech";
  app.settings.journal = 1;
  app.CKivApp::OpenLiveJournal();  // the application's own, not the dialog tests' stand-in
  CChangeJournal* journal = app.GetJournal(false);
  ASSERT_TRUE(journal != nullptr && journal->IsEnabled());
  ASSERT_EQ(Upload(), "Arvo") << Shown();
  const std::string oldTag = journal->GetTag();
  ASSERT_FALSE(oldTag.empty());
  ASSERT_EQ(journal->GetEntry(journal->GetCount() - 1)->m_strTag, oldTag);
  script.messages.clear();

  MoveToTheNewPortInOptions(mb::kIdYes);
  ASSERT_EQ(app.Link()->LastPortName(), newPort.SlavePath()) << Shown();
  EXPECT_EQ(journal->GetTag(), "");
  Run(30);

  const uint32_t before = journal->GetCount();
  EXPECT_EQ(Upload(), "") << Shown();
  ASSERT_EQ(journal->GetCount(), before + 1) << Shown();
  const CCJournalEntry* upload = journal->GetEntry(before);
  EXPECT_EQ(upload->m_strAction, "Upload");
  EXPECT_NE(upload->m_strResult, "OK");
  EXPECT_EQ(upload->m_strTag, "");
  EXPECT_EQ(journal->GetTag(), "");
}

INSTANTIATE_TEST_SUITE_P(Moves, PortChangeOnlineTest,
                         ::testing::Values(MoveCase{"ArvoToATamrelBox", 1, "Arvo", 2, "Tamrel", mb::kIdYes},
                                           MoveCase{"ElvixToTheDirectInterface", 3, "Elvix", 7, "Velmor", mb::kIdYes},
                                           MoveCase{"NoKeepsTheOldPort", 1, "Arvo", 2, "Tamrel", mb::kIdNo}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
