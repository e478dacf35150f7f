#pragma once
// CUserNameDialog: asks who is working (template 102). The name must have at least three
// characters, each a letter, a digit, a blank or a point; on OK it is saved as the
// "User Name" setting. Cancel ends the program. The dialog paints its background picture
// with the version, legal and rights notices and the "Name:" label around the group frame.

#include <QRect>
#include <QString>
#include <array>
#include <string>

#include "framework/generic_dialog.h"

class CKivApp;

class CUserNameDialog : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 102;
  static constexpr int kNameEdit = 1009;
  static constexpr int kGroupFrame = 1889;
  static constexpr int kMaxNameLength = 32;
  static constexpr uint32_t kBackgroundBitmap = 418;
  static constexpr const char* kVersion = "6.15.262";

  // The name starts as the given one (the application's user name; Windows-1252 bytes).
  explicit CUserNameDialog(const std::string& name, QWidget* parent = nullptr);

  const std::string& Name() const { return name_; }
  // Asks for the application's user name, starting from the one it has: OK makes the
  // answer the application's name; a dialog that cannot be shown is reported.
  static void AskForApplication(CKivApp& app, QWidget* parent);
  // Trims the name member of leading and trailing blanks; true when it then has at least
  // three characters, each an ASCII letter, a digit, a blank or a point.
  bool IsValidName();
  static bool IsValidNameText(const std::string& name);

  void OnOK() override;
  // Ends the dialog and closes its owner, the main window, which ends the program.
  void OnCancel() override;

  // The four texts in their places: version, legal notice, rights notice, "Name:".
  enum TextIndex { kVersionText, kLegalText, kRightsText, kLabelText, kTextCount };
  const QString& Text(int index) const { return texts_[index]; }
  const QRect& TextRect(int index) const { return rects_[index]; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  std::array<QString, kTextCount> texts_;
  std::array<QRect, kTextCount> rects_;
};
