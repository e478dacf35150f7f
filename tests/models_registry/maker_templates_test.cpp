// The maker templates the build makes for the shipped data set: one for each device type
// but the generic device, each a device file of its type with the type name as its
// description, holding the maker's factory configuration (a sensor, its range limits and
// a range inside them, damping, failsafe; the tag blank). A technician starts from one with
// File > New, changes the range and downloads it to the transmitter: the range edit is
// taken and the download runs to its end without a refusal (against the simulator), saying
// which values it did not send: those the template holds none for, those the transmitter's
// settings do not use, and units other than their defaults that the program, not the
// transmitter, keeps.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <algorithm>
#include <QMdiSubWindow>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "app/template_chooser.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/sim/arvo_device.h"
#include "tests/sim/device_image.h"
#include "tests/models_registry/sim_program_fixture.h"
#include "tests/sim/elvix_device.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/tamrel_device.h"
#include "tests/sim/velmor_device.h"

namespace kivtest {
namespace {

namespace fs = std::filesystem;

std::string TemplateFolder() { return std::string(KIV_PROGRAM_DIR) + "data/Templates"; }

// The parameters every factory configuration sets (the tag stays blank): the range and
// its limits, and the damping.
constexpr uint16_t kTag = 0;
constexpr uint16_t kLrv = 1;
constexpr uint16_t kUrv = 9;
constexpr uint16_t kDamping = 13;
constexpr uint16_t kUrl = 26;
constexpr uint16_t kLrl = 30;

bool Valid(CDevObj& device, uint16_t id) { return CDevObj::IsValueValid(device.GetParameter(id)); }

class MakerTemplatesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    app = Start();
  }
  void TearDown() override {
    if (app) app->ExitInstance();
    app.reset();
    AppTest::TearDown();
  }
  std::unique_ptr<TestApp> app;
};

TEST_F(MakerTemplatesTest, OneTemplatePerDeviceTypeWithItsFactoryConfiguration) {
  std::set<uint16_t> types;
  for (const auto& entry : fs::directory_iterator(TemplateFolder())) {
    if (entry.path().extension() != ".MDT") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    CKivDoc shipped(false);
    std::string error;
    ASSERT_TRUE(shipped.LoadFile(entry.path().string(), &error)) << error;
    ASSERT_NE(shipped.Device(), nullptr);
    EXPECT_EQ(app->LoadString(shipped.DeviceType()), name);
    EXPECT_EQ(shipped.GetSummaryText(), name);
    types.insert(shipped.DeviceType());
    CDevObj& device = *shipped.Device();
    for (uint16_t id : {kLrv, kUrv, kDamping, kUrl, kLrl}) EXPECT_TRUE(Valid(device, id)) << id;
    std::string tag = "x";
    EXPECT_EQ(device.ReadParameterText(kTag, tag, 0, 3), 0);
    EXPECT_EQ(tag, "");
    double lrv = 0, urv = 0, lrl = 0, url = 0;
    ASSERT_EQ(device.GetParameter(kLrv)->GetNumberEx(lrv, 1), 0);
    ASSERT_EQ(device.GetParameter(kUrv)->GetNumberEx(urv, 1), 0);
    ASSERT_EQ(device.GetParameter(kLrl)->GetNumberEx(lrl, 1), 0);
    ASSERT_EQ(device.GetParameter(kUrl)->GetNumberEx(url, 1), 0);
    EXPECT_LE(lrl, lrv);
    EXPECT_LT(lrv, urv);
    EXPECT_LE(urv, url);
  }
  EXPECT_EQ(types, (std::set<uint16_t>{32004, 32005, 32006, 32008, 32009, 32010, 32011}));
}

