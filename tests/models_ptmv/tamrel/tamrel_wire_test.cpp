// The Tamrel against the simulated transmitter behind the interface box: the upload decoded
// from a kind-2 image, the download's frames byte for byte with its skips and branches (scratch
// pad refused, the two latching forms, unknown values left out, the store repeated, the box
// switched to the downloaded communication mode), and the Sensor Type write with its database
// re-read. Time is the fake clock.

#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/range_parameters.h"
#include "models/pressure_temperature_mv/tamrel_download.h"
#include "tests/models_ptmv/refused_download.h"
#include "tests/models_ptmv/tamrel/tamrel_wire_fixture.h"

namespace {

using model_wire::Join;
using model_wire::Number;
using model_wire::Text;

class TamrelWireTest : public TamrelWireFixture {
 protected:
  void MakeBox(InterfaceBox::Mode mode) {
    MakeTamrelBox(mode, [](DeviceImage&) {});
  }

  // Builds the online object from the document and writes the Download command, the
  // transmitter's record cleared.
  void StartTamrelDownload(CDevObjTamrel& doc) {
    tamrel->ClearRequests();
    EXPECT_EQ(StartDownload(doc), 0);
  }

  // Runs the download of the document; its result.
  int Download(CDevObjTamrel& doc) {
    StartTamrelDownload(doc);
    return UntilNotice(93);
  }

  static Bytes ScratchPart(uint8_t part, const std::string& text) {
    std::string padded = text;
    padded.resize(32, ' ');
    return Join({{0xB1, part}, Text(padded.substr((part - 6) * 8, 8))});
  }

