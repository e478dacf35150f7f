// Cancel in the Communication dialog, as a technician meets it: a document downloaded from
// its window into the transmitter behind the interface box (a Brevalt, from the maker
// template with the connected transmitter's sensor and limits and a new tag and upper range
// value; a FENWA 3000 meter, from its maker template with a new tag; an Elvix, from its maker
// template with a new tag and the first flow algorithm offered), with the change journal on.
// Cancel is pressed at a moment of the download, and "Are you sure you want to abort this
// operation?" stays open for a while on the fake clock (several gaps between the download's
// requests) before it is answered. While it is open nothing new goes out to the transmitter
// (a reply already awaited still comes); Yes then ends the download where it stands and one
// message says what the transmitter holds, and the journal holds exactly the Download entry
// of that outcome; No lets the download run on. A Yes given while a request still awaits its
// reply waits for it first, the status line saying so, so that a download whose last request
// went through is reported as completed. A transmitter that stops answering fails the
// download; once a request that writes had gone out, the failure says, as Yes then would,
// that the transmitter may hold part of the new configuration, and so does its journal entry.
// The Upload command's own dialog holds its requests
// in the same way (its sequence waits at its database-block requests too), and after its Yes
// nothing more goes out. Every way out of the question ends the hold.

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/journal.h"
#include "tests/app/live/sim_app_fixture.h"
#include "tests/sim/direct_interface.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"

