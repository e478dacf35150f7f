// The communication dialogs on a device object whose parameters answer as the test says:
// the upload's steps and messages, the Transmitter Type read's busy retries, the abort
// question and the notice held while it is open, the animation and the progress bar, and
// the download dialogs' steps, device check and failure texts.

#include <QLabel>
#include <QProgressBar>

#include "core/comm_obj.h"
#include "core/stopping_value.h"
#include "tests/app/commands/commands_fixture.h"

namespace kivtest {
namespace {

// Parameter ids the fake devices are built with. FailedDownloadNamesTheDatabase expects the
// Download id to appear in the failure text as "Parameter 93".
constexpr uint16_t kTag = 0;
constexpr uint16_t kType = 20;
constexpr uint16_t kDownload = 93;
constexpr uint16_t kUpload = 94;

// Starts the application in SetUp, so app.MainFrame() and app.Link() exist in every test.
// typeAnswers and typeText decide what the fake Transmitter Type parameter returns.
class CommDialogTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    // An ASSERT in SetUp ends the test at once when the application did not start, so no test body
    // runs against a missing frame.
    ASSERT_TRUE(StartApp());
  }

  // An identification-like device: Upload finishes when the test says, Transmitter Type
  // answers from typeAnswers (then "Elvix").
  std::unique_ptr<FakeDevice> MakeIdentification() {
    // The device reports to the application's sink, the same sink Run points at the dialog. This
    // is how notices raised by Poll or by state changes reach the dialog under test.
    auto device = std::make_unique<FakeDevice>(&device_commands::ApplicationSink());
    FakeParameter* upload = device->Add(kUpload);
    // Writing Upload only marks the write as running and answers 3. The test itself ends the write
    // by setting m_writeState to PARM_OP_DONE or to a failure code.
    upload->onSet = [upload](const std::string&, uint16_t) {
      upload->m_writeState = PARM_OP_RUNNING;
      return DeviceResult(3);
    };
    FakeParameter* type = device->Add(kType);
    // Each get takes one queued answer from the front. A nonzero answer is returned as the
    // failure. A zero answer, or an empty queue, falls through to typeText. For example,
    // typeAnswers {2, 2} gives busy, busy, then "Elvix".
    type->onGet = [this](std::string& out, uint16_t) -> DeviceResult {
      if (!typeAnswers.empty()) {
        const DeviceResult answer = typeAnswers.front();
        typeAnswers.erase(typeAnswers.begin());
        if (answer != 0) return answer;
      }
      out = typeText;
      return 0;
    };
    // The Tag parameter keeps the fake's default behaviour.
    device->Add(kTag);
    return device;
  }

  // Runs the dialog with the application's sink at it and a script step.
  int Run(CCommProgressDialog& dialog, kiv::MessageService::DialogStep step) {
    // The sink is pointed at the dialog before DoModal and cleared after it returns, so later
    // device notices do not reach this dialog.
    device_commands::ApplicationSink().SetDialog(&dialog);
    // The step goes to the fixture's script; tests whose dialog must fail before showing put an
    // ADD_FAILURE here.
    script.steps.push_back(std::move(step));
    const int result = dialog.DoModal();
    device_commands::ApplicationSink().Clear();
    return result;
  }

  // Failures handed out, front first, before type reads start to succeed.
  std::vector<DeviceResult> typeAnswers;
  std::string typeText = "Elvix";
};

