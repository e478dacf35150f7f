// A whole download of each magnetic-flow model through the simulated box: the requests the
// meter records are the download's request list for the document's values, byte for byte,
// and an upload afterwards shows the values that were downloaded.

#include <algorithm>
#include <cstdio>

#include "tests/models_magflow/e2e/magflow_e2e_fixture.h"
#include "tests/support/magflow_document.h"

namespace {

using Bytes = std::vector<uint8_t>;

class MagflowFullDownloadTest : public MagflowE2eTest {
 protected:
  // The document's values, set raw as a loaded document holds them.
  static void Fill(CDevObj& doc) {
    FillMagflowDocument(doc);
    ASSERT_EQ(doc.GetParameter(34)->SetValueTextEx("PAD", 3), 0);
    SetRawChoice(doc, 482, 0);
    SetRawChoice(doc, 21, doc.GetParameter(549) ? 4 : 0);  // Holvin offers QEX alone
    SetRawChoice(doc, 470, 0);
    SetRawChoice(doc, 505, 3);
    SetRawNumber(doc, 522, 1.0);  // user coefficient (Garrox, Holvin)
    for (uint16_t id : {23, 25, 101}) SetRawChoice(doc, id, 0);
    SetRawChoice(doc, 50, doc.GetParameter(549) ? 0 : 1);
  }

  static std::string Dump(const std::vector<Bytes>& frames) {
    std::string out;
    char hex[4];
    for (const Bytes& f : frames) {
      for (uint8_t b : f) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        out += hex;
      }
      out += "\n";
    }
    return out;
  }

  // Downloads the document through a fresh online object of its class; the final code.
  // A meter whose card has the pulse block and the preset (block 23 reads 48 11 00).
  void MakeDownloadMeter(int kind, uint32_t seed) {
    MakeMeter(kind, seed, InterfaceBox::Mode::Analog);
    device->SetByte(152, 0x48);
    device->SetByte(153, 0x11);
    device->SetByte(154, 0x00);
    device->SetByte(115, 0x16);  // DODO hardware
    device->SetByte(59, 0x20);   // 2 dummies under "QAX"
    if (kind == 6) device->SetByte(70, 0x20);  // the Holvin's detector block is read from 64 on
  }

  template <class Device>
  int Download(Device& doc, int maxTicks = 4000) {
    keeper->ClearRequests();
    EXPECT_EQ(StartDownloadAs<Device>(doc), 0);
    const int result = UntilDownloadEnds(maxTicks);
    link->downloadActive = false;
    if (result > 0) ADD_FAILURE() << Dump(keeper->Requests());
    return result;
  }

