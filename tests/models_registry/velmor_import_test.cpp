// A Velmor prepared offline, exported by the program's Export command and imported by
// "into a new device...": the new document holds what the exported one held, its range
// too. The Velmor has two parameters named "Sensor Type" (the sensor class, 21, and the
// sensor name, 638); the file names parameters by their display names.

#include <gtest/gtest.h>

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
// leaves that request out, and the meter keeps its own sensor).
TEST_F(VelmorImportTest, TheSensorComesBackWithItsClassGainAndConfiguration) {
  CKivDoc* source = device_window::OpenFile(Area(), std::string(KIV_PROGRAM_DIR) + "data/Templates/Velmor.MDT");
  ASSERT_NE(source, nullptr);
  const std::string exported = import_export::DocumentExportText(*source);
  CKivDoc imported(false);
  ASSERT_EQ(imported.CreateDevice(nullptr, "Velmor"), kVelmor);
  const import_export::DocumentImport result = import_export::ImportIntoDocument(imported, exported, true);
  ASSERT_FALSE(result.refused);
  EXPECT_TRUE(result.result.notImported.empty()) << import_export::ListText(result.result.notImported.front());
  for (uint16_t id : {21, 638, 644, 682}) {
    std::string original;
    std::string text;
    ASSERT_EQ(source->Device()->ReadParameterText(id, original, 0, 3), 0) << id;
    ASSERT_EQ(imported.Device()->ReadParameterText(id, text, 0, 3), 0) << id;
    EXPECT_EQ(text, original) << id;
    EXPECT_NE(text, "?????") << id;
  }
}

}  // namespace
}  // namespace kivtest
