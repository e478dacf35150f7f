// The Arvo download against the simulated transmitter behind the interface box: the
// frames byte for byte, the meter branches, the retry and skip rules, the store's busy
// answers, the box mode and the quiet time after the final reply. Time is the fake clock.

#include <algorithm>

#include "tests/models_ptmv/arvo/arvo_download_fixture.h"

namespace {

TEST_F(ArvoDownloadTest, WritesTheWholeConfigurationAndKeepsQuietAfterwards) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  arvo->ClearRequests();
  ASSERT_EQ(StartDownload(doc), 0);
  for (int i = 0; i < 20000 && !link->longPostDownloadWait; ++i) PollTick();
  ASSERT_TRUE(link->longPostDownloadWait);
  const uint32_t finalReply = clock.Tick();
  EXPECT_EQ(arvo->Requests(), FullSequence());
  // Nothing is stepped (the download waits in its last step) until 15000 ms after the last
  // send; then the box mode check and its second end the download.
  for (int i = 0; i < 20000 && sink.notices.empty(); ++i) PollTick();
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 0);
  EXPECT_GE(clock.Tick() - finalReply, 15000u - 2200u);
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_EQ(link->deviceBusyRetries, 0);
  EXPECT_EQ(link->GetState(), 0);
  // The device now holds the range and the damping code.
  EXPECT_EQ(device->Byte(15), 12);
}

TEST_F(ArvoDownloadTest, NoMeterBlockOrNoFlowUnitSkipsTheMeterRequests) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  arvo->SetMeterBlock(10);
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = FullSequence();
  expected.erase(expected.begin() + 8, expected.begin() + 10);
  EXPECT_EQ(arvo->Requests(), expected);
  // The document's meter values were not sent to a transmitter without the meter block, and
  // the download says so.
  EXPECT_EQ(online->DescribeLeftOut(93),
            "Database Written, except Meter Engineering Units, Flow E.U. Upper Value, Flow E.U. Lower Value: not used "
            "with the transmitter's settings; it keeps its own.");

  sink.notices.clear();
  arvo->SetMeterBlock(0);
  FillDocument(doc, 21);  // "% of Span": units written, no flow range
  ASSERT_EQ(Download(doc), 0);
  expected = FullSequence();
  expected[8] = {0xB1, 0x18, 0x00, 0x00};
  expected.erase(expected.begin() + 9);
  EXPECT_EQ(arvo->Requests(), expected);
}

TEST_F(ArvoDownloadTest, UnknownScratchPadIsLeftOut) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  doc.GetParameter(34)->ResetValue();
  ASSERT_EQ(Download(doc), 0);
  std::vector<Bytes> expected = FullSequence();
  expected.erase(expected.begin() + 3, expected.begin() + 7);
  EXPECT_EQ(arvo->Requests(), expected);
}

struct SilenceCase {
  const char* name;
  Bytes prefix;
  int times;
  int result;
  size_t requests;  // requests the device saw
  // What the download says it went on without (CDevObj::DescribeLeftOut).
  const char* leftOut;
};

