// Box frames: packing, the response check's result codes, the recognisers, and random
// bytes thrown at every parser.

#include <random>

#include <gtest/gtest.h>

#include "core/host_stub.h"
#include "core/modem_frames.h"
#include "platform/clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Response(uint8_t command, uint8_t status, Bytes data) {
  Bytes r = {command, status, static_cast<uint8_t>(data.size())};
  r.insert(r.end(), data.begin(), data.end());
  r.push_back(box::Xor(r.data(), r.size()));
  return r;
}

Bytes Packed(uint8_t command, Bytes data) {
  CModemFrame frame;
  Bytes d = {static_cast<uint8_t>(data.size())};
  d.insert(d.end(), data.begin(), data.end());
  frame.Pack(command, d.data());
  return Bytes(frame.Request() + 1, frame.Request() + 1 + frame.Request()[0]);
}

TEST(ModemFrame, PacksCommandsExactly) {
  EXPECT_EQ(Packed(8, {}), (Bytes{0x08, 0x00, 0x08}));
  EXPECT_EQ(Packed(10, {0x02}), (Bytes{0x0A, 0x01, 0x02, 0x09}));
  EXPECT_EQ(Packed(1, {0xB0, 0x04, 0xB4}), (Bytes{0x01, 0x03, 0xB0, 0x04, 0xB4, 0x02}));
  CModemFrame frame;
  const uint8_t data[] = {3, 0xB0, 0x04, 0xB4};
  frame.Pack(1, data);
  EXPECT_EQ(frame.Checksum(), 0x02);
}

struct MarkerCase {
  const char* name;
  Bytes data;
  uint8_t option;
  short mode;
  uint8_t marker;
};

class MarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTest, BuildRequestSetsMarker) {
  const MarkerCase& c = GetParam();
  CModemFrame frame;
  Bytes d = {static_cast<uint8_t>(c.data.size())};
  d.insert(d.end(), c.data.begin(), c.data.end());
  frame.BuildRequest(1, d.data(), c.option, c.mode);
  EXPECT_EQ(frame.Marker(), c.marker);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerTest,
    ::testing::Values(MarkerCase{"ModeSwitch", {0xB1, 0x0B, 0xBA}, 1, 1, 41},
                      MarkerCase{"ModeSwitchOption2", {0xB1, 0x0B, 0xBA}, 2, 1, 100},
                      MarkerCase{"FirstBlockDigital", {0x00, 0x00}, 1, 2, 3},
                      MarkerCase{"FirstBlockTessel6", {0x00, 0x00}, 1, 3, 3},
                      MarkerCase{"FirstBlockAnalog", {0x00, 0x00}, 1, 1, 100},
                      MarkerCase{"FirstBlockUnknownMode", {0x00, 0x00}, 1, 0, 100},
                      MarkerCase{"Other", {0xB0, 0x04, 0xB4}, 1, 2, 100}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
  const char* name;
  Bytes response;
  uint8_t expected;
  uint8_t option;
  uint8_t marker;
  short result;
  bool failure;
};

Bytes WithBadXor(Bytes r) {
  r.back() ^= 0x01;
  return r;
}

class ResponseCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ResponseCheckTest, AnswersCodeAndFailure) {
  const CheckCase& c = GetParam();
  FakeClock clock;
  ScopedClock scoped(&clock);
  CModemFrame frame;
  frame.SetResponse(c.response.data(), static_cast<int>(c.response.size()));
  frame.SetResponseLength(static_cast<short>(c.response.size()));
  // The marker comes from the request the response answers.
  Bytes d = c.marker == 41 ? Bytes{3, 0xB1, 0x0B, 0xBA} : c.marker == 3 ? Bytes{2, 0, 0} : Bytes{0};
  frame.BuildRequest(c.expected, d.data(), c.option, c.marker == 3 ? 2 : 1);
  ASSERT_EQ(frame.Marker(), c.marker);
  frame.SetResponse(c.response.data(), static_cast<int>(c.response.size()));
  frame.SetResponseLength(static_cast<short>(c.response.size()));
  int failure = -1;
  EXPECT_EQ(frame.CheckResponse(c.expected, c.option, 1, &failure), c.result);
  EXPECT_EQ(failure, c.failure ? 1 : 0);
  // Only the network error makes the box pause.
  EXPECT_EQ(clock.SleptMilliseconds(), c.result == 260 ? 2100u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResponseCheckTest,
    ::testing::Values(
        CheckCase{"Ok", Response(4, 0, {1}), 4, 1, 100, 0, false},
        CheckCase{"TransmitterSerialError", Response(1, 5, {1}), 1, 1, 100, 250, true},
        CheckCase{"NoTransmitterResponse", Response(1, 5, {2}), 1, 1, 100, 105, false},
        CheckCase{"TransmitterOverflow", Response(1, 5, {3}), 1, 1, 100, 251, true},
        CheckCase{"Status5Other", Response(1, 5, {9}), 1, 1, 100, 254, true},
        CheckCase{"Network", Response(1, 6, {}), 1, 1, 100, 260, true},
        CheckCase{"Busy", Response(1, 7, {}), 1, 1, 100, 261, true},
        CheckCase{"TooLong", Response(1, 9, {}), 1, 1, 100, 264, true},
        CheckCase{"Nack", Response(1, 10, {}), 1, 1, 100, 262, true},
        CheckCase{"TooShort", Response(1, 11, {}), 1, 1, 100, 263, true},
        CheckCase{"Status1", Response(1, 1, {}), 1, 1, 100, 254, true},
        CheckCase{"Status4", Response(1, 4, {}), 1, 1, 100, 254, true},
        CheckCase{"Status8", Response(1, 8, {}), 1, 1, 100, 254, true},
        CheckCase{"Status12", Response(1, 12, {}), 1, 1, 100, 254, true},
        CheckCase{"Status13", Response(1, 13, {}), 1, 1, 100, 254, true},
        // The status test comes before the checksum test.
        CheckCase{"Status20BadXor", WithBadXor(Response(1, 20, {})), 1, 1, 100, 254, true},
        CheckCase{"WrongXor", WithBadXor(Response(4, 0, {1})), 4, 1, 100, 253, true},
        // A wrong echo answers 252 even with a right checksum.
        CheckCase{"WrongEcho", Response(5, 0, {1}), 4, 1, 100, 252, true},
        CheckCase{"Empty", Bytes{}, 4, 1, 100, 252, true},
        CheckCase{"ModeSwitchNoResponse", Response(1, 5, {2}), 1, 1, 41, 0, false},
        CheckCase{"ModeSwitchSerialError", Response(1, 5, {1}), 1, 1, 41, 0, true},
        CheckCase{"ModeSwitchBusy", Response(1, 7, {}), 1, 1, 41, 261, true},
        CheckCase{"FirstBlockSkipsXor", WithBadXor(Response(1, 0, {0x10, 0x20})), 1, 1, 3, 0, false},
        CheckCase{"FirstBlockStillChecksEcho", Response(4, 0, {1}), 1, 1, 3, 252, true},
        CheckCase{"FirstBlockBusyChecksXor", WithBadXor(Response(1, 7, {})), 1, 1, 3, 253, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModemFrame, UnknownCommandByteWarnsAndYieldsNoData) {
  HostStub host;
  host.strings[10005] = "Unknown Command Number from the Modem!";
  ScopedHost scoped(host);
  CModemFrame frame;
  Bytes r = Response(9, 0, {0x11});
  frame.SetResponse(r.data(), static_cast<int>(r.size()));
  uint8_t out[512];
  std::fill(std::begin(out), std::end(out), 0xEE);
  EXPECT_FALSE(frame.GetResponseData(out));
  EXPECT_EQ(out[0], 0xEE);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Unknown Command Number from the Modem! Command # 9");

  r = Response(7, 0, {0x02, 0x1F});
  frame.SetResponse(r.data(), static_cast<int>(r.size()));
  EXPECT_TRUE(frame.GetResponseData(out));
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x00, 0x02, 0x02, 0x1F, r.back()}));
}

struct FindCase {
  const char* name;
  Bytes bytes;
  int position;
  int length;
};

class FindResponseTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindResponseTest, FindsFittingAnswer) {
  const FindCase& c = GetParam();
  int length = -1;
  EXPECT_EQ(box::FindBoxCommandResponse(c.bytes.data(), static_cast<int>(c.bytes.size()), &length),
            c.position);
  if (c.position >= 0) {
    EXPECT_EQ(length, c.length);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindResponseTest,
    ::testing::Values(FindCase{"Option", Response(4, 0, {1}), 0, 5},
                      FindCase{"Control", {0x0A, 0x00, 0x00, 0x0A}, 0, 4},
                      FindCase{"ControlBadXor", {0x0A, 0x00, 0x00, 0x0B}, -1, 0},
                      FindCase{"StatusBehindValue", {0, 0, 4, 0x20, 0x21, 0x22, 0x27, 0, 8, 0, 2, 1, 3, 10}, 8, 6},
                      FindCase{"Status5", {0x07, 0x05, 0x01, 0x02, 0x01}, 0, 5},
                      FindCase{"BusyNoData", {0x08, 0x07, 0x00, 0x0F}, 0, 4},
                      FindCase{"WrongCount", {0x08, 0x00, 0x01, 0x00, 0x09}, -1, 0},
                      FindCase{"Truncated", {0x07, 0x00, 0x02, 0x01}, -1, 0},
                      FindCase{"UnknownStatus", {0x04, 0x0D, 0x00, 0x09}, -1, 0},
                      FindCase{"TransmitterAnswer", Response(1, 0, {1}), -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModemFrame, ResponseAfterUnsolicitedMessage) {
  Bytes bytes = {0, 0, 4, 1, 2, 3, 4, 4};
  Bytes answer = Response(1, 0, {0x00, 0x11, 0x22});
  bytes.insert(bytes.end(), answer.begin(), answer.end());
  int length = 0;
  EXPECT_EQ(box::FindResponseAfterUnsolicited(bytes.data(), static_cast<int>(bytes.size()), &length), 8);
  EXPECT_EQ(length, 7);
  Bytes noResponse = {0, 0, 4, 1, 2, 3, 4, 4, 1, 5, 1, 2, 7};
  EXPECT_EQ(box::FindResponseAfterUnsolicited(noResponse.data(), 13, &length), -1);
}

TEST(ModemFrame, AssemblerDropsBadStartsAndStopsAtWholeResponse) {
  box::BoxResponseAssembler assembler;
  for (uint8_t b : Bytes{0xEE, 0x02, 0x09}) EXPECT_FALSE(assembler.Feed(b));
  EXPECT_EQ(assembler.Dropped(), 3);
  Bytes r = Response(8, 0, {1, 2});
  for (size_t i = 0; i + 1 < r.size(); ++i) EXPECT_FALSE(assembler.Feed(r[i]));
  EXPECT_TRUE(assembler.Feed(r.back()));
  EXPECT_EQ(Bytes(assembler.Bytes(), assembler.Bytes() + assembler.Count()), r);
  EXPECT_TRUE(assembler.Feed(0x01));  // refused: the response is complete
  EXPECT_EQ(assembler.Count(), static_cast<int>(r.size()));
}

// Random bytes at every recogniser: none may read outside its input, loop for ever or
// crash (the sanitizers watch the reads).
TEST(ModemFrameFuzz, RandomBytesNeverCrashOrHang) {
  FakeClock clock;
  ScopedClock scoped(&clock);
  HostStub host;
  ScopedHost scopedHost(host);
  std::mt19937 random(20240611);
  for (int round = 0; round < 20000; ++round) {
    const size_t size = random() % 100;
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) {
      // Mostly small values, so that headers and fitting counts turn up often.
      b = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 12);
    }
    const int count = static_cast<int>(size);
    const uint8_t* data = size ? bytes.data() : nullptr;
    const uint8_t expected = static_cast<uint8_t>(random() % 12);
    const uint8_t marker = static_cast<uint8_t>(std::array<int, 3>{3, 41, 100}[random() % 3]);
    if (size > 0) box::ValidateBoxResponse(data, count, expected, static_cast<uint8_t>(random() % 3), marker);
    int length = 0;
    const int at = box::FindBoxCommandResponse(data, count, &length);
    if (at >= 0) {
      EXPECT_LE(at + length, count);
    }
    box::HoldsUnsolicitedMessage(data, count);
    box::FindResponseAfterUnsolicited(data, count, &length);
    box::BoxResponseAssembler assembler;
    for (uint8_t b : bytes) assembler.Feed(b);
    EXPECT_LE(assembler.Count(), box::kMaxResponse);
    CModemFrame frame;
    frame.SetResponse(data, count);
    frame.SetResponseLength(static_cast<short>(random() % 600) - 50);
    int failure = 0;
    frame.CheckResponse(expected, 1, 2, &failure);
  }
}

}  // namespace