  // Requests 1-14 of the document above (the box is analog, the device analog: no 15). NAMUR
  // is a Pellix setting: a Sorvane's is unavailable and left out.
  std::vector<Bytes> FullSequence() const {
    return {Join({{0x41}, Text("TT-301  ")}),
            {0xB1, 0x05, 0x00, 0x41, 0xFF, 0xFF, 0xFF},
            Join({{0x11}, Number(0.0), Number(0.5)}),
            {0x31, 9},
            ScratchPart(6, "BOILER 2"),
            ScratchPart(7, "BOILER 2"),
            ScratchPart(8, "BOILER 2"),
            ScratchPart(9, "BOILER 2"),
            Join({{0xB1, 0x00}, Number(25.0)}),
            {0x66},
            {0xB1, 0x04, 0x21, 0xFF, 0xFF, 0xFF, 0xFF},
            {0x91}};
  }

};

// ---- Upload --------------------------------------------------------------------------------

TEST_F(TamrelWireTest, UploadDecodesEveryDeviceValueFromTheKind2Image) {
  MakeBox(InterfaceBox::Mode::Analog);
  device->SetByte(59, 0xD1);  // external CJ, fault detect, linear, RTD - PT100D
  device->SetByte(48, 0x01);  // 50 Hz
  device->SetByte(15, 0x89);  // 1.5 s
  device->SetByte(64, 'g');   // non-latching
  // Byte 21 with the range code 0x2F: the range limits are in bytes 50-52 (the upper one,
  // 500.0) and 56-58 (the lower one as a fraction of the upper, -0.5) as 3-byte numbers.
  device->SetByte(21, 0xEF);
  for (unsigned i = 0; i < 3; ++i) {
    device->SetByte(50 + i, Bytes{0x49, 0xFA, 0x00}[i]);
    device->SetByte(56 + i, Bytes{0xC0, 0x80, 0x00}[i]);
  }
  device->SetByte(79, 0x01);  // Pellix
  device->SetByte(78, 0x00);
  device->SetByte(74, 0xFF);
  device->Normalise();
  ASSERT_EQ(Upload(), 0);
  struct Case {
    uint16_t id;
    int16_t choice;
  };
  for (const Case& c : {Case{21, 10}, {95, 1}, {96, 1}, {97, 0}, {98, 1}, {628, 0}, {633, 1},
                        {629, 1}, {630, 0}, {51, 13}, {114, 13}}) {
    int16_t choice = -1;
    EXPECT_EQ(P(c.id)->GetChoiceEx(choice, 1), 0) << c.id;
    EXPECT_EQ(choice, c.choice) << c.id;
  }
  double damping = 0;
  EXPECT_EQ(P(13)->GetNumberEx(damping, 1), 0);
  EXPECT_DOUBLE_EQ(damping, 1.5);
  std::string tag;
  EXPECT_EQ(P(0)->GetValueTextEx(tag, 1), 0);
  EXPECT_EQ(tag, "TT-301");
  // The range limits as the range code of byte 21 says: from the image.
  EXPECT_EQ(P(26)->GetStatusRaw(), PARM_VALID);
  EXPECT_EQ(P(30)->GetStatusRaw(), PARM_VALID);
  EXPECT_EQ(NumberOf(26), 500.0);
  EXPECT_EQ(NumberOf(30), -250.0);
  // A kind-2 image has byte 78, so High and Low PV are not available.
  EXPECT_EQ(P(99)->GetStatusRaw() & PARM_UNAVAILABLE, PARM_UNAVAILABLE);
  EXPECT_EQ(P(35)->GetName(), "Process Temp");
  EXPECT_EQ(P(43)->GetName(), "External CJT");
  EXPECT_EQ(P(46)->GetStatusRaw(), PARM_VALID);
}

TEST_F(TamrelWireTest, UploadLeavesTheRangeLimitsUnknownForSensorsThatDoNotCarryThem) {
  // Range code 0x20 (not 0x2F): the numbers in bytes 50-52 and 56-58 are not range limits.
  MakeTamrelBox(InterfaceBox::Mode::Analog, [](DeviceImage& image) {
    image.SetByte(21, 0xE0);
    for (unsigned i = 0; i < 3; ++i) {
      image.SetByte(50 + i, Bytes{0x49, 0xFA, 0x00}[i]);
      image.SetByte(56 + i, Bytes{0xC0, 0x80, 0x00}[i]);
    }
    image.Normalise();
  });
  ASSERT_EQ(Upload(), 0);
  for (uint16_t id : {26, 30}) {
    EXPECT_EQ(P(id)->GetStatusRaw(), PARM_UNKNOWN) << id;
    double x = 0.0;
    EXPECT_NE(P(id)->GetNumberEx(x, 1), 0) << id;
  }
}

// ---- Download ------------------------------------------------------------------------------

TEST_F(TamrelWireTest, DownloadWritesTheWholeConfigurationAndEndsAfterTheStore) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  ASSERT_EQ(Download(doc), 0);
  EXPECT_EQ(tamrel->Requests(), FullSequence());
  EXPECT_EQ(link->GetState(), 0);
  EXPECT_FALSE(link->longPostDownloadWait);
  // The device holds the configuration.
  EXPECT_EQ(device->Byte(59), 0x41);
  EXPECT_EQ(device->Byte(15), 9);
  EXPECT_EQ(device->Byte(64), 'f');
  auto* download = dynamic_cast<CTamrelParmDownload*>(P(93));
  ASSERT_NE(download, nullptr);
  EXPECT_FALSE(download->ScratchPadRefused());
  EXPECT_EQ(download->GetExpectedSeconds(), 60u);
}

TEST_F(TamrelWireTest, PellixTakesTheLatchingByteAsATableWrite) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(633)->SetChoiceEx(1, 3);
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = FullSequence();
  expected[9] = {0xA1, 0xA0, 0x00, 0x66};
  expected.insert(expected.begin() + 10, Bytes{0xA1, 0xA0, 0x08, 0x01});
  EXPECT_EQ(tamrel->Requests(), expected);
}

