// The Velmor against the simulated transmitter on the direct interface (pseudo-terminal, fake
// clock): the download's frames and what they change in the device, read back by an upload;
// the Sensor Type write with its database re-read (started, refused while the sequence is not
// idle, failed); and the range limits of a custom sensor from its definition file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/device_classes.h"
#include "framework/archive/archive.h"
#include "tests/models_ptmv/refused_download.h"
#include "tests/models_ptmv/velmor/velmor_fixture.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/model_wire_fixture.h"

namespace {

namespace fs = std::filesystem;

float SingleAt(const DeviceImage& image, unsigned at) {
  const uint32_t bits = static_cast<uint32_t>(image.Byte(at)) << 24 |
                        static_cast<uint32_t>(image.Byte(at + 1)) << 16 |
                        static_cast<uint32_t>(image.Byte(at + 2)) << 8 | image.Byte(at + 3);
  float x = 0.0f;
  std::memcpy(&x, &bits, 4);
  return x;
}

// A sensor file with segments segments; limits -100, 0, 300, 400, 500, 600, 700;
// segment 1: 2x + 10; segment 2: 0.001x^2 + x + 5; segment 3: 0.5x^3 - 7; the others 9999.
void WriteSensorFile(const fs::path& folder, const std::string& name, int segments) {
  std::ofstream out(folder / (name + ".txt"), std::ios::binary);
  out << "Version: 1\r\nName: " << name << "\r\nSensor ID: 7\r\nSensor Type: RTD\r\n"
      << "Number of Segments: " << segments << "\r\nConfiguration: 4-wire\r\n"
      << "Property: Sensor Configuration\r\nLabel:\tValue:\r\n";
  const double limits[] = {-100, 0, 300, 400, 500, 600, 700};
  for (int i = 0; i < 7; ++i) out << "Segment " << i + 1 << "(limit)\t" << limits[i] << "\r\n";
  const double coefficients[6][4] = {{0, 0, 2, 10},        {0, 0.001, 1, 5},
                                     {0.5, 0, 0, -7},      {0, 0, 0, 9999},
                                     {0, 0, 0, 9999},      {0, 0, 0, 9999}};
  for (int k = 0; k < 6; ++k) {
    for (int j = 0; j < 4; ++j) {
      out << "Segment " << k + 1 << "(" << static_cast<char>('a' + j) << ")\t"
          << coefficients[k][j] << "\r\n";
    }
  }
  out << "DL Curve A\t0\r\nDL Curve B\t0\r\nDL Curve C\t0\r\nDL Curve D\t0\r\n";
}

// A fresh folder for sensor files, named after the running test.
fs::path SensorFolder() {
  fs::path folder = fs::temp_directory_path() /
                    ("kiv_velmor_sensor_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

class VelmorWireTest : public ModelWireTest {
 protected:
  void SetUp() override {
    ModelWireTest::SetUp();
    UseDevice(7, 31);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>("TT-7    "[i]));
    SetSingle(292, -50.0f);  // LRV
    SetSingle(288, 400.0f);  // URV
    device->SetByte(59, 0x00);   // thermocouple
    device->SetByte(308, 0x07);  // "ThermocoupleK"
    device->SetByte(48, 0x00);   // line filter
    device->SetByte(310, 0x00);  // input gain
    device->Normalise();
    velmorSim = std::make_unique<VelmorDevice>(*device);
    sim.SetResponder(velmorSim.get());
    MakeLink();
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_TRUE(link->IsDirectConnected());
  }
  void TearDown() override {
    online.reset();
    sim.SetResponder(nullptr);
    ModelWireTest::TearDown();
  }
  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    return std::make_unique<CDevObjVelmor>(&sink, 14, link.get(), true);
  }

  void SetSingle(unsigned at, float x) {
    const Bytes bytes = Single(x);
    for (unsigned i = 0; i < 4; ++i) device->SetByte(at + i, bytes[i]);
  }

  // The item requests the image answered from index `from` on (write frames left out).
  std::vector<Bytes> ItemRequestsFrom(size_t from) const {
    std::vector<Bytes> items;
    const auto requests = device->Requests();
    for (size_t i = from; i < requests.size(); ++i) {
      const Bytes& frame = requests[i].first;
      if (frame.size() == 5 && frame[1] == 0x05) items.push_back(frame);
    }
    return items;
  }

  std::unique_ptr<VelmorDevice> velmorSim;
};

TEST_F(VelmorWireTest, UploadDecodesTheImageThroughTheDirectInterface) {
  ASSERT_EQ(Upload(), 0);
  std::string tag;
  ASSERT_EQ(P(0)->GetValueTextEx(tag, 1), 0);
  EXPECT_EQ(tag, "TT-7");
  EXPECT_DOUBLE_EQ(NumberOf(1), -50.0);
  EXPECT_DOUBLE_EQ(NumberOf(9), 400.0);
  int16_t sensorClass = -1;
  ASSERT_EQ(P(21)->GetChoiceEx(sensorClass, 1), 0);
  EXPECT_EQ(sensorClass, 0);
}

// ---- Download: the frames on the wire and the device afterwards -------------------------------

TEST_F(VelmorWireTest, DownloadWritesEveryFrameAndAnUploadReadsTheValuesBack) {
  ASSERT_EQ(Upload(), 0);
  // The document's values, put in place as the application copies them.
  const auto setNumber = [this](uint16_t id, double x) {
    Peek::Number(P(id)) = x;
    Peek::Status(P(id)) = PARM_VALID;
  };
  const auto setChoice = [this](uint16_t id, int16_t c) {
    Peek::Choice(P(id)) = c;
    Peek::Status(P(id)) = PARM_VALID;
  };
  Peek::Text(P(0)) = "TT-1";
  Peek::Status(P(0)) = PARM_VALID;
  for (uint16_t id : {634, 635, 636, 637, 13, 26, 30}) setNumber(id, 1.0);
  setNumber(1, 0.0);
  setNumber(9, 150.0);
  for (uint16_t id = 645; id <= 679; ++id) setNumber(id, id - 640.0);
  setChoice(24, 1);
  setChoice(96, 1);
  setChoice(21, 0);
  Peek::Text(P(638)) = "ThermocoupleK";
  Peek::Status(P(638)) = PARM_VALID;
  setChoice(98, 1);
  setChoice(644, 1);
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterCommand(93, 0, 0, 93), 0);
  ASSERT_EQ(UntilNotice(93), 0);

