/*
 * Tests the link's upload sequence against a simulated device and interface box from the fixture.
 * UseDevice picks the device kind, and MakeBoxDevice or MakeDirectDevice builds the link. RunToEnd
 * ticks until the sequence stops running and returns its final state. Each test then compares
 * three things with what the device and the kinds table say should have happened: the link's
 * database image, its presence bitmap, and the requests the device recorded with their ticks.
 * Parameterised suites cover every kind on the analog box, the Tessel stream modes and busy
 * retries. Single tests cover pacing, progress steps, restarts, kind-specific items and failures.
 */
#include <set>
#include <string>

#include "tests/core/sequence/sequence_fixture.h"

namespace {

using device_kinds::Item;

// Returns every integer from first to last, both ends included: Range(1, 3) is {1, 2, 3}. When
// first is greater than last the set is empty.
std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

// Checks the program's image against the device's on every written position and the
// presence bitmap against exactly the marked positions.
void ExpectImage(CCommObj& link, const DeviceImage& device, const std::set<int>& written,
                 const std::set<int>& marked) {
  // Bytes are compared only where something was written, because unwritten image bytes need not
  // match the device.
  for (int n : written) {
    EXPECT_EQ(*link.GetDatabaseByte(static_cast<unsigned short>(n)), device.Byte(n))
        << "image byte " << n;
  }
  // Presence is checked over the whole image, so a position marked without being in the marked set
  // fails as surely as a missing mark.
  for (int n = 0; n < DatabaseImage::kSize; ++n) {
    EXPECT_EQ(link.Database().IsPresent(n), marked.count(n) == 1) << "presence of byte " << n;
  }
}

}  // namespace

// --- Whole uploads --------------------------------------------------------------------

class AnalogUpload : public SequenceTest, public ::testing::WithParamInterface<int> {};

// The same check runs for each analog kind. The requests must match the table row for row, not
// just fill the same bytes.
TEST_P(AnalogUpload, FillsTheImageFromTheKindsTable) {
  const int k = GetParam();
  UseDevice(k, 100 + k);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_EQ(link->GetDeviceKind(), k);
  EXPECT_TRUE(link->IsDatabaseLoaded());
  EXPECT_TRUE(link->boxChecksEnabled);
  std::set<int> written, marked;
  // The two blocks read before the kind's rows also write and mark image bytes, so they are added
  // to the rows the expected image is built from.
  auto rows = ExecutedRows(k, false, 0);
  rows.push_back(&device_kinds::kFirstBlock);
  rows.push_back(&device_kinds::kSecondBlock);
  Written(rows, &written, &marked);
  ExpectImage(*link, *device, written, marked);
  // Every item was asked for exactly once, in the table's order.
  std::vector<Bytes> asked;
  // Each recorded entry pairs a request with its tick. Only the request bytes are compared here.
  for (const auto& [request, tick] : device->Requests()) asked.push_back(request);
  // The first two requests are the two blocks' reads, 00 and B0 02. The kind's rows follow in
  // table order.
  std::vector<Bytes> expected = {{0x00}, {0xB0, 0x02}};
  for (const Item* row : ExecutedRows(k, false, 0)) {
    expected.emplace_back(row->request, row->request + row->requestLength);
  }
  EXPECT_EQ(asked, expected);
  // Reading the state with true still answers DONE, and the following read with false answers
  // IDLE.
  EXPECT_EQ(link->GetSequenceState(true), SEQUENCE_DONE);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
}

// Kinds 1 to 6 go through the analog box. Kind 7 uses the direct interface and is tested
// separately.
INSTANTIATE_TEST_SUITE_P(Kinds, AnalogUpload, ::testing::Values(1, 2, 3, 4, 5, 6));

TEST_F(SequenceTest, DirectInterfaceReadsKind7) {
  UseDevice(7, 7);
  MakeDirectDevice();
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_EQ(link->GetDeviceKind(), 7);
  EXPECT_TRUE(link->IsDatabaseLoaded());
  std::set<int> written, marked;
  Written(ExecutedRows(7, false, 0), &written, &marked);
  ExpectImage(*link, *device, written, marked);
  // The masked bits: 59 holds the damping item's bit 0 and the sensor item's bits 5-6.
  EXPECT_EQ(*link->GetDatabaseByte(59) & ~0x61, 0);
  EXPECT_EQ(device->Requests().size(), 13u);
}

