// The program's live views against the simulated transmitter, as a technician meets them:
// the application started on the simulator's terminal, the device uploaded, its online
// document opened; then the PV Monitor shows the values the transmitter answers and
// follows them as they move, its Read buttons show the cold-junction temperature and the
// output current, and the generic device's Parameter Upload fills its rows, or ends with a
// message when the transmitter does not answer. Time is the fake clock; message boxes are
// scripted.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/journal.h"
#include "app/pv_monitor.h"
#include "cards/generic_page.h"
#include "catalogue/dev_obj_gen.h"
#include "catalogue/generic_device.h"
#include "core/comm_obj.h"
#include "core/device_classes.h"
#include "models/magflow/magflow_device.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/cards/card_fixture.h"
#include "tests/cards/sim_online_fixture.h"
#include "tests/sim/arvo_device.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"
#include "tests/sim/velmor_live_values.h"

namespace kivtest {
namespace {

using namespace pv_monitor;
using device_document::kTypeArvo;
using device_document::kTypeGeneric;
using device_document::kTypeVelmor;

class LiveValuesSimTest : public SimOnlineTest<CardTest> {
 protected:
  void TearDown() override {
    if (view) view->ClosePvMonitors();
    SimOnlineTest<CardTest>::TearDown();
  }

  // The application on the simulator with a pressure transmitter (its plausible image)
  // behind the box, uploaded.
  bool StartWithArvo() {
    image = std::make_unique<DeviceImage>(1);
    arvo = std::make_unique<ArvoDevice>(*image);
    AttachBox([this](InterfaceBox& b) { arvo->Attach(b, &clock); });
    if (!RestartOnSimulator()) return false;
    return UploadThroughBox() != nullptr;
  }

  // The application on the simulator with the Holvin (its plausible kind-6 image) behind
  // the box, keeping its writes, uploaded.
  bool StartWithHolvin() {
    image = std::make_unique<DeviceImage>(6);
    meter = std::make_unique<MagflowDevice>(*image);
    keeper = std::make_unique<MagflowImageWrites>(*image, *meter);
    AttachBox([this](InterfaceBox& b) { keeper->Attach(b, &clock); });
    if (!RestartOnSimulator()) return false;
    return UploadThroughBox() != nullptr;
  }

  // The application on the simulator with a kind-`kind` transmitter (its plausible image)
  // behind a box in the digital mode, as kiv-sim plays it: the image's communication bytes
  // name the mode, and the box sends a process value now and then while it forwards the
  // database; uploaded.
  bool StartWithDigitalBox(int kind, InterfaceBox::Mode mode) {
    image = std::make_unique<DeviceImage>(kind);
    image->MatchBoxMode(mode);
    AttachBox([this, kind](InterfaceBox& b) { transmitter.Attach(kind, *image, b, &clock); });
    box.SetMode(mode);
    box.FollowDeviceMode([this] { return image->BoxMode(); });
    box.ValuesBetweenStreamMessages(8);
    if (!RestartOnSimulator()) return false;
    return UploadThroughBox() != nullptr;
  }

  // The application on the simulator with the Velmor (its plausible image) behind the
  // direct interface, uploaded.
  bool StartWithVelmor() {
    image = std::make_unique<DeviceImage>(7);
    velmor = std::make_unique<VelmorLiveDevice>(*image, &clock);
    sim.SetResponder(velmor.get());
    if (!RestartOnSimulator()) return false;
    CCommObj* link = app->Link();
    // The direct interface is usable a few ticks after it answered; the identification
    // object's Upload then runs the sequence as the program's Upload command does.
    for (int i = 0; i < 5; ++i) Tick();
    CDevObjGen ident(nullptr, link, false);
    if (!link->IsDirectConnected() || ident.WriteParameterCommand(94, 0, 0, 94) != 0) {
      ADD_FAILURE() << "no upload on the direct interface";
      return false;
    }
    for (int i = 0; i < 4000 && !link->IsDatabaseLoaded(); ++i) {
      Tick();
      ident.Poll();
    }
    if (!link->IsDatabaseLoaded()) {
      ADD_FAILURE() << "the Velmor was not uploaded";
      return false;
    }
    online = true;
    return true;
  }

