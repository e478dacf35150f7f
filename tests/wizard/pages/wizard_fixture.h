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
    BeforeStart();
    app = StartDialogApp();
    ASSERT_TRUE(app);
    device = std::make_unique<CDevObjElvix>();
    if (!UsesFixtureTables()) return;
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
  }
  // Settings a test wants in place before the program starts.
  virtual void BeforeStart() {}
  // Whether the program's table folders are temporary copies of tests/fixtures/tables.
  virtual bool UsesFixtureTables() const { return true; }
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

  // The tables a route walk names.
  struct RouteTables {
    std::string gasFluid;      // a fluid with a vapor viscosity curve
    std::string liquidFluid;   // a fluid with liquid density and viscosity curves
    std::string element;       // an element for gas and liquid
    std::string steamElement;  // an element for steam
    std::string material;
    std::string schedule;
    std::string nominal;       // a nominal diameter of the schedule
  };
  // A route through the wizard and the pages it shows up to its result page.
  struct Route {
    const char* model;
    const char* state;
    const char* flowType;
    std::vector<uint32_t> pages;
  };
  // Every route of the wizard: two for the Standard model, and the Dynamic Corrections
  // routes of steam, gas and the two kinds of liquid flow.
  static const std::vector<Route>& AllRoutes() {
    static const std::vector<Route> routes = {
        {"Standard", "Steam", "", {271, 107, 275, 1549, 276}},
        {"Standard", "Gas", "Mass", {271, 107, 1550, 275, 1549, 276}},
        {"Standard", "Liquid", "Mass", {271, 107, 1548, 1539, 1546, 275, 1549, 276}},
        {"Dynamic Corrections", "Steam", "", {271, 1540, 237, 272, 1541, 1542, 1547, 1549, 1544}},
        {"Dynamic Corrections", "Gas", "Mass", {271, 1540, 237, 1545, 1539, 272, 1541, 1542, 1547, 1549, 1544}},
        {"Dynamic Corrections", "Liquid", "Mass", {271, 1540, 237, 1548, 1539, 272, 1541, 1542, 1546, 1549, 1544}},
        {"Dynamic Corrections", "Liquid", "Standard Volume",
         {271, 1540, 237, 1548, 1539, 272, 1541, 1542, 1546, 1547, 1549, 1544}},
    };
    return routes;
  }

  // The values every page of a route needs to let go.
  void Prepare(const RouteTables& names, const std::string& model, const std::string& state,
               const std::string& flowType) {
    // The transmitter type that offers every model, fluid state and flow type.
    Set(469, "Dyn. Corrections w/Extensions");
    Set(556, model);
    Set(557, state);
    if (state == "Gas") Set(558, flowType);
    if (state == "Liquid") Set(606, flowType);
    // Steam and gas need a vapor curve, liquids the liquid curves.
    Set(559, state == "Gas" ? names.gasFluid : names.liquidFluid);
    extra = {{565, state == "Steam" ? names.steamElement : names.element},
             {566, names.material}, {560, names.schedule}, {561, names.material}, {563, names.nominal},
             {564, "2.067"}, {568, "1"}, {569, "68"}, {567, "0.0000088"}, {562, "0.0000088"},
             {616, "1"}, {617, "100"}, {618, "14.7"}, {128, "100"}, {129, "50"}, {580, "1"}, {582, "1"},
             {584, "60"}, {586, "14.7"}, {579, "1.3"}, {610, "Full"}};
    Set(609, "1.0");
    Enter();
  }
  // The values the pages of a Dynamic Corrections route ask for, with the test tables' names.
  static std::vector<std::pair<uint16_t, std::string>> RouteValues() {
    return {{565, "Orifice Plate"}, {566, "316 SS"}, {560, "Schedule 40"}, {561, "316 SS"}, {563, "2"},
            {564, "2.067"}, {568, "1"}, {569, "68"}, {567, "0.0000088"}, {562, "0.0000093"}, {616, "1"},
            {617, "100"}, {618, "14.7"}, {128, "100"}, {129, "50"}, {580, "1"}, {582, "1"}, {584, "60"},
            {586, "14.7"}, {579, "1.3"}, {610, "Full"}};
  }
  // The values of the page's parameters that have become writable, as a user would type them.
  void Enter() {
    for (auto& [id, text] : extra) {
      const std::string now = Text(id);
      if (device->IsWritable(id) && (now == "?????" || now == "<unreadable>")) Set(id, text);
    }
  }
  // Presses Next until the result page and answers the pages shown.
  std::vector<uint32_t> RunToEnd(CWizSheet& sheet) {
    std::vector<uint32_t> shown{sheet.ActiveTemplateId()};
    for (int i = 0; i < 20 && !(sheet.WizardButtons() & wizard::kButtonFinish); ++i) {
      Enter();
      sheet.ActivePage()->UpdateData(false);
      if (!sheet.PressNext()) break;
      shown.push_back(sheet.ActiveTemplateId());
    }
    return shown;
  }

  std::unique_ptr<DialogApp> app;
  std::filesystem::path tables;
  std::vector<std::pair<uint16_t, std::string>> extra;
  std::unique_ptr<CDevObjElvix> device;
};

}  // namespace kivtest
