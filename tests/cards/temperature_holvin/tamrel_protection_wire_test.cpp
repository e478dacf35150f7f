// The Tamrel auxiliary configuration card against a simulated Pellix transmitter: what the
// transmitter receives when the card stores the empty password, when OK switches the write
// protection off with the typed password (or on again), when the transmitter refuses a
// wrong password, and when Change Password sends a new one; how the notice of the
// protection write opens or closes Change Password; and that the latching pair's
// "Enabled" makes the transmitter latching.
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include "cards/tamrel_config_page.h"
#include "framework/dialog_template.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "tests/cards/temperature_holvin/online_card_fixture.h"
#include "tests/sim/tamrel_device.h"

namespace kivtest {
namespace {

constexpr unsigned kImageLatching = 64;
constexpr unsigned kImageWriteProtect = 74;
constexpr uint8_t kProtected = 0xFF;
constexpr uint8_t kUnprotected = 0x00;
// The sheet's question before it writes online.
constexpr unsigned kOnlineConfirm = 30948;

class TamrelProtectionWireTest : public OnlineCardTest {
 protected:
  void TearDown() override {
    OnlineCardTest::TearDown();
    tamrel.reset();
    image.reset();
  }

  // A Pellix transmitter with that protection byte and password behind the box, its
  // online document and the auxiliary configuration card made active.
  CTamrelConfigPage* Open(uint8_t protection, const std::string& password) {
    image = std::make_unique<DeviceImage>(2, 5u);
    for (unsigned i = 0; i < 8; ++i) image->SetByte(1 + i, static_cast<uint8_t>("TT-301  "[i]));
    image->SetByte(kImageLatching, 'g');  // non-latching
    image->SetByte(78, 0x00);  // NAMUR disabled
    image->SetByte(79, 0x01);  // Pellix
    image->SetByte(kImageWriteProtect, protection);
    tamrel = std::make_unique<TamrelDevice>(*image);
    tamrel->SetPassword(password);
    CCommObj* link = StartOnline([this](InterfaceBox& b) { tamrel->Attach(b, &clock); });
    if (link == nullptr) return nullptr;
    if (OpenOnlineDocument(std::make_unique<CDevObjTamrel>(nullptr, 14, link, true), 32005) == nullptr) {
      ADD_FAILURE() << "no sheet";
      return nullptr;
    }
    auto* card = dynamic_cast<CTamrelConfigPage*>(DeviceSheet()->Card("CTamrelConfigPage"));
    if (card == nullptr) {
      ADD_FAILURE() << "no auxiliary configuration card";
      return nullptr;
    }
    tamrel->ClearRequests();
    ActivateCard(card);
    return card;
  }

  // The transmitter's requests since the last call.
  V TakeRequests() {
    const V lines = HexLines(tamrel->Requests());
    tamrel->ClearRequests();
    return lines;
  }

  // A script step that confirms the Change Password dialog with that password.
  void ConfirmNewPassword(const QString& password) {
    script->steps.push_back([password](QDialog& d) {
      QTest::keyClicks(kiv::DialogTemplate::FindControl(&d, 1956), password);
      QTest::keyClicks(kiv::DialogTemplate::FindControl(&d, 1962), password);
      if (auto* ok = qobject_cast<QPushButton*>(kiv::DialogTemplate::FindControl(&d, 1))) ok->click();
    });
  }

