#pragma once
// The program with its device models and no transmitter: what the document, import and
// export tests of the models share. The file dialogs are answered with files of the test
// folder; the documents a test leaves open are closed without their save questions.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <memory>
#include <string>

#include "app/import_export.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "models/registry/device_models.h"
#include "tests/app/app_fixture.h"

namespace kivtest {

// The review's row for a text of a new device that no row of the file gives (the export
// leaves out an empty text, and one the file cannot carry): the new document holds an
// empty text.
inline std::string EmptyTextNotInFile(const std::string& name) {
  return "Not in File ->" + name +
         "\t   (the file has no row for it: the document holds an empty text; an export leaves out an empty text and "
         "one the file cannot carry)";
}

class ModelsAppTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    app = Start();
    script = std::make_unique<kiv::MessageService::Script>();
  }
  void TearDown() override {
    script.reset();
    if (app) {
      for (CKivDoc* document : device_window::Documents(Area())) {
        document->SetModifiedFlag(false);
        device_window::Close(document);
      }
      app->ExitInstance();
    }
    app.reset();
    AppTest::TearDown();
  }
  QMdiArea* Area() const { return app->MainFrame()->MdiArea(); }

  // The file dialog answered with that file of the test folder.
  void ChooseFile(const std::string& name) {
    const std::string dir = root.string();
    script->steps.push_back([dir, name](QDialog& dialog) {
      auto& files = static_cast<QFileDialog&>(dialog);
      files.setDirectory(QString::fromStdString(dir));
      files.selectFile(QString::fromStdString(name));
      dialog.done(QDialog::Accepted);
    });
  }
  // The review dialog's button pressed.
  void Press(int button) {
    script->steps.push_back([=](QDialog& dialog) { static_cast<CImportExportDlg&>(dialog).OnButton(button); });
  }

  std::unique_ptr<TestApp> app;
  std::unique_ptr<kiv::MessageService::Script> script;
};

}  // namespace kivtest