namespace kivtest {
namespace {

constexpr const char* kAbortQuestion = "Are you sure you want to abort this operation?";
constexpr const char* kNothingWritten =
    "The download was cancelled before anything was written to the transmitter. The transmitter keeps its "
    "configuration.";
constexpr const char* kPartWritten =
    "The download was stopped after some of its requests had reached the transmitter. The transmitter may hold "
    "part of the new configuration: Upload it to see what it holds.";
constexpr const char* kAwaitingReply = "Waiting for the Transmitter...";
// The failure of a download whose transmitter stopped answering (20 empty reads of the box).
constexpr const char* kFailed =
    "Communication Error: Download Failed During the Download of the Database.\n"
    "Download Failed.  Error Code (106).";
// The value of the journal's Download entry when the transmitter may hold part of it.
const std::string kMayHoldPart = " | Transmitter may hold part of the new configuration";
// What a download stopped after a write names, in its message and in its journal entry: the
// values the transmitter took, those it was sent without confirming, those not sent, and that
// it did not confirm storing what it took.
// The FENWA 3000's template also holds a lower range limit other than the simulated meter's,
// which no request carries.
struct PartWritten {
  const char* written;
  const char* unconfirmed;
  const char* notSent;
  const char* notCarried = "";
  std::string Message() const {
    std::string text = kPartWritten;
    if (*written != '\0') text += std::string("\n\nWritten to the transmitter, which took them: ") + written + ".";
    if (*unconfirmed != '\0') {
      text += std::string("\n\nSent, but the transmitter did not confirm them, so it may or may not hold them: ") +
              unconfirmed + ".";
    }
    text += std::string("\n\nNot sent, so the transmitter keeps its own: ") + notSent + ".";
    if (*notCarried != '\0') {
      text += std::string("\n\n") + notCarried +
              " not sent: no request of the download carries them; the transmitter keeps its own, which differ from "
              "the document's.";
    }
    if (*written != '\0') {
      text += "\n\nThe transmitter did not confirm storing what it took in its non-volatile memory: those values may "
              "not survive a power loss.";
    }
    return text;
  }
  std::string Entry(const char* result) const {
    std::string text = std::string("Download Error (") + result + ")" + kMayHoldPart;
    if (*written != '\0') text += std::string("; Written: ") + written;
    if (*unconfirmed != '\0') text += std::string("; Sent, not confirmed, the transmitter may hold: ") + unconfirmed;
    text += std::string("; Not sent: ") + notSent;
    if (*notCarried != '\0')
      text += std::string("; Not sent, carried by no request, the transmitter's own differ: ") + notCarried;
    if (*written != '\0') text += "; Not stored in non-volatile memory";
    return text;
  }
};
constexpr const char* kBrevaltRange = "Lower Range Value, Upper Range Value, Span";
constexpr const char* kBrevaltAfterRange =
    "Damping, Conformity, Tag ID, Failsafe Lumac Mode, Tessel Mode, PV Type, Communication Mode, Meter Engineering "
    "Units";
// The range taken; the tag, which comes next, not sent or not confirmed.
const PartWritten kBrevaltRangeTaken{kBrevaltRange, "", kBrevaltAfterRange};
const PartWritten kBrevaltTagUnconfirmed{
    kBrevaltRange, "Tag ID",
    "Damping, Conformity, Failsafe Lumac Mode, Tessel Mode, PV Type, Communication Mode, Meter Engineering Units"};
const PartWritten kBrevaltRangeUnconfirmed{"", kBrevaltRange, kBrevaltAfterRange};
constexpr const char* kFenwaAfterDetector =
    "Units Mode, Specific Gravity, Failsafe Mode Selection: Output Pulse, Failsafe Mode Selection: Output Current, "
    "Flow Rate Display, Range Hysteresis, High Alarm 1 Limit, Low Alarm 1 Limit, Low Flow Cutoff Value, Low Flow "
    "Cutoff Enable, Pulse Engineering Units, Pulse Weight, Pulse Width, Pulse Dropout Percentage, Preset Value, "
    "Failsafe Lumac Mode, Tessel Mode, PV Type, Communication Mode";
// The meter took its tag, range, damping and function block; the detector block after them
// went unconfirmed.
const PartWritten kFenwaDetectorUnconfirmed{
    "Tag ID, Lower Range Value, Upper Range Value, Span, Damping, DOP Type, Card Type, Range Function, Totalizer "
    "Function, Digital Input Configuration, Digital Output Configuration",
    "Excitation Current, Number of Dummies, Sensor Type, Detector Diameter Size, Upper Range Limit",
    kFenwaAfterDetector, "Lower Range Limit"};
const std::string kFenwaAfterTag =
    std::string(
        "Lower Range Value, Upper Range Value, Span, Damping, DOP Type, Card Type, Range Function, Totalizer "
        "Function, Digital Input Configuration, Digital Output Configuration, Excitation Current, Sensor Type, "
        "Detector Diameter Size, Upper Range Limit, ") +
    kFenwaAfterDetector;
const PartWritten kFenwaTagTaken{"Tag ID", "", kFenwaAfterTag.c_str(), "Lower Range Limit"};
const std::string kFailedAfterRange = std::string(kFailed) + "\n\n" + kBrevaltTagUnconfirmed.Message();
const std::string kFailedAfterDetector = std::string(kFailed) + "\n\n" + kFenwaDetectorUnconfirmed.Message();
const std::string kBrevaltRangeTakenMessage = kBrevaltRangeTaken.Message();
const std::string kBrevaltRangeUnconfirmedMessage = kBrevaltRangeUnconfirmed.Message();
const std::string kFenwaTagTakenMessage = kFenwaTagTaken.Message();
constexpr const char* kAlreadyDone =
    "The download had already completed when it was cancelled. The transmitter holds the new configuration.";
// The maker templates of the Brevalt and the FENWA 3000 hold no scratch pad: a download that
// completes says that it was not sent, and its journal entry says the same.
constexpr const char* kScratchPadNotSent =
    "Database Written, except Scratch Pad, for which the document holds no value: the transmitter keeps its own.";
const std::string kAlreadyDoneButScratchPad =
    std::string("The download had already completed when it was cancelled.\n\n") + kScratchPadNotSent;
const std::string kDownloadOk = "Download OK | Not sent, the document holds no value for Scratch Pad: Scratch Pad";
// The FENWA 3000's template holds a lower range limit and SV units other than the simulated
// meter's, which no request of the download carries: the meter keeps its limit, and the SV
// units are the program's.
const std::string kFenwaLeftOut =
    std::string(kScratchPadNotSent) +
    "\n\nLower Range Limit not sent: no request of the download carries them; the transmitter keeps its own, which "
    "differ from the document's.\n\nSV Units not sent: the transmitter does not store these. This program shows "
    "the document's for the transmitter until the program is closed; an upload after that shows the program's "
    "defaults.";
const std::string kFenwaAlreadyDone = "The download had already completed when it was cancelled.\n\n" + kFenwaLeftOut;
const std::string kFenwaDownloadOk =
    kDownloadOk +
    "; Not sent, carried by no request, the transmitter's own differ: Lower Range Limit; Not sent, held by the program, "
    "not the transmitter: SV Units";

// Ticks of the dialog's 50 ms timer the question stays open: 25 s, several of the gaps the
// download keeps between its requests behind the analog box (and longer than the quiet time
// after its last request).
constexpr int kQuestionTicks = 500;

enum class Meter { kBrevalt, kFenwa, kElvix };
enum class Moment {
  kConfirmUpload,  // the upload that checks the device runs
  kDownloadStart,  // the download has started, nothing of it is on the line yet
  kReadBack,       // the magnetic-flow download's read-back (B0 23) is on the line
  // "Confirm device before download" off: the download's own read of a block whose values it
  // keeps as the transmitter holds them is on the line (the meter's contact block B0 27, after
  // its detector block; the Elvix's failsafe block B0 1A). Without the check no upload told
  // them, and the download reads them before its first write.
  kKeptBlockRead,
  // "Confirm device before download" off: the download's own read of the transmitter's
  // identification and range limits (its first block, 00) is on the line.
  kLimitsRead,
  kFirstWrite,     // the first request that writes is on the line
  kAfterDamping,   // the request after the damping (31) is on the line: the damping was answered
  kLastRequest,    // the download's last request (B1 0B, its end) is on the line
};
// kGoneThenYes: the transmitter stops answering at the moment, and Yes comes while the reply
// to the next request is awaited.
enum class Action { kCancelYes, kCancelNo, kTransmitterGone, kGoneThenYes };

struct CancelCase {
  const char* name;
  Meter meter;
  Moment moment;
  Action action;
  int endCode;
  // The message shown right after the question was answered (nullptr: none), or, when the
  // transmitter went and no question was asked, the one the download ended with.
  const char* outcome;
  // The journal's entries of the download (action and result, and the value when there is
  // one).
  std::vector<std::string> entries;
  // What the transmitter holds afterwards: the downloaded tag, and its range (image bytes
  // 9 to 14) changed.
  bool tagWritten;
  bool rangeWritten;
  // Ticks of the dialog's timer the question stays open; a short one is answered while the
  // request on the line still awaits its reply.
  int questionTicks = kQuestionTicks;
  // The longest the dialog may take from Yes to its end, on the fake clock.
  uint32_t abortAtMostMs = 0;
  // The document is given the scratch pad its maker template does not hold: its download
  // leaves nothing out.
  bool scratchPad = false;
};

std::ostream& operator<<(std::ostream& out, const CancelCase& c) { return out << c.name; }

bool IsRequest(const std::vector<uint8_t>& request, uint8_t command, uint8_t block) {
  return request.size() >= 2 && request[0] == command && request[1] == block;
}

class DownloadCancelSimTest : public SimAppTest {
 protected:
  // The application on the simulator with the meter behind the box (analog); the FENWA 3000
  // with the maker template's detector tube (no hardware question), the Elvix with its own
  // image.
  bool StartMeter(Meter meter) {
    if (meter == Meter::kBrevalt) return StartWith(1, 16);
    if (meter == Meter::kElvix) return StartWith(3);
    image = std::make_unique<DeviceImage>(4);
    image->SetByte(59, 0x20);  // QAX, 50 mm: the template's tube
    image->SetByte(60, 0x06);
    image->MatchBoxMode(InterfaceBox::Mode::Analog);
    flowMeter = std::make_unique<MagflowDevice>(*image);
    flowWrites = std::make_unique<MagflowImageWrites>(*image, *flowMeter);
    AttachBox([this](InterfaceBox& b) { flowWrites->Attach(b, &clock); });
    return StartWithTemplates();
  }