// Every value a template holds is one its model takes from a technician: each known value
// of a writable number, text or choice, as the card shows it, passes the parameter's own
// check (a value the model would refuse, such as an input gain of 0, would go out with the
// next download all the same). Read-only values (the span) are computed from the others.
TEST_F(MakerTemplatesTest, EveryKnownValueIsOneItsModelAccepts) {
  int templates = 0;
  for (const auto& entry : fs::directory_iterator(TemplateFolder())) {
    if (entry.path().extension() != ".MDT") continue;
    ++templates;
    CKivDoc shipped(false);
    std::string error;
    ASSERT_TRUE(shipped.LoadFile(entry.path().string(), &error)) << error;
    CDevObj& device = *shipped.Device();
    for (CParameter* parameter : device.Parameters()) {
      const uint16_t kind = parameter->GetKind();
      if (parameter->GetStatusRaw() != PARM_VALID || (parameter->GetAccess() & PARM_WRITABLE) == 0 ||
          (kind != PARM_NUMERIC && kind != PARM_TEXT && kind != PARM_CHOICE)) {
        continue;
      }
      std::string name;
      device.GetParameterName(parameter->GetId(), name);
      std::string text;
      EXPECT_EQ(parameter->GetValueText(text, 0), 0)
          << entry.path().stem() << ": " << parameter->GetId() << " " << name;
      EXPECT_TRUE(parameter->IsValidText(text))
          << entry.path().stem() << ": " << parameter->GetId() << " " << name << " \"" << text << "\"";
    }
  }
  EXPECT_GT(templates, 0);
}

// The end message of a template download that sends everything but the scratch pad, which
// no template holds.
constexpr const char* kNoScratchPad =
    "Database Written, except Scratch Pad, for which the document holds no value: the transmitter keeps its own.";
const std::string kScratchPadLeftOut = kNoScratchPad;
// Units the program keeps for the transmitter, other than those it shows for a transmitter it
// keeps nothing for: the Brevalt template's psi, the flow meters' SV units.
constexpr const char* kProgramsUnits =
    " not sent: the transmitter does not store these. This program shows the document's for the transmitter until "
    "the program is closed; an upload after that shows the program's defaults.";
const std::string kBrevaltLeftOut = std::string(kNoScratchPad) + "\n\nEngineering Units PV1" + kProgramsUnits;
// A flow meter without pulse output and totaliser has no use for the template's pulse and
// preset values, nor for the FENWA Plus's restart value and second alarm limits (its
// template's digital output does not use them).
constexpr const char* kPulseValues = "Pulse Engineering Units, Pulse Weight, Pulse Width, Pulse Dropout Percentage, Preset Value";
constexpr const char* kNotUsed = " not sent: not used with the transmitter's settings; it keeps its own.";
const std::string kFenwaLeftOut =
    std::string(kNoScratchPad) + "\n\n" + kPulseValues + kNotUsed + "\n\nSV Units" + kProgramsUnits;
const std::string kFenwaPlusLeftOut = std::string(kNoScratchPad) + "\n\n" + kPulseValues +
                                      ", Restart Value, High Alarm 2 Limit, Low Alarm 2 Limit" + kNotUsed +
                                      "\n\nSV Units" + kProgramsUnits;
const std::string kElvixLeftOut =
    "Database Written, except Algorithm Type, Subtype, Abs. Pressure Failsafe, Process Temp. Failsafe, Low Flow "
    "Cutoff Low, Low Flow Cutoff High: the document holds no value for Algorithm Type, Low Flow Cutoff Low, Low Flow "
    "Cutoff High, so these were not sent and the transmitter keeps its own.\n\nSubtype, Abs. Pressure Failsafe, "
    "Process Temp. Failsafe: not sent either, as the download sends them in one request with Algorithm Type.";
const std::string kVelmorLeftOut =
    "Database Written, except Under Range, Over Range, for which the document holds no value: the transmitter keeps "
    "its own.";

