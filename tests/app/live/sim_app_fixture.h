#pragma once
// The program with its device models on the simulator's terminal, used from its menus and
// windows as a technician uses it: a simulated transmitter of a kind behind the interface
// box (the Velmor, kind 7, behind the direct interface), Upload from the Device menu into
// the ONLINE window, documents opened from the maker templates, and the main timer and the
// communication dialogs run on the fake clock. Message boxes are scripted.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/device_commands.h"
#include "app/file_commands.h"
#include "app/kiv_view.h"
#include "core/comm_obj.h"
#include "framework/dialog_template.h"
#include "models/registry/device_models.h"
#include "tests/cards/card_fixture.h"
#include "tests/cards/sim_online_fixture.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/velmor_device.h"

namespace kivtest {

class SimAppTest : public SimOnlineTest<CardTest> {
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

  // The application on the simulator with a transmitter of the kind behind its interface
  // (7: the Velmor behind the direct interface; else behind the box; for kind 1 the
  // extended device type, 16 for the Brevalt).
  bool StartWith(int kind, uint8_t extendedType = 0) {
    image = std::make_unique<DeviceImage>(kind);
    if (extendedType != 0) image->SetExtendedType(extendedType);
    if (kind == 7) {
      velmor = std::make_unique<VelmorDevice>(*image);
      sim.SetResponder(velmor.get());
    } else {
      AttachBox([this, kind](InterfaceBox& b) { transmitter.Attach(kind, *image, b, &clock); });
    }
    // A first start whose program folder is the build's: the data folders get the shipped
    // sensor tables and maker templates, as on a new machine.
    if (!Machine().SetValue(MachineKey("Options"), "ProgramPath", RegValue::String(KIV_PROGRAM_DIR))) return false;
    if (!RestartOnSimulator()) return false;
    app->MainFrame()->resize(1200, 900);
    app->MainFrame()->show();
    // The direct interface takes requests a few ticks after it answered.
    for (int i = 0; i < 5; ++i) Tick();
    return true;
  }

  // Upload from the Device menu: the ONLINE window.
  CKivDoc* Upload() {
    script->answers = {mb::kIdOk};  // the loop question of the analog box
    script->steps.push_back(DriveStep());
    app->OnCommand(device_commands::kCmdUpload);
    CKivDoc* online = OnlineDocument();
    if (online == nullptr || SheetOf(online) == nullptr) {
      ADD_FAILURE() << "no online window:" << Shown();
      return nullptr;
    }
    script->messages.clear();
    script->dialogs.clear();
    return online;
  }

  CKivDoc* OnlineDocument() const { return device_window::FindOnlineDoc(app->MainFrame()->MdiArea()); }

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

  static CDeviceSheet* SheetOf(CKivDoc* document) {
    CKivView* view = document != nullptr ? document->GetDeviceView() : nullptr;
    return view != nullptr ? view->Sheet() : nullptr;
  }
  static std::string ControlText(QWidget* card, unsigned id) {
    if (auto* edit = kiv::DialogTemplate::Find<QLineEdit>(card, id)) return edit->text().toStdString();
    if (auto* label = kiv::DialogTemplate::Find<QLabel>(card, id)) return label->text().toStdString();
    if (auto* list = kiv::DialogTemplate::Find<QComboBox>(card, id)) return list->currentText().toStdString();
    return "(no control " + std::to_string(id) + ")";
  }
  // The messages and dialogs shown, for failure texts.
  std::string Shown() const {
    std::string shown;
    for (const QString& text : script->MessageTexts()) shown += " [" + text.toStdString() + "]";
    for (const QString& title : script->dialogs) shown += " dialog " + title.toStdString();
    return shown;
  }

  // A transmitter request behind the box that writes: its command byte ends in 1 (range
  // 11, damping 31, tag 41, block writes B1, store 91); every read ends in 0.
  static bool IsWriteRequest(const std::vector<uint8_t>& request) {
    return !request.empty() && (request[0] & 0x0F) == 0x01;
  }

  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<VelmorDevice> velmor;
  BoxTransmitter transmitter;
};

}  // namespace kivtest