  // Rounds of the program's work: the link's tick, the device's poll and the monitor's
  // 200 ms timer (which reads the cached values the notices then show).
  void Run(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      Poll(1);
      if (CPvMonitorBase* monitor = Monitor()) monitor->OnTimer();
    }
  }
  template <class Done>
  bool RunUntil(Done done, int rounds = 400) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      Run(1);
    }
    return done();
  }

  CPvMonitorBase* Monitor() const {
    if (!view) return nullptr;
    CPvMonitorWindow* window = view->MultiMonitor() ? view->MultiMonitor() : view->SingleMonitor();
    return window ? qobject_cast<CPvMonitorBase*>(window->Widget()) : nullptr;
  }
  std::string MonitorText(int id) const {
    QWidget* control = Monitor()->Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
    auto* label = qobject_cast<QLabel*>(control);
    return label ? label->text().toStdString() : std::string();
  }

  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<ArvoDevice> arvo;
  std::unique_ptr<VelmorLiveDevice> velmor;
  std::unique_ptr<MagflowDevice> meter;
  std::unique_ptr<MagflowImageWrites> keeper;
  BoxTransmitter transmitter;
};

// The Arvo's plausible image: upper range limit 400 inH2O, range 0 to 100. Its PV Output
// climbs 2 % of the span a read from 20 %, its PV Input with it from 20 inH2O.
TEST_F(LiveValuesSimTest, FourChannelMonitorShowsTheTransmittersValuesAndFollowsThem) {
  ASSERT_TRUE(StartWithArvo());
  ASSERT_NE(OpenOnlineDocument(std::make_unique<CDevObjArvo>(nullptr, app->Link(), true), kTypeArvo), nullptr);
  view->OpenPvMonitor();
  auto* monitor = qobject_cast<CMultiPvMonitorDialog*>(Monitor());
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(RunUntil([&] { return monitor->OutputValue(0) != 0 && monitor->ProcessValue(0) != 0; }));
  // Three-byte device numbers carry 16 bits of fraction.
  EXPECT_NEAR(monitor->OutputValue(0), 20.0, 1e-3);
  EXPECT_NEAR(monitor->ProcessValue(0), 20.0, 1e-3);
  // The next reads a period later bring the values the transmitter has moved to.
  ASSERT_TRUE(RunUntil([&] { return monitor->OutputValue(0) > 21.0 && monitor->ProcessValue(0) > 21.0; }));
  EXPECT_NEAR(monitor->OutputValue(0), 22.0, 1e-3);
  EXPECT_NEAR(monitor->ProcessValue(0), 22.0, 1e-3);
  std::vector<InterfaceBox::Bytes> live;
  for (const InterfaceBox::Bytes& request : box.TransmitterRequests()) {
    if (request == InterfaceBox::Bytes{0x80} || request == InterfaceBox::Bytes{0x70}) live.push_back(request);
  }
  EXPECT_EQ(live.size(), 4u);
}

// The Holvin's plausible image: PV2 0-3000 kg/h, PV3 0-120 degC, PV4 0.5-1.5 kg/l. The
// monitor's PV2-PV4 values start at 20 % of each range and follow the transmitter as they
// move, 2 % of the range a read.
TEST_F(LiveValuesSimTest, FourChannelMonitorFollowsTheHolvinsSecondToFourthValuesInTheirRanges) {
  ASSERT_TRUE(StartWithHolvin());
  ASSERT_NE(OpenOnlineDocument(std::make_unique<CDevObjFenwaMV>(nullptr, app->Link(), true),
                               device_document::kTypeFenwaSV),
            nullptr);
  view->OpenPvMonitor();
  auto* monitor = qobject_cast<CMultiPvMonitorDialog*>(Monitor());
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(RunUntil([&] {
    return monitor->ProcessValue(1) != 0 && monitor->ProcessValue(2) != 0 && monitor->ProcessValue(3) != 0;
  }));
  // Three-byte device numbers carry 16 bits of fraction.
  EXPECT_NEAR(monitor->ProcessValue(1), 600.0, 0.1);
  EXPECT_NEAR(monitor->ProcessValue(2), 24.0, 1e-2);
  EXPECT_NEAR(monitor->ProcessValue(3), 0.7, 1e-4);
  ASSERT_TRUE(RunUntil([&] {
    return monitor->ProcessValue(1) > 601.0 && monitor->ProcessValue(2) > 24.1 && monitor->ProcessValue(3) > 0.701;
  }));
  EXPECT_NEAR(monitor->ProcessValue(1), 660.0, 0.1);
  EXPECT_NEAR(monitor->ProcessValue(2), 26.4, 1e-2);
  EXPECT_NEAR(monitor->ProcessValue(3), 0.72, 1e-4);
}

