// The application's Upload against the transmitter simulator with the program's device
// models: the type the upload identifies builds the online document's device object of
// that model, on the application's link, keeping the database image that the parameters
// then take their values from. Generic Device and Tag ID after an upload close the online
// window before their own device objects take the link. The communication dialogs run
// scripted on the fake clock.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/pv_monitor.h"
#include "app/view_tag_dialog.h"
#include "cards/device_sheets.h"
#include "cards/generic_page.h"
#include "cards/tab_sheet.h"
#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/device_classes.h"
#include "core/parameter.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"
#include "tests/models_registry/sim_program_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kTag = "FT-204  ";

class ModelUploadTest : public SimProgramTest {
 protected:
  // The online document closes without its save question.
  void CloseDocuments() override {
    if (CKivDoc* online = Online()) device_window::Close(online);
  }

  // The application with its own device windows (no recorded stand-ins).
  bool StartWithDocuments() { return app.InitInstance({"kiv", "-Embedding"}); }

  // A kind-k transmitter tagged kTag behind the interface box in analog mode.
  void StartWithBox(int kind, uint8_t extendedType = 0x07) {
    device = std::make_unique<DeviceImage>(kind, 17);
    device->SetExtendedType(extendedType);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>(kTag[i]));
    writes = std::make_unique<IdentityWrites>(*device);
    box.SetMode(InterfaceBox::Mode::Analog);
    writes->Attach(box, &clock);
    sim.SetResponder(&box);
    ASSERT_TRUE(StartWithDocuments());
    ASSERT_TRUE(app.Link()->IsModemConnected());
  }
  // The kind-7 transmitter behind the direct interface, once the interface is usable.
  void StartWithDirect() {
    device = std::make_unique<DeviceImage>(7, 11);
    direct = std::make_unique<DirectDeviceImage>(*device);
    sim.SetResponder(direct.get());
    ASSERT_TRUE(StartWithDocuments());
    ASSERT_TRUE(MainTicksUntil([this] { return app.Link()->GetPortStatus() == 0; }, 20));
  }

  CKivDoc* Online() const {
    return app.MainFrame() ? device_window::FindOnlineDoc(app.MainFrame()->MdiArea()) : nullptr;
  }
  int DocumentCount() const { return static_cast<int>(device_window::Documents(app.MainFrame()->MdiArea()).size()); }

  // Main-timer ticks (the device view polls the document) until the tag is valid; its text.
  std::string TagAfterPolls(CKivDoc& document) {
    CDevObj* object = document.Device();
    uint16_t status = 0;
    const bool valid = MainTicksUntil(
        [&] { return object->GetParameterStatus(catalogue_id::kTagId, status) == 0 && status == PARM_VALID; }, 60);
    if (!valid) return "not valid, status " + std::to_string(status);
    std::string text;
    EXPECT_EQ(object->ReadParameterText(catalogue_id::kTagId, text, 0, 3), 0);
    return text;
  }

  // Upload, answering the loop question when the line asks it.
  void Upload(bool loopQuestion) {
    if (loopQuestion) script.answers.push_back(mb::kIdOk);
    script.steps.push_back(DriveStep());
    app.OnCommand(device_commands::kCmdUpload);
  }

  std::unique_ptr<DeviceImage> device;
  std::unique_ptr<DirectDeviceImage> direct;
  std::unique_ptr<IdentityWrites> writes;
};

// The program as a technician has it: its device sheets and PV monitors, an Elvix (its
// plausible image, live values moving, generic parameters 0-12 in its table) behind the box.
class OnlineReplacedTest : public ModelUploadTest {
 protected:
  void SetUp() override {
    ModelUploadTest::SetUp();
    device = std::make_unique<DeviceImage>(3);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>(kTag[i]));
    box.SetMode(InterfaceBox::Mode::Analog);
    transmitter.Attach(3, *device, box, &clock);
    transmitter.Live().FillGenericExamples();
    sim.SetResponder(&box);
    ASSERT_TRUE(StartWithDocuments());
    cards::InstallDeviceSheets();
    ASSERT_TRUE(app.Link()->IsModemConnected());
  }
  void CloseDocuments() override {
    if (CKivDoc* online = Online()) device_window::CloseNow(online);
  }

  // Upload, the ONLINE window shows its tag, and its four-channel PV monitor is opened and
  // reading the transmitter.
  void UploadAndMonitor() {
    Upload(true);
    CKivDoc* document = Online();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(TagAfterPolls(*document), "FT-204");
    CKivView* view = document->GetDeviceView();
    ASSERT_NE(view, nullptr);
    view->OpenPvMonitor();
    ASSERT_NE(view->MultiMonitor(), nullptr);
    auto* monitor = qobject_cast<CPvMonitorBase*>(view->MultiMonitor()->Widget());
    ASSERT_NE(monitor, nullptr);
    // A few of the monitor's 200 ms rounds: its reads are on the line when the command comes.
    for (int i = 0; i < 6; ++i) {
      monitor->OnTimer();
      MainTicksUntil([] { return false; }, 2);
    }
    script.messages.clear();
  }

  // Runs a command as the menu does, from inside the event loop: what the command closes
  // with a deferred delete is not gone before the command returns.
  void RunFromMenu(uint32_t command) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      app.OnCommand(command);
      loop.quit();
    });
    loop.exec();
  }

  // The generic window's card of the online document.
  CGenericPage* GenericCard() {
    CKivDoc* document = Online();
    CKivView* view = document != nullptr ? document->GetDeviceView() : nullptr;
    auto* sheet = view != nullptr ? dynamic_cast<CTabSheet*>(view->Sheet()) : nullptr;
    return sheet != nullptr ? dynamic_cast<CGenericPage*>(sheet->GetActivePage()) : nullptr;
  }
  std::string Cell(CGenericPage& card, int row, int column) const {
    QWidget* control = card.Control(CGenericPage::kFirstGridControl + 3 * row + column);
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
    return qobject_cast<QLineEdit*>(control)->text().toStdString();
  }

  BoxTransmitter transmitter;
};

