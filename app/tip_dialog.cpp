#include "app/tip_dialog.h"

#include <sys/stat.h>

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <ctime>

#include "app/kiv_app.h"
#include "framework/language_library.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrDidYouKnow = 284;
constexpr unsigned kStrTroubleReading = 286;
constexpr unsigned kStrNoTipsFile = 289;

bool IsSkipped(const char* line) {
  const char c = line[0];
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';' || c == '\0';
}

}  // namespace

std::string CTipOfDayDialog::TimeStampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  std::tm local{};
  localtime_r(&info.st_mtime, &local);
  char text[64] = {};
  asctime_r(&local, text);
  std::string stamp(text);
  while (!stamp.empty() && std::isspace(static_cast<unsigned char>(stamp.back()))) stamp.pop_back();
  return stamp;
}

CTipOfDayDialog::CTipOfDayDialog(QWidget* parent) : CTemplateDialog(kTemplateId, parent) {
  CKivApp* app = CKivApp::Instance();
  KivTipSettings tip = app ? app->ReadTipSettings() : KivTipSettings{};
  showAtStartup_ = tip.startUp == 0 ? 1 : 0;

  const std::string path = JoinPath(app ? app->GetProgramPath() : std::string(), kTipsFileName);
  file_ = std::fopen(path.c_str(), "rbe");
  if (!file_) {
    tip_ = String(kStrNoTipsFile);
    return;
  }
  const std::string stamp = TimeStampOf(path);
  long start = static_cast<long>(tip.filePos);
  if (stamp != tip.timeStamp) {
    tip.timeStamp = stamp;
    if (app) app->WriteTipSettings(tip);
    start = 0;
  }
  if (std::fseek(file_, start, SEEK_SET) != 0) {
    tip_ = String(kStrTroubleReading);
  } else {
    GetNextTipString();
  }
}

CTipOfDayDialog::~CTipOfDayDialog() {
  if (!file_) return;
  const long position = std::ftell(file_);
  std::fclose(file_);
  file_ = nullptr;
  if (CKivApp* app = CKivApp::Instance(); app && position >= 0) {
    KivTipSettings tip = app->ReadTipSettings();
    tip.filePos = static_cast<uint32_t>(position);
    app->WriteTipSettings(tip);
  }
}

void CTipOfDayDialog::GetNextTipString() {
  if (!file_) return;
  char line[kMaxLineLength + 1];
  // A file without any tip line would be read round and round: after two returns to the
  // start within one search it is reported instead.
  int rewinds = 0;
  for (;;) {
    if (std::fgets(line, sizeof line, file_)) {
      if (IsSkipped(line)) continue;
      tip_ = FromWindows1252(line);
      return;
    }
    if (rewinds == 2 || std::fseek(file_, 0, SEEK_SET) != 0) {
      tip_ = String(kStrTroubleReading);
      return;
    }
    ++rewinds;
    std::clearerr(file_);
  }
}

void CTipOfDayDialog::DoDataExchange(CDataExchange& dx) {
  dx.Check(kShowCheck, showAtStartup_);
  dx.Text(kTipText, tip_);
}

bool CTipOfDayDialog::OnInitDialog() {
  CTemplateDialog::OnInitDialog();
  if (auto* tipLabel = Control<QLabel>(kTipText)) {
    tipLabel->setAutoFillBackground(true);
    QPalette palette = tipLabel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    tipLabel->setPalette(palette);
  }
  if (!file_) {
    if (QWidget* next = Control(kNextButton)) next->setEnabled(false);
  }
  return true;
}

void CTipOfDayDialog::OnButton(int ctrlId) {
  if (ctrlId == kNextButton) {
    OnNextTip();
    return;
  }
  CTemplateDialog::OnButton(ctrlId);
}

void CTipOfDayDialog::OnNextTip() {
  GetNextTipString();
  // Only the tip goes to its control; the switch keeps what the user set.
  if (auto* tipLabel = Control<QLabel>(kTipText)) tipLabel->setText(tip_);
}

void CTipOfDayDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(dlg::kIdOk);
  if (CKivApp* app = CKivApp::Instance()) {
    KivTipSettings tip = app->ReadTipSettings();
    tip.startUp = showAtStartup_ ? 0 : 1;
    app->WriteTipSettings(tip);
  }
}

void CTipOfDayDialog::paintEvent(QPaintEvent* event) {
  CTemplateDialog::paintEvent(event);
  QWidget* frame = Control(kTipFrame);
  if (!frame) return;
  QPainter painter(this);
  const QRect rect = frame->geometry();
  painter.fillRect(rect, Qt::white);
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  const QImage bitmap = library ? library->Bitmap(kBitmap) : QImage();
  if (bitmap.isNull()) return;
  painter.drawImage(QRect(rect.left(), rect.top(), rect.width(), bitmap.height()), bitmap);
  // The text follows the bulb, the picture's square left end.
  const int textLeft = rect.left() + std::min(bitmap.width(), bitmap.height());
  painter.drawText(QRect(textLeft, rect.top(), rect.right() - textLeft, bitmap.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, String(kStrDidYouKnow));
}
