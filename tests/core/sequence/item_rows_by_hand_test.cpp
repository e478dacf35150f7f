// The upload's item lists checked against rows written out by hand from the item tables of
// the identification sequence, not taken from the program's own table: a few rows of every
// kind. The device answers each of these requests with data bytes of the test's choosing;
// after the upload the program's image must hold data byte k where the row puts it, marked
// present where the row marks it. For the Tessel path of kinds 4-6 the presence bitmap is
// checked against the positions the stream marks, also written out by hand.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "tests/core/sequence/sequence_fixture.h"
#include "tests/sim/direct_interface.h"

namespace {

// Image bytes first..first+count-1 := data bytes data..data+count-1; the first `marked` of
// them are marked present (all of them unless the row says otherwise).
struct Placement {
  int image;
  int data;
  int count;
  int marked = -1;
};

struct HandRow {
  int kind;
  Bytes request;  // the transmitter bytes (box) or the whole frame (direct)
  int replyLength;  // box: status + data + checksum; direct: the data count
  std::vector<Placement> places;
};

const HandRow kRows[] = {
    // Kind 1, analog.
    {1, {0xB0, 0x04}, 7, {{32, 0, 5}}},
    {1, {0x60}, 5, {{22, 0, 3}}},
    {1, {0xB0, 0x07}, 10, {{88, 0, 8}}},
    // Kind 2.
    {2, {0x60}, 5, {{22, 0, 3}}},
    {2, {0xB0, 0x09}, 10, {{104, 0, 8}}},
    {2, {0xA0, 0xA0, 0x00}, 8, {{64, 2, 1}}},
    {2, {0xA0, 0xA0, 0x0F}, 8, {{79, 2, 1}}},
    // Kind 3.
    {3, {0xF0, 0x01}, 19,
     {{245, 0, 3}, {227, 3, 3}, {236, 6, 3}, {224, 9, 1}, {212, 10, 3}, {203, 13, 3}, {221, 16, 1}}},
    {3, {0xA0, 0x80, 0x13}, 8, {{472, 2, 4}}},
    {3, {0xB0, 0x1A}, 4, {{256, 0, 1}, {258, 1, 1}}},
    {3, {0xB0, 0xE0}, 3, {{279, 0, 1}}},
    // Kind 4.
    {4, {0xB0, 0x22}, 9, {{61, 4, 3}}},
    {4, {0xB0, 0x24}, 8, {{158, 0, 6}}},
    {4, {0xB0, 0x25}, 10, {{174, 3, 3}, {59, 6, 1}}},
    // Kind 5.
    {5, {0xB0, 0x22}, 9, {{61, 4, 3}, {145, 0, 7, 1}}},
    {5, {0xB0, 0x3A}, 7, {{112, 1, 1}, {113, 3, 1}}},
    {5, {0xB0, 0x28}, 5, {{256, 0, 3}}},
    // Kind 6.
    {6, {0xB0, 0x3A}, 7, {{179, 0, 5}}},
    {6, {0xB0, 0x43}, 8, {{73, 0, 6}}},
    {6, {0xF0, 0x03}, 19,
     {{251, 0, 3}, {233, 3, 3}, {242, 6, 3}, {226, 9, 1}, {218, 10, 3}, {209, 13, 3}}},
    // Kind 7, the direct interface.
    {7, {0x0B, 0x05, 0x06, 0x08, 0x1E}, 8, {{1, 0, 8}}},
    {7, {0x09, 0x05, 0x00, 0x08, 0x16}, 8, {{292, 0, 4}, {288, 4, 4}}},
    {7, {0x0B, 0x05, 0x00, 0x06, 0x16}, 6, {{17, 0, 5}, {16, 5, 1}}},
};

// Data byte k of row i: distinct over the rows, never a status-like 0.
uint8_t DataByte(size_t row, int k) { return static_cast<uint8_t>(0x41 + 11 * row + k); }

// The direct interface with the device image behind it, except for the hand rows' frames.
class HandDirect : public DirectInterface {
 public:
  explicit HandDirect(DeviceImage& image) : image_(image) {}
  std::map<Bytes, Bytes> replies;

 protected:
  std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame) override {
    if (auto it = replies.find(frame); it != replies.end()) return it->second;
    std::optional<DeviceImage::Bytes> reply = image_.DirectReply(frame);
    return reply ? *reply : std::vector<uint8_t>{};
  }

 private:
  DeviceImage& image_;
};