// The Fenwa Plus (kind 5) behind a box in the 6-byte digital mode, as kiv-sim plays it. The
// monitor shows its flow within a few rounds of opening, and its totalizer as soon as SV is
// pressed: the box answers the reads at once, and nothing of the upload holds them back.
TEST_F(LiveValuesSimTest, FourChannelMonitorShowsTheFlowAndTotalOfAMeterBehindADigitalBox) {
  ASSERT_TRUE(StartWithDigitalBox(5, InterfaceBox::Mode::Tessel6));
  ASSERT_NE(OpenOnlineDocument(std::make_unique<CDevObjFenwaSV>(nullptr, app->Link(), true),
                               device_document::kTypeFenwaSV),
            nullptr);
  view->OpenPvMonitor();
  auto* monitor = qobject_cast<CMultiPvMonitorDialog*>(Monitor());
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(RunUntil([&] { return monitor->OutputValue(0) != 0 && monitor->ProcessValue(0) != 0; }, 60));
  EXPECT_NEAR(monitor->OutputValue(0), 20.0, 1e-3);
  // The flow at 20 % of the image's range, in its l/h.
  EXPECT_NEAR(monitor->ProcessValue(0), 12723.6, 0.1);
  monitor->OnSv(0);
  ASSERT_TRUE(RunUntil([&] { return monitor->Control(kSvButton[0])->isEnabled(); }, 60));
  // The totalizer's count in the pulse output's total unit, the units text right behind it.
  EXPECT_EQ(MonitorText(kSvText[0]), "18573liters");
  EXPECT_TRUE(Messages().empty());
}

// The Velmor's plausible image: range 0 to 200 degrees C. The single monitor's gauges
// follow PV Input and PV Output; its Read buttons show the cold-junction temperature and
// the output current, which move from one press to the next.
TEST_F(LiveValuesSimTest, SingleMonitorFollowsTheVelmorAndItsReadButtonsShowMovingValues) {
  ASSERT_TRUE(StartWithVelmor());
  ASSERT_NE(OpenOnlineDocument(std::make_unique<CDevObjVelmor>(nullptr, app->Link(), true), kTypeVelmor),
            nullptr);
  view->OpenPvMonitor();
  auto* monitor = qobject_cast<CPvMonitorDialog*>(Monitor());
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(RunUntil([&] { return monitor->OutputValue() != 0 && monitor->ProcessValue() != 0; }));
  EXPECT_NEAR(monitor->OutputValue(), 20.0, 1e-3);
  EXPECT_NEAR(monitor->ProcessValue(), 40.0, 1e-3);
  ASSERT_TRUE(RunUntil([&] { return monitor->OutputValue() > 21.0 && monitor->ProcessValue() > 41.0; }));
  EXPECT_NEAR(monitor->OutputValue(), 22.0, 1e-3);
  EXPECT_NEAR(monitor->ProcessValue(), 44.0, 1e-3);

  monitor->OnReadCjt();
  ASSERT_TRUE(RunUntil([&] { return monitor->Control(kReadCjt)->isEnabled(); }));
  const std::string firstCjt = MonitorText(kCjtText);
  monitor->OnReadOutputCurrent();
  ASSERT_TRUE(RunUntil([&] { return monitor->Control(kReadCurrent)->isEnabled(); }));
  const std::string firstCurrent = MonitorText(kCurrentText);
  EXPECT_EQ(firstCjt, "22.0\u00B0C");
  EXPECT_EQ(firstCurrent, "7.2mA");
  monitor->OnReadCjt();
  ASSERT_TRUE(RunUntil([&] { return monitor->Control(kReadCjt)->isEnabled(); }));
  monitor->OnReadOutputCurrent();
  ASSERT_TRUE(RunUntil([&] { return monitor->Control(kReadCurrent)->isEnabled(); }));
  EXPECT_EQ(MonitorText(kCjtText), "22.2\u00B0C");
  EXPECT_EQ(MonitorText(kCurrentText), "7.52mA");
  EXPECT_TRUE(Messages().empty());
}

// --- The generic device ---------------------------------------------------------------------

constexpr const char* kChangesQuestion =
    "You're about to make changes to the generic database.\nDo you wish to continue?";