  // The read-backs every model sends first (block 0x23; the Garrox and Holvin block 0x3B, the
  // Holvin block 4; the detector block, whose dummies the document does not set and no upload
  // read from this meter), then the frames every model writes first, with the document's
  // values.
  static std::vector<Bytes> CommonHead(int kind) {
    std::vector<Bytes> head = {{0xB0, 0x23}};
    if (kind != 4) head.push_back({0xB0, 0x3B});
    if (kind == 6) head.push_back({0xB0, 0x04});
    head.push_back({0xB0, 0x25});
    Append(head, {
        {0x41, 'F', 'T', '-', '1', ' ', ' ', ' ', ' '},
        {0x11, 0x00, 0x00, 0x00, 0x40, 0xC0, 0x00},  // LRV 0, span 0.75
        {0x31, 0x09},                                // 2 s
        {0xB1, 0x06, 'P', 'A', 'D', ' ', ' ', ' ', ' ', ' '},
        {0xB1, 0x07, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
        {0xB1, 0x08, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
        {0xB1, 0x09, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    });
    return head;
  }
  // Pairs 10-13: card and functions, detector, units and spans, units.
  static std::vector<Bytes> CommonBlocks(uint8_t sensorByte) {
    return {
        // Display only | open collector | 03; range 0 | totalizer B; DI 2 | DO 1.
        {0xB1, 0x23, 0x4B, 0x02, 0x21, 0x00},
        {0xB1, 0x25, 0x48, 0xFA, 0x00, sensorByte, 0x08},  // 250 mA; dummies | sensor; 100 mm
        // Volume, index 2; span 0.75; the second span: with a single range the second upper
        // range value is not available and the upper range value stands in for it.
        {0xB1, 0x22, 0x21, 0x40, 0xC0, 0x00, 0x40, 0xC0, 0x00},
        {0xB1, 0x18, 0x02, 0x00},
    };
  }
  static void Append(std::vector<Bytes>& to, const std::vector<Bytes>& more) { to.insert(to.end(), more.begin(), more.end()); }

  // What an upload after the download shows.
  template <class Device>
  void ExpectReUploaded(uint8_t functionsByte) {
    // The meter keeps the dummies the document did not set.
    EXPECT_EQ(device->Byte(59) & 0xF0, 0x20);
    ASSERT_NO_FATAL_FAILURE(Upload());
    Build<Device>();
    EXPECT_EQ(Text(0), "FT-1");
    EXPECT_DOUBLE_EQ(Raw(1), 0.0);
    EXPECT_DOUBLE_EQ(Raw(9), 0.75);
    EXPECT_DOUBLE_EQ(Raw(13), 2.0);
    EXPECT_DOUBLE_EQ(Raw(493), 250.0);
    EXPECT_EQ(Choice(471), 8);
    EXPECT_EQ(Choice(135), 0);
    EXPECT_EQ(Choice(51), 2);
    EXPECT_EQ(Choice(479), 1);
    EXPECT_EQ(Choice(481), 1);
    EXPECT_EQ(Choice(483), 2);
    EXPECT_EQ(Choice(484), 2);
    EXPECT_EQ(Choice(485), 1);
    EXPECT_EQ(Choice(505), 3);
    EXPECT_EQ(Choice(480), 1);
    EXPECT_DOUBLE_EQ(Raw(507), 12.0);
    EXPECT_DOUBLE_EQ(Raw(508), 100.0);
    EXPECT_DOUBLE_EQ(Raw(509), -10.0);
    EXPECT_DOUBLE_EQ(Raw(511), 5.0);
    EXPECT_EQ(Choice(510), 1);
    EXPECT_EQ(Choice(486), 85);
    EXPECT_DOUBLE_EQ(Raw(487), 1.5);
    EXPECT_EQ(Choice(488), 3);
    EXPECT_DOUBLE_EQ(Raw(489), 5.0);
    EXPECT_EQ(device->Byte(152), functionsByte);
  }

  // A meter without a pulse card (block 23 shows neither the pulse block nor the preset)
  // and, where the model has it, without digital I/O hardware; the document says the same.
  // The totalizer and the pulse failsafe then go out as 0; so do the contact functions and
  // the first alarm limits of a Garrox or Holvin, while a Fenwa (whose contacts and alarm
  // limits are its own) sends the document's.
  template <class Device>
  void DownloadWithoutPulseCardOrDigitalIo(int kind, uint32_t seed) {
    MakeDownloadMeter(kind, seed);
    device->SetByte(152, 0x40);
    device->SetByte(153, 0x10);
    if (kind == 6) device->SetByte(32, 0x01);  // block 4 shows no PV2
    Device doc;
    Fill(doc);
    ASSERT_EQ(doc.GetParameter(481)->SetChoiceEx(0, 3), 0);  // no card
    if (CParameter* hardware = doc.GetParameter(526)) {
      ASSERT_EQ(hardware->SetChoiceEx(0, 3), 0);
    }
    ASSERT_EQ(Download(doc), 0);
    const std::vector<Bytes> sent = keeper->Requests();
    auto block = [&sent](uint8_t selector) {
      for (const Bytes& frame : sent) {
        if (frame.size() > 2 && frame[0] == 0xB1 && frame[1] == selector) return frame;
      }
      return Bytes{};
    };
    const bool fenwa = kind == 4;
    const Bytes functions = block(0x23);
    ASSERT_EQ(functions.size(), 6u);
    EXPECT_EQ(functions[3], 0x00) << "range 0, totalizer not installed";
    EXPECT_EQ(functions[4], fenwa ? 0x21 : 0x00) << "contact functions";
    const Bytes failsafe = block(0x27);
    ASSERT_EQ(failsafe.size(), 4u);
    EXPECT_EQ(failsafe[2] & 0x0C, 0x00) << "pulse failsafe";
    EXPECT_EQ(failsafe[2] & 0x03, 0x03) << "current failsafe";
    const Bytes display = block(0x26);
    ASSERT_EQ(display.size(), 7u);
    EXPECT_EQ(display[4], fenwa ? 0x64 : 0x00) << "high alarm 1";
    EXPECT_EQ(display[5], fenwa ? 0xF6 : 0x00) << "low alarm 1";
    EXPECT_TRUE(block(0x24).empty()) << "no pulse block";
    EXPECT_EQ(sent.back(), (Bytes{0xB1, 0x0B}));
  }
};

TEST_F(MagflowFullDownloadTest, FenwaRequestsAreItsRequestListAndAReUploadShowsThem) {
  MakeDownloadMeter(4, 41);
  CDevObjFenwa doc;
  Fill(doc);
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = CommonHead(4);
  Append(expected, CommonBlocks(0x20));  // the meter's 2 dummies kept
  Append(expected, {
                       {0xB1, 0x2F, 0x41, 0x80, 0x00, 0x00},  // specific gravity 1
                       {0xB1, 0x27, 0x0F, 0x00},              // LKG | closed | LKG
                       // Flow, 12 %, the alarm limits 100 % and -10 %, off | 5.
                       {0xB1, 0x26, 0x01, 0x12, 0x64, 0xF6, 0x85},
                       {0xB1, 0x24, 0x0F, 0x41, 0xC0, 0x00, 0x03, 0x05},
                       {0xB1, 0x20, 0x12, 0x34, 0x56, 0x00},        // preset 123456
                       {0xB1, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF},  // single range, analog
                       {0x91},
                       {0xB1, 0x0B},
                   });
  EXPECT_EQ(keeper->Requests(), expected);
  EXPECT_EQ(link->GetState(), 0);
  ExpectReUploaded<CDevObjFenwa>(0x4B);
  EXPECT_EQ(Choice(21), 0);
  EXPECT_EQ(Choice(50), 1);
}

TEST_F(MagflowFullDownloadTest, GarroxRequestsAreItsRequestListAndAReUploadShowsThem) {
  MakeDownloadMeter(5, 42);
  CDevObjFenwaSV doc;
  Fill(doc);
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = CommonHead(5);
  Append(expected, CommonBlocks(0x20));  // the meter's 2 dummies kept
  const std::vector<Bytes> sent = keeper->Requests();
  Append(expected, {
                       {0xB1, 0x2F, 0x41, 0x80, 0x00, 0x00},
                       {0xB1, 0x27, 0x0F, 0x00},
                       {0xB1, 0x26, 0x01, 0x12, 0x64, 0xF6, 0x85},
                       {0xB1, 0x24, 0x0F, 0x41, 0xC0, 0x00, 0x03, 0x05},
                       {0xB1, 0x35, 0x00, 0x00, 0x12, 0x34, 0x56, 0x00},  // ten digits
                       {0xB1, 0x32, 0x00, 0x00, 0x00, 0x00, 0x42, 0x00},  // restart 42
                   });
  expected.push_back({0xB1, 0x33, 0x00, 0x00});              // analog output "Auto"
  expected.push_back({0xB1, 0x28, 0x41, 0x80, 0x00, 0x00});  // user coefficient 1
  Append(expected, {
                       {0xB1, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF},
                       {0x91},
                       {0xB1, 0x0B},
                   });
  EXPECT_EQ(sent, expected) << Dump(sent);
  ExpectReUploaded<CDevObjFenwaSV>(0x4B);
  EXPECT_DOUBLE_EQ(Raw(506), 123456.0);
  EXPECT_DOUBLE_EQ(Raw(521), 42.0);
}

TEST_F(MagflowFullDownloadTest, HolvinRequestsAreItsRequestListAndAReUploadShowsThem) {
  MakeDownloadMeter(6, 43);
  device->SetByte(32, 0x01);  // block 4 shows no PV2: no F1 frames
  CDevObjFenwaMV doc;
  Fill(doc);
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = CommonHead(6);
  Append(expected, CommonBlocks(0x27));  // the meter's 2 dummies kept, "QEX"
  const std::vector<Bytes> sent = keeper->Requests();
  Append(expected, {
                       {0xB1, 0x27, 0x0F, 0x00},
                       {0xB1, 0x26, 0x01, 0x12, 0x64, 0xF6, 0x85},
                       {0xB1, 0x24, 0x0F, 0x41, 0xC0, 0x00, 0x03, 0x05},
                       {0xB1, 0x35, 0x00, 0x00, 0x12, 0x34, 0x56, 0x00},
                       {0xB1, 0x32, 0x00, 0x00, 0x00, 0x00, 0x42, 0x00},
                   });
  expected.push_back({0xB1, 0x33, 0x00, 0x00});              // analog output "Auto"
  expected.push_back({0xB1, 0x28, 0x41, 0x80, 0x00, 0x00});  // user coefficient 1
  Append(expected, {
                       // The modes byte ORs each parameter's own code: the Holvin PV Type
                       // "PV 1" is coded 80.
                       {0xB1, 0x04, 0x80, 0xFF, 0xFF, 0xFF, 0xFF},
                       {0x91},
                       {0xB1, 0x0B},
                   });
  EXPECT_EQ(sent, expected) << Dump(sent);
  ExpectReUploaded<CDevObjFenwaMV>(0x4B);
  EXPECT_EQ(Choice(21), 4);
}

// A Garrox meter takes its second alarm limits (block 0x3A) when the download writes the
// Digital Output Configuration "E: HiLo-HH\LL", whatever the meter held before. The document
// holds the limits 110 % and -20 %, the meter 0 and 0; each row reads the meter back.
struct AlarmBlockCase {
  const char* name;
  int16_t documentOutput;  // the document's Digital Output Configuration
  uint8_t meterOutput;     // the meter's before the download
};

void PrintTo(const AlarmBlockCase& c, std::ostream* out) { *out << c.name; }

constexpr int16_t kHiLoHhLl = 14;  // "E: HiLo-HH\LL"
constexpr int16_t kNotUsed = 0;    // "X: Not Used"

class MagflowAlarmBlockTest : public MagflowFullDownloadTest, public ::testing::WithParamInterface<AlarmBlockCase> {};

TEST_P(MagflowAlarmBlockTest, TheMeterTakesTheSecondAlarmLimitsWhenTheDownloadWritesHiLoHhLl) {
  const AlarmBlockCase& c = GetParam();
  MakeDownloadMeter(5, 47);
  device->SetByte(154, c.meterOutput);  // no contact input function
  device->SetByte(112, 0x00);           // high alarm 2
  device->SetByte(113, 0x00);           // low alarm 2
  CDevObjFenwaSV doc;
  Fill(doc);
  SetRawChoice(doc, 484, 0);
  SetRawChoice(doc, 485, c.documentOutput);
  SetRawNumber(doc, 530, 110.0);
  SetRawNumber(doc, 529, -20.0);
  ASSERT_EQ(Download(doc), 0);
  const bool alarms = c.documentOutput == kHiLoHhLl;
  const std::vector<Bytes> sent = keeper->Requests();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Bytes& r) { return r[0] == 0xB1 && r[1] == 0x3A; }),
            alarms ? 1 : 0)
      << Dump(sent);

