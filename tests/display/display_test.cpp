// What a technician sees, on a real X server (run_on_x.sh starts Xvfb and openbox): every
// dialog template of the Language library, every page of the Options sheet, the template
// chooser and the flow-compensation wizard, and every card of every device sheet, each
// shown the way the program shows it. Every control of the template must be visible, have
// a size, lie inside the visible area of its page and of every window around it, and not
// be covered by a sibling it does not overlap in its template. Each dialog, page and card
// is grabbed from the screen into the gallery folder (KIV_GALLERY_DIR) for a reviewer.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QXmlStreamReader>
#include <QLabel>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/file_commands.h"
#include "app/import_export.h"
#include "app/journal_view.h"
#include "app/pv_monitor.h"
#include "cards/generic_page.h"
#include "catalogue/dev_obj_gen.h"
#include "core/comm_obj.h"
#include "core/parameter.h"
#include "models/magflow/magflow_device.h"
#include "framework/generic_dialog.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "app/options_pages.h"
#include "cards/detail_status_page.h"
#include "cards/device_sheets.h"
#include "cards/tab_card.h"
#include "cards/tab_sheet.h"
#include "framework/dialog_template.h"
#include "framework/language_library.h"
#include "models/registry/device_models.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_live_values.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"
#include "wizard/pages/wiz_base_page.h"
#include "wizard/pages/wiz_sheet.h"
#include "wizard/pages/wizard_install.h"

namespace kivtest {
namespace {

// ---------------------------------------------------------------------------------------
// The checks

// A control of a template as the template places it.
struct TemplateControl {
  QString name;
  QRect geometry;
};

// Every control a template declares, at any depth (controls inside group boxes too), with
// the geometry the template gives it inside its parent.
std::vector<TemplateControl> TemplateControls(uint32_t templateId) {
  std::vector<TemplateControl> controls;
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (library == nullptr) return controls;
  std::unique_ptr<QWidget> form = kiv::DialogTemplate::Build(*library, templateId);
  if (!form) return controls;
  QFile file(library->DialogTemplate(templateId));
  if (!file.open(QIODevice::ReadOnly)) return controls;
  QXmlStreamReader xml(&file);
  bool root = true;
  while (xml.readNextStartElement() || !xml.atEnd()) {
    if (!xml.isStartElement() || xml.name() != QLatin1String("widget")) continue;
    const QString name = xml.attributes().value(QLatin1String("name")).toString();
    if (root) {
      root = false;
      continue;
    }
    if (const QWidget* control = form->findChild<QWidget*>(name)) controls.push_back({name, control->geometry()});
  }
  return controls;
}

QString Describe(const QWidget* widget) {
  return QStringLiteral("%1 '%2' at (%3,%4 %5x%6)")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
      .arg(widget->x())
      .arg(widget->y())
      .arg(widget->width())
      .arg(widget->height());
}

QString TextOf(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  return {};
}

// The room a control's text needs, with what the control draws beside it; an empty size
// for a control without text. A text without word wrap needs its widest line and all its
// lines; a word-wrapped text needs its widest word and the height of its wrapped lines.
QSize TextSizeNeeded(const QWidget* widget) {
  QString text;
  int beside = 0;
  bool wraps = false;
  const QStyle* style = widget->style();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) return {};
    text = label->text();
    wraps = label->wordWrap();
    beside = 2 * label->margin() + 2 * label->frameWidth() + std::max(0, label->indent());
  } else if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
    text = static_cast<const QAbstractButton*>(widget)->text();
    beside = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
  } else if (qobject_cast<const QRadioButton*>(widget) != nullptr) {
    text = static_cast<const QAbstractButton*>(widget)->text();
    beside = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
  } else if (qobject_cast<const QPushButton*>(widget) != nullptr) {
    text = static_cast<const QAbstractButton*>(widget)->text();
    beside = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
  } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
    // The title's own line; the frame below it is not text.
    text = group->title();
    if (group->isCheckable()) {
      beside = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
    }
  }
  if (text.trimmed().isEmpty()) return {};
  // A single & marks the mnemonic and is not drawn.
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  const QFontMetrics metrics = widget->fontMetrics();
  int width = 0;
  if (wraps) {
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
      width = std::max(width, metrics.horizontalAdvance(word));
    }
    return {width + beside, widget->heightForWidth(widget->width())};
  }
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  return {width + beside, static_cast<int>(lines.size()) * metrics.height()};
}

// Lets the X server and the window manager catch up: events are processed until nothing
// has been posted for a short while.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
}

