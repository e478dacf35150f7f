// The Export and Import review dialogs: each one's own Help button opens the same help
// page as the dialog's help command.

#include "app/import_export.h"
#include "tests/app/dialogs/dialog_fixture.h"

namespace kivtest {
namespace {

TEST_F(DialogTest, ReviewDialogsOpenTheirHelpFromTheirOwnHelpButton) {
  auto app = StartDialogApp();
  const std::string path = (root / "review.txt").string();
  auto expectHelp = [this](CImportExportDlg& dialog, int helpButton) {
    urls.clear();
    dialog.EnsureInitialized();
    Press(dialog, helpButton);
    ASSERT_EQ(urls.size(), 1u);
    dialog.OnHelp();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], urls[1]);
  };
  CExportDlg exportDialog(path);
  expectHelp(exportDialog, CExportDlg::kHelp);
  CImportDlg importDialog(path, true);
  expectHelp(importDialog, CImportDlg::kHelp);
}

}  // namespace
}  // namespace kivtest
