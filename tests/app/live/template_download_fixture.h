#pragma once
// What the tests that download a maker template into a simulated transmitter share: the
// device models registered, the application restarted on the simulator's terminal with the
// build's program folder (so the data folders get the shipped maker templates, as on a new
// machine), the template opened from the template folder as a document, the main timer's
// ticks, and the messages and dialogs shown, for a failure's text. Every window is closed
// before the application goes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <string>

#include "app/device_commands.h"
#include "app/file_commands.h"
#include "app/kiv_view.h"
#include "models/registry/device_models.h"
#include "tests/cards/card_fixture.h"
#include "tests/cards/sim_online_fixture.h"

namespace kivtest {

class TemplateDownloadTest : public SimOnlineTest<CardTest> {
 protected:
  void SetUp() override {
    SimOnlineTest<CardTest>::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
  }
  void TearDown() override {
    if (CMainFrame* frame = app ? app->MainFrame() : nullptr) {
      for (QMdiSubWindow* open : frame->MdiArea()->subWindowList()) {
        device_window::Close(device_window::DocumentOf(open));
      }
    }
    QCoreApplication::processEvents();
    SimOnlineTest<CardTest>::TearDown();
  }

  // A first start whose program folder is the build's, with whatever the test has put on
  // the simulator's line; false when it did not start.
  bool StartWithTemplates() {
    if (!Machine().SetValue(MachineKey("Options"), "ProgramPath", RegValue::String(KIV_PROGRAM_DIR))) return false;
    if (!RestartOnSimulator()) return false;
    app->MainFrame()->resize(1200, 900);
    app->MainFrame()->show();
    // The direct interface takes requests a few ticks after it answered.
    for (int i = 0; i < 5; ++i) Tick();
    return true;
  }

  // The maker template of the type, opened from the template folder as a document.
  CKivDoc* OpenTemplate(const std::string& typeName) {
    const std::string path = app->OptionString("DefaultTemplate", "") + typeName + ".MDT";
    if (!file_commands::OpenDocumentFile(*app, path)) {
      ADD_FAILURE() << "cannot open " << path << Shown();
      return nullptr;
    }
    for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
      CKivDoc* document = device_window::DocumentOf(open);
      if (document != nullptr && !document->IsOnline()) return document;
    }
    return nullptr;
  }

  // Lets the windows poll and the link work for a while.
  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      MainTick();
      QCoreApplication::processEvents();
    }
  }

  std::string Shown() const {
    std::string shown;
    for (const QString& text : script->MessageTexts()) shown += " [" + text.toStdString() + "]";
    for (const QString& title : script->dialogs) shown += " dialog " + title.toStdString();
    return shown;
  }
};

}  // namespace kivtest