template <class T>
bool HoldsA(CKivDoc* document) {
  return document != nullptr && dynamic_cast<T*>(document->Device()) != nullptr;
}

TEST_F(ModelUploadTest, AnalogBoxPressureTransmitterBecomesAnOnlineArvo) {
  StartWithBox(1);
  Upload(true);
  EXPECT_EQ(script.MessageTexts(), (std::vector<QString>{"Put loop in Manual...\nTrips Secured???"}));
  CKivDoc* document = Online();
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(HoldsA<CDevObjArvo>(document));
  EXPECT_FALSE(HoldsA<CDevObjZorvik>(document));
  EXPECT_EQ(document->DeviceType(), device_document::kTypeArvo);
  EXPECT_TRUE(document->IsOnline());
  EXPECT_TRUE(app.OnlineDocument());
  EXPECT_EQ(document->GetTitle(), "FT-204 (Arvo) - ONLINE");
  EXPECT_EQ(document->Device()->GetLink(), app.Link());
  EXPECT_EQ(document->Device()->GetStatusSink(), &document->StatusSink());
  // The device object kept the image of the upload and takes the tag from it.
  EXPECT_TRUE(app.Link()->IsDatabaseLoaded());
  EXPECT_EQ(TagAfterPolls(*document), "FT-204");
  EXPECT_EQ(DocumentCount(), 1);
}

TEST_F(ModelUploadTest, DirectInterfaceTemperatureTransmitterBecomesAnOnlineVelmor) {
  StartWithDirect();
  Upload(false);
  for (const QString& text : script.MessageTexts()) ADD_FAILURE() << text.toStdString();
  CKivDoc* document = Online();
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(HoldsA<CDevObjVelmor>(document));
  EXPECT_EQ(document->DeviceType(), device_document::kTypeVelmor);
  EXPECT_EQ(document->Device()->GetLink(), app.Link());
  EXPECT_TRUE(app.Link()->IsDatabaseLoaded());
  const std::string tag = TagAfterPolls(*document);
  EXPECT_NE(tag.rfind("not valid", 0), 0u) << tag;
  EXPECT_NE(tag, "?????");
}

// The other transmitters behind the box, each identified by its image.
struct BoxCase {
  int kind;
  uint8_t extendedType;
  uint16_t code;
  const char* className;
};

class BoxKindTest : public ModelUploadTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxKindTest, SelectsItsModel) {
  const BoxCase& c = GetParam();
  StartWithBox(c.kind, c.extendedType);
  Upload(true);
  CKivDoc* document = Online();
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->Device(), nullptr);
  EXPECT_STREQ(document->Device()->GetRuntimeClass()->className, c.className);
  EXPECT_EQ(document->DeviceType(), c.code);
  EXPECT_EQ(TagAfterPolls(*document), "FT-204");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoxKindTest,
                         ::testing::Values(BoxCase{1, 16, device_document::kTypeZorvik, "CDevObjZorvik"},
                                           BoxCase{2, 0x07, device_document::kTypeTamrel, "CDevObjTamrel"},
                                           BoxCase{3, 0x07, device_document::kTypeElvix, "CDevObjElvix"},
                                           BoxCase{4, 0x07, device_document::kTypeFenwa, "CDevObjFenwa"},
                                           BoxCase{5, 0x07, device_document::kTypeFenwaSV, "CDevObjFenwaSV"}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                           return std::string(info.param.className + 7);  // without "CDevObj"
                         });