class GenericUploadSimTest : public LiveValuesSimTest {
 protected:
  // The generic document of the uploaded device, its card shown.
  // (The generic device has no Tag ID to wait for.)
  CGenericPage* OpenGeneric() {
    app->SetOnlineDocument(true);
    auto* document = new CKivDoc(true);
    document->SetDevice(std::make_unique<CGenDevObj>(nullptr, app->Link(), true), kTypeGeneric);
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(kTypeGeneric, true)) return nullptr;
    view->show();
    auto* card = dynamic_cast<CGenericPage*>(Sheet()->GetActivePage());
    RunUntilIdle();
    return card;
  }
  // Types the range, accepts it and presses Parameter Upload.
  void Upload(CGenericPage& card, const char* from, const char* to) {
    for (auto [id, text] : {std::pair{CGenericPage::kFromEdit, from}, std::pair{CGenericPage::kToEdit, to}}) {
      auto* edit = card.Control<QLineEdit>(id);
      edit->selectAll();
      QTest::keyClicks(edit, text);
    }
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
    RunUntilIdle();
    card.Control<QPushButton>(CGenericPage::kUploadButton)->click();
    RunUntilIdle(2000);
  }
  std::string Cell(CGenericPage& card, int row, int column) const {
    QWidget* control = card.Control(CGenericPage::kFirstGridControl + 3 * row + column);
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
    return qobject_cast<QLineEdit*>(control)->text().toStdString();
  }
};

TEST_F(GenericUploadSimTest, ParameterUploadFillsTheRowsWithTheDevicesParameters) {
  ASSERT_TRUE(StartWithArvo());
  arvo->Live().FillGenericExamples();
  CGenericPage* card = OpenGeneric();
  ASSERT_NE(card, nullptr);
  Upload(*card, "2", "5");
  // Rows 0-3 hold parameters 2-5 (Int32 100000, String "KIV1", Float 12.5, one byte 5A);
  // row 4 stays unread.
  const std::vector<std::vector<std::string>> expected = {
      {"2", "Int32", "100000"}, {"3", "String", "KIV1"}, {"4", "Float", "12.5"}, {"5", "1 Byte", "5A"}};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(Cell(*card, row, 0), expected[row][0]);
    EXPECT_EQ(Cell(*card, row, 1), expected[row][1]);
    EXPECT_EQ(Cell(*card, row, 2), expected[row][2]);
  }
  EXPECT_EQ(Cell(*card, 4, 0), "?????");
  // Only the question before the range was accepted.
  EXPECT_EQ(Messages(), std::vector<std::string>{kChangesQuestion});
}

// A transmitter that does not answer the row reads: the upload ends with the program's
// communication message, not in silence.
TEST_F(GenericUploadSimTest, ParameterUploadFromASilentDeviceEndsWithAMessage) {
  ASSERT_TRUE(StartWithArvo());
  CGenericPage* card = OpenGeneric();
  ASSERT_NE(card, nullptr);
  arvo->SilentTimes({0xA0}, 1000);
  Upload(*card, "0", "3");
  EXPECT_EQ(Messages(), (std::vector<std::string>{kChangesQuestion,
                                                  "Upload Failed - No Response from Device.  Error Code (105)."}));
  EXPECT_EQ(Cell(*card, 0, 0), "?????");
  EXPECT_EQ(Cell(*card, 0, 2), "?????");
}

