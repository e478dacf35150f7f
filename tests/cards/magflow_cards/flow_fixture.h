#pragma once
// What the magnetic-flow card tests share: a device object whose parameters record every
// write and every started read from the device (a read from the device stays running until
// the test finishes it, as the transmitter's answer would), and a Fenwa or Garrox sheet
// whose other cards are stand-ins.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "cards/magflow_calibration_cards.h"
#include "cards/magflow_config_cards.h"
#include "cards/magflow_service_cards.h"
#include "core/parameter.h"
#include "tests/cards/card_fixture.h"

namespace kivtest {

// A parameter that takes every value of its kind and records it. Writes are done at once
// (their notice comes with the next poll); reads from the device (mode 2) run until
// FinishRead.
class FlowParm : public CParameter {
 public:
  FlowParm(CDevObj* owner, uint16_t id, uint16_t kind, std::vector<std::string> choices = {},
           uint16_t access = PARM_READABLE | PARM_WRITABLE)
      : choices_(std::move(choices)) {
    m_id = id;
    m_kind = kind;
    m_access = access;
    m_status = PARM_VALID;
    m_name = "Parameter " + std::to_string(id);
    AttachTo(owner, nullptr, 14);
  }

  // The value.
  std::string text;
  int16_t choice = 0;
  double number = 0.0;
  std::vector<std::string> flagNames;
  std::string units;
  // Every accepted write as "<kind>:<value>" (T text, C choice, N number, M command).
  std::vector<std::string> writes;
  // Answer to writes and to reads from the device; 0 accepts.
  DeviceResult writeAnswer = 0;
  DeviceResult readAnswer = 0;
  // Answer to reads of the cached value; 0 gives the value.
  DeviceResult cachedAnswer = 0;
  int deviceReads = 0;
  // The device's log of every write, in order, as "<id> <kind>:<value>".
  std::vector<std::string>* log = nullptr;

  bool ReadRunning() const { return readState_ == PARM_OP_RUNNING; }
  // The value changed on the device (as a read of a partner parameter reports it).
  void MarkChanged() { changed_ = true; }

  // The device's answer to the running read: the value (result 0) or a failure code.
  void FinishRead(DeviceResult result = 0, bool changed = true) {
    if (result == 0) {
      if (textTarget_ != nullptr) *textTarget_ = ValueText();
      if (choiceTarget_ != nullptr) *choiceTarget_ = choice;
      if (numberTarget_ != nullptr) *numberTarget_ = number;
      if (flagsTarget_ != nullptr) *flagsTarget_ = flagNames;
      changed_ = changed;
    }
    textTarget_ = nullptr;
    choiceTarget_ = nullptr;
    numberTarget_ = nullptr;
    flagsTarget_ = nullptr;
    readState_ = result;
  }

  std::string ValueText() const {
    if (m_kind == PARM_CHOICE) {
      return choice >= 0 && choice < static_cast<int>(choices_.size()) ? choices_[static_cast<size_t>(choice)]
                                                                        : std::string("?????");
    }
    if (m_kind == PARM_NUMERIC) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%g", number);
      return buffer;
    }
    return text;
  }

