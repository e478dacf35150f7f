// Backing out of a card that left the transmitter holding something, and downloading into
// it meanwhile, as a technician meets it on the simulator: the transmitter uploaded into the
// ONLINE window; on the multivariable transmitter's input calibration card a simulated input
// written (the PV now in input mode), on a magnetic flow meter's DIDO Check card the digital
// output forced (Set), on the pressure transmitter's output calibration card the loop set to
// 4 mA. Cancel on the card says what is still held and offers to release it (Yes writes the
// clear command the card's own Clear button writes, No leaves it); a download of a document
// into the transmitter asks first whether to go on with it held (No downloads nothing and
// keeps the window). Nothing is asked when nothing is held. Time is the fake clock; message
// boxes are scripted, the communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <vector>

#include "cards/calibration_pages.h"
#include "cards/magflow_calibration_cards.h"
#include "tests/app/live/sim_app_fixture.h"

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
constexpr const char* kDownloadOutputHeld =
    "The transmitter is still in output mode.  Are you sure you want to download?";
constexpr const char* kDownloadInputHeld =
    "The transmitter is still in input mode.  Are you sure you want to download?";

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
// A download into the transmitter of an ONLINE window whose loop is held

struct DownloadCase {
  const char* name;
  int kind;              // 1: the Arvo (output held); 3: the Elvix (input held)
  const char* typeName;  // of the maker template downloaded
  bool held;             // the card's Set 0% or Write Input pressed first
  int answer;            // to the question the download asks
};

std::ostream& operator<<(std::ostream& out, const DownloadCase& c) { return out << c.name; }

class DownloadWhileHeldTest : public HeldModeTest, public ::testing::WithParamInterface<DownloadCase> {
 protected:
  // Holds the loop from the ONLINE window's calibration card; that card, or nullptr.
  CTabCard* Hold(CKivDoc* online, int kind) {
    CTabCard* card = nullptr;
    if (kind == 1) {
      card = TurnToCard(online, "COutputCalibrationPage");
      if (card == nullptr) return nullptr;
      script->answers = {mb::kIdYes};
      Click(card, CBaseOutputCalibrationPage::kSetZeroButton);
    } else {
      card = TurnToCard(online, "CElvixCalibration1Page");
      auto* edit = card != nullptr ? kiv::DialogTemplate::Find<QLineEdit>(card, CBaseCalibrationPage::kSetInputEdit)
                                   : nullptr;
      if (edit == nullptr) return nullptr;
      edit->setText("5");
      script->answers = {mb::kIdYes};
      Click(card, CBaseCalibrationPage::kWriteInputButton);
    }
    Run(240);
    return card;
  }
  bool Held(int kind) const { return kind == 1 ? app->Link()->IsOutputMode(1) : app->Link()->IsInputMode(1); }
};

TEST_P(DownloadWhileHeldTest, DownloadAsksFirstAndNoDownloadsNothing) {
  const DownloadCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = c.held ? Hold(online, c.kind) : TurnToCard(online, "CDeviceInfoPage");
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(Held(c.kind), c.held) << Shown();

  CKivDoc* document = OpenTemplate(c.typeName);
  ASSERT_NE(document, nullptr);
  std::string tag = "TT-750";
  ASSERT_EQ(document->Device()->WriteParameterText(0, tag, 0, CTabCard::kCallerTag), 0);
  for (int i = 0; i < 4; ++i) document->PollDevice();
  std::string tagBefore;
  ASSERT_EQ(online->Device()->ReadParameterText(0, tagBefore, 0, CTabCard::kCallerTag), 0);
  ASSERT_NE(tagBefore, tag);
  script->messages.clear();
  script->dialogs.clear();
  box.ClearRecord();

  // Download from the document's window: Yes to its question; then the answer to the
  // question about the held loop; the dialogs run.
  script->answers = {mb::kIdYes};
  if (c.held) script->answers.push_back(c.answer);
  for (int ok = 0; ok < 3; ++ok) script->answers.push_back(mb::kIdOk);
  for (int i = 0; i < 3; ++i) script->steps.push_back(DriveStep());
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  Run(40);

  std::vector<QString> shown = script->MessageTexts();
  ASSERT_FALSE(shown.empty()) << Shown();
  EXPECT_EQ(shown[0], kConfirmDownload);
  const QString question = c.kind == 1 ? kDownloadOutputHeld : kDownloadInputHeld;
  const bool asked = shown.size() > 1 && shown[1] == question;
  EXPECT_EQ(asked, c.held) << Shown();
  if (asked) {
    EXPECT_EQ(script->messages[1].style, mb::kYesNo | mb::kIconQuestion);
    EXPECT_EQ(script->messages[1].helpId, c.kind == 1 ? 31243u : 31244u);
  }
  std::string tagNow;
  ASSERT_EQ(OnlineDocument(), online) << Shown();
  ASSERT_EQ(online->Device()->ReadParameterText(0, tagNow, 0, CTabCard::kCallerTag), 0);
  if (c.held && c.answer == mb::kIdNo) {
    // Nothing went to the transmitter; the window is as it was, on its card, the loop held.
    EXPECT_EQ(shown.size(), 2u) << Shown();
    EXPECT_TRUE(script->dialogs.empty()) << Shown();
    for (const Bytes& request : box.TransmitterRequests()) EXPECT_FALSE(IsWriteRequest(request)) << Hex(request);
    EXPECT_EQ(tagNow, tagBefore);
    EXPECT_EQ(dynamic_cast<CTabSheet*>(SheetOf(online))->GetActivePage(), card);
    EXPECT_TRUE(Held(c.kind));
    return;
  }
  EXPECT_EQ(tagNow, tag) << "the transmitter was not downloaded:" << Shown();
  // Nothing released the loop: the window, uploaded again, learns it from the transmitter.
  EXPECT_EQ(Held(c.kind), c.held);
  EXPECT_EQ(Sent({0x87}) + Sent({0x77}), 0u);
}

const DownloadCase kDownloadCases[] = {
    {"ArvoOutputHeldNoDownloadsNothing", 1, "Arvo", true, mb::kIdNo},
    {"ArvoOutputHeldYesDownloads", 1, "Arvo", true, mb::kIdYes},
    {"ArvoNothingHeldAsksNothing", 1, "Arvo", false, mb::kIdYes},
    {"ElvixInputHeldNoDownloadsNothing", 3, "Elvix", true, mb::kIdNo},
    {"ElvixInputHeldYesDownloads", 3, "Elvix", true, mb::kIdYes},
};

INSTANTIATE_TEST_SUITE_P(Models, DownloadWhileHeldTest, ::testing::ValuesIn(kDownloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
