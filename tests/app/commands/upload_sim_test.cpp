// The Upload and Tag ID commands end to end against the transmitter simulator: the
// interface box in analog mode with a multivariable transmitter (kind 3), and the direct
// interface with the second temperature transmitter (kind 7). The communication dialogs
// run scripted on the fake clock; every message box is answered by the script.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QLabel>
#include <atomic>
#include <chrono>

#include "app/journal.h"
#include "core/comm_obj.h"
#include "platform/serial_posix.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"

namespace kivtest {
namespace {

using namespace std::chrono_literals;

// The system's port on the simulator's terminal; each write waits until the simulator has
// taken the bytes in. A second simulator stands for another port of the machine: the
// port waits on the one whose terminal it has open.
class SimPort : public PosixSerialPort {
 public:
  explicit SimPort(SimTransport& sim, SimTransport* other = nullptr) : sim_(sim), other_(other) {}
  long Write(const uint8_t* data, size_t size) override {
    const bool onOther = other_ != nullptr && Name() == other_->SlavePath();
    const long n = PosixSerialPort::Write(data, size);
    std::atomic<size_t>& count = onOther ? writtenOther : written;
    if (n > 0) count += static_cast<size_t>(n);
    (onOther ? *other_ : sim_).WaitForReceived(count, 2s);
    return n;
  }
  std::atomic<size_t> written{0};
  std::atomic<size_t> writtenOther{0};

 private:
  SimTransport& sim_;
  SimTransport* other_;
};

constexpr const char* kLoopManual = "Put loop in Manual...\nTrips Secured???";

class UploadSimTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    watch = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    clock.SetSleepHook([this](uint32_t) { Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimPort>(sim)); };
  }
  void TearDown() override {
    if (app.IsStarted()) app.ExitInstance();
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
    if (watch >= 0) ::close(watch);
    CommandsTest::TearDown();
  }
  void Settle() {
    sim.WaitIdle(2s);
    if (second != nullptr) second->WaitIdle(2s);
    pollfd fd = {watch, POLLIN, 0};
    ::poll(&fd, 1, 0);
  }
  void BeforeTick() override { Settle(); }

  // A kind-k transmitter with this tag behind the interface box in the mode.
  void StartWithBox(int kind, InterfaceBox::Mode mode, const std::string& tag8 = "FT-204  ") {
    device = std::make_unique<DeviceImage>(kind, 17);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>(tag8[i]));
    writes = std::make_unique<IdentityWrites>(*device);
    box.SetMode(mode);
    writes->Attach(box, &clock);
    sim.SetResponder(&box);
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(app.Link()->IsModemConnected());
  }
  // The kind-7 transmitter behind the direct interface, usable: the interface counts as
  // connected from the first service tick but is usable (port status 0) only after three,
  // and a device object built before then is not attached to the link.
  void StartWithDirect() {
    device = std::make_unique<DeviceImage>(7, 11);
    direct = std::make_unique<DirectDeviceImage>(*device);
    sim.SetResponder(direct.get());
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(MainTicksUntil([this] { return app.Link()->GetPortStatus() == 0; }, 20));
  }

  SimTransport sim{&clock};
  // The simulator of a second port, when a test uses one.
  SimTransport* second = nullptr;
  InterfaceBox box;
  std::unique_ptr<DeviceImage> device;
  std::unique_ptr<DirectDeviceImage> direct;
  std::unique_ptr<IdentityWrites> writes;
  int watch = -1;
};

TEST_F(UploadSimTest, UploadOverTheAnalogBoxCreatesTheOnlineDocumentOfTheType) {
  StartWithBox(3, InterfaceBox::Mode::Analog);
  // The loop question (analog box), then the upload dialog runs to its end.
  script.answers = {mb::kIdOk};
  std::vector<QString> statusAtEnd;
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CCommProgressDialog&>(d);
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("Reading Database..."));
    EXPECT_EQ(device_commands::ApplicationSink().Dialog(), &dialog);
    Drive(dialog);
    statusAtEnd.push_back(dialog.StatusText());
  });
  app.OnCommand(device_commands::kCmdUpload);
  EXPECT_EQ(script.MessageTexts(), (std::vector<QString>{kLoopManual}));
  EXPECT_EQ(script.messages[0].style, mb::kOkCancel | mb::kIconExclamation);
  EXPECT_EQ(script.messages[0].helpId, 31066u);
  EXPECT_EQ(statusAtEnd, (std::vector<QString>{"Type Read Successfully."}));
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Elvix", true}}));
  EXPECT_TRUE(app.OnlineDocument());
  // The identification object went with the upload; the sink points nowhere.
  EXPECT_EQ(app.IdentificationDevice(), nullptr);
  EXPECT_EQ(device_commands::ApplicationSink().Dialog(), nullptr);
  EXPECT_EQ(script.beeps, 1);
  EXPECT_TRUE(app.Link()->IsDatabaseLoaded());
}