  CKivDoc* Document(Meter meter) {
    if (meter == Meter::kBrevalt) return BrevaltDocument();
    CKivDoc* document = OpenTemplate(meter == Meter::kFenwa ? "FENWA 3000" : "Elvix");
    if (document == nullptr) return nullptr;
    std::string tag = kTag;
    EXPECT_EQ(document->Device()->WriteParameterText(0, tag, 0, CTabCard::kCallerTag), 0);
    // The Elvix template sets no flow algorithm, and its download then leaves the algorithm
    // block out: the document takes the first algorithm and subtype offered.
    if (meter == Meter::kElvix) {
      for (uint16_t id : {kAlgorithmType, kSubtype}) {
        std::vector<std::string> texts;
        EXPECT_EQ(document->Device()->GetParameterChoiceTexts(id, texts), 0) << id;
        if (texts.empty()) continue;
        EXPECT_EQ(document->Device()->WriteParameterText(id, texts.front(), 0, CTabCard::kCallerTag), 0) << id;
        for (int i = 0; i < 4; ++i) document->PollDevice();
      }
    }
    for (int i = 0; i < 4; ++i) document->PollDevice();
    return document;
  }

  // The Brevalt document to download: the connected transmitter's sensor, units, limits and
  // meter hardware (it takes no download for other sensors, and keeps its own hardware), a
  // new tag and upper range value. The ONLINE window that gave them is closed again.
  CKivDoc* BrevaltDocument() {
    CKivDoc* online = Upload();
    if (online == nullptr) return nullptr;
    Run(20);  // the ONLINE window's device takes its values from the upload
    CKivDoc* document = OpenTemplate("Brevalt Pressure Transmitter");
    if (document == nullptr) return nullptr;
    for (uint16_t id : {21, 51, 26, 30, 136}) {
      std::string value;
      EXPECT_EQ(online->Device()->ReadParameterText(id, value, 0, CTabCard::kCallerTag), 0);
      EXPECT_EQ(document->Device()->WriteParameterText(id, value, 0, CTabCard::kCallerTag), 0) << id;
      for (int i = 0; i < 4; ++i) document->PollDevice();
    }
    std::string tag = kTag;
    std::string urv = "50";
    EXPECT_EQ(document->Device()->WriteParameterText(0, tag, 0, CTabCard::kCallerTag), 0);
    EXPECT_EQ(document->Device()->WriteParameterText(9, urv, 0, CTabCard::kCallerTag), 0);
    for (int i = 0; i < 4; ++i) document->PollDevice();
    EXPECT_TRUE(device_commands::CloseOnlineDocument(*app));
    QCoreApplication::processEvents();
    return document;
  }

  // The tag the transmitter holds (image bytes 1 to 8), blanks cut.
  std::string TransmitterTag() const {
    std::string tag;
    for (unsigned i = 1; i <= 8; ++i) tag += static_cast<char>(image->Byte(i));
    return tag.substr(0, tag.find_last_not_of(' ') + 1);
  }
  std::vector<uint8_t> TransmitterRange() const {
    std::vector<uint8_t> range;
    for (unsigned i = 9; i <= 14; ++i) range.push_back(image->Byte(i));
    return range;
  }