  // Which button of a pair is checked: "Enabled", "Disabled", "neither" or "both".
  static std::string Checked(CTabCard* card, unsigned enabled, unsigned disabled) {
    auto* first = card->Control<QRadioButton>(static_cast<int>(enabled));
    auto* second = card->Control<QRadioButton>(static_cast<int>(disabled));
    if (first == nullptr || second == nullptr) return "missing";
    if (first->isChecked() == second->isChecked()) return first->isChecked() ? "both" : "neither";
    return first->isChecked() ? "Enabled" : "Disabled";
  }

  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<TamrelDevice> tamrel;
};

TEST_F(TamrelProtectionWireTest, LatchingEnabledMakesTheTransmitterLatching) {
  using C = CTamrelConfigPage;
  CTamrelConfigPage* card = Open(kUnprotected, "4321");
  ASSERT_NE(card, nullptr);
  // A non-latching transmitter ('g') shows "Disabled".
  EXPECT_EQ(Value(628), "Non-Latching");
  EXPECT_EQ(Checked(card, C::kLatchingEnabled, C::kLatchingDisabled), "Disabled");
  Click(card, C::kLatchingDisabled);
  EXPECT_FALSE(card->IsModified());
  Click(card, C::kLatchingEnabled);
  ASSERT_TRUE(card->IsModified());
  Accept();
  // The table write of the latching byte with 0x66 ('f', latching).
  EXPECT_EQ(TakeRequests(), (V{"A1 A0 00 66"}));
  EXPECT_EQ(image->Byte(kImageLatching), 'f');
  EXPECT_EQ(Value(628), "Latching");
  EXPECT_EQ(Checked(card, C::kLatchingEnabled, C::kLatchingDisabled), "Enabled");
  EXPECT_EQ(Messages(), V{Text(kOnlineConfirm)});

  // Read back from the transmitter by a new upload into a new document (the old one
  // closed): latching, shown as "Enabled".
  view.reset();
  CCommObj* link = UploadThroughBox();
  ASSERT_NE(link, nullptr);
  ASSERT_NE(OpenOnlineDocument(std::make_unique<CDevObjTamrel>(nullptr, 14, link, true), 32005), nullptr);
  EXPECT_EQ(Value(628), "Latching");
  card = dynamic_cast<CTamrelConfigPage*>(DeviceSheet()->Card("CTamrelConfigPage"));
  ASSERT_NE(card, nullptr);
  ActivateCard(card);
  EXPECT_EQ(Checked(card, C::kLatchingEnabled, C::kLatchingDisabled), "Enabled");

  // "Disabled" sends 0x67 ('g', non-latching).
  tamrel->ClearRequests();
  Click(card, C::kLatchingDisabled);
  Accept();
  EXPECT_EQ(TakeRequests(), (V{"A1 A0 00 67"}));
  EXPECT_EQ(image->Byte(kImageLatching), 'g');
  EXPECT_EQ(Value(628), "Non-Latching");
}

TEST_F(TamrelProtectionWireTest, ActivationWithProtectionOffStoresAnEmptyPasswordWithoutTraffic) {
  CTamrelConfigPage* card = Open(kUnprotected, "4321");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->WriteProtection(), 1);
  // The empty password is stored in the device object only (mode 1): nothing reaches the
  // transmitter, no message, no wait left open.
  EXPECT_EQ(TakeRequests(), V{});
  EXPECT_EQ(Value(CTamrelConfigPage::kPassword), "");
  EXPECT_EQ(Messages(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_TRUE(Enabled(card, CTamrelConfigPage::kChangePassword));
  EXPECT_TRUE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  // A typed password stays in the document until the card stores the empty one again on
  // its next activation.
  Type(card, CTamrelConfigPage::kPasswordEdit, QStringLiteral("12"));
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  RunUntilIdle();
  EXPECT_EQ(Value(CTamrelConfigPage::kPassword), "12");
  EXPECT_EQ(TakeRequests(), V{});
  Sheet()->SetActivePage(0);
  ActivateCard(card);
  EXPECT_EQ(Value(CTamrelConfigPage::kPassword), "");
  EXPECT_EQ(TakeRequests(), V{});
}

TEST_F(TamrelProtectionWireTest, OkSendsTheTypedPasswordWithTheProtectionSwitchedOff) {
  CTamrelConfigPage* card = Open(kProtected, "4321");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->WriteProtection(), 0);
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kChangePassword));
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  EXPECT_EQ(TakeRequests(), V{});
  // "Disabled" opens the edit and stores the empty password at once, without traffic.
  Click(card, CTamrelConfigPage::kProtectionDisabled);
  EXPECT_TRUE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kChangePassword));
  Poll(2);
  EXPECT_EQ(TakeRequests(), V{});
  Type(card, CTamrelConfigPage::kPasswordEdit, QStringLiteral("4321"));
  ASSERT_TRUE(card->IsModified());
  Accept();
  // One request: the unprotect item with the typed password ('4' '3' '2' '1').
  EXPECT_EQ(TakeRequests(), (V{"A1 30 0D 34 33 32 31"}));
  EXPECT_EQ(Messages(), V{Text(kOnlineConfirm)});
  EXPECT_EQ(image->Byte(kImageWriteProtect), kUnprotected);
  EXPECT_EQ(card->WriteProtection(), 1);
  // The notice of the protection write opens Change Password and ends the wait.
  EXPECT_TRUE(Enabled(card, CTamrelConfigPage::kChangePassword));
  EXPECT_TRUE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_FALSE(card->IsModified());
}

TEST_F(TamrelProtectionWireTest, AWrongPasswordIsRefusedAndTheProtectionStays) {
  CTamrelConfigPage* card = Open(kProtected, "4321");
  ASSERT_NE(card, nullptr);
  Click(card, CTamrelConfigPage::kProtectionDisabled);
  Type(card, CTamrelConfigPage::kPasswordEdit, QStringLiteral("99"));
  Accept();
  // Short passwords travel blank-padded; the transmitter answers "not valid".
  EXPECT_EQ(TakeRequests(), (V{"A1 30 0D 39 39 20 20"}));
  EXPECT_EQ(image->Byte(kImageWriteProtect), kProtected);
  std::string error;
  Device()->FormatDeviceError(CTamrelConfigPage::kWriteProtection, 107, error);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), error);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // The device object keeps the transmitter's protection: Change Password stays closed.
  int16_t protection = -1;
  EXPECT_EQ(Device()->ReadParameterChoice(CTamrelConfigPage::kWriteProtection, protection, 0, 0), 0);
  EXPECT_EQ(protection, 0);
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kChangePassword));
}

TEST_F(TamrelProtectionWireTest, EnablingSendsTheProtectedByteAndClosesThePasswordControls) {
  CTamrelConfigPage* card = Open(kUnprotected, "4321");
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(Enabled(card, CTamrelConfigPage::kChangePassword));
  Click(card, CTamrelConfigPage::kProtectionEnabled);
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  Accept();
  EXPECT_EQ(TakeRequests(), (V{"A1 A0 0C FF"}));
  EXPECT_EQ(image->Byte(kImageWriteProtect), kProtected);
  EXPECT_EQ(card->WriteProtection(), 0);
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kChangePassword));
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(Messages(), V{Text(kOnlineConfirm)});
}

TEST_F(TamrelProtectionWireTest, ChangePasswordSendsTheNewPasswordOnlyWhenConfirmed) {
  CTamrelConfigPage* card = Open(kUnprotected, "4321");
  ASSERT_NE(card, nullptr);
  // Cancelled (the script has no step for the dialog): nothing is sent.
  card->OnChangePassword();
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), V{});
  ConfirmNewPassword(QStringLiteral("5678"));
  Click(card, CTamrelConfigPage::kChangePassword);
  RunUntilIdle();
  EXPECT_EQ(TakeRequests(), (V{"A1 30 0E 35 36 37 38"}));
  EXPECT_EQ(tamrel->Password(), "5678");
  EXPECT_EQ(Messages(), V{});
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

}  // namespace
}  // namespace kivtest
