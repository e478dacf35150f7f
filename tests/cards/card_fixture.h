#pragma once
// What the card tests share: a started application whose message boxes are scripted, a
// device view on a document that holds an Arvo transmitter (offline), the device sheets
// installed, and stand-in cards for the card classes other modules add.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/kiv_doc.h"
#include "framework/text_codec.h"
#include "app/kiv_view.h"
#include "framework/message_service.h"
#include "cards/device_info_page.h"
#include "cards/device_sheets.h"
#include "cards/general_page.h"
#include "cards/tab_card.h"
#include "cards/tab_sheet.h"
#include "core/dev_obj.h"
#include "core/dev_obj_operation.h"
#include "core/parameter.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "tests/app/app_fixture.h"

namespace kivtest {

// A card with no bindings of its own, standing for a card class of another module.
class StandInCard : public CTabCard {
 public:
  StandInCard(CKivView* view, uint32_t helpId, uint32_t captionId, bool calibration, std::string name)
      : CTabCard(109, helpId, captionId, view), calibration_(calibration), name_(std::move(name)) {}
  bool IsCalibrationCard() const override { return calibration_; }
  const std::string& Name() const { return name_; }
  std::vector<std::pair<uint16_t, uint16_t>> notices;
  int reads = 0;
  void OnParamNotify(uint16_t id, uint16_t status) override {
    notices.emplace_back(id, status);
    CTabCard::OnParamNotify(id, status);
  }
  void ReadAll() override {
    ++reads;
    CTabCard::ReadAll();
  }

 private:
  bool calibration_;
  std::string name_;
};

// Every card class name of the sheet tables that this module does not build.
inline const std::vector<std::string>& StandInNames() {
  static const std::vector<std::string> names = {
      "CArvoConfigurePage", "CLocalMeterPage", "CDisplayPage", "CCalibrationPage", "COutputCalibrationPage",
      "CDetailStatusPage", "CTamrelConfigurePage", "CTamrelConfigPage", "CVelmorGeneralPage",
      "CVelmorConfigurePage", "CVelmorInCal", "CVelmorOutCal", "CElvixConfigure1Page", "CElvixConfigure2Page",
      "CElvixConfigure3Page", "CElvixConfigure4Page", "CAlgorithmPage", "CDynamicPage", "CSetupPage",
      "CElvixCalibration1Page", "CElvixCalibration2Page", "CElvixCalibration3Page", "CElvixCalibration4Page",
      "CElvixOutputCalibration1Page", "CElvixOutputCalibration2Page", "CElvixOutputCalibration3Page",
      "CElvixOutputCalibration4Page", "CFenwaConfigurePage", "CGarroxConfigurePage", "CFenwaRangeDetectPage",
      "CGarroxRangeDetectPage", "CPulseConfigPage", "CGarroxPulseConfigPage", "CFenwaDidoAlarmPage",
      "CGarroxDidoAlarmPage", "CFenwaDigCheckPage", "CGarroxDigCheckPage", "CFenwaTotalPage", "CGarroxTotalPage",
      "CFenwaCurCalPage", "CGarroxCurCalPage", "CFenwaInputCalPage", "CGarroxInputCalPage", "CFenwaSpecFuncPage",
      "CGarroxSpecFuncPage", "CFenwaOutputCalibrationPage", "CGenericPage"};
  return names;
}

// The writes an offline card's OK starts, in the order started. OK completes an offline
// document's writes at once, so none is left pending to be looked at afterwards; but the
// device object reports the newest write first and still holds every other one then.
// Watch() puts this sink between the device object and the sink it had (its document);
// the first write notice after it keeps the writes the device object holds, oldest first.
class OkWriteWatch : public CStatusSink {
 public:
  struct Write {
    uint16_t id;
    uint16_t modeWord;
    bool operator==(const Write&) const = default;
  };
  void Watch(CDevObj& device) {
    if (device.GetStatusSink() != this) {
      next_ = device.GetStatusSink();
      device.SetStatusSink(this);
    }
    device_ = &device;
    writes.clear();
    armed_ = true;
  }
  void Notify(uint16_t parameterId, uint16_t status, uint16_t callerTag) override {
    if (armed_ && (status & op_status::kWrite) != 0) {
      armed_ = false;
      for (const CDevObjOperation* operation : device_->PendingOperations()) {
        if (operation->kind != CDevObjOperation::kWrite) continue;
        writes.insert(writes.begin(), {operation->id, operation->modeWord});
      }
    }
    if (next_ != nullptr) next_->Notify(parameterId, status, callerTag);
  }
  std::vector<uint16_t> Ids() const {
    std::vector<uint16_t> ids;
    for (const Write& write : writes) ids.push_back(write.id);
    return ids;
  }
  // The writes the device object held at the first write notice after Watch().
  std::vector<Write> writes;