// Upload again with the online document open refreshes it in place: still one document,
// a new device object of the same model.
TEST_F(ModelUploadTest, RefreshRebuildsTheSameModelInPlace) {
  StartWithBox(1);
  Upload(true);
  // Guarded: a document made anew at the old one's address is not taken for it.
  const QPointer<CKivDoc> document = Online();
  ASSERT_TRUE(HoldsA<CDevObjArvo>(document));
  script.messages.clear();
  script.answers = {mb::kIdYes};
  script.steps.push_back(DriveStep());
  app.OnCommand(device_commands::kCmdUpload);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].helpId, 31069u);
  EXPECT_EQ(Online(), document);
  EXPECT_EQ(DocumentCount(), 1);
  EXPECT_TRUE(HoldsA<CDevObjArvo>(document));
  EXPECT_EQ(TagAfterPolls(*document), "FT-204");
}

// Generic Device after an upload, with the PV monitor reading: the ONLINE window is gone
// before the generic device objects are made, so they have the link, and Parameter Upload
// 0-3 fills the rows with the transmitter's parameters.
TEST_F(OnlineReplacedTest, GenericDeviceAfterAnUploadGetsTheLinkAndParameterUploadFillsTheRows) {
  UploadAndMonitor();
  const CKivDoc* elvix = Online();
  script.answers = {mb::kIdOk, mb::kIdYes};  // the generic warning; close the online window
  RunFromMenu(device_commands::kCmdGenericDevice);
  ASSERT_GE(script.messages.size(), 2u);
  EXPECT_EQ(script.messages[1].helpId, 31069u);
  ASSERT_EQ(DocumentCount(), 1);
  CKivDoc* generic = Online();
  ASSERT_NE(generic, nullptr);
  EXPECT_NE(generic, elvix);
  EXPECT_EQ(generic->DeviceType(), device_document::kTypeGeneric);
  CGenericPage* card = GenericCard();
  ASSERT_NE(card, nullptr);
  CTabSheet* sheet = dynamic_cast<CTabSheet*>(generic->GetDeviceView()->Sheet());

  for (auto [id, text] : {std::pair{CGenericPage::kFromEdit, "0"}, std::pair{CGenericPage::kToEdit, "3"}}) {
    auto* edit = card->Control<QLineEdit>(id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  script.answers = {mb::kIdYes};  // accept the range
  sheet->OnAccept();
  ASSERT_TRUE(MainTicksUntil([&] { return sheet->WaitCount() == 0; }, 200));
  card->Control<QPushButton>(CGenericPage::kUploadButton)->click();
  EXPECT_TRUE(MainTicksUntil([&] { return sheet->WaitCount() == 0; }, 400)) << "the upload never ended";
  // Parameters 0-3 of the transmitter: CV Float 0.25, Int16 -120, Int32 100000, "KIV1".
  const std::vector<std::vector<std::string>> expected = {
      {"0", "CV Float", "0.25"}, {"1", "Int16", "-120"}, {"2", "Int32", "100000"}, {"3", "String", "KIV1"}};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(Cell(*card, row, 0), expected[row][0]);
    EXPECT_EQ(Cell(*card, row, 1), expected[row][1]);
    EXPECT_EQ(Cell(*card, row, 2), expected[row][2]);
  }
  // Nothing but the command's questions, the loop reminder of the generic device's link
  // and the range's question.
  EXPECT_EQ(script.messages.size(), 4u) << script.messages.back().text.toStdString();
}

// Tag ID after an upload, with the PV monitor reading: the ONLINE window is gone before the
// identification object is made; View Tag shows the tag and its Upload makes the new ONLINE
// window, whose device object has the link and shows the tag.
TEST_F(OnlineReplacedTest, TagIdAfterAnUploadReadsTheTagAndUploadsAgain) {
  UploadAndMonitor();
  // Guarded: the new ONLINE window's document may be made at the old one's address.
  const QPointer<CKivDoc> before = Online();
  ASSERT_FALSE(before.isNull());
  script.answers = {mb::kIdYes, mb::kIdOk};  // close the online window; the loop reminder
  QString shown;
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CViewTagDialog&>(d);
    EXPECT_TRUE(MainTicksUntil([&] { return dialog.Stopped(); }, 400));
    shown = dialog.Control<QLabel>(CViewTagDialog::kTagStatic)->text();
    Press(d, CViewTagDialog::kUploadButton);
  });
  script.steps.push_back(DriveStep());
  RunFromMenu(device_commands::kCmdTagId);
  EXPECT_EQ(shown, QStringLiteral("FT-204"));
  CKivDoc* document = Online();
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(before.isNull()) << "the old ONLINE window's document was not closed";
  EXPECT_EQ(DocumentCount(), 1);
  EXPECT_EQ(TagAfterPolls(*document), "FT-204");
}

}  // namespace
}  // namespace kivtest
