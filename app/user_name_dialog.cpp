#include "app/user_name_dialog.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

#include "app/app_messages.h"
#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "core/host.h"

namespace {

constexpr unsigned kStrRights = 15;
constexpr unsigned kStrNameLabel = 16;
constexpr unsigned kStrVersion = 17;
constexpr unsigned kStrLegal = 18;
constexpr unsigned kStrNameRule = 21;
const QColor kTextColour(225, 210, 130);

bool IsBlank(char c) { return c == ' '; }

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

void CUserNameDialog::AskForApplication(CKivApp& app, QWidget* parent) {
  CUserNameDialog dialog(app.settings.userName, parent);
  const int result = dialog.DoModal();
  if (result == kiv::MessageService::kNotShown) {
    ReportNoMemory(app);
  } else if (result == dlg::kIdOk) {
    app.settings.userName = dialog.Name();
  }
}

CUserNameDialog::CUserNameDialog(const std::string& name, QWidget* parent)
    : CGenericDialog(kTemplateId, parent), name_(name) {
  // A centred pop-up without caption.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

bool CUserNameDialog::IsValidNameText(const std::string& name) {
  if (name.size() < 3) return false;
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    const bool digit = u >= '0' && u <= '9';
    if (!letter && !digit && c != ' ' && c != '.') return false;
  }
  return true;
}

bool CUserNameDialog::IsValidName() {
  name_ = Trimmed(name_);
  return IsValidNameText(name_);
}

void CUserNameDialog::DoDataExchange(CDataExchange& dx) {
  dx.Text(kNameEdit, name_);
  dx.MaxChars(kNameEdit, name_, kMaxNameLength);
}

bool CUserNameDialog::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  texts_[kVersionText] = String(kStrVersion).arg(QLatin1String(kVersion));
  texts_[kLegalText] = String(kStrLegal);
  texts_[kRightsText] = String(kStrRights);
  texts_[kLabelText] = String(kStrNameLabel);
  const QFontMetrics metrics(font());
  auto measure = [&](int index) { return metrics.boundingRect(QRect(0, 0, 2000, 2000), 0, texts_[index]).size(); };

  QRect frame;
  if (QWidget* group = Control(kGroupFrame)) frame = group->geometry();
  const int right = frame.left() + frame.width();
  const int bottom = frame.top() + frame.height();
  rects_[kVersionText] = QRect(QPoint(right + 10, frame.top() + 5), measure(kVersionText));
  // The legal notice is longer than the room right of the picture: it wraps there, inside
  // the dialog's right edge.
  const int legalWidth = std::max(width() - (right + 10) - 6, 1);
  rects_[kLegalText] = metrics.boundingRect(QRect(right + 10, frame.top() + 25, legalWidth, 2000), Qt::TextWordWrap,
                                            texts_[kLegalText]);
  rects_[kRightsText] = QRect(QPoint(frame.left(), bottom + 4), measure(kRightsText));
  if (QWidget* edit = Control(kNameEdit)) {
    const QSize label = measure(kLabelText);
    rects_[kLabelText] = QRect(QPoint(edit->x() - 5 - label.width(), edit->y() + 2), label);
  }
  // Centred over the owner (or the screen).
  if (QWidget* owner = parentWidget()) {
    move(owner->mapToGlobal(owner->rect().center()) - rect().center());
  }
  return true;
}

void CUserNameDialog::paintEvent(QPaintEvent* event) {
  CGenericDialog::paintEvent(event);
  QPainter painter(this);
  if (!DrawStretchedBitmap(painter, kBackgroundBitmap, 0, 0, 0, 0, 0)) return;
  painter.setPen(kTextColour);
  painter.setBackgroundMode(Qt::TransparentMode);
  for (int i = 0; i < kTextCount; ++i) painter.drawText(rects_[i], Qt::TextWordWrap, texts_[i]);
}

void CUserNameDialog::OnOK() {
  if (!UpdateData(true)) return;
  if (IsValidName()) {
    if (CKivApp* app = CKivApp::Instance()) app->SaveUserName(name_);
    EndDialog(dlg::kIdOk);
    return;
  }
  kiv::MessageService::Beep();
  Message(kStrNameRule, mb::kIconExclamation);
  if (QWidget* edit = Control(kNameEdit)) edit->setFocus();
}

void CUserNameDialog::OnCancel() {
  // The dialog ends in every case, also with an invalid previous name, so that the modal
  // run returns before the program ends.
  EndDialog(dlg::kIdCancel);
  if (CKivApp* app = CKivApp::Instance()) {
    if (CMainFrame* frame = app->MainFrame()) frame->close();
  } else if (QWidget* owner = parentWidget()) {
    owner->close();
  }
}
