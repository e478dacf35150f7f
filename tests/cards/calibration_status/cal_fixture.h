/*
 * Builds CalDevice, a device whose FlowParm parameters all append their writes to one shared
 * writeLog, and CalCardTest, which puts that device in a CKivDoc, opens a CKivView sheet of a
 * given type and lets a test activate a card by class name and reach its controls. SetUp registers
 * a StandInCard factory for every card name that IsOwnCardName rejects, so only the listed classes
 * are built for real, and it clears the link's input and output modes for slot 0 and PVs 1 to 4.
 * Open must come first: Cal, P and Writes all cast Device() to CalDevice. Writes drains the log,
 * so each call returns only the writes made since the one before.
 */
#pragma once
// What the calibration, status, generic and flow card tests share: a device object whose
// parameters record every write (tests/cards/magflow_cards/flow_fixture.h: FlowParm) with
// the ids these cards bind, and sheets whose other cards are stand-ins.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <string>
#include <vector>

#include "cards/calibration_pages.h"
#include "cards/detail_status_page.h"
#include "cards/flow_pages.h"
#include "cards/generic_page.h"
#include "cards/local_meter_page.h"
#include "core/comm_obj.h"
#include "tests/cards/magflow_cards/flow_fixture.h"

namespace kivtest {

class CalDevice : public CDevObj {
 public:
  // The loop over k gives four channels one id each from every group: readable-only numbers at 1,
  // 9, 39 and 35, writable ones at 118 and 77, and commands from the eight bases. For k = 2 the
  // commands are 124, 91, 59, 63, 67, 71, 75 and 83.
  CalDevice() : CDevObj(nullptr, nullptr) {
    Text(0, "PT-7");
    Text(20, "Arvo");
    for (uint16_t k = 0; k < 4; ++k) {
      Number(static_cast<uint16_t>(1 + k), "inH2O", "0", PARM_READABLE);
      Number(static_cast<uint16_t>(9 + k), "inH2O", "250", PARM_READABLE);
      Number(static_cast<uint16_t>(39 + k), "inH2O", "12.5", PARM_READABLE);
      Number(static_cast<uint16_t>(118 + k), "inH2O", "0");
      Number(static_cast<uint16_t>(77 + k), "%", "0");
      Number(static_cast<uint16_t>(35 + k), "%", "50", PARM_READABLE);
      for (uint16_t first : {122, 89, 57, 61, 65, 69, 73, 81}) Command(static_cast<uint16_t>(first + k));
    }
    Choice(101, {"Analog", "Tessel", "Unknown"});
    for (uint16_t id : {85, 86, 87, 88, 48, 49, 94}) Command(id);
    // Status parameters have no helper, so FlowParm is built directly with no choices and
    // read-only access, though still through Add so it logs.
    Add(new FlowParm(this, 45, PARM_STATUS, {}, PARM_READABLE));
    Add(new FlowParm(this, 46, PARM_STATUS, {}, PARM_READABLE));
    // The generic table.
    for (uint16_t e = 0; e < 100; ++e) {
      Text(static_cast<uint16_t>(141 + 3 * e), std::to_string(1000 + e));
      Choice(static_cast<uint16_t>(142 + 3 * e), {"Float", "Integer", "Text"});
      Text(static_cast<uint16_t>(143 + 3 * e), "v" + std::to_string(e));
    }
    Text(441, "");
    Text(442, "");
    // Flow expert cards.
    std::vector<std::string> algorithms;
    // These choice texts come from Host().LoadString, so the entries hold whatever text the loaded
    // library gives those ids.
    for (unsigned i = 0; i < 8; ++i) algorithms.push_back(Host().LoadString(34000 + i));
    Choice(103, algorithms);
    Choice(104, {Host().LoadString(34751), Host().LoadString(34752), "None"});
    Choice(105, {"Off", "Full"});
    Choice(135, {"Volume", "Mass"});
    for (uint16_t id : {106, 107, 108, 109}) Choice(id, {"Off", "On"});
    Text(134, "MYU");
    Choice(448, {Host().LoadString(34670), Host().LoadString(34671), Host().LoadString(34672)});
    // Each of these numbers names its own id in both units and value, for example 450 with "u450"
    // and 450, so a logged write shows which parameter it came from.
    for (uint16_t id = 449; id <= 468; ++id) Number(id, "u" + std::to_string(id), std::to_string(id));
    Number(605, "lb/ft3", "62.4");
    Number(113, "", "1.5");
    Choice(621, {"0.5", "1.0"});
    Choice(133, {"degF", "degC"});
    for (uint16_t id : {110, 111, 112}) Number(id, "d" + std::to_string(id), std::to_string(id));
    for (uint16_t id = 443; id <= 447; ++id) Number(id, "in", std::to_string(id));
    // Local meter.
    Choice(136, {"None", "Analog Meter", "LCD"});
    Choice(137, {"%", "inH2O", "Custom"});
    Number(138, "inH2O", "0");
    Number(139, "inH2O", "100");
    Text(140, "TAG");
  }