TEST_F(SequenceTest, DirectReplyWithABadStatusFailsAtOnce) {
  UseDevice(7, 8);
  // The status is 0x00 while the link is built and becomes 0x20 only afterwards, so the bad status
  // first meets the sequence's own request.
  device->StatusFor({0x09, 0x05, 0x00, 0x08, 0x16}, 0x00);
  MakeDirectDevice();
  device->StatusFor({0x09, 0x05, 0x00, 0x08, 0x16}, 0x20);
  EXPECT_EQ(RunToEnd(), SEQUENCE_FAILED);
  // No retry on the direct interface: the failing item was asked once.
  EXPECT_EQ(device->Requests().size(), 2u);
  EXPECT_FALSE(link->IsDatabaseLoaded());
}

// One Tessel upload case: the device kind and the box mode the stream runs in.
struct TesselCase {
  int kind;
  InterfaceBox::Mode mode;
};

class TesselUpload : public SequenceTest, public ::testing::WithParamInterface<TesselCase> {};

TEST_P(TesselUpload, StreamFillsTheImageAndTheListStartsAtItsTesselStep) {
  const TesselCase c = GetParam();
  UseDevice(c.kind, 200 + c.kind);
  MakeBoxDevice(c.mode);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_EQ(link->GetDeviceKind(), c.kind);
  const auto rows = ExecutedRows(c.kind, true, 0);
  ASSERT_FALSE(rows.empty());
  // In Tessel modes the item list does not start at its first row but at the kind's first Tessel
  // step, since the stream has already filled the earlier bytes.
  EXPECT_EQ(rows.front()->step, device_kinds::FirstStepTessel(c.kind, 0));
  // After the stream, the kind's items from its first Tessel step.
  std::vector<Bytes> asked;
  for (const auto& [request, tick] : device->Requests()) asked.push_back(request);
  std::vector<Bytes> expected;
  for (const Item* row : rows) expected.emplace_back(row->request, row->request + row->requestLength);
  EXPECT_EQ(asked, expected);

  // The stream carries every byte from 1 to kStreamLastIndex, so all of them count as written
  // before the rows add theirs.
  std::set<int> written = Range(1, DeviceImage::kStreamLastIndex);
  std::set<int> marked;
  for (const auto& span : device_kinds::TesselMarks(c.kind, false)) {
    // Bytes beyond the stream's one-byte index are never carried by it; the rows that read
    // them mark them below.
    for (int n = span.first; n <= span.last && n < 255; ++n) marked.insert(n);
  }
  Written(rows, &written, &marked);
  for (int n : written) {
    if (n == 254) continue;  // not carried by the stream (its total is one byte)
    EXPECT_EQ(*link->GetDatabaseByte(static_cast<unsigned short>(n)), device->Byte(n)) << n;
  }
  for (int n = 0; n < DatabaseImage::kSize; ++n) {
    EXPECT_EQ(link->Database().IsPresent(n), marked.count(n) == 1) << "presence of byte " << n;
  }
}

// Tessel6 is run for all six kinds, Tessel4 only for kinds 1, 3 and 5.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TesselUpload,
    ::testing::Values(TesselCase{1, InterfaceBox::Mode::Tessel6}, TesselCase{2, InterfaceBox::Mode::Tessel6},
                      TesselCase{3, InterfaceBox::Mode::Tessel6}, TesselCase{4, InterfaceBox::Mode::Tessel6},
                      TesselCase{5, InterfaceBox::Mode::Tessel6}, TesselCase{6, InterfaceBox::Mode::Tessel6},
                      TesselCase{1, InterfaceBox::Mode::Tessel4}, TesselCase{3, InterfaceBox::Mode::Tessel4},
                      TesselCase{5, InterfaceBox::Mode::Tessel4}));

// The box is set up by hand instead of through MakeBoxDevice, so the stream can be cut short.
TEST_F(SequenceTest, TesselStreamThatStopsHalfWayDoesNotPassForAnImage) {
  UseDevice(4, 5);
  box.SetStream([this](const Bytes& request) {
    Bytes all = device->StreamFor(request);
    // The header and the first 20 items only: no end mark.
    all.resize(std::min<size_t>(all.size(), 21 * 10));
    return all;
  });
  box.SetMode(InterfaceBox::Mode::Tessel6);
  box.SetTransmitter([this](const Bytes& request) { return device->BoxReply(request); });
  MakeBoxLink();
  EXPECT_NE(RunToEnd(), SEQUENCE_DONE);
  EXPECT_FALSE(link->IsDatabaseLoaded());
  // A cut stream leaves the kind at 0 as well as the database unloaded, so nothing from the
  // partial data is kept.
  EXPECT_EQ(link->GetDeviceKind(), 0);
}