// Checks the controls of template templateId shown in page (the widget that took the
// template's controls), inside the top-level window. A scroll area on the way (the device
// view) is scrolled to each control first: a control is whole when it can be brought into
// view. Controls that the template or the program hides are not looked at.
void ExpectShownWhole(QWidget* page, uint32_t templateId, QWidget* window, QScrollArea* scroller = nullptr) {
  SCOPED_TRACE(QStringLiteral("template %1 in %2").arg(templateId).arg(Describe(page)).toStdString());
  const std::vector<TemplateControl> controls = TemplateControls(templateId);
  ASSERT_FALSE(controls.empty()) << "the template has no controls";
  ASSERT_TRUE(page->isVisible());
  std::vector<std::pair<QWidget*, QRect>> shown;  // the control and its template geometry
  for (const TemplateControl& control : controls) {
    QWidget* widget = page->findChild<QWidget*>(control.name);
    // Controls that the template or the program hides (or whose group is hidden) are not
    // meant to be seen.
    if (widget == nullptr || !widget->isVisibleTo(page)) continue;
    shown.emplace_back(widget, control.geometry);
  }
  for (const auto& [widget, templateRect] : shown) {
    SCOPED_TRACE(Describe(widget).toStdString());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_GT(widget->width(), 0);
    EXPECT_GT(widget->height(), 0);
    EXPECT_TRUE(page->rect().contains(QRect(widget->mapTo(page, QPoint(0, 0)), widget->size())))
        << "outside its page " << Describe(page).toStdString();
    // A label's mnemonic underlines a letter of its text instead of showing the "&".
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      const QString text = QString(label->text()).remove(QStringLiteral("&&"));
      if (label->textFormat() != Qt::RichText && text.contains(QLatin1Char('&'))) {
        EXPECT_NE(label->buddy(), nullptr) << "shows its mnemonic's & as text: " << label->text().toStdString();
      }
    }
    // Its text is not cut off at the control's edges.
    const QSize needed = TextSizeNeeded(widget);
    if (needed.isValid()) {
      EXPECT_LE(needed.width(), widget->width()) << "its text is cut off: " << TextOf(widget).toStdString();
      EXPECT_LE(needed.height(), widget->height()) << "its text is cut off: " << TextOf(widget).toStdString();
    }
    if (scroller != nullptr) {
      scroller->ensureWidgetVisible(widget, 0, 0);
      QCoreApplication::processEvents();
    }
    // Every widget from the control up to the window must show the whole control.
    for (QWidget* outer = widget->parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
      const QRect inOuter(widget->mapTo(outer, QPoint(0, 0)), widget->size());
      const bool fits = inOuter.width() <= outer->width() && inOuter.height() <= outer->height();
      if (fits) {
        EXPECT_TRUE(outer->rect().contains(inOuter)) << "cut off by " << Describe(outer).toStdString();
      } else {
        // Larger than the viewport around it: as much of it as fits shows.
        EXPECT_TRUE(outer->rect().intersects(inOuter)) << "out of " << Describe(outer).toStdString();
      }
      if (outer == window) break;
    }
  }
  // No visible sibling covers a control unless the template overlaps them too.
  for (size_t i = 0; i < shown.size(); ++i) {
    QWidget* parent = shown[i].first->parentWidget();
    for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (sibling == shown[i].first || sibling->isHidden()) continue;
      if (!sibling->geometry().intersects(shown[i].first->geometry())) continue;
      bool overlapsInTemplate = false;
      bool fromTemplate = false;
      for (const auto& [other, templateRect] : shown) {
        if (other == sibling && other->parentWidget() == parent) {
          fromTemplate = true;
          overlapsInTemplate = templateRect.intersects(shown[i].second);
        }
      }
      EXPECT_TRUE(fromTemplate && overlapsInTemplate)
          << Describe(shown[i].first).toStdString() << " is covered by " << Describe(sibling).toStdString();
    }
  }
}

std::string SizeText(const QSize& size) { return std::to_string(size.width()) + "x" + std::to_string(size.height()); }

QString GalleryDir() {
  const QString dir = qEnvironmentVariable("KIV_GALLERY_DIR", QStringLiteral("gallery"));
  QDir().mkpath(dir);
  return dir;
}

// Grabs the window from the screen (what the X server shows) into the gallery.
void Grab(QWidget* window, const QString& name) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QPixmap picture = screen->grabWindow(window->winId());
  ASSERT_FALSE(picture.isNull()) << name.toStdString();
  const QString path = QDir(GalleryDir()).filePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

void WaitShown(QWidget* window) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << Describe(window).toStdString();
  Settle();
}

// ---------------------------------------------------------------------------------------
// The fixture: the program's application on the X server, with its models, device sheets
// and wizard, its message boxes scripted.

class DisplayTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "the display tests need a real X server";
    ASSERT_TRUE(RegisterDeviceModels());
    cards::InstallDeviceSheets();
    InstallFlowWizard();
    app = Start();
    ASSERT_TRUE(app);
    ASSERT_NE(app->MainFrame(), nullptr);
    script = std::make_unique<kiv::MessageService::Script>();
    app->MainFrame()->showNormal();
    WaitShown(app->MainFrame());
  }
  void TearDown() override {
    if (app && app->MainFrame()) {
      for (CKivDoc* document : device_window::Documents(Area())) device_window::Close(document);
      QCoreApplication::processEvents();
    }
    script.reset();
    if (app) app->ExitInstance();
    app.reset();
    CTabSheet::SetWizardRunner(nullptr);
    CKivView::SetSheetFactory(nullptr);
    AppTest::TearDown();
  }
  QMdiArea* Area() const { return app->MainFrame()->MdiArea(); }

  // The main frame at the size of a small screen.
  void SmallScreen() {
    app->MainFrame()->resize(1024, 768);
    app->MainFrame()->move(0, 0);
    Settle();
  }

  std::unique_ptr<TestApp> app;
  std::unique_ptr<kiv::MessageService::Script> script;
};

