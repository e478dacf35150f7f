// The serial-port control on its test seams: an in-memory port for the conditions a
// terminal cannot produce (refused settings, failing purges, writes and opens), scripted
// dialogs and message boxes, and port threads the system refuses to start.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMessageBox>
#include <cerrno>
#include <memory>

#include "linkbox/linkbox_ctrl.h"
#include "linkbox/linkbox_seams.h"
#include "linkbox/settings_dlg.h"
#include "platform/fake_port.h"
#include "tests/linkbox/linkbox_test_support.h"

namespace {

using kiv::controls::InvokeKind;
using kiv::controls::InvokeResult;
using kiv::controls::PropertyBag;
using kiv::controls::Variant;
using linkbox_test::RecordingSink;
using linkbox_test::WaitUntil;

class LinkboxControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    linkbox_test::App();
    linkbox::SetPortFactory([this] { return fake; });
    linkbox::SetModalRunner([this](QDialog& dialog) {
      ++modalRuns;
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxTitles.push_back(box->windowTitle().toStdString());
        boxTexts.push_back(box->text().toStdString());
        return static_cast<int>(QMessageBox::Ok);
      }
      return onDialog ? onDialog(dialog) : static_cast<int>(QDialog::Rejected);
    });
    control = std::make_unique<CLinkboxCtrl>();
    control->SetEventSink(&sink);
  }
  void TearDown() override {
    control.reset();
    linkbox::SetPortFactory(nullptr);
    linkbox::SetModalRunner(nullptr);
    linkbox::SetThreadStartHook(nullptr);
  }

  void Load(const std::string& key, Variant value) {
    PropertyBag bag;
    bag.version = 0x00010000;
    bag.values[key] = std::move(value);
    control->LoadProperties(bag);
  }
  // Connect fails with exactly one report, and leaves the port closed.
  void ExpectConnectFails(const std::string& message, uint32_t code) {
    sink.errors.clear();
    EXPECT_FALSE(control->Connect());
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].description, message);
    EXPECT_EQ(sink.errors[0].code, code);
    EXPECT_FALSE(control->IsConnected());
    EXPECT_FALSE(control->HoldsPort());
    EXPECT_FALSE(fake->IsOpen());
  }

  std::shared_ptr<FakePort> fake = std::make_shared<FakePort>();
  RecordingSink sink;
  std::unique_ptr<CLinkboxCtrl> control;
  int modalRuns = 0;
  std::vector<std::string> boxTitles;
  std::vector<std::string> boxTexts;
  std::function<int(QDialog&)> onDialog;
};

