#pragma once
// The magnetic-flow cards on the real device classes (CDevObjFenwa, CDevObjFenwaSV):
// offline on a document whose device object holds values as a loaded file holds them, and
// online on the application's own link to the simulated interface box, with a meter
// behind it that keeps what it is written, after the identification and database
// sequence. Time is the fake clock; message boxes are scripted.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/flow_configure_page.h"
#include "cards/magflow_calibration_cards.h"
#include "cards/magflow_config_cards.h"
#include "cards/magflow_service_cards.h"
#include "core/parameter.h"
#include "models/magflow/magflow_device.h"
#include "tests/cards/card_fixture.h"
#include "tests/cards/sim_online_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"
#include "tests/support/magflow_document.h"

namespace kivtest {

using Bytes = std::vector<uint8_t>;

// The image bytes of a meter configured as a technician would find it: a 100 mm QCX
// detector with two dummies, volume flow in l/h, range 0 to 0.75 of the limit, second span
// 0.5, damping code 9 (2 s), DODO hardware, an open-collector pulse card with range and
// totalizer functions, pulse units code 15, weight 1.5, width code 3, dropout 5 %,
// excitation current 250 mA, flow display with cutoff 5 %, failsafe byte 01.
inline void ConfigureMeterImage(DeviceImage& image) {
  const char tag[] = "FT-204  ";
  for (unsigned i = 0; i < 8; ++i) image.SetByte(1 + i, static_cast<uint8_t>(tag[i]));
  const uint8_t bytes[][2] = {
      {9, 0x00},   {10, 0x00},  {11, 0x00},  {12, 0x40},  {13, 0xC0},  {14, 0x00},  {15, 0x09},
      {59, 0x22},  {60, 0x08},  {61, 0x40},  {62, 0x80},  {63, 0x00},  {115, 0x16}, {152, 0x48},
      {153, 0x21}, {154, 0x21}, {158, 0x0F}, {159, 0x41}, {160, 0xC0}, {161, 0x00}, {162, 0x03},
      {163, 0x05}, {174, 0x48}, {175, 0xFA}, {176, 0x00}, {179, 0x01}, {180, 0x12}, {181, 0x64},
      {182, 0xF6}, {183, 0x85}, {184, 0x01}, {188, 0x02},
  };
  for (const auto& b : bytes) image.SetByte(b[0], b[1]);
}

// The values of a document as a saved file holds them (set raw): dual range (URV 2 0.5),
// a QCX detector with two dummies, pulse units code 1 and user coefficient 1.25.
inline void FillDocumentValues(CDevObj& doc) {
  FillMagflowDocument(doc);
  SetRawChoice(doc, 482, 2);  // dual range: URV 2 available
  SetRawChoice(doc, 21, 2);   // QCX
  SetRawChoice(doc, 470, 2);  // two dummies
  SetRawNumber(doc, 473, 0.5);
  SetRawChoice(doc, 505, 1);
  SetRawNumber(doc, 522, 1.25);
}

class MagflowRealTest : public SimOnlineTest<CardTest> {
 protected:
  void SetUp() override {
    SimOnlineTest::SetUp();
    // Documents name their device class; loading one needs the class entered.
    RegisterMagflowDeviceClasses();
  }
  void TearDown() override {
    view.reset();
    if (app) app->ExitInstance();
    app.reset();
    SimOnlineTest::TearDown();
  }

  static uint16_t TypeOf(int kind) { return kind == 4 ? 32008 : 32009; }

  // --- Offline ----------------------------------------------------------------------------

  // An offline document of the model (kind 4 Fenwa, 5 Garrox) with the document values,
  // `prepare` changing them first, and its sheet.
  CTabSheet* OpenOffline(int kind, const std::function<void(CDevObj&)>& prepare = nullptr) {
    std::unique_ptr<CDevObj> device;
    if (kind == 4) {
      device = std::make_unique<CDevObjFenwa>();
    } else {
      device = std::make_unique<CDevObjFenwaSV>();
    }
    FillDocumentValues(*device);
    if (prepare) prepare(*device);
    for (int i = 0; i < 3; ++i) device->Poll();
    // Saved to a file and read back as the program opens a document.
    const std::string path = (root / "meter.kiv").string();
    {
      CKivDoc saved(false);
      saved.SetDevice(std::move(device), TypeOf(kind));
      if (!saved.OnSaveDocument(path)) {
        ADD_FAILURE() << "document not saved";
        return nullptr;
      }
    }
    auto* document = new CKivDoc(false);
    if (!document->OnOpenDocument(path) || document->Device() == nullptr) {
      ADD_FAILURE() << "document not read back";
      delete document;
      return nullptr;
    }
    for (int i = 0; i < 3; ++i) document->PollDevice();
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(TypeOf(kind), false)) return nullptr;
    online = false;
    return Sheet();
  }

  // --- Online -----------------------------------------------------------------------------