// ---------------------------------------------------------------------------------------
// Every dialog template, as a dialog over the main frame.

std::vector<uint32_t> TemplateIds() {
  std::vector<uint32_t> ids;
  for (const QString& name : QDir(QStringLiteral(":/dialogs")).entryList({QStringLiteral("*.ui")})) {
    ids.push_back(name.section(QLatin1Char('.'), 0, 0).toUInt());
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(DisplayTest, EveryDialogTemplateOpensWhole) {
  const std::vector<uint32_t> ids = TemplateIds();
  ASSERT_GT(ids.size(), 10u) << "the Language library's templates are missing";
  for (uint32_t id : ids) {
    CGenericDialog dialog(id, app->MainFrame());
    ASSERT_TRUE(dialog.IsBuilt()) << id << ": " << dialog.BuildError().toStdString();
    const QSize templateSize = kiv::DialogTemplate::TemplateSize(&dialog);
    dialog.show();
    WaitShown(&dialog);
    // The dialog opens at its template's size.
    EXPECT_EQ(SizeText(dialog.size()), SizeText(templateSize)) << id;
    ExpectShownWhole(&dialog, id, &dialog);
    Grab(&dialog, QStringLiteral("dialog_%1").arg(id));
    dialog.hide();
  }
}

// The communication dialogs paint their animation at item 1006 at the picture's own size:
// every frame fits the item and the item the dialog.
TEST_F(DisplayTest, AnimationFitsItsPlaceInEveryCommunicationDialog) {
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  ASSERT_NE(library, nullptr);
  int dialogs = 0;
  for (uint32_t id : TemplateIds()) {
    CGenericDialog dialog(id);
    QWidget* place = dialog.Control(1006);
    if (place == nullptr) continue;
    ++dialogs;
    const QRect placeRect = place->geometry();
    EXPECT_TRUE(dialog.rect().contains(placeRect)) << id;
    for (uint32_t frame = 310; frame <= 328; ++frame) {
      const QImage picture = library->Bitmap(frame);
      ASSERT_FALSE(picture.isNull()) << frame;
      EXPECT_TRUE(placeRect.contains(QRect(placeRect.topLeft(), picture.size())))
          << "frame " << frame << " of " << picture.width() << "x" << picture.height() << " in template " << id;
    }
  }
  EXPECT_GT(dialogs, 0);
}

// ---------------------------------------------------------------------------------------
// Texts a technician reads: the generic device's card (template 243) with its column
// headings, and Export's file dialog and review dialog with theirs.

// The visible labels of a widget, by text.
std::map<QString, int> VisibleLabels(QWidget* widget) {
  std::map<QString, int> labels;
  for (QLabel* label : widget->findChildren<QLabel*>()) {
    if (label->isVisible()) ++labels[label->text()];
  }
  return labels;
}

// Grabs the window with its frame and title bar from the screen into the gallery.
void GrabFramed(QWidget* window, const QString& name) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect framed = window->frameGeometry();
  const QPixmap picture = screen->grabWindow(0, framed.x(), framed.y(), framed.width(), framed.height());
  ASSERT_FALSE(picture.isNull()) << name.toStdString();
  const QString path = QDir(GalleryDir()).filePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

TEST_F(DisplayTest, GenericCardShowsItsColumnHeadings) {
  SmallScreen();
  CKivDoc* document = device_window::CreateDocument(Area(), "GENERIC", false);
  ASSERT_NE(document, nullptr);
  CKivView* view = document->GetDeviceView();
  ASSERT_NE(view, nullptr);
  auto* sheet = dynamic_cast<CTabSheet*>(view->Sheet());
  ASSERT_NE(sheet, nullptr);
  CTabCard* card = sheet->GetPage(0);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->TemplateId(), 243u);
  Settle();
  ExpectShownWhole(card, 243, app->MainFrame(), view);
  const std::map<QString, int> labels = VisibleLabels(card);
  for (const char* heading : {"Index", "Data type", "Value"}) {
    const auto found = labels.find(QString::fromLatin1(heading));
    EXPECT_EQ(found != labels.end() ? found->second : 0, 2) << heading;
  }
  Grab(app->MainFrame(), QStringLiteral("texts_243_generic_card"));
}

TEST_F(DisplayTest, ExportDialogsShowTheirTexts) {
  SmallScreen();
  CKivDoc* document = device_window::CreateDocument(Area(), "Arvo", false);
  ASSERT_NE(document, nullptr);
  Settle();
  const QString target = QString::fromStdString((root / "export.txt").string());
  QString fileTitle;
  script->steps.push_back([&](QDialog& files) {
    fileTitle = files.windowTitle();
    files.show();
    WaitShown(&files);
    GrabFramed(&files, QStringLiteral("texts_export_file_dialog"));
    files.hide();
    auto& chooser = static_cast<QFileDialog&>(files);
    chooser.setDirectory(QString::fromStdString(root.string()));
    chooser.selectFile(QStringLiteral("export.txt"));
    files.done(QDialog::Accepted);
  });
  QString fileName;
  QString deviceType;
  size_t rows = 0;
  script->steps.push_back([&](QDialog& shown) {
    auto& review = static_cast<CExportDlg&>(shown);
    review.show();
    WaitShown(&review);
    ExpectShownWhole(&review, CExportDlg::kTemplateId, &review);
    fileName = review.Control<QLabel>(CExportDlg::kFileName)->text();
    deviceType = review.Control<QLabel>(CExportDlg::kDeviceType)->text();
    rows = review.ListRows(CExportDlg::kList).size();
    GrabFramed(&review, QStringLiteral("texts_export_review"));
    review.OnButton(dlg::kIdCancel);
  });
  file_commands::OnExport(*app);
  EXPECT_EQ(fileTitle, QStringLiteral("Enter File Name from which to Export..."));
  EXPECT_EQ(fileName, target);
  EXPECT_EQ(deviceType, QStringLiteral("Arvo"));
  EXPECT_GT(rows, 1u);
  EXPECT_EQ(script->MessageTexts(), std::vector<QString>{QStringLiteral("Export Canceled. ....")});
}

// ---------------------------------------------------------------------------------------
// The property sheets, run through the program's own commands; each page is checked and
// grabbed while the sheet is up.

// Shows each page of the sheet's tab widget in turn.
void CheckTabbedSheet(QDialog& sheet, const QString& galleryName) {
  WaitShown(&sheet);
  auto* tabs = sheet.findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_GT(tabs->count(), 0);
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    Settle();
    auto* page = dynamic_cast<CTemplateDialog*>(tabs->widget(i));
    ASSERT_NE(page, nullptr) << i;
    // The sheet holds its largest page whole.
    EXPECT_GE(page->width(), kiv::DialogTemplate::TemplateSize(page).width()) << i;
    EXPECT_GE(page->height(), kiv::DialogTemplate::TemplateSize(page).height()) << i;
    ExpectShownWhole(page, page->TemplateId(), &sheet);
    Grab(&sheet, QStringLiteral("%1_page%2_%3").arg(galleryName).arg(i).arg(page->TemplateId()));
  }
}