  const std::vector<Bytes> writes = velmorSim->Writes();
  const Bytes heads[] = {{0x13, 12, 6},  {0x11, 12, 8},  {0x11, 12, 16}, {0x11, 6, 24},
                         {0x11, 12, 0},  {0x11, 6, 26},  {0x17, 20, 0},  {0x12, 8, 96},
                         {0x12, 8, 100}, {0x12, 8, 104}, {0x12, 8, 108}, {0x12, 8, 112},
                         {0x12, 8, 116}, {0x12, 8, 120}, {0x12, 20, 0},  {0x12, 20, 16},
                         {0x12, 20, 32}, {0x12, 20, 48}, {0x12, 20, 64}, {0x13, 12, 14},
                         {0x12, 20, 80}};
  ASSERT_EQ(writes.size(), std::size(heads));
  for (size_t k = 0; k < writes.size(); ++k) {
    EXPECT_EQ(Bytes(writes[k].begin(), writes[k].begin() + 3), heads[k]) << "request " << k + 1;
  }
  EXPECT_EQ(writes[0], Sealed({0x13, 12, 6, 'T', 'T', '-', '1', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(writes[4], Sealed(Concat({{0x11, 12, 0}, Single(0.0f), Single(150.0f)})));
  EXPECT_EQ(writes[3], Sealed({0x11, 6, 24, 0x01, 0x03}));
  EXPECT_EQ(link->GetState(), 0);

  // The device holds the new tag and range; a fresh upload shows them.
  EXPECT_EQ(SingleAt(*device, 292), 0.0f);
  EXPECT_EQ(SingleAt(*device, 288), 150.0f);
  ASSERT_EQ(Upload(), 0);
  std::string tag;
  ASSERT_EQ(P(0)->GetValueTextEx(tag, 1), 0);
  EXPECT_EQ(tag, "TT-1");
  EXPECT_DOUBLE_EQ(NumberOf(1), 0.0);
  EXPECT_DOUBLE_EQ(NumberOf(9), 150.0);
  int16_t direction = -1;
  ASSERT_EQ(P(24)->GetChoiceEx(direction, 1), 0);
  EXPECT_EQ(direction, 1);
}

// A device with a custom sensor ("Custom", code 31): the document saved after the upload and
// opened again keeps the range limits it holds, and its download sends them in the
// range-limit frame (request 20).
TEST_F(VelmorWireTest, CustomSensorDocumentReopensWithItsLimitsAndDownloadsThem) {
  ASSERT_TRUE(RegisterVelmorDeviceClass());
  device->SetByte(308, 0x1F);  // "Custom"
  SetSingle(300, 500.0f);      // URL
  SetSingle(304, -100.0f);     // LRL
  ASSERT_EQ(Upload(), 0);
  ASSERT_DOUBLE_EQ(NumberOf(26), 500.0);
  ASSERT_DOUBLE_EQ(NumberOf(30), -100.0);

  CArchive saved;
  saved.WriteObject(online.get());
  std::unique_ptr<CDevObj> doc;
  {
    device_document::ScopedLoadingFormat format({device_document::kTypeVelmor, device_document::kCurrentVersion});
    CArchive opened(saved.Buffer());
    LoadDeviceObject(opened, doc);
  }
  ASSERT_NE(doc, nullptr);
  std::string sensor;
  ASSERT_EQ(doc->GetParameter(638)->GetValueTextEx(sensor, 1), 0);
  EXPECT_EQ(sensor, "Custom");
  for (const auto& [id, shown] : {std::pair<uint16_t, const char*>{26, "500.0"}, {30, "-100.0"}}) {
    std::string text;
    ASSERT_EQ(doc->GetParameter(id)->GetValueText(text, 0), 0) << id;
    EXPECT_EQ(text, shown) << id;
    EXPECT_EQ(doc->GetParameter(id)->GetStatusRaw() & ~PARM_CHANGED, PARM_VALID) << id;
  }

  velmorSim->ClearWrites();
  ASSERT_EQ(StartDownload(*doc), 0);
  ASSERT_EQ(UntilDownloadEnds(), 0);
  std::vector<Bytes> limits;
  for (const Bytes& frame : velmorSim->Writes()) {
    if (frame.size() > 3 && frame[0] == 0x13 && frame[2] == 0x0E) limits.push_back(frame);
  }
  // LRL -100.0 (C2 C8 00 00), URL 500.0 (43 FA 00 00).
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0], (Bytes{0x13, 0x0C, 0x0E, 0xC2, 0xC8, 0x00, 0x00, 0x43, 0xFA, 0x00, 0x00, 0xF4}));
}

TEST_F(VelmorWireTest, DownloadRefusedByTheDeviceStopsAtTheFirstFrame) {
  ASSERT_EQ(Upload(), 0);
  Peek::Text(P(0)) = "TT-1";
  Peek::Status(P(0)) = PARM_VALID;
  velmorSim->WriteReplyTimes(0x20, 0x00, 1);  // the interface reports no response
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterCommand(93, 0, 0, 93), 0);
  EXPECT_EQ(UntilNotice(93), 105);
  EXPECT_EQ(velmorSim->Writes().size(), 1u);
  EXPECT_EQ(link->GetState(), 0);
}

