#pragma once
// What the configure card tests share: a view and sheet on a document of any device
// object, helpers that act on a card's controls as the user does, the write order of an
// OK, and a text parameter that takes every text (for the magnetic-flow
// parameters that no device model of these tests holds).

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/dev_obj_operation.h"
#include "core/parameter_types.h"
#include "tests/cards/card_fixture.h"

namespace kivtest {

// A readable (and, when asked, writable) text parameter of a given id. Committed writes
// are logged in order, across all such parameters.
class FakeTextParameter : public CParameter {
 public:
  FakeTextParameter(uint16_t id, std::string value, bool writable, std::vector<std::string> choices = {},
                    std::string units = {})
      : choices_(std::move(choices)), units_(std::move(units)) {
    m_id = id;
    m_kind = PARM_TEXT;
    m_access = static_cast<uint16_t>(PARM_READABLE | (writable ? PARM_WRITABLE : 0));
    m_valueText = std::move(value);
    m_status = PARM_VALID;
  }
  static std::vector<std::pair<uint16_t, std::string>>& Log() {
    static std::vector<std::pair<uint16_t, std::string>> log;
    return log;
  }
  DeviceResult FormatValueText(std::string& out) override {
    out = m_valueText;
    return 0;
  }
  DeviceResult ParseValueText(const std::string& text) override {
    m_pendingText = text;
    return 0;
  }
  bool IsValidText(std::string& /*text*/) override { return true; }
  DeviceResult Commit() override {
    m_valueText = m_pendingText;
    m_status = PARM_VALID;
    m_writeState = PARM_OP_DONE;
    Log().emplace_back(m_id, m_valueText);
    NotifyChanged();
    return 0;
  }
  int GetChoiceTexts(std::vector<std::string>& out) override {
    out.insert(out.end(), choices_.begin(), choices_.end());
    return static_cast<int>(choices_.size());
  }
  std::string GetName() override { return "Fake " + std::to_string(m_id); }
  DeviceResult GetUnitsText(std::string& out) override {
    out = units_;
    return 0;
  }

 private:
  std::vector<std::string> choices_;
  std::string units_;
};

class ConfigureCardTest : public CardTest {
 protected:
  void TearDown() override {
    FakeTextParameter::Log().clear();
    CardTest::TearDown();
  }

  // Known values of numeric parameters (set as the device gave them).
  static void SetNumbers(CDevObj& device, std::initializer_list<std::pair<uint16_t, double>> values) {
    for (const auto& [id, value] : values) EXPECT_EQ(device.GetParameter(id)->SetNumberEx(value, 3), 0) << id;
  }
  // A known range: URL 1000, LRL -1000, LRV 0, URV 100, span 100 (PV 1).
  static void SetRange(CDevObj& device) { SetNumbers(device, {{26, 1000}, {30, -1000}, {1, 0}, {9, 100}, {5, 100}}); }

  // A view on a document of that device (offline, or flagged online) and its sheet.
  CTabSheet* Open(std::unique_ptr<CDevObj> device, uint16_t type, bool online = false) {
    for (int i = 0; i < 3; ++i) device->Poll();
    auto* document = new CKivDoc(online);
    document->SetDevice(std::move(device), type);
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(type, online)) return nullptr;
    return Sheet();
  }

  // The sheet's card of that class, made the active page.
  template <typename Card>
  Card* Activate(const char* className) {
    auto* card = dynamic_cast<Card*>(DeviceSheet()->Card(className));
    if (card == nullptr) return nullptr;
    if (!Sheet()->SetActivePage(Sheet()->GetPageIndex(card))) return nullptr;
    return card;
  }

  static QLineEdit* Edit(CTabCard* card, unsigned id) { return card->Control<QLineEdit>(static_cast<int>(id)); }
  static QComboBox* Combo(CTabCard* card, unsigned id) { return card->Control<QComboBox>(static_cast<int>(id)); }
  static QLabel* Label(CTabCard* card, unsigned id) { return card->Control<QLabel>(static_cast<int>(id)); }
  static QString Shown(CTabCard* card, unsigned id) {
    if (QLineEdit* edit = Edit(card, id)) return edit->text();
    if (QLabel* label = Label(card, id)) return label->text();
    if (QComboBox* combo = Combo(card, id)) return combo->currentText();
    return QStringLiteral("<none>");
  }

  // Types a text over an edit's whole text.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Picks a list item as the user does; false when the list has no such item.
  static bool Pick(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index < 0) return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
  }

  // OK's writes (Watch before OK) in the order OK started them.
  OkWriteWatch okWrites;

  std::string Value(uint16_t id) const {
    std::string text;
    Device()->ReadParameterText(id, text, 0, 0);
    return text;
  }
  double Number(uint16_t id) const {
    double value = 0.0;
    Device()->ReadParameterNumber(id, value, 0, 0);
    return value;
  }
};

}  // namespace kivtest
