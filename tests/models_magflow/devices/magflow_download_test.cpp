// The magnetic-flow download against the simulated meter behind the interface box: the
// pairs in order, the read-backs that leave pairs out, the repeated store and the end.
// Time is the fake clock.

#include "tests/models_magflow/devices/magflow_download_fixture.h"
#include "tests/support/hex_text.h"

namespace {

TEST_F(MagflowDownloadTest, FenwaSendsItsPairsInOrder) {
  MakeBox(4);
  CDevObjFenwa doc;
  Fill(doc);
  ASSERT_EQ(Download(doc), 0);
  // The read-backs first: the function block decides which pairs go out; the detector and
  // contact blocks give what the document does not set (the dummies under "QAX", Contact
  // Type 1), which no upload before the download read from this meter.
  const std::vector<Bytes> expected = {
      {0xB0, 0x23}, {0xB0, 0x25}, {0xB0, 0x27}, {0x41, 'F'},  {0x11, 0x00}, {0x31, 0x06}, {0xB1, 0x06},
      {0xB1, 0x07}, {0xB1, 0x08}, {0xB1, 0x09}, {0xB1, 0x23}, {0xB1, 0x25}, {0xB1, 0x22}, {0xB1, 0x18},
      {0xB1, 0x2F}, {0xB1, 0x27}, {0xB1, 0x26}, {0xB1, 0x24}, {0xB1, 0x20}, {0xB1, 0x04}, {0x91},
      {0xB1, 0x0B}};
  EXPECT_EQ(Heads(), expected);
  // The units and spans: volume mode, index 0.
  const std::vector<Bytes> sent = meter->Requests();
  EXPECT_EQ(sent[12][2], 0x01);
  EXPECT_EQ(sent[13], (Bytes{0xB1, 0x18, 0x00, 0x00}));
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(MagflowDownloadTest, ReadBackLeavesOutThePulseAndPresetBlocks) {
  MakeBox(4);
  meter->SetFunctionBlock(0x40, 0x10, 0x00);
  CDevObjFenwa doc;
  Fill(doc);
  ASSERT_EQ(Download(doc), 0);
  const std::vector<Bytes> heads = Heads();
  EXPECT_EQ(std::count(heads.begin(), heads.end(), Bytes{0xB1, 0x24}), 0);
  EXPECT_EQ(std::count(heads.begin(), heads.end(), Bytes{0xB1, 0x20}), 0);
  EXPECT_EQ(heads.back(), (Bytes{0xB1, 0x0B}));
}

TEST_F(MagflowDownloadTest, StoreIsSentAgainWhileStoring) {
  MakeBox(4);
  meter->StoringTimes(2);
  CDevObjFenwa doc;
  Fill(doc);
  ASSERT_EQ(Download(doc), 0);
  const std::vector<Bytes> heads = Heads();
  EXPECT_EQ(std::count(heads.begin(), heads.end(), Bytes{0x91}), 3);
}

// A meter that is still storing a minute after it first said so ends the download with 109
// (device busy): the store is its last request, the final block never goes out.
TEST_F(MagflowDownloadTest, StoreIsSentAgainForAMinuteAtMost) {
  MakeBox(4);
  meter->StoringTimes(1000000);
  CDevObjFenwa doc;
  Fill(doc);
  const uint32_t start = clock.Tick();
  EXPECT_EQ(Download(doc), 109);
  EXPECT_GE(clock.Tick() - start, CParameter::kStateWaitLimitMs);
  EXPECT_LE(clock.Tick() - start, CParameter::kStateWaitLimitMs + 60000);
  const std::vector<Bytes> heads = Heads();
  EXPECT_GT(std::count(heads.begin(), heads.end(), Bytes{0x91}), 10);
  EXPECT_EQ(heads.back(), Bytes{0x91});
  EXPECT_EQ(link->GetState(), 0);
}

// The detector block cannot be built: the download ends with 111 before its first write,
// only the read-backs went out.
TEST_F(MagflowDownloadTest, UnreadableExcitationCurrentEndsWith111) {
  MakeBox(4);
  CDevObjFenwa doc;
  Fill(doc);
  doc.GetParameter(493)->SetNumberEx(PARM_NO_VALUE, 3);
  doc.GetParameter(493)->ResetValue();
  EXPECT_EQ(Download(doc), 111);
  EXPECT_EQ(Heads(), (std::vector<Bytes>{{0xB0, 0x23}, {0xB0, 0x25}, {0xB0, 0x27}}));
  EXPECT_EQ(link->GetState(), 0);
}

// The alarm-2 block follows the Digital Output Configuration the download writes: the
// document's, or "X: Not Used" where the meter has no digital I/O hardware; the short preset
// block follows the meter's block 0x23 (F in its low four bits).
TEST_F(MagflowDownloadTest, GarroxAlarmBlockFollowsTheWrittenOutputAndShortPresetTheReadBack) {
  struct Case {
    int16_t output;    // the document's Digital Output Configuration
    int16_t hardware;  // the document's Hardware DIDO Config
    uint8_t third;     // the meter's block 0x23 third byte
    bool alarms;
    bool shortPreset;
  };
  for (const Case& c : {Case{14, 1, 0x01, true, false}, Case{0, 1, 0x0E, false, false},
                        Case{14, 0, 0x0E, false, false}, Case{0, 1, 0x0F, false, true}}) {
    SCOPED_TRACE(::testing::Message() << c.output << " " << c.hardware << " " << int(c.third));
    MakeBox(5);
    meter->SetFunctionBlock(0x48, 0x11, c.third);
    CDevObjFenwaSV doc;
    Fill(doc);
    doc.GetParameter(526)->SetChoiceEx(c.hardware, 3);
    doc.GetParameter(485)->SetChoiceEx(c.output, 3);
    ASSERT_EQ(Download(doc), 0);
    const std::vector<Bytes> heads = Heads();
    EXPECT_EQ(std::count(heads.begin(), heads.end(), Bytes{0xB1, 0x3A}), c.alarms ? 1 : 0);
    EXPECT_EQ(std::count(heads.begin(), heads.end(), Bytes{0xB1, 0x20}), c.shortPreset ? 1 : 0);
    EXPECT_EQ(std::count(heads.begin(), heads.end(), Bytes{0xB0, 0x3B}), 1);
    online.reset();
    sink.notices.clear();
    TearDown();
    SetUp();
  }
}

TEST_F(MagflowDownloadTest, HolvinSecondPvFramesOnlyWhenBlock4ShowsIt) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    MakeBox(6);
    meter->SetBlock4(present ? 0x03 : 0x01, 0x40, 0x40);
    CDevObjFenwaMV doc;
    Fill(doc);
    ASSERT_EQ(Download(doc), 0);
    const std::vector<Bytes> heads = Heads();
    const auto pv2 = std::count_if(heads.begin(), heads.end(), [](const Bytes& h) { return h[0] == 0xF1; });
    EXPECT_EQ(pv2, present ? 3 : 0);
    EXPECT_EQ(std::count(heads.begin(), heads.end(), Bytes{0xB1, 0x2F}), 0);
    if (present) {
      const std::vector<Bytes> sent = meter->Requests();
      EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0xF1, 0x4D, 0x11}), sent.end());
    }
    online.reset();
    sink.notices.clear();
    TearDown();
    SetUp();
  }
}