// A download that cannot send every request ends before its first: nothing is written (the
// device keeps its image) and the failure names the value. A tag that cannot be read ends it
// with 111; a device object without Segment 6D (the last request) with 231, not after the
// twenty requests before it.
class VelmorRefusedDownloadTest : public VelmorWireTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    if (!GetParam().missing) return VelmorWireTest::NewOnlineDevice();
    return std::make_unique<DeviceWithout<CDevObjVelmor>>(GetParam().id, &sink, 14, link.get(), true);
  }
};

TEST_P(VelmorRefusedDownloadTest, EndsBeforeTheFirstWriteNamingTheValue) {
  const StopCase& c = GetParam();
  ASSERT_EQ(Upload(), 0);
  if (!c.missing) P(c.id)->ResetValue();
  const std::vector<uint8_t> before = ImageBytes(*device);
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterCommand(93, 0, 0, 93), 0);
  EXPECT_EQ(UntilNotice(93), c.result);
  ExpectRefusedBeforeTheFirstWrite(c, velmorSim->Writes().size(), before, *device, *link, *online);
}

INSTANTIATE_TEST_SUITE_P(Values, VelmorRefusedDownloadTest,
                         ::testing::Values(StopCase{"Tag", 0, false, 111},
                                           StopCase{"Segment6DMissing", 675, true, 231}),
                         StopCaseName);