  DeviceResult GetValueText(std::string& out, uint16_t mode) override {
    if (mode == 2) return StartDeviceRead(&out, nullptr, nullptr, nullptr);
    if (cachedAnswer != 0) return cachedAnswer;
    out = ValueText();
    return 0;
  }
  DeviceResult GetChoice(int16_t& out, uint16_t mode) override {
    if (mode == 2) return StartDeviceRead(nullptr, &out, nullptr, nullptr);
    out = choice;
    return 0;
  }
  DeviceResult GetNumber(double& out, uint16_t mode) override {
    if (mode == 2) return StartDeviceRead(nullptr, nullptr, &out, nullptr);
    out = number;
    return 0;
  }
  DeviceResult GetFlagNames(std::vector<std::string>& out, uint16_t mode) override {
    if (mode == 2) return StartDeviceRead(nullptr, nullptr, nullptr, &out);
    out = flagNames;
    return 0;
  }
  DeviceResult SetValueText(const std::string& value, uint16_t) override {
    if (writeAnswer != 0) return writeAnswer;
    Record("T:" + value);
    if (m_kind == PARM_CHOICE) {
      for (size_t i = 0; i < choices_.size(); ++i) {
        if (choices_[i] == value) choice = static_cast<int16_t>(i);
      }
    } else {
      text = value;
    }
    changed_ = true;
    return 0;
  }
  DeviceResult SetChoice(int16_t value, uint16_t) override {
    if (writeAnswer != 0) return writeAnswer;
    Record("C:" + std::to_string(value));
    choice = value;
    changed_ = true;
    return 0;
  }
  DeviceResult SetNumber(double value, uint16_t) override {
    if (writeAnswer != 0) return writeAnswer;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "N:%g", value);
    Record(buffer);
    number = value;
    changed_ = true;
    return 0;
  }
  DeviceResult SetCommand(int32_t value, uint16_t) override {
    if (writeAnswer != 0) return writeAnswer;
    Record("M:" + std::to_string(value));
    changed_ = true;
    return 0;
  }
  int GetChoiceTexts(std::vector<std::string>& out) override {
    out.insert(out.end(), choices_.begin(), choices_.end());
    return static_cast<int>(choices_.size());
  }
  DeviceResult GetUnitsText(std::string& out) override {
    out = units;
    return 0;
  }
  DeviceResult GetMaxTextLength(uint16_t& length) override {
    length = 0;
    return 0;
  }
  uint16_t GetStatus(int clear) override {
    const uint16_t status = static_cast<uint16_t>(m_status | (changed_ ? PARM_CHANGED : 0));
    if (clear != 0) changed_ = false;
    return status;
  }
  ParmOpState GetReadState(int) override { return readState_; }
  ParmOpState GetWriteState(int) override { return PARM_OP_DONE; }
  DeviceResult Step() override { return 0; }

 private:
  void Record(const std::string& entry) {
    writes.push_back(entry);
    if (log != nullptr) log->push_back(std::to_string(m_id) + " " + entry);
  }
  DeviceResult StartDeviceRead(std::string* text, int16_t* choiceOut, double* numberOut,
                               std::vector<std::string>* flags) {
    if (readAnswer != 0) return readAnswer;
    ++deviceReads;
    textTarget_ = text;
    choiceTarget_ = choiceOut;
    numberTarget_ = numberOut;
    flagsTarget_ = flags;
    readState_ = PARM_OP_RUNNING;
    return parm_result::kStarted;
  }

  std::vector<std::string> choices_;
  // Values start as an upload leaves them: changed, so the first read reports the change.
  bool changed_ = true;
  ParmOpState readState_ = PARM_OP_DONE;
  std::string* textTarget_ = nullptr;
  int16_t* choiceTarget_ = nullptr;
  double* numberTarget_ = nullptr;
  std::vector<std::string>* flagsTarget_ = nullptr;
};

// A magnetic-flow device object with the parameters the cards bind.
class FlowTestDevice : public CDevObj {
 public:
  FlowTestDevice() : CDevObj(nullptr, nullptr) {
    Text(0, "FT-100");
    Text(20, "Garrox");
    // Current Cal.
    Number(493, "mA");
    Choice(502, {"X --> Y", "Y --> X"});
    Command(503);
    Choice(500, {"Low", "High"});
    Command(501);
    for (uint16_t id : {496, 497, 498, 499}) Command(id);
    Choice(494, {"0.1", "0.2", "0.5"});
    Choice(495, {"0.1", "0.2", "0.5", "1.0"});
    Choice(512, {"1.0", "2.0", "5.0"});
    Command(513);
    // InputCal.
    Number(39, "m/s");
    Number(1, "m/s", PARM_READABLE);
    Number(9, "m/s", PARM_READABLE);
    Number(473, "m/s", PARM_READABLE);
    Choice(553, {"100", "138.5", "175.8"});
    Command(73);
    // DIDO Check.
    Choice(474, {"Open", "Closed"}, PARM_READABLE);
    Choice(475, {"Open", "Closed"}, PARM_READABLE);
    Choice(477, {"Closed", "Open"});
    Command(478);
    for (uint16_t id : {523, 524, 525, 527}) Choice(id, {"Off", "On"}, PARM_READABLE);
    Choice(526, {"DIDO", "DODO"});
    // DIDO/Alarm.
    for (uint16_t id : {485, 484}) Choice(id, {"Not Used", "Alarm", "Range"});
    for (uint16_t id : {476, 519}) Choice(id, {"Normally Open", "Normally Closed"});
    for (uint16_t id : {530, 508, 509, 529}) Number(id, "%");
    for (uint16_t id : {505, 504}) Choice(id, {"Hold", "Low", "High"});
    // Pulse Config.
    Choice(481, {"Installed", "Not Installed"});
    Choice(483, {"Off", "Total"});
    Number(506, "m3");
    Number(521, "m3");
    Choice(486, {"m3", "l", "gal"});
    Number(487, "m3/pulse");
    Number(489, "");
    Choice(488, {"0.5", "1.0", "Enter Value"});
    Number(520, "ms");
    // Range/Detector.
    Choice(482, {"Single", "Dual"});
    Choice(480, {"Rate", "Percent"});
    Choice(21, {"QAX", "QBX"});
    Choice(471, {"25", "50", "80"});
    Choice(470, {"0", "1", "2"});
    Number(507, "%");
    Choice(479, {"Type 1", "Type 2"});
    Number(511, "%");
    Choice(510, {"On", "Off"});
    // Recovery.
    for (uint16_t id : {514, 515, 516, 532}) Command(id);
    Add(new FlowParm(this, 531, PARM_STATUS, {}, PARM_READABLE));
    // Totalizer.
    Number(43, "m3", PARM_READABLE);
    Number(490, "%");
    Choice(491, {"0", "1"});
    Command(492);
    Command(518);
  }