TEST_F(LinkboxControlTest, ConnectSetsTheStoredLineSettingsWithLinesOffAndTheTimeouts) {
  const struct {
    int baud, parity, stopBits, dataBits;
    uint32_t rate;
    Parity lineParity;
    StopBits lineStop;
    uint32_t writeMultiplier;
  } cases[] = {
      {0, 0, 0, 7, 110, Parity::Even, StopBits::One, 174},
      {1, 1, 2, 8, 300, Parity::Mark, StopBits::Two, 64},
      {5, 2, 0, 8, 9600, Parity::None, StopBits::One, 2},
      {6, 3, 0, 6, 19200, Parity::Odd, StopBits::One, 1},
      {7, 4, 2, 5, 38400, Parity::Space, StopBits::Two, 0},
      {11, 2, 0, 8, 256000, Parity::None, StopBits::One, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    control->SetBaud(c.baud);
    control->SetParity(c.parity);
    control->SetStopBits(c.stopBits);
    control->SetDataBits(c.dataBits);
    ASSERT_TRUE(control->Connect());
    EXPECT_TRUE(control->IsConnected());
    LineSettings line = fake->CurrentSettings();
    EXPECT_EQ(line.baud, c.rate);
    EXPECT_EQ(line.dataBits, c.dataBits);
    EXPECT_EQ(line.parity, c.lineParity);
    EXPECT_EQ(line.stopBits, c.lineStop);
    EXPECT_EQ(line.dtr, DtrControl::Disable);
    EXPECT_EQ(line.rts, RtsControl::Disable);
    PortTimeouts expected{0xFFFFFFFF, 0, 1000, c.writeMultiplier, 0};
    EXPECT_EQ(fake->CurrentTimeouts(), expected);
    EXPECT_EQ(fake->Name(), "COM1");
    EXPECT_TRUE(control->Disconnect());
  }
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxControlTest, ConnectPurgesBothSidesAndDisconnectEachSideAfterItsThread) {
  ASSERT_TRUE(control->Connect());
  EXPECT_TRUE(control->Disconnect());
  // Nothing left unsent: the transmit side is only aborted, not cleared.
  EXPECT_EQ(fake->PurgeCalls(),
            (std::vector<unsigned>{kPurgeAll, kPurgeTxAbort, kPurgeRxAbort | kPurgeRxClear}));
  EXPECT_FALSE(fake->IsOpen());

  ASSERT_TRUE(control->Connect());
  fake->SetOutQueue(3);  // bytes stuck in the driver are discarded
  EXPECT_TRUE(control->Disconnect());
  const auto purges = fake->PurgeCalls();
  ASSERT_EQ(purges.size(), 6u);
  EXPECT_EQ(purges[4], kPurgeTxAbort | kPurgeTxClear);
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxControlTest, OpeningFailuresReportByTheirSystemError) {
  const struct {
    int sysErrno;
    const char* message;
    uint32_t code;
  } cases[] = {
      {ENOENT, "Error 2: COM1 not found.", 0x800A0035},
      {EACCES, "Error 5: COM1 unavailable.", 0x800A0044},
      // Held by another program.
      {EBUSY, "Error 32: COM1 unavailable.", 0x800A0044},
      {EIO, "Error 1117: Unknown error in COM1.", 0x800A0035},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    fake->FailOn(FakePortOp::Open, c.sysErrno, 1);
    ExpectConnectFails(c.message, c.code);
  }
}

TEST_F(LinkboxControlTest, AFailedSetUpStepClosesThePortAndTheNextConnectStartsAgain) {
  const struct {
    FakePortOp op;
    int sysErrno;
    const char* message;
  } cases[] = {
      {FakePortOp::Purge, EIO, "Error 1117: Could not purge COM1"},
      {FakePortOp::GetLineSettings, EACCES, "Error 5: Could not get the state of COM1"},
      {FakePortOp::SetLineSettings, EIO, "Error 1117: Could not set the state of COM1"},
      {FakePortOp::GetTimeouts, EIO, "Error 1117: Could not set timing for COM1"},
      {FakePortOp::SetTimeouts, EINVAL, "Error 87: Could not set timing for COM1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    fake->FailOn(c.op, c.sysErrno, 1);
    const int opens = fake->OpenCount();
    ExpectConnectFails(c.message, 0x800A0039);
    EXPECT_EQ(sink.errors[0].number, 57);
    ASSERT_TRUE(control->Connect());
    EXPECT_EQ(fake->OpenCount(), opens + 2);
    EXPECT_TRUE(control->Disconnect());
  }
}

TEST_F(LinkboxControlTest, SettingsNoPortCanRunAreRefusedAsAnInvalidParameter) {
  const char* kMessage = "Error 87: Could not set the state of COM1";
  control->SetDataBits(4);  // accepted by the property, not by Linux
  ExpectConnectFails(kMessage, 0x800A0039);
  control->SetDataBits(8);
  control->SetStopBits(1);  // 1.5
  ExpectConnectFails(kMessage, 0x800A0039);
  control->SetStopBits(0);
  // Values only a stored property set can hold; a rate of 0 is refused before the write
  // time-out would divide by it.
  const struct {
    const char* key;
    int32_t value;
  } stored[] = {{"Parity", 9}, {"StopBits", 3}, {"DataBits", 300}, {"Baud", 0}};
  for (const auto& s : stored) {
    SCOPED_TRACE(s.key);
    control->ResetProperties();
    Load(s.key, s.value);
    ExpectConnectFails(kMessage, 0x800A0039);
  }
  control->ResetProperties();
  EXPECT_TRUE(control->Connect());
  EXPECT_TRUE(control->Disconnect());
}

TEST_F(LinkboxControlTest, AThreadThatCannotStartUndoesTheConnect) {
  linkbox::SetThreadStartHook([](int thread) { return thread == 0 ? ENOMEM : 0; });
  ExpectConnectFails("Error 8: Could not launch Read Thread.", 0x800A0005);
  EXPECT_EQ(sink.errors[0].number, 5);

  linkbox::SetThreadStartHook([](int thread) { return thread == 1 ? ENOMEM : 0; });
  ExpectConnectFails("Error 8: Could not launch Write Thread.", 0x800A0005);
  // The reader that did start was stopped and its side purged.
  EXPECT_EQ(fake->PurgeCalls().back(), kPurgeRxAbort | kPurgeRxClear);

  linkbox::SetThreadStartHook(nullptr);
  ASSERT_TRUE(control->Connect());
  EXPECT_TRUE(control->Disconnect());
}

TEST_F(LinkboxControlTest, AReaderThatCannotBeReleasedIsReportedAndStillEndsAtItsNextTick) {
  ASSERT_TRUE(control->Connect());
  linkbox::SetThreadStartHook([](int step) { return step == linkbox::kReleaseReader ? EIO : 0; });
  EXPECT_FALSE(control->Disconnect());
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].description, "Error 1117: Could not kill Read Thread.");
  EXPECT_EQ(sink.errors[0].code, 0x800A0005u);
  // The receive side is not purged, the port is closed and the next Connect works.
  EXPECT_EQ(fake->PurgeCalls(), (std::vector<unsigned>{kPurgeAll, kPurgeTxAbort}));
  EXPECT_FALSE(fake->IsOpen());
  linkbox::SetThreadStartHook(nullptr);
  EXPECT_TRUE(control->Connect());
  EXPECT_TRUE(control->Disconnect());
}

