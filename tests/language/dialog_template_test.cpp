// Building dialogs from the Language library's templates and finding controls by id.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "framework/dialog_template.h"
#include "test_app.h"

namespace kiv {
namespace {

// Template 102 must build into a QDialog with an empty title. When a build fails, the error text
// goes to the last argument.
TEST(DialogTemplateTest, UserNameTemplateBuildsWithItsControls) {
  test::App();
  QString error;
  auto dialog = DialogTemplate::Build(test::Library(), 102, nullptr, &error);
  ASSERT_NE(dialog, nullptr) << error.toStdString();
  EXPECT_NE(qobject_cast<QDialog*>(dialog.get()), nullptr);
  EXPECT_TRUE(dialog->windowTitle().isEmpty());
  // Find<T> looks a control up by its id and type; the line edit is limited to 32 characters.
  auto* name = DialogTemplate::Find<QLineEdit>(dialog.get(), 1009);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->maxLength(), 32);
  ASSERT_NE(DialogTemplate::Find<QPushButton>(dialog.get(), 1), nullptr);
  ASSERT_NE(DialogTemplate::Find<QPushButton>(dialog.get(), 2), nullptr);
  auto* help = DialogTemplate::Find<QPushButton>(dialog.get(), 57670);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), QStringLiteral("&Help"));
  EXPECT_NE(DialogTemplate::Find<QGroupBox>(dialog.get(), 1889), nullptr);
  // An id that is in no control gives nullptr.
  EXPECT_EQ(DialogTemplate::FindControl(dialog.get(), 4242), nullptr);
}

TEST(DialogTemplateTest, AboutAndTipTemplatesCarryTheirCaptionsAndControls) {
  test::App();
  struct Case {
    std::uint32_t id;
    const char* caption;
    std::vector<int> controls;
  };
  // Each case lists every control id that the built dialog must contain; 1 is the closing button
  // in both.
  const Case cases[] = {
      {99, "About Kivora", {128, 1101, 18, 1003, 1005, 1006, 1}},
      {281, "Tip of the Day", {1000, 1001, 1002, 1004, 1}},
  };
  for (const auto& c : cases) {
    auto dialog = DialogTemplate::Build(test::Library(), c.id);
    ASSERT_NE(dialog, nullptr) << c.id;
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption));
    for (const int id : c.controls) EXPECT_NE(DialogTemplate::FindControl(dialog.get(), id), nullptr) << c.id << "/" << id;
  }
  auto tip = DialogTemplate::Build(test::Library(), 281);
  auto* check = DialogTemplate::Find<QCheckBox>(tip.get(), 1001);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), QStringLiteral("&Show Tips on StartUp"));
  EXPECT_EQ(DialogTemplate::Find<QPushButton>(tip.get(), 1002)->text(), QStringLiteral("&Next Tip"));
  EXPECT_EQ(DialogTemplate::Find<QPushButton>(tip.get(), 1)->text(), QStringLiteral("&Close"));
  // The about box's two frames only mark where the painting goes.
  auto about = DialogTemplate::Build(test::Library(), 99);
  EXPECT_TRUE(DialogTemplate::FindControl(about.get(), 1005)->isHidden());
  EXPECT_TRUE(DialogTemplate::FindControl(about.get(), 1006)->isHidden());
}

TEST(DialogTemplateTest, UnknownTemplateIsReported) {
  test::App();
  QString error;
  // Both an unknown template id and a missing .ui file return nullptr and leave a non-empty error.
  EXPECT_EQ(DialogTemplate::Build(test::Library(), 31999, nullptr, &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(DialogTemplate::BuildFile(QStringLiteral("/nonexistent.ui"), nullptr, &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}

TEST(DialogTemplateTest, HostedControlPlaceholderIsFoundAndReplaced) {
  test::App();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("t.ui"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The QWidget carries ctrlId and clsid as dynamic properties (stdset="0"); the label has a
  // ctrlId but no clsid.
  file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>T</class>
 <widget class="QDialog" name="T">
  <property name="geometry"><rect><x>0</x><y>0</y><width>200</width><height>100</height></rect></property>
  <widget class="QWidget" name="graph">
   <property name="geometry"><rect><x>10</x><y>20</y><width>150</width><height>60</height></rect></property>
   <property name="ctrlId" stdset="0"><number>1750</number></property>
   <property name="clsid" stdset="0"><string>{00000000-0000-0000-0000-000000000001}</string></property>
  </widget>
  <widget class="QLabel" name="label">
   <property name="ctrlId" stdset="0"><number>1751</number></property>
  </widget>
 </widget>
</ui>
)");
  file.close();
  auto dialog = DialogTemplate::BuildFile(path);
  ASSERT_NE(dialog, nullptr);
  const auto placeholders = DialogTemplate::Placeholders(dialog.get());
  // Only the QWidget counts as a placeholder; the label with its ctrlId does not.
  ASSERT_EQ(placeholders.size(), 1);
  EXPECT_EQ(placeholders.first()->property("ctrlId").toInt(), 1750);
  auto* control = new QLabel(QStringLiteral("plot"));
  // Replacing gives the new control the placeholder's id, geometry and clsid, and the dialog as
  // its parent.
  ASSERT_TRUE(DialogTemplate::ReplacePlaceholder(dialog.get(), 1750, control));
  EXPECT_EQ(DialogTemplate::FindControl(dialog.get(), 1750), control);
  EXPECT_EQ(control->geometry(), QRect(10, 20, 150, 60));
  EXPECT_EQ(control->property("clsid").toString(), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
  EXPECT_EQ(control->parentWidget(), dialog.get());
  auto* other = new QLabel;
  // An unknown id returns false and leaves the widget unparented, so the test deletes it itself.
  EXPECT_FALSE(DialogTemplate::ReplacePlaceholder(dialog.get(), 9999, other));
  delete other;
}

}  // namespace
}  // namespace kiv