// The status is sampled before the first tick and again after the tick that follows the finished
// write, so the two entries show the switch from the database read to the type read. Upload must
// be written exactly once.
TEST_F(CommDialogTest, UploadWritesUploadThenReadsTheTypeAndEndsWithIt) {
  auto device = MakeIdentification();
  CUploadProgressDialog dialog(device.get(), app.MainFrame());
  std::vector<QString> statusLines;
  const int result = Run(dialog, [&](QDialog&) {
    statusLines.push_back(dialog.StatusText());
    DialogTick(dialog, 0);
    device->Fake(kUpload)->m_writeState = PARM_OP_DONE;  // the database is read
    DialogTick(dialog, 1);                                // notice: type read requested
    statusLines.push_back(dialog.StatusText());
    Drive(dialog, 10);
  });
  EXPECT_EQ(result, dlg::kIdOk);
  EXPECT_EQ(dialog.ResultText(), "Elvix");
  EXPECT_EQ(device->Fake(kUpload)->sets, 1);
  EXPECT_EQ(statusLines, (std::vector<QString>{"Reading Database...", "Reading Type..."}));
  EXPECT_EQ(dialog.StatusText(), QStringLiteral("Type Read Successfully."));
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(CommDialogTest, RefusedUploadRequestEndsAtOnceWithItsMessage) {
  auto device = MakeIdentification();
  // An Upload set that answers 230 makes the request fail before the modal loop, so the step must
  // never run. The result is cancel, with one exclamation message, help id 31063 and one beep.
  device->Fake(kUpload)->onSet = [](const std::string&, uint16_t) { return DeviceResult(230); };
  CUploadProgressDialog dialog(device.get(), app.MainFrame());
  const int result = Run(dialog, [](QDialog&) { ADD_FAILURE() << "the dialog ran"; });
  EXPECT_EQ(result, dlg::kIdCancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Communication Error: Upload Request Failed."));
  EXPECT_EQ(script.messages[0].style, mb::kIconExclamation);
  EXPECT_EQ(script.messages[0].helpId, 31063u);
  EXPECT_EQ(script.beeps, 1);
}

// A failed upload: its sequence failed (100), or nothing came from the transmitter for
// longer than the device object waits (105), which the message adds.
TEST_F(CommDialogTest, FailedUploadNamesTheDatabaseAndResumesTheBoxChecks) {
  // Each case pairs a write-state code with the expected text. Only the 105 case appends the
  // no-answer sentence.
  const std::pair<ParmOpState, QString> cases[] = {
      {100, QStringLiteral("Communication Error: Upload Failed During the Upload of the Database.")},
      {105, QStringLiteral("Communication Error: Upload Failed During the Upload of the Database.\n\n"
                           "The transmitter does not answer.")}};
  for (const auto& [failure, text] : cases) {
    // The structured binding is copied into a plain variable because C++17 lambdas cannot capture
    // structured bindings.
    const ParmOpState code = failure;
    SCOPED_TRACE(code);
    // Messages from the previous case are cleared, so each case checks only its own single
    // message.
    script.messages.clear();
    auto device = MakeIdentification();
    // Box checks are switched off first, so the test can see that a failed upload switches them
    // back on.
    app.Link()->boxChecksEnabled = false;
    CUploadProgressDialog dialog(device.get(), app.MainFrame());
    const int result = Run(dialog, [&](QDialog&) {
      DialogTick(dialog, 0);
      device->Fake(kUpload)->m_writeState = code;
      Drive(dialog, 10);
    });
    EXPECT_EQ(result, dlg::kIdCancel);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, text);
    EXPECT_EQ(script.messages[0].helpId, 31038u);
    EXPECT_TRUE(app.Link()->boxChecksEnabled);
    // After a failed upload the Transmitter Type is never read.
    EXPECT_EQ(device->Fake(kType)->gets, 0);
  }
}

// A busy Transmitter Type is asked again on every tick, up to 1000 retries; the busy
// answer after the thousandth retry ends the upload.
TEST_F(CommDialogTest, TypeReadBusyThousandTimesIsRetriedAndTheNextBusyFails) {
  auto device = MakeIdentification();
  // 1001 busy answers cover the first read plus 1000 retries. All of them are busy, so gets
  // reaches 1001 and the upload fails.
  typeAnswers.assign(1001, 2);  // the parameter's 2 is the wrapper's 50 (busy)
  CUploadProgressDialog dialog(device.get(), app.MainFrame());
  int retriesBeforeLast = -1;
  const int result = Run(dialog, [&](QDialog&) {
    DialogTick(dialog, 0);
    device->Fake(kUpload)->m_writeState = PARM_OP_DONE;
    // Ticks until the dialog ends; the 3000 bound keeps a dialog that never ends from looping
    // forever.
    for (int tick = 1; tick < 3000 && !dialog.Ended(); ++tick) {
      // Records that the retry counter reached exactly 1000 before the dialog ended.
      if (dialog.RetryCount() == 1000) retriesBeforeLast = dialog.RetryCount();
      DialogTick(dialog, tick);
    }
  });
  EXPECT_EQ(result, dlg::kIdCancel);
  EXPECT_EQ(retriesBeforeLast, 1000);
  // Each busy answer costs one get: 1 first read plus 1000 retries.
  EXPECT_EQ(device->Fake(kType)->gets, 1001);
  EXPECT_EQ(script.MessageTexts(),
            (std::vector<QString>{"Communication Error: Request for transmitter type Failed."}));

  // 1000 busy answers and then the type: the upload succeeds.
  script.messages.clear();
  auto second = MakeIdentification();
  // One busy answer fewer: the 1001st get returns the type, so the upload ends OK.
  typeAnswers.assign(1000, 2);
  CUploadProgressDialog again(second.get(), app.MainFrame());
  const int secondResult = Run(again, [&](QDialog&) {
    DialogTick(again, 0);
    second->Fake(kUpload)->m_writeState = PARM_OP_DONE;
    // 3000 ticks leave room for 1000 retries at one per tick.
    Drive(again, 3000);
  });
  EXPECT_EQ(secondResult, dlg::kIdOk);
  EXPECT_EQ(again.ResultText(), "Elvix");
  EXPECT_TRUE(script.messages.empty());
}

// One parameterized case: a name used as the test suffix, the device result the first type read
// gets, and the single message expected.
struct TypeFailureCase {
  const char* name;
  DeviceResult answer;
  const char* message;
};

class TypeFailureTest : public CommDialogTest, public ::testing::WithParamInterface<TypeFailureCase> {};

TEST_P(TypeFailureTest, TypeReadRefusalShowsItsMessage) {
  auto device = MakeIdentification();
  // Only the first read fails. Unlike the busy answer, these answers end the upload at the first
  // refusal, with one message and one beep.
  typeAnswers = {GetParam().answer};
  CUploadProgressDialog dialog(device.get(), app.MainFrame());
  const int result = Run(dialog, [&](QDialog&) {
    DialogTick(dialog, 0);
    device->Fake(kUpload)->m_writeState = PARM_OP_DONE;
    Drive(dialog, 20);
  });
  EXPECT_EQ(result, dlg::kIdCancel);
  EXPECT_EQ(script.MessageTexts(), (std::vector<QString>{QString::fromLatin1(GetParam().message)}));
  EXPECT_EQ(script.beeps, 1);
}

// The name generator uses each case's name field, giving test names ending in ChoiceUnknown and
// AccessDenied.
INSTANTIATE_TEST_SUITE_P(
    Answers, TypeFailureTest,
    ::testing::Values(TypeFailureCase{"ChoiceUnknown", 227,
                                      "Device not supported.\n\nThe transmitter did not report its device type code.\n"
                                      "Generic Device (Device menu) reads and writes the transmitter's values through "
                                      "the interface box (Modem)."},
                      TypeFailureCase{"AccessDenied", 232, "Communication Error: Request for transmitter type Failed."}),
    [](const ::testing::TestParamInfo<TypeFailureCase>& info) { return std::string(info.param.name); });

// A type notice that says "not yet read" asks for the type again.
TEST_F(CommDialogTest, UnreadTypeNoticeAsksAgain) {
  auto device = MakeIdentification();
  FakeParameter* type = device->Fake(kType);
  // With PARM_UNREAD the type notice reports "not yet read". The step checks that the dialog is
  // still running after three ticks, then sets PARM_VALID to let it finish.
  type->m_status = PARM_UNREAD;
  CUploadProgressDialog dialog(device.get(), app.MainFrame());
  const int result = Run(dialog, [&](QDialog&) {
    DialogTick(dialog, 0);
    device->Fake(kUpload)->m_writeState = PARM_OP_DONE;
    for (int tick = 1; tick < 4; ++tick) DialogTick(dialog, tick);
    EXPECT_FALSE(dialog.Ended());
    // At least two gets show that the type was asked for again after the unread notice.
    EXPECT_GE(type->gets, 2);
    type->m_status = PARM_VALID;
    Drive(dialog, 10);
  });
  EXPECT_EQ(result, dlg::kIdOk);
}

TEST_F(CommDialogTest, CancelAnsweredYesAbortsAndResumesTheBoxChecks) {
  auto device = MakeIdentification();
  app.Link()->boxChecksEnabled = false;
  CUploadProgressDialog dialog(device.get(), app.MainFrame());
  // The queued answer to the abort question; Yes ends the dialog with cancel.
  script.answers = {mb::kIdYes};
  const int result = Run(dialog, [&](QDialog& d) {
    DialogTick(dialog, 0);
    Press(d, dlg::kIdCancel);
  });
  EXPECT_EQ(result, dlg::kIdCancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Are you sure you want to abort this operation?"));
  EXPECT_EQ(script.messages[0].style, mb::kYesNo | mb::kIconQuestion);
  // An abort also switches the box checks back on, like a failed upload.
  EXPECT_TRUE(app.Link()->boxChecksEnabled);
}

// A notice that arrives while the abort question is open is held and handled after No.
class PollingUpload : public CUploadProgressDialog {
 public:
  using CUploadProgressDialog::CUploadProgressDialog;
  // whileAsking runs after the real question was answered but before AskAbort returns, which is
  // the window in which notices must be held.
  std::function<void()> whileAsking;
  bool heldWhileAsking = false;

 protected:
  int AskAbort() override {
    const int answer = CUploadProgressDialog::AskAbort();
    if (whileAsking) whileAsking();
    // The notice counts as held when the dialog has not ended and still shows the database status,
    // meaning it has not handled the finished write yet.
    heldWhileAsking = !Ended() && StatusText() == QStringLiteral("Reading Database...");
    return answer;
  }
};

TEST_F(CommDialogTest, NoticeDuringTheAbortQuestionIsHandledAfterNo) {
  auto device = MakeIdentification();
  PollingUpload dialog(device.get(), app.MainFrame());
  // While the question is open the upload finishes and its notice arrives.
  dialog.whileAsking = [&] {
    // Finishing the write and polling makes the device send its notice while the question is still
    // open.
    device->Fake(kUpload)->m_writeState = PARM_OP_DONE;
    device->Poll();
  };
  script.answers = {mb::kIdNo};
  std::vector<QString> afterNo;
  const int result = Run(dialog, [&](QDialog& d) {
    DialogTick(dialog, 0);
    Press(d, dlg::kIdCancel);
    // Right after No the held notice has been handled: the status already reports success and a
    // type read is pending.
    afterNo.push_back(dialog.StatusText());
    EXPECT_TRUE(dialog.TypeReadPending());
    Drive(dialog, 10);
  });
  EXPECT_TRUE(dialog.heldWhileAsking);
  EXPECT_EQ(afterNo, (std::vector<QString>{"Database Read Successfully."}));
  EXPECT_EQ(result, dlg::kIdOk);
  EXPECT_EQ(dialog.ResultText(), "Elvix");
}

TEST_F(CommDialogTest, AnimationStepsEverySixthTickAndWrapsAfterNineteenFrames) {
  auto device = MakeIdentification();
  CUploadProgressDialog upload(device.get(), app.MainFrame());
  std::vector<uint32_t> bitmaps;
  Run(upload, [&](QDialog& d) {
    bitmaps.push_back(upload.CurrentFrameBitmap());
    // 120 ticks give 20 frame steps. Sampling on every sixth tick, plus once before the first
    // tick, gives 21 samples.
    for (int tick = 0; tick < 6 * 20; ++tick) {
      DialogTick(upload, tick);
      if (tick % 6 == 5) bitmaps.push_back(upload.CurrentFrameBitmap());
    }
    // Yes to the abort question closes the dialog once the frames are recorded.
    script.answers = {mb::kIdYes};
    Press(d, dlg::kIdCancel);
  });
  // 328 down to 310, then 328 again.
  ASSERT_EQ(bitmaps.size(), 21u);
  // Sample i, taken after i steps, shows 328 - i. Nineteen frames means step 19 wraps back to 328
  // and step 20 shows 327.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(bitmaps[i], 328u - i) << i;
  EXPECT_EQ(bitmaps[19], 328u);
  EXPECT_EQ(bitmaps[20], 327u);
}

// The upload dialog's progress bar follows the device object's expected and elapsed seconds.
TEST_F(CommDialogTest, ProgressBarShowsExpectedAndElapsedSeconds) {
  auto device = MakeIdentification();
  CUploadProgressDialog dialog(device.get(), app.MainFrame());
  Run(dialog, [&](QDialog& d) {
    for (int tick = 0; tick < 6; ++tick) DialogTick(dialog, tick);
    auto* bar = dialog.Control<QProgressBar>(CCommProgressDialog::kProgressBar);
    ASSERT_NE(bar, nullptr);
    unsigned expected = 0, elapsed = 0;
    // The bar is checked only when the device reports progress. Otherwise nothing is asserted
    // about it.
    if (device->GetProgress(expected, elapsed)) {
      EXPECT_EQ(bar->maximum(), static_cast<int>(expected));
      EXPECT_EQ(bar->value(), static_cast<int>(elapsed));
    }
    script.answers = {mb::kIdYes};
    Press(d, dlg::kIdCancel);
  });
}

// ---------------------------------------------------------------------------------------
// Download dialogs

class DownloadDialogTest : public CommDialogTest {
 protected:
  void SetUp() override {
    CommDialogTest::SetUp();
    // The factory replaces device creation for the download dialogs. It records the requested
    // type, builds a fake that reports to the dialog's sink, and keeps a raw pointer in built so
    // the test can finish the write after the dialog owns the device.
    CDownloadProgressDialog::SetDeviceFactory([this](uint16_t type, CStatusSink* sink, CCommObj*) {
      factoryTypes.push_back(type);
      auto device = std::make_unique<FakeDevice>(sink);
      // makeDownload lets a test supply its own Download parameter. The default is a plain fake
      // with id 93.
      FakeParameter* download = makeDownload ? makeDownload(*device) : device->Add(kDownload);
      download->onSet = [download](const std::string&, uint16_t) {
        download->m_writeState = PARM_OP_RUNNING;
        return DeviceResult(3);
      };
      device->Add(kType);
      device->Add(kTag);
      for (uint16_t id : moreIds) device->Add(id);
      built.push_back(device.get());
      return std::unique_ptr<CDevObj>(std::move(device));
    });
    // The device handed to the dialog has no sink. Writes go to the device the factory builds.
    source = std::make_unique<FakeDevice>(nullptr);
    source->Add(kDownload);
    source->Add(kType);
    source->Add(kTag);
  }

  std::vector<uint16_t> factoryTypes;
  std::vector<FakeDevice*> built;
  std::unique_ptr<FakeDevice> source;
  // The Download parameter of the devices the factory builds (default: a fake), and the
  // further parameters they have.
  std::function<FakeParameter*(FakeDevice&)> makeDownload;
  std::vector<uint16_t> moreIds;
};

TEST_F(DownloadDialogTest, WithoutConfirmationTheActiveDocumentsTypeIsDownloadedAtOnce) {
  // With downloadConfirm 0 there is no confirmation: the dialog builds the device for the active
  // document's type and is already in the download phase when the step runs.
  app.settings.downloadConfirm = 0;
  documents.activeType = 32006;
  CDownloadProgressDialog dialog(source.get(), app.MainFrame());
  std::vector<uint32_t> bitmaps;
  const int result = Run(dialog, [&](QDialog&) {
    EXPECT_EQ(dialog.Phase(), CDownloadProgressDialog::kPhaseDownload);
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("Writing Database..."));
    bitmaps.push_back(dialog.CurrentFrameBitmap());
    // Six ticks advance the animation by one frame, from 310 to 311.
    for (int tick = 0; tick < 6; ++tick) DialogTick(dialog, tick);
    bitmaps.push_back(dialog.CurrentFrameBitmap());
    ASSERT_EQ(built.size(), 1u);
    built[0]->Fake(kDownload)->m_writeState = PARM_OP_DONE;
    Drive(dialog, 10);
  });
  EXPECT_EQ(result, dlg::kIdOk);
  // The factory was asked exactly once, and for the active document's type.
  EXPECT_EQ(factoryTypes, (std::vector<uint16_t>{32006}));
  EXPECT_EQ(dialog.Phase(), CDownloadProgressDialog::kPhaseDone);
  EXPECT_EQ(dialog.StatusText(), QStringLiteral("Database Written Successfully."));
  // The download dialogs show the frames upwards from 310.
  EXPECT_EQ(bitmaps, (std::vector<uint32_t>{310, 311}));
}

TEST_F(DownloadDialogTest, WithoutConfirmationAndNoDocumentTheDeviceIsNotSupported) {
  app.settings.downloadConfirm = 0;
  // With no active document there is no type to build. The dialog fails before the modal loop with
  // "Device not supported."
  CDownloadProgressDialog dialog(source.get(), app.MainFrame());
  const int result = Run(dialog, [](QDialog&) { ADD_FAILURE() << "the dialog ran"; });
  EXPECT_EQ(result, dlg::kIdCancel);
  EXPECT_EQ(script.MessageTexts(), (std::vector<QString>{"Device not supported."}));
}

TEST_F(DownloadDialogTest, FailedDownloadNamesTheDatabase) {
  app.settings.downloadConfirm = 0;
  documents.activeType = 32004;
  CDownloadProgressDialog dialog(source.get(), app.MainFrame());
  const int result = Run(dialog, [&](QDialog&) {
    // built[0] exists because the factory ran when the dialog started. Code 106 shows up in the
    // text together with parameter 93.
    built[0]->Fake(kDownload)->m_writeState = 106;
    Drive(dialog, 10);
  });
  EXPECT_EQ(result, dlg::kIdCancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("Communication Error: Download Failed During the Download of the Database.\n"
                           "Parameter 93 Failed.  Error Code (106)."));
  EXPECT_EQ(script.messages[0].helpId, 31039u);
}

// A Download that stopped at a value before its first request: the message names the value.
class StoppedDownload : public FakeParameter, public CStoppingValue {
 public:
  // The parameter keeps the Download id 93, but its stopping value 487 is the id the failure text
  // names instead.
  StoppedDownload() : FakeParameter(93) {}
  uint16_t StoppingValueId() const override { return 487; }
};

TEST_F(DownloadDialogTest, DownloadStoppedAtAValueNamesTheValue) {
  app.settings.downloadConfirm = 0;
  documents.activeType = 32009;
  makeDownload = [](FakeDevice& device) { return device.AddAs(new StoppedDownload); };
  // 487 is added so the built device actually has the value the message names.
  moreIds = {487};
  CDownloadProgressDialog dialog(source.get(), app.MainFrame());
  const int result = Run(dialog, [&](QDialog&) {
    built[0]->Fake(kDownload)->m_writeState = 111;
    Drive(dialog, 10);
  });
  EXPECT_EQ(result, dlg::kIdCancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("Communication Error: Download Failed During the Download of the Database.\n"
                           "Parameter 487 Failed.  Error Code (111)."));
}

TEST_F(DownloadDialogTest, GenericDownloadFailureNamesTheRow) {
  CGenericDownloadProgressDialog dialog(source.get(), app.MainFrame());
  const int result = Run(dialog, [&](QDialog&) {
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("Writing Generic Database..."));
    // A write state of 125 + 7 makes the text name "Parameter7".
    built[0]->Fake(kDownload)->m_writeState = 125 + 7;
    Drive(dialog, 10);
  });
  // The generic dialog asks the factory for 32007, the same code DeviceTypeOfName gives for
  // "GENERIC".
  EXPECT_EQ(factoryTypes, (std::vector<uint16_t>{32007}));
  EXPECT_EQ(result, dlg::kIdCancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Download failure - Parameter7"));
  EXPECT_EQ(script.messages[0].helpId, 31039u);
}

// A generic download that got no answer (105) failed at no row: the message says that the
// transmitter does not answer, and that nothing was written (no request went out).
TEST_F(DownloadDialogTest, GenericDownloadWithoutAnswerNamesNoRow) {
  CGenericDownloadProgressDialog dialog(source.get(), app.MainFrame());
  const int result = Run(dialog, [&](QDialog&) {
    // Code 105 adds both the no-answer sentence and the sentence that nothing was written, and
    // names no parameter.
    built[0]->Fake(kDownload)->m_writeState = 105;
    Drive(dialog, 10);
  });
  EXPECT_EQ(result, dlg::kIdCancel);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("Communication Error: Download Failed During the Download of the Database.\n\n"
                           "The transmitter does not answer.\n\n"
                           "Nothing was written to the transmitter: it keeps its configuration."));
  EXPECT_EQ(script.messages[0].helpId, 31039u);
}