TEST_F(DisplayTest, OptionsSheetShowsEveryPageWhole) {
  bool ran = false;
  script->steps.push_back([&ran](QDialog& sheet) {
    ran = true;
    CheckTabbedSheet(sheet, QStringLiteral("options"));
    sheet.reject();
  });
  RunOptionsCommand(*app);
  EXPECT_TRUE(ran);
}

TEST_F(DisplayTest, TemplateChooserShowsEveryPageWhole) {
  bool ran = false;
  script->steps.push_back([&ran](QDialog& sheet) {
    ran = true;
    CheckTabbedSheet(sheet, QStringLiteral("template_chooser"));
    sheet.reject();
  });
  file_commands::OnFileNew(*app);
  EXPECT_TRUE(ran);
}

TEST_F(DisplayTest, FlowWizardShowsEveryPageWhole) {
  CKivDoc* document = device_window::CreateDocument(Area(), "Elvix", false);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->Device(), nullptr);
  bool ran = false;
  script->steps.push_back([&ran](QDialog& dialog) {
    ran = true;
    auto* sheet = dynamic_cast<CWizSheet*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    WaitShown(sheet);
    auto* stack = sheet->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    for (int i = 0; i < sheet->PageCount(); ++i) {
      CWizBasePage* page = sheet->Page(i);
      page->EnsureInitialized();
      stack->setCurrentWidget(page);
      Settle();
      ExpectShownWhole(page, page->TemplateId(), sheet);
      Grab(sheet, QStringLiteral("wizard_page%1_%2").arg(i, 2, 10, QLatin1Char('0')).arg(page->TemplateId()));
    }
    sheet->PressCancel();
  });
  RunFlowWizard(*document->Device(), app->MainFrame());
  EXPECT_TRUE(ran);
}

// ---------------------------------------------------------------------------------------
// The device sheets: each card inside its sheet inside the device view's MDI child inside
// the main frame, on a small screen.

struct SheetCase {
  const char* typeName;
  bool online;
};

void PrintTo(const SheetCase& c, std::ostream* out) { *out << c.typeName << (c.online ? " online" : " offline"); }

class DeviceSheetDisplayTest : public DisplayTest, public ::testing::WithParamInterface<SheetCase> {};

