// Backing out of a card that left the transmitter holding something, downloading into it
// meanwhile and closing its window, as a technician meets it on the simulator: the
// transmitter uploaded into the ONLINE window; on the multivariable transmitter's input
// calibration card a simulated input written (the PV now in input mode) or on its output
// card the loop set to 50 %, on a magnetic flow meter's DIDO Check card the digital output
// forced (Set) or on its Current Cal card the excitation check or correct mode set (Set
// Mode), on the pressure transmitter's output calibration card the loop set to 4 mA.
// Cancel on the card says what is still held and offers to release it (Yes writes the clear
// command the card's own Clear button writes, and the journal records it; No leaves it); a
// download of a document into the transmitter says it too and offers to clear it first (Yes
// clears, then downloads; No downloads with it held; Cancel downloads nothing and keeps the
// window; a clear that fails stops the download); every command that closes the window asks
// about a forced contact or an excitation mode as about a held loop (No keeps the window).
// A meter whose status alone says that it is in an excitation mode is asked about as in "an
// excitation mode", and Yes clears both. Nothing is asked when nothing is held. Time is the
// fake clock; message boxes and the Options sheet are scripted, the communication dialogs run
// on their timers.

#include <gmock/gmock.h>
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
constexpr const char* kCloseOnline =
    "This operation will force the ONLINE window to close.  Are you sure you want to do this?";
constexpr const char* kConfirmDownload = "Are you sure you want to download this device?";

using Bytes = std::vector<uint8_t>;

// A question about a held mode: its text and its help id.
struct Question {
  const char* text;
  unsigned helpId;
};

// Each held mode as these tests meet it: the questions about it on Cancel, before a download
// and at the end of the connection; the transmitter requests that clear it (of PV 1 for the
// output and input); the bit of the meter's detail status (image byte 23) that says it holds
// it; what a window uploaded anew knows of it from the transmitter's status alone.
struct HeldInTest {
  HeldMode mode;
  Question onCancel;
  Question beforeDownload;
  Question atEnd;
  std::vector<Bytes> clears;
  uint8_t meterBit;
  HeldMode fromStatus;
};

const HeldInTest kHeldInTest[] = {
    {HeldMode::kOutput,
     {"The transmitter is still in output mode.  Do you want to clear output mode now?", 31240},
     {"The transmitter is still in output mode.  Do you want to clear output mode before the download?", 31245},
     {"The transmitter is still in output mode.  Are you sure you want to terminate the connection?", 31083},
     {{0x87}},
     0, HeldMode::kOutput},
    {HeldMode::kInput,
     {"The transmitter is still in input mode.  Do you want to clear input mode now?", 31241},
     {"The transmitter is still in input mode.  Do you want to clear input mode before the download?", 31246},
     {"The transmitter is still in input mode. Are you sure you want to terminate the connection ?", 31086},
     {{0x77}},
     0, HeldMode::kInput},
    {HeldMode::kDigitalOutput,
     {"The transmitter is still in digital output mode.  Do you want to clear digital output mode now?", 31242},
     {"The transmitter is still in digital output mode.  Do you want to clear digital output mode before the "
      "download?",
      31247},
     {"The transmitter is still in digital output mode.  Are you sure you want to terminate the connection?", 31248},
     {{0xB7, 0x21}},
     0x04, HeldMode::kDigitalOutput},
    {HeldMode::kExcitationCheck,
     {"The transmitter is still in excitation check mode.  Do you want to clear excitation check mode now?", 31251},
     {"The transmitter is still in excitation check mode.  Do you want to clear excitation check mode before the "
      "download?",
      31254},
     {"The transmitter is still in excitation check mode.  Are you sure you want to terminate the connection?",
      31257},
     {{0xB7, 0x2E}},
     0x80, HeldMode::kExcitationEither},
    {HeldMode::kExcitationCorrect,
     {"The transmitter is still in excitation correct mode.  Do you want to clear excitation correct mode now?",
      31252},
     {"The transmitter is still in excitation correct mode.  Do you want to clear excitation correct mode before "
      "the download?",
      31255},
     {"The transmitter is still in excitation correct mode.  Are you sure you want to terminate the connection?",
      31258},
     {{0xB7, 0x2A}},
     0x80, HeldMode::kExcitationEither},
    {HeldMode::kExcitationEither,
     {"The transmitter is still in an excitation mode.  Do you want to clear the excitation modes now?", 31253},
     {"The transmitter is still in an excitation mode.  Do you want to clear the excitation modes before the "
      "download?",
      31256},
     {"The transmitter is still in an excitation mode.  Are you sure you want to terminate the connection?", 31259},
     {{0xB7, 0x2E}, {0xB7, 0x2A}},
     0x80, HeldMode::kExcitationEither},
};