// ---- The detector block (pair 11) ----------------------------------------------------------

// A document for another sensor than "QCX" does not show the dummies, so it does not set
// them: the detector block carries them as the meter holds them (high nibble of image byte
// 59), and the meter keeps them. After an upload of this meter the download has them from
// it; without one it reads the detector block from the meter before its first write. A
// document that shows them sends its own.
struct DetectorDummiesCase {
  const char* name;
  int kind;
  int16_t sensor;      // the document's sensor type choice
  int16_t dummies;     // the document's count, used while its sensor is "QCX"
  bool uploadFirst;
  uint8_t sensorByte;  // byte 8 of the block: dummies | sensor code
};

void PrintTo(const DetectorDummiesCase& c, std::ostream* out) { *out << c.name; }

// A download after an upload, which loads the meter's image for the values the document does
// not set.
class MagflowUploadedDownloadTest : public MagflowDownloadTest {
 protected:
  virtual int Kind() const = 0;
  // The upload's online object: of the kind's class.
  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    switch (Kind()) {
      case 4: return std::make_unique<CDevObjFenwa>(&sink, link.get(), true);
      case 5: return std::make_unique<CDevObjFenwaSV>(&sink, link.get(), true);
      default: return std::make_unique<CDevObjFenwaMV>(&sink, link.get(), true);
    }
  }
};

