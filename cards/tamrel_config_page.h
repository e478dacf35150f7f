#pragma once
// The auxiliary configuration card of the Tamrel sheet (template 1609): critical status
// latching, NAMUR configuration and write protection (each an Enabled/Disabled pair; the
// latching pair's "Enabled" stands for "Latching"), the transmitter's password, which
// accompanies a change of the write protection, and Change Password. The password edit and
// the button are available only while the protection reads "Disabled".

#include <cstddef>
#include <cstdint>
#include <string>

#include "cards/tab_card.h"

class CTamrelConfigPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 1609;
  enum : unsigned {
    kLatchingEnabled = 1944,
    kLatchingDisabled = 1945,
    kNamurEnabled = 1946,
    kNamurDisabled = 1947,
    kProtectionEnabled = 1948,
    kProtectionDisabled = 1949,
    kPasswordEdit = 1950,
    kChangePassword = 1963,
  };
  enum : int { kLatchingBinding, kNamurBinding, kPasswordBinding, kProtectionBinding };
  static constexpr uint16_t kWriteProtection = 630;
  static constexpr uint16_t kPassword = 631;
  static constexpr uint16_t kChangedPassword = 632;

  CTamrelConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void OnCancel() override;
  bool OnSetActive() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  // The handlers of the buttons and the password edit.
  void OnProtectionEnabled();
  void OnProtectionDisabled();
  void OnPasswordUpdate();
  void OnChangePassword();

  int16_t WriteProtection() const { return writeProtection_; }
  const std::string& Password() const { return password_; }

 private:
  // A click on the pair's button at that position (0 "Enabled", 1 "Disabled").
  void OnPairClicked(int binding, size_t button);

  std::string password_;
  std::string newPassword_;
  int16_t latching_ = 2;
  int16_t namur_ = 2;
  int16_t writeProtection_ = 2;
};