// A stream whose status check fails (its byte 254, the transmitter's status, says "not
// valid") must leave the box's later replies to the ordinary reader: the next request of a
// parameter gets its reply.
TEST_F(SequenceTest, FailedTesselStreamLeavesLaterRepliesToTheOrdinaryReader) {
  UseDevice(4, 6);
  box.SetStream([this](const Bytes& request) {
    Bytes all = device->StreamFor(request);
    if (request == Bytes{0x00}) {
      // The message of item 253 (the last before the end mark) carries item 254 instead.
      const size_t message = InterfaceBox::MakeUnsolicited({0, 0, 0, 0, 0, 0}).size();
      const Bytes status = InterfaceBox::MakeUnsolicited({0x11, 0x22, 0x33, 0x44, 254, 0x20});
      // Counting back two messages from the end lands on the message just before the end mark,
      // which is overwritten with the status message.
      std::copy(status.begin(), status.end(), all.end() - static_cast<long>(2 * message));
    }
    return all;
  });
  box.SetMode(InterfaceBox::Mode::Tessel6);
  box.SetTransmitter([this](const Bytes& request) { return device->BoxReply(request); });
  const Bytes reply = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // The box answers B0 04 with this reply, which ExpectConfigurationRead then expects to receive.
  box.SetTransmitterReply({0xB0, 0x04}, reply);
  MakeBoxLink();
  ASSERT_EQ(RunToEnd(), SEQUENCE_FAILED);
  // The failed state is read with true before the parameter read, as after the other stream exits.
  link->GetSequenceState(true);
  ExpectConfigurationRead(reply);
}

// --- Pacing, retries and failures -------------------------------------------------------

TEST_F(SequenceTest, AnalogRequestsKeepTheSendGapAfterEachReply) {
  UseDevice(4, 9);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  const auto requests = device->Requests();
  ASSERT_GT(requests.size(), 10u);
  // The simulator answers at once, so a request's tick is also its reply's tick.
  for (size_t i = 1; i < requests.size(); ++i) {
    // The gap is measured between consecutive requests. With replies at once, any gap under 2200
    // ticks after the previous reply fails.
    EXPECT_GE(requests[i].second - requests[i - 1].second, 2200u) << "request " << i;
  }
}

// How many times the device answers busy, and the state the sequence must end in.
struct BusyCase {
  int busy;
  short state;
};

class BusyRetry : public SequenceTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyRetry, ThreeBusyAnswersAreRetriedAFourthFails) {
  const BusyCase c = GetParam();
  UseDevice(4, 11);
  device->BusyTimes({0xB0, 0x24}, c.busy);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  EXPECT_EQ(RunToEnd(), c.state);
  int asked = 0;
  for (const auto& [request, tick] : device->Requests()) asked += request == Bytes{0xB0, 0x24};
  // The request is asked once plus one retry per busy answer, capped at three retries. Busy 1
  // gives 2 asks and busy 3 gives 4. Busy 4 also gives 3 + 1 = 4 asks and then fails.
  EXPECT_EQ(asked, std::min(c.busy, 3) + 1);
  if (c.state == SEQUENCE_DONE) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(*link->GetDatabaseByte(158 + i), device->Byte(158 + i));
  } else {
    EXPECT_FALSE(link->IsDatabaseLoaded());
    EXPECT_FALSE(link->boxChecksEnabled);  // left off until a dialog closes
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, BusyRetry,
                         ::testing::Values(BusyCase{1, SEQUENCE_DONE}, BusyCase{3, SEQUENCE_DONE},
                                           BusyCase{4, SEQUENCE_FAILED}));

// Checks the step count reported for progress, taken at the first tick after the kind is known
// while the sequence still runs.
TEST_F(SequenceTest, StepsForProgressByKindAndMode) {
  struct Case {
    int kind;
    InterfaceBox::Mode mode;
    int steps;
  };
  const Case cases[] = {{1, InterfaceBox::Mode::Analog, 60},  {2, InterfaceBox::Mode::Analog, 75},
                        {3, InterfaceBox::Mode::Analog, 285}, {4, InterfaceBox::Mode::Analog, 90},
                        {5, InterfaceBox::Mode::Analog, 100}, {6, InterfaceBox::Mode::Analog, 110},
                        {3, InterfaceBox::Mode::Tessel6, 171}, {1, InterfaceBox::Mode::Tessel6, 36},
                        {6, InterfaceBox::Mode::Tessel4, 66}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    UseDevice(c.kind, 300 + c.kind);
    MakeBoxDevice(c.mode);
    EXPECT_EQ(link->GetSequenceSteps(), 0);
    link->StartSequence(0);
    int seen = -1;
    // The loop is capped at 4000 ticks. If the kind is never seen while running, seen stays -1 and
    // the check fails.
    for (int i = 0; i < 4000 && link->GetSequenceState(false) == SEQUENCE_RUNNING; ++i) {
      Tick();
      if (link->GetDeviceKind() != 0 && link->GetSequenceState(false) == SEQUENCE_RUNNING) {
        seen = link->GetSequenceSteps();
        break;
      }
    }
    EXPECT_EQ(seen, c.steps);
    // The link and the box callbacks are cleared so the next case builds its device from scratch.
    link.reset();
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
  }
}

