/*
 * Builds the modal settings dialog from the port count and the baud-rate table, then puts each
 * list on the position the caller prepared. On OK, it hands the selected positions, and the
 * data-bits text as a number, to the control's property setters before closing. The dialog, each
 * list and both buttons carry a "ctrlId" property with their template id. The property page beside
 * it only shows a caption from the string table and a one-line hint.
 */
#include "linkbox/settings_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "linkbox/linkbox_ctrl.h"
#include "linkbox/port_errors.h"

namespace {

// Dialog units of the templates in pixels (the usual 8-point dialog font).
int DluX(int units) { return units * 3 / 2; }
// Pixel sizes are truncated integers: the dialog's 273 by 135 units give 409 by 219 pixels.
int DluY(int units) { return units * 13 / 8; }

QComboBox* MakeList(QWidget* parent, int ctrlId, const QStringList& items) {
  auto* list = new QComboBox(parent);
  list->setProperty("ctrlId", ctrlId);
  // A list that cannot be edited only ever selects one of its listed items.
  list->setEditable(false);
  list->addItems(items);
  return list;
}

}  // namespace

CSettingsDlg::CSettingsDlg(CLinkboxCtrl& control, const Prepared& prepared, QWidget* parent)
    : QDialog(parent), control_(control) {
  setWindowTitle("Communication Settings");
  setProperty("ctrlId", kTemplateId);
  setModal(true);

  QStringList ports;
  // Positions start at 0 for COM1, so COM3 is position 2, and that position is what OK passes to
  // SetPort.
  for (int i = 1; i <= linkbox::kPortCount; ++i) ports << QString("COM%1").arg(i);
  QStringList rates;
  for (uint32_t rate : linkbox::kBaudRates) rates << QString::number(rate);
  // The list positions are the Parity property's values, so the names stand in that order.
  const QStringList parities = {"Even", "Mark", "None", "Odd", "Space"};

  port_ = MakeList(this, kIdPort, ports);
  baud_ = MakeList(this, kIdBaud, rates);
  dataBits_ = MakeList(this, kIdDataBits, {"4", "5", "6", "7", "8"});
  parity_ = MakeList(this, kIdParity, parities);
  stopBits_ = MakeList(this, kIdStopBits, {"1", "1.5", "2"});

  auto* form = new QFormLayout;
  auto addRow = [&](const QString& label, QComboBox* list) {
    auto* text = new QLabel(label, this);
    text->setBuddy(list);
    form->addRow(text, list);
  };
  addRow("&COM Port", port_);
  addRow("Baud &Rate", baud_);
  addRow("&Data Bits", dataBits_);
  addRow("&Parity", parity_);
  addRow("&Stop Bits", stopBits_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setProperty("ctrlId", kIdOk);
  buttons->button(QDialogButtonBox::Cancel)->setProperty("ctrlId", kIdCancel);
  // accept is virtual, so OK runs the override below, which sets the properties; Cancel only
  // closes the dialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(DluX(273), DluY(135));

  port_->setCurrentIndex(prepared.port);
  baud_->setCurrentIndex(prepared.baud);
  stopBits_->setCurrentIndex(prepared.stopBits);
  parity_->setCurrentIndex(prepared.parity);
  // The data-bits list selects the first item that starts with the prepared text.
  int dataIndex = -1;
  // Example: a prepared "8" selects position 4. A text that no item starts with, such as "9",
  // leaves the index at -1, so nothing is selected.
  for (int i = 0; i < dataBits_->count(); ++i) {
    if (dataBits_->itemText(i).startsWith(prepared.dataBits)) {
      dataIndex = i;
      break;
    }
  }
  dataBits_->setCurrentIndex(dataIndex);
}

QComboBox* CSettingsDlg::List(int ctrlId) const {
  switch (ctrlId) {
    case kIdPort: return port_;
    case kIdBaud: return baud_;
    case kIdDataBits: return dataBits_;
    case kIdParity: return parity_;
    case kIdStopBits: return stopBits_;
    default: return nullptr;
  }
}

void CSettingsDlg::accept() {
  const int port = port_->currentIndex();
  const int baud = baud_->currentIndex();
  const int parity = parity_->currentIndex();
  const int stopBits = stopBits_->currentIndex();
  // With no selection the text stays empty, so DataBits is given 0.
  const QString dataText = dataBits_->currentIndex() >= 0 ? dataBits_->currentText() : QString();
  // The other lists pass their positions unchanged, including -1 when nothing is selected.
  control_.SetPort(port);
  control_.SetBaud(baud);
  control_.SetParity(parity);
  control_.SetStopBits(stopBits);
  // A text that is no number converts to 0, which the property ignores.
  control_.SetDataBits(dataText.toInt());
  QDialog::accept();
}

CLinkboxPropPage::CLinkboxPropPage(QWidget* parent) : QWidget(parent) {
  setProperty("ctrlId", kTemplateId);
  setWindowTitle(QString::fromStdString(linkbox::LoadString(linkbox::kStrPropPageCaption)));
  resize(DluX(250), DluY(62));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("The serial port is chosen with Change Settings.", this));
  layout->addStretch();
}