// A template, the transmitter of its type and the new upper range value a technician types.
struct TemplateCase {
  const char* file;  // without ".MDT"
  uint16_t type;
  int kind;          // the transmitter's kind (7: behind the direct interface)
  uint8_t extendedType;
  const char* urv;
  const char* urvShown;
  // The values the download does not send, as its end message names them.
  const std::string* leftOut;
};

class TemplateDownloadTest : public SimProgramTest, public ::testing::WithParamInterface<TemplateCase> {
 protected:
  void CloseDocuments() override {
    for (CKivDoc* document : device_window::Documents(app.MainFrame()->MdiArea())) {
      device_window::Close(document);
    }
  }

  // The transmitter of the kind, configured (tests/sim/plausible_image.h), on its line;
  // then the application with its own device windows.
  void StartWithTransmitter(const TemplateCase& c) {
    device = std::make_unique<DeviceImage>(c.kind);
    if (c.kind == 1) {
      // The Brevalt has its own sensor: the template's range limit is the transmitter's.
      device->SetExtendedType(c.extendedType);
      device->FitPlausibleSensors();
    }
    if (c.kind == 4 || c.kind == 5) {
      // A meter with neither pulse output nor totaliser (function bytes 152 and 153): the
      // template has no pulse or preset values to send.
      device->SetByte(152, 0x40);
      device->SetByte(153, 0x20);
    }
    switch (c.kind) {
      case 1: AttachToBox<ArvoDevice>(arvo); break;
      case 2: AttachToBox<TamrelDevice>(tamrel); break;
      case 3: AttachToBox<ElvixDevice>(elvix); break;
      case 4:
      case 5:
        // A meter with neither pulse output nor totaliser (the function bytes the download
        // reads back): a template has no pulse or preset values to send.
        AttachToBox<MagflowDevice>(magflow);
        magflow->SetFunctionBlock(0x40, 0x20, 0x00);
        break;
      default:
        velmor = std::make_unique<VelmorDevice>(*device);
        sim.SetResponder(velmor.get());
        break;
    }
    ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
    if (c.kind == 7) {
      ASSERT_TRUE(MainTicksUntil([this] { return app.Link()->GetPortStatus() == 0; }, 20));
    } else {
      ASSERT_TRUE(app.Link()->IsModemConnected());
    }
  }
  template <class Transmitter>
  void AttachToBox(std::unique_ptr<Transmitter>& transmitter) {
    transmitter = std::make_unique<Transmitter>(*device);
    box.SetMode(InterfaceBox::Mode::Analog);
    transmitter->Attach(box, &clock);
    sim.SetResponder(&box);
  }

  // File > New with the maker template chosen on the first page.
  CKivDoc* NewFromTemplate(const std::string& file) {
    app.settings.defaultTemplate = TemplateFolder();
    script.steps.push_back([file](QDialog& dialog) {
      auto& chooser = static_cast<CAddTemplateSheet&>(dialog);
      chooser.SetActivePage(0);
      chooser.Page(0)->OnFileNameTyped(QString::fromStdString(file));
      chooser.OnOK();
    });
    file_commands::OnCommand(app, file_commands::kCmdNew);
    const std::vector<CKivDoc*> documents = device_window::Documents(app.MainFrame()->MdiArea());
    return documents.size() == 1 ? documents[0] : nullptr;
  }
  CKivView* ViewOf(CKivDoc* document) const {
    for (QMdiSubWindow* frame : app.MainFrame()->MdiArea()->subWindowList()) {
      if (device_window::DocumentOf(frame) == document) return device_window::ViewOf(frame);
    }
    return nullptr;
  }

  std::unique_ptr<DeviceImage> device;
  std::unique_ptr<ArvoDevice> arvo;
  std::unique_ptr<TamrelDevice> tamrel;
  std::unique_ptr<ElvixDevice> elvix;
  std::unique_ptr<MagflowDevice> magflow;
  std::unique_ptr<VelmorDevice> velmor;
};