TEST_F(SequenceTest, DirectStepsAreThree) {
  UseDevice(7, 3);
  MakeDirectDevice();
  link->StartSequence(0);
  Tick();
  // After one tick the direct interface reports 3 steps, and the count falls back to 0 once the
  // sequence is done.
  EXPECT_EQ(link->GetSequenceSteps(), 3);
  EXPECT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_EQ(link->GetSequenceSteps(), 0);
}

// A second StartSequence while running keeps the current step instead of starting over.
TEST_F(SequenceTest, ARunningSequenceIsNotRestarted) {
  UseDevice(4, 13);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  link->StartSequence(0);
  for (int i = 0; i < 5; ++i) Tick();
  const short step = link->SequenceStep();
  link->StartSequence(0);
  EXPECT_EQ(link->SequenceStep(), step);
  EXPECT_EQ(link->GetSequenceState(true), SEQUENCE_RUNNING);
  // A device object that attaches puts the machine back to idle.
  link->AttachDevice(false);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
}

// --- Kind-specific items ---------------------------------------------------------------

TEST_F(SequenceTest, Kind2ScratchPadNotValidHoldsTheFixedText) {
  UseDevice(2, 21);
  device->StatusFor({0xB0, 0x06}, DeviceImage::kStatusNotValid);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  // The 32 bytes from position 80 are read as text, without a terminator.
  const std::string text(reinterpret_cast<const char*>(link->GetDatabaseByte(80)), 32);
  EXPECT_EQ(text, "Scratch not Supported by XMTR!!!");
  // The fixed text counts for all 32 bytes in the bitmap check.
  EXPECT_TRUE(link->TestDatabaseBits(80, 32));
  // The list goes on with the latching item, never asking B0 07 to B0 09.
  for (const auto& [request, tick] : device->Requests()) EXPECT_NE(request, (Bytes{0xB0, 0x07}));
  EXPECT_EQ(*link->GetDatabaseByte(64), device->Byte(64));
}

TEST_F(SequenceTest, Kind2LatchingItemsNotSupportedTakeTheirDefaults) {
  UseDevice(2, 22);
  // Byte 24 of the device is changed before the replies are built. Normalise is called after the
  // edit.
  device->SetByte(24, 4);
  device->Normalise();
  // Each of these four latching items answers with the invalid status.
  for (uint8_t item : {0x00, 0x0F, 0x08, 0x0B}) {
    device->StatusFor({0xA0, 0xA0, item}, DeviceImage::kStatusInvalid);
  }
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_EQ(*link->GetDatabaseByte(64), 0x66);  // device status copy 4
  EXPECT_EQ(*link->GetDatabaseByte(79), 0x00);
  EXPECT_FALSE(link->Database().IsPresent(78));
  EXPECT_FALSE(link->Database().IsPresent(74));
}

TEST_F(SequenceTest, Kind1MeterCompletesItsList) {
  UseDevice(1, 31);
  device->SetExtendedType(100);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_EQ(link->GetExtendedDeviceType(), 100);
  EXPECT_EQ(*link->GetDatabaseByte(257), device->Byte(257));
}

// Setting bit 2 of byte 256 makes B0 3B the last request. Byte 256 is stored but not marked
// present.
TEST_F(SequenceTest, Kind1HardwareBit2EndsTheListEarly) {
  UseDevice(1, 32);
  device->SetByte(256, device->Byte(256) | 0x04);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_EQ(device->Requests().back().first, (Bytes{0xB0, 0x3B}));
  EXPECT_EQ(*link->GetDatabaseByte(256), device->Byte(256));
  EXPECT_FALSE(link->Database().IsPresent(256));
}

TEST_F(SequenceTest, Kind3Mode2ReadsOnlyThePv3Item) {
  UseDevice(3, 41);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  // Mode 2 is passed to the sequence. After the two block reads only F0 02 is asked, so three
  // requests in all.
  ASSERT_EQ(RunToEnd(2), SEQUENCE_DONE);
  const auto requests = device->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].first, (Bytes{0xF0, 0x02}));
  EXPECT_EQ(*link->GetDatabaseByte(222), device->Byte(222));
}

