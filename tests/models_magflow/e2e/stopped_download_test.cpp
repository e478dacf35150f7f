// A magnetic-flow download whose document holds a value that cannot be sent, against the
// simulated meter behind the box: the download is refused with the code of the pair that
// cannot be built, before anything of the document is written (the meter's image is as it
// was, only the read-backs went out), and the device object's message for the failure names
// the value. And the upload in a digital box mode, which now brings the pulse width value,
// so that the document it gives downloads whole.

#include <array>

#include "tests/models_magflow/e2e/magflow_e2e_fixture.h"
#include "tests/support/hex_text.h"
#include "tests/support/magflow_document.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kDownload = 93;
constexpr uint16_t kPulseEngineeringUnits = 486;
constexpr uint16_t kPulseWeight = 487;
constexpr uint16_t kPulseWidth = 488;
constexpr uint16_t kPulseDropout = 489;
constexpr uint16_t kPulseWidthValue = 520;
constexpr int16_t kEnterValue = 11;  // Pulse Width "Enter Value": the width is Pulse Width Value

class MagflowStoppedDownloadTest : public MagflowE2eTest {
 protected:
  // A Fenwa Plus meter configured as a technician finds it, with the pulse output (block
  // 0x23 shows the pulse block and the preset) and its pulse width given as a value: code FF,
  // 25 ms at 259-261.
  void MakePulseMeter(InterfaceBox::Mode mode) {
    MakeMeter(5, 61, mode);
    magflow_e2e::ConfigureMeterImage(*device);
    device->SetByte(162, 0xFF);
    // Preset 123456 and restart value 42, ten BCD digits each, and the analog output "Auto".
    const uint8_t bytes[][2] = {{125, 0x00}, {126, 0x00}, {155, 0x12}, {156, 0x34}, {157, 0x56},
                                 {128, 0x00}, {129, 0x00}, {130, 0x00}, {131, 0x00}, {132, 0x42},
                                 {114, 0x00}};
    for (const auto& b : bytes) device->SetByte(b[0], b[1]);
    device->SetByte(259, 0x45);
    device->SetByte(260, 0xC8);
    device->SetByte(261, 0x00);
  }

  // A Fenwa Plus document with every value the download needs.
  static void Fill(CDevObj& doc) {
    FillMagflowDocument(doc);
    ASSERT_EQ(doc.GetParameter(34)->SetValueTextEx("PAD", 3), 0);
    SetRawChoice(doc, 482, 0);
    SetRawChoice(doc, 21, 0);
    SetRawChoice(doc, 470, 0);
    SetRawChoice(doc, 505, 3);
    SetRawNumber(doc, 522, 1.0);
    for (uint16_t id : {23, 25, 101}) SetRawChoice(doc, id, 0);
    SetRawChoice(doc, 50, 1);
  }

  std::array<uint8_t, 512> Image() const {
    std::array<uint8_t, 512> image{};
    for (unsigned n = 0; n < image.size(); ++n) image[n] = device->Byte(n);
    return image;
  }

  // Downloads the document through a fresh online object; the result.
  int Download(const CDevObjFenwaSV& doc) {
    keeper->ClearRequests();
    EXPECT_EQ(StartDownloadAs<CDevObjFenwaSV>(doc), 0);
    const int result = UntilDownloadEnds(6000);
    link->downloadActive = false;
    return result;
  }

  // The download of `doc` is refused with `code`: the meter holds what it held, it was sent
  // nothing but the read-backs, and the message for the failure names `value`.
  void ExpectRefused(const CDevObjFenwaSV& doc, int code, uint16_t value) {
    const std::array<uint8_t, 512> before = Image();
    ASSERT_EQ(Download(doc), code);
    EXPECT_EQ(link->GetState(), 0);
    for (const Bytes& request : keeper->Requests()) {
      EXPECT_EQ(request[0], 0xB0) << "sent " << HexText(request);
    }
    const std::array<uint8_t, 512> after = Image();
    for (unsigned n = 0; n < after.size(); ++n) EXPECT_EQ(after[n], before[n]) << "image byte " << n;
    std::string name;
    ASSERT_EQ(online->GetParameterName(value, name), 0);
    std::string message;
    ASSERT_EQ(online->FormatDeviceError(kDownload, static_cast<uint16_t>(code), message), 0);
    EXPECT_NE(message.find(name), std::string::npos) << message;
    EXPECT_NE(message.find(std::to_string(code)), std::string::npos) << message;
  }
};

