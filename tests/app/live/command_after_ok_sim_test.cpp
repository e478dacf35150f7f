// The commands that read a file's values, used right after OK on its Configure card while
// the ONLINE window's status reads hold the polls back (see ok_beside_online_fixture.h):
// Export writes, Print Preview shows, Compare lists and Download sends what OK accepted,
// not the values from before it.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/import_export.h"
#include "core/dev_obj_compare.h"
#include "tests/app/recording_device.h"
#include "tests/app/live/ok_beside_online_fixture.h"

namespace kivtest {
namespace {

class CommandAfterOkSimTest;
// Runs the command; the value texts it used for the upper range value and the damping.
using Command = std::function<std::vector<std::string>(CommandAfterOkSimTest&)>;
struct CommandCase {
  const char* name;
  Command run;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandAfterOkSimTest : public OkBesideOnlineTest, public ::testing::WithParamInterface<CommandCase> {
 public:
  std::vector<std::string> Export() {
    app->MainFrame()->MdiArea()->setActiveSubWindow(savedFrame);
    const QString target = folder.filePath("values.txt");
    ChooseFile(target);
    script->steps.push_back([](QDialog& dialog) { static_cast<CExportDlg&>(dialog).OnButton(CExportDlg::kExport); });
    file_commands::OnExport(*app);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Export Completed....."}) << Shown();
    const std::string text = ReadFile(target.toStdString());
    std::vector<std::string> used;
    for (uint16_t id : {kUpperRange, kDamping}) {
      const std::string start = "\n" + NameOf(id) + "\t";
      const size_t at = text.find(start);
      used.push_back(at == std::string::npos
                         ? "<not exported>"
                         : text.substr(at + start.size(), text.find('\r', at + start.size()) - at - start.size()));
    }
    return used;
  }

  std::vector<std::string> PrintPreview() {
    // The preview's pages, drawn again on a device that keeps their texts.
    RecordingDevice pages(5100, 6600, 600);
    script->steps.push_back([&pages](QDialog& dialog) {
      auto* preview = dialog.findChild<QPrintPreviewWidget*>();
      ASSERT_NE(preview, nullptr);
      preview->updatePreview();
      auto* graphics = preview->findChild<QGraphicsView*>();
      ASSERT_NE(graphics, nullptr);
      // Each page is drawn itself, not its cached picture of the screen.
      for (QGraphicsItem* item : graphics->scene()->items()) item->setCacheMode(QGraphicsItem::NoCache);
      QPainter painter(&pages);
      graphics->scene()->render(&painter);
      dialog.done(QDialog::Rejected);
    });
    EXPECT_TRUE(saved->GetDeviceView()->OnCommand(CKivView::kCmdPrintPreview));
    std::vector<std::string> used;
    for (uint16_t id : {kUpperRange, kDamping}) {
      const RecordingEngine::Text* name = pages.Find(QString::fromStdString(NameOf(id)));
      std::string value = "<not printed>";
      if (name != nullptr) {
        // The row: the name, then the value and its units.
        const std::vector<QString> row = pages.TextsOfLine(name->at.y());
        if (row.size() >= 2) value = row[1].section(QLatin1Char(' '), 0, 0).toStdString();
      }
      used.push_back(value);
    }
    return used;
  }

  // Compare To > Window from the file's window, or from the ONLINE window with the file's
  // window chosen.
  std::vector<std::string> CompareWindow(bool fromFile) {
    CompareWithOnlineWindow(fromFile ? *saved : *online);
    return ComparedValues(fromFile);
  }

  // Compare To > File from the file's window, with the file as saved before OK.
  std::vector<std::string> CompareFile() {
    ChooseFile(QString::fromStdString(path));
    EXPECT_TRUE(saved->OnCommand(CKivDoc::kCmdCompareFile));
    return ComparedValues(true);
  }

  // Download from the file's window, with or without the check of the meter before it;
  // the meter as its ONLINE window reads it afterwards. Without the check the dialog copies
  // the file's values as it opens; with it, after the check's upload.
  std::vector<std::string> Download(bool check) {
    app->settings.downloadConfirm = check ? 1 : 0;
    app->MainFrame()->MdiArea()->setActiveSubWindow(savedFrame);
    script->answers = {mb::kIdYes, mb::kIdOk, mb::kIdOk, mb::kIdOk};
    for (int i = 0; i < 3; ++i) script->steps.push_back(DriveStep());
    EXPECT_TRUE(saved->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
    Run(40);
    CKivDoc* refreshed = OnlineDocument();
    if (refreshed == nullptr || refreshed->Device() == nullptr) return {"<no ONLINE window>" + Shown()};
    std::vector<std::string> used;
    for (uint16_t id : {kUpperRange, kDamping}) {
      std::string value;
      if (refreshed->Device()->ReadParameterText(id, value, 0, CTabCard::kCallerTag) != 0) value = "<no value>";
      used.push_back(value);
    }
    return used;
  }

 private:
  // The next file dialog chooses the file.
  void ChooseFile(const QString& file) {
    script->steps.push_back([file](QDialog& dialog) {
      static_cast<QFileDialog&>(dialog).selectFile(file);
      dialog.done(QDialog::Accepted);
    });
  }

  // The file's side of the compare window's rows of the two values.
  std::vector<std::string> ComparedValues(bool fileFirst) {
    const CKivDocCompare* results = nullptr;
    for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
      if (CKivViewCompare* view = compare_window::ViewOf(open)) results = view->GetDocument();
    }
    if (results == nullptr) return {"<no compare window>" + Shown()};
    std::vector<std::string> used;
    for (uint16_t id : {kUpperRange, kDamping}) {
      std::string value = "<not listed>";
      for (int i = 0; i < results->GetLineCount(); ++i) {
        if (results->GetLine(i) == NameOf(id)) {
          value = fileFirst ? results->GetRow(i)->hereText : results->GetRow(i)->thereText;
        }
      }
      used.push_back(value);
    }
    return used;
  }
};

TEST_P(CommandAfterOkSimTest, TheCommandUsesWhatOkAccepted) {
  ASSERT_NE(AcceptNewValuesWhileTheQuietTimeHolds(), nullptr);
  EXPECT_EQ(GetParam().run(*this), (std::vector<std::string>{kNewUpperRange, kNewDamping}));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandAfterOkSimTest,
    ::testing::Values(CommandCase{"Export", &CommandAfterOkSimTest::Export},
                      CommandCase{"PrintPreview", &CommandAfterOkSimTest::PrintPreview},
                      CommandCase{"CompareToWindow", [](CommandAfterOkSimTest& t) { return t.CompareWindow(true); }},
                      CommandCase{"CompareFromOnlineWindow",
                                  [](CommandAfterOkSimTest& t) { return t.CompareWindow(false); }},
                      CommandCase{"CompareToFile", &CommandAfterOkSimTest::CompareFile},
                      CommandCase{"Download", [](CommandAfterOkSimTest& t) { return t.Download(true); }},
                      CommandCase{"DownloadWithoutCheck", [](CommandAfterOkSimTest& t) { return t.Download(false); }}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