  // Opens the abort question of the dialog and keeps it open for kQuestionTicks of the
  // dialog's timer (and the main timer's), then answers it. Records the transmitter's
  // requests when it opened and when it was answered, and whether the link still awaited a
  // reply then.
  void CancelAndHold(CCommProgressDialog& dialog, int answer, int ticks = kQuestionTicks) {
    script->answers = {answer};
    // The status lines the dialog shows from the answer on (each looked at whenever events
    // are handled, as a paint would show it).
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [this, &dialog] {
      const std::string status = dialog.StatusText().toStdString();
      if (question.statusesAfterAnswer.empty() || question.statusesAfterAnswer.back() != status) {
        question.statusesAfterAnswer.push_back(status);
      }
    });
    script->whileOpen = [this, &dialog, ticks, &watch](const kiv::MessageService::ShownMessage& shown) {
      if (shown.text != QLatin1String(kAbortQuestion) || question.opened) return;
      question.opened = true;
      question.requestsAtOpen = box.TransmitterRequests().size();
      for (int tick = 0; tick < ticks; ++tick) DialogTick(dialog, tick);
      question.requestsAtAnswer = box.TransmitterRequests().size();
      const short state = app->Link()->TransactionState();
      question.awaitingAtAnswer = state == 2 || state == 3;
      question.heldAtAnswer = app->Link()->RequestsHeld();
      question.answeredAtMs = clock.Milliseconds();
      watch.start();
    };
    question.messagesBefore = script->messages.size();
    dialog.OnCancel();
    watch.stop();
    question.handledAtMs = clock.Milliseconds();
    script->whileOpen = nullptr;
  }

  // The frames the transmitter was sent: behind the box, or behind the direct interface
  // (its probes are not the transmitter's).
  size_t TransmitterFrames() const {
    if (!velmor) return box.TransmitterRequests().size();
    const auto frames = velmor->Frames();
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(),
                                             [](const auto& frame) { return frame != DirectInterface::kProbe; }));
  }

  // The messages shown after the abort question, in order.
  std::vector<std::string> MessagesAfterQuestion() const {
    std::vector<std::string> texts;
    const auto all = script->MessageTexts();
    for (size_t i = question.messagesBefore + 1; i < all.size(); ++i) texts.push_back(all[i].toStdString());
    return texts;
  }

  struct Question {
    bool opened = false;
    size_t messagesBefore = 0;
    size_t requestsAtOpen = 0;
    size_t requestsAtAnswer = 0;
    bool awaitingAtAnswer = false;
    bool heldAtAnswer = false;
    // The fake clock when the question was answered and when the answer had been handled.
    uint64_t answeredAtMs = 0;
    uint64_t handledAtMs = 0;
    // The status lines shown while the answer was handled.
    std::vector<std::string> statusesAfterAnswer;
  } question;

  std::unique_ptr<MagflowDevice> flowMeter;
  std::unique_ptr<MagflowImageWrites> flowWrites;

  static constexpr const char* kTag = "TT-750";
  static constexpr uint16_t kScratchPad = 34;
  static constexpr uint16_t kAlgorithmType = 103;
  static constexpr uint16_t kSubtype = 104;
};

class DownloadCancelTest : public DownloadCancelSimTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DownloadCancelTest, StopsWhereItStandsAndSaysWhatTheTransmitterHolds) {
  const CancelCase& c = GetParam();
  ASSERT_TRUE(StartMeter(c.meter));
  CKivDoc* document = Document(c.meter);
  ASSERT_NE(document, nullptr);
  if (c.scratchPad) {
    std::string pad = "PAD";
    ASSERT_EQ(document->Device()->WriteParameterText(kScratchPad, pad, 0, CTabCard::kCallerTag), 0);
    for (int i = 0; i < 4; ++i) document->PollDevice();
  }
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
  const std::vector<uint8_t> rangeBefore = TransmitterRange();
  if (c.moment == Moment::kKeptBlockRead || c.moment == Moment::kLimitsRead) app->settings.downloadConfirm = 0;
  box.ClearRecord();