class MagflowDetectorDummiesTest : public MagflowUploadedDownloadTest,
                                   public ::testing::WithParamInterface<DetectorDummiesCase> {
 protected:
  int Kind() const override { return GetParam().kind; }
};

TEST_P(MagflowDetectorDummiesTest, DummiesTheDocumentDoesNotSetAreKept) {
  const DetectorDummiesCase& c = GetParam();
  MakeBox(c.kind);
  device->SetByte(59, 0x32);  // "QCX", 3 dummies
  if (c.uploadFirst) ASSERT_EQ(Upload(), 0);
  ASSERT_EQ(DownloadAs(c.kind, [&c](CDevObj& doc) {
              doc.GetParameter(21)->SetChoiceEx(c.sensor, 3);
              doc.GetParameter(470)->Recalc();
              doc.GetParameter(470)->SetChoiceEx(c.dummies, 3);
            }),
            0);
  const Bytes block = Sent(0xB1, 0x25);
  ASSERT_GE(block.size(), 7u);
  EXPECT_EQ(block[5], c.sensorByte);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MagflowDetectorDummiesTest,
    ::testing::Values(DetectorDummiesCase{"FenwaQaxKeepsThree", 4, 0, 1, true, 0x30},
                      DetectorDummiesCase{"FenwaQbxKeepsThree", 4, 1, 1, true, 0x31},
                      DetectorDummiesCase{"GarroxQdxKeepsThree", 5, 3, 1, true, 0x36},
                      DetectorDummiesCase{"FenwaQcxSendsItsOwn", 4, 2, 1, true, 0x12},
                      DetectorDummiesCase{"FenwaQaxWithoutAnUploadReadsTheMeter", 4, 0, 1, false, 0x30},
                      DetectorDummiesCase{"GarroxQdxWithoutAnUploadReadsTheMeter", 5, 3, 1, false, 0x36}),
    [](const ::testing::TestParamInfo<DetectorDummiesCase>& info) { return std::string(info.param.name); });

// A meter that refuses the read of a block the download keeps values of (no upload of it
// before the download): the download stops there with 112 before anything is written, and
// its message names the value it could not learn and says why nothing was written.
struct HeldReadRefusedCase {
  const char* name;
  uint8_t refusedBlock;
  std::vector<Bytes> heads;  // the requests that went out
  const char* value;         // the value the message names
};

void PrintTo(const HeldReadRefusedCase& c, std::ostream* out) { *out << c.name; }

class MagflowHeldReadRefusedTest : public MagflowDownloadTest,
                                   public ::testing::WithParamInterface<HeldReadRefusedCase> {};

TEST_P(MagflowHeldReadRefusedTest, StopsBeforeTheFirstWriteNamingTheValue) {
  const HeldReadRefusedCase& c = GetParam();
  MakeBox(4);
  meter->RefuseWith(0xB0, c.refusedBlock, 0x20);
  CDevObjFenwa doc;
  Fill(doc);
  EXPECT_EQ(Download(doc), 112);
  EXPECT_EQ(Heads(), c.heads);
  EXPECT_EQ(link->GetState(), 0);
  std::string message;
  ASSERT_EQ(online->FormatDeviceError(93, 112, message), 0);
  EXPECT_EQ(message, std::string(c.value) +
                         " could not be read from the transmitter. The download sends it as the transmitter holds it, "
                         "so it stopped before writing anything.  Error Code (112).");
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, MagflowHeldReadRefusedTest,
    ::testing::Values(HeldReadRefusedCase{"Detector", 0x25, {{0xB0, 0x23}, {0xB0, 0x25}}, "Number of Dummies"},
                      HeldReadRefusedCase{"Contacts", 0x27, {{0xB0, 0x23}, {0xB0, 0x25}, {0xB0, 0x27}},
                                          "Contact Type 1"}),
    [](const ::testing::TestParamInfo<HeldReadRefusedCase>& info) { return std::string(info.param.name); });

// ---- The contact and failsafe block (pair 15) -------------------------------------------------

