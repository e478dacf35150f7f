// The magnetic-flow download against the simulated meter behind the interface box: the
// pairs in order, the read-backs that leave pairs out, the repeated store and the end.
// Time is the fake clock.

#include "tests/models_magflow/devices/magflow_download_fixture.h"

namespace {

TEST_F(MagflowDownloadTest, FenwaSendsItsPairsInOrder) {
  MakeBox(4);
  CDevObjFenwa doc;
  Fill(doc);
  ASSERT_EQ(Download(doc), 0);
  const std::vector<Bytes> expected = {
      {0x41, 'F'},  {0x11, 0x00}, {0x31, 0x06}, {0xB1, 0x06}, {0xB1, 0x07}, {0xB1, 0x08}, {0xB1, 0x09},
      {0xB0, 0x23}, {0xB1, 0x23}, {0xB1, 0x25}, {0xB1, 0x22}, {0xB1, 0x18}, {0xB1, 0x2F}, {0xB1, 0x27},
      {0xB1, 0x26}, {0xB1, 0x24}, {0xB1, 0x20}, {0xB1, 0x04}, {0x91},       {0xB1, 0x0B}};
  EXPECT_EQ(Heads(), expected);
  // The units and spans: volume mode, index 0.
  const std::vector<Bytes> sent = meter->Requests();
  EXPECT_EQ(sent[10][2], 0x01);
  EXPECT_EQ(sent[11], (Bytes{0xB1, 0x18, 0x00, 0x00}));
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

TEST_F(MagflowDownloadTest, UnreadableExcitationCurrentEndsWith111) {
  MakeBox(4);
  CDevObjFenwa doc;
  Fill(doc);
  doc.GetParameter(493)->SetNumberEx(PARM_NO_VALUE, 3);
  doc.GetParameter(493)->ResetValue();
  EXPECT_EQ(Download(doc), 111);
  EXPECT_EQ(Heads().back(), (Bytes{0xB1, 0x23}));
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(MagflowDownloadTest, GarroxAlarmBlockFollowsTheReadBack) {
  struct Case {
    uint8_t third;
    bool alarms;
    bool shortPreset;
  };
  for (const Case& c : {Case{0x0E, true, false}, Case{0x0F, false, true}, Case{0x01, false, false}}) {
    SCOPED_TRACE(int(c.third));
    MakeBox(5);
    meter->SetFunctionBlock(0x48, 0x11, c.third);
    CDevObjFenwaSV doc;
    Fill(doc);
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

}  // namespace