// Rows typed into the grid and accepted (the question answered Yes): a row whose texts cannot
// be sent as one row request is refused with one message that names it and says why, before
// anything is written: no request goes to the transmitter, nothing is in the journal, and
// the grid keeps what was typed. Rows that fit are written and read back.
TEST_F(GenericUploadSimTest, AcceptingRowsRefusesARowThatCannotBeSentWithOneMessage) {
  struct Row {
    const char* index;
    const char* type;
    const char* value;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::string> messages;  // after the question
    std::vector<std::string> journal;   // parameter | value | result
  };
  const std::vector<Case> cases = {
      {"a string too long, then a float that is no number",
       {{"34", "String", "GENTEST"}, {"13", "Float", "abc"}},
       {"Generic Value 0 out of range.  Error Code (103).\nGeneric Type 0: String"},
       {}},
      {"a row that fits, then a float that is no number",
       {{"34", "String", "GEN"}, {"13", "Float", "abc"}},
       {"Generic Value 1 out of range.  Error Code (103).\nGeneric Type 1: Float"},
       {}},
      {"a number above the type's range", {{"34", "UInt8", "256"}},
       {"Generic Value 0 out of range.  Error Code (103).\nGeneric Type 0: UInt8"}, {}},
      {"no device parameter number", {{"3000", "Int16", "5"}}, {"Generic Index 0 out of range.  Error Code (103)."}, {}},
      {"rows that fit", {{"34", "String", "GEN"}, {"13", "Float", "2.5"}}, {}, {"Generic Index 0 | 34 | OK",
       "Generic Type 0 | String | OK", "Generic Value 0 | GEN | OK", "Generic Index 1 | 13 | OK",
       "Generic Type 1 | Float | OK", "Generic Value 1 | 2.5 | OK"}},
  };
  ASSERT_TRUE(StartWithArvo());
  app->settings.userName = "Tech";
  app->settings.journal = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->OpenLiveJournal();
    CChangeJournal* journal = app->GetJournal(false);
    ASSERT_TRUE(journal != nullptr && journal->IsEnabled());
    const uint32_t entriesBefore = journal->GetCount();
    view.reset();
    CGenericPage* card = OpenGeneric();
    ASSERT_NE(card, nullptr);
    for (size_t r = 0; r < c.rows.size(); ++r) {
      const int first = CGenericPage::kFirstGridControl + 3 * static_cast<int>(r);
      for (auto [control, text] : {std::pair{first, c.rows[r].index}, std::pair{first + 2, c.rows[r].value}}) {
        auto* edit = card->Control<QLineEdit>(control);
        edit->selectAll();
        QTest::keyClicks(edit, text);
      }
      auto* list = card->Control<QComboBox>(first + 1);
      const int at = list->findText(c.rows[r].type);
      ASSERT_GE(at, 0) << c.rows[r].type;
      list->setCurrentIndex(at);
      emit list->activated(at);
    }
    const size_t requestsBefore = box.TransmitterRequests().size();
    script->messages.clear();
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
    RunUntilIdle(2000);

    std::vector<std::string> expected = {kChangesQuestion};
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(Messages(), expected);
    std::vector<std::string> journaled;
    for (uint32_t i = entriesBefore; i < journal->GetCount(); ++i) {
      const CCJournalEntry* entry = journal->GetEntry(i);
      journaled.push_back(entry->m_strParameter + " | " + entry->m_strValue + " | " + entry->m_strResult);
    }
    // (in any order: the device object reports the entries of one accept as it finds them)
    std::vector<std::string> expectedEntries = c.journal;
    std::sort(journaled.begin(), journaled.end());
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(journaled, expectedEntries);
    if (!c.messages.empty()) {
      EXPECT_EQ(box.TransmitterRequests().size(), requestsBefore) << "a request went to the transmitter";
      EXPECT_TRUE(card->IsModified());
      for (size_t r = 0; r < c.rows.size(); ++r) {
        EXPECT_EQ(Cell(*card, static_cast<int>(r), 0), c.rows[r].index);
        EXPECT_EQ(Cell(*card, static_cast<int>(r), 1), c.rows[r].type);
        EXPECT_EQ(Cell(*card, static_cast<int>(r), 2), c.rows[r].value);
      }
      for (uint16_t number : {34, 13, 3000}) EXPECT_FALSE(arvo->Generic(number).has_value()) << number;
      continue;
    }
    // Written: the transmitter holds the rows (type and value bytes), as a read shows them.
    EXPECT_FALSE(card->IsModified());
    EXPECT_EQ(arvo->Generic(34), (std::pair<uint8_t, std::vector<uint8_t>>{3, {'G', 'E', 'N', ' '}}));
    EXPECT_EQ(arvo->Generic(13), (std::pair<uint8_t, std::vector<uint8_t>>{4, {0x40, 0x20, 0x00, 0x00}}));

    // Then only the type of the written row 0 changed: its value, not edited, does not fit
    // the new type.
    auto* list = card->Control<QComboBox>(CGenericPage::kFirstGridControl + 1);
    const int at = list->findText("UInt8");
    list->setCurrentIndex(at);
    emit list->activated(at);
    const size_t requestsAfter = box.TransmitterRequests().size();
    const uint32_t entriesAfter = journal->GetCount();
    script->messages.clear();
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
    RunUntilIdle(2000);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              kChangesQuestion, "Generic Value 0 out of range.  Error Code (103).\nGeneric Type 0: UInt8"}));
    EXPECT_EQ(journal->GetCount(), entriesAfter);
    EXPECT_EQ(box.TransmitterRequests().size(), requestsAfter) << "a request went to the transmitter";
    EXPECT_EQ(arvo->Generic(34), (std::pair<uint8_t, std::vector<uint8_t>>{3, {'G', 'E', 'N', ' '}}));
  }
}

}  // namespace
}  // namespace kivtest