const HeldInTest& InTest(HeldMode mode) {
  for (const HeldInTest& held : kHeldInTest) {
    if (held.mode == mode) return held;
  }
  ADD_FAILURE() << "no test row for the held mode";
  return kHeldInTest[0];
}

// What the meter's own detail status says of the mode (its flags 10 and 15, image byte 23).
bool MeterHolds(const DeviceImage& image, HeldMode mode) { return (image.Byte(23) & InTest(mode).meterBit) != 0; }

void Click(CTabCard* card, unsigned button) {
  if (auto* pushed = kiv::DialogTemplate::Find<QPushButton>(card, button)) pushed->click();
}

// Sets the meter's mode from its card: Set on the DIDO Check card (the contact forced), Set
// Mode of the Current Cal card's check (at 300 mA, X to Y) or correction (low current).
void PressSet(CTabCard* card, HeldMode mode) {
  switch (mode) {
    case HeldMode::kDigitalOutput: Click(card, CBaseDigCheckPage::kSet); break;
    case HeldMode::kExcitationCheck:
      if (auto* current = kiv::DialogTemplate::Find<QLineEdit>(card, CBaseCurCalPage::kCurrentEdit)) {
        current->setText("300");
      }
      Click(card, CBaseCurCalPage::kCheckSet);
      break;
    case HeldMode::kExcitationCorrect: Click(card, CBaseCurCalPage::kCorrectSet); break;
    default: ADD_FAILURE() << "not a mode a meter's card sets"; break;
  }
}

// The card that sets the mode on the meter of the kind (4: the FENWA 3000, with the Fenwa
// sheet; 5: the FENWA Plus, with the Garrox sheet).
const char* CardOf(int kind, HeldMode mode) {
  if (mode == HeldMode::kDigitalOutput) return kind == 4 ? "CFenwaDigCheckPage" : "CGarroxDigCheckPage";
  return kind == 4 ? "CFenwaCurCalPage" : "CGarroxCurCalPage";
}