TEST_F(UploadSimTest, LoopQuestionCancelledUploadsNothing) {
  StartWithBox(3, InterfaceBox::Mode::Analog);
  script.answers = {mb::kIdCancel};
  app.OnCommand(device_commands::kCmdUpload);
  EXPECT_EQ(script.MessageTexts(), (std::vector<QString>{kLoopManual}));
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_TRUE(documents.created.empty());
  EXPECT_TRUE(box.TransmitterRequests().empty());
}

TEST_F(UploadSimTest, UploadOverATesselBoxAsksNoLoopQuestion) {
  StartWithBox(3, InterfaceBox::Mode::Tessel4);
  script.steps.push_back(DriveStep());
  app.OnCommand(device_commands::kCmdUpload);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Elvix", true}}));
}

// The kind-7 sequence over the direct interface once it is usable.
TEST_F(UploadSimTest, UploadOverTheDirectInterfaceIdentifiesTheTemperatureTransmitter) {
  StartWithDirect();
  script.steps.push_back(DriveStep());
  app.OnCommand(device_commands::kCmdUpload);
  // A clean direct line asks nothing.
  for (const QString& text : script.MessageTexts()) ADD_FAILURE() << text.toStdString();
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Velmor", true}}));
}

// A transmitter that no longer answers: the sequence fails, the upload names the item it
// was reading, and no document is made.
TEST_F(UploadSimTest, SilentTransmitterFailsTheUploadWithTheItemName) {
  StartWithBox(3, InterfaceBox::Mode::Analog);
  box.SetTransmitter([](const std::vector<uint8_t>&) { return std::nullopt; });
  script.answers = {mb::kIdOk};
  script.steps.push_back(DriveStep());
  app.OnCommand(device_commands::kCmdUpload);
  ASSERT_EQ(script.messages.size(), 2u);
  const QString text = script.messages[1].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("Communication Error: Upload Failed During the Upload of ")))
      << text.toStdString();
  EXPECT_EQ(script.messages[1].style, mb::kIconExclamation);
  EXPECT_EQ(script.messages[1].helpId, 31038u);
  EXPECT_TRUE(documents.created.empty());
  EXPECT_FALSE(app.OnlineDocument());
  EXPECT_EQ(app.IdentificationDevice(), nullptr);
  EXPECT_TRUE(app.Link()->boxChecksEnabled);
}

// Tag ID: the tag is read and shown as it is, then Upload runs the nested upload and the
// online document is made of the type it found.
TEST_F(UploadSimTest, TagIdShowsTheTagThenUploadsThroughTheNestedDialog) {
  StartWithBox(3, InterfaceBox::Mode::Tessel4, "A&B-7   ");
  QString shown;
  std::vector<bool> enabled;
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CViewTagDialog&>(d);
    EXPECT_FALSE(dialog.Control(CViewTagDialog::kUploadButton)->isEnabled());
    ASSERT_TRUE(MainTicksUntil([&] { return dialog.Stopped(); }, 400));
    shown = dialog.Control<QLabel>(CViewTagDialog::kTagStatic)->text();
    for (int id : {CViewTagDialog::kUploadButton, CViewTagDialog::kTagIdButton, CViewTagDialog::kGenericButton}) {
      enabled.push_back(dialog.Control(id)->isEnabled());
    }
    Press(d, CViewTagDialog::kUploadButton);
  });
  // The nested upload: notices reach it through the View Tag dialog.
  script.steps.push_back([&](QDialog& d) {
    auto& upload = dynamic_cast<CCommProgressDialog&>(d);
    EXPECT_NE(device_commands::ApplicationSink().Dialog(), &upload);
    Drive(upload);
  });
  app.OnCommand(device_commands::kCmdTagId);
  EXPECT_EQ(shown, QStringLiteral("A&B-7"));
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(script.dialogs, (std::vector<QString>{"View Tag", "Communication"}));
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Elvix", true}}));
  EXPECT_EQ(app.IdentificationDevice(), nullptr);
  EXPECT_TRUE(script.messages.empty());
}

