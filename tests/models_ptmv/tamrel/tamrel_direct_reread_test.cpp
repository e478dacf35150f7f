// The Tamrel on the two lines the wire tests leave out: the download through the direct
// interface (no interface box, so the communication-mode request is never sent and the
// download ends with the store), and the Sensor Type and Output writes whose database
// re-read cannot start (the link's sequence machine is not idle: 107) or fails (100), with the
// written value kept in both cases. Time is the fake clock.

#include <gtest/gtest.h>

#include "tests/models_ptmv/tamrel/tamrel_wire_fixture.h"
#include "tests/sim/direct_tessel_target.h"

namespace {

class TamrelLinesTest : public TamrelWireFixture {
 protected:
  void TearDown() override {
    online.reset();
    sim.SetResponder(nullptr);
    TamrelWireFixture::TearDown();
  }

  void MakeBox() {
    MakeTamrelBox(InterfaceBox::Mode::Analog, [](DeviceImage& image) {
      image.SetByte(59, 0x41);  // T/C - K, fault detect
      image.SetByte(48, 0x00);
      image.Normalise();
    });
  }
};

// ---- Download through the direct interface -----------------------------------------------------

TEST_F(TamrelLinesTest, DirectDownloadEndsWithTheStoreAndNeverSendsTheModeRequest) {
  DirectTesselTarget target;
  sim.SetResponder(&target);
  MakeLink();
  for (int i = 0; i < 3; ++i) Tick();
  ASSERT_TRUE(link->IsDirectConnected());
  // A configuration that switches the device to Tessel: through a box the mode request and
  // the wait for the box would follow; the direct interface has no box to follow.
  CDevObjTamrel doc;
  FillTamrelDocument(doc);
  doc.GetParameter(101)->SetChoiceEx(1, 3);  // Tessel
  ASSERT_EQ(StartDownload(doc), 0);
  ASSERT_EQ(UntilNotice(93), 0);

  const std::vector<Bytes> frames = target.Frames();
  // Twelve requests (no NAMUR on a Sorvane, request 10 never sent), each cut to its byte 1.
  ASSERT_EQ(frames.size(), 12u);
  EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 4), (Bytes{0x00, 0x0A, 0x02, 0x41}));
  EXPECT_EQ(frames[1], (Bytes{0x00, 0x08, 0x02, 0xB1, 0x05, 0x00, 0x41, 0xFF}));
  EXPECT_EQ(frames[9], (Bytes{0x00, 0x02}));  // latching, Sorvane form: 00 02 02 67
  EXPECT_EQ(Bytes(frames[10].begin(), frames[10].begin() + 5),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x04}));
  // The store comes last; the mode request (00 03 00 B1 0B) never goes out.
  EXPECT_EQ(frames.back(), (Bytes{0x00, 0x02}));
  for (const Bytes& frame : frames) EXPECT_NE(frame, (Bytes{0x00, 0x03, 0x00})) << frame.size();
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  EXPECT_EQ(link->GetState(), 0);
}

// ---- The re-read write when the database sequence cannot run ---------------------------------

struct RereadCase {
  const char* name;
  uint16_t id;
  const char* text;
  Bytes request;   // what the device receives first
  int16_t choice;  // the choice written
  uint8_t byte59;  // the configuration byte the device holds afterwards
};

class TamrelRereadTest : public TamrelLinesTest, public ::testing::WithParamInterface<RereadCase> {
 protected:
  // The write's frame has gone out and been answered: its value is committed.
  void WriteUntilAnswered(const RereadCase& c) {
    tamrel->ClearRequests();
    sink.notices.clear();
    ASSERT_EQ(online->WriteParameterText(c.id, c.text, 0, c.id), 0);
    for (int i = 0; i < 200 && tamrel->Requests().empty(); ++i) PollTick();
    ASSERT_EQ(tamrel->Requests().size(), 1u);
    EXPECT_EQ(tamrel->Requests().front(), c.request);
  }
};

TEST_P(TamrelRereadTest, SequenceNotIdleEndsWith107AndKeepsTheValue) {
  const RereadCase& c = GetParam();
  MakeBox();
  ASSERT_EQ(Upload(), 0);
  int16_t before = -1;
  ASSERT_EQ(P(c.id)->GetChoiceEx(before, 1), 0);
  ASSERT_NE(before, c.choice);
  // The link's last database sequence has finished but nobody has taken its result yet.
  RunToEnd(1);
  ASSERT_EQ(link->GetSequenceState(false), SEQUENCE_DONE);
  const size_t itemsBefore = device->Requests().size();

  WriteUntilAnswered(c);
  EXPECT_EQ(UntilNotice(c.id), 107);
  // Nothing more was asked of the device: no re-read started.
  EXPECT_EQ(tamrel->Requests().size(), 1u);
  EXPECT_EQ(device->Requests().size(), itemsBefore);
  EXPECT_EQ(device->Byte(59), c.byte59);
  int16_t after = -1;
  EXPECT_EQ(P(c.id)->GetChoiceEx(after, 1), 0);
  EXPECT_EQ(after, c.choice);
  EXPECT_EQ(link->GetState(), 0);
  // The sequence's own result is still there for whoever asked for it.
  EXPECT_EQ(link->GetSequenceState(true), SEQUENCE_DONE);
}

TEST_P(TamrelRereadTest, FailedReReadEndsWith100AndKeepsTheValue) {
  const RereadCase& c = GetParam();
  MakeBox();
  ASSERT_EQ(Upload(), 0);
  WriteUntilAnswered(c);
  // The device stops answering its database items once the write is through.
  box.Silent(true);
  EXPECT_EQ(UntilNotice(c.id), 100);
  box.Silent(false);
  int16_t after = -1;
  EXPECT_EQ(P(c.id)->GetChoiceEx(after, 1), 0);
  EXPECT_EQ(after, c.choice);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, TamrelRereadTest,
    ::testing::Values(
        RereadCase{"SensorType", 21, "RTD - PT100D", {0xB1, 0x05, 0x00, 0x51, 0xFF, 0xFF, 0xFF}, 10, 0x51},
        RereadCase{"Output", 97, "Unlinearized", {0xB1, 0x05, 0x00, 0x61, 0xFF, 0xFF, 0xFF}, 1, 0x61}),
    [](const ::testing::TestParamInfo<RereadCase>& info) { return std::string(info.param.name); });

}  // namespace
