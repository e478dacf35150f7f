#pragma once
// What the temperature and Holvin card tests share: the card fixture with a document of
// any device object, its sheet, access to the parameters' values and operation states
// (to stand in for the transmitter's replies), the pending operations of the device object
// and notices delivered the way the document delivers them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/dev_obj_operation.h"
#include "core/parameter.h"
#include "tests/cards/card_fixture.h"

namespace kivtest {

// Open access to a parameter's state for the tests (through member pointers, so no
// object is cast to a type it does not have).
class ParameterPeek : public CParameter {
 public:
  static double& Number(CParameter* p) { return p->*(&ParameterPeek::m_number); }
  static int16_t& Choice(CParameter* p) { return p->*(&ParameterPeek::m_choice); }
  static double& PendingNumber(CParameter* p) { return p->*(&ParameterPeek::m_pendingNumber); }
  static std::string& PendingText(CParameter* p) { return p->*(&ParameterPeek::m_pendingText); }
  static int32_t& CommandArgument(CParameter* p) { return p->*(&ParameterPeek::m_commandArgument); }
  static uint16_t& Status(CParameter* p) { return p->*(&ParameterPeek::m_status); }
  static bool& Changed(CParameter* p) { return p->*(&ParameterPeek::m_changed); }
  static ParmOpState& ReadState(CParameter* p) { return p->*(&ParameterPeek::m_readState); }
  static ParmOpState& WriteState(CParameter* p) { return p->*(&ParameterPeek::m_writeState); }
};

// One pending operation of the device object: kind (0 read, 1 write), id and mode word.
struct Operation {
  int16_t kind;
  uint16_t id;
  uint16_t modeWord;
  bool operator==(const Operation& other) const {
    return kind == other.kind && id == other.id && modeWord == other.modeWord;
  }
};
inline std::ostream& operator<<(std::ostream& out, const Operation& op) {
  return out << "{" << op.kind << ", " << op.id << ", " << op.modeWord << "}";
}

class CardDeviceTest : public CardTest {
 protected:
  static constexpr uint16_t kChanged = 0x0800;
  static constexpr uint16_t kWrite = 0x1000;

  void TearDown() override {
    ownCard.reset();
    CardTest::TearDown();
  }

  // A view on a document of that device, with its sheet of device type `type` (the
  // registered sheet factory of the application, or a bare sheet with `bare`).
  CTabSheet* OpenDevice(std::unique_ptr<CDevObj> device, uint16_t type, bool online, bool bare = false) {
    if (bare) {
      CKivView::SetSheetFactory([](uint16_t t, CKivView& v, bool o) -> std::unique_ptr<CDeviceSheet> {
        return std::make_unique<CTabSheet>(t, &v, 0, o);
      });
    }
    auto* document = new CKivDoc(online);
    document->SetDevice(std::move(device), type);
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(type, online)) return nullptr;
    return Sheet();
  }

  // A card that no sheet builds, made a page of a bare sheet and shown.
  template <typename Card>
  Card* AddOwnCard(uint32_t helpId) {
    auto card = std::make_unique<Card>(view.get(), helpId, 0);
    Card* raw = card.get();
    ownCard = std::move(card);
    Sheet()->AddPage(raw);
    Sheet()->SetActivePage(Sheet()->GetPageIndex(raw));
    return raw;
  }

  CParameter* P(uint16_t id) const { return Device()->GetParameter(id); }

  // The transmitter's reply to a running read or write: the value, valid and changed,
  // and the operation finished.
  void FinishWithNumber(uint16_t id, double value) {
    ParameterPeek::Number(P(id)) = Internal(id, value);
    Finish(id);
  }
  // A value set in the device object as the transmitter's (valid, no traffic).
  void SetChoice(uint16_t id, int16_t choice) {
    ParameterPeek::Choice(P(id)) = choice;
    ParameterPeek::Status(P(id)) = PARM_VALID;
  }
  void SetNumber(uint16_t id, double value) {
    ParameterPeek::Number(P(id)) = Internal(id, value);
    ParameterPeek::Status(P(id)) = PARM_VALID;
  }
  // A display value in the parameter's own units (the value itself when the parameter
  // has no conversion).
  double Internal(uint16_t id, double value) {
    double internal = value;
    if (P(id)->ToInternal(value, internal) != 0) internal = value;
    return internal;
  }
  // The device object's value text of a parameter.
  std::string CachedText(uint16_t id) const {
    std::string text;
    Device()->ReadParameterText(id, text, 0, 0);
    return text;
  }
  void Finish(uint16_t id) {
    ParameterPeek::Status(P(id)) = PARM_VALID;
    ParameterPeek::Changed(P(id)) = true;
    ParameterPeek::ReadState(P(id)) = PARM_OP_DONE;
    ParameterPeek::WriteState(P(id)) = PARM_OP_DONE;
  }

  // A notice as the document hands it to the view's sheet (caller tag 3).
  void Notify(uint16_t id, uint16_t status) { Sheet()->OnDeviceNotify(id, status, CTabCard::kCallerTag); }

  std::vector<Operation> Operations() const {
    std::vector<Operation> ops;
    for (const CDevObjOperation* op : Device()->PendingOperations()) ops.push_back({op->kind, op->id, op->modeWord});
    std::reverse(ops.begin(), ops.end());  // oldest first
    return ops;
  }
  // OK's writes (Watch before OK) in the order OK started them.
  OkWriteWatch okWrites;

  // The writes among the pending operations, oldest first.
  std::vector<Operation> Writes() const {
    std::vector<Operation> writes;
    for (const Operation& op : Operations()) {
      if (op.kind == CDevObjOperation::kWrite) writes.push_back(op);
    }
    return writes;
  }
  bool Enabled(CTabCard* card, int id) const {
    QWidget* control = card->Control(id);
    return control != nullptr && control->isEnabled();
  }
  void Click(CTabCard* card, int id) {
    auto* button = card->Control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  QString LabelText(CTabCard* card, int id) const {
    auto* label = card->Control<QLabel>(id);
    return label != nullptr ? label->text() : QStringLiteral("<none>");
  }
  QString EditText(CTabCard* card, int id) const {
    auto* edit = card->Control<QLineEdit>(id);
    return edit != nullptr ? edit->text() : QStringLiteral("<none>");
  }
  void Type(CTabCard* card, int id, const QString& text) {
    auto* edit = card->Control<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  std::unique_ptr<CTabCard> ownCard;
};

}  // namespace kivtest
