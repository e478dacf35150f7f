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
#include <memory>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/device_commands.h"
#include "app/journal.h"
#include "app/kiv_view.h"
#include "cards/device_sheets.h"
#include "core/comm_obj.h"
#include "framework/dialog_template.h"
#include "tests/app/live/template_download_fixture.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/velmor_device.h"

namespace kivtest {

class SimAppTest : public TemplateDownloadTest {
 protected:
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
    return StartWithTemplates();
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

  // The live journal of the technician ("Tech"), started now.
  CChangeJournal* OpenJournal() {
    app->settings.userName = "Tech";
    app->settings.journal = 1;
    app->OpenLiveJournal();
    CChangeJournal* journal = app->GetJournal(false);
    EXPECT_TRUE(journal != nullptr && journal->IsEnabled());
    return journal;
  }

  // The card of the class on the document's sheet, turned to; nullptr when the sheet has none.
  CTabCard* TurnToCard(CKivDoc* document, const char* className) {
    auto* sheet = dynamic_cast<CDeviceSheetBase*>(SheetOf(document));
    CTabCard* card = sheet != nullptr ? sheet->Card(className) : nullptr;
    if (card == nullptr) return nullptr;
    sheet->ActivateCard(sheet->GetPageIndex(card));
    Run(5);
    return card;
  }

  // Compare To > Window from a document's window with the ONLINE window open beside it: the
  // one other window the Select Window dialog offers is selected; OK.
  void CompareWithOnlineWindow(CKivDoc& document) {
    script->steps.push_back([](QDialog& shown) {
      auto* select = dynamic_cast<CSelectWindowDialog*>(&shown);
      ASSERT_NE(select, nullptr) << "not the Select Window dialog";
      select->OnOK();
    });
    if (!document.OnCommand(CKivDoc::kCmdCompareWindow)) ADD_FAILURE() << "Compare To > Window refused";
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
