// The Velmor calibration cards online, on the application's own link to a simulated
// Velmor behind the direct interface: what the transmitter receives when the technician
// runs the input calibration (Reset Correct, the two captures, Calibrate) and the output
// calibration (Set 0%, Set 100%, the measured currents, Set Output To), in a language that
// writes a decimal point and in one that writes a decimal comma. Time is the fake clock;
// message boxes are scripted.

#include <QLocale>
#include <cstring>
#include <map>
#include <mutex>

#include "cards/card_text.h"
#include "cards/velmor_cards.h"
#include "core/comm_obj.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/cards/magflow_real/magflow_real_fixture.h"
#include "tests/sim/velmor_device.h"

namespace kivtest {
namespace {

constexpr uint16_t kVelmor = 32010;

Bytes Single(float x) {
  uint32_t bits = 0;
  std::memcpy(&bits, &x, 4);
  return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits)};
}

// A Velmor frame: [function][length][address][data...][sum].
Bytes Frame(uint8_t function, uint8_t address, const std::vector<Bytes>& parts) {
  Bytes frame = {function, 0, address};
  for (const Bytes& part : parts) frame.insert(frame.end(), part.begin(), part.end());
  frame[1] = static_cast<uint8_t>(frame.size() + 1);
  frame.push_back(DirectInterface::Checksum(frame));
  return frame;
}

// The simulated Velmor that also answers the process-value reads ([0C 05 address 04]) with
// the value the test sets for that address (0 PV Input, 8 PV Output, 12 output current).
class VelmorWithValues : public VelmorDevice {
 public:
  using VelmorDevice::VelmorDevice;
  void SetValue(uint8_t address, float value) {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    values_[address] = value;
  }

 protected:
  std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame) override {
    if (frame.size() == 5 && frame[0] == 0x0C) {
      std::lock_guard<std::mutex> lock(valuesMutex_);
      if (auto it = values_.find(frame[2]); it != values_.end()) return MakeReply(kStatusOk, Single(it->second));
    }
    return VelmorDevice::AnswerFrame(frame);
  }

 private:
  std::mutex valuesMutex_;
  std::map<uint8_t, float> values_;
};

struct LanguageCase {
  const char* name;
  QLocale locale;
  bool comma;
};

