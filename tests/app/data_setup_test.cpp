// The first start on a new machine: the program's own data folders are created, so the
// live journal opens without a message; a folder the user chose is never created; the
// shipped data of the program folder fills the data folders that hold none of it yet.

#include "app/data_setup.h"
#include "app/journal.h"
#include "tests/app/app_fixture.h"

namespace kivtest {
namespace {

namespace fs = std::filesystem;

// An application whose message boxes are recorded and answered with OK.
class RecordingApp : public TestApp {
 public:
  std::vector<std::string> shown;
  int MessageBox(const std::string& text, unsigned, unsigned) override {
    shown.push_back(text);
    return mb::kIdOk;
  }
};

constexpr const char* kOwnedFolders[] = {"Device", "Element", "Fluid", "Material", "PipeSchedule", "Sensor",
                                         "Templates"};

class DataSetupTest : public AppTest {
 protected:
  fs::path DataFolder(const char* name) const { return root / "data" / "Corvane" / "Kivora" / name; }

  // Starts the program as its splash screen ends it: start-up, then the live journal.
  std::unique_ptr<RecordingApp> StartWithJournal() {
    auto app = std::make_unique<RecordingApp>();
    EXPECT_TRUE(app->InitInstance({"kiv", "-Embedding"}));
    app->OpenLiveJournal();
    return app;
  }
  void SetOption(const char* name, const std::string& value) {
    ASSERT_TRUE(Machine().SetValue(MachineKey("Options"), name, RegValue::String(value)));
  }
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST_F(DataSetupTest, FirstStartCreatesTheDataFoldersAndANewLiveJournalWithoutAMessage) {
  ASSERT_FALSE(fs::exists(root / "data"));
  auto app = StartWithJournal();
  for (const char* name : kOwnedFolders) EXPECT_TRUE(fs::is_directory(DataFolder(name))) << name;
  ASSERT_NE(app->GetJournal(), nullptr);
  EXPECT_TRUE(app->GetJournal()->IsEnabled());
  EXPECT_TRUE(app->shown.empty()) << app->shown.front();
  app->ExitInstance();
  EXPECT_EQ(ReadFile(DataFolder("Device").string() + "/JOURNAL.JRL"), std::string(2, '\0'));
  EXPECT_TRUE(app->shown.empty());
}

TEST_F(DataSetupTest, AFolderTheUserChoseIsNotCreatedAndStillReported) {
  const fs::path chosen = root / "elsewhere" / "devices";
  SetOption("DevicePath", chosen.string() + "/");
  auto app = StartWithJournal();
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_FALSE(fs::exists(root / "elsewhere"));
  ASSERT_EQ(app->shown.size(), 1u);
  EXPECT_EQ(app->shown[0], chosen.string() + "/JOURNAL.JRL\nCannot find change journal.\n"
                                             "Please verify that the correct path and file name are given.");
  // The program's own folders are there all the same.
  EXPECT_TRUE(fs::is_directory(DataFolder("Device")));
}

TEST_F(DataSetupTest, ShippedDataFillsOnlyTheFoldersThatHoldNoneOfItsKind) {
  const fs::path program = root / "program";
  Write(program / "data" / "Fluid" / "Water.txt", "shipped water");
  Write(program / "data" / "Element" / "Venturi.txt", "shipped venturi");
  Write(program / "data" / "Element" / "notes.doc", "not a table");
  Write(program / "data" / "Sensor" / "PT100.TXT", "shipped sensor");
  Write(program / "data" / "Templates" / "Elvix.MDT", "shipped template");
  SetOption("ProgramPath", program.string() + "/");
  // The user's fluid folder already holds a table (its extension in capitals); the element
  // folder holds only a file of another kind; the template folder a user template.
  Write(DataFolder("Fluid") / "Mine.TXT", "user fluid");
  Write(DataFolder("Element") / "readme.doc", "user notes");
  Write(DataFolder("Templates") / "Mine.UDT", "user template");

  auto app = StartWithJournal();
  EXPECT_FALSE(fs::exists(DataFolder("Fluid") / "Water.txt"));
  EXPECT_EQ(ReadFile((DataFolder("Fluid") / "Mine.TXT").string()), "user fluid");
  EXPECT_EQ(ReadFile((DataFolder("Element") / "Venturi.txt").string()), "shipped venturi");
  EXPECT_FALSE(fs::exists(DataFolder("Element") / "notes.doc"));
  EXPECT_EQ(ReadFile((DataFolder("Element") / "readme.doc").string()), "user notes");
  EXPECT_EQ(ReadFile((DataFolder("Sensor") / "PT100.TXT").string()), "shipped sensor");
  EXPECT_EQ(ReadFile((DataFolder("Templates") / "Elvix.MDT").string()), "shipped template");
  EXPECT_EQ(ReadFile((DataFolder("Templates") / "Mine.UDT").string()), "user template");
  EXPECT_TRUE(fs::is_empty(DataFolder("Material")));
  app->ExitInstance();

  // A table the user deleted from a folder that still holds others does not come back,
  // and an edited shipped table is kept as edited.
  fs::remove(DataFolder("Element") / "Venturi.txt");
  Write(DataFolder("Element") / "Orifice.txt", "user orifice");
  Write(DataFolder("Sensor") / "PT100.TXT", "edited by the user");
  app = StartWithJournal();
  EXPECT_FALSE(fs::exists(DataFolder("Element") / "Venturi.txt"));
  EXPECT_EQ(ReadFile((DataFolder("Sensor") / "PT100.TXT").string()), "edited by the user");
}

TEST(DataSetupFunctionsTest, OnlyFoldersUnderTheRootAreTouched) {
  char pattern[] = "/tmp/kiv_data_setup_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path base = pattern;
  const std::string root = (base / "root").string();
  data_setup::Folders folders = {root + "/Kiv/Device/", (base / "outside" / "Element/").string(),
                                 root + "/Kiv/Fluid/",  root + "/Kiv/Material/",
                                 root + "/Kiv/Pipe/",   root + "/Kiv/Sensor/",
                                 root + "-other/Templates/"};
  EXPECT_TRUE(data_setup::CreateOwnedFolders(folders, root));
  EXPECT_TRUE(fs::is_directory(root + "/Kiv/Device"));
  EXPECT_TRUE(fs::is_directory(root + "/Kiv/Sensor"));
  EXPECT_FALSE(fs::exists(base / "outside"));
  EXPECT_FALSE(fs::exists(root + "-other"));
  // Without a root (the per-user settings kind) nothing is created.
  fs::remove_all(root);
  EXPECT_TRUE(data_setup::CreateOwnedFolders(folders, ""));
  EXPECT_FALSE(fs::exists(root));
  // A folder that cannot be made (a file stands in its way) is reported.
  fs::create_directories(root + "/Kiv");
  std::ofstream(root + "/Kiv/Device") << "a file";
  EXPECT_FALSE(data_setup::CreateOwnedFolders(folders, root));

  EXPECT_EQ(data_setup::ShippedDataFolder("/usr/share/kiv/"), "/usr/share/kiv/data/");
  EXPECT_EQ(data_setup::ShippedDataFolder("/usr/share/kiv"), "/usr/share/kiv/data/");
  EXPECT_EQ(data_setup::ShippedDataFolder(""), "");
  fs::remove_all(base);
}

}  // namespace
}  // namespace kivtest
