// Leaving an output calibration card while the transmitter holds its output, as a technician
// meets it on the simulator: the transmitter uploaded into the ONLINE window, its Output
// Calibration card, Set 0% answered Yes (the loop now sits at 4 mA), a trim step; then the
// card or the window is left. A loop left at a fixed current is never left unsaid: Cancel on
// the card says so and offers to clear it; every command that closes the ONLINE window (a
// new serial port in the Options, Tag ID, Generic Device) asks as the window's own close
// does, and No keeps the window and the connection. Time is the fake clock; message boxes
// and the Options sheet are scripted, the communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "cards/calibration_pages.h"
#include "cards/velmor_cards.h"
#include "tests/app/live/sim_app_fixture.h"
#include "tests/app/live/two_ports_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kEnterOutputMode = "Are you sure you want to place the transmitter in Output Mode?";
constexpr const char* kClearOnCancel =
    "The transmitter is still in output mode.  Do you want to clear output mode now?";
constexpr const char* kCloseOnline =
    "This operation will force the ONLINE window to close.  Are you sure you want to do this?";
constexpr const char* kEndWithOutputHeld =
    "The transmitter is still in output mode.  Are you sure you want to terminate the connection?";
constexpr const char* kGenericWarning =
    "Warning! The generic device configuration page contains no restrictions to data entry. This page should "
    "only be used if a dedicated page is not available, in conjunction with User Manual instructions detailing "
    "the specific  device (Arvo, Tamrel, Elvix...etc).";
constexpr const char* kLoopManual = "Put loop in Manual...\nTrips Secured???";

// The box request of the pressure transmitter's Clear Output.
const std::vector<uint8_t> kClearOutputRequest = {0x87};

// The output calibration card of the sheet of the document, turned to.
CTabCard* TurnToOutputCard(CKivDoc* document, const char* className) {
  CKivView* view = document != nullptr ? document->GetDeviceView() : nullptr;
  auto* sheet = view != nullptr ? dynamic_cast<CDeviceSheetBase*>(view->Sheet()) : nullptr;
  CTabCard* card = sheet != nullptr ? sheet->Card(className) : nullptr;
  if (card != nullptr) sheet->ActivateCard(sheet->GetPageIndex(card));
  return card;
}

void Click(CTabCard* card, int button) {
  if (auto* pushed = kiv::DialogTemplate::Find<QPushButton>(card, static_cast<unsigned>(button))) pushed->click();
}

// ---------------------------------------------------------------------------------------
// Cancel on the card

struct CancelCase {
  const char* name;
  int kind;  // 7: the Velmor behind the direct interface; 1: the Arvo behind the box
  const char* cardClass;
  int setZeroButton;
  // Answers to Set 0% (the output-mode question, and the Velmor's "enter the reading").
  std::deque<int> setZeroAnswers;
  bool inOutputMode;  // Set 0% pressed before Cancel
  int answer;         // to the question Cancel asks
};

std::ostream& operator<<(std::ostream& out, const CancelCase& c) { return out << c.name; }

class CancelInOutputModeTest : public SimAppTest, public ::testing::WithParamInterface<CancelCase> {
 protected:
  // The Clear Output requests the transmitter was sent.
  size_t ClearRequests(int kind) const {
    size_t count = 0;
    if (kind == 7) {
      // The Velmor's command frame 18 04 04 and its checksum.
      for (const auto& frame : velmor->Writes()) count += frame.size() == 4 && frame[0] == 0x18 && frame[2] == 0x04;
      return count;
    }
    for (const auto& request : box.TransmitterRequests()) count += request == kClearOutputRequest;
    return count;
  }
};

