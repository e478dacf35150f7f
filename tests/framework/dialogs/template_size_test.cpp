// Widgets built from dialog templates carry their controls at absolute positions; taking
// a template's controls gives the widget the template's size as its size hint and minimum,
// so that a tab widget or a dialog holding such pages sizes itself to the largest one.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

#include "framework/dialog_template.h"
#include "tests/support/qt_environment.h"

namespace kivtest {
namespace {

QApplication& App() { return SharedApplication("framework_dialogs_tests"); }
const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment(&App));

// A template of that size with a visible label at its bottom-right corner and a hidden one.
QString WriteTemplate(const QTemporaryDir& dir, const QString& name, int width, int height) {
  const QString path = dir.filePath(name + QStringLiteral(".ui"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>%1</class>
 <widget class="QDialog" name="%1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>%2</width><height>%3</height></rect></property>
  <property name="windowTitle"><string>%1</string></property>
  <widget class="QLabel" name="corner">
   <property name="geometry"><rect><x>%4</x><y>%5</y><width>40</width><height>20</height></rect></property>
   <property name="ctrlId" stdset="0"><number>1001</number></property>
   <property name="text"><string>corner</string></property>
  </widget>
  <widget class="QLabel" name="hidden">
   <property name="geometry"><rect><x>4</x><y>4</y><width>40</width><height>20</height></rect></property>
   <property name="ctrlId" stdset="0"><number>1002</number></property>
   <property name="visible"><bool>false</bool></property>
  </widget>
 </widget>
</ui>)")
                 .arg(name)
                 .arg(width)
                 .arg(height)
                 .arg(width - 44)
                 .arg(height - 24)
                 .toUtf8());
  return path;
}

// A page holding the controls of the template at path.
std::unique_ptr<QWidget> Page(const QString& path) {
  std::unique_ptr<QWidget> form = kiv::DialogTemplate::BuildFile(path);
  EXPECT_TRUE(form);
  auto page = std::make_unique<QWidget>();
  if (form) kiv::DialogTemplate::Adopt(form.get(), page.get());
  return page;
}

TEST(TemplateSizeTest, AdoptedControlsKeepTheirPlacesAndThePageReportsTheTemplateSize) {
  QTemporaryDir dir;
  std::unique_ptr<QWidget> page = Page(WriteTemplate(dir, QStringLiteral("Wide"), 300, 120));
  EXPECT_EQ(page->size(), QSize(300, 120));
  EXPECT_EQ(page->sizeHint(), QSize(300, 120));
  EXPECT_EQ(page->minimumSizeHint(), QSize(300, 120));
  EXPECT_EQ(kiv::DialogTemplate::TemplateSize(page.get()), QSize(300, 120));
  QWidget* corner = kiv::DialogTemplate::FindControl(page.get(), 1001);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->parentWidget(), page.get());
  EXPECT_EQ(corner->geometry(), QRect(256, 96, 40, 20));
  QWidget* hidden = kiv::DialogTemplate::FindControl(page.get(), 1002);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->isHidden());
  EXPECT_FALSE(corner->isHidden());
  // A widget that took no template has none.
  QWidget plain;
  EXPECT_FALSE(kiv::DialogTemplate::TemplateSize(&plain).isValid());
}

// The property sheets' case: pages of different sizes in a tab widget (and a wizard's
// stacked widget) in a dialog with buttons. Every page gets at least the largest template's
// width and height, whichever page is current.
TEST(TemplateSizeTest, SheetsHoldTheirLargestPageWhole) {
  QTemporaryDir dir;
  const QString wide = WriteTemplate(dir, QStringLiteral("Wide"), 360, 100);
  const QString tall = WriteTemplate(dir, QStringLiteral("Tall"), 200, 260);
  for (bool tabbed : {true, false}) {
    SCOPED_TRACE(tabbed ? "tab widget" : "stacked widget");
    QDialog sheet;
    auto* layout = new QVBoxLayout(&sheet);
    QTabWidget* tabs = tabbed ? new QTabWidget : nullptr;
    QStackedWidget* stack = tabbed ? nullptr : new QStackedWidget;
    layout->addWidget(tabbed ? static_cast<QWidget*>(tabs) : stack);
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    std::vector<QWidget*> pages;
    for (const QString& path : {wide, tall}) {
      QWidget* page = Page(path).release();
      pages.push_back(page);
      if (tabbed) {
        tabs->addTab(page, page->objectName());
      } else {
        stack->addWidget(page);
      }
    }
    sheet.adjustSize();
    sheet.show();
    for (QWidget* page : pages) {
      if (tabbed) tabs->setCurrentWidget(page);
      if (!tabbed) stack->setCurrentWidget(page);
      QCoreApplication::processEvents();
      EXPECT_GE(page->width(), 360);
      EXPECT_GE(page->height(), 260);
    }
    // The sheet cannot be made smaller than its largest page.
    sheet.resize(50, 50);
    QCoreApplication::processEvents();
    EXPECT_GE(pages[0]->width(), 360);
    EXPECT_GE(pages[1]->height(), 260);
  }
}

}  // namespace
}  // namespace kivtest