CKivView* ViewOf(CKivDoc* document, QMdiArea* area) {
  for (QMdiSubWindow* frame : area->subWindowList()) {
    auto* view = qobject_cast<CKivView*>(frame->widget());
    if (view != nullptr && view->GetDocument() == document) return view;
  }
  return nullptr;
}

TEST_P(DeviceSheetDisplayTest, EveryCardShowsWhole) {
  const SheetCase& c = GetParam();
  // Every optional group of cards is on.
  app->settings.calibrationEnabled = 1;
  app->settings.statusScan = 1;
  app->settings.detailFlowEnabled = 1;
  SmallScreen();
  CKivDoc* document = device_window::CreateDocument(Area(), c.typeName, c.online);
  ASSERT_NE(document, nullptr);
  CKivView* view = ViewOf(document, Area());
  ASSERT_NE(view, nullptr);
  auto* sheet = dynamic_cast<CTabSheet*>(view->Sheet());
  ASSERT_NE(sheet, nullptr);
  QWidget* frame = view->parentWidget();
  ASSERT_NE(frame, nullptr);
  Settle();
  // The sheet holds its largest card whole, with the buttons beside the cards.
  int widest = 0;
  int tallest = 0;
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    widest = std::max(widest, sheet->GetPage(i)->minimumSizeHint().width());
    tallest = std::max(tallest, sheet->GetPage(i)->minimumSizeHint().height());
  }
  EXPECT_GT(sheet->width(), widest);
  EXPECT_GT(sheet->height(), tallest);
  // The child frame opens at the sheet's size, or as large as the MDI area where the
  // sheet is larger; the view scrolls the rest.
  const QSize room = Area()->viewport()->size();
  EXPECT_TRUE(view->viewport()->width() >= sheet->width() || frame->width() >= room.width() - 1)
      << view->viewport()->width() << " " << sheet->width();
  EXPECT_TRUE(view->viewport()->height() >= sheet->height() || frame->height() >= room.height() - 1)
      << view->viewport()->height() << " " << sheet->height();

  const QString type = QString::fromLatin1(c.typeName).replace(QLatin1Char(' '), QLatin1Char('_'));
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    sheet->Tabs()->setCurrentIndex(i);
    Settle();
    ASSERT_EQ(sheet->GetActiveIndex(), i);
    CTabCard* card = sheet->GetPage(i);
    ExpectShownWhole(card, card->TemplateId(), app->MainFrame(), view);
    view->ensureVisible(0, 0);
    Settle();
    Grab(app->MainFrame(), QStringLiteral("card_%1_%2_%3_%4")
                               .arg(type, c.online ? QStringLiteral("online") : QStringLiteral("offline"))
                               .arg(i, 2, 10, QLatin1Char('0'))
                               .arg(QString::fromLatin1(card->metaObject()->className())));
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, DeviceSheetDisplayTest,
                         ::testing::Values(SheetCase{"Arvo", true}, SheetCase{"Brevalt Pressure Transmitter", true},
                                           SheetCase{"Tamrel", true}, SheetCase{"Velmor", true},
                                           SheetCase{"Elvix", true}, SheetCase{"Elvix", false},
                                           SheetCase{"FENWA 3000", true}, SheetCase{"FENWA Plus", true},
                                           SheetCase{"GENERIC", true}));

// A child frame that the user makes smaller than its sheet scrolls to every part of it.
TEST_F(DisplayTest, SmallerDeviceWindowScrollsTheSheet) {
  CKivDoc* document = device_window::CreateDocument(Area(), "Arvo", false);
  ASSERT_NE(document, nullptr);
  CKivView* view = ViewOf(document, Area());
  ASSERT_NE(view, nullptr);
  QWidget* sheet = view->Sheet()->Widget();
  Settle();
  // At its opening size the sheet shows without scroll bars.
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view->verticalScrollBar()->isVisible());
  EXPECT_TRUE(view->viewport()->rect().contains(QRect(sheet->mapTo(view->viewport(), QPoint(0, 0)), sheet->size())));
  const QSize opened = sheet->size();
  view->parentWidget()->resize(200, 150);
  Settle();
  // The sheet keeps its size; scroll bars reach all of it.
  EXPECT_EQ(sheet->size(), opened);
  ASSERT_TRUE(view->horizontalScrollBar()->isVisible());
  ASSERT_TRUE(view->verticalScrollBar()->isVisible());
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), sheet->width() - view->viewport()->width());
  EXPECT_EQ(view->verticalScrollBar()->maximum(), sheet->height() - view->viewport()->height());
  auto* tabSheet = dynamic_cast<CTabSheet*>(view->Sheet());
  ASSERT_NE(tabSheet, nullptr);
  ExpectShownWhole(tabSheet->GetActivePage(), tabSheet->GetActivePage()->TemplateId(), app->MainFrame(), view);
}


// ---------------------------------------------------------------------------------------
// Online, as a technician sees it: the program's link on the transmitter simulator (on the
// fake clock), the device uploaded, each online card shown after its reads with the values
// the simulated transmitter holds and its live values; the PV monitors following the live
// values, with their Read buttons pressed; the Holvin's cards; the compare and journal
// windows.