TEST_F(LinkboxControlTest, PurgeFailuresAtDisconnectAreReportedButTheStopStillCompletes) {
  ASSERT_TRUE(control->Connect());
  fake->FailOn(FakePortOp::Purge, EIO);
  EXPECT_TRUE(control->Disconnect());
  ASSERT_EQ(sink.errors.size(), 2u);
  for (const auto& error : sink.errors) {
    EXPECT_EQ(error.description, "Error 1117: Could not purge COM1");
    EXPECT_EQ(error.code, 0x800A0039u);
  }
  EXPECT_FALSE(fake->IsOpen());
  EXPECT_FALSE(control->IsConnected());
}

TEST_F(LinkboxControlTest, APortThatWouldNotCloseIsClosedByTheNextDisconnect) {
  ASSERT_TRUE(control->Connect());
  fake->FailOn(FakePortOp::Close, EIO, 1);
  EXPECT_FALSE(control->Disconnect());
  EXPECT_FALSE(control->IsConnected());
  EXPECT_TRUE(control->HoldsPort());
  EXPECT_FALSE(control->Connect());  // still held: "already open."
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].description, "COM1 already open.");
  EXPECT_TRUE(control->Disconnect());
  EXPECT_FALSE(control->HoldsPort());
  EXPECT_TRUE(control->Connect());
  EXPECT_TRUE(control->Disconnect());
}

TEST_F(LinkboxControlTest, AFailedWriteIsReportedAndTheWriterCarriesOn) {
  ASSERT_TRUE(control->Connect());
  fake->FailOn(FakePortOp::Write, EIO, 1);
  control->SetOutput("lost");
  ASSERT_TRUE(WaitUntil([&] { return !sink.errors.empty(); }));
  EXPECT_EQ(sink.errors[0].description,
            "Error 1117: The request could not be performed because of an I/O device error.");
  EXPECT_EQ(sink.errors[0].code, 0x800A0039u);
  control->SetOutput("sent");
  ASSERT_TRUE(WaitUntil([&] { return fake->Written().size() == 4; }));
  EXPECT_EQ(fake->Written(), (std::vector<uint8_t>{'s', 'e', 'n', 't'}));
  EXPECT_TRUE(control->Disconnect());
  EXPECT_EQ(sink.errors.size(), 1u);
}

TEST_F(LinkboxControlTest, OutputsBeforeTheWriterWakesGoOutInOneWrite) {
  control->SetOutput("ab");
  control->SetOutput("cd");
  ASSERT_TRUE(control->Connect());
  ASSERT_TRUE(WaitUntil([&] { return fake->Written().size() == 4; }));
  EXPECT_EQ(fake->Writes(), (std::vector<std::vector<uint8_t>>{{'a', 'b', 'c', 'd'}}));
  EXPECT_TRUE(control->Disconnect());
}

TEST_F(LinkboxControlTest, BytesFromAPortWithoutADescriptorRaiseInputToo) {
  ASSERT_TRUE(control->Connect());
  fake->QueueInput({'1', '2', 0x00, 0xB0});
  std::string received;
  // The reader stores the bytes before it posts the event, so the bytes can be read a
  // moment before the event arrives: wait for both.
  ASSERT_TRUE(WaitUntil([&] {
    received += control->GetInput();
    return received.size() >= 4 && sink.inputEvents >= 1;
  }));
  EXPECT_EQ(received, std::string("12\x00\xB0", 4));
  EXPECT_TRUE(control->Disconnect());
}

