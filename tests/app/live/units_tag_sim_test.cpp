// The Elvix Units Tag after Units Mode is set to Custom Units on the algorithm card, as a
// technician meets it: the simulated Elvix (the maker template's configuration, volume
// units, no tag ever written: its eight tag bytes are NULs) uploaded into the ONLINE window,
// Custom Units picked and accepted, the tag looked at on the card, the transmitter uploaded
// again, the window saved and the file opened. The card, the saved file and Compare show
// the same tag, with no NUL in it. Time is the fake clock; message boxes are scripted, the
// communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <string>

#include "app/file_commands.h"
#include "cards/flow_pages.h"
#include "core/dev_obj_compare.h"
#include "framework/dialog_template.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr uint16_t kUnitsTag = 134;
constexpr uint16_t kUnitsMode = 135;

class UnitsTagSimTest : public SimAppTest {
 protected:
  // The ONLINE window's algorithm card, turned to.
  CTabCard* AlgorithmCard(CKivDoc* online) { return TurnToCard(online, "CAlgorithmPage"); }
  static std::string Value(CKivDoc* document, uint16_t id) {
    std::string text;
    EXPECT_EQ(document->Device()->ReadParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id;
    return text;
  }
};

TEST_F(UnitsTagSimTest, AfterCustomUnitsTheTagShowsNoNulOnTheCardInTheFileAndInCompare) {
  ASSERT_TRUE(StartWith(3));
  for (unsigned at = 271; at <= 278; ++at) ASSERT_EQ(image->Byte(at), 0) << at;
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  CTabCard* card = AlgorithmCard(online);
  ASSERT_NE(card, nullptr);

  // Custom Units, picked and accepted (Yes to the question about changing the database).
  script->answers = {mb::kIdYes};
  auto* modes = kiv::DialogTemplate::Find<QComboBox>(card, CAlgorithmPage::kUnitsModeList);
  ASSERT_NE(modes, nullptr);
  const int custom = modes->findText(QStringLiteral("Custom Units"));
  ASSERT_GE(custom, 0);
  modes->setCurrentIndex(custom);
  emit modes->activated(custom);
  dynamic_cast<CTabSheet*>(SheetOf(online))->OnAccept();

  for (int i = 0; i < 20 && Value(online, kUnitsMode) != "Custom Units"; ++i) Run(10);
  Run(20);
  ASSERT_EQ(Value(online, kUnitsMode), "Custom Units") << Shown();
  EXPECT_EQ(image->Byte(257) & 0x03, 2) << "the transmitter was not written";

  // The tag the transmitter holds is no text at all: the card shows it empty.
  EXPECT_EQ(Value(online, kUnitsTag), "");
  EXPECT_EQ(ControlText(card, CAlgorithmPage::kUnitsTagEdit), "");

  // Uploaded again, the same.
  script->answers = {mb::kIdYes, mb::kIdOk};
  script->steps.push_back(DriveStep());
  app->OnCommand(device_commands::kCmdUpload);
  Run(10);
  ASSERT_EQ(device_window::FindOnlineDoc(app->MainFrame()->MdiArea()), online) << Shown();
  ASSERT_EQ(Value(online, kUnitsMode), "Custom Units");
  EXPECT_EQ(Value(online, kUnitsTag), "");
  card = AlgorithmCard(online);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(ControlText(card, CAlgorithmPage::kUnitsTagEdit), "");

  // Saved and opened: the file holds the tag the card showed, and Compare lists nothing of
  // it.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("custom.kiv").toStdString();
  ASSERT_TRUE(online->OnSaveDocument(path));
  ASSERT_TRUE(file_commands::OpenDocumentFile(*app, path)) << Shown();
  CKivDoc* saved = nullptr;
  for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
    CKivDoc* document = device_window::DocumentOf(open);
    if (document != nullptr && !document->IsOnline()) saved = document;
  }
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Value(saved, kUnitsTag), "");
  std::vector<uint16_t> ids;
  std::vector<std::unique_ptr<CCompareRow>> rows;
  saved->Device()->BuildCompareRows(*online->Device(), ids, rows);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kUnitsTag), 0);
}

}  // namespace
}  // namespace kivtest