class OnlineGalleryTest : public DisplayTest {
 protected:
  using Bytes = std::vector<uint8_t>;

  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(watch.Open(sim));
  }
  void TearDown() override {
    DisplayTest::TearDown();
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    watch.Close();
  }

  // Restarts the program with its link on the simulator's terminal, where `responder`
  // answers, every optional group of cards on, and uploads the device's database.
  void StartOnSimulator(SimResponder* responder) {
    sim.SetResponder(responder);
    clock.SetSleepHook([this](uint32_t) { watch.Settle(sim); });
    app->ExitInstance();
    app.reset();
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    app = std::make_unique<TestApp>();
    app->makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim)); };
    ASSERT_TRUE(app->InitInstance({"kiv", "-Embedding"}));
    app->settings.calibrationEnabled = 1;
    app->settings.statusScan = 1;
    app->settings.detailFlowEnabled = 1;
    app->MainFrame()->showNormal();
    WaitShown(app->MainFrame());
    SmallScreen();
    CCommObj* link = app->Link();
    ASSERT_NE(link, nullptr);
    // The direct interface is usable a few ticks after it answered; the identification
    // object's Upload then reads the database as the program's Upload command does.
    for (int i = 0; i < 5; ++i) Tick();
    CDevObjGen ident(nullptr, link, false);
    ASSERT_EQ(ident.WriteParameterCommand(94, 0, 0, 94), 0);
    for (int i = 0; i < 4000 && !link->IsDatabaseLoaded(); ++i) {
      Tick();
      ident.Poll();
    }
    ASSERT_TRUE(link->IsDatabaseLoaded());
  }
  // A kind-k transmitter (its plausible image) behind the interface box in analog mode.
  void StartWithBox(int kind) {
    image = std::make_unique<DeviceImage>(kind);
    transmitter.Attach(kind, *image, box, &clock);
    transmitter.Live().FillGenericExamples();
    box.SetMode(InterfaceBox::Mode::Analog);
    box.SetVersion(3, 7);
    StartOnSimulator(&box);
  }
  // The Velmor (its plausible image) behind the direct interface.
  void StartWithVelmor() {
    image = std::make_unique<DeviceImage>(7);
    velmor = std::make_unique<VelmorLiveDevice>(*image, &clock);
    StartOnSimulator(velmor.get());
  }

  // One service tick of the link.
  void Tick() {
    clock.Advance(165);
    watch.Settle(sim);
    if (CCommObj* link = app->Link()) link->ServiceLink();
  }
  // Rounds of the program's work: the link's tick, the device's poll, the open monitor's
  // timer and the events.
  void Run(CKivDoc* document, int rounds) {
    for (int i = 0; i < rounds; ++i) {
      Tick();
      document->PollDevice();
      watch.Settle(sim);
      if (CPvMonitorBase* monitor = MonitorOf(document)) monitor->OnTimer();
      QCoreApplication::processEvents();
    }
  }
  // Runs until no operation of the sheet waits for its notice (bounded), then a few
  // rounds more.
  void RunUntilIdle(CKivDoc* document) {
    auto* sheet = dynamic_cast<CTabSheet*>(ViewOf(document, Area())->Sheet());
    for (int i = 0; i < 400; ++i) {
      Run(document, 1);
      if (i >= 2 && sheet != nullptr && sheet->WaitCount() == 0) break;
    }
    Run(document, 3);
  }
  // The link's quiet time after the upload holds the device's first polls back: runs until
  // the device object has taken its values from the loaded image (its Tag ID is read).
  void WaitForImageValues(CKivDoc* document) {
    CParameter* tag = document->Device() ? document->Device()->GetParameter(0) : nullptr;
    for (int i = 0; i < 300 && tag != nullptr && (tag->GetStatusRaw() & PARM_UNREAD) != 0; ++i) Run(document, 1);
  }
  CPvMonitorBase* MonitorOf(CKivDoc* document) const {
    CKivView* view = ViewOf(document, Area());
    if (view == nullptr) return nullptr;
    CPvMonitorWindow* window = view->MultiMonitor() ? view->MultiMonitor() : view->SingleMonitor();
    return window ? qobject_cast<CPvMonitorBase*>(window->Widget()) : nullptr;
  }

  // Every card of the document's sheet, made the active card, its reads answered, grabbed.
  void GrabOnlineCards(CKivDoc* document, const QString& name) {
    CKivView* view = ViewOf(document, Area());
    ASSERT_NE(view, nullptr);
    auto* sheet = dynamic_cast<CTabSheet*>(view->Sheet());
    ASSERT_NE(sheet, nullptr);
    WaitForImageValues(document);
    sheet->RefreshCards();
    RunUntilIdle(document);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      sheet->Tabs()->setCurrentIndex(i);
      RunUntilIdle(document);
      // The card's Read buttons pressed, as a technician does to see the live values; the
      // status scan's reads come in meanwhile.
      for (QPushButton* button : sheet->GetPage(i)->findChildren<QPushButton*>()) {
        if (!button->isVisible() || !button->isEnabled()) continue;
        if (!button->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Read"))) continue;
        button->click();
        RunUntilIdle(document);
      }
      Run(document, 80);
      // The status card shows what its own timer last read.
      if (auto* status = dynamic_cast<CDetailStatusPage*>(sheet->GetPage(i))) {
        status->ReadAll();
        status->UpdateControl(false, -1);
      }
      Settle();
      view->ensureVisible(0, 0);
      Settle();
      Grab(app->MainFrame(), QStringLiteral("online_%1_%2_%3")
                                 .arg(name)
                                 .arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(sheet->GetPage(i)->metaObject()->className())));
    }
  }
  // The PV monitor of the document's view, opened and run until it has shown the values
  // of two reads a period apart, grabbed.
  void GrabMonitor(CKivDoc* document, const QString& name, const std::function<void(CPvMonitorBase&)>& press = {}) {
    CKivView* view = ViewOf(document, Area());
    ASSERT_NE(view, nullptr);
    view->OpenPvMonitor();
    CPvMonitorBase* monitor = MonitorOf(document);
    ASSERT_NE(monitor, nullptr);
    WaitShown(monitor);
    // The first reads at once, the next a period (12 s) later.
    Run(document, 100);
    if (press) {
      press(*monitor);
      Run(document, 60);
    }
    monitor->update();
    Settle();
    Grab(monitor, QStringLiteral("monitor_%1").arg(name));
    view->ClosePvMonitors();
  }

  SimTransport sim{&clock};
  InterfaceBox box;
  SimLineWatch watch;
  std::unique_ptr<DeviceImage> image;
  BoxTransmitter transmitter;
  std::unique_ptr<VelmorLiveDevice> velmor;
};

