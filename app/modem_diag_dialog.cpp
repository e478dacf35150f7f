#include "app/modem_diag_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <string>

#include "app/kiv_app.h"
#include "core/comm_obj.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrAnalog = 59143;
// The dialog names the Tessel modes with the status bar's own strings, so Tessel 4-byte
// reads "TESSEL4BYTE" here too, in capitals, not "Tessel4BYTE": the string table holds one
// text per mode, and the dialog and the status bar showing the same mode in two spellings
// would look like two different modes.
constexpr unsigned kStrTessel4 = 59144;
constexpr unsigned kStrTessel6 = 59145;
constexpr unsigned kStrUnknown = 32053;
constexpr unsigned kStrOk = 61467;
constexpr uint16_t kBoxInError = 0xFFFF;

void SetEdit(CTemplateDialog& dialog, int id, const QString& text) {
  if (auto* edit = dialog.Control<QLineEdit>(id)) edit->setText(text);
}

}  // namespace

CModemDiagDlg::CModemDiagDlg(QWidget* parent, CCommObj* link)
    : CTemplateDialog(kTemplateId, parent), link_(link) {}

CModemDiagDlg::~CModemDiagDlg() = default;

QString CModemDiagDlg::ModeText(short mode) {
  switch (mode) {
    case MODEM_MODE_ANALOG: return String(kStrAnalog);
    case MODEM_MODE_TESSEL4: return String(kStrTessel4);
    case MODEM_MODE_TESSEL6: return String(kStrTessel6);
    default: return String(kStrUnknown);
  }
}

QStringList CModemDiagDlg::StatusLines(uint16_t statusWord, const std::function<QString(int bit)>& bitText) {
  if (statusWord == kBoxInError) return {String(kStrUnknown)};
  QStringList lines;
  for (int bit = 0; bit < 16; ++bit) {
    if (statusWord & (1u << bit)) lines << bitText(bit);
  }
  if (lines.isEmpty()) lines << String(kStrOk);
  return lines;
}

void CModemDiagDlg::DoDataExchange(CDataExchange& /*dx*/) {
  list_ = Control<QListWidget>(kStatusList);
}

bool CModemDiagDlg::OnInitDialog() {
  CTemplateDialog::OnInitDialog();
  if (!list_) list_ = Control<QListWidget>(kStatusList);
  CCommObj* link = link_;
  if (!link) {
    CKivApp* app = CKivApp::Instance();
    link = app ? app->Link() : nullptr;
  }
  std::string version;
  short mode = 0;
  uint16_t statusWord = 0;
  if (link) {
    link->GetModemVersion(&version);
    // As they stand: the box state does not reset them here.
    mode = link->KeptModemMode();
    statusWord = link->KeptModemStatusWord();
  }
  SetEdit(*this, kVersionEdit, FromWindows1252(version));
  SetEdit(*this, kModeEdit, ModeText(mode));
  if (list_) {
    list_->clear();
    list_->addItems(StatusLines(statusWord, [link](int bit) {
      return link ? FromWindows1252(link->StatusBitText(bit)) : QString();
    }));
  }
  return true;
}