// The online card fixture of the magnetic-flow cards (the application's link on the
// simulator's terminal, its ticks and polls on the fake clock), with a Velmor behind the
// direct interface instead of the box.
class VelmorCalibrationDeviceTest : public MagflowRealTest, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  void SetSingle(unsigned at, float x) {
    const Bytes bytes = Single(x);
    for (unsigned i = 0; i < 4; ++i) image->SetByte(at + i, bytes[i]);
  }

  // Restarts the application with its link on the simulator's terminal and the Velmor
  // behind the direct interface (range -50 to 400 °C, type K thermocouple, output counts
  // C0 -100 and C100 +50), in the language of the case; runs the identification and
  // database sequence and opens the online document's sheet at the card of that class.
  template <typename Card>
  Card* OpenOnline(const char* cardName) {
    image = std::make_unique<DeviceImage>(7, 31);
    for (unsigned i = 0; i < 8; ++i) image->SetByte(1 + i, static_cast<uint8_t>("TT-7    "[i]));
    SetSingle(292, -50.0f);
    SetSingle(288, 400.0f);
    image->SetByte(59, 0x00);
    image->SetByte(308, 0x07);
    image->SetByte(48, 0x00);
    image->SetByte(310, 0x00);
    const uint8_t counts[] = {0xFF, 0xFF, 0xFF, 0x9C, 0x00, 0x00, 0x00, 0x32};
    for (unsigned i = 0; i < 8; ++i) image->SetByte(272 + i, counts[i]);
    image->Normalise();
    velmor = std::make_unique<VelmorWithValues>(*image);
    sim.SetResponder(velmor.get());
    if (!RestartOnSimulator()) return nullptr;
    app->ReadLanguage(GetParam().locale);
    EXPECT_EQ(CDevObj::UsesDotDecimal(app->LanguageCode()), !GetParam().comma);
    app->settings.calibrationEnabled = 1;
    CCommObj* link = app->Link();
    for (int i = 0; i < 5; ++i) Tick();
    if (link == nullptr || !link->IsDirectConnected()) {
      ADD_FAILURE() << "the direct interface did not answer";
      return nullptr;
    }
    // The direct interface carries requests only for an attached device object: the
    // identification object's part, played by attaching the link for the sequence.
    if (link->AttachDevice(false) != 0) {
      ADD_FAILURE() << "the link refused the device";
      return nullptr;
    }
    const short state = RunSequence(*link);
    link->GetSequenceState(true);
    link->DetachDevice();
    if (state != SEQUENCE_DONE) {
      ADD_FAILURE() << "upload ended with " << state;
      return nullptr;
    }
    auto device = std::make_unique<CDevObjVelmor>(nullptr, static_cast<uint16_t>(app->LanguageCode()), link, true);
    CDevObj* raw = device.get();
    auto* document = new CKivDoc(true);
    document->SetDevice(std::move(device), kVelmor);
    app->SetOnlineDocument(true);
    online = true;
    // The range, its limit and the units take their values from the image before the
    // technician opens a card.
    auto unread = [raw] {
      for (uint16_t id : {0, 1, 9, 26, 51}) {
        if (raw->GetParameter(id)->GetStatusRaw() & PARM_UNREAD) return true;
      }
      return false;
    };
    for (int i = 0; i < 200 && unread(); ++i) {
      Tick();
      document->PollDevice();
    }
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(kVelmor, true)) return nullptr;
    auto* card = dynamic_cast<Card*>(DeviceSheet()->Card(cardName));
    if (card == nullptr) {
      ADD_FAILURE() << cardName << " not on the sheet";
      return nullptr;
    }
    EXPECT_TRUE(Sheet()->SetActivePage(Sheet()->GetPageIndex(card)));
    RunUntilIdle();
    script->messages.clear();
    velmor->ClearWrites();
    return card;
  }

  void ClickAndRun(CTabCard* card, unsigned id) {
    Click(card, id);
    RunUntilIdle();
  }

  // The write frames the transmitter received since the last call, as hex lines; emptied.
  std::vector<std::string> TakeWrites() {
    std::vector<std::string> lines;
    for (const Bytes& frame : velmor->Writes()) lines.push_back(Hex(frame));
    velmor->ClearWrites();
    return lines;
  }
  // A number as the user types it in the case's language.
  QString Typed(const char* number) const {
    QString text = QString::fromLatin1(number);
    if (GetParam().comma) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
  }

  std::unique_ptr<VelmorWithValues> velmor;
};

using Lines = std::vector<std::string>;