TEST_F(LinkboxControlTest, AFailedWaitForInputEndsTheReaderWithAnIoDeviceError) {
  ASSERT_TRUE(control->Connect());
  fake->FailOn(FakePortOp::BytesWaiting, EIO);
  ASSERT_TRUE(WaitUntil([&] { return !sink.errors.empty(); }));
  EXPECT_EQ(sink.errors[0].description,
            "Error 1117: The request could not be performed because of an I/O device error.");
  fake->ClearFailures();
  linkbox_test::Settle();
  EXPECT_EQ(sink.errors.size(), 1u);  // the reader ended: no report at every tick
  EXPECT_TRUE(control->Disconnect());
}

TEST_F(LinkboxControlTest, ThreadReportsUseTheCatalogueTexts) {
  const struct {
    uint32_t code;
    const char* message;
    uint32_t scode;
  } cases[] = {
      {111, "Error 111: Input buffer data lost.", 0x800A03E9},
      {995,
       "Error 995: The I/O operation has been aborted because of either a thread exit or an "
       "application request.",
       0x800A0039},
      {996, "Error 996: Overlapped I/O event is not in a signaled state.", 0x800A0039},
      {1117, "Error 1117: The request could not be performed because of an I/O device error.", 0x800A0039},
      {1120, "Error 1120: A serial I/O operation was completed by another write to the serial port.",
       0x800A0039},
      {1121, "Error 1121: A serial I/O operation completed because the time-out period expired.", 0x800A0039},
      {31, "Error 31: Device I/O error.", 0x800A0039},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    sink.errors.clear();
    control->OnPortError(c.code);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].description, c.message);
    EXPECT_EQ(sink.errors[0].code, c.scode);
    EXPECT_EQ(sink.errors[0].number, static_cast<int32_t>(c.scode & 0xFFFF));
  }
  EXPECT_EQ(sink.errors.back().number, 57);
}

TEST_F(LinkboxControlTest, TheDescriptionIsShownUnlessTheContainerCancelsTheDisplay) {
  fake->FailOn(FakePortOp::Open, ENOENT);
  EXPECT_FALSE(control->Connect());
  EXPECT_EQ(modalRuns, 0);  // cancelled by the sink

  sink.cancelDisplay = false;
  EXPECT_FALSE(control->Connect());
  ASSERT_EQ(boxTexts.size(), 1u);
  EXPECT_EQ(boxTexts[0], "Error 2: COM1 not found.");
  EXPECT_EQ(boxTitles[0], "Linkbox Control");

  control->SetEventSink(nullptr);  // nobody listens: shown too
  EXPECT_FALSE(control->Connect());
  EXPECT_EQ(boxTexts.size(), 2u);
}