  // static_cast with no check: this is valid only for ids added in the constructor, since every
  // parameter goes through Add as a FlowParm.
  FlowParm* P(uint16_t id) const { return static_cast<FlowParm*>(GetParameter(id)); }
  std::vector<std::string> writeLog;

 private:
  // Every parameter is pointed at writeLog before it is handed to AddParameter, so no write
  // escapes the log.
  void Add(FlowParm* parameter) {
    parameter->log = &writeLog;
    AddParameter(parameter, false);
  }
  void Text(uint16_t id, const std::string& value) {
    auto* p = new FlowParm(this, id, PARM_TEXT);
    p->text = value;
    Add(p);
  }
  void Number(uint16_t id, const std::string& units, const std::string& value,
              uint16_t access = PARM_READABLE | PARM_WRITABLE) {
    auto* p = new FlowParm(this, id, PARM_NUMERIC, {}, access);
    p->units = units;
    // std::stod throws std::invalid_argument when the text holds no number, so every value passed
    // must parse; units may be empty, as with 113.
    p->number = std::stod(value);
    Add(p);
  }
  void Choice(uint16_t id, std::vector<std::string> choices, uint16_t access = PARM_READABLE | PARM_WRITABLE) {
    Add(new FlowParm(this, id, PARM_CHOICE, std::move(choices), access));
  }
  void Command(uint16_t id) { Add(new FlowParm(this, id, PARM_COMMAND, {}, PARM_WRITABLE)); }
};

// The card classes built for real here.
inline bool IsOwnCardName(const std::string& name) {
  // The static list is built once and searched linearly. A name that matches none of the 18
  // entries gets a StandInCard.
  static const std::vector<std::string> names = {
      "CCalibrationPage", "CElvixCalibration1Page", "CElvixCalibration2Page", "CElvixCalibration3Page",
      "CElvixCalibration4Page", "COutputCalibrationPage", "CFenwaOutputCalibrationPage",
      "CElvixOutputCalibration1Page", "CElvixOutputCalibration2Page", "CElvixOutputCalibration3Page",
      "CElvixOutputCalibration4Page", "CDetailStatusPage", "CGenericPage", "CAlgorithmPage", "CDynamicPage",
      "CSetupPage", "CLocalMeterPage", "CDisplayPage"};
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

class CalCardTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    for (const std::string& name : StandInNames()) {
      if (IsOwnCardName(name)) continue;
      // name is captured by value, so each factory keeps its own copy after the loop variable is
      // gone.
      cards::RegisterCardFactory(name, [name](CKivView* v, uint32_t help, uint32_t caption) {
        return std::unique_ptr<CTabCard>(std::make_unique<StandInCard>(v, help, caption, false, name));
      });
    }
    app->Link()->ClearInputMode(0);
    app->Link()->ClearOutputMode(0);
    for (int pv = 1; pv <= 4; ++pv) {
      app->Link()->ClearInputMode(pv);
      app->Link()->ClearOutputMode(pv);
    }
  }

  // A view on a document of the test device and its sheet of that type; `prepare` may set
  // values first.
  CTabSheet* Open(uint16_t type, bool online = true, const std::function<void(CalDevice&)>& prepare = nullptr) {
    // prepare changes the device before the document takes it, so whatever it sets is what the
    // cards read when they are created. The view is sized before CreateSheet, and a failed
    // CreateSheet returns nullptr.
    auto device = std::make_unique<CalDevice>();
    if (prepare) prepare(*device);
    auto* document = new CKivDoc(online);
    document->SetDevice(std::move(device), type);
    view = std::make_unique<CKivView>(document);
    view->resize(1000, 700);
    if (!view->CreateSheet(type, online)) return nullptr;
    return Sheet();
  }

  CalDevice* Cal() const { return static_cast<CalDevice*>(Device()); }
  FlowParm* P(uint16_t id) const { return Cal()->P(id); }

  // The card of that class on the sheet, made the active card.
  template <typename Card>
  Card* Activate(const std::string& name) {
    // This returns nullptr when there is no device sheet, no card of that name, the card is not on
    // the sheet, activation is refused, or the card is of another class.
    CTabCard* card = DeviceSheet() != nullptr ? DeviceSheet()->Card(name) : nullptr;
    if (card == nullptr) return nullptr;
    const int index = Sheet()->GetPageIndex(card);
    if (index < 0 || !Sheet()->SetActivePage(index)) return nullptr;
    return dynamic_cast<Card*>(card);
  }

  template <typename T = QWidget>
  static T* C(CTabCard* card, int id) {
    return card->Control<T>(id);
  }

  // Everything written since the last call, as "<id> <kind>:<value>".
  std::vector<std::string> Writes() {
    // This copies the log and then clears it, so writes are never reported twice.
    std::vector<std::string> writes = Cal()->writeLog;
    Cal()->writeLog.clear();
    return writes;
  }
  using Log = std::vector<std::string>;
};

}  // namespace kivtest