// A contact type the document does not set (a Fenwa never shows Contact Type 1; a Garrox with
// DIDO hardware does not show Contact Type 2) goes out as the meter held it at the upload
// before the download (image byte 184), as the card's write of the block keeps it.
struct ContactCase {
  const char* name;
  int kind;
  uint8_t imageByte;    // byte 184 of the meter
  uint8_t mask;         // the bits of the contact the document does not set
  uint8_t contactBits;  // those bits in the block's byte
};

void PrintTo(const ContactCase& c, std::ostream* out) { *out << c.name; }

class MagflowContactKeptTest : public MagflowUploadedDownloadTest,
                               public ::testing::WithParamInterface<ContactCase> {
 protected:
  int Kind() const override { return GetParam().kind; }
};

TEST_P(MagflowContactKeptTest, ContactTypesTheDocumentDoesNotSetAreKept) {
  const ContactCase& c = GetParam();
  MakeBox(c.kind);
  device->SetByte(184, c.imageByte);
  ASSERT_EQ(Upload(), 0);
  ASSERT_EQ(DownloadAs(c.kind, [](CDevObj& doc) {
              if (CParameter* contact1 = doc.GetParameter(476)) contact1->SetChoiceEx(0, 3);
            }),
            0);
  const Bytes block = Sent(0xB1, 0x27);
  ASSERT_GE(block.size(), 3u);
  EXPECT_EQ(block[2] & c.mask, c.contactBits);
}

INSTANTIATE_TEST_SUITE_P(Documents, MagflowContactKeptTest,
                         ::testing::Values(ContactCase{"FenwaBit5", 4, 0x21, 0x30, 0x20},
                                           ContactCase{"FenwaBothBits", 4, 0x31, 0x30, 0x30},
                                           ContactCase{"FenwaNone", 4, 0x01, 0x30, 0x00},
                                           ContactCase{"GarroxContact2Set", 5, 0x21, 0x20, 0x20},
                                           ContactCase{"GarroxContact2Clear", 5, 0x11, 0x20, 0x00}),
                         [](const ::testing::TestParamInfo<ContactCase>& info) { return std::string(info.param.name); });

// ---- The functions block (pair 10) ---------------------------------------------------------

// A totalizer or contact function goes out as "not installed" or "not used" (code 0) only
// when the meter is known to lack the board that carries it (Card Type, or the Garrox's and
// Holvin's Hardware DIDO Config, reading "Not Installed"); a function the document does not
// know stops the download with 111 before anything is written.
struct FunctionsCase {
  const char* name;
  int kind;
  std::vector<std::pair<uint16_t, int16_t>> set;  // raw choices
  std::vector<uint16_t> unknown;
  int result;
  Bytes block;  // the functions block sent (command, sub-address, data); empty: none
};

class MagflowFunctionsBlockTest : public MagflowDownloadTest, public ::testing::WithParamInterface<FunctionsCase> {};

TEST_P(MagflowFunctionsBlockTest, UnknownStopsAbsentGoesOutAsZero) {
  const FunctionsCase& c = GetParam();
  MakeBox(c.kind);
  // A meter without a card reads back neither the pulse block nor the preset.
  for (const auto& [which, choice] : c.set) {
    if (which == 481 && choice == 0) meter->SetFunctionBlock(0x40, 0x10, 0x00);
  }
  const int result = DownloadAs(c.kind, [&c](CDevObj& doc) {
    for (const auto& [which, choice] : c.set) ASSERT_EQ(doc.GetParameter(which)->SetChoiceEx(choice, 3), 0);
    for (uint16_t which : c.unknown) doc.GetParameter(which)->ResetValue();
  });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(Sent(0xB1, 0x23), c.block);
  // Only the read-backs went out.
  if (c.result != 0) {
    for (const Bytes& head : Heads()) EXPECT_EQ(head[0], 0xB0) << HexText(head);
  }
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MagflowFunctionsBlockTest,
    ::testing::Values(
        // Display only | open collector | 03; range 0 | totalizer B; input 1 | output 2.
        FunctionsCase{"FenwaSendsItsContactFunctions", 4, {{484, 1}, {485, 2}}, {}, 0,
                      {0xB1, 0x23, 0x4B, 0x02, 0x12, 0x00}},
        FunctionsCase{"FenwaUnknownTotalizer", 4, {}, {483}, 111, {}},
        FunctionsCase{"FenwaUnknownInputFunction", 4, {}, {484}, 111, {}},
        FunctionsCase{"FenwaUnknownOutputFunction", 4, {}, {485}, 111, {}},
        // Without a card the totalizer is not installed, known or not.
        FunctionsCase{"FenwaNoCardTotalizerZero", 4, {{481, 0}, {484, 1}, {485, 1}}, {483}, 0,
                      {0xB1, 0x23, 0x43, 0x00, 0x11, 0x00}},
        FunctionsCase{"GarroxUnknownOutputFunction", 5, {}, {485}, 111, {}},
        FunctionsCase{"GarroxUnknownHardware", 5, {}, {526}, 111, {}},
        // DIDO hardware "Not Installed": no contact functions, known or not.
        FunctionsCase{"GarroxNoHardwareFunctionsZero", 5, {{485, 1}, {526, 0}}, {484}, 0,
                      {0xB1, 0x23, 0x4B, 0x02, 0x00, 0x00}},
        FunctionsCase{"HolvinUnknownInputFunction", 6, {}, {484}, 111, {}}),
    [](const ::testing::TestParamInfo<FunctionsCase>& info) { return std::string(info.param.name); });