// Tag ID, then Upload, on a meter whose type no device class knows: no window opens, and
// the technician is told why (as after the Upload command), with the way on.
TEST_F(UploadSimTest, TagIdUploadOfAnUnknownTypeSaysWhy) {
  StartWithBox(6, InterfaceBox::Mode::Tessel4);
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CViewTagDialog&>(d);
    ASSERT_TRUE(MainTicksUntil([&] { return dialog.Stopped(); }, 400));
    Press(d, CViewTagDialog::kUploadButton);
  });
  script.steps.push_back([&](QDialog& d) { Drive(dynamic_cast<CCommProgressDialog&>(d)); });
  app.OnCommand(device_commands::kCmdTagId);
  ASSERT_EQ(script.messages.size(), 1u) << script.MessageTexts().size();
  EXPECT_TRUE(script.messages[0].text.startsWith(
      QStringLiteral("Could not determine the Device Type. Display of Online Device failed!\n\n"
                     "The transmitter reports the device type code 13,")))
      << script.messages[0].text.toStdString();
  EXPECT_TRUE(documents.created.empty());
  EXPECT_EQ(app.IdentificationDevice(), nullptr);
}

TEST_F(UploadSimTest, TagIdAgainReadsTheTagAgain) {
  StartWithBox(3, InterfaceBox::Mode::Tessel4);
  int runs = 0;
  auto readThen = [&](int button) {
    return [&, button](QDialog& d) {
      ++runs;
      auto& dialog = dynamic_cast<CViewTagDialog&>(d);
      ASSERT_TRUE(MainTicksUntil([&] { return dialog.Stopped(); }, 400));
      Press(d, button);
    };
  };
  script.steps.push_back(readThen(CViewTagDialog::kTagIdButton));
  script.steps.push_back(readThen(dlg::kIdCancel));
  box.ClearRecord();
  app.OnCommand(device_commands::kCmdTagId);
  EXPECT_EQ(runs, 2);
  // Each run read the tag from the device (Tessel tag request 40).
  int tagReads = 0;
  for (const auto& request : box.TransmitterRequests()) tagReads += request == std::vector<uint8_t>{0x40};
  EXPECT_EQ(tagReads, 2);
  EXPECT_TRUE(documents.created.empty());
  EXPECT_EQ(app.IdentificationDevice(), nullptr);
}

// The change journal of an Upload: its entry carries the tag of the device just uploaded,
// not the tag the journal saw last (here read from the transmitter that was connected
// before).
TEST_F(UploadSimTest, UploadIsJournaledUnderTheTagOfTheDeviceJustUploaded) {
  StartWithBox(3, InterfaceBox::Mode::Tessel4, "FT-204  ");
  app.settings.userName = "Tech";
  app.settings.journal = 1;
  app.CKivApp::OpenLiveJournal();  // the application's own, not the dialog tests' stand-in
  CChangeJournal* journal = app.GetJournal(false);
  ASSERT_NE(journal, nullptr);
  ASSERT_TRUE(journal->IsEnabled());
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CViewTagDialog&>(d);
    ASSERT_TRUE(MainTicksUntil([&] { return dialog.Stopped(); }, 400));
    Press(d, dlg::kIdCancel);
  });
  app.OnCommand(device_commands::kCmdTagId);
  ASSERT_EQ(journal->GetTag(), "FT-204");
  // Another transmitter on the line, uploaded.
  for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>("PT-101  "[i]));
  script.steps.push_back(DriveStep());
  app.OnCommand(device_commands::kCmdUpload);
  ASSERT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Elvix", true}}));
  ASSERT_EQ(journal->GetCount(), 2u);
  const CCJournalEntry* upload = journal->GetEntry(1);
  EXPECT_EQ(upload->m_strAction, "Upload");
  EXPECT_EQ(upload->m_strResult, "OK");
  EXPECT_EQ(upload->m_strTag, "PT-101");
  EXPECT_EQ(journal->GetTag(), "PT-101");
}