TEST_P(CancelInOutputModeTest, CancelSaysSoAndYesClearsTheOutput) {
  const CancelCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = TurnToOutputCard(online, c.cardClass);
  ASSERT_NE(card, nullptr);
  Run(5);
  if (c.inOutputMode) {
    script->answers = c.setZeroAnswers;
    Click(card, c.setZeroButton);
    Run(40);
    ASSERT_EQ(script->MessageTexts().front(), kEnterOutputMode) << Shown();
    if (c.kind == 1) {
      Click(card, CBaseOutputCalibrationPage::kUpButton);  // one trim step at 4 mA
      Run(40);
    }
    // The status reads of the window go on meanwhile: the transmitter's own status keeps
    // saying that it holds its output.
    Run(200);
    ASSERT_TRUE(app->Link()->IsOutputMode(1)) << Shown();
  }
  script->messages.clear();
  const size_t clearsBefore = ClearRequests(c.kind);

  script->answers = {c.answer};
  dynamic_cast<CTabSheet*>(SheetOf(online))->Button(CTabSheet::kCmdCancel)->click();
  Run(40);

  if (!c.inOutputMode) {
    EXPECT_TRUE(script->messages.empty()) << Shown();
    EXPECT_EQ(ClearRequests(c.kind), clearsBefore);
    return;
  }
  ASSERT_EQ(script->MessageTexts(), (std::vector<QString>{kClearOnCancel})) << Shown();
  EXPECT_EQ(script->messages[0].style, mb::kYesNo | mb::kIconQuestion);
  EXPECT_EQ(script->messages[0].helpId, 31240u);
  if (c.answer == mb::kIdYes) {
    EXPECT_EQ(ClearRequests(c.kind), clearsBefore + 1);
    EXPECT_FALSE(app->Link()->IsOutputMode(1));
    if (c.kind == 1) {
      EXPECT_FALSE(transmitter.Live().HeldOutput(1).has_value());
      EXPECT_EQ(ControlText(card, CBaseOutputCalibrationPage::kModeText), "Normal Mode");
    }
  } else {
    EXPECT_EQ(ClearRequests(c.kind), clearsBefore);
    EXPECT_TRUE(app->Link()->IsOutputMode(1));
    if (c.kind == 1) EXPECT_TRUE(transmitter.Live().HeldOutput(1).has_value());
  }
  // The window stays the transmitter's, on its card.
  EXPECT_EQ(OnlineDocument(), online);
  EXPECT_EQ(dynamic_cast<CTabSheet*>(SheetOf(online))->GetActivePage(), card);
}

const CancelCase kCancelCases[] = {
    {"ArvoYesClears", 1, "COutputCalibrationPage", CBaseOutputCalibrationPage::kSetZeroButton, {mb::kIdYes}, true,
     mb::kIdYes},
    {"ArvoNoKeepsTheOutput", 1, "COutputCalibrationPage", CBaseOutputCalibrationPage::kSetZeroButton, {mb::kIdYes},
     true, mb::kIdNo},
    {"ArvoInNormalModeAsksNothing", 1, "COutputCalibrationPage", CBaseOutputCalibrationPage::kSetZeroButton, {},
     false, mb::kIdYes},
    {"VelmorYesClears", 7, "CVelmorOutCal", CVelmorOutCal::kSetZero, {mb::kIdYes, mb::kIdOk}, true, mb::kIdYes},
    {"VelmorNoKeepsTheOutput", 7, "CVelmorOutCal", CVelmorOutCal::kSetZero, {mb::kIdYes, mb::kIdOk}, true,
     mb::kIdNo},
};