struct OnlineCase {
  const char* typeName;
  int kind;
};

void PrintTo(const OnlineCase& c, std::ostream* out) { *out << c.typeName << " (kind " << c.kind << ")"; }

class OnlineSheetGalleryTest : public OnlineGalleryTest, public ::testing::WithParamInterface<OnlineCase> {};

TEST_P(OnlineSheetGalleryTest, OnlineCardsAndMonitorShowTheUploadedAndLiveValues) {
  const OnlineCase& c = GetParam();
  if (c.kind == 7) {
    ASSERT_NO_FATAL_FAILURE(StartWithVelmor());
  } else {
    ASSERT_NO_FATAL_FAILURE(StartWithBox(c.kind));
  }
  CKivDoc* document = device_window::CreateDocument(Area(), c.typeName, true);
  ASSERT_NE(document, nullptr);
  const QString name = QString::fromLatin1(c.typeName).replace(QLatin1Char(' '), QLatin1Char('_'));
  ASSERT_NO_FATAL_FAILURE(GrabOnlineCards(document, name));
  if (c.kind == 7) {
    // The single monitor's Read buttons show the cold-junction temperature and the current.
    GrabMonitor(document, name, [](CPvMonitorBase& monitor) {
      auto& single = dynamic_cast<CPvMonitorDialog&>(monitor);
      single.OnReadCjt();
      single.OnReadOutputCurrent();
    });
  } else {
    GrabMonitor(document, name, [](CPvMonitorBase& monitor) {
      if (auto* multi = dynamic_cast<CMultiPvMonitorDialog*>(&monitor)) multi->OnSv(0);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Online, OnlineSheetGalleryTest,
                         ::testing::Values(OnlineCase{"Arvo", 1}, OnlineCase{"Tamrel", 2}, OnlineCase{"Elvix", 3},
                                           OnlineCase{"FENWA 3000", 4}, OnlineCase{"FENWA Plus", 5},
                                           OnlineCase{"Velmor", 7}));

// The generic device after a Parameter Upload of parameters 0 to 12, one of each data type.
TEST_F(OnlineGalleryTest, GenericCardAfterAParameterUpload) {
  ASSERT_NO_FATAL_FAILURE(StartWithBox(1));
  CKivDoc* document = device_window::CreateDocument(Area(), "GENERIC", true);
  ASSERT_NE(document, nullptr);
  CKivView* view = ViewOf(document, Area());
  auto* card = dynamic_cast<CGenericPage*>(dynamic_cast<CTabSheet*>(view->Sheet())->GetActivePage());
  ASSERT_NE(card, nullptr);
  Run(document, 60);
  for (auto [id, text] : {std::pair{CGenericPage::kFromEdit, "0"}, std::pair{CGenericPage::kToEdit, "12"}}) {
    auto* edit = card->Control<QLineEdit>(id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  dynamic_cast<CTabSheet*>(view->Sheet())->OnAccept();
  RunUntilIdle(document);
  card->Control<QPushButton>(CGenericPage::kUploadButton)->click();
  for (int i = 0; i < 20; ++i) RunUntilIdle(document);
  // The upload paged on as the rows filled; back to the first row.
  card->OnVScroll(CGenericPage::kThumbPosition, 0);
  RunUntilIdle(document);
  Settle();
  Grab(app->MainFrame(), QStringLiteral("online_GENERIC_after_upload"));
  // Only the question before the range was saved.
  EXPECT_EQ(script->messages.size(), 1u);
}

// The Holvin meter's cards, on a sheet that holds them all.
class HolvinGallerySheet : public CDeviceSheetBase {
 public:
  static std::vector<CardSlotSpec> Table() {
    std::vector<CardSlotSpec> table;
    for (const char* name : {"CHolvinConfigure1Page", "CHolvinConfigure2Page", "CHolvinConfigure3Page",
                             "CHolvinConfigure4Page", "CHolvinIoutConfPage", "CHolvinMassCalcPage",
                             "CHolvinRangeDetectPage", "CHolvinTotalPage", "CHolvinCurCalPage",
                             "CHolvinIout2CalPage", "CHolvinInputCalPage", "CHolvinDigCheckPage"}) {
      table.push_back({name, 0, 0, CardGroup::kNone, false, false, 0});
    }
    return table;
  }
  HolvinGallerySheet(uint16_t type, CKivView* view, bool online)
      : CDeviceSheetBase(type, view, 0, online, Table(), 0, {}) {
    AddCards();
  }
};

TEST_F(OnlineGalleryTest, HolvinCardsShowTheUploadedAndLiveValues) {
  ASSERT_NO_FATAL_FAILURE(StartWithBox(6));
  CKivView::SetSheetFactory([](uint16_t type, CKivView& view, bool online) -> std::unique_ptr<CDeviceSheet> {
    auto sheet = std::make_unique<HolvinGallerySheet>(type, &view, online);
    if (!sheet->OnInitDialog()) return nullptr;
    return sheet;
  });
  auto owned = std::make_unique<CKivDoc>(true);
  owned->SetDevice(std::make_unique<CDevObjFenwaMV>(nullptr, app->Link(), true), 32009);
  CKivDoc* document = owned.get();
  ASSERT_NE(device_window::Open(Area(), std::move(owned)), nullptr);
  ASSERT_NO_FATAL_FAILURE(GrabOnlineCards(document, QStringLiteral("Holvin")));
  GrabMonitor(document, QStringLiteral("Holvin"));
}

// The change journal after a tag written online, and the compare window of the online
// device against the same configuration saved and changed offline.
TEST_F(OnlineGalleryTest, JournalAndCompareWindowsAfterAnOnlineChange) {
  ASSERT_NO_FATAL_FAILURE(StartWithBox(1));
  app->settings.journal = 1;
  app->settings.journalWrites = 1;
  app->settings.journalUploads = 1;
  app->settings.userName = "Technician";
  std::filesystem::create_directories(app->settings.devicePath);
  app->OpenLiveJournal();
  CKivDoc* document = device_window::CreateDocument(Area(), "Arvo", true);
  ASSERT_NE(document, nullptr);
  WaitForImageValues(document);
  RunUntilIdle(document);
  CDevObj* online = document->Device();
  ASSERT_NE(online, nullptr);
  // A new tag typed on the online sheet's card that shows it and accepted goes to the
  // transmitter and into the journal.
  CKivView* view = ViewOf(document, Area());
  auto* sheet = dynamic_cast<CTabSheet*>(view->Sheet());
  sheet->RefreshCards();
  RunUntilIdle(document);
  Settle();
  QLineEdit* tag = nullptr;
  for (QLineEdit* edit : sheet->GetPage(0)->findChildren<QLineEdit*>()) {
    if (edit->text().trimmed() == QStringLiteral("PT-101")) tag = edit;
  }
  ASSERT_NE(tag, nullptr);
  tag->selectAll();
  QTest::keyClicks(tag, "PT-101A");
  sheet->OnAccept();
  RunUntilIdle(document);

  // The same configuration saved, opened offline and changed.
  const std::string path = (root / "PT-101.kiv").string();
  ASSERT_TRUE(document->OnSaveDocument(path));
  CKivDoc* saved = device_window::OpenFile(Area(), path);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->Device()->GetParameter(0)->SetValueTextEx("PT-102", 3), 0);
  ASSERT_EQ(saved->Device()->GetParameter(13)->SetValueTextEx("2.5", 1), 0);
  for (int i = 0; i < 3; ++i) saved->PollDevice();

  QMdiSubWindow* journal = journal_window::OpenNew(Area(), true);
  ASSERT_NE(journal, nullptr);
  journal->showMaximized();
  Settle();
  Grab(app->MainFrame(), QStringLiteral("online_journal"));
  journal->close();

  QMdiSubWindow* compare = compare_window::OpenResults(Area(), *online, *saved->Device(), "ONLINE", "PT-101.kiv");
  ASSERT_NE(compare, nullptr);
  compare->showMaximized();
  Settle();
  Grab(app->MainFrame(), QStringLiteral("online_compare"));
  compare->close();
}
}  // namespace
}  // namespace kivtest