TEST_P(VelmorCalibrationDeviceTest, InputCalibrationSendsTheResetAndTheCoefficientPair) {
  auto* card = OpenOnline<CVelmorInCal>("CVelmorInCal");
  ASSERT_NE(card, nullptr);
  ASSERT_DOUBLE_EQ(card_text::NumberFromText(EditText(card, CVelmorInCal::kLrvEdit)), -50.0);
  ASSERT_DOUBLE_EQ(card_text::NumberFromText(EditText(card, CVelmorInCal::kUrvEdit)), 400.0);

  // Reset Correct: A 1.0 and B 0.0 to the transmitter.
  script->answers = {mb::kIdYes};
  ClickAndRun(card, CVelmorInCal::kResetCorrect);
  EXPECT_EQ(TakeWrites(), (Lines{Hex(Frame(0x15, 0x0C, {Single(1.0f), Single(0.0f)}))}));
  ASSERT_TRUE(card->CorrectsReset());

  // The transmitter reads -49 at the LRV and 398 at the URV.
  velmor->SetValue(0, -49.0f);
  ClickAndRun(card, CVelmorInCal::kCorrectLrv);
  velmor->SetValue(0, 398.0f);
  ClickAndRun(card, CVelmorInCal::kCorrectUrv);
  ASSERT_DOUBLE_EQ(card->ReadingAtLrv(), -49.0);
  ASSERT_DOUBLE_EQ(card->ReadingAtUrv(), 398.0);
  EXPECT_EQ(TakeWrites(), Lines{});

  // Slope 450/447 and offset -50 + 49 x slope, as their seven-digit texts: one frame with
  // A and B, B having been set in the device object first.
  ClickAndRun(card, CVelmorInCal::kCalibrate);
  EXPECT_EQ(card->CoefficientA(), "1.006711");
  EXPECT_EQ(card->CoefficientB(), "-0.6711409");
  EXPECT_EQ(TakeWrites(), (Lines{Hex(Frame(0x15, 0x0C, {Single(1.006711f), Single(-0.6711409f)}))}));
  EXPECT_EQ(Messages().back(), Text(36390));
  EXPECT_EQ(card->WriteStep(), 0);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_P(VelmorCalibrationDeviceTest, CoefficientsRefusedByTheTransmitterShowItsErrorAfterTheCompletion) {
  auto* card = OpenOnline<CVelmorInCal>("CVelmorInCal");
  ASSERT_NE(card, nullptr);
  script->answers = {mb::kIdYes};
  ClickAndRun(card, CVelmorInCal::kResetCorrect);
  velmor->SetValue(0, 0.0f);
  ClickAndRun(card, CVelmorInCal::kCorrectLrv);
  velmor->SetValue(0, 100.0f);
  ClickAndRun(card, CVelmorInCal::kCorrectUrv);
  TakeWrites();
  script->messages.clear();
  // The transmitter does not answer the coefficient pair.
  velmor->WriteReplyTimes(0x20, 0x00, 1);
  ClickAndRun(card, CVelmorInCal::kCalibrate);
  const Lines sent = TakeWrites();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(0, 8), "15 0C 0C");
  // The card completes as soon as the write of A is accepted; the transmitter's failure
  // follows as the device error of Input Calibration A.
  std::string error;
  ASSERT_EQ(Device()->FormatDeviceError(CVelmorInCal::kCoefficientA, parm_result::kNoResponse, error), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(36390), error}));
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// The sheet (and the input calibration card with it) goes while the card's read of the
// input runs; the transmitter's reply then arrives. The value goes into the device object,
// not into the card that is gone (the sanitizer reports a write into freed memory), and
// the new card, which asked for nothing, captures nothing.
TEST_P(VelmorCalibrationDeviceTest, AReadThatEndsAfterItsCardWentWritesIntoNoCard) {
  auto* card = OpenOnline<CVelmorInCal>("CVelmorInCal");
  ASSERT_NE(card, nullptr);
  script->answers = {mb::kIdYes};
  ClickAndRun(card, CVelmorInCal::kResetCorrect);
  ASSERT_TRUE(card->CorrectsReset());
  script->messages.clear();
  velmor->SetValue(0, -49.0f);
  Click(card, CVelmorInCal::kCorrectLrv);
  ASSERT_TRUE(view->CreateSheet(kVelmor, true));
  auto* fresh = dynamic_cast<CVelmorInCal*>(DeviceSheet()->Card("CVelmorInCal"));
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(Sheet()->SetActivePage(Sheet()->GetPageIndex(fresh)));
  RunUntilIdle();
  EXPECT_DOUBLE_EQ(card_text::NumberFromText(Value(39)), -49.0);
  EXPECT_DOUBLE_EQ(fresh->ReadingAtLrv(), 0.0);
  EXPECT_FALSE(fresh->CorrectsReset());
  EXPECT_TRUE(script->messages.empty());
}