class HandRowsTest : public SequenceTest, public ::testing::WithParamInterface<int> {};

TEST_P(HandRowsTest, RowsPlaceTheirDataBytes) {
  const int kind = GetParam();
  UseDevice(kind, 900 + static_cast<uint32_t>(kind));
  std::unique_ptr<HandDirect> hand;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const HandRow& row = kRows[i];
    if (row.kind != kind) continue;
    if (kind == 7) {
      if (!hand) hand = std::make_unique<HandDirect>(*device);
      std::vector<uint8_t> data;
      for (int k = 0; k < row.replyLength; ++k) data.push_back(DataByte(i, k));
      hand->replies[row.request] = DirectInterface::MakeReply(DirectInterface::kStatusOk, data);
    } else {
      Bytes reply = {0x00};
      for (int k = 0; k < row.replyLength - 2; ++k) reply.push_back(DataByte(i, k));
      reply.push_back(InterfaceBox::Xor(reply));
      box.SetTransmitterReply(row.request, reply);
    }
  }
  if (kind == 7) {
    ASSERT_NO_FATAL_FAILURE(MakeDirectLink(*hand));
    ASSERT_EQ(link->AttachDevice(false), 0);
  } else {
    MakeBoxDevice(InterfaceBox::Mode::Analog);
  }
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  ASSERT_EQ(link->GetDeviceKind(), kind);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const HandRow& row = kRows[i];
    if (row.kind != kind) continue;
    for (const Placement& p : row.places) {
      const int marked = p.marked < 0 ? p.count : p.marked;
      for (int k = 0; k < p.count; ++k) {
        const int n = p.image + k;
        EXPECT_EQ(*link->GetDatabaseByte(static_cast<unsigned short>(n)), DataByte(i, p.data + k))
            << "row " << i << ", image byte " << n;
        EXPECT_EQ(link->Database().IsPresent(n), k < marked) << "row " << i << ", presence of byte " << n;
      }
    }
  }
  if (kind == 7) sim.SetResponder(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HandRowsTest, ::testing::Values(1, 2, 3, 4, 5, 6, 7));

std::set<int> Spans(std::initializer_list<std::pair<int, int>> spans) {
  std::set<int> all;
  for (const auto& [first, last] : spans) {
    for (int n = first; n <= last; ++n) all.insert(n);
  }
  return all;
}

struct TesselMarks {
  int kind;
  std::set<int> marked;  // what the stream marks, then what the items after it mark
};

class HandTesselMarksTest : public SequenceTest, public ::testing::WithParamInterface<TesselMarks> {};

TEST_P(HandTesselMarksTest, StreamAndItemsMarkTheirPositions) {
  const TesselMarks& c = GetParam();
  UseDevice(c.kind, 950 + static_cast<uint32_t>(c.kind));
  MakeBoxDevice(InterfaceBox::Mode::Tessel6);
  ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
  ASSERT_EQ(link->GetDeviceKind(), c.kind);
  for (int n = 0; n < DatabaseImage::kSize; ++n) {
    EXPECT_EQ(link->Database().IsPresent(n), c.marked.count(n) == 1) << "presence of byte " << n;
  }
}

// The stream's marks, then kind 4's last item (B0 25: 174-176, 59) and kinds 5 and 6's last
// three: the pulse width value (B0 34: 259-261), which no stream carries (its index is one
// byte), then B0 25 and B0 28 (256-258).
INSTANTIATE_TEST_SUITE_P(
    Kinds, HandTesselMarksTest,
    ::testing::Values(
        TesselMarks{4, Spans({{1, 24}, {32, 36}, {48, 63}, {80, 111}, {144, 144}, {152, 167}, {170, 173},
                              {179, 188}, {195, 197}, {254, 254}, {174, 176}, {59, 59}})},
        TesselMarks{5, Spans({{1, 24}, {32, 36}, {48, 63}, {80, 123}, {125, 126}, {128, 133}, {144, 145},
                              {152, 167}, {170, 173}, {179, 188}, {195, 197}, {254, 254},
                              {174, 176}, {59, 59}, {256, 258}, {259, 261}})},
        TesselMarks{6, Spans({{1, 24}, {32, 36}, {48, 63}, {80, 111}, {114, 123}, {125, 126}, {128, 133},
                              {144, 145}, {152, 159}, {170, 173}, {179, 184}, {188, 188}, {195, 197},
                              {254, 254}, {174, 176}, {59, 59}, {256, 258}, {259, 261}})}));

}  // namespace