// The custom-sensor tables (the reverse polynomial, the segment limits and coefficients) are
// used by the transmitter under a custom sensor only. A document that holds no value for one
// of them leaves its request out either way; the download names it only where the document's
// sensor is a custom one, where the transmitter measures with what it keeps there.
struct TableCase {
  const char* name;
  uint8_t sensorCode;  // image byte 308: 0x07 "ThermocoupleK", 0x1F "Custom"
  const char* leftOut;
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class VelmorTableGapTest : public VelmorWireTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(VelmorTableGapTest, ATableValueIsNamedUnderACustomSensorOnly) {
  constexpr uint16_t kSegmentLimit3 = 647;
  const TableCase& c = GetParam();
  device->SetByte(308, c.sensorCode);
  ASSERT_EQ(Upload(), 0);
  P(kSegmentLimit3)->ResetValue();
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterCommand(93, 0, 0, 93), 0);
  ASSERT_EQ(UntilNotice(93), 0);
  const std::vector<Bytes> writes = velmorSim->Writes();
  EXPECT_EQ(writes.size(), 20u);
  for (const Bytes& frame : writes) EXPECT_NE(Bytes(frame.begin(), frame.begin() + 3), (Bytes{0x12, 8, 104}));
  EXPECT_EQ(online->DescribeLeftOut(93), c.leftOut);
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, VelmorTableGapTest,
    ::testing::Values(TableCase{"Standard", 0x07, ""},
                      TableCase{"Custom", 0x1F,
                                "Database Written, except Segment Limit 3, for which the document holds no value: the "
                                "transmitter keeps its own."}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// ---- Output calibration: no count nobody set goes out ------------------------------------------

// The output calibration counts C0 (640) and C100 (641) are set only by the number operations:
// the card takes the current measured at 4 mA or 20 mA and corrects the count it holds. C0 is
// set in the program and goes out in C100's frame. A C100 write whose frame would carry a count
// that nothing set is refused before anything is sent, with the result that says why: 119 for
// C100's own count (a text alone names none; a current measured against a count the upload
// could not read gives none), 111 for a C0 that holds none.
struct UnsetCountCase {
  const char* name;
  uint16_t unknownCount;  // 640 or 641: a count the upload could not read; 0: none
  bool c0FromTheCard;     // C0 first set as the card sets it, from 4.1 mA
  const char* text;       // C100 written as this text, or else from a measured current
  double measured;
  int result;
};

void PrintTo(const UnsetCountCase& c, std::ostream* out) { *out << c.name; }

class VelmorUnsetCountTest : public VelmorWireTest, public ::testing::WithParamInterface<UnsetCountCase> {};

TEST_P(VelmorUnsetCountTest, C100WriteIsRefusedWithNothingSent) {
  constexpr uint16_t kC0 = 640, kC100 = 641;
  const UnsetCountCase& c = GetParam();
  ASSERT_EQ(Upload(), 0);
  if (c.unknownCount != 0) P(c.unknownCount)->ResetValue();
  velmorSim->ClearWrites();
  if (c.c0FromTheCard) {
    ASSERT_EQ(online->WriteParameterNumber(kC0, 4.1, 1, kC0), 0);
    ASSERT_EQ(UntilNotice(kC0), 0);
  }
  const DeviceResult started = c.text != nullptr ? online->WriteParameterText(kC100, c.text, 0, kC100)
                                                 : online->WriteParameterNumber(kC100, c.measured, 0, kC100);
  ASSERT_EQ(started, 0);
  EXPECT_EQ(UntilNotice(kC100), c.result);
  EXPECT_TRUE(velmorSim->Writes().empty()) << velmorSim->Writes().size() << " requests went out";
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, VelmorUnsetCountTest,
    ::testing::Values(UnsetCountCase{"TextAlone", 0, false, "20.5", 0.0, 119},
                      UnsetCountCase{"MeasuredWhileItsCountIsUnknown", 641, false, nullptr, 20.1, 119},
                      UnsetCountCase{"C0MeasuredWhileItsCountIsUnknown", 640, true, nullptr, 20.1, 111}),
    [](const ::testing::TestParamInfo<UnsetCountCase>& info) { return std::string(info.param.name); });

// ---- Sensor Type write: the database read again ------------------------------------------------

TEST_F(VelmorWireTest, SensorTypeWriteReadsTheDatabaseAgainBeforeItEnds) {
  ASSERT_EQ(Upload(), 0);
  // Switched to an RTD, the device resets its range: the re-read must bring that in.
  SetSingle(292, 0.0f);
  SetSingle(288, 100.0f);
  const size_t before = device->Requests().size();
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterChoice(21, 1, 0, 21), 0);
  ASSERT_EQ(UntilNotice(21), 0);

  const std::vector<Bytes> writes = velmorSim->Writes();
  ASSERT_EQ(writes.size(), 1u);
  // The sensor byte: class 1 (0x20) with the K thermocouple's code 7 and 50 Hz; the gain 0.
  EXPECT_EQ(writes[0], Sealed({0x11, 0x06, 0x1A, 0x27, 0x00}));
  EXPECT_EQ(device->Byte(59) & 0x60, 0x20);
  // The whole kind-7 list was read again, from its first item.
  const std::vector<Bytes> items = ItemRequestsFrom(before);
  ASSERT_FALSE(items.empty());
  const auto& first = device_kinds::ItemsOf(7)[0].request;
  EXPECT_EQ(items.front(), Bytes(first, first + 5));
  EXPECT_EQ(items.size(), device_kinds::ItemsOf(7).size());
  // Before the write reported success, the range came back from the device.
  EXPECT_DOUBLE_EQ(NumberOf(1), 0.0);
  EXPECT_DOUBLE_EQ(NumberOf(9), 100.0);
  for (uint16_t id : {1, 5, 9, 26, 30, 46}) EXPECT_NE(P(id)->GetStatusRaw(), PARM_UNREAD) << id;
  int16_t sensorClass = -1;
  ASSERT_EQ(P(21)->GetChoiceEx(sensorClass, 1), 0);
  EXPECT_EQ(sensorClass, 1);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(VelmorWireTest, SensorTypeWriteWithTheSequenceNotIdleEndsWith107) {
  ASSERT_EQ(Upload(), 0);
  RunToEnd(1);
  ASSERT_EQ(link->GetSequenceState(false), SEQUENCE_DONE);
  const size_t before = device->Requests().size();
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterChoice(21, 1, 0, 21), 0);
  EXPECT_EQ(UntilNotice(21), 107);
  EXPECT_EQ(velmorSim->Writes().size(), 1u);
  EXPECT_TRUE(ItemRequestsFrom(before).empty());
  // The written class stays (the device took it).
  int16_t sensorClass = -1;
  ASSERT_EQ(P(21)->GetChoiceEx(sensorClass, 1), 0);
  EXPECT_EQ(sensorClass, 1);
  EXPECT_EQ(link->GetState(), 0);
  EXPECT_EQ(link->GetSequenceState(true), SEQUENCE_DONE);
}

TEST_F(VelmorWireTest, SensorTypeWriteWhoseReReadFailsEndsWith100) {
  ASSERT_EQ(Upload(), 0);
  const auto& first = device_kinds::ItemsOf(7)[0].request;
  device->NoAnswer(Bytes(first, first + 5));
  ASSERT_EQ(online->WriteParameterChoice(21, 1, 0, 21), 0);
  EXPECT_EQ(UntilNotice(21), 100);
  int16_t sensorClass = -1;
  ASSERT_EQ(P(21)->GetChoiceEx(sensorClass, 1), 0);
  EXPECT_EQ(sensorClass, 1);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
  EXPECT_EQ(link->GetState(), 0);
}

// The sensor write's configuration request chooses the gain of a standard sensor and stores
// it into Input Gain. Every request is built before the first goes out; that check stores
// nothing, so a write it refuses (here for a reverse polynomial coefficient that cannot be
// read) leaves Input Gain, and every other value and status, as it was, and the device too:
// the card and the next download do not carry a gain the device lacks.
TEST_F(VelmorWireTest, SensorTypeWriteRefusedBeforeItsFirstRequestChangesNoValue) {
  ASSERT_EQ(Upload(), 0);
  ASSERT_EQ(P(682)->SetChoiceEx(0, 3), 0);  // the sensor configuration "standard"
  P(677)->ResetValue();                     // Reverse Polynomial B: no value
  int16_t gain = 0;
  ASSERT_EQ(P(644)->GetChoiceEx(gain, 1), 0);
  ASSERT_NE(gain, 32);  // the gain ThermocoupleB chooses
  CDevObjVelmor values(nullptr, 14, nullptr, false);
  values.CopyValuesFrom(*online);
  std::vector<uint16_t> statuses;
  for (CParameter* p : online->Parameters()) statuses.push_back(p->GetStatusRaw());
  const std::vector<uint8_t> before = ImageBytes(*device);
  velmorSim->ClearWrites();

  ASSERT_EQ(online->WriteParameterText(638, "ThermocoupleB", 0, 638), 0);
  EXPECT_EQ(UntilNotice(638), 111);

  EXPECT_TRUE(velmorSim->Writes().empty()) << velmorSim->Writes().size() << " requests went out";
  EXPECT_EQ(ImageBytes(*device), before);
  ASSERT_EQ(P(644)->GetChoiceEx(gain, 1), 0);
  EXPECT_NE(gain, 32);
  size_t at = 0;
  auto kept = values.Parameters().begin();
  for (CParameter* p : online->Parameters()) {
    EXPECT_TRUE(p->IsEqual(**kept)) << p->GetId();
    EXPECT_EQ(p->GetStatusRaw(), statuses[at]) << p->GetId();
    ++kept;
    ++at;
  }
}

// The device never reports its sensor configuration, so after an upload it cannot be read.
// A sensor of the table written from the card goes out all the same, with the gain the
// table gives it, and the device holds it afterwards.
TEST_F(VelmorWireTest, SensorTypeWriteAfterAnUploadTakesTheTablesGain) {
  ASSERT_EQ(Upload(), 0);
  int16_t setup = 0;
  ASSERT_NE(P(682)->GetChoiceEx(setup, 3), 0);
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterText(638, "ThermocoupleB", 0, 638), 0);
  ASSERT_EQ(UntilNotice(638), 0);
  std::vector<Bytes> configuration;
  for (const Bytes& frame : velmorSim->Writes()) {
    if (frame.size() > 4 && frame[0] == 0x11 && frame[2] == 0x1A) configuration.push_back(frame);
  }
  ASSERT_EQ(configuration.size(), 1u);
  EXPECT_EQ(configuration[0][3] & 0x1F, 4);  // "ThermocoupleB"
  EXPECT_EQ(device->Byte(308) & 0x1F, 4);
  int16_t gain = 0;
  ASSERT_EQ(P(644)->GetChoiceEx(gain, 1), 0);
  EXPECT_EQ(gain, 32);
  std::string sensor;
  ASSERT_EQ(P(638)->GetValueTextEx(sensor, 3), 0);
  EXPECT_EQ(sensor, "ThermocoupleB");
}