  int endCode = -1;
  bool acted = false;
  bool gone = false;  // the transmitter stopped answering
  script->steps.push_back([&](QDialog& shown) {
    auto& dialog = dynamic_cast<CDownloadProgressDialog&>(shown);
    size_t downloadStart = SIZE_MAX;  // the requests before the download's first
    for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) {
      if (gone && !question.opened && app->Link()->TransactionState() == 2) {
        CancelAndHold(dialog, mb::kIdYes, c.questionTicks);
        if (dialog.Ended()) break;
      }
      if (!acted) {
        const auto requests = box.TransmitterRequests();
        if (downloadStart == SIZE_MAX && dialog.Phase() == CDownloadProgressDialog::kPhaseDownload) {
          downloadStart = requests.size();
        }
        const bool downloading = downloadStart != SIZE_MAX;
        const bool sent = downloading && requests.size() > downloadStart;
        bool now = false;
        switch (c.moment) {
          case Moment::kConfirmUpload: now = dialog.Phase() == CDownloadProgressDialog::kPhaseUpload; break;
          case Moment::kDownloadStart: now = downloading && !sent; break;
          case Moment::kReadBack: now = sent && IsRequest(requests.back(), 0xB0, 0x23); break;
          case Moment::kKeptBlockRead:
            now = sent && IsRequest(requests.back(), 0xB0, c.meter == Meter::kElvix ? 0x1A : 0x27);
            break;
          case Moment::kLimitsRead: now = sent && requests.back() == std::vector<uint8_t>{0x00}; break;
          case Moment::kFirstWrite: now = std::any_of(requests.begin(), requests.end(), IsWriteRequest); break;
          case Moment::kAfterDamping:
            now = sent && requests.size() >= 2 && !requests[requests.size() - 2].empty() &&
                  requests[requests.size() - 2][0] == 0x31;
            break;
          case Moment::kLastRequest: now = sent && IsRequest(requests.back(), 0xB1, 0x0B); break;
        }
        if (now) {
          acted = true;
          if (c.action == Action::kTransmitterGone) {
            box.Silent(true);
          } else if (c.action == Action::kGoneThenYes) {
            box.Silent(true);
            gone = true;
          } else {
            CancelAndHold(dialog, c.action == Action::kCancelYes ? mb::kIdYes : mb::kIdNo, c.questionTicks);
            if (dialog.Ended()) break;
          }
        }
      }
      DialogTick(dialog, tick);
    }
    EXPECT_TRUE(dialog.Ended());
    endCode = dialog.EndCode();
  });
  // Yes to the download question, OK to the loop question of the analog box.
  script->answers = {mb::kIdYes, mb::kIdOk};
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  ASSERT_TRUE(acted) << Shown();
  EXPECT_EQ(endCode, c.endCode) << Shown();
  box.Silent(false);
  Run(10);

  if (c.action != Action::kTransmitterGone) {
    ASSERT_TRUE(question.opened) << Shown();
    // Nothing new went out while the question was open, and a reply already awaited came
    // (a short question was answered before it came).
    EXPECT_EQ(question.requestsAtAnswer, question.requestsAtOpen);
    EXPECT_EQ(question.awaitingAtAnswer, c.questionTicks < kQuestionTicks);
    EXPECT_TRUE(question.heldAtAnswer);
    // The hold ended with the question.
    EXPECT_FALSE(app->Link()->RequestsHeld());
    if (c.abortAtMostMs != 0) EXPECT_LE(question.handledAtMs - question.answeredAtMs, c.abortAtMostMs);
    const std::vector<std::string> outcome = c.outcome ? std::vector<std::string>{c.outcome}
                                                       : std::vector<std::string>{};
    EXPECT_EQ(MessagesAfterQuestion(), outcome);
    // Yes ends the download with nothing more sent.
    if (c.action != Action::kCancelNo) {
      EXPECT_EQ(box.TransmitterRequests().size(), question.requestsAtOpen);
    }
    // Yes while a reply is awaited: the status line says that the dialog waits for the
    // transmitter, for as long as it waits; otherwise it keeps the step it stood at.
    if (c.action != Action::kCancelNo && question.awaitingAtAnswer) {
      EXPECT_NE(std::find(question.statusesAfterAnswer.begin(), question.statusesAfterAnswer.end(), kAwaitingReply),
                question.statusesAfterAnswer.end())
          << ::testing::PrintToString(question.statusesAfterAnswer);
    } else {
      EXPECT_EQ(std::find(question.statusesAfterAnswer.begin(), question.statusesAfterAnswer.end(), kAwaitingReply),
                question.statusesAfterAnswer.end())
          << ::testing::PrintToString(question.statusesAfterAnswer);
    }
  } else {
    const auto shown = script->MessageTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().toStdString(), c.outcome);
  }
  std::vector<std::string> entries;
  for (uint32_t i = entriesBefore; i < journal->GetCount(); ++i) {
    const CCJournalEntry* entry = journal->GetEntry(i);
    entries.push_back(entry->m_strAction + " " + entry->m_strResult +
                      (entry->m_strValue.empty() ? "" : " | " + entry->m_strValue));
    EXPECT_EQ(entry->m_strUser, "Tech");
  }
  EXPECT_EQ(entries, c.entries);
  EXPECT_EQ(TransmitterTag() == kTag, c.tagWritten) << TransmitterTag();
  EXPECT_EQ(TransmitterRange() != rangeBefore, c.rangeWritten);
}

