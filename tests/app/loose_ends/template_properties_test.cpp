// Hosted controls take the initial properties their template stores on the placeholder:
// the graph and the serial-port control, built from a .ui file like the library's.
#include <QDialog>
#include <fstream>
#include <map>
#include <type_traits>
#include <variant>

#include "framework/controls/display_controls.h"
#include "framework/controls/graph_wrapper.h"
#include "framework/dialog_template.h"
#include "graph/graph_dispids.h"
#include "linkbox/linkbox_ids.h"
#include "tests/app/documents/values_fixture.h"

namespace kivtest {
namespace {

using kiv::controls::PropertyBag;
using kiv::controls::Variant;

std::string Placeholder(const char* name, int id, const char* clsid, const std::string& properties) {
  return std::string("  <widget class=\"QWidget\" name=\"") + name + "\">\n" +
         "   <property name=\"geometry\"><rect><x>10</x><y>10</y><width>200</width><height>150</height></rect>"
         "</property>\n" +
         "   <property name=\"ctrlId\" stdset=\"0\"><number>" + std::to_string(id) + "</number></property>\n" +
         "   <property name=\"clsid\" stdset=\"0\"><string>" + clsid + "</string></property>\n" + properties +
         "  </widget>\n";
}

std::string Property(const char* name, const char* kind, const char* value) {
  return std::string("   <property name=\"") + name + "\" stdset=\"0\"><" + kind + ">" + value + "</" + kind +
         "></property>\n";
}

// A stored value as text with its kind, for comparisons.
std::string Text(const Variant& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, kiv::controls::Empty>) return "empty";
        else if constexpr (std::is_same_v<T, bool>) return v ? "bool true" : "bool false";
        else if constexpr (std::is_same_v<T, int32_t>) return "int " + std::to_string(v);
        else if constexpr (std::is_same_v<T, double>) return "double " + std::to_string(v);
        else if constexpr (std::is_same_v<T, std::string>) return "text " + v;
        else return "pointer";
      },
      value);
}
std::map<std::string, std::string> Texts(const PropertyBag& bag) {
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : bag.values) texts[key] = Text(value);
  return texts;
}

class TemplatePropertiesTest : public ValuesTest {
 protected:
  // Builds a dialog of the given placeholders and hosts their controls.
  std::unique_ptr<QWidget> Build(const std::string& placeholders) {
    const std::string path = Path("props.ui");
    std::ofstream(path, std::ios::trunc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
                                         << " <class>Dialog9</class>\n <widget class=\"QDialog\" name=\"Dialog9\">\n"
                                         << placeholders << " </widget>\n <resources/>\n <connections/>\n</ui>\n";
    QString error;
    std::unique_ptr<QWidget> dialog = kiv::DialogTemplate::BuildFile(QString::fromStdString(path), nullptr, &error);
    EXPECT_NE(dialog, nullptr) << error.toStdString();
    if (dialog) {
      QStringList errors;
      EXPECT_TRUE(host.Create(dialog.get(), &errors)) << errors.join(QLatin1Char('\n')).toStdString();
    }
    return dialog;
  }
  static PropertyBag Saved(kiv::controls::Control* control) {
    PropertyBag bag;
    if (control) control->SaveProperties(bag);
    return bag;
  }
  // What a control of that class stores before any template touches it.
  static PropertyBag Defaults(const char* clsid) {
    QWidget parent;
    std::string error;
    auto control = kiv::display::CreateHostedControl(clsid, &parent, &error);
    EXPECT_NE(control, nullptr) << error;
    if (control) control->ResetProperties();
    return Saved(control.get());
  }
  void TearDown() override {
    host.Clear();
    ValuesTest::TearDown();
  }

  kiv::display::CControlHost host;
};

TEST_F(TemplatePropertiesTest, TheGraphStartsFromTheTemplatesValues) {
  const PropertyBag defaults = Defaults(kiv::graph::kGraphClsid);
  ASSERT_FALSE(defaults.values.empty());
  const bool axis = std::get<bool>(defaults.values.at("AxisMode"));
  auto dialog = Build(Placeholder("graph1744", 1744, kiv::graph::kGraphClsid,
                                  Property("Xmin", "double", "2.5") +
                                      // A whole number for a range is still a number.
                                      Property("Xmax", "number", "9") + Property("UnitsX", "string", "psi") +
                                      Property("AxisMode", "bool", axis ? "false" : "true") +
                                      Property("Rotation", "number", "2")) +
                      Placeholder("graph1745", 1745, kiv::graph::kGraphClsid, ""));
  ASSERT_NE(dialog, nullptr);
  CGraph graph(host.Find(1744));
  ASSERT_TRUE(graph.IsBound());
  EXPECT_EQ(graph.GetXmin(), 2.5);
  EXPECT_EQ(graph.GetXmax(), 9.0);
  EXPECT_EQ(graph.GetUnitsX(), "psi");
  EXPECT_EQ(graph.GetAxis(), !axis);
  EXPECT_EQ(graph.GetRotation(), 2);
  // The placeholder was replaced by the control's window.
  EXPECT_EQ(kiv::DialogTemplate::FindControl(dialog.get(), 1744), host.Find(1744)->Widget());
  // A placeholder without stored values leaves the control as it starts.
  EXPECT_EQ(Texts(Saved(host.Find(1745))), Texts(defaults));
}

TEST_F(TemplatePropertiesTest, ValuesTheGraphCannotTakeKeepItsOwn) {
  const PropertyBag defaults = Defaults(kiv::graph::kGraphClsid);
  auto dialog = Build(Placeholder("graph1744", 1744, kiv::graph::kGraphClsid,
                                  Property("Xmin", "string", "low") + Property("GraphMode", "number", "7") +
                                      Property("Ymax", "string", "40") + Property("Unheard", "number", "3")));
  ASSERT_NE(dialog, nullptr);
  const auto saved = Texts(Saved(host.Find(1744)));
  const auto own = Texts(defaults);
  EXPECT_EQ(saved.at("Xmin"), own.at("Xmin"));
  EXPECT_EQ(saved.at("GraphMode"), own.at("GraphMode"));
  // A number written as text is the number.
  EXPECT_EQ(saved.at("Ymax"), Text(40.0));
  EXPECT_EQ(saved.count("Unheard"), 0u);
}

TEST_F(TemplatePropertiesTest, TheSerialPortStartsWithTheTemplatesSettings) {
  const PropertyBag defaults = Defaults(linkbox::kControlClsid);
  ASSERT_EQ(defaults.version, linkbox::kPropertySetVersion);
  auto dialog = Build(Placeholder("linkbox1843", 1843, linkbox::kControlClsid,
                                  Property("Baud", "number", "19200") + Property("Port", "string", "/dev/ttyUSB1") +
                                      Property("DataBits", "number", "7")) +
                      // A stored set of an older version is not taken.
                      Placeholder("linkbox1844", 1844, linkbox::kControlClsid,
                                  Property("propertyVersion", "number", "0") + Property("Baud", "number", "600")));
  ASSERT_NE(dialog, nullptr);
  const auto saved = Texts(Saved(host.Find(1843)));
  EXPECT_EQ(saved.at("Baud"), "int 19200");
  EXPECT_EQ(saved.at("Port"), "text /dev/ttyUSB1");
  EXPECT_EQ(saved.at("DataBits"), "int 7");
  EXPECT_EQ(saved.at("Parity"), Texts(defaults).at("Parity"));
  EXPECT_EQ(Texts(Saved(host.Find(1844))), Texts(defaults));
}

}  // namespace
}  // namespace kivtest