TEST_P(VelmorCalibrationDeviceTest, OutputCalibrationSendsThePercentagesAndTheCorrectedCounts) {
  auto* card = OpenOnline<CVelmorOutCal>("CVelmorOutCal");
  ASSERT_NE(card, nullptr);
  const std::string separator = GetParam().comma ? "," : ".";

  // Set 0%: the output to 0 % in the user's separator; the transmitter gets the fraction
  // 0.0.
  script->answers = {mb::kIdYes};
  ClickAndRun(card, CVelmorOutCal::kSetZero);
  EXPECT_EQ(card->OutputValueText(), "0" + separator + "0");
  EXPECT_EQ(TakeWrites(), (Lines{Hex(Frame(0x18, 0x03, {Single(0.0f)}))}));
  EXPECT_TRUE(app->Link()->IsOutputMode(1));

  // 3.99 mA measured: C0 becomes -100 + 0.01 x 4098.36 (set in the device object only).
  Type(card, CVelmorOutCal::kReadingEdit, Typed("3.99"));
  ClickAndRun(card, CVelmorOutCal::kCalibrate);
  EXPECT_EQ(TakeWrites(), Lines{});
  EXPECT_EQ(Messages().back(), Text(36374));

  // Set 100%: the transmitter gets the fraction 1.0.
  ClickAndRun(card, CVelmorOutCal::kSetHundred);
  EXPECT_EQ(card->OutputValueText(), "100" + separator + "0");
  EXPECT_EQ(TakeWrites(), (Lines{Hex(Frame(0x18, 0x03, {Single(1.0f)}))}));

  // 20.01 mA measured: C100 becomes 50 - 0.01 x 4098.36; both counts go out, whole counts
  // toward zero: C0 -59 (FF FF FF C5), C100 9.
  Type(card, CVelmorOutCal::kReadingEdit, Typed("20.01"));
  ClickAndRun(card, CVelmorOutCal::kCalibrate);
  EXPECT_EQ(TakeWrites(), (Lines{Hex(Frame(0x15, 0x00, {{0xFF, 0xFF, 0xFF, 0xC5}, {0x00, 0x00, 0x00, 0x09}}))}));
  EXPECT_EQ(Messages().back(), Text(36375));

  // Any percentage typed in the user's separator: 50.5 % goes out as 0.505.
  Type(card, CVelmorOutCal::kOutputValueEdit, Typed("50.5"));
  ClickAndRun(card, CVelmorOutCal::kSetOutputTo);
  EXPECT_EQ(TakeWrites(), (Lines{Hex(Frame(0x18, 0x03, {Single(0.505f)}))}));

  // Clear Output Mode ends output mode.
  ClickAndRun(card, CVelmorOutCal::kClearOutputMode);
  const Lines cleared = TakeWrites();
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].substr(0, 2), "18");
  EXPECT_FALSE(app->Link()->IsOutputMode(1));
  EXPECT_EQ(EditText(card, CVelmorOutCal::kOutputValueEdit), "0" + separator + "0");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_P(VelmorCalibrationDeviceTest, AFractionalCountBelowZeroIsSentAsANegativeCount) {
  auto* card = OpenOnline<CVelmorOutCal>("CVelmorOutCal");
  ASSERT_NE(card, nullptr);
  // From C0 -100: 4.45 mA gives -100 - 0.45 x 4098.36 = -1944.26, sent as -1944 (FF FF F8 68);
  // C100 50 and 19.5 mA give 50 + 0.5 x 4098.36 = 2099.18, sent as 2099 (00 00 08 33).
  script->answers = {mb::kIdYes};
  ClickAndRun(card, CVelmorOutCal::kSetZero);
  Type(card, CVelmorOutCal::kReadingEdit, Typed("4.45"));
  ClickAndRun(card, CVelmorOutCal::kCalibrate);
  ClickAndRun(card, CVelmorOutCal::kSetHundred);
  TakeWrites();
  Type(card, CVelmorOutCal::kReadingEdit, Typed("19.5"));
  ClickAndRun(card, CVelmorOutCal::kCalibrate);
  EXPECT_EQ(TakeWrites(), (Lines{Hex(Frame(0x15, 0x00, {{0xFF, 0xFF, 0xF8, 0x68}, {0x00, 0x00, 0x08, 0x33}}))}));
}

INSTANTIATE_TEST_SUITE_P(Languages, VelmorCalibrationDeviceTest,
                         ::testing::Values(LanguageCase{"Point", QLocale(QLocale::English, QLocale::UnitedStates), false},
                                           LanguageCase{"Comma", QLocale(QLocale::German, QLocale::Germany), true}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
