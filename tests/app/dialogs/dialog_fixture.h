#pragma once
// The application's fixture with a message script in force: every message box and modal
// dialog of a test is answered by the script, never by a real modal loop. Help requests
// are caught instead of opening pages on the desktop.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QUrl>
#include <string>
#include <vector>

#include "framework/generic_dialog.h"
#include "framework/help.h"
#include "framework/message_service.h"
#include "framework/dialog_template.h"
#include "tests/app/app_fixture.h"

namespace kivtest {

// An application that records when the live journal is opened and for whom; with realTip
// its start shows the Tip of the Day as the program does.
class DialogApp : public TestApp {
 public:
  std::vector<std::string> journalsOpened;
  bool realTip = false;
  void OpenLiveJournal() override { journalsOpened.push_back(settings.userName); }
  void CallShowTipAtStartup() { CKivApp::ShowTipAtStartup(); }

 protected:
  void ShowTipAtStartup() override {
    if (realTip) {
      CKivApp::ShowTipAtStartup();
    } else {
      TestApp::ShowTipAtStartup();
    }
  }
};

class DialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    previousOpener = kiv::help::SetUrlOpener([this](const QUrl& url) {
      urls.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    kiv::help::SetUrlOpener(previousOpener);
    AppTest::TearDown();
  }

  std::unique_ptr<DialogApp> StartDialogApp(QStringList arguments = {"kiv", "-Embedding"}) {
    auto app = std::make_unique<DialogApp>();
    EXPECT_TRUE(app->InitInstance(arguments));
    return app;
  }

  // Presses the button with that id of a dialog.
  static void Press(QWidget& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, id));
    ASSERT_NE(button, nullptr) << "button " << id;
    button->click();
  }
  static void Type(QWidget& dialog, int id, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(kiv::DialogTemplate::FindControl(&dialog, id));
    ASSERT_NE(edit, nullptr) << "edit " << id;
    edit->setText(text);
  }

  kiv::MessageService::Script script;
  std::vector<QUrl> urls;
  kiv::help::UrlOpener previousOpener;
};

}  // namespace kivtest