// The upload that checks the device is journaled when it has read the device.
const std::vector<CancelCase> kCases = {
    // The download had started, but nothing of it was on the line yet.
    {"BrevaltCancelYesBeforeTheFirstWrite", Meter::kBrevalt, Moment::kDownloadStart, Action::kCancelYes,
     dlg::kIdCancel, kNothingWritten, {"Upload OK"}, false, false},
    // The range reached the transmitter, the tag that comes next did not: the journal says
    // the download failed, with the code of an aborted operation, and what it may have left.
    {"BrevaltCancelYesAfterTheFirstWrite", Meter::kBrevalt, Moment::kFirstWrite, Action::kCancelYes,
     dlg::kIdCancel, kBrevaltRangeTakenMessage.c_str(), {"Upload OK", kBrevaltRangeTaken.Entry("100")}, false, true},
    // The last reply came while the question was open: the download is complete.
    {"BrevaltCancelYesAfterTheLastRequest", Meter::kBrevalt, Moment::kLastRequest, Action::kCancelYes, dlg::kIdOk,
     kAlreadyDone, {"Upload OK", "Download OK"}, true, true, kQuestionTicks, 0, true},
    // The same with the template's document as it is: the scratch pad was not sent.
    {"BrevaltCancelYesAfterTheLastRequestLeavingOut", Meter::kBrevalt, Moment::kLastRequest, Action::kCancelYes,
     dlg::kIdOk, kAlreadyDoneButScratchPad.c_str(), {"Upload OK", kDownloadOk}, true, true},
    {"BrevaltCancelNoDownloadsOn", Meter::kBrevalt, Moment::kFirstWrite, Action::kCancelNo, dlg::kIdOk,
     kScratchPadNotSent, {"Upload OK", kDownloadOk}, true, true},
    // Nothing was read or written: nothing to journal.
    {"BrevaltCancelYesDuringTheConfirmUpload", Meter::kBrevalt, Moment::kConfirmUpload, Action::kCancelYes,
     dlg::kIdCancel, kNothingWritten, {}, false, false},
    // The transmitter stops answering once it has taken the range: the download fails with
    // the link's code (20 empty reads of the box during a download), and says, as its journal
    // entry does, that the transmitter may hold part of the document.
    {"BrevaltGoneWhileWriting", Meter::kBrevalt, Moment::kFirstWrite, Action::kTransmitterGone, dlg::kIdCancel,
     kFailedAfterRange.c_str(), {"Upload OK", kBrevaltTagUnconfirmed.Entry("106")}, false, true},
    // The meter stops answering once it has taken the tag, the range and the damping.
    {"FenwaGoneAfterTheDamping", Meter::kFenwa, Moment::kAfterDamping, Action::kTransmitterGone, dlg::kIdCancel,
     kFailedAfterDetector.c_str(), {"Upload OK", kFenwaDetectorUnconfirmed.Entry("106")}, true, true},
    // The meter stops answering as the download starts: it fails at the read-back, and wrote
    // nothing.
    {"FenwaGoneAtTheReadBack", Meter::kFenwa, Moment::kDownloadStart, Action::kTransmitterGone, dlg::kIdCancel, kFailed,
     {"Upload OK", "Download Error (106)"}, false, false},
    // The read-back changes nothing in the meter: no failed download.
    {"FenwaCancelYesDuringTheReadBack", Meter::kFenwa, Moment::kReadBack, Action::kCancelYes, dlg::kIdCancel,
     kNothingWritten, {"Upload OK"}, false, false},
    // Without the device check: the reads of the blocks the download keeps values from change
    // nothing either, and nothing was uploaded.
    {"FenwaCancelYesDuringTheKeptBlockRead", Meter::kFenwa, Moment::kKeptBlockRead, Action::kCancelYes,
     dlg::kIdCancel, kNothingWritten, {}, false, false},
    {"ElvixCancelYesDuringTheKeptBlockRead", Meter::kElvix, Moment::kKeptBlockRead, Action::kCancelYes,
     dlg::kIdCancel, kNothingWritten, {}, false, false},
    {"ElvixCancelYesDuringTheLimitsRead", Meter::kElvix, Moment::kLimitsRead, Action::kCancelYes, dlg::kIdCancel,
     kNothingWritten, {}, false, false},
    // The meter's first write is its tag; its range comes next and does not arrive.
    {"FenwaCancelYesAfterTheFirstWrite", Meter::kFenwa, Moment::kFirstWrite, Action::kCancelYes, dlg::kIdCancel,
     kFenwaTagTakenMessage.c_str(), {"Upload OK", kFenwaTagTaken.Entry("100")}, true, false},
    {"FenwaCancelNoDownloadsOn", Meter::kFenwa, Moment::kFirstWrite, Action::kCancelNo, dlg::kIdOk,
     kFenwaLeftOut.c_str(), {"Upload OK", kFenwaDownloadOk}, true, true},
    // Yes while the last request's reply is still on its way: the dialog waits for it (and
    // for what the download makes of it, sending nothing), and the download completed.
    {"BrevaltCancelYesWhileTheLastReplyIsAwaited", Meter::kBrevalt, Moment::kLastRequest, Action::kCancelYes,
     dlg::kIdOk, kAlreadyDoneButScratchPad.c_str(), {"Upload OK", kDownloadOk}, true, true, 0,
     CCommProgressDialog::kAbortWaitMs},
    {"FenwaCancelYesWhileTheLastReplyIsAwaited", Meter::kFenwa, Moment::kLastRequest, Action::kCancelYes,
     dlg::kIdOk, kFenwaAlreadyDone.c_str(), {"Upload OK", kFenwaDownloadOk}, true, true, 0,
     CCommProgressDialog::kAbortWaitMs},
    // Yes while a reply that never comes is awaited: the wait ends with the link's time-out,
    // and the download is in the journal as it failed.
    {"BrevaltCancelYesWhileTheTransmitterIsGone", Meter::kBrevalt, Moment::kDownloadStart, Action::kGoneThenYes,
     dlg::kIdCancel, kBrevaltRangeUnconfirmedMessage.c_str(), {"Upload OK", kBrevaltRangeUnconfirmed.Entry("106")},
     false, false, 0, 6000},
    // Yes while the first write's reply is on its way: the reply is waited for, then the
    // download stands at its next request, which never goes out; the wait ends there, not
    // at its bound.
    {"BrevaltCancelYesWhileTheFirstWriteReplyIsAwaited", Meter::kBrevalt, Moment::kFirstWrite, Action::kCancelYes,
     dlg::kIdCancel, kBrevaltRangeTakenMessage.c_str(), {"Upload OK", kBrevaltRangeTaken.Entry("100")}, false, true,
     0, 4000},
};

