#pragma once
// CTipOfDayDialog ("Tip of the Day", template 281): shows one tip of the tips file
// "TIPS.TXT" in the program folder at a time. The file position is kept in the settings
// (key Tip), so that the next dialog goes on where this one stopped unless the file has
// changed since; the show-at-start-up switch is kept there too.
//
// Tips file: one tip per line; lines starting with ';', a blank or a tab, and empty lines
// are skipped; a line longer than 999 characters is shown as several tips.

#include <QString>
#include <cstdio>
#include <string>

#include "framework/generic_dialog.h"

class CTipOfDayDialog : public CTemplateDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 281;
  static constexpr int kShowCheck = 1001;
  static constexpr int kNextButton = 1002;
  static constexpr int kTipText = 1004;
  static constexpr int kTipFrame = 1000;
  static constexpr uint32_t kBitmap = 280;
  static constexpr const char* kTipsFileName = "TIPS.TXT";
  static constexpr int kMaxLineLength = 999;

  // Reads the Tip settings and opens the tips file of the application's program folder.
  explicit CTipOfDayDialog(QWidget* parent = nullptr);
  // Writes the file position back and closes the file.
  ~CTipOfDayDialog() override;

  bool ShowAtStartup() const { return showAtStartup_ != 0; }
  const QString& TipText() const { return tip_; }
  bool IsFileOpen() const { return file_ != nullptr; }

  // Reads the next tip into the tip text.
  void GetNextTipString();
  void OnNextTip();
  void OnOK() override;

  // The file's modification time as the settings keep it ("Wed Jun 30 21:49:08 1993").
  static std::string TimeStampOf(const std::string& path);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnButton(int ctrlId) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  uint32_t showAtStartup_ = 1;
  QString tip_;
  std::FILE* file_ = nullptr;
};