// A failed Upload is not known to have read the device now on the line (the transmitter
// that answered the Tag ID before may have been replaced by one that never answers): its
// entry, and the journal's current tag, carry no tag rather than the one seen before.
TEST_F(UploadSimTest, FailedUploadIsJournaledWithoutATag) {
  StartWithBox(3, InterfaceBox::Mode::Tessel4, "FT-204  ");
  app.settings.userName = "Tech";
  app.settings.journal = 1;
  app.CKivApp::OpenLiveJournal();  // the application's own, not the dialog tests' stand-in
  CChangeJournal* journal = app.GetJournal(false);
  ASSERT_NE(journal, nullptr);
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CViewTagDialog&>(d);
    ASSERT_TRUE(MainTicksUntil([&] { return dialog.Stopped(); }, 400));
    Press(d, dlg::kIdCancel);
  });
  app.OnCommand(device_commands::kCmdTagId);
  box.SetTransmitter([](const std::vector<uint8_t>&) { return std::nullopt; });
  script.steps.push_back(DriveStep());
  app.OnCommand(device_commands::kCmdUpload);
  ASSERT_TRUE(documents.created.empty());
  ASSERT_EQ(journal->GetCount(), 2u);
  EXPECT_EQ(journal->GetEntry(1)->m_strAction, "Upload");
  EXPECT_NE(journal->GetEntry(1)->m_strResult, "OK");
  EXPECT_EQ(journal->GetEntry(1)->m_strTag, "");
  EXPECT_EQ(journal->GetTag(), "");
}

TEST_F(UploadSimTest, FailedTagReadLeavesOnlyTagIdEnabled) {
  StartWithBox(3, InterfaceBox::Mode::Tessel4);
  // The box stops answering: the tag read times out.
  box.Silent(true);
  std::vector<bool> enabled;
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CViewTagDialog&>(d);
    ASSERT_TRUE(MainTicksUntil([&] { return dialog.Stopped(); }, 400));
    for (int id : {CViewTagDialog::kUploadButton, CViewTagDialog::kTagIdButton, CViewTagDialog::kGenericButton}) {
      enabled.push_back(dialog.Control(id)->isEnabled());
    }
    Press(d, dlg::kIdCancel);
  });
  app.OnCommand(device_commands::kCmdTagId);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Communication Error: Unable to read tag id."));
  EXPECT_EQ(script.messages[0].style, mb::kIconInformation);
}

// The Options command's re-open makes the interface usable at once.
TEST_F(UploadSimTest, ReopenedDirectInterfaceIsUsableAtOnce) {
  StartWithDirect();
  app.ReopenPort();
  EXPECT_TRUE(app.Link()->DirectPresent());
  EXPECT_EQ(app.Link()->DirectStateWord(), 0);
  EXPECT_TRUE(app.Link()->IsDirectConnected());
}

// A direct interface on one port changed in the Options for an interface box on another:
// the box is the interface from the OK on, and Upload works without a restart.
TEST_F(UploadSimTest, DirectInterfaceChangedForABoxOnAnotherPortWorksAtOnce) {
  SimTransport boxSim{&clock};
  const int boxWatch = ::open(boxSim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(boxWatch, 0);
  second = &boxSim;
  app.makeLink = [this, &boxSim] { return std::make_unique<CCommObj>(std::make_unique<SimPort>(sim, &boxSim)); };
  StartWithDirect();
  DeviceImage boxDevice(3, 17);
  IdentityWrites boxWrites(boxDevice);
  box.SetMode(InterfaceBox::Mode::Analog);
  boxWrites.Attach(box, &clock);
  boxSim.SetResponder(&box);

  Machine().SetString(MachineKey("Options"), "Linkbox", boxSim.SlavePath());
  app.ReopenPort();
  EXPECT_TRUE(app.Link()->IsModemConnected());
  EXPECT_EQ(app.Link()->BoxStateWord(), 0);
  EXPECT_FALSE(app.Link()->DirectPresent());
  EXPECT_FALSE(app.Link()->IsDirectConnected());
  MainTicksUntil([] { return false; }, 5);
  EXPECT_FALSE(app.Link()->DirectPresent());

  script.answers = {mb::kIdOk};
  std::vector<QString> statusAtEnd;
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CCommProgressDialog&>(d);
    Drive(dialog);
    statusAtEnd.push_back(dialog.StatusText());
  });
  app.OnCommand(device_commands::kCmdUpload);
  EXPECT_EQ(statusAtEnd, (std::vector<QString>{"Type Read Successfully."}));
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Elvix", true}}));

  app.ExitInstance();
  boxSim.SetResponder(nullptr);
  box.SetTransmitter(nullptr);
  second = nullptr;
  ::close(boxWatch);
}

TEST_F(UploadSimTest, ReopenedBoxIsUsableAtOnce) {
  StartWithBox(3, InterfaceBox::Mode::Tessel4);
  app.ReopenPort();
  EXPECT_TRUE(app.Link()->BoxPresent());
  EXPECT_EQ(app.Link()->BoxStateWord(), 0);
}

}  // namespace
}  // namespace kivtest