 private:
  CDevObj* device_ = nullptr;
  CStatusSink* next_ = nullptr;
  bool armed_ = false;
};

// A sheet that adds the cards of those class names, as a device sheet would, with no help
// ids or captions of its own: the cards take theirs from their registration.
class ByNameSheet : public CDeviceSheetBase {
 public:
  static std::vector<CardSlotSpec> Table(const std::vector<const char*>& names) {
    std::vector<CardSlotSpec> table;
    for (const char* name : names) table.push_back({name, 0, 0, CardGroup::kNone, false, false, 0});
    return table;
  }
  ByNameSheet(uint16_t type, CKivView* view, bool online, const std::vector<const char*>& names)
      : CDeviceSheetBase(type, view, 0, online, Table(names), 0, {}) {
    AddCards();
  }
};

class CardTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app = Start();
    ASSERT_TRUE(app);
    script = std::make_unique<kiv::MessageService::Script>();
    cards::InstallDeviceSheets();
  }

  void TearDown() override {
    for (const std::string& name : StandInNames()) cards::RegisterCardFactory(name, nullptr);
    CTabCard::SetHelpSink(nullptr);
    view.reset();
    script.reset();
    if (app) app->ExitInstance();
    app.reset();
    CKivView::SetSheetFactory(nullptr);
    AppTest::TearDown();
  }

  // Enters a stand-in for every card class of the tables that this module lacks.
  static void RegisterStandIns() {
    for (const std::string& name : StandInNames()) {
      const bool calibration = name.find("Cal") != std::string::npos || name == "CFenwaDigCheckPage" ||
                               name == "CGarroxDigCheckPage" || name == "CFenwaTotalPage" ||
                               name == "CGarroxTotalPage";
      cards::RegisterCardFactory(name, [name, calibration](CKivView* v, uint32_t help, uint32_t caption) {
        auto card = std::make_unique<StandInCard>(v, help, caption, calibration, name);
        card->setObjectName(QString::fromStdString(name));
        return std::unique_ptr<CTabCard>(std::move(card));
      });
    }
  }

  // A view on an offline (or online-flagged) document of an Arvo device with that tag,
  // and its sheet of device type `type`.
  CTabSheet* OpenSheet(uint16_t type = 32004, bool online = false, const std::string& tag = "PT-101") {
    auto device = std::make_unique<CDevObjArvo>();
    if (!tag.empty()) {
      EXPECT_EQ(device->GetParameter(0)->SetValueTextEx(tag, 3), 0);
    }
    for (int i = 0; i < 3; ++i) device->Poll();
    auto* document = new CKivDoc(online);
    document->SetDevice(std::move(device), type);
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(type, online)) return nullptr;
    return Sheet();
  }

  CTabSheet* Sheet() const { return view ? dynamic_cast<CTabSheet*>(view->Sheet()) : nullptr; }
  CDeviceSheetBase* DeviceSheet() const { return dynamic_cast<CDeviceSheetBase*>(Sheet()); }
  CKivDoc* Document() const { return view ? view->GetDocument() : nullptr; }
  CDevObj* Device() const { return Document() ? Document()->Device() : nullptr; }

  // Polls the device until its pending operations are reported (offline writes finish
  // on the next poll).
  void Poll(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) Document()->PollDevice();
  }

  std::vector<std::string> PageNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Sheet()->GetPageCount(); ++i) {
      CTabCard* card = Sheet()->GetPage(i);
      if (auto* standIn = dynamic_cast<StandInCard*>(card)) {
        names.push_back(standIn->Name());
      } else {
        names.push_back(card->metaObject()->className());
      }
    }
    return names;
  }

  // Types the text over the whole text of the card's edit control, as from the keyboard.
  static void Type(CTabCard* card, unsigned id, const QString& text) {
    auto* edit = card->Control<QLineEdit>(static_cast<int>(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  std::string Text(unsigned id) const { return app->LoadString(id); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const QString& text : script->MessageTexts()) texts.push_back(text.toStdString());
    return texts;
  }

  std::unique_ptr<TestApp> app;
  std::unique_ptr<kiv::MessageService::Script> script;
  std::unique_ptr<CKivView> view;
};

}  // namespace kivtest
