// Two programs on one port: a second link (another Kiv, a tool) opened on the port while
// the first uploads through the interface box. The second must fail at once and send
// nothing, so that the first's upload completes.

#include <set>
#include <string>
#include <vector>

#include "tests/core/sequence/sequence_fixture.h"

namespace {

TEST_F(SequenceTest, ASecondLinkOnTheHeldPortFailsAndTheUploadCompletes) {
  UseDevice(1, 41);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  link->StartSequence(0);
  // In the middle of the item list, with a request sent and its reply on its way.
  for (int i = 0; i < 8; ++i) Tick();
  for (int i = 0; i < 40 && link->GetState() != LINK_SENT; ++i) Tick();
  ASSERT_EQ(link->GetState(), LINK_SENT);
  ASSERT_EQ(link->GetSequenceState(false), SEQUENCE_RUNNING);
  const size_t before = sim.ReceivedCount();

  // The second link opens the port of the same name; its start-up would probe the direct
  // interface and then run the box's start-up commands.
  auto secondPort = std::make_unique<SimCountingPort>(sim, SimCountingPort::Writes::Free);
  SimCountingPort* second = secondPort.get();
  auto other = std::make_unique<CCommObj>(std::move(secondPort));
  EXPECT_FALSE(other->DirectPresent());
  EXPECT_FALSE(other->IsModemConnected());
  EXPECT_FALSE(second->IsOpen());
  EXPECT_EQ(second->LastError().sysErrno, EBUSY);
  Settle();
  EXPECT_EQ(sim.ReceivedCount(), before) << "the second link wrote to the port";
  // The reason reaches the log when the link is made and again at its first retry (the
  // program starts its log only after it made the link), then no more.
  const std::string reason = "The serial port is in use by another program";
  auto logged = [&] {
    int count = 0;
    for (const std::string& line : host.log) count += line.find(reason) != std::string::npos;
    return count;
  };
  EXPECT_EQ(logged(), 1);
  other->ServiceLink();
  EXPECT_EQ(logged(), 2);

  short state = SEQUENCE_RUNNING;
  for (int i = 0; i < 4000 && state == SEQUENCE_RUNNING; ++i) {
    Tick();
    state = link->GetSequenceState(false);
  }
  ASSERT_EQ(state, SEQUENCE_DONE);
  // The second link still finds the port held when it tries again, and writes nothing.
  const size_t afterUpload = sim.ReceivedCount();
  clock.Advance(10001);
  other->ServiceLink();
  Settle();
  EXPECT_FALSE(second->IsOpen());
  EXPECT_EQ(logged(), 2);
  EXPECT_EQ(sim.ReceivedCount(), afterUpload);
  other.reset();
  EXPECT_TRUE(link->IsDatabaseLoaded());
  // Every item was asked for once, in order, and the image holds the device's bytes.
  std::vector<Bytes> asked;
  for (const auto& [request, tick] : device->Requests()) asked.push_back(request);
  std::vector<Bytes> expected = {{0x00}, {0xB0, 0x02}};
  auto rows = ExecutedRows(1, false, 0);
  for (const device_kinds::Item* row : rows) expected.emplace_back(row->request, row->request + row->requestLength);
  EXPECT_EQ(asked, expected);
  rows.push_back(&device_kinds::kFirstBlock);
  rows.push_back(&device_kinds::kSecondBlock);
  std::set<int> written, marked;
  Written(rows, &written, &marked);
  for (int n : written) {
    EXPECT_EQ(*link->GetDatabaseByte(static_cast<unsigned short>(n)), device->Byte(n)) << "image byte " << n;
  }
}

}  // namespace
