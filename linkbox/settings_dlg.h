#pragma once
// CSettingsDlg: the control's modal "Communication Settings" dialog (port, baud rate, data
// bits, parity, stop bits). It opens with the prepared selections and, on OK, sets the
// control's properties from what is selected.

#include <QDialog>
#include <QString>

class CLinkboxCtrl;
class QComboBox;

class CSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  // Control ids of the lists.
  static constexpr int kIdPort = 1001;
  static constexpr int kIdDataBits = 1027;
  static constexpr int kIdBaud = 1028;
  static constexpr int kIdParity = 1029;
  static constexpr int kIdStopBits = 1007;
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kTemplateId = 130;

  // What the lists select on opening.
  struct Prepared {
    int port = 0;
    int baud = 0;
    int stopBits = 0;
    QString dataBits;
    int parity = 0;
  };

  CSettingsDlg(CLinkboxCtrl& control, const Prepared& prepared, QWidget* parent = nullptr);

  // The list with that control id; nullptr for another id.
  QComboBox* List(int ctrlId) const;

  // OK: sets Port, Baud, Parity, StopBits from the selected positions and DataBits from the
  // selected item's text, then closes.
  void accept() override;

 private:
  CLinkboxCtrl& control_;
  QComboBox* port_ = nullptr;
  QComboBox* baud_ = nullptr;
  QComboBox* dataBits_ = nullptr;
  QComboBox* parity_ = nullptr;
  QComboBox* stopBits_ = nullptr;
};

// CLinkboxPropPage: the control's one property page, "General". It binds no property.
class CLinkboxPropPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 200;
  explicit CLinkboxPropPage(QWidget* parent = nullptr);
};
