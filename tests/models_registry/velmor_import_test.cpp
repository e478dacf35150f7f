// A Velmor prepared offline, exported by the program's Export command and imported by
// "into a new device...": the new document holds what the exported one held, its range
// too. The Velmor has two parameters named "Sensor Type" (the sensor class, 21, and the
// sensor name, 638); the file names parameters by their display names.

#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "core/dev_obj.h"
#include "tests/models_registry/models_app_fixture.h"

namespace kivtest {
namespace {

constexpr uint16_t kVelmor = 32010;

using VelmorImportTest = ModelsAppTest;

TEST_F(VelmorImportTest, OwnExportComesBackWholeIntoANewDocument) {
  auto document = std::make_unique<CKivDoc>(false);
  document->SetDevice(CKivDoc::NewDevice(kVelmor, &document->StatusSink(), 14, nullptr, false), kVelmor);
  CDevObj& source = *document->Device();
  // A Pt100 RTD ranged -50 to 150, set as a technician sets it on the cards.
  const std::pair<uint16_t, const char*> values[] = {
      {21, "rtd"}, {638, "RTDPT100D"}, {1, "-50"}, {9, "150"}, {13, "2"}, {98, "50 Hz"}, {96, "Enabled"}};
  for (const auto& [id, value] : values) {
    ASSERT_EQ(source.WriteParameterText(id, value, 0, 3), 0) << id;
    for (int i = 0; i < 3; ++i) source.Poll();
  }
  ASSERT_NE(device_window::Open(Area(), std::move(document)), nullptr);
  const std::string exported = import_export::BuildExportText(source, "Velmor");
  ASSERT_NE(exported.find("Sensor Type\tRTDPT100D\r\n"), std::string::npos) << exported;
  ASSERT_NE(exported.find("Lower Range Value\t-50.0\r\n"), std::string::npos) << exported;
  ASSERT_NE(exported.find("Upper Range Value\t150.0\r\n"), std::string::npos) << exported;

  ChooseFile("velmor.txt");
  Press(CExportDlg::kExport);
  file_commands::OnExport(*app);
  ASSERT_EQ(script->MessageTexts().back().toStdString(), "Export Completed.....");

  // Every row comes back: the import completes without a list (the read-only values come
  // back as the new document derives them from the sensor).
  ChooseFile("velmor.txt");
  Press(CImportDlg::kImport);
  file_commands::RunImport(*app, true);
  EXPECT_EQ(script->MessageTexts().back().toStdString(), "Import Completed.....");
  const std::vector<CKivDoc*> documents = device_window::Documents(Area());
  ASSERT_EQ(documents.size(), 2u);
  CKivDoc* imported = documents.back();
  ASSERT_EQ(imported->DeviceType(), kVelmor);
  EXPECT_EQ(import_export::BuildExportText(*imported->Device(), "Velmor"), exported);
  std::string sensor;
  EXPECT_EQ(imported->Device()->ReadParameterText(638, sensor, 0, 3), 0);
  EXPECT_EQ(sensor, "RTDPT100D");
}

// The maker template's sensor: its class (21), its name (638), the input gain (644) and the
// sensor configuration (682) go into the file and come back together, so that the new
// document's download sends the sensor request with them (a document without the class
// leaves that request out, and the meter keeps its own sensor). Only the template's blank
// tag, which the file leaves out, is listed.
TEST_F(VelmorImportTest, TheSensorComesBackWithItsClassGainAndConfiguration) {
  CKivDoc* source = device_window::OpenFile(Area(), std::string(KIV_PROGRAM_DIR) + "data/Templates/Velmor.MDT");
  ASSERT_NE(source, nullptr);
  const std::string exported = import_export::DocumentExportText(*source);
  CKivDoc imported(false);
  ASSERT_EQ(imported.CreateDevice(nullptr, "Velmor"), kVelmor);
  const import_export::DocumentImport result = import_export::ImportIntoDocument(imported, exported, true);
  ASSERT_FALSE(result.refused);
  std::vector<std::string> listed;
  for (const auto& row : result.result.notImported) listed.push_back(import_export::ListText(row));
  EXPECT_EQ(listed, std::vector<std::string>{EmptyTextNotInFile("Tag ID")});
  for (uint16_t id : {21, 638, 644, 682}) {
    std::string original;
    std::string text;
    ASSERT_EQ(source->Device()->ReadParameterText(id, original, 0, 3), 0) << id;
    ASSERT_EQ(imported.Device()->ReadParameterText(id, text, 0, 3), 0) << id;
    EXPECT_EQ(text, original) << id;
    EXPECT_NE(text, "?????") << id;
  }
}

// The template's export with its rows edited, imported into a new Velmor: the rows the
// review lists, as the list shows them.
class VelmorFileTest : public ModelsAppTest {
 protected:
  std::string TemplateExport() {
    CKivDoc* source = device_window::OpenFile(Area(), std::string(KIV_PROGRAM_DIR) + "data/Templates/Velmor.MDT");
    EXPECT_NE(source, nullptr);
    return source == nullptr ? std::string() : import_export::DocumentExportText(*source);
  }
  std::vector<std::string> Imported(const std::string& file) {
    imported = std::make_unique<CKivDoc>(false);
    EXPECT_EQ(imported->CreateDevice(nullptr, "Velmor"), kVelmor);
    const import_export::DocumentImport done = import_export::ImportIntoDocument(*imported, file, true);
    EXPECT_FALSE(done.refused);
    completion = import_export::CompletionText(done.result);
    std::vector<std::string> listed;
    for (const auto& row : done.result.notImported) listed.push_back(import_export::ListText(row));
    return listed;
  }
  std::string Text(uint16_t id) {
    std::string text;
    imported->Device()->ReadParameterText(id, text, 0, 3);
    return text;
  }
  static void Erase(std::string& file, const std::string& row) {
    const size_t at = file.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    file.erase(at, row.size());
  }