// The live journal's entries of those actions from entry `from` on: "action parameter |
// result" ("action | result" for an entry without a parameter).
std::vector<std::string> JournalEntries(const CChangeJournal& journal, uint32_t from,
                                        const std::vector<std::string>& actions) {
  std::vector<std::string> entries;
  for (uint32_t i = from; i < journal.GetCount(); ++i) {
    const CCJournalEntry* entry = journal.GetEntry(i);
    if (std::find(actions.begin(), actions.end(), entry->m_strAction) == actions.end()) continue;
    std::string text = entry->m_strAction;
    if (!entry->m_strParameter.empty()) text += " " + entry->m_strParameter;
    entries.push_back(text + " | " + entry->m_strResult);
  }
  return entries;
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

  // The journal entries the writes of the clears of what the ONLINE window's transmitter
  // holds in the mode will make: "Write <clear's name> | OK".
  std::vector<std::string> ClearEntries(CKivDoc* online, HeldMode mode) const {
    std::vector<std::string> entries;
    for (const uint16_t id : online->Device()->ReleasesOfHeld(mode)) {
      entries.push_back("Write " + online->Device()->ValueName(id) + " | OK");
    }
    return entries;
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
  ASSERT_EQ(script->MessageTexts(), (std::vector<QString>{InTest(HeldMode::kInput).onCancel.text})) << Shown();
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
// The magnetic flow meters' DIDO Check and Current Cal cards

struct MeterCase {
  const char* name;
  int kind;          // 4: the FENWA 3000; 5: the FENWA Plus
  HeldMode set;      // what the card sets: the digital output forced, an excitation mode
  bool setIt;        // Set pressed before Cancel
  bool statusReads;  // the window's status reads run after Set (else Cancel follows its reply)
  bool uploadAgain;  // the window uploaded again before Cancel: the meter's status says it
  int answer;        // to the question Cancel asks
  HeldMode asked;    // what Cancel asks about: what was set, or only what the status says
};

std::ostream& operator<<(std::ostream& out, const MeterCase& c) { return out << c.name; }

class CancelWhileTheMeterHoldsTest : public HeldModeTest, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(CancelWhileTheMeterHoldsTest, CancelSaysSoAndYesReleasesIt) {
  const MeterCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = TurnToCard(online, CardOf(c.kind, c.set));
  ASSERT_NE(card, nullptr);
  const HeldInTest& set = InTest(c.set);
  if (c.setIt) {
    box.ClearRecord();
    PressSet(card, c.set);
    auto* sheet = dynamic_cast<CTabSheet*>(SheetOf(online));
    for (int i = 0; i < 80 && (i == 0 || sheet->WaitCount() > 0); ++i) Run(1);
    ASSERT_EQ(sheet->WaitCount(), 0);
    // Its Set went out: B6 with the sub-address its Clear has.
    ASSERT_EQ(Sent({0xB6, set.clears[0][1]}), 1u) << Shown();
    if (c.statusReads) Run(200);
    ASSERT_TRUE(app->Link()->IsHeld(c.set, 0)) << Shown();
    ASSERT_TRUE(MeterHolds(*image, c.set));
  }
  if (c.uploadAgain) {
    UploadAgain();
    ASSERT_EQ(OnlineDocument(), online);
    // The new window learns it from the meter's own status.
    card = TurnToCard(online, CardOf(c.kind, c.set));
    ASSERT_NE(card, nullptr);
  }
  if (c.setIt) ASSERT_TRUE(app->Link()->IsHeld(c.asked, 0)) << Shown();
  const HeldInTest& asked = InTest(c.asked);
  const std::vector<std::string> clearEntries = ClearEntries(online, c.asked);
  EXPECT_EQ(clearEntries.size(), c.setIt ? asked.clears.size() : 0u);
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
  script->messages.clear();
  box.ClearRecord();

  script->answers = {c.answer};
  Cancel(online);
  Run(40);

  if (!c.setIt) {
    EXPECT_TRUE(script->messages.empty()) << Shown();
    for (const Bytes& clear : asked.clears) EXPECT_EQ(Sent(clear), 0u);
    return;
  }
  ASSERT_EQ(script->MessageTexts(), (std::vector<QString>{asked.onCancel.text})) << Shown();
  EXPECT_EQ(script->messages[0].style, mb::kYesNo | mb::kIconQuestion);
  EXPECT_EQ(script->messages[0].helpId, asked.onCancel.helpId);
  if (c.answer == mb::kIdYes) {
    // The clears the card's own Clear buttons write, in the journal as any write of a card.
    for (const Bytes& clear : asked.clears) EXPECT_EQ(Sent(clear), 1u) << Hex(clear);
    EXPECT_THAT(JournalEntries(*journal, entriesBefore, {"Write"}), ::testing::UnorderedElementsAreArray(clearEntries));
    EXPECT_FALSE(app->Link()->IsHeld(c.asked, 0));
    EXPECT_FALSE(app->Link()->IsHeld(c.set, 0));
    EXPECT_FALSE(MeterHolds(*image, c.set));
  } else {
    for (const Bytes& clear : asked.clears) EXPECT_EQ(Sent(clear), 0u);
    EXPECT_TRUE(JournalEntries(*journal, entriesBefore, {"Write"}).empty());
    // The window's status reads go on saying it.
    Run(200);
    EXPECT_TRUE(app->Link()->IsHeld(c.asked, 0));
    EXPECT_TRUE(MeterHolds(*image, c.set));
  }
  EXPECT_EQ(OnlineDocument(), online);
  EXPECT_EQ(dynamic_cast<CTabSheet*>(SheetOf(online))->GetActivePage(), card);
}

constexpr HeldMode kDigitalOutput = HeldMode::kDigitalOutput;
constexpr HeldMode kCheck = HeldMode::kExcitationCheck;
constexpr HeldMode kCorrect = HeldMode::kExcitationCorrect;
constexpr HeldMode kEither = HeldMode::kExcitationEither;

const MeterCase kMeterCases[] = {
    {"Fenwa3000YesReleases", 4, kDigitalOutput, true, true, false, mb::kIdYes, kDigitalOutput},
    {"Fenwa3000NoKeepsItForced", 4, kDigitalOutput, true, true, false, mb::kIdNo, kDigitalOutput},
    {"Fenwa3000RightAfterSetYesReleases", 4, kDigitalOutput, true, false, false, mb::kIdYes, kDigitalOutput},
    {"Fenwa3000NotForcedAsksNothing", 4, kDigitalOutput, false, true, false, mb::kIdYes, kDigitalOutput},
    {"FenwaPlusYesReleases", 5, kDigitalOutput, true, true, false, mb::kIdYes, kDigitalOutput},
    {"FenwaPlusRightAfterSetNoKeepsItForced", 5, kDigitalOutput, true, false, false, mb::kIdNo, kDigitalOutput},
    {"FenwaPlusUploadedAgainNoKeepsItForced", 5, kDigitalOutput, true, true, true, mb::kIdNo, kDigitalOutput},
    {"Fenwa3000CheckYesClears", 4, kCheck, true, true, false, mb::kIdYes, kCheck},
    {"Fenwa3000CheckNoKeepsIt", 4, kCheck, true, true, false, mb::kIdNo, kCheck},
    {"Fenwa3000CheckNotSetAsksNothing", 4, kCheck, false, true, false, mb::kIdYes, kCheck},
    {"FenwaPlusCheckRightAfterSetYesClears", 5, kCheck, true, false, false, mb::kIdYes, kCheck},
    {"FenwaPlusCorrectYesClears", 5, kCorrect, true, true, false, mb::kIdYes, kCorrect},
    {"Fenwa3000CorrectRightAfterSetNoKeepsIt", 4, kCorrect, true, false, false, mb::kIdNo, kCorrect},
    // Uploaded again, the window knows only what the meter's status says: an excitation mode.
    {"FenwaPlusCheckUploadedAgainYesClearsBoth", 5, kCheck, true, true, true, mb::kIdYes, kEither},
    {"Fenwa3000CorrectUploadedAgainNoKeepsIt", 4, kCorrect, true, true, true, mb::kIdNo, kEither},
};

INSTANTIATE_TEST_SUITE_P(Cards, CancelWhileTheMeterHoldsTest, ::testing::ValuesIn(kMeterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// A download into the transmitter of an ONLINE window that holds something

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
  // meter's contact forced or its excitation check or correct mode set; "an excitation mode":
  // the check mode set, then the window uploaded again, which learns it from the meter's
  // status alone. The card, or nullptr.
  CTabCard* Hold(CKivDoc* online, int kind, HeldMode mode) {
    CTabCard* card = nullptr;
    if (mode == HeldMode::kExcitationEither) {
      if (Hold(online, kind, HeldMode::kExcitationCheck) == nullptr) return nullptr;
      UploadAgain();
      return TurnToCard(online, CardOf(kind, HeldMode::kExcitationCheck));
    }
    if (InTest(mode).meterBit != 0) {
      card = TurnToCard(online, CardOf(kind, mode));
      if (card == nullptr) return nullptr;
      PressSet(card, mode);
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

  // What the transmitter's own status says of PV 1, the meter's contact or its excitation.
  bool TransmitterHolds(int kind, HeldMode mode) {
    if (InTest(mode).meterBit != 0) return MeterHolds(*image, mode);
    if (kind == 1) return transmitter.Live().HeldOutput(1).has_value();
    return (image->Byte(mode == HeldMode::kInput ? 39 : 40) & 0x10) != 0;
  }
  // The transmitter requests of the mode's clears sent since the record was last cleared.
  size_t ClearsSent(HeldMode mode) const {
    size_t count = 0;
    for (const Bytes& clear : InTest(mode).clears) count += Sent(clear);
    return count;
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
  std::vector<std::vector<std::string>> clearEntries;
  for (const HeldMode mode : c.held) clearEntries.push_back(ClearEntries(online, mode));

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
  if (c.fault == Fault::kRefused && c.kind == 4) {
    const Bytes& clear = InTest(c.held[0]).clears[0];
    transmitter.Meter()->RefuseWith(clear[0], clear[1], 0x20);
  }
  if (c.fault == Fault::kUnanswered) transmitter.Arvo()->SilentTimes({0x87}, 1000);
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();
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
    expected.push_back(InTest(c.held[i]).beforeDownload.text);
    cancelled = c.answers[i] == mb::kIdCancel;
  }
  const std::vector<QString> shown = script->MessageTexts();
  ASSERT_GE(shown.size(), expected.size()) << Shown();
  EXPECT_EQ(std::vector<QString>(shown.begin(), shown.begin() + static_cast<long>(expected.size())), expected)
      << Shown();
  for (size_t i = 1; i < expected.size(); ++i) {
    EXPECT_EQ(script->messages[i].style, mb::kYesNoCancel | mb::kIconQuestion);
    EXPECT_EQ(script->messages[i].helpId, InTest(c.held[i - 1]).beforeDownload.helpId);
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
    EXPECT_EQ(ClearsSent(c.held[0]) > 0, c.fault != Fault::kNone);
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
  // Yes cleared it, with the commands its card's Clear buttons write, before the download,
  // and the journal has them before the download's entry; No left it held: the window,
  // uploaded again, learns either from the transmitter's status.
  const std::vector<Bytes> requests = box.TransmitterRequests();
  const auto firstWrite = std::find_if(requests.begin(), requests.end(), IsWriteRequest);
  std::vector<std::string> journaled;
  for (size_t i = 0; i < c.held.size(); ++i) {
    const HeldInTest& held = InTest(c.held[i]);
    const bool cleared = c.answers[i] == mb::kIdYes;
    for (const Bytes& clear : held.clears) {
      EXPECT_EQ(Sent(clear), cleared ? 1u : 0u) << i << ": " << Hex(clear);
      if (cleared) EXPECT_NE(std::find(requests.begin(), firstWrite, clear), firstWrite) << i << ": " << Hex(clear);
    }
    if (cleared) journaled.insert(journaled.end(), clearEntries[i].begin(), clearEntries[i].end());
    EXPECT_EQ(TransmitterHolds(c.kind, c.held[i]), !cleared) << i;
    EXPECT_EQ(app->Link()->IsHeld(held.fromStatus, 1), !cleared) << i;
  }
  journaled.push_back("Download | OK");
  EXPECT_EQ(JournalEntries(*journal, entriesBefore, {"Write", "Download"}), journaled);
}

constexpr int kYes = mb::kIdYes;
constexpr int kNo = mb::kIdNo;
constexpr int kCancel = mb::kIdCancel;
const std::vector<HeldMode> kOutput = {HeldMode::kOutput};
const std::vector<HeldMode> kInput = {HeldMode::kInput};
const std::vector<HeldMode> kDigital = {HeldMode::kDigitalOutput};
const std::vector<HeldMode> kOutputAndInput = {HeldMode::kOutput, HeldMode::kInput};
const std::vector<HeldMode> kCheckHeld = {HeldMode::kExcitationCheck};
const std::vector<HeldMode> kCorrectHeld = {HeldMode::kExcitationCorrect};
const std::vector<HeldMode> kEitherHeld = {HeldMode::kExcitationEither};
const std::vector<HeldMode> kDigitalAndCheck = {HeldMode::kDigitalOutput, HeldMode::kExcitationCheck};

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
    {"FenwaCheckYesClearsThenDownloads", 4, "FENWA 3000", kCheckHeld, {kYes}},
    {"FenwaCheckCancelDownloadsNothing", 4, "FENWA 3000", kCheckHeld, {kCancel}},
    {"FenwaCorrectNoDownloadsWithItHeld", 4, "FENWA 3000", kCorrectHeld, {kNo}},
    {"FenwaExcitationFromStatusYesClearsBoth", 4, "FENWA 3000", kEitherHeld, {kYes}},
    {"FenwaExcitationFromStatusNoDownloadsWithIt", 4, "FENWA 3000", kEitherHeld, {kNo}},
    {"FenwaDigitalNoThenCheckYes", 4, "FENWA 3000", kDigitalAndCheck, {kNo, kYes}},
    {"FenwaCheckClearRefusedDownloadsNothing", 4, "FENWA 3000", kCheckHeld, {kYes}, Fault::kRefused,
     "Clear Excitation Check Mode Failed.  Error Code (107).\n\nNothing was downloaded."},
};

INSTANTIATE_TEST_SUITE_P(Models, DownloadWhileHeldTest, ::testing::ValuesIn(kDownloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Commands that close the ONLINE window of a meter whose contact is forced or that is in an
// excitation mode

constexpr const char* kGenericWarning =
    "Warning! The generic device configuration page contains no restrictions to data entry. This page should "
    "only be used if a dedicated page is not available, in conjunction with User Manual instructions detailing "
    "the specific  device (Arvo, Tamrel, Elvix...etc).";

struct CloseCase {
  const char* name;
  int kind;  // 4: the FENWA 3000; 5: the FENWA Plus
  HeldMode mode;
  Closer closer;
  // The meter holds the mode before the window closes: Set pressed on its card; for an
  // excitation mode known only from the status, the meter was in one when it was uploaded.
  bool held;
  int answer;  // to the question about the held mode
  // The messages before the question about the held mode: all the closer asks before the
  // window goes when nothing is held.
  std::vector<QString> before;
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c) { return out << c.name; }

class CloseWhileTheMeterHoldsTest : public TwoPortsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWhileTheMeterHoldsTest, ClosingTheWindowSaysWhatIsHeldAndNoKeepsIt) {
  const CloseCase& c = GetParam();
  const HeldInTest& held = InTest(c.mode);
  const bool fromStatus = c.mode == HeldMode::kExcitationEither;
  // The meter behind the analog box on the first port, a Tamrel on the second.
  ASSERT_NO_FATAL_FAILURE(Start(c.kind, 2, [&c, fromStatus](DeviceImage& meter, DeviceImage&) {
    if (c.held && fromStatus) meter.SetByte(23, static_cast<uint8_t>(meter.Byte(23) | InTest(c.mode).meterBit));
  }));
  ASSERT_FALSE(Upload().empty()) << Shown();
  CKivDoc* online = Online();
  ASSERT_NE(online, nullptr);
  auto* sheet = dynamic_cast<CDeviceSheetBase*>(online->GetDeviceView()->Sheet());
  ASSERT_NE(sheet, nullptr);
  CTabCard* card = sheet->Card(CardOf(c.kind, fromStatus ? HeldMode::kExcitationCheck : c.mode));
  ASSERT_NE(card, nullptr);
  sheet->ActivateCard(sheet->GetPageIndex(card));
  Run(5);
  if (c.held && !fromStatus) {
    PressSet(card, c.mode);
    Run(200);
  }
  ASSERT_EQ(app.Link()->IsHeld(c.mode, 0), c.held) << Shown();
  ASSERT_EQ(MeterHolds(*oldImage, c.mode), c.held);
  ASSERT_FALSE(app.Link()->IsOutputMode(0));
  script.messages.clear();
  oldBox.ClearRecord();

  CloseOnline(c.closer, c.held ? std::deque<int>{c.answer} : std::deque<int>{});

  std::vector<QString> shown = script.MessageTexts();
  std::vector<QString> expected = c.before;
  if (c.held) expected.push_back(held.atEnd.text);
  if (!c.held) EXPECT_EQ(std::count(shown.begin(), shown.end(), QString(held.atEnd.text)), 0) << Shown();
  ASSERT_GE(shown.size(), expected.size()) << Shown();
  shown.resize(expected.size());
  EXPECT_EQ(shown, expected) << Shown();
  if (c.held) EXPECT_EQ(script.messages[expected.size() - 1].helpId, held.atEnd.helpId);
  // Nothing was released behind the technician's back.
  EXPECT_EQ(MeterHolds(*oldImage, c.mode), c.held);
  for (const Bytes& request : oldBox.TransmitterRequests()) {
    for (const Bytes& clear : held.clears) EXPECT_NE(request, clear);
  }

  if (c.held && c.answer == mb::kIdNo) {
    EXPECT_EQ(script.messages.size(), expected.size()) << Shown();
    // The window and its connection stay: the technician can release it on its card.
    EXPECT_EQ(Online(), online);
    EXPECT_TRUE(app.OnlineDocument());
    EXPECT_TRUE(app.Link()->IsHeld(c.mode, 0));
    EXPECT_EQ(app.Link()->LastPortName(), oldPort.SlavePath());
    return;
  }
  EXPECT_EQ(Online(), nullptr) << Shown();
  EXPECT_FALSE(app.OnlineDocument());
  if (c.closer == Closer::kOptionsPort) EXPECT_EQ(app.Link()->LastPortName(), newPort.SlavePath());
}

const std::vector<CloseCase> kCloseCases = {
    {"Fenwa3000CloseBoxNo", 4, kDigitalOutput, Closer::kCloseBox, true, mb::kIdNo, {}},
    {"Fenwa3000CloseBoxYes", 4, kDigitalOutput, Closer::kCloseBox, true, mb::kIdYes, {}},
    {"Fenwa3000CloseBoxNotForced", 4, kDigitalOutput, Closer::kCloseBox, false, mb::kIdNo, {}},
    {"FenwaPlusOptionsPortNo", 5, kDigitalOutput, Closer::kOptionsPort, true, mb::kIdNo, {kCloseOnline}},
    {"FenwaPlusOptionsPortYes", 5, kDigitalOutput, Closer::kOptionsPort, true, mb::kIdYes, {kCloseOnline}},
    {"FenwaPlusOptionsPortNotForced", 5, kDigitalOutput, Closer::kOptionsPort, false, mb::kIdNo, {kCloseOnline}},
    {"Fenwa3000TagIdNo", 4, kDigitalOutput, Closer::kTagId, true, mb::kIdNo, {kCloseOnline}},
    {"Fenwa3000GenericNo", 4, kDigitalOutput, Closer::kGeneric, true, mb::kIdNo, {kGenericWarning, kCloseOnline}},
    {"Fenwa3000CheckCloseBoxNo", 4, kCheck, Closer::kCloseBox, true, mb::kIdNo, {}},
    {"FenwaPlusCheckCloseBoxYes", 5, kCheck, Closer::kCloseBox, true, mb::kIdYes, {}},
    {"Fenwa3000CheckNotSetCloseBox", 4, kCheck, Closer::kCloseBox, false, mb::kIdNo, {}},
    {"FenwaPlusCorrectOptionsPortNo", 5, kCorrect, Closer::kOptionsPort, true, mb::kIdNo, {kCloseOnline}},
    {"Fenwa3000CorrectTagIdYes", 4, kCorrect, Closer::kTagId, true, mb::kIdYes, {kCloseOnline}},
    {"Fenwa3000ExcitationFromStatusGenericNo", 4, kEither, Closer::kGeneric, true, mb::kIdNo,
     {kGenericWarning, kCloseOnline}},
    {"FenwaPlusExcitationFromStatusCloseBoxYes", 5, kEither, Closer::kCloseBox, true, mb::kIdYes, {}},
};

INSTANTIATE_TEST_SUITE_P(Closers, CloseWhileTheMeterHoldsTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
