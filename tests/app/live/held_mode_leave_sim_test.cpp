// Backing out of a card that left the transmitter holding something, downloading into it
// meanwhile and closing its window, as a technician meets it on the simulator: the
// transmitter uploaded into the ONLINE window; on the multivariable transmitter's input
// calibration card a simulated input written (the PV now in input mode) or on its output
// card the loop set to 50 %, on a magnetic flow meter's DIDO Check card the digital output
// forced (Set), on the pressure transmitter's output calibration card the loop set to 4 mA.
// Cancel on the card says what is still held and offers to release it (Yes writes the clear
// command the card's own Clear button writes, No leaves it); a download of a document into
// the transmitter says it too and offers to clear it first (Yes clears, then downloads; No
// downloads with it held; Cancel downloads nothing and keeps the window; a clear that fails
// stops the download); every command that closes the window asks about a forced contact as
// about a held loop (No keeps the window). Nothing is asked when nothing is held. Time is
// the fake clock; message boxes and the Options sheet are scripted, the communication
// dialogs run on their timers.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "cards/calibration_pages.h"
#include "cards/magflow_calibration_cards.h"
#include "tests/app/live/sim_app_fixture.h"
#include "tests/app/live/two_ports_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kEnterInputMode = "Are you sure you want to place the transmitter in Input Mode ?";
constexpr const char* kClearInputOnCancel =
    "The transmitter is still in input mode.  Do you want to clear input mode now?";
constexpr const char* kClearDigitalOnCancel =
    "The transmitter is still in digital output mode.  Do you want to clear digital output mode now?";
constexpr const char* kCloseOnline =
    "This operation will force the ONLINE window to close.  Are you sure you want to do this?";
constexpr const char* kConfirmDownload = "Are you sure you want to download this device?";

using Bytes = std::vector<uint8_t>;

void Click(CTabCard* card, unsigned button) {
  if (auto* pushed = kiv::DialogTemplate::Find<QPushButton>(card, button)) pushed->click();
}

class HeldModeTest : public SimAppTest {
 protected:
  void Cancel(CKivDoc* online) { dynamic_cast<CTabSheet*>(SheetOf(online))->Button(CTabSheet::kCmdCancel)->click(); }

  // The transmitter requests sent since the record was last cleared that start with prefix.
  size_t Sent(const Bytes& prefix) const {
    size_t count = 0;
    for (const Bytes& request : box.TransmitterRequests()) {
      count += request.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), request.begin());
    }
    return count;
  }

  // Upload from the Device menu while the ONLINE window is open: the window is uploaded
  // again in place, its sheet made anew.
  void UploadAgain() {
    script->answers = {mb::kIdYes, mb::kIdOk};
    script->steps.push_back(DriveStep());
    app->OnCommand(device_commands::kCmdUpload);
    Run(20);
  }
};

// ---------------------------------------------------------------------------------------
// The multivariable transmitter's input calibration cards

struct InputCase {
  const char* name;
  const char* cardClass;
  int pv;
  Bytes clearInput;  // the transmitter request of the card's Clear Input
  bool inInputMode;  // Write Input pressed before Cancel
  bool uploadAgain;  // the window uploaded again (its cards made anew) before Cancel
  int answer;        // to the question Cancel asks
};

std::ostream& operator<<(std::ostream& out, const InputCase& c) { return out << c.name; }

class CancelInInputModeTest : public HeldModeTest, public ::testing::WithParamInterface<InputCase> {
 protected:
  // What the transmitter's own status says (its detail status flags 36-39, image byte 39).
  bool TransmitterInInputMode(int pv) const { return (image->Byte(39) & (0x10 << (pv - 1))) != 0; }
};