TEST_F(LinkboxControlTest, SettingsDialogOffersTheFiveListsAndSetsThePropertiesOnOk) {
  control->SetPort(2);
  control->SetBaud(6);
  control->SetParity(3);
  control->SetStopBits(2);
  control->SetDataBits(7);
  onDialog = [&](QDialog& dialog) {
    auto& settings = dynamic_cast<CSettingsDlg&>(dialog);
    auto items = [&](int id) {
      std::vector<std::string> texts;
      for (int i = 0; i < settings.List(id)->count(); ++i) texts.push_back(settings.List(id)->itemText(i).toStdString());
      return texts;
    };
    EXPECT_EQ(dialog.windowTitle(), "Communication Settings");
    EXPECT_EQ(items(CSettingsDlg::kIdPort),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
    EXPECT_EQ(items(CSettingsDlg::kIdBaud),
              (std::vector<std::string>{"110", "300", "1200", "2400", "4800", "9600", "19200", "38400",
                                        "57600", "115200", "128000", "256000"}));
    EXPECT_EQ(items(CSettingsDlg::kIdDataBits), (std::vector<std::string>{"4", "5", "6", "7", "8"}));
    EXPECT_EQ(items(CSettingsDlg::kIdParity),
              (std::vector<std::string>{"Even", "Mark", "None", "Odd", "Space"}));
    EXPECT_EQ(items(CSettingsDlg::kIdStopBits), (std::vector<std::string>{"1", "1.5", "2"}));
    // Opened on the current settings.
    EXPECT_EQ(settings.List(CSettingsDlg::kIdPort)->currentIndex(), 2);
    EXPECT_EQ(settings.List(CSettingsDlg::kIdBaud)->currentIndex(), 6);
    EXPECT_EQ(settings.List(CSettingsDlg::kIdParity)->currentText(), "Odd");
    EXPECT_EQ(settings.List(CSettingsDlg::kIdStopBits)->currentText(), "2");
    EXPECT_EQ(settings.List(CSettingsDlg::kIdDataBits)->currentText(), "7");
    // The user picks COM5, 115200, Space, 1, 5 bits.
    settings.List(CSettingsDlg::kIdPort)->setCurrentIndex(4);
    settings.List(CSettingsDlg::kIdBaud)->setCurrentIndex(9);
    settings.List(CSettingsDlg::kIdParity)->setCurrentIndex(4);
    settings.List(CSettingsDlg::kIdStopBits)->setCurrentIndex(0);
    settings.List(CSettingsDlg::kIdDataBits)->setCurrentIndex(1);
    settings.accept();
    return static_cast<int>(QDialog::Accepted);
  };
  Variant result;
  ASSERT_EQ(control->Invoke(13, InvokeKind::Method, {}, &result), InvokeResult::Ok);
  EXPECT_TRUE(std::get<bool>(result));
  EXPECT_EQ(modalRuns, 1);
  EXPECT_EQ(control->PortName(), "COM5");
  EXPECT_EQ(control->BaudRate(), 115200u);
  EXPECT_EQ(control->ParityCode(), 4);
  EXPECT_EQ(control->StopBitsCode(), 0);
  EXPECT_EQ(control->GetDataBits(), 5);
}

TEST_F(LinkboxControlTest, SettingsDialogCancelChangesNothingAndOkKeepsWhatTheListsCannotShow) {
  Load("Port", std::string("/dev/ttyUSB0"));
  Load("Baud", int32_t{1000});
  Load("DataBits", int32_t{12});
  onDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
  EXPECT_TRUE(control->ChangeSettings());
  EXPECT_EQ(control->PortName(), "/dev/ttyUSB0");

  // OK without touching the lists: the port shows as COM8, the rate as 4800, the data bits
  // select nothing; none of it replaces the stored values.
  onDialog = [](QDialog& dialog) {
    auto& settings = dynamic_cast<CSettingsDlg&>(dialog);
    EXPECT_EQ(settings.List(CSettingsDlg::kIdPort)->currentText(), "COM8");
    EXPECT_EQ(settings.List(CSettingsDlg::kIdBaud)->currentText(), "4800");
    EXPECT_EQ(settings.List(CSettingsDlg::kIdDataBits)->currentIndex(), -1);
    settings.accept();
    return static_cast<int>(QDialog::Accepted);
  };
  EXPECT_TRUE(control->ChangeSettings());
  EXPECT_EQ(control->PortName(), "/dev/ttyUSB0");
  EXPECT_EQ(control->BaudRate(), 1000u);
  EXPECT_EQ(control->GetDataBits(), 12);
}

TEST_F(LinkboxControlTest, ChangeSettingsWhileConnectedShowsNothing) {
  ASSERT_TRUE(control->Connect());
  EXPECT_FALSE(control->ChangeSettings());
  EXPECT_EQ(modalRuns, 0);
  EXPECT_TRUE(control->Disconnect());
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(LinkboxControlTest, LoadingAndResettingAreRefusedWhileConnected) {
  ASSERT_TRUE(control->Connect());
  Load("Port", std::string("COM4"));
  control->ResetProperties();
  control->SetInBufferSize(10);
  EXPECT_EQ(control->PortName(), "COM1");
  EXPECT_EQ(control->GetInBufferSize(), 4096);
  EXPECT_TRUE(control->Disconnect());
  control->SetInBufferSize(-5);  // no range check
  EXPECT_EQ(control->GetInBufferSize(), -5);
}

TEST_F(LinkboxControlTest, AboutBoxAndPropertyPage) {
  Variant result;
  EXPECT_EQ(control->Invoke(-552, InvokeKind::Method, {}, &result), InvokeResult::Ok);
  ASSERT_EQ(boxTitles.size(), 1u);
  EXPECT_EQ(boxTitles[0], "About Linkbox Control");
  EXPECT_EQ(boxTexts[0], "Linkbox Control, Version 1.0");

  CLinkboxPropPage page;
  EXPECT_EQ(page.windowTitle(), "General");
  EXPECT_EQ(page.property("ctrlId").toInt(), 200);
}

}  // namespace