TEST_F(TamrelWireTest, RefusedScratchPadSendsNoFurtherBlocks) {
  MakeBox(InterfaceBox::Mode::Analog);
  tamrel->StatusTimes({0xB1, 0x06}, TamrelDevice::kStatusNotValid, 1);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = FullSequence();
  expected.erase(expected.begin() + 5, expected.begin() + 8);
  EXPECT_EQ(tamrel->Requests(), expected);
  auto* download = dynamic_cast<CTamrelParmDownload*>(P(93));
  EXPECT_TRUE(download->ScratchPadRefused());
}

TEST_F(TamrelWireTest, UnknownValuesAreLeftOutAndTheStoreIsStillReached) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(34)->ResetValue();
  doc.GetParameter(13)->ResetValue();
  doc.GetParameter(1)->ResetValue();
  doc.GetParameter(628)->ResetValue();
  ASSERT_EQ(doc.GetParameter(13)->GetStatusRaw(), PARM_UNKNOWN);
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = FullSequence();
  expected.erase(expected.begin() + 9);                       // latching
  expected.erase(expected.begin() + 2, expected.begin() + 8);  // range, damping, pad
  EXPECT_EQ(tamrel->Requests(), expected);
}

struct RefusalCase {
  Bytes prefix;
  int16_t tamrelType;
  int result;
};

class TamrelRefusalTest : public TamrelWireTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TamrelRefusalTest, ToleratedRefusalsGoOnOthersEndTheDownload) {
  const RefusalCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  tamrel->StatusTimes(c.prefix, TamrelDevice::kStatusNotValid, 1);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(633)->SetChoiceEx(c.tamrelType, 3);
  EXPECT_EQ(Download(doc), c.result);
  const std::vector<Bytes> requests = tamrel->Requests();
  EXPECT_EQ(requests.back() == Bytes{0x91}, c.result == 0);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TamrelRefusalTest,
    ::testing::Values(RefusalCase{{0x66}, 0, 0},                  // latching
                      RefusalCase{{0xA1, 0xA0, 0x08}, 1, 0},      // NAMUR (Pellix)
                      RefusalCase{{0xB1, 0x04}, 1, 0},            // mode byte on a Pellix
                      RefusalCase{{0xB1, 0x04}, 0, 107},          // mode byte on a Sorvane
                      RefusalCase{{0x31}, 0, 107},                // damping
                      RefusalCase{{0x41}, 0, 107}));              // tag

// A download that cannot send every request ends before its first: nothing is written (the
// device keeps its image) and the failure names the value. A tag that cannot be read ends it
// with 111; a device object without the NAMUR setting (request 12) with 231, not after the
// eleven requests before it.
class TamrelRefusedDownloadTest : public TamrelWireTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    if (!GetParam().missing) return TamrelWireTest::NewOnlineDevice();
    return std::make_unique<DeviceWithout<CDevObjTamrel>>(GetParam().id, &sink, 14, link.get(), true);
  }
};

TEST_P(TamrelRefusedDownloadTest, EndsBeforeTheFirstWriteNamingTheValue) {
  const StopCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(633)->SetChoiceEx(1, 3);  // a Pellix, which takes the NAMUR setting
  if (!c.missing) doc.GetParameter(c.id)->ResetValue();
  const std::vector<uint8_t> before = ImageBytes(*device);
  EXPECT_EQ(Download(doc), c.result);
  ExpectRefusedBeforeTheFirstWrite(c, tamrel->Requests().size(), before, *device, *link, *online);
}

INSTANTIATE_TEST_SUITE_P(Values, TamrelRefusedDownloadTest,
                         ::testing::Values(StopCase{"Tag", 0, false, 111}, StopCase{"NamurMissing", 629, true, 231}),
                         StopCaseName);

TEST_F(TamrelWireTest, StillStoringSendsTheStoreAgain) {
  MakeBox(InterfaceBox::Mode::Analog);
  tamrel->StoringTimes(3);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  ASSERT_EQ(Download(doc), 0);
  const std::vector<Bytes> requests = tamrel->Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{0x91}), 4);
  EXPECT_EQ(requests.back(), Bytes{0x91});
}