TEST_P(TemplateDownloadTest, NewFromTemplateTakesARangeEditAndDownloads) {
  const TemplateCase& c = GetParam();
  StartWithTransmitter(c);
  // Download without the confirming upload: the download reads the transmitter's range
  // limits itself, which are the template's.
  app.settings.downloadConfirm = 0;
  CKivDoc* document = NewFromTemplate(c.file);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->Device(), nullptr);
  ASSERT_EQ(document->DeviceType(), c.type);
  EXPECT_TRUE(document->IsModified());

  // The range edit, as a card writes it.
  CDevObj& values = *document->Device();
  ASSERT_EQ(values.WriteParameterText(kUrv, c.urv, 0, 3), 0);
  ASSERT_TRUE(MainTicksUntil([&] { return values.GetParameter(kUrv)->GetWriteState(0) != PARM_OP_RUNNING; }, 40));
  std::string urv;
  ASSERT_EQ(values.ReadParameterText(kUrv, urv, 0, 3), 0);
  EXPECT_EQ(urv, c.urvShown);

  // Download: the confirmation, then the download dialog to its end.
  int result = -1;
  script.messages.clear();
  script.steps.push_back([&](QDialog& d) {
    auto* dialog = dynamic_cast<CCommProgressDialog*>(&d);
    ASSERT_NE(dialog, nullptr);
    Drive(*dialog);
    result = dialog->result();
  });
  CKivView* view = ViewOf(document);
  ASSERT_NE(view, nullptr);
  view->OnCommand(CKivView::kCmdDownload);
  EXPECT_EQ(result, dlg::kIdOk);
  // Beside the questions, only the end message that names what was not sent.
  std::vector<std::string> told;
  for (const auto& message : script.messages) {
    const bool question = (message.style & mb::kYesNo) == mb::kYesNo || message.helpId == 31066u;
    if (!question) told.push_back(message.text.toStdString());
  }
  EXPECT_EQ(told, std::vector<std::string>{*c.leftOut});
  if (elvix) {
    // The multivariable transmitter gets the edited PV1 range (0 to 150 of 400 inH2O: LRV
    // 0, span 0.375 of the limit) and the template's flow range (limit 500 m3/h, 0 to 400:
    // LRV 0, span 0.8 of the limit), as three-byte device numbers.
    const std::vector<std::vector<uint8_t>> requests = elvix->Requests();
    for (const std::vector<uint8_t>& expected :
         {std::vector<uint8_t>{0x11, 0x00, 0x00, 0x00, 0x3F, 0xC0, 0x00},
          std::vector<uint8_t>{0xF1, 0x43, 0x49, 0xFA, 0x00},
          std::vector<uint8_t>{0xF1, 0x07, 0x00, 0x00, 0x00, 0x40, 0xCC, 0xCD}}) {
      EXPECT_NE(std::find(requests.begin(), requests.end(), expected), requests.end())
          << ::testing::PrintToString(expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateDownloadTest,
    ::testing::Values(TemplateCase{"Arvo", 32004, 1, 0x07, "150", "150.0", &kScratchPadLeftOut},
                      TemplateCase{"Brevalt Pressure Transmitter", 32011, 1, 16, "150", "150.0", &kBrevaltLeftOut},
                      TemplateCase{"Tamrel", 32005, 2, 0, "300", "300.0", &kScratchPadLeftOut},
                      TemplateCase{"Elvix", 32006, 3, 0, "150", "150.0", &kElvixLeftOut},
                      TemplateCase{"Velmor", 32010, 7, 0, "300", "300.0", &kVelmorLeftOut},
                      TemplateCase{"FENWA 3000", 32008, 4, 0, "6", "6.0", &kFenwaLeftOut},
                      TemplateCase{"FENWA Plus", 32009, 5, 0, "6", "6.0", &kFenwaPlusLeftOut}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) {
      std::string name;
      for (const char* p = info.param.file; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

}  // namespace
}  // namespace kivtest