  std::unique_ptr<CKivDoc> imported;
  std::string completion;
};

// The two "Sensor Type" rows the other way round (the sensor name first, then its class):
// each row goes to the parameter whose choices hold its value, and the sensor comes back
// with its range, nothing listed but the blank tag. By the file's order alone, the class would be asked to
// take "RTDPT100D" and the name "rtd" (a custom sensor of that name, its limits unknown).
TEST_F(VelmorFileTest, TheTwoSensorRowsComeBackInEitherOrder) {
  std::string file = TemplateExport();
  Erase(file, "Sensor Type\trtd\r\n");
  const size_t name = file.find("Sensor Type\tRTDPT100D\r\n");
  ASSERT_NE(name, std::string::npos);
  file.insert(name + std::string("Sensor Type\tRTDPT100D\r\n").size(), "Sensor Type\trtd\r\n");
  EXPECT_EQ(Imported(file), std::vector<std::string>{EmptyTextNotInFile("Tag ID")});
  EXPECT_EQ(Text(21), "rtd");
  EXPECT_EQ(Text(638), "RTDPT100D");
  EXPECT_EQ(Text(1), "0.0");
  EXPECT_EQ(Text(9), "200.0");
  EXPECT_EQ(Text(26), "850.0");
}

// A file of the earlier program, without the sensor class (21), the input gain (644) and
// the sensor configuration (682), through File > Import to > New Device: it still imports,
// and the review lists the three under their own heading, with what the new document holds
// for them (its starting values), after the blank tag, and says so above the list; the end
// message counts them.
TEST_F(VelmorFileTest, AnOlderExportListsTheSensorValuesItDoesNotGive) {
  std::string file = TemplateExport();
  Erase(file, "Sensor Type\trtd\r\n");
  Erase(file, "Input Gain\t16\r\n");
  Erase(file, "Velmor Sensor Configuration\tstandard\r\n");
  std::ofstream(root / "older.txt", std::ios::binary) << file;
  ChooseFile("older.txt");
  std::vector<std::string> listed;
  QString prompt;
  script->steps.push_back([&](QDialog& dialog) {
    auto& review = static_cast<CImportDlg&>(dialog);
    review.OnButton(CImportDlg::kImport);
    listed = review.ListRows(CImportDlg::kList);
    if (auto* label = review.Control<QLabel>(CImportDlg::kPrompt)) prompt = label->text();
    review.OnButton(dlg::kIdCancel);
  });
  file_commands::RunImport(*app, true);
  const std::string unknown = "   (the file has no row for it, and the document does not know it)";
  EXPECT_EQ(listed, (std::vector<std::string>{
                        EmptyTextNotInFile("Tag ID"), "Not in File ->Sensor Type (sensor class)\t" + unknown,
                        "Not in File ->Input Gain\t   (the file has no row for it: the document holds 0)",
                        "Not in File ->Velmor Sensor Configuration\t" + unknown}));
  EXPECT_EQ(prompt.toStdString(),
            "The values listed below were not imported as the file gives them, or the file has no row for them. Press "
            "Cancel after reviewing them.");
  EXPECT_EQ(script->MessageTexts().back().toStdString(),
            "Import Completed. The file has no row for 4 of the document's values: the review listed each with what the "
            "document holds.");
  const std::vector<CKivDoc*> documents = device_window::Documents(Area());
  ASSERT_FALSE(documents.empty());
  std::string sensor;
  EXPECT_EQ(documents.back()->Device()->ReadParameterText(638, sensor, 0, 3), 0);
  EXPECT_EQ(sensor, "RTDPT100D");
}

// A file without the sensor's own row (the sensor name, 638), its input gain, the Velmor
// type and the sensor configuration, the sensor class kept: the new document holds no
// sensor, so the range the file gives finds no limits. The review lists the range rows with
// the value their limits follow, by the name messages give it, and under "Not in File" the
// sensor name too (the new document holds an empty text for it, which the lack of its row
// does not say the exported one was).
TEST_F(VelmorFileTest, AFileWithoutTheSensorNameListsItAndTheRangeThatWaitsOnIt) {
  std::string file = TemplateExport();
  Erase(file, "Sensor Type\tRTDPT100D\r\n");
  Erase(file, "Input Gain\t16\r\n");
  Erase(file, "Velmor Type\tType R\r\n");
  Erase(file, "Velmor Sensor Configuration\tstandard\r\n");
  const std::string waits = "   (its limits follow Sensor Type (sensor name), which the file does not give)";
  const std::string readOnly = "   (read only: the document holds ?????" ")";
  const std::string unknown = "   (the file has no row for it, and the document does not know it)";
  EXPECT_EQ(Imported(file), (std::vector<std::string>{
                                "Not Imported ->Lower Range Value\t0.0" + waits,
                                "Read Only ->Span\t200.0" + readOnly,
                                "Not Imported ->Upper Range Value\t200.0" + waits,
                                "Read Only ->Upper Range Limit\t850.0" + readOnly,
                                "Read Only ->Lower Range Limit\t-200.0" + readOnly,
                                EmptyTextNotInFile("Tag ID"),
                                EmptyTextNotInFile("Sensor Type (sensor name)"),
                                "Not in File ->Input Gain\t   (the file has no row for it: the document holds 0)",
                                "Not in File ->Velmor Type\t" + unknown,
                                "Not in File ->Velmor Sensor Configuration\t" + unknown,
                            }));
  EXPECT_EQ(Text(1), "?????");
  EXPECT_EQ(Text(9), "?????");
  // The end message counts the file's rows listed and, apart, the values it has no row for.
  const size_t rows = static_cast<size_t>(std::count(file.begin(), file.end(), '\n')) - 1;
  EXPECT_EQ(completion, "Import Completed. 5 of the file's " + std::to_string(rows) +
                            " values were not imported as the file gives them, and the file has no row for 5 of the "
                            "document's values: the review listed each with its reason.");
}

}  // namespace
}  // namespace kivtest