INSTANTIATE_TEST_SUITE_P(Cases, DownloadCancelTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// A document value the meter's download cannot send (an excitation current the document does
// not know) stops it after its read-back, before its first write: the failure names the value
// and says that nothing was written, without "Communication Error" (nothing failed on the
// line); the journal entry says the same, and nothing of a transmitter holding part of the
// document.
TEST_F(DownloadCancelSimTest, RefusedBeforeTheFirstWriteSaysNothingOfAPartWritten) {
  ASSERT_TRUE(StartMeter(Meter::kFenwa));
  CKivDoc* document = Document(Meter::kFenwa);
  ASSERT_NE(document, nullptr);
  CParameter* excitation = document->Device()->GetParameter(493);
  ASSERT_NE(excitation, nullptr);
  excitation->SetNumberEx(PARM_NO_VALUE, 3);
  excitation->ResetValue();
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
  box.ClearRecord();
  script->steps.push_back(DriveStep());
  // Yes to the download question, OK to the loop question of the analog box.
  script->answers = {mb::kIdYes, mb::kIdOk};
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  const auto shown = script->MessageTexts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().toStdString(),
            "The download stopped before writing anything to the transmitter: the document holds no value for "
            "Excitation Current, which the download must send.  Error Code (111).");
  const auto requests = box.TransmitterRequests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) { return IsRequest(r, 0xB0, 0x23); }));
  EXPECT_FALSE(std::any_of(requests.begin(), requests.end(), IsWriteRequest));
  std::vector<std::string> entries;
  for (uint32_t i = entriesBefore; i < journal->GetCount(); ++i) {
    const CCJournalEntry* entry = journal->GetEntry(i);
    entries.push_back(entry->m_strAction + " " + entry->m_strResult + " | " + entry->m_strValue);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{
                         "Upload OK | ",
                         "Download Error (111) | Nothing written: the document holds no value for Excitation Current"}));
}

// The Upload command's dialog: while its question is open the upload sequence sends nothing
// more; No lets it read the whole database, and the ONLINE window opens.
TEST_F(DownloadCancelSimTest, UploadSendsNothingWhileTheQuestionIsOpen) {
  ASSERT_TRUE(StartWith(1, 16));
  box.ClearRecord();
  bool acted = false;
  script->steps.push_back([&](QDialog& shown) {
    auto& dialog = dynamic_cast<CCommProgressDialog&>(shown);
    for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) {
      if (!acted && box.TransmitterRequests().size() >= 2) {
        acted = true;
        CancelAndHold(dialog, mb::kIdNo);
        script->answers = {mb::kIdOk};  // the loop question of the analog box
      }
      DialogTick(dialog, tick);
    }
    EXPECT_TRUE(dialog.Ended());
  });
  script->answers = {mb::kIdOk};
  app->OnCommand(device_commands::kCmdUpload);
  ASSERT_TRUE(acted) << Shown();
  ASSERT_TRUE(question.opened);
  EXPECT_EQ(question.requestsAtAnswer, question.requestsAtOpen);
  EXPECT_FALSE(question.awaitingAtAnswer);
  EXPECT_GT(box.TransmitterRequests().size(), question.requestsAtAnswer);
  EXPECT_NE(OnlineDocument(), nullptr) << Shown();
}

// The Upload command's dialog, Cancel pressed while the link's upload sequence stands at a
// moment of its own: at its first or its second database-block request (each waits there
// for the analog box's send gap, and then for the hold), or among the item reads. While the
// question is open the sequence sends nothing. No: it goes on from where it stood and the
// ONLINE window opens. Yes: nothing more goes out to the transmitter, the sequence is back
// at rest, and the next Upload reads the device whole.
struct UploadCancelCase {
  const char* name;
  // The sequence step the question opens at; 0: a step of the item reads.
  short atStep;
  int answer;
};

std::ostream& operator<<(std::ostream& out, const UploadCancelCase& c) { return out << c.name; }

class UploadCancelTest : public DownloadCancelSimTest, public ::testing::WithParamInterface<UploadCancelCase> {};

TEST_P(UploadCancelTest, TheSequenceWaitsAtItsStepAndYesStopsIt) {
  const UploadCancelCase& c = GetParam();
  ASSERT_TRUE(StartWith(1, 16));
  CCommObj* link = app->Link();
  box.ClearRecord();
  bool acted = false;
  short stepAtAnswer = -1;
  script->steps.push_back([&](QDialog& shown) {
    auto& dialog = dynamic_cast<CCommProgressDialog&>(shown);
    for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) {
      const short step = link->SequenceStep();
      // The kind-1 item reads: steps 710 and 711, then 6 to 23 (700 to 706 are the box's
      // own steps before the database blocks).
      const bool itemRead = (step >= 6 && step < 700) || step == 710 || step == 711;
      const bool now = c.atStep != 0 ? step == c.atStep : itemRead;
      if (!acted && now) {
        acted = true;
        script->whileOpen = nullptr;
        CancelAndHold(dialog, c.answer);
        script->answers = {mb::kIdOk};  // the loop question of the analog box
        if (dialog.Ended()) break;
      }
      if (acted && stepAtAnswer < 0) stepAtAnswer = link->SequenceStep();
      DialogTick(dialog, tick);
    }
    EXPECT_TRUE(dialog.Ended());
  });
  script->answers = {mb::kIdOk};
  app->OnCommand(device_commands::kCmdUpload);
  ASSERT_TRUE(acted) << Shown();
  ASSERT_TRUE(question.opened);
  EXPECT_EQ(question.requestsAtAnswer, question.requestsAtOpen);
  EXPECT_TRUE(question.heldAtAnswer);
  EXPECT_FALSE(link->RequestsHeld());
  if (c.answer == mb::kIdNo) {
    // The sequence stood at its step through the question, then read the device whole.
    if (c.atStep != 0) EXPECT_EQ(stepAtAnswer, c.atStep);
    EXPECT_GT(box.TransmitterRequests().size(), question.requestsAtAnswer);
    EXPECT_NE(OnlineDocument(), nullptr) << Shown();
    return;
  }
  EXPECT_EQ(OnlineDocument(), nullptr);
  // Sixteen seconds of the main timer: nothing more reaches the transmitter.
  Run(100);
  EXPECT_EQ(box.TransmitterRequests().size(), question.requestsAtOpen);
  EXPECT_EQ(link->SequenceStep(), 0);
  // The link is as before the upload: the next one reads the device.
  EXPECT_NE(Upload(), nullptr);
}