TEST_F(TamrelWireTest, AStoreThatNeverEndsEndsTheDownloadBusy) {
  MakeBox(InterfaceBox::Mode::Analog);
  tamrel->StoringTimes(1000);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  EXPECT_EQ(Download(doc), 109);
  const std::vector<Bytes> requests = tamrel->Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{0x91}),
            CTamrelParmDownload::kStoreRepeatLimit + 1);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(TamrelWireTest, AnAnalogBoxFollowsADeviceSwitchedToTessel) {
  MakeBox(InterfaceBox::Mode::Analog);
  BoxFollowsTo(InterfaceBox::Mode::Tessel4);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(101)->SetChoiceEx(1, 3);  // Tessel
  doc.GetParameter(25)->SetChoiceEx(0, 3);   // 4 Byte
  StartTamrelDownload(doc);
  // Request 15 goes out after the store; its reply asks for the long quiet time and sets the
  // box mode the link expects.
  for (int i = 0; i < 20000 && !link->longPostDownloadWait; ++i) PollTick();
  ASSERT_TRUE(link->longPostDownloadWait);
  std::vector<Bytes> expected = FullSequence();
  expected[10] = {0xB1, 0x04, 0x25, 0xFF, 0xFF, 0xFF, 0xFF};
  expected.push_back({0xB1, 0x0B});
  EXPECT_EQ(tamrel->Requests(), expected);
  EXPECT_EQ(link->GetModemMode(), 2);
  const uint32_t finalReply = clock.Tick();
  ASSERT_EQ(UntilNotice(93), 0);
  // The 15000 ms quiet time after the last send (the reply came at most the analog box's
  // 2200 ms gap after it), then the second of settling once the box's mode agrees.
  EXPECT_GE(clock.Tick() - finalReply, 15000u - 2200u + 1000u);
  EXPECT_LE(clock.Tick() - finalReply, 15000u + 1000u + 3 * 165u);
  EXPECT_FALSE(P(93)->BoxDidNotFollow());
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_EQ(link->GetState(), 0);
}

// A reply to the mode change that is none of the forms asking for a quiet time (here three
// bytes whose transmitter status is not "stored") asks for none: the configuration is stored,
// and the download ends with success, the box mode brought in line.
TEST_F(TamrelWireTest, AnyOtherReplyToTheModeChangeEndsTheDownloadWithSuccess) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(101)->SetChoiceEx(1, 3);  // Tessel
  doc.GetParameter(25)->SetChoiceEx(0, 3);   // 4 Byte
  box.SetTransmitterReply({0xB1, 0x0B}, {0x20, 0x00, 0x20});
  StartTamrelDownload(doc);
  // The box takes the device's new mode once the mode change has gone out.
  const auto modeChangeSent = [this] {
    const std::vector<Bytes> requests = box.TransmitterRequests();
    return std::find(requests.begin(), requests.end(), Bytes{0xB1, 0x0B}) != requests.end();
  };
  for (int i = 0; i < 20000 && !modeChangeSent(); ++i) PollTick();
  ASSERT_TRUE(modeChangeSent());
  box.SetMode(InterfaceBox::Mode::Tessel4);
  EXPECT_EQ(UntilNotice(93), 0);
  EXPECT_FALSE(P(93)->BoxDidNotFollow());
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  EXPECT_EQ(link->GetModemMode(), 2);
  EXPECT_EQ(link->GetState(), 0);
}