// ---- Read-backs and skipped pairs -----------------------------------------------------------

// A block read-back the meter refuses ends the download with 112: nothing more is sent.
struct ReadBackCase {
  const char* name;
  int kind;
  uint8_t sub;
};

class MagflowReadBackTest : public MagflowDownloadTest, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(MagflowReadBackTest, RefusedReadBackEndsWith112) {
  const ReadBackCase& c = GetParam();
  constexpr uint8_t kWriteProtected = 0x60;
  MakeBox(c.kind);
  meter->RefuseWith(0xB0, c.sub, kWriteProtected);
  EXPECT_EQ(DownloadAs(c.kind, [](CDevObj&) {}), 112);
  EXPECT_EQ(Heads().back(), (Bytes{0xB0, c.sub}));
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, MagflowReadBackTest,
                         ::testing::Values(ReadBackCase{"FenwaFunctions", 4, 0x23},
                                           ReadBackCase{"GarroxFunctions", 5, 0x23},
                                           ReadBackCase{"GarroxModes", 5, 0x3B},
                                           ReadBackCase{"HolvinModes", 6, 0x3B},
                                           ReadBackCase{"HolvinSecondPv", 6, 0x04}),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

// A damping, scratch pad or second-PV value the document does not know leaves its pair out;
// the download goes on to its end.
struct SkippedCase {
  const char* name;
  int kind;
  uint16_t unknown;
  std::vector<Bytes> leftOut;  // command and sub-address of the requests not sent
};

class MagflowSkippedPairTest : public MagflowDownloadTest, public ::testing::WithParamInterface<SkippedCase> {};

TEST_P(MagflowSkippedPairTest, UnknownValueLeavesItsPairOut) {
  const SkippedCase& c = GetParam();
  MakeBox(c.kind);
  EXPECT_EQ(DownloadAs(c.kind, [&c](CDevObj& doc) { doc.GetParameter(c.unknown)->ResetValue(); }), 0);
  const std::vector<Bytes> sent = meter->Requests();
  for (const Bytes& head : c.leftOut) {
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [&head](const Bytes& r) {
                              return r.size() >= head.size() && std::equal(head.begin(), head.end(), r.begin());
                            }),
              0)
        << HexText(head);
  }
  const std::vector<Bytes> heads = Heads();
  EXPECT_EQ(std::count(heads.begin(), heads.end(), (Bytes{0xB1, 0x23})), 1);
  EXPECT_EQ(heads.back(), (Bytes{0xB1, 0x0B}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, MagflowSkippedPairTest,
    ::testing::Values(
        SkippedCase{"FenwaDamping", 4, 13, {{0x31}}},
        SkippedCase{"GarroxScratchPad", 5, 34, {{0xB1, 0x06}, {0xB1, 0x07}, {0xB1, 0x08}, {0xB1, 0x09}}},
        SkippedCase{"HolvinLowerRangeValuePv2", 6, 2, {{0xF1, 0x05}}},
        SkippedCase{"HolvinDampingPv2", 6, 14, {{0xF1, 0x0D}}},
        SkippedCase{"HolvinUnitsPv2", 6, 52, {{0xF1, 0x4D}}}),
    [](const ::testing::TestParamInfo<SkippedCase>& info) { return std::string(info.param.name); });

}  // namespace
