#include "app/about_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "app/user_name_dialog.h"
#include "framework/language_library.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrProductTitle = 128;
constexpr unsigned kStrVersion = 17;
constexpr unsigned kStrLegal = 18;
constexpr unsigned kStrWarningFirst = 19;
constexpr unsigned kStrWarningSecond = 20;
constexpr unsigned kStrFirmware = 28;
constexpr uint32_t kProgramIcon = 128;

void SetText(CTemplateDialog& dialog, int id, const QString& text) {
  if (auto* label = dialog.Control<QLabel>(id)) label->setText(text);
}

void ShowLegalTexts(CTemplateDialog& dialog, const QFont& font) {
  SetText(dialog, CAboutBox::kLegalItem, CTemplateDialog::String(kStrLegal));
  const QString warning =
      CTemplateDialog::String(kStrWarningFirst) + CTemplateDialog::String(kStrWarningSecond);
  if (auto* label = dialog.Control<QLabel>(CAboutBox::kWarningItem)) {
    label->setFont(font);
    label->setText(warning);
  }
}

}  // namespace

QFont AboutFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  font.setWeight(QFont::Thin);
  font.setStyleHint(QFont::SansSerif, QFont::PreferQuality);
  return font;
}

// ---------------------------------------------------------------------------------------

CAboutBox::CAboutBox(uint32_t templateId, QWidget* parent)
    : CGenericDialog(templateId, parent), font_(AboutFont()) {}

bool CAboutBox::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  ShowLegalTexts(*this, font_);
  return true;
}

void CAboutBox::paintEvent(QPaintEvent* event) {
  CGenericDialog::paintEvent(event);
  QPainter painter(this);
  if (QWidget* line = Control(kLineFrame)) {
    const QRect r = line->geometry();
    painter.setPen(Qt::black);
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.setPen(Qt::white);
    painter.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
  }
  PaintBitmapAtItem(painter, kPictureFrame, kPictureBitmap);
}

// ---------------------------------------------------------------------------------------

CAboutModemDialog::CAboutModemDialog(const std::string& firmwareVersion, QWidget* parent)
    : CAboutBox(kTemplateId, parent), firmware_(firmwareVersion) {}

bool CAboutModemDialog::OnInitDialog() {
  CAboutBox::OnInitDialog();
  SetText(*this, kFirmwareItem, String(kStrFirmware).arg(FromWindows1252(firmware_)));
  return true;
}

// ---------------------------------------------------------------------------------------

CAboutDialog::CAboutDialog(QWidget* parent) : CTemplateDialog(kTemplateId, parent), font_(AboutFont()) {}

bool CAboutDialog::OnInitDialog() {
  CTemplateDialog::OnInitDialog();
  SetText(*this, kTitleItem, String(kStrProductTitle));
  SetText(*this, kVersionItem, String(kStrVersion).arg(QLatin1String(CUserNameDialog::kVersion)));
  ShowLegalTexts(*this, font_);
  // The program icon.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->property("iconId").toUInt() != kProgramIcon) continue;
    if (const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current()) {
      label->setPixmap(QPixmap::fromImage(library->Icon(kProgramIcon)));
    }
  }
  return true;
}