// A box that never takes the device's new mode (asked, it keeps answering analog) holds the
// download for a minute after the quiet time, no longer. The device took the whole
// configuration, so the download ends with success; that the box did not follow is the
// download's to say.
TEST_F(TamrelWireTest, ABoxThatNeverFollowsEndsTheWaitAfterAMinute) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(101)->SetChoiceEx(1, 3);
  StartTamrelDownload(doc);
  for (int i = 0; i < 20000 && !link->longPostDownloadWait; ++i) PollTick();
  ASSERT_TRUE(link->longPostDownloadWait);
  for (int i = 0; i < 20000 && link->longPostDownloadWait; ++i) PollTick();
  const uint32_t waitBegan = clock.Tick();
  EXPECT_EQ(UntilNotice(93), 0);
  EXPECT_GE(clock.Tick() - waitBegan, CParameter::kStateWaitLimitMs);
  EXPECT_LE(clock.Tick() - waitBegan, CParameter::kStateWaitLimitMs + 3 * 165u);
  EXPECT_TRUE(P(93)->BoxDidNotFollow());
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_ANALOG);
  EXPECT_EQ(device->Byte(32) & 0x04, 0x04);  // the device talks Tessel now
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(TamrelWireTest, ExpectedDurationFollowsTheBoxMode) {
  MakeBox(InterfaceBox::Mode::Tessel4);
  GoOnline();
  EXPECT_EQ(P(93)->GetExpectedSeconds(), 36u);
}

TEST_F(TamrelWireTest, OutputWriteSendsTheConfigurationAndReadsTheDatabaseAgain) {
  MakeBox(InterfaceBox::Mode::Analog);
  device->SetByte(59, 0x01);  // T/C - K, linear
  device->SetByte(48, 0x01);
  device->Normalise();
  ASSERT_EQ(Upload(), 0);
  tamrel->ClearRequests();
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterText(97, "Unlinearized", 0, 97), 0);
  ASSERT_EQ(UntilNotice(97), 0);
  const std::vector<Bytes> requests = tamrel->Requests();
  ASSERT_GT(requests.size(), 1u);
  EXPECT_EQ(requests.front(), (Bytes{0xB1, 0x05, 0x01, 0x21, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(device->Byte(59), 0x21);
  // The units follow: an unlinearized thermocouple reads in millivolts.
  int16_t units = 0;
  EXPECT_EQ(P(51)->GetChoiceEx(units, 1), 0);
  EXPECT_EQ(units, 17);
  EXPECT_EQ(P(35)->GetName(), "Raw Sensor Output");
}

// ---- Sensor Type write with the database re-read ---------------------------------------------

TEST_F(TamrelWireTest, SensorTypeWriteReadsTheDatabaseAgain) {
  MakeBox(InterfaceBox::Mode::Analog);
  device->SetByte(59, 0x41);  // T/C - K, fault detect
  device->SetByte(48, 0x00);
  device->Normalise();
  ASSERT_EQ(Upload(), 0);
  tamrel->ClearRequests();
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterText(21, "RTD - PT100D", 0, 21), 0);
  ASSERT_EQ(UntilNotice(21), 0);
  const std::vector<Bytes> requests = tamrel->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), (Bytes{0xB1, 0x05, 0x00, 0x51, 0xFF, 0xFF, 0xFF}));
  // The database was read again after the write.
  EXPECT_GT(requests.size(), 1u);
  EXPECT_EQ(device->Byte(59), 0x51);
  int16_t choice = 0;
  EXPECT_EQ(P(21)->GetChoiceEx(choice, 1), 0);
  EXPECT_EQ(choice, 10);
  for (uint16_t id : {1, 5, 9, 26, 30, 46}) EXPECT_NE(P(id)->GetStatusRaw(), PARM_UNREAD) << id;
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(TamrelWireTest, SensorTypeWriteRefusedByTheDeviceKeepsTheOldSensor) {
  MakeBox(InterfaceBox::Mode::Analog);
  device->SetByte(59, 0x41);
  device->Normalise();
  ASSERT_EQ(Upload(), 0);
  tamrel->StatusTimes({0xB1, 0x05}, TamrelDevice::kStatusNotValid, 1);
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterText(21, "RTD - PT100D", 0, 21), 0);
  EXPECT_EQ(UntilNotice(21), 107);
  int16_t choice = 0;
  EXPECT_EQ(P(21)->GetChoiceEx(choice, 1), 0);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(link->GetState(), 0);
}

}  // namespace
