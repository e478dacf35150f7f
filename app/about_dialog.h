#pragma once
// The about boxes: CAboutDialog ("About Kivora", template 99) with the product title, the
// software version, the legal notice and warning; CAboutBox, the base of the about boxes
// with the legal texts, an etched line and the about picture; CAboutModemDialog ("About
// Modem", template 429) with the interface box's firmware revision.

#include <QFont>
#include <string>

#include "framework/generic_dialog.h"

// The thin 13-pixel Arial of the legal warning.
QFont AboutFont();

class CAboutBox : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr int kLegalItem = 18;
  static constexpr int kWarningItem = 1003;
  static constexpr int kLineFrame = 1005;
  static constexpr int kPictureFrame = 1006;
  static constexpr uint32_t kPictureBitmap = 105;

  explicit CAboutBox(uint32_t templateId, QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void paintEvent(QPaintEvent* event) override;

  QFont font_;
};

class CAboutModemDialog : public CAboutBox {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 429;
  static constexpr int kFirmwareItem = 1250;

  // firmwareVersion: the interface box's firmware version as the link reports it.
  explicit CAboutModemDialog(const std::string& firmwareVersion, QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;

 private:
  std::string firmware_;
};

class CAboutDialog : public CTemplateDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 99;
  static constexpr int kTitleItem = 128;
  static constexpr int kVersionItem = 1101;

  explicit CAboutDialog(QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;

 private:
  QFont font_;
};
