// The Velmor uploaded into the ONLINE window and saved to a file, as a technician does it
// (the simulated Velmor behind the direct interface, on the fake clock; message boxes and
// dialogs scripted):
// - a value the upload does not read (the Sensor Configuration, which only the user sets) is
//   saved as unknown, never as waiting for a read that no document can do;
// - the file opened and compared with the ONLINE window shows no difference: the output
//   calibration records, which the document cannot format, are compared as the values they
//   hold;
// - the same with a custom sensor and the file as another program writes it (the sensor name
//   "Custom" with 0 in the choice field that its text does not use, where this program's
//   files hold 255): the two show the same sensor, so no row is listed, as the download's
//   check asks nothing about it.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/file_commands.h"
#include "core/parameter.h"
#include "tests/app/live/sim_app_fixture.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/foreign_file.h"
#include "tests/support/saved_statuses.h"

namespace kivtest {
namespace {

constexpr uint16_t kSensorConfiguration = 682;
constexpr uint16_t kSensorName = 638;

class SavedUploadSimTest : public SimAppTest {
 protected:
  void SetUp() override {
    SimAppTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(StartWith(7));
    if (customSensor) SetVelmorCustomSensor(*image);
    online = Upload();
    ASSERT_NE(online, nullptr);
    path = folder.filePath("uploaded.kiv").toStdString();
    ASSERT_TRUE(online->OnSaveDocument(path)) << Shown();
  }

  // The saved file opened from File > Open: its window's document.
  CKivDoc* OpenSaved() {
    if (!file_commands::OpenDocumentFile(*app, path)) return nullptr;
    for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
      CKivDoc* document = device_window::DocumentOf(open);
      if (document != nullptr && !document->IsOnline()) return document;
    }
    return nullptr;
  }

  // The rows the compare window lists, "name: here / there"; none when no window opened.
  std::vector<std::string> ListedRows() const {
    std::vector<std::string> listed;
    for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
      if (CKivViewCompare* view = compare_window::ViewOf(open)) {
        CKivDocCompare* results = view->GetDocument();
        for (int i = 0; i < results->GetLineCount(); ++i) {
          const CCompareRow* row = results->GetRow(i);
          listed.push_back(results->GetLine(i) + ": " + row->hereText + " / " + row->thereText);
        }
      }
    }
    return listed;
  }

  // The transmitter set to a custom sensor before the upload.
  bool customSensor = false;
  QTemporaryDir folder;
  CKivDoc* online = nullptr;
  std::string path;
};

TEST_F(SavedUploadSimTest, AValueTheUploadDidNotReadIsSavedAsUnknown) {
  ASSERT_EQ(online->Device()->GetParameter(kSensorConfiguration)->GetStatusRaw(), PARM_UNREAD);
  const auto statuses = SavedStatusWords(path, *online->Device());
  ASSERT_FALSE(statuses.empty());
  bool found = false;
  for (const auto& [id, status] : statuses) {
    EXPECT_TRUE(status == PARM_UNAVAILABLE || status == PARM_UNKNOWN || status == PARM_VALID)
        << "parameter " << id << " saved as " << status;
    if (id == kSensorConfiguration) {
      EXPECT_EQ(status, PARM_UNKNOWN);
      found = true;
    }
  }
  EXPECT_TRUE(found);

  // Opened, the window shows it unknown.
  CKivDoc* saved = OpenSaved();
  ASSERT_NE(saved, nullptr) << Shown();
  std::string text;
  EXPECT_EQ(saved->Device()->ReadParameterText(kSensorConfiguration, text, 0, CTabCard::kCallerTag), 0);
  EXPECT_EQ(text, "?????");
}

TEST_F(SavedUploadSimTest, TheSavedFileComparedWithTheOnlineWindowShowsNoDifference) {
  CKivDoc* saved = OpenSaved();
  ASSERT_NE(saved, nullptr) << Shown();
  script->answers = {mb::kIdOk};
  CompareWithOnlineWindow(*saved);
  EXPECT_EQ(script->MessageTexts(), (std::vector<QString>{QStringLiteral("Compare found no differences.")}));
  const std::vector<std::string> listed = ListedRows();
  EXPECT_TRUE(listed.empty()) << ::testing::PrintToString(listed);
}

class ForeignCustomSensorSimTest : public SavedUploadSimTest {
 protected:
  void SetUp() override {
    customSensor = true;
    SavedUploadSimTest::SetUp();
  }
};

TEST_F(ForeignCustomSensorSimTest, AnotherProgramsCustomSensorComparedWithTheTransmittersShowsNoDifference) {
  std::string sensor;
  ASSERT_EQ(online->Device()->ReadParameterText(kSensorName, sensor, 0, CTabCard::kCallerTag), 0);
  ASSERT_EQ(sensor, "Custom");
  ASSERT_TRUE(RewriteFile(path, ForeignCustomSensorRecord)) << "no Custom sensor record in " << path;
  CKivDoc* saved = OpenSaved();
  ASSERT_NE(saved, nullptr) << Shown();
  // Stored otherwise than the transmitter's, shown alike.
  CParameter* inFile = saved->Device()->GetParameter(kSensorName);
  CParameter* inTransmitter = online->Device()->GetParameter(kSensorName);
  ASSERT_FALSE(inFile->IsEqual(*inTransmitter));
  ASSERT_EQ(saved->Device()->ReadParameterText(kSensorName, sensor, 0, CTabCard::kCallerTag), 0);
  ASSERT_EQ(sensor, "Custom");

  script->answers = {mb::kIdOk};
  CompareWithOnlineWindow(*saved);
  EXPECT_EQ(script->MessageTexts(), (std::vector<QString>{QStringLiteral("Compare found no differences.")}));
  const std::vector<std::string> listed = ListedRows();
  EXPECT_TRUE(listed.empty()) << ::testing::PrintToString(listed);
}

}  // namespace
}  // namespace kivtest