TEST_P(CancelInInputModeTest, CancelSaysSoAndYesClearsTheInput) {
  const InputCase& c = GetParam();
  ASSERT_TRUE(StartWith(3));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = TurnToCard(online, c.cardClass);
  ASSERT_NE(card, nullptr);
  if (c.inInputMode) {
    auto* edit = kiv::DialogTemplate::Find<QLineEdit>(card, CBaseCalibrationPage::kSetInputEdit);
    ASSERT_NE(edit, nullptr);
    edit->setText("5");
    script->answers = {mb::kIdYes};
    Click(card, CBaseCalibrationPage::kWriteInputButton);
    Run(40);
    ASSERT_EQ(script->MessageTexts(), (std::vector<QString>{kEnterInputMode})) << Shown();
    Run(200);
    ASSERT_TRUE(app->Link()->IsInputMode(c.pv)) << Shown();
    ASSERT_TRUE(TransmitterInInputMode(c.pv));
  }
  if (c.uploadAgain) {
    script->messages.clear();
    UploadAgain();
    ASSERT_EQ(script->MessageTexts(), (std::vector<QString>{kCloseOnline})) << Shown();
    ASSERT_EQ(OnlineDocument(), online);
    // The card made anew shows the mode the transmitter reports, and asks nothing yet.
    card = TurnToCard(online, c.cardClass);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(ControlText(card, CBaseCalibrationPage::kModeText), "Input Mode");
    EXPECT_EQ(script->MessageTexts(), (std::vector<QString>{kCloseOnline})) << Shown();
  }
  script->messages.clear();
  box.ClearRecord();

  script->answers = {c.answer};
  Cancel(online);
  Run(40);

  if (!c.inInputMode) {
    EXPECT_TRUE(script->messages.empty()) << Shown();
    EXPECT_EQ(Sent(c.clearInput), 0u);
    return;
  }
  ASSERT_EQ(script->MessageTexts(), (std::vector<QString>{kClearInputOnCancel})) << Shown();
  EXPECT_EQ(script->messages[0].style, mb::kYesNo | mb::kIconQuestion);
  EXPECT_EQ(script->messages[0].helpId, 31241u);
  if (c.answer == mb::kIdYes) {
    EXPECT_EQ(Sent(c.clearInput), 1u);
    EXPECT_FALSE(app->Link()->IsInputMode(c.pv));
    EXPECT_EQ(ControlText(card, CBaseCalibrationPage::kModeText), "Normal Mode");
    EXPECT_FALSE(TransmitterInInputMode(c.pv));
  } else {
    EXPECT_EQ(Sent(c.clearInput), 0u);
    EXPECT_TRUE(app->Link()->IsInputMode(c.pv));
    EXPECT_TRUE(TransmitterInInputMode(c.pv));
    EXPECT_EQ(ControlText(card, CBaseCalibrationPage::kModeText), "Input Mode");
  }
  // The window stays the transmitter's, on its card.
  EXPECT_EQ(OnlineDocument(), online);
  EXPECT_EQ(dynamic_cast<CTabSheet*>(SheetOf(online))->GetActivePage(), card);
}

const InputCase kInputCases[] = {
    {"DpYesClears", "CElvixCalibration1Page", 1, {0x77}, true, false, mb::kIdYes},
    {"DpNoKeepsTheInput", "CElvixCalibration1Page", 1, {0x77}, true, false, mb::kIdNo},
    {"DpInNormalModeAsksNothing", "CElvixCalibration1Page", 1, {0x77}, false, false, mb::kIdYes},
    {"FlowYesClears", "CElvixCalibration4Page", 4, {0xF7, 0x1F}, true, false, mb::kIdYes},
    {"FlowNoKeepsTheInput", "CElvixCalibration4Page", 4, {0xF7, 0x1F}, true, false, mb::kIdNo},
    {"UploadedAgainYesClears", "CElvixCalibration1Page", 1, {0x77}, true, true, mb::kIdYes},
};

