// A write from a card of the ONLINE window after the meter changed behind it, as a technician
// meets it: a FENWA 3000 meter whose digital output is not used, so that Contact Type 1 is not
// shown and the contact and failsafe block (B1 27) carries the contact's bits as the meter
// holds them. The meter is uploaded into the ONLINE window; its shipping data hold the other
// contact type. Shipping Data Recovery from the Special Functions card returns it to them, and
// the program reads the whole meter again. The failsafe current written next from the
// DIDO/Alarm card of the same window reaches the meter with the contact as the meter now holds
// it, not as it was at the upload. Time is the fake clock; message boxes are scripted, the
// communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <vector>

#include "cards/magflow_config_cards.h"
#include "cards/magflow_service_cards.h"
#include "models/magflow/magflow_support.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

// Image byte 154: the contact functions, the digital output's in the low nibble (0: "Not
// Used"). Byte 184: Contact Type 1 in bits 4-5 (0x10 normally open, 0x00 normally closed)
// beside the failsafe current in bits 0-1.
constexpr unsigned kContactFunctionByte = 154;
constexpr unsigned kContactByte = 184;
constexpr uint8_t kContactBits = 0x30;
constexpr uint8_t kFailsafeCurrentBits = 0x03;
constexpr uint8_t kUploaded = 0x10 | 0x01;  // normally open, "Burnout Low"
constexpr uint8_t kShipping = 0x00 | 0x01;  // normally closed, "Burnout Low"

constexpr uint16_t kShippingDataRecovery = 515;
constexpr uint16_t kFailsafeCurrent = 505;

class ChangedMeterSimTest : public SimAppTest {
 protected:
  // Lets the window work until the parameter's write ended (bounded).
  void RunWhileWriting(CKivDoc* online, uint16_t id) {
    CParameter* parameter = online->Device()->GetParameter(id);
    ASSERT_NE(parameter, nullptr);
    for (int i = 0; i < 2000 && parameter->GetWriteState(0) == PARM_OP_RUNNING; ++i) Run(1);
    EXPECT_NE(parameter->GetWriteState(0), PARM_OP_RUNNING) << id;
    Run(10);
  }
};

TEST_F(ChangedMeterSimTest, AfterADataRecoveryTheCardWritesTheContactTheMeterNowHolds) {
  ASSERT_TRUE(StartWith(4));
  image->SetByte(kContactFunctionByte, image->Byte(kContactFunctionByte) & 0xF0);
  image->SetByte(kContactByte, kUploaded);
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  ASSERT_EQ(online->Device()->GetParameter(magflow_id::kContactType1)->GetStatusRaw(), PARM_UNAVAILABLE);

  // Shipping Data Recovery, OK to its question. The simulated meter keeps one data set: it is
  // given the shipping data as the command leaves it.
  CTabCard* functions = TurnToCard(online, "CFenwaSpecFuncPage");
  ASSERT_NE(functions, nullptr);
  image->SetByte(kContactByte, kShipping);
  box.ClearRecord();
  script->answers = {mb::kIdOk};
  functions->Control<QPushButton>(CBaseSpecFuncPage::kRecoverShipping)->click();
  ASSERT_NO_FATAL_FAILURE(RunWhileWriting(online, kShippingDataRecovery));
  const auto sent = box.TransmitterRequests();
  ASSERT_NE(std::find(sent.begin(), sent.end(), std::vector<uint8_t>{0xE5, 0xE5}), sent.end()) << Shown();

  // The failsafe current set to another choice on the DIDO/Alarm card, and the sheet's OK (Yes
  // to the question about changing the database).
  CTabCard* dido = TurnToCard(online, "CFenwaDidoAlarmPage");
  ASSERT_NE(dido, nullptr);
  auto* list = dido->Control<QComboBox>(CBaseDidoAlarmPage::kFailsafeCurrentList);
  ASSERT_NE(list, nullptr);
  const int other = list->currentIndex() == 0 ? 1 : 0;
  list->setCurrentIndex(other);
  emit list->activated(other);
  script->answers = {mb::kIdYes};
  dynamic_cast<CTabSheet*>(SheetOf(online))->OnAccept();
  ASSERT_NO_FATAL_FAILURE(RunWhileWriting(online, kFailsafeCurrent));

  // The failsafe current reached the meter; the contact stays as the meter holds it.
  EXPECT_NE(image->Byte(kContactByte) & kFailsafeCurrentBits, kShipping & kFailsafeCurrentBits) << Shown();
  EXPECT_EQ(image->Byte(kContactByte) & kContactBits, kShipping & kContactBits)
      << "the contact went back to the type of the upload";
}

}  // namespace
}  // namespace kivtest
