// An Arvo download with no upload of the transmitter (the device check off) reads the
// transmitter's identification and upper range limit before its first write, since its range
// values are fractions of that limit. A transmitter that does not give them stops the download
// there with 112, the message naming the limit and saying that nothing was written; one with
// another limit is refused with 54, naming the limit; one with the document's limit takes the
// document. Time is the fake clock.

#include <optional>
#include <string>

#include "tests/models_ptmv/arvo/arvo_download_fixture.h"
#include "tests/models_ptmv/refused_download.h"

namespace {

class ArvoLimitsReadTest : public ArvoDownloadTest {
 protected:
  ArvoLimitsReadTest() { afterDeviceCheck = false; }

  // The transmitter's upper range limit, in inH2O, in image bytes 50-52 (byte 21 says so).
  void SetTransmitterLimit(double limit) {
    device->SetByte(21, device->Byte(21) | 0x2F);
    const Bytes bytes = model_wire::Number(limit);
    for (unsigned i = 0; i < 3; ++i) device->SetByte(50 + i, bytes[i]);
  }

  // The document of the transmitter's own sensor and a limit of 400 inH2O. The upload that
  // gave them is not the download's: its image is dropped, as a port change drops it.
  void FillMatchingDocument(CDevObjArvo& doc) {
    FillDocument(doc);
    SetTransmitterLimit(400.0);
    ASSERT_EQ(Upload(), 0);
    for (uint16_t id : {20, 21, 26}) {
      ASSERT_EQ(online->GetParameter(id)->GetStatusRaw(), PARM_VALID) << id;
      doc.GetParameter(id)->CopyValue(*online->GetParameter(id));
    }
    link->Database().Clear();
  }
};

// What the transmitter answers to the first block read: it refuses it, or stays silent.
struct ReadCase {
  const char* name;
  std::optional<Bytes> answer;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ArvoLimitsReadFailsTest : public ArvoLimitsReadTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ArvoLimitsReadFailsTest, AFailedReadOfTheLimitStopsBeforeTheFirstWrite) {
  const ReadCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  box.SetTransmitter([this, &c](const Bytes& request) -> std::optional<Bytes> {
    if (request == Bytes{0x00}) {
      arvo->BoxReply(request);  // recorded as the transmitter's
      return c.answer;
    }
    return arvo->BoxReply(request);
  });
  CDevObjArvo doc;
  FillDocument(doc);
  const std::vector<uint8_t> before = ImageBytes(*device);
  EXPECT_EQ(Download(doc), 112);
  for (const Bytes& request : arvo->Requests()) EXPECT_EQ(request, Bytes{0x00});
  EXPECT_EQ(ImageBytes(*device), before);
  EXPECT_EQ(link->GetState(), 0);
  std::string message;
  ASSERT_EQ(online->FormatDeviceError(93, 112, message), 0);
  EXPECT_EQ(message, online->GetParameter(26)->GetName() +
                         " could not be read from the transmitter. The range values the download sends are "
                         "fractions of it, so it stopped before writing anything.  Error Code (112).");
  // Nothing written: the Cancel dialog and the failure say so.
  EXPECT_TRUE(online->OnlyReadBackSent(93));
}

INSTANTIATE_TEST_SUITE_P(Answers, ArvoLimitsReadFailsTest,
                         ::testing::Values(ReadCase{"Refused", Bytes(21, 0x20)}, ReadCase{"Silent", std::nullopt}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ArvoLimitsReadTest, TheTransmittersOwnLimitTakesTheDocumentAfterTheRead) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  ASSERT_NO_FATAL_FAILURE(FillMatchingDocument(doc));
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = {{0x00}, {0xB0, 0x02}, {0xB0, 0x05}};
  for (const Bytes& request : FullSequence()) expected.push_back(request);
  EXPECT_EQ(arvo->Requests(), expected);
  EXPECT_FALSE(online->OnlyReadBackSent(93));
  // What was read is not taken for an upload.
  EXPECT_FALSE(link->IsDatabaseLoaded());
}

TEST_F(ArvoLimitsReadTest, AnotherLimitIsRefusedNamingIt) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  ASSERT_NO_FATAL_FAILURE(FillMatchingDocument(doc));
  SetTransmitterLimit(1000.0);
  const std::vector<uint8_t> before = ImageBytes(*device);
  EXPECT_EQ(Download(doc), 54);
  EXPECT_EQ(arvo->Requests(), (std::vector<Bytes>{{0x00}, {0xB0, 0x02}, {0xB0, 0x05}}));
  EXPECT_EQ(ImageBytes(*device), before);
  ASSERT_NE(online->TransmitterRead(), nullptr);
  const std::string mismatch = online->DescribeDeviceMismatch(*online->TransmitterRead());
  EXPECT_EQ(mismatch.substr(0, mismatch.find('\n')),
            "Upper Range Limit: 400.0 inH2O @ 39F in the document, 1000.0 inH2O @ 39F in the transmitter");
}

}  // namespace