class ArvoSilenceTest : public ArvoDownloadTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(ArvoSilenceTest, NoResponseIsRetriedThenSkippedOrFatal) {
  const SilenceCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  arvo->SilentTimes(c.prefix, c.times);
  CDevObjArvo doc;
  FillDocument(doc);
  EXPECT_EQ(Download(doc), c.result);
  EXPECT_EQ(arvo->Requests().size(), c.requests);
  EXPECT_EQ(link->deviceBusyRetries, 0);
  EXPECT_EQ(online->DescribeLeftOut(93), c.leftOut);
  if (c.result != 0) return;
  // The whole sequence went out, the silent request once and then as often as it was
  // repeated (four times at most), the requests after it as well.
  const int sent = std::min(c.times + 1, CArvoParmDownload::kRepeatLimit + 1);
  std::vector<Bytes> expected;
  for (const Bytes& request : FullSequence()) {
    const bool silent =
        request.size() >= c.prefix.size() && std::equal(c.prefix.begin(), c.prefix.end(), request.begin());
    for (int i = 0; i < (silent ? sent : 1); ++i) expected.push_back(request);
  }
  EXPECT_EQ(arvo->Requests(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ArvoSilenceTest,
    ::testing::Values(
        // The writes the download goes on without after five no-responses (13 requests and 4
        // repeats): the damping and conformity, the meter units, the flow range, the store.
        SilenceCase{"DampingLeftOut", {0x31}, 5, 0, 17,
                    "Database Written.\n\nThe transmitter did not answer the write of Damping, Conformity: it may "
                    "not hold the document's values for them."},
        SilenceCase{"MeterUnitsLeftOut", {0xB1, 0x18}, 5, 0, 17,
                    "Database Written.\n\nThe transmitter did not answer the write of Meter Engineering Units: it may "
                    "not hold the document's values for them."},
        SilenceCase{"FlowRangeLeftOut", {0xB1, 0xF6}, 5, 0, 17,
                    "Database Written.\n\nThe transmitter did not answer the write of Flow E.U. Upper Value, Flow "
                    "E.U. Lower Value: it may not hold the document's values for them."},
        SilenceCase{"StoreLeftOut", {0x91}, 5, 0, 17,
                    "Database Written.\n\nThe transmitter did not answer the write to non-volatile memory: the "
                    "configuration may not survive a power loss."},
        // One no-response of the damping is repeated once, and answered: nothing left out;
        // four are answered at the last repeat.
        SilenceCase{"DampingAnsweredAtTheRepeat", {0x31}, 1, 0, 14, ""},
        SilenceCase{"DampingAnsweredAtTheLastRepeat", {0x31}, 4, 0, 17, ""},
        // Scratch pad part 1: five no-responses end the download.
        SilenceCase{"ScratchPadEnds", {0xB1, 0x06}, 5, 105, 8, ""},
        // The range: one no-response ends it at once.
        SilenceCase{"RangeEnds", {0x11}, 1, 105, 1, ""}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

// A download that ends in its send half (here a builder missing its source parameters,
// 231) leaves the shared retry counter at 0, whatever an earlier sequence left in it, so the
// next download gets its full repeats.
TEST_F(ArvoDownloadTest, EndInTheSendHalfResetsTheRetryCounter) {
  MakeBox(InterfaceBox::Mode::Analog);
  CatalogueDevObj partial(link.get(), &sink);
  partial.Add(new CArvoParmDownload(&partial, link.get(), 14));
  ASSERT_EQ(partial.Attach(), 0);
  link->deviceBusyRetries = 3;
  arvo->ClearRequests();
  ASSERT_EQ(partial.WriteParameterText(93, "", 0, 3), 0);
  int result = -1;
  for (int i = 0; i < 200 && result < 0; ++i) {
    PollTick(partial);
    for (const Notice& notice : sink.notices) {
      if (notice.id == 93) result = notice.status & op_status::kResultMask;
    }
  }
  EXPECT_EQ(result, 231);
  EXPECT_TRUE(arvo->Requests().empty());
  EXPECT_EQ(link->deviceBusyRetries, 0);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(ArvoDownloadTest, StoreBusySixTimesEndsWithTwo) {
  MakeBox(InterfaceBox::Mode::Analog);
  arvo->StoringTimes(6);
  CDevObjArvo doc;
  FillDocument(doc);
  EXPECT_EQ(Download(doc), 2);
  // The store went out six times; the final block never.
  const std::vector<Bytes> requests = arvo->Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{0x91}), 6);
  EXPECT_EQ(requests.back(), Bytes{0x91});
}

TEST_F(ArvoDownloadTest, TesselBoxFollowsAnAnalogDevice) {
  MakeBox(InterfaceBox::Mode::Tessel4);
  BoxFollowsTo(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  ASSERT_EQ(Download(doc), 0);
  EXPECT_EQ(link->GetModemMode(), 1);
}

}  // namespace