  // Restarts the application with its link on the simulator's terminal, a meter of the
  // kind behind the box (analog mode) whose image `configure` may change, runs the
  // identification and database sequence, and opens the online document's sheet on a new
  // device object of the model.
  CTabSheet* OpenOnline(int kind, const std::function<void(DeviceImage&)>& configure = nullptr) {
    image = std::make_unique<DeviceImage>(kind, 40u + static_cast<uint32_t>(kind));
    ConfigureMeterImage(*image);
    if (configure) configure(*image);
    meter = std::make_unique<MagflowDevice>(*image);
    keeper = std::make_unique<MagflowImageWrites>(*image, *meter);
    AttachBox([this](InterfaceBox& b) { keeper->Attach(b, &clock); });
    if (!RestartOnSimulator()) return nullptr;
    CCommObj* link = UploadThroughBox();
    if (link == nullptr) return nullptr;
    std::unique_ptr<CDevObj> device;
    if (kind == 4) {
      device = std::make_unique<CDevObjFenwa>(nullptr, link, true);
    } else {
      device = std::make_unique<CDevObjFenwaSV>(nullptr, link, true);
    }
    if (OpenOnlineDocument(std::move(device), TypeOf(kind)) == nullptr) return nullptr;
    keeper->ClearRequests();
    return Sheet();
  }

  // --- Cards ------------------------------------------------------------------------------

  // The card of that class on the sheet, made the active card (its reads answered).
  template <typename Card>
  Card* Activate() {
    for (int i = 0; i < Sheet()->GetPageCount(); ++i) {
      if (auto* card = dynamic_cast<Card*>(Sheet()->GetPage(i))) {
        EXPECT_TRUE(Sheet()->SetActivePage(i));
        if (online) {
          RunUntilIdle();
        } else {
          Poll(4);
        }
        return card;
      }
    }
    ADD_FAILURE() << "card not on the sheet";
    return nullptr;
  }
  template <typename Card>
  bool OnSheet() const {
    for (int i = 0; i < Sheet()->GetPageCount(); ++i) {
      if (dynamic_cast<Card*>(Sheet()->GetPage(i)) != nullptr) return true;
    }
    return false;
  }

  static void Click(CTabCard* card, unsigned id) {
    auto* button = card->Control<QAbstractButton>(static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isVisibleTo(card)) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
  }
  static void Choose(CTabCard* card, unsigned id, const QString& text) {
    auto* combo = card->Control<QComboBox>(static_cast<int>(id));
    ASSERT_NE(combo, nullptr) << id;
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  static std::string EditText(CTabCard* card, unsigned id) {
    auto* edit = card->Control<QLineEdit>(static_cast<int>(id));
    return edit != nullptr ? edit->text().toStdString() : std::string("<none>");
  }
  static std::string LabelText(CTabCard* card, unsigned id) {
    auto* label = card->Control<QLabel>(static_cast<int>(id));
    return label != nullptr ? label->text().toStdString() : std::string("<none>");
  }
  static std::string ComboText(CTabCard* card, unsigned id) {
    auto* combo = card->Control<QComboBox>(static_cast<int>(id));
    return combo != nullptr ? combo->currentText().toStdString() : std::string("<none>");
  }
  static std::vector<std::string> ComboItems(CTabCard* card, unsigned id) {
    std::vector<std::string> items;
    if (auto* combo = card->Control<QComboBox>(static_cast<int>(id))) {
      for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    }
    return items;
  }
  static bool Checked(CTabCard* card, unsigned id) {
    auto* button = card->Control<QAbstractButton>(static_cast<int>(id));
    return button != nullptr && button->isChecked();
  }
  static bool Visible(CTabCard* card, unsigned id) {
    QWidget* control = card->Control(static_cast<int>(id));
    return control != nullptr && control->isVisibleTo(card);
  }
  static bool Enabled(CTabCard* card, unsigned id) {
    QWidget* control = card->Control(static_cast<int>(id));
    return control != nullptr && control->isEnabled();
  }

  // OK of the sheet with its confirmation answered Yes, then the writes run to their end.
  void Accept() {
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
    if (online) {
      RunUntilIdle();
    } else {
      Poll(4);
    }
  }

  // A parameter's status word in the device object, without the changed flag.
  uint16_t Status(uint16_t id) const { return Device()->GetParameter(id)->GetStatusRaw() & ~PARM_CHANGED; }

  // The meter's recorded requests (transmitter bytes: command, sub-address, data), as hex
  // lines; emptied.
  std::vector<std::string> TakeRequests() {
    std::vector<std::string> lines;
    for (const Bytes& request : keeper->Requests()) lines.push_back(Hex(request));
    keeper->ClearRequests();
    return lines;
  }
  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<MagflowDevice> meter;
  std::unique_ptr<MagflowImageWrites> keeper;
};

}  // namespace kivtest