  ASSERT_NO_FATAL_FAILURE(Upload());
  Build<CDevObjFenwaSV>();
  EXPECT_EQ(Choice(485), c.documentOutput);
  EXPECT_DOUBLE_EQ(Raw(530), alarms ? 110.0 : 0.0);
  EXPECT_DOUBLE_EQ(Raw(529), alarms ? -20.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, MagflowAlarmBlockTest,
    ::testing::Values(AlarmBlockCase{"DocumentHiLoIntoNotUsed", kHiLoHhLl, 0x00},
                      AlarmBlockCase{"DocumentNotUsedIntoHiLo", kNotUsed, 0x0E},
                      AlarmBlockCase{"BothHiLo", kHiLoHhLl, 0x0E},
                      AlarmBlockCase{"BothNotUsed", kNotUsed, 0x00}),
    [](const ::testing::TestParamInfo<AlarmBlockCase>& info) { return std::string(info.param.name); });

TEST_F(MagflowFullDownloadTest, FenwaWithoutPulseCardDownloads) {
  DownloadWithoutPulseCardOrDigitalIo<CDevObjFenwa>(4, 44);
}

TEST_F(MagflowFullDownloadTest, GarroxWithoutPulseCardOrDigitalIoDownloads) {
  DownloadWithoutPulseCardOrDigitalIo<CDevObjFenwaSV>(5, 45);
}

TEST_F(MagflowFullDownloadTest, HolvinWithoutPulseCardOrDigitalIoDownloads) {
  DownloadWithoutPulseCardOrDigitalIo<CDevObjFenwaMV>(6, 46);
}


}  // namespace
