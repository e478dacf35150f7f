#pragma once
// "Modem Diagnostics" (template 428): what the serial link knows about the interface box
// (the "Modem"): its firmware version, the mode it runs in and the bits set in its status
// word, one line per bit. The dialog only reads what the last box commands left in the
// link; it sends nothing to the box.

#include <QStringList>
#include <cstdint>
#include <functional>

#include "framework/generic_dialog.h"

class CCommObj;
class QListWidget;

class CModemDiagDlg : public CTemplateDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 428;
  static constexpr int kVersionEdit = 2007;
  static constexpr int kStatusList = 2008;
  static constexpr int kModeEdit = 2009;

  // link: the link whose box values are shown; nullptr takes the application's.
  explicit CModemDiagDlg(QWidget* parent = nullptr, CCommObj* link = nullptr);
  ~CModemDiagDlg() override;

  // The text of a box mode: 1 "ANALOG", 2 and 3 the Tessel modes, anything else
  // "Unknown    ".
  static QString ModeText(short mode);
  // The status list of a status word: "Unknown    " for 0xFFFF; otherwise the text of
  // each set bit from bit 0 up, or "OK     " when no bit is set.
  static QStringList StatusLines(uint16_t statusWord, const std::function<QString(int bit)>& bitText);

  QListWidget* List() const { return list_; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  CCommObj* link_;
  QListWidget* list_ = nullptr;
};
