#pragma once
// The wizard's tests: a started application with its message script, the property tables of
// tests/fixtures/tables copied into temporary folders named in the settings, and an offline
// Elvix device object that the wizard works on.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/dev_obj.h"
#include "framework/text_codec.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "wizard/pages/selection_pages.h"
#include "wizard/pages/wiz_base_page.h"
#include "wizard/pages/wiz_sheet.h"

namespace kivtest {

class WizardTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    app = StartDialogApp();
    ASSERT_TRUE(app);
    tables = root / "tables";
    const std::filesystem::path fixtures = std::filesystem::path(KIV_FIXTURES_DIR) / "tables";
    for (const char* kind : {"fluid", "pipe", "element", "material", "sensor"}) {
      std::filesystem::create_directories(tables / kind);
      std::filesystem::copy(fixtures / kind, tables / kind, std::filesystem::copy_options::recursive);
    }
    app->settings.fluidPath = (tables / "fluid").string() + "/";
    app->settings.pipePath = (tables / "pipe").string() + "/";
    app->settings.elementPath = (tables / "element").string() + "/";
    app->settings.materialPath = (tables / "material").string() + "/";
    app->settings.sensorPath = (tables / "sensor").string() + "/";
    app->WritePathSettings();
    device = std::make_unique<CDevObjElvix>();
  }
  void TearDown() override {
    device.reset();
    app.reset();
    DialogTest::TearDown();
  }

  // Writes a table file of a kind.
  void WriteTable(const char* kind, const std::string& name, const std::string& text) {
    std::ofstream out(tables / kind / (name + ".txt"), std::ios::binary);
    out << text;
  }

  // Set and commit, as the binding rows do.
  void Set(uint16_t id, const std::string& text) {
    SCOPED_TRACE(std::to_string(id) + " <- " + text);
    ASSERT_EQ(device->WriteParameterText(id, text, 1, wizard::kCallerTag), 0) << id << " " << text;
    for (int i = 0; i < 4; ++i) device->Poll();
  }
  std::string Text(uint16_t id) {
    std::string text;
    if (device->ReadParameterText(id, text, 0, 0) != 0) return "<unreadable>";
    for (int i = 0; i < 4; ++i) device->Poll();
    return text;
  }
  double Number(uint16_t id) {
    double value = 0;
    device->ReadParameterNumber(id, value, 0, 0);
    for (int i = 0; i < 4; ++i) device->Poll();
    return value;
  }

  // A sheet on the device, started on its first page.
  std::unique_ptr<CWizSheet> StartSheet() {
    auto sheet = std::make_unique<CWizSheet>(QStringLiteral("Orlin"), device.get());
    EXPECT_TRUE(sheet->Start());
    return sheet;
  }

  template <typename T = QWidget>
  static T* ControlOf(CWizBasePage* page, int id) {
    return qobject_cast<T*>(page->Control(id));
  }
  // Selects the entry of a combo box with exactly that text.
  static void Choose(CWizBasePage* page, int id, const QString& text) {
    auto* combo = ControlOf<QComboBox>(page, id);
    ASSERT_NE(combo, nullptr) << id;
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
  }
  static void TypeInto(CWizBasePage* page, int id, const QString& text) {
    QWidget* control = page->Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      combo->setEditText(text);
    } else {
      FAIL() << "no edit " << id;
    }
  }
  static QString Shown(CWizBasePage* page, int id) {
    QWidget* control = page->Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return QStringLiteral("<none>");
  }

  // The messages shown so far, one a line (for failure reports).
  std::string Messages() const {
    std::string all;
    for (const QString& text : script.MessageTexts()) all += text.toStdString() + "\n";
    return all;
  }

  std::unique_ptr<DialogApp> app;
  std::filesystem::path tables;
  std::unique_ptr<CDevObjElvix> device;
};

}  // namespace kivtest