// A Fenwa Plus document without pulse values (as the maker's template was shipped) to a
// meter with a pulse output: the pulse block cannot be built. Before, the tag, range,
// scratch pad, hardware codes, units, failsafe and display blocks were written first.
TEST_F(MagflowStoppedDownloadTest, DocumentWithoutPulseValuesIsRefusedBeforeAnythingIsWritten) {
  MakePulseMeter(InterfaceBox::Mode::Analog);
  CDevObjFenwaSV doc;
  Fill(doc);
  for (uint16_t id : {kPulseEngineeringUnits, kPulseWeight, kPulseWidth, kPulseDropout}) {
    doc.GetParameter(id)->ResetValue();
  }
  ExpectRefused(doc, 111, kPulseEngineeringUnits);
}

// Pulse width "Enter Value" with no Pulse Width Value (what an upload in a digital box mode
// gave before it read 259-261): the pulse-width block cannot be built. Before, everything up
// to it was written.
TEST_F(MagflowStoppedDownloadTest, EnteredPulseWidthWithoutItsValueIsRefusedBeforeAnythingIsWritten) {
  MakePulseMeter(InterfaceBox::Mode::Analog);
  CDevObjFenwaSV doc;
  Fill(doc);
  SetRawChoice(doc, kPulseWidth, kEnterValue);
  doc.GetParameter(kPulseWidthValue)->ResetValue();
  ExpectRefused(doc, 111, kPulseWidthValue);
}

// An upload through the box in a digital mode reads the pulse width value as the analog
// upload does; the document it gives downloads whole, and the meter then holds the
// document's pulse width value.
TEST_F(MagflowStoppedDownloadTest, DigitalModeUploadBringsThePulseWidthValueAndItsDocumentDownloads) {
  MakePulseMeter(InterfaceBox::Mode::Tessel6);
  ASSERT_NO_FATAL_FAILURE(Upload());
  ASSERT_TRUE(Present(259, 3));
  Build<CDevObjFenwaSV>();
  EXPECT_EQ(Status(kPulseWidthValue), PARM_VALID);
  EXPECT_DOUBLE_EQ(Raw(kPulseWidthValue), 25.0);
  EXPECT_EQ(Choice(kPulseWidth), kEnterValue);

  CDevObjFenwaSV doc;
  static_cast<CDevObj&>(doc) = *online;
  SetRawNumber(doc, kPulseWidthValue, 50.0);
  const int downloaded = Download(doc);
  std::string why;
  online->FormatDeviceError(kDownload, static_cast<uint16_t>(downloaded), why);
  ASSERT_EQ(downloaded, 0) << why;
  const std::vector<Bytes> sent = keeper->Requests();
  EXPECT_NE(std::find(sent.begin(), sent.end(), (Bytes{0xB1, 0x34, 0x46, 0xC8, 0x00, 0x00})), sent.end());
  EXPECT_EQ(device->Byte(259), 0x46);
  EXPECT_EQ(device->Byte(260), 0xC8);
  EXPECT_EQ(device->Byte(261), 0x00);

  ASSERT_NO_FATAL_FAILURE(Upload());
  Build<CDevObjFenwaSV>();
  EXPECT_DOUBLE_EQ(Raw(kPulseWidthValue), 50.0);
  EXPECT_EQ(Choice(kPulseWidth), kEnterValue);
  EXPECT_EQ(Text(0), "FT-204");
}

}  // namespace