INSTANTIATE_TEST_SUITE_P(Cards, CancelInOutputModeTest, ::testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Commands that close the ONLINE window

struct CloseCase {
  const char* name;
  Closer closer;
  int answer;  // to the output-mode question
  // The messages up to and including the output-mode question.
  std::vector<QString> messages;
  // Upload first, which refreshes the window in place: the new device object learns the
  // output mode from the transmitter's own status.
  bool uploadFirst = false;
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c) { return out << c.name; }

class CloseInOutputModeTest : public TwoPortsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseInOutputModeTest, ClosingTheWindowSaysTheOutputIsHeldAndNoKeepsIt) {
  const CloseCase& c = GetParam();
  // The Arvo behind the analog box on the first port, a Tamrel on the second.
  ASSERT_NO_FATAL_FAILURE(Start(1, 2));
  ASSERT_EQ(Upload(), "Arvo") << Shown();
  // Guarded: a window made anew at the old one's address is not taken for it.
  const QPointer<CKivDoc> online = Online();
  CTabCard* card = TurnToOutputCard(online, "COutputCalibrationPage");
  ASSERT_NE(card, nullptr);
  Run(5);
  script.answers = {mb::kIdYes};
  Click(card, CBaseOutputCalibrationPage::kSetZeroButton);
  Run(40);
  ASSERT_TRUE(app.Link()->IsOutputMode(1)) << Shown();
  ASSERT_TRUE(oldTransmitter.Live().HeldOutput(1).has_value());
  if (c.uploadFirst) {
    script.messages.clear();
    script.answers = {mb::kIdYes};
    script.steps.push_back(DriveStep());
    app.OnCommand(device_commands::kCmdUpload);
    Run(10);
    ASSERT_EQ(script.MessageTexts(), (std::vector<QString>{kCloseOnline})) << Shown();
    ASSERT_EQ(Online(), online);
    ASSERT_NE(online->GetDeviceView()->Sheet(), nullptr);
  }
  script.messages.clear();

  const KeptOptions kept = CloseOnline(c.closer, {c.answer});

  std::vector<QString> shown = script.MessageTexts();
  ASSERT_GE(shown.size(), c.messages.size()) << Shown();
  shown.resize(c.messages.size());
  EXPECT_EQ(shown, c.messages) << Shown();
  // The loop was never released behind the technician's back.
  EXPECT_TRUE(oldTransmitter.Live().HeldOutput(1).has_value());
  for (const auto& request : oldBox.TransmitterRequests()) EXPECT_NE(request, kClearOutputRequest);

  if (c.answer == mb::kIdNo) {
    EXPECT_EQ(script.messages.size(), c.messages.size()) << Shown();
    // The window and its connection stay: the technician can clear the output on its card.
    EXPECT_EQ(Online(), online);
    EXPECT_TRUE(app.OnlineDocument());
    EXPECT_TRUE(app.Link()->IsOutputMode(1));
    EXPECT_EQ(app.Link()->LastPortName(), oldPort.SlavePath());
    if (c.closer == Closer::kOptionsPort) {
      EXPECT_TRUE(kept.open);
      EXPECT_EQ(app.settings.linkbox, oldPort.SlavePath());
    }
    return;
  }
  EXPECT_EQ(Online(), nullptr) << Shown();
  EXPECT_FALSE(app.OnlineDocument());
  if (c.closer == Closer::kOptionsPort) EXPECT_EQ(app.Link()->LastPortName(), newPort.SlavePath());
}

const std::vector<CloseCase> kCloseCases = {
    {"OptionsPortYes", Closer::kOptionsPort, mb::kIdYes, {kCloseOnline, kEndWithOutputHeld}},
    {"OptionsPortNo", Closer::kOptionsPort, mb::kIdNo, {kCloseOnline, kEndWithOutputHeld}},
    {"TagIdYes", Closer::kTagId, mb::kIdYes, {kCloseOnline, kEndWithOutputHeld, kLoopManual}},
    {"TagIdNo", Closer::kTagId, mb::kIdNo, {kCloseOnline, kEndWithOutputHeld}},
    {"GenericYes", Closer::kGeneric, mb::kIdYes, {kGenericWarning, kCloseOnline, kEndWithOutputHeld, kLoopManual}},
    {"GenericNo", Closer::kGeneric, mb::kIdNo, {kGenericWarning, kCloseOnline, kEndWithOutputHeld}},
    {"CloseBoxYes", Closer::kCloseBox, mb::kIdYes, {kEndWithOutputHeld}},
    {"CloseBoxNo", Closer::kCloseBox, mb::kIdNo, {kEndWithOutputHeld}},
    {"UploadThenOptionsPortNo", Closer::kOptionsPort, mb::kIdNo, {kCloseOnline, kEndWithOutputHeld}, true},
};

INSTANTIATE_TEST_SUITE_P(Closers, CloseInOutputModeTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