  FlowParm* P(uint16_t id) const { return static_cast<FlowParm*>(GetParameter(id)); }
  std::vector<std::string> writeLog;

 private:
  void Add(FlowParm* parameter) {
    parameter->log = &writeLog;
    AddParameter(parameter, false);
  }
  void Text(uint16_t id, const std::string& value) {
    auto* p = new FlowParm(this, id, PARM_TEXT);
    p->text = value;
    Add(p);
  }
  void Number(uint16_t id, const std::string& units, uint16_t access = PARM_READABLE | PARM_WRITABLE) {
    auto* p = new FlowParm(this, id, PARM_NUMERIC, {}, access);
    p->units = units;
    Add(p);
  }
  void Choice(uint16_t id, std::vector<std::string> choices, uint16_t access = PARM_READABLE | PARM_WRITABLE) {
    Add(new FlowParm(this, id, PARM_CHOICE, std::move(choices), access));
  }
  void Command(uint16_t id) { Add(new FlowParm(this, id, PARM_COMMAND, {}, PARM_WRITABLE)); }
};

// The card classes these tests build for real; every other card of the sheets is a
// stand-in.
inline bool IsFlowCardName(const std::string& name) {
  static const std::vector<std::string> names = {
      "CFenwaRangeDetectPage", "CGarroxRangeDetectPage", "CPulseConfigPage",    "CGarroxPulseConfigPage",
      "CFenwaDidoAlarmPage",   "CGarroxDidoAlarmPage",   "CFenwaDigCheckPage",  "CGarroxDigCheckPage",
      "CFenwaTotalPage",       "CGarroxTotalPage",       "CFenwaCurCalPage",    "CGarroxCurCalPage",
      "CFenwaInputCalPage",    "CGarroxInputCalPage",    "CFenwaSpecFuncPage",  "CGarroxSpecFuncPage"};
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

class FlowCardTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    for (const std::string& name : StandInNames()) {
      if (IsFlowCardName(name)) continue;
      cards::RegisterCardFactory(name, [name](CKivView* v, uint32_t help, uint32_t caption) {
        return std::unique_ptr<CTabCard>(std::make_unique<StandInCard>(v, help, caption, false, name));
      });
    }
  }

  // A view on an online-flagged document of the test device and its sheet of that type
  // (32008 Fenwa, 32009 Garrox); `prepare` may set device values first.
  CTabSheet* OpenFlowSheet(uint16_t type, bool online = true,
                           const std::function<void(FlowTestDevice&)>& prepare = nullptr) {
    auto device = std::make_unique<FlowTestDevice>();
    if (prepare) prepare(*device);
    auto* document = new CKivDoc(online);
    document->SetDevice(std::move(device), type);
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(type, online)) return nullptr;
    return Sheet();
  }

  FlowTestDevice* Flow() const { return static_cast<FlowTestDevice*>(Device()); }
  FlowParm* P(uint16_t id) const { return Flow()->P(id); }

  // The card of that class on the sheet, made the active card.
  template <typename Card>
  Card* Activate() {
    for (int i = 0; i < Sheet()->GetPageCount(); ++i) {
      if (auto* card = dynamic_cast<Card*>(Sheet()->GetPage(i))) {
        EXPECT_TRUE(Sheet()->SetActivePage(i));
        Poll();
        return card;
      }
    }
    ADD_FAILURE() << "card not on the sheet";
    return nullptr;
  }

  // Clicks a button of the card as the user would.
  static void Click(CTabCard* card, unsigned id) {
    auto* button = card->Control<QAbstractButton>(static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isVisibleTo(card)) << id;
    button->click();
  }

  // Chooses an item of a drop-down as the user would.
  static void Choose(CTabCard* card, unsigned id, const QString& text) {
    auto* combo = card->Control<QComboBox>(static_cast<int>(id));
    ASSERT_NE(combo, nullptr) << id;
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  static void Type(CTabCard* card, unsigned id, const QString& text) {
    auto* edit = card->Control<QLineEdit>(static_cast<int>(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  static QString EditText(CTabCard* card, unsigned id) {
    auto* edit = card->Control<QLineEdit>(static_cast<int>(id));
    return edit != nullptr ? edit->text() : QStringLiteral("<none>");
  }

  // Every write the device received, in order; emptied.
  std::vector<std::string> TakeWrites() {
    std::vector<std::string> writes = std::move(Flow()->writeLog);
    Flow()->writeLog.clear();
    return writes;
  }
};

}  // namespace kivtest