INSTANTIATE_TEST_SUITE_P(Cards, CancelInInputModeTest, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The magnetic flow meters' DIDO Check cards

struct DigitalCase {
  const char* name;
  int kind;  // 4: the FENWA 3000; 5: the FENWA Plus
  const char* cardClass;
  bool forced;       // Set pressed before Cancel
  bool statusReads;  // the window's status reads run after Set (else Cancel follows its reply)
  bool uploadAgain;  // the window uploaded again before Cancel: the meter's status says it
  int answer;        // to the question Cancel asks
};

std::ostream& operator<<(std::ostream& out, const DigitalCase& c) { return out << c.name; }

class CancelInDigitalOutputModeTest : public HeldModeTest, public ::testing::WithParamInterface<DigitalCase> {
 protected:
  // What the meter's own status says (its detail status flag 10, image byte 23).
  bool MeterForcesItsOutput() const { return (image->Byte(23) & 0x04) != 0; }
};

const Bytes kSetDigitalOutput = {0xB6, 0x21};
const Bytes kClearDigitalOutput = {0xB7, 0x21};

TEST_P(CancelInDigitalOutputModeTest, CancelSaysSoAndYesReleasesTheContact) {
  const DigitalCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = TurnToCard(online, c.cardClass);
  ASSERT_NE(card, nullptr);
  if (c.forced) {
    box.ClearRecord();
    Click(card, CBaseDigCheckPage::kSet);
    auto* sheet = dynamic_cast<CTabSheet*>(SheetOf(online));
    for (int i = 0; i < 40 && (i == 0 || sheet->WaitCount() > 0); ++i) Run(1);
    ASSERT_EQ(sheet->WaitCount(), 0);
    ASSERT_EQ(Sent(kSetDigitalOutput), 1u) << Shown();
    if (c.statusReads) Run(200);
    ASSERT_TRUE(app->Link()->IsDigitalOutputMode()) << Shown();
    ASSERT_TRUE(MeterForcesItsOutput());
  }
  if (c.uploadAgain) {
    UploadAgain();
    ASSERT_EQ(OnlineDocument(), online);
    // The new window learns it from the meter's own status.
    ASSERT_TRUE(app->Link()->IsDigitalOutputMode()) << Shown();
    card = TurnToCard(online, c.cardClass);
    ASSERT_NE(card, nullptr);
  }
  script->messages.clear();
  box.ClearRecord();

  script->answers = {c.answer};
  Cancel(online);
  Run(40);

  if (!c.forced) {
    EXPECT_TRUE(script->messages.empty()) << Shown();
    EXPECT_EQ(Sent(kClearDigitalOutput), 0u);
    return;
  }
  ASSERT_EQ(script->MessageTexts(), (std::vector<QString>{kClearDigitalOnCancel})) << Shown();
  EXPECT_EQ(script->messages[0].style, mb::kYesNo | mb::kIconQuestion);
  EXPECT_EQ(script->messages[0].helpId, 31242u);
  if (c.answer == mb::kIdYes) {
    EXPECT_EQ(Sent(kClearDigitalOutput), 1u);
    EXPECT_FALSE(app->Link()->IsDigitalOutputMode());
    EXPECT_FALSE(MeterForcesItsOutput());
  } else {
    EXPECT_EQ(Sent(kClearDigitalOutput), 0u);
    // The window's status reads go on saying it.
    Run(200);
    EXPECT_TRUE(app->Link()->IsDigitalOutputMode());
    EXPECT_TRUE(MeterForcesItsOutput());
  }
  EXPECT_EQ(OnlineDocument(), online);
  EXPECT_EQ(dynamic_cast<CTabSheet*>(SheetOf(online))->GetActivePage(), card);
}

const DigitalCase kDigitalCases[] = {
    {"Fenwa3000YesReleases", 4, "CFenwaDigCheckPage", true, true, false, mb::kIdYes},
    {"Fenwa3000NoKeepsItForced", 4, "CFenwaDigCheckPage", true, true, false, mb::kIdNo},
    {"Fenwa3000RightAfterSetYesReleases", 4, "CFenwaDigCheckPage", true, false, false, mb::kIdYes},
    {"Fenwa3000NotForcedAsksNothing", 4, "CFenwaDigCheckPage", false, true, false, mb::kIdYes},
    {"FenwaPlusYesReleases", 5, "CGarroxDigCheckPage", true, true, false, mb::kIdYes},
    {"FenwaPlusRightAfterSetNoKeepsItForced", 5, "CGarroxDigCheckPage", true, false, false, mb::kIdNo},
    {"FenwaPlusUploadedAgainNoKeepsItForced", 5, "CGarroxDigCheckPage", true, true, true, mb::kIdNo},
};

INSTANTIATE_TEST_SUITE_P(Cards, CancelInDigitalOutputModeTest, ::testing::ValuesIn(kDigitalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// A download into the transmitter of an ONLINE window that holds something

constexpr const char* kClearOutputFirst =
    "The transmitter is still in output mode.  Do you want to clear output mode before the download?";
constexpr const char* kClearInputFirst =
    "The transmitter is still in input mode.  Do you want to clear input mode before the download?";
constexpr const char* kClearDigitalFirst =
    "The transmitter is still in digital output mode.  Do you want to clear digital output mode before the "
    "download?";

// What the transmitter does with the first clear it is sent.
enum class Fault { kNone, kRefused, kUnanswered };

struct DownloadCase {
  const char* name;
  int kind;              // 1: the Arvo; 3: the Elvix; 4: the FENWA 3000
  const char* typeName;  // of the maker template downloaded
  std::vector<HeldMode> held;  // what the cards hold before the download, in question order
  std::vector<int> answers;    // to the download's questions, one a held mode
  Fault fault = Fault::kNone;
  const char* failure = "";  // the message of a clear that failed
};

std::ostream& operator<<(std::ostream& out, const DownloadCase& c) { return out << c.name; }

class DownloadWhileHeldTest : public HeldModeTest, public ::testing::WithParamInterface<DownloadCase> {
 protected:
  // The transmitter of the kind behind the box; the FENWA 3000 with the maker template's
  // detector tube (QAX, 50 mm), so that its download asks nothing about the hardware.
  bool Start(int kind) {
    if (kind != 4) return StartWith(kind);
    image = std::make_unique<DeviceImage>(4);
    image->SetByte(59, 0x20);
    image->SetByte(60, 0x06);
    image->MatchBoxMode(InterfaceBox::Mode::Analog);
    AttachBox([this](InterfaceBox& b) { transmitter.Attach(4, *image, b, &clock); });
    return StartWithTemplates();
  }

  // Holds the mode from the ONLINE window's card for it (PV 1): the pressure transmitter's
  // output at 0 %, the multivariable transmitter's output at 50 % or its input at 5, the
  // meter's contact forced. The card, or nullptr.
  CTabCard* Hold(CKivDoc* online, int kind, HeldMode mode) {
    CTabCard* card = nullptr;
    if (mode == HeldMode::kDigitalOutput) {
      card = TurnToCard(online, "CFenwaDigCheckPage");
      if (card == nullptr) return nullptr;
      Click(card, CBaseDigCheckPage::kSet);
    } else if (mode == HeldMode::kOutput && kind == 1) {
      card = TurnToCard(online, "COutputCalibrationPage");
      if (card == nullptr) return nullptr;
      script->answers = {mb::kIdYes};
      Click(card, CBaseOutputCalibrationPage::kSetZeroButton);
    } else {
      const bool output = mode == HeldMode::kOutput;
      card = TurnToCard(online, output ? "CElvixOutputCalibration1Page" : "CElvixCalibration1Page");
      const unsigned edit = output ? CBaseElvixOutputCalibrationPage::kOutputEdit : CBaseCalibrationPage::kSetInputEdit;
      auto* value = card != nullptr ? kiv::DialogTemplate::Find<QLineEdit>(card, edit) : nullptr;
      if (value == nullptr) return nullptr;
      value->setText(output ? "50" : "5");
      script->answers = {mb::kIdYes};
      Click(card, output ? CBaseElvixOutputCalibrationPage::kSetOutputButton : CBaseCalibrationPage::kWriteInputButton);
    }
    Run(240);
    return card;
  }

  // What the transmitter's own status says of PV 1 or its contact.
  bool TransmitterHolds(int kind, HeldMode mode) {
    if (mode == HeldMode::kDigitalOutput) return (image->Byte(23) & 0x04) != 0;
    if (kind == 1) return transmitter.Live().HeldOutput(1).has_value();
    return (image->Byte(mode == HeldMode::kInput ? 39 : 40) & 0x10) != 0;
  }
  // The transmitter request that clears the mode.
  static Bytes ClearRequest(HeldMode mode) {
    if (mode == HeldMode::kDigitalOutput) return kClearDigitalOutput;
    return mode == HeldMode::kInput ? Bytes{0x77} : Bytes{0x87};
  }
  static unsigned HelpId(HeldMode mode) {
    if (mode == HeldMode::kDigitalOutput) return 31247;
    return mode == HeldMode::kInput ? 31246 : 31245;
  }
  static const char* Question(HeldMode mode) {
    if (mode == HeldMode::kDigitalOutput) return kClearDigitalFirst;
    return mode == HeldMode::kInput ? kClearInputFirst : kClearOutputFirst;
  }
  // The tag the transmitter holds (image bytes 1 to 8), blanks cut.
  std::string TransmitterTag() const {
    std::string tag;
    for (unsigned i = 1; i <= 8; ++i) tag += static_cast<char>(image->Byte(i));
    return tag.substr(0, tag.find_last_not_of(' ') + 1);
  }
};

TEST_P(DownloadWhileHeldTest, DownloadOffersToClearAndCancelDownloadsNothing) {
  const DownloadCase& c = GetParam();
  ASSERT_TRUE(Start(c.kind));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = TurnToCard(online, "CDeviceInfoPage");
  for (const HeldMode mode : c.held) {
    card = Hold(online, c.kind, mode);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(app->Link()->IsHeld(mode, 1)) << Shown();
    ASSERT_TRUE(TransmitterHolds(c.kind, mode));
  }
  for (const HeldModeQuestions& other : kHeldModes) {
    if (std::find(c.held.begin(), c.held.end(), other.mode) == c.held.end()) {
      ASSERT_FALSE(app->Link()->IsHeld(other.mode, 0));
    }
  }

  CKivDoc* document = OpenTemplate(c.typeName);
  ASSERT_NE(document, nullptr);
  const std::string tag = "TT-750";
  std::string written = tag;
  ASSERT_EQ(document->Device()->WriteParameterText(0, written, 0, CTabCard::kCallerTag), 0);
  for (int i = 0; i < 4; ++i) document->PollDevice();
  const std::string tagBefore = TransmitterTag();
  ASSERT_NE(tagBefore, tag);
  if (c.fault == Fault::kRefused && c.kind == 1) {
    transmitter.Arvo()->AnswerTimes({0x87}, {ArvoDevice::kStatusNotValid}, 1);
  }
  if (c.fault == Fault::kRefused && c.kind == 4) transmitter.Meter()->RefuseWith(0xB7, 0x21, 0x20);
  if (c.fault == Fault::kUnanswered) transmitter.Arvo()->SilentTimes({0x87}, 1000);
  script->messages.clear();
  script->dialogs.clear();
  box.ClearRecord();

  // Download from the document's window: Yes to its question, then the answers to the
  // questions about what is held; the dialogs run.
  script->answers = {mb::kIdYes};
  for (const int answer : c.answers) script->answers.push_back(answer);
  for (int ok = 0; ok < 3; ++ok) script->answers.push_back(mb::kIdOk);
  for (int i = 0; i < 3; ++i) script->steps.push_back(DriveStep());
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  Run(40);

  // One question a held mode, each with Yes, No and Cancel, until a Cancel.
  std::vector<QString> expected = {kConfirmDownload};
  bool cancelled = false;
  for (size_t i = 0; i < c.held.size() && !cancelled; ++i) {
    expected.push_back(Question(c.held[i]));
    cancelled = c.answers[i] == mb::kIdCancel;
  }
  const std::vector<QString> shown = script->MessageTexts();
  ASSERT_GE(shown.size(), expected.size()) << Shown();
  EXPECT_EQ(std::vector<QString>(shown.begin(), shown.begin() + static_cast<long>(expected.size())), expected)
      << Shown();
  for (size_t i = 1; i < expected.size(); ++i) {
    EXPECT_EQ(script->messages[i].style, mb::kYesNoCancel | mb::kIconQuestion);
    EXPECT_EQ(script->messages[i].helpId, HelpId(c.held[i - 1]));
  }
  ASSERT_EQ(OnlineDocument(), online) << Shown();

  if (cancelled || c.fault != Fault::kNone) {
    // Nothing was downloaded: the window is as it was, on its card, and holds what it held.
    if (c.fault != Fault::kNone) {
      ASSERT_EQ(shown.size(), expected.size() + 1) << Shown();
      EXPECT_EQ(shown.back().toStdString(), c.failure);
      EXPECT_EQ(script->messages.back().style, mb::kOk | mb::kIconExclamation);
    } else {
      EXPECT_EQ(shown.size(), expected.size()) << Shown();
    }
    EXPECT_TRUE(script->dialogs.empty()) << Shown();
    for (const Bytes& request : box.TransmitterRequests()) EXPECT_FALSE(IsWriteRequest(request)) << Hex(request);
    EXPECT_EQ(Sent(ClearRequest(c.held[0])) > 0, c.fault != Fault::kNone);
    EXPECT_EQ(TransmitterTag(), tagBefore);
    EXPECT_EQ(dynamic_cast<CTabSheet*>(SheetOf(online))->GetActivePage(), card);
    for (const HeldMode mode : c.held) {
      EXPECT_TRUE(app->Link()->IsHeld(mode, 1));
      EXPECT_TRUE(TransmitterHolds(c.kind, mode));
    }
    return;
  }
  EXPECT_EQ(shown.size(), expected.size() + 1) << Shown();  // and the download's end message
  EXPECT_EQ(TransmitterTag(), tag) << "the transmitter was not downloaded:" << Shown();
  // Yes cleared it, with the command its card's Clear button writes, before the download; No
  // left it held: the window, uploaded again, learns either from the transmitter.
  const std::vector<Bytes> requests = box.TransmitterRequests();
  const auto firstWrite = std::find_if(requests.begin(), requests.end(), IsWriteRequest);
  for (size_t i = 0; i < c.held.size(); ++i) {
    const bool cleared = c.answers[i] == mb::kIdYes;
    EXPECT_EQ(Sent(ClearRequest(c.held[i])), cleared ? 1u : 0u) << i;
    if (cleared) EXPECT_NE(std::find(requests.begin(), firstWrite, ClearRequest(c.held[i])), firstWrite) << i;
    EXPECT_EQ(TransmitterHolds(c.kind, c.held[i]), !cleared) << i;
    EXPECT_EQ(app->Link()->IsHeld(c.held[i], 1), !cleared) << i;
  }
}

constexpr int kYes = mb::kIdYes;
constexpr int kNo = mb::kIdNo;
constexpr int kCancel = mb::kIdCancel;
const std::vector<HeldMode> kOutput = {HeldMode::kOutput};
const std::vector<HeldMode> kInput = {HeldMode::kInput};
const std::vector<HeldMode> kDigital = {HeldMode::kDigitalOutput};
const std::vector<HeldMode> kOutputAndInput = {HeldMode::kOutput, HeldMode::kInput};

const DownloadCase kDownloadCases[] = {
    {"ArvoOutputYesClearsThenDownloads", 1, "Arvo", kOutput, {kYes}},
    {"ArvoOutputNoDownloadsWithItHeld", 1, "Arvo", kOutput, {kNo}},
    {"ArvoOutputCancelDownloadsNothing", 1, "Arvo", kOutput, {kCancel}},
    {"ArvoNothingHeldAsksNothing", 1, "Arvo", {}, {}},
    {"ArvoClearRefusedDownloadsNothing", 1, "Arvo", kOutput, {kYes}, Fault::kRefused,
     "Clear Output Failed.  Error Code (107).\n\nNothing was downloaded."},
    {"ArvoClearUnansweredDownloadsNothing", 1, "Arvo", kOutput, {kYes}, Fault::kUnanswered,
     "Clear Output Failed - No Response from Device.  Error Code (105).\n\nNothing was downloaded."},
    {"ElvixInputYesClearsThenDownloads", 3, "Elvix", kInput, {kYes}},
    {"ElvixInputNoDownloadsWithItHeld", 3, "Elvix", kInput, {kNo}},
    {"ElvixInputCancelDownloadsNothing", 3, "Elvix", kInput, {kCancel}},
    {"ElvixBothYesToOutputNoToInput", 3, "Elvix", kOutputAndInput, {kYes, kNo}},
    {"ElvixBothCancelAtTheSecondClearsNothing", 3, "Elvix", kOutputAndInput, {kYes, kCancel}},
    {"FenwaDigitalYesClearsThenDownloads", 4, "FENWA 3000", kDigital, {kYes}},
    {"FenwaDigitalNoDownloadsWithItForced", 4, "FENWA 3000", kDigital, {kNo}},
    {"FenwaDigitalCancelDownloadsNothing", 4, "FENWA 3000", kDigital, {kCancel}},
    {"FenwaClearRefusedDownloadsNothing", 4, "FENWA 3000", kDigital, {kYes}, Fault::kRefused,
     "Clear Digital Output Mode Failed.  Error Code (107).\n\nNothing was downloaded."},
};

INSTANTIATE_TEST_SUITE_P(Models, DownloadWhileHeldTest, ::testing::ValuesIn(kDownloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Commands that close the ONLINE window of a meter whose contact is forced

constexpr const char* kEndWithDigitalForced =
    "The transmitter is still in digital output mode.  Are you sure you want to terminate the connection?";
constexpr const char* kGenericWarning =
    "Warning! The generic device configuration page contains no restrictions to data entry. This page should "
    "only be used if a dedicated page is not available, in conjunction with User Manual instructions detailing "
    "the specific  device (Arvo, Tamrel, Elvix...etc).";

struct CloseCase {
  const char* name;
  int kind;  // 4: the FENWA 3000; 5: the FENWA Plus
  const char* cardClass;
  Closer closer;
  bool forced;  // Set pressed on the DIDO Check card first
  int answer;   // to the digital-output question
  // The messages up to the digital-output question, or all the closer asks before the
  // window goes when nothing is forced.
  std::vector<QString> messages;
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c) { return out << c.name; }

class CloseWithDigitalOutputForcedTest : public TwoPortsTest, public ::testing::WithParamInterface<CloseCase> {
 protected:
  bool MeterForcesItsOutput() const { return (oldImage->Byte(23) & 0x04) != 0; }
};

TEST_P(CloseWithDigitalOutputForcedTest, ClosingTheWindowSaysTheContactIsForcedAndNoKeepsIt) {
  const CloseCase& c = GetParam();
  // The meter behind the analog box on the first port, a Tamrel on the second.
  ASSERT_NO_FATAL_FAILURE(Start(c.kind, 2));
  ASSERT_FALSE(Upload().empty()) << Shown();
  CKivDoc* online = Online();
  ASSERT_NE(online, nullptr);
  auto* sheet = dynamic_cast<CDeviceSheetBase*>(online->GetDeviceView()->Sheet());
  ASSERT_NE(sheet, nullptr);
  CTabCard* card = sheet->Card(c.cardClass);
  ASSERT_NE(card, nullptr);
  sheet->ActivateCard(sheet->GetPageIndex(card));
  Run(5);
  if (c.forced) {
    Click(card, CBaseDigCheckPage::kSet);
    Run(200);
    ASSERT_TRUE(app.Link()->IsDigitalOutputMode()) << Shown();
    ASSERT_TRUE(MeterForcesItsOutput());
  }
  ASSERT_FALSE(app.Link()->IsOutputMode(0));
  script.messages.clear();
  oldBox.ClearRecord();

  CloseOnline(c.closer, c.forced ? std::deque<int>{c.answer} : std::deque<int>{});

  std::vector<QString> shown = script.MessageTexts();
  if (!c.forced) {
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QString(kEndWithDigitalForced)), 0) << Shown();
  }
  ASSERT_GE(shown.size(), c.messages.size()) << Shown();
  shown.resize(c.messages.size());
  EXPECT_EQ(shown, c.messages) << Shown();
  // The contact was never released behind the technician's back.
  EXPECT_EQ(MeterForcesItsOutput(), c.forced);
  for (const auto& request : oldBox.TransmitterRequests()) EXPECT_NE(request, kClearDigitalOutput);

  if (c.forced && c.answer == mb::kIdNo) {
    EXPECT_EQ(script.messages.size(), c.messages.size()) << Shown();
    // The window and its connection stay: the technician can release the contact on its card.
    EXPECT_EQ(Online(), online);
    EXPECT_TRUE(app.OnlineDocument());
    EXPECT_TRUE(app.Link()->IsDigitalOutputMode());
    EXPECT_EQ(app.Link()->LastPortName(), oldPort.SlavePath());
    return;
  }
  EXPECT_EQ(Online(), nullptr) << Shown();
  EXPECT_FALSE(app.OnlineDocument());
  if (c.closer == Closer::kOptionsPort) EXPECT_EQ(app.Link()->LastPortName(), newPort.SlavePath());
}

const std::vector<CloseCase> kCloseCases = {
    {"Fenwa3000CloseBoxNo", 4, "CFenwaDigCheckPage", Closer::kCloseBox, true, mb::kIdNo, {kEndWithDigitalForced}},
    {"Fenwa3000CloseBoxYes", 4, "CFenwaDigCheckPage", Closer::kCloseBox, true, mb::kIdYes, {kEndWithDigitalForced}},
    {"Fenwa3000CloseBoxNotForced", 4, "CFenwaDigCheckPage", Closer::kCloseBox, false, mb::kIdNo, {}},
    {"FenwaPlusOptionsPortNo", 5, "CGarroxDigCheckPage", Closer::kOptionsPort, true, mb::kIdNo,
     {kCloseOnline, kEndWithDigitalForced}},
    {"FenwaPlusOptionsPortYes", 5, "CGarroxDigCheckPage", Closer::kOptionsPort, true, mb::kIdYes,
     {kCloseOnline, kEndWithDigitalForced}},
    {"FenwaPlusOptionsPortNotForced", 5, "CGarroxDigCheckPage", Closer::kOptionsPort, false, mb::kIdNo,
     {kCloseOnline}},
    {"Fenwa3000TagIdNo", 4, "CFenwaDigCheckPage", Closer::kTagId, true, mb::kIdNo,
     {kCloseOnline, kEndWithDigitalForced}},
    {"Fenwa3000GenericNo", 4, "CFenwaDigCheckPage", Closer::kGeneric, true, mb::kIdNo,
     {kGenericWarning, kCloseOnline, kEndWithDigitalForced}},
};

INSTANTIATE_TEST_SUITE_P(Closers, CloseWithDigitalOutputForcedTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
