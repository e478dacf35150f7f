#pragma once
// CChangePasswordDialog ("Change Password", template 423): the new transmitter password,
// entered twice (digits only, masked, at most 4 characters). The dialog ends with OK only
// when both entries are the same; the configuration card writes the password.

#include <string>

#include "framework/generic_dialog.h"

class CChangePasswordDialog : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 423;
  static constexpr int kNewEdit = 1956;
  static constexpr int kConfirmEdit = 1962;
  static constexpr int kMaxLength = 4;

  explicit CChangePasswordDialog(QWidget* parent = nullptr);

  void GetPassword(std::string& out) const { out = password_; }
  void OnOK() override;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  std::string password_;
  std::string confirm_;
};