const std::vector<UploadCancelCase> kUploadCases = {
    {"NoAtTheFirstDatabaseBlock", 2, mb::kIdNo},
    {"NoAtTheSecondDatabaseBlock", 4, mb::kIdNo},
    {"NoDuringTheItemReads", 0, mb::kIdNo},
    {"YesAtTheFirstDatabaseBlock", 2, mb::kIdYes},
    {"YesAtTheSecondDatabaseBlock", 4, mb::kIdYes},
    {"YesDuringTheItemReads", 0, mb::kIdYes},
};

INSTANTIATE_TEST_SUITE_P(Cases, UploadCancelTest, ::testing::ValuesIn(kUploadCases),
                         [](const ::testing::TestParamInfo<UploadCancelCase>& info) {
                           return std::string(info.param.name);
                         });

// Every way out of the abort question ends the link's hold: the answer, the dialog destroyed
// while its question is open, and a port change (the Options command opening the port
// again) while it is open, whether the port then holds the box or the direct interface. The
// Upload dialog on the Brevalt behind the box (or the Velmor behind the direct interface),
// Cancel pressed once the upload sequence has sent its first requests. Afterwards the link
// holds nothing (a later hold is counted from nothing), and the next Upload reads the device.
enum class WayOut { kYes, kNo, kDialogDestroyed, kPortChange };

struct WayOutCase {
  const char* name;
  WayOut way;
  bool direct = false;  // the Velmor behind the direct interface
};

std::ostream& operator<<(std::ostream& out, const WayOutCase& c) { return out << c.name; }

class QuestionWayOutTest : public DownloadCancelSimTest, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(QuestionWayOutTest, TheHoldEndsWithTheQuestion) {
  const WayOutCase& c = GetParam();
  ASSERT_TRUE(c.direct ? StartWith(7) : StartWith(1, 16));
  CCommObj* link = app->Link();
  ASSERT_EQ(link->IsDirectConnected(), c.direct);
  ASSERT_TRUE(device_commands::RenewIdentificationDevice(*app));
  // On the heap: one way out destroys it.
  auto* dialog = new CUploadProgressDialog(app->IdentificationDevice(), app->MainFrame());
  const QPointer<CCommProgressDialog> alive(dialog);
  device_commands::ApplicationSink().SetDialog(dialog);
  box.ClearRecord();
  bool heldWhileOpen = false;
  bool heldAfterWayOut = true;
  script->steps.push_back([&](QDialog&) {
    for (int tick = 0; tick < 40000 && alive && !dialog->Ended(); ++tick) {
      if (!question.opened && TransmitterFrames() >= 2) {
        script->answers = {c.way == WayOut::kYes ? mb::kIdYes : mb::kIdNo};
        script->whileOpen = [&](const kiv::MessageService::ShownMessage& shown) {
          if (shown.text != QLatin1String(kAbortQuestion) || question.opened) return;
          question.opened = true;
          for (int t = 0; t < 20; ++t) DialogTick(*dialog, t);
          heldWhileOpen = link->RequestsHeld();
          if (c.way == WayOut::kDialogDestroyed) delete dialog;
          if (c.way == WayOut::kPortChange) app->ReopenPort();
          heldAfterWayOut = link->RequestsHeld();
        };
        dialog->OnCancel();
        script->whileOpen = nullptr;
        script->answers = {mb::kIdOk};  // the loop question of the analog box
        if (!alive) break;
        if (c.way != WayOut::kPortChange) heldAfterWayOut = link->RequestsHeld();
      }
      DialogTick(*dialog, tick);
    }
  });
  dialog->DoModal();
  device_commands::ApplicationSink().Clear();
  delete alive.data();
  app->SetIdentificationDevice(nullptr);
  ASSERT_TRUE(question.opened) << Shown();
  EXPECT_TRUE(heldWhileOpen);
  EXPECT_FALSE(heldAfterWayOut);
  EXPECT_FALSE(link->RequestsHeld());
  {
    // A hold taken now holds, and ends with its holder: no earlier holder took it back or
    // left it standing.
    const CCommObj::RequestHold hold(*link);
    EXPECT_TRUE(link->RequestsHeld());
  }
  EXPECT_FALSE(link->RequestsHeld());
  EXPECT_NE(Upload(), nullptr);
}

const std::vector<WayOutCase> kWayOutCases = {
    {"AnsweredYes", WayOut::kYes},
    {"AnsweredNo", WayOut::kNo},
    {"DialogDestroyed", WayOut::kDialogDestroyed},
    {"PortChange", WayOut::kPortChange},
    {"PortChangeOnTheDirectInterface", WayOut::kPortChange, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuestionWayOutTest, ::testing::ValuesIn(kWayOutCases),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