// ---- Sensor Type (638): a custom sensor's range limits go to the device ----------------------

class VelmorCustomSensorWireTest : public VelmorWireTest {
 protected:
  void SetUp() override {
    VelmorWireTest::SetUp();
    folder = SensorFolder();
    host.optionStrings["SensorPath"] = folder.string() + "/";
  }
  void TearDown() override {
    VelmorWireTest::TearDown();
    fs::remove_all(folder);
  }
  fs::path folder;
};

// The range-limit frame of the write carries the limits of the sensor being written, taken
// from its definition file, not the defaults of an unknown code.
TEST_F(VelmorCustomSensorWireTest, SensorTypeWriteOfACustomSensorSendsItsRangeLimits) {
  WriteSensorFile(folder, "Probe Nine", 2);  // URL 395, LRL -190 (degrees C)
  ASSERT_EQ(Upload(), 0);
  ASSERT_EQ(P(682)->SetChoiceEx(1, 3), 0);  // the sensor configuration "custom"
  velmorSim->ClearWrites();
  ASSERT_EQ(online->WriteParameterText(638, "Probe Nine", 0, 638), 0);
  ASSERT_EQ(UntilNotice(638), 0);
  std::vector<Bytes> limits;
  for (const Bytes& frame : velmorSim->Writes()) {
    if (frame.size() > 3 && frame[0] == 0x13 && frame[2] == 0x0E) limits.push_back(frame);
  }
  const Bytes lower = Single(-190.0f);
  const Bytes upper = Single(395.0f);
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0], Sealed({0x13, 0x0C, 0x0E, lower[0], lower[1], lower[2], lower[3], upper[0],
                               upper[1], upper[2], upper[3]}));
  std::string sensor;
  ASSERT_EQ(P(638)->GetValueTextEx(sensor, 3), 0);
  EXPECT_EQ(sensor, "Probe Nine");
}