TEST_F(SequenceTest, Kind3ElvixTypeInvalidStoresZerosMarked) {
  UseDevice(3, 42);
  device->StatusFor({0xA0, 0x80, 0x13}, DeviceImage::kStatusInvalid);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  // An invalid answer here stores four zero bytes and marks them, unlike B0 39 below, which leaves
  // its bytes unwritten and unmarked.
  for (int n = 472; n <= 475; ++n) EXPECT_EQ(*link->GetDatabaseByte(n), 0);
  EXPECT_TRUE(link->TestDatabaseBits(472, 4));
}

TEST_F(SequenceTest, Kind4WithoutTheOptionalItemStillCompletes) {
  UseDevice(4, 51);
  // F0 6C gets no answer. The sequence must still complete, leave byte 195 unmarked and go on to
  // the next item.
  device->NoAnswer({0xF0, 0x6C});
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  EXPECT_FALSE(link->Database().IsPresent(195));
  // The next item was asked for (not skipped) and stored.
  EXPECT_EQ(*link->GetDatabaseByte(152), device->Byte(152));
  EXPECT_TRUE(link->TestDatabaseBits(152, 3));
}

TEST_F(SequenceTest, Kind5ItemB039InvalidLeavesItsBytesUnwritten) {
  UseDevice(5, 61);
  device->StatusFor({0xB0, 0x39}, DeviceImage::kStatusInvalid);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  for (int n = 116; n <= 123; ++n) {
    EXPECT_EQ(*link->GetDatabaseByte(n), 0);
    EXPECT_FALSE(link->Database().IsPresent(n));
  }
}

TEST_F(SequenceTest, Kind5LeadingDigitsLandWhereTheStreamPutsThem) {
  UseDevice(5, 62);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  // Bytes 3 and 4 of the B0 35 data land at image positions 125 and 126.
  const Bytes data = device->DataFor({0xB0, 0x35});
  EXPECT_EQ(*link->GetDatabaseByte(125), data[3]);
  EXPECT_EQ(*link->GetDatabaseByte(126), data[4]);
  EXPECT_TRUE(link->TestDatabaseBits(125, 2));
}

TEST_F(SequenceTest, Kind6KeepsThePvDatabaseBytes) {
  UseDevice(6, 71);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  const Bytes pv2 = device->DataFor({0xF0, 0x01});
  const Bytes pv3 = device->DataFor({0xF0, 0x02});
  // Pointers into the image are taken as a byte range. Bytes 13 to 15 of the F0 01 data go to
  // 203–205, byte 13 of F0 02 goes to 206, and the first five bytes of B0 25 go to 198–202.
  EXPECT_EQ(Bytes(link->GetDatabaseByte(203), link->GetDatabaseByte(206)), Bytes(pv2.begin() + 13, pv2.begin() + 16));
  EXPECT_EQ(*link->GetDatabaseByte(206), pv3[13]);
  const Bytes b025 = device->DataFor({0xB0, 0x25});
  EXPECT_EQ(Bytes(link->GetDatabaseByte(198), link->GetDatabaseByte(203)), Bytes(b025.begin(), b025.begin() + 5));
}

TEST_F(SequenceTest, UnknownDeviceCodeFails) {
  UseDevice(4, 81);
  // Byte 49 set to 0x07 gives a device code the sequence does not know. It fails after two
  // requests.
  device->SetByte(49, 0x07);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  EXPECT_EQ(RunToEnd(), SEQUENCE_FAILED);
  EXPECT_EQ(device->Requests().size(), 2u);
}

TEST_F(SequenceTest, FailedBoxCommandFails) {
  UseDevice(4, 82);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  // With the box's command failing, the sequence fails before any request reaches the device.
  box.StatusFault(11, 0, InterfaceBox::kAlways);
  EXPECT_EQ(RunToEnd(), SEQUENCE_FAILED);
  EXPECT_TRUE(device->Requests().empty());
}

TEST_F(SequenceTest, AbandonedTransactionBeforeTheReadsIsResynchronised) {
  UseDevice(4, 83);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(link->AttachDevice(false), 0);
  // A detach right after an attach leaves the abandoned flag set before the sequence starts. The
  // sequence must still resynchronise and complete.
  ASSERT_EQ(link->DetachDevice(), 0);  // sets the abandoned flag
  ASSERT_TRUE(link->Abandoned());
  EXPECT_EQ(RunToEnd(), SEQUENCE_DONE);
}
