#pragma once
// A saved FENWA 3000 upload opened as a file beside the meter's ONLINE window (the simulated
// meter behind the interface box in its analog mode, on the fake clock; message boxes
// scripted), and the file's Configure card given a new upper range value and damping with
// OK right after the ONLINE window's transmitter replied.
//
// An offline card's write is committed by the parameter's next write phase, at a poll of
// the document. The ONLINE window reads the meter's status every few seconds, and after
// each reply the link's quiet time holds back the polls of every device object, the file's
// too: what reads the file's values in that time meets the values from before OK unless the
// document's offline operations are completed first.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/main_frame.h"
#include "cards/tab_sheet.h"
#include "platform/clock.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {

class OkBesideOnlineTest : public SimAppTest {
 protected:
  static constexpr uint16_t kUpperRange = 9;
  static constexpr uint16_t kDamping = 13;
  static constexpr unsigned kUpperRangeEdit = 1053;
  static constexpr unsigned kSpanEdit = 1055;
  static constexpr unsigned kDampingEdit = 1054;
  // The analog box's quiet time after a reply, during which no device object polls.
  static constexpr uint32_t kAnalogQuietMs = 2200;
  // The values before OK (the meter's) and those OK accepts, as the device object gives them.
  static constexpr const char* kOldUpperRange = "63617.0";
  static constexpr const char* kOldDamping = "2.0";
  static constexpr const char* kNewUpperRange = "50000.0";
  static constexpr const char* kNewDamping = "5.0";

  void SetUp() override {
    SimAppTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(StartWith(4));
    online = Upload();
    ASSERT_NE(online, nullptr);
    path = folder.filePath("meter.kiv").toStdString();
    ASSERT_TRUE(online->OnSaveDocument(path)) << Shown();
    ASSERT_TRUE(file_commands::OpenDocumentFile(*app, path)) << Shown();
    for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
      CKivDoc* document = device_window::DocumentOf(open);
      if (document != nullptr && !document->IsOnline()) {
        saved = document;
        savedFrame = open;
      }
    }
    ASSERT_NE(saved, nullptr) << Shown();
  }

  // Runs the main timer until the ONLINE window's next reply from the meter arrives; false
  // when none came within a minute.
  bool RunUntilTheNextReply() {
    const uint32_t before = app->Link()->lastReceiveTick;
    for (int i = 0; i < 360; ++i) {
      Run(1);
      if (app->Link()->lastReceiveTick != before) return true;
    }
    return false;
  }

  // The file's Configure card takes the new upper range value and damping with OK (Yes to
  // the question) right after a reply of the meter; half a second later, the link's quiet
  // time still holds the polls back. The card, or nullptr after a failure.
  CTabCard* AcceptNewValuesWhileTheQuietTimeHolds() {
    CTabCard* card = TurnToCard(saved, "CFenwaConfigurePage");
    if (card == nullptr) {
      ADD_FAILURE() << "no Configure card";
      return nullptr;
    }
    EXPECT_EQ(ControlText(card, kUpperRangeEdit), kOldUpperRange);
    EXPECT_EQ(ControlText(card, kDampingEdit), kOldDamping);
    if (!RunUntilTheNextReply()) {
      ADD_FAILURE() << "the ONLINE window read nothing";
      return nullptr;
    }
    Type(card, kUpperRangeEdit, "50000");
    Type(card, kDampingEdit, "5");
    script->answers = {mb::kIdYes};
    dynamic_cast<CTabSheet&>(*SheetOf(saved)).OnAccept();
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "You're about to make changes to the database.\nAre you sure you want to do this?"});
    script->messages.clear();
    // Half a second: the user goes to the menu.
    Run(3);
    if (TicksSince(app->Link()->lastReceiveTick, TickCount()) >= kAnalogQuietMs) {
      ADD_FAILURE() << "the link's quiet time no longer holds the polls back";
      return nullptr;
    }
    return card;
  }

  // The value text of a parameter in the file as it is now.
  std::string FileValue(uint16_t id) const {
    CKivDoc read(false);
    std::string error;
    if (!read.LoadFile(path, &error)) return "<unreadable: " + error + ">";
    std::string text;
    if (read.Device()->ReadParameterText(id, text, 0, CTabCard::kCallerTag) != 0) return "<no value>";
    return text;
  }

  // The display name of a parameter of the file's device.
  std::string NameOf(uint16_t id) const {
    std::string name;
    saved->Device()->GetParameterName(id, name);
    return name;
  }

  QTemporaryDir folder;
  CKivDoc* online = nullptr;
  CKivDoc* saved = nullptr;
  QMdiSubWindow* savedFrame = nullptr;
  std::string path;
};

}  // namespace kivtest