TEST_F(DownloadDialogTest, GenericDownloadSucceeds) {
  CGenericDownloadProgressDialog dialog(source.get(), app.MainFrame());
  const int result = Run(dialog, [&](QDialog&) {
    built[0]->Fake(kDownload)->m_writeState = PARM_OP_DONE;
    Drive(dialog, 10);
  });
  EXPECT_EQ(result, dlg::kIdOk);
  EXPECT_EQ(dialog.StatusText(), QStringLiteral("Database Written Successfully."));
}

TEST_F(DownloadDialogTest, DeviceTypeNamesMapToTheirCodes) {
  // The lookup is case-sensitive: "arvo" gives 0, as do names it does not know.
  EXPECT_EQ(CDownloadProgressDialog::DeviceTypeOfName("Arvo"), 32004);
  EXPECT_EQ(CDownloadProgressDialog::DeviceTypeOfName("GENERIC"), 32007);
  EXPECT_EQ(CDownloadProgressDialog::DeviceTypeOfName("Brevalt Pressure Transmitter"), 32011);
  EXPECT_EQ(CDownloadProgressDialog::DeviceTypeOfName("arvo"), 0);
  EXPECT_EQ(CDownloadProgressDialog::DeviceTypeOfName("NULL"), 0);
  EXPECT_EQ(CDownloadProgressDialog::DeviceTypeOfName("?????"), 0);
}

}  // namespace
}  // namespace kivtest