// A custom sensor file that cannot be read when the write is about to start: gone since it
// was chosen, or naming segments it does not hold (8 or more, or fewer than none). Every
// request of the write is built before the first goes out, so the write ends with 111 with
// nothing sent: the device keeps its sensor, range and segments, rather than being given
// the range, polynomial and segments of a sensor whose code and limits never follow. The
// user is told once, naming the sensor, and the device object goes on polling.
struct BadSensorCase {
  const char* name;
  int segments;  // 0: no file at all
};

void PrintTo(const BadSensorCase& c, std::ostream* out) { *out << c.name; }

class VelmorBadSensorFileTest : public VelmorCustomSensorWireTest,
                                public ::testing::WithParamInterface<BadSensorCase> {};

TEST_P(VelmorBadSensorFileTest, SensorTypeWriteEndsWith111WithNothingSent) {
  const BadSensorCase& c = GetParam();
  if (c.segments != 0) WriteSensorFile(folder, "Probe Nine", c.segments);
  ASSERT_EQ(Upload(), 0);
  ASSERT_EQ(P(682)->SetChoiceEx(1, 3), 0);  // the sensor configuration "custom"
  velmorSim->ClearWrites();
  host.messages.clear();
  std::vector<uint8_t> before;
  for (unsigned n = 0; n < 512; ++n) before.push_back(device->Byte(n));
  ASSERT_EQ(online->WriteParameterText(638, "Probe Nine", 0, 638), 0);
  int result = -1;
  ASSERT_NO_THROW(result = UntilNotice(638));
  EXPECT_EQ(result, 111);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("Probe Nine"), std::string::npos) << host.messages[0].text;
  EXPECT_TRUE(velmorSim->Writes().empty()) << velmorSim->Writes().size() << " requests went out";
  for (unsigned n = 0; n < 512; ++n) EXPECT_EQ(device->Byte(n), before[n]) << "image byte " << n;
  EXPECT_EQ(link->GetState(), 0);
  std::string sensor;
  ASSERT_EQ(P(638)->GetValueTextEx(sensor, 1), 0);
  EXPECT_EQ(sensor, "ThermocoupleK");
  for (int i = 0; i < 20; ++i) ASSERT_NO_THROW(PollTick());
  EXPECT_EQ(host.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, VelmorBadSensorFileTest,
                         ::testing::Values(BadSensorCase{"Missing", 0}, BadSensorCase{"EightSegments", 8},
                                           BadSensorCase{"NegativeSegments", -1}),
                         [](const ::testing::TestParamInfo<BadSensorCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Custom sensor: the range limits from its definition file ---------------------------------

class VelmorCustomSensorTest : public VelmorFixture {
 protected:
  void SetUp() override {
    VelmorFixture::SetUp();
    folder = SensorFolder();
    host.optionStrings["SensorPath"] = folder.string() + "/";
    MakeOffline();
  }
  void TearDown() override {
    VelmorFixture::TearDown();
    fs::remove_all(folder);
  }

  void WriteSensor(const std::string& name, int segments) { WriteSensorFile(folder, name, segments); }

  double Limit(uint16_t id) {
    P(id)->Recalc();
    return Peek::Number(P(id));
  }

  fs::path folder;
};

struct CustomCase {
  int segments;
  double upper;  // the last segment's polynomial at its upper boundary
};

class VelmorCustomLimitTest : public VelmorCustomSensorTest,
                              public ::testing::WithParamInterface<CustomCase> {};

TEST_P(VelmorCustomLimitTest, LimitsComeFromTheSegmentsOfTheFile) {
  const CustomCase& c = GetParam();
  WriteSensor("Probe Nine", c.segments);
  SetText(638, "Probe Nine");
  EXPECT_DOUBLE_EQ(Limit(26), c.upper);
  EXPECT_EQ(P(26)->GetStatusRaw(), PARM_VALID);
  // The lower limit is segment 1 at its lower boundary whatever the count: 2 * -100 + 10.
  EXPECT_DOUBLE_EQ(Limit(30), -190.0);
  EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Segments, VelmorCustomLimitTest,
                         ::testing::Values(CustomCase{1, 10.0},      // 2 * 0 + 10
                                           CustomCase{2, 395.0},     // 90 + 300 + 5
                                           CustomCase{3, 32000000.0}));  // 0.5 * 400^3 - 7 = 31999993, to five digits

TEST_F(VelmorCustomSensorTest, ChangedFileReachesTheLimitOnTheNextRecalculation) {
  WriteSensor("Probe Nine", 1);
  SetText(638, "Probe Nine");
  EXPECT_DOUBLE_EQ(Limit(26), 10.0);
  WriteSensor("Probe Nine", 2);
  EXPECT_DOUBLE_EQ(Limit(26), 395.0);
}

TEST_F(VelmorCustomSensorTest, CustomNameAndUnknownTextLeaveNoComputedLimit) {
  SetNumber(26, 123.0);
  SetText(638, "Custom");
  EXPECT_DOUBLE_EQ(Limit(26), 123.0);
  SetText(638, "?????");
  EXPECT_EQ(Limit(26), 1.1e38);
  EXPECT_EQ(P(26)->GetStatusRaw(), PARM_UNKNOWN);
}

// A sensor name that is no built-in sensor and has no file: the limits cannot be computed.
// The device object's poll goes on (the limits keep their values) and the failure is logged
// once for the name, not on every step.
TEST_F(VelmorCustomSensorTest, MissingSensorFileKeepsTheLimitsAndIsLoggedOnce) {
  SetNumber(26, 850.0);
  SetNumber(30, -40.0);
  SetText(638, "No Such Probe");
  for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(velmor->Poll());
  EXPECT_DOUBLE_EQ(Peek::Number(P(26)), 850.0);
  EXPECT_DOUBLE_EQ(Peek::Number(P(30)), -40.0);
  ASSERT_EQ(host.log.size(), 2u);  // one line for each limit
  EXPECT_NE(host.log[0].find("No Such Probe"), std::string::npos) << host.log[0];
  // Once the file is there the limits follow it.
  WriteSensor("No Such Probe", 2);
  velmor->Poll();
  EXPECT_DOUBLE_EQ(Peek::Number(P(26)), 395.0);
  EXPECT_DOUBLE_EQ(Peek::Number(P(30)), -190.0);
}

// The range values are checked against the sensor's limits. A custom sensor whose file is
// missing has none: a Lower or Upper Range Value typed then (on the card, or by an import)
// is refused as with an unknown sensor, instead of the file's exception ending the program.
TEST_F(VelmorCustomSensorTest, RangeValueTypedWithAMissingSensorFileIsRefused) {
  SetText(638, "No Such Probe");
  for (const uint16_t id : {catalogue_id::kUpperRangeValue, catalogue_id::kLowerRangeValue}) {
    const double before = Peek::Number(P(id));
    DeviceResult result = 0;
    ASSERT_NO_THROW(result = velmor->WriteParameterText(id, "4", 0, 1)) << id;
    EXPECT_EQ(result & 0xFF, parm_result::kValueRefused) << id;
    for (int i = 0; i < 4; ++i) ASSERT_NO_THROW(velmor->Poll());
    EXPECT_EQ(Peek::Number(P(id)), before) << id;
  }
}

}  // namespace
