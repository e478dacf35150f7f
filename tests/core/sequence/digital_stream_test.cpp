// Uploads through the interface box's digital modes with the database stream sent as a box
// sends it over its loop: one message at a time with gaps between, value messages in
// between, now and then a message repeated or lost. Every kind's upload must end with the
// image an upload through the analog box gives; a lost message must never pass for a
// complete image.

#include <map>
#include <set>
#include <string>

#include "tests/core/sequence/sequence_fixture.h"

namespace {

// The bytes an upload marked present in the program's image, with their values.
using PresentBytes = std::map<int, uint8_t>;

// The transmitter's status: the analog first block carries it, the stream does not.
constexpr int kStatusByte = 254;

std::string ModeName(InterfaceBox::Mode mode) {
  switch (mode) {
    case InterfaceBox::Mode::Analog: return "analog";
    case InterfaceBox::Mode::Tessel4: return "4-byte";
    case InterfaceBox::Mode::Tessel6: return "6-byte";
  }
  return "?";
}

}  // namespace

class DigitalStream : public SequenceTest {
 protected:
  // A link on a box in the mode, with the device behind it.
  void Reconnect(InterfaceBox::Mode mode) {
    link.reset();
    box.ClearFaults();
    box.SetMode(mode);
    device->Attach(box, &clock);
    MakeBoxLink();
  }

  PresentBytes Present() const {
    PresentBytes bytes;
    for (int n = 0; n < DatabaseImage::kSize; ++n) {
      if (link->Database().IsPresent(n)) bytes[n] = *link->GetDatabaseByte(static_cast<unsigned short>(n));
    }
    return bytes;
  }

  // Uploads through a box in the mode on a fresh link; the bytes the upload left present.
  PresentBytes Upload(InterfaceBox::Mode mode) {
    Reconnect(mode);
    EXPECT_EQ(RunToEnd(), SEQUENCE_DONE) << ModeName(mode);
    return Present();
  }

  // A digital upload's image next to the analog one's: every byte the digital upload holds
  // is the device's, and the bytes it marks present are those the kind's Tessel path marks
  // and reads; where both hold a byte, it is the same. (The transmitter's status byte is
  // carried by the analog first block only.)
  void ExpectSameImage(const PresentBytes& analog, const PresentBytes& digital, int kind) const {
    std::set<int> expected;
    for (const auto& span : device_kinds::TesselMarks(kind, false)) {
      // A stream carries image bytes 0 to 254 only.
      for (unsigned n = span.first; n <= span.last && n < 255; ++n) expected.insert(static_cast<int>(n));
    }
    std::set<int> written;
    Written(ExecutedRows(kind, true, 0), &written, &expected);
    std::set<int> present;
    for (const auto& [n, value] : digital) {
      present.insert(n);
      if (n == kStatusByte) continue;
      EXPECT_EQ(value, device->Byte(static_cast<unsigned>(n))) << "image byte " << n;
      const auto it = analog.find(n);
      if (it != analog.end()) {
        EXPECT_EQ(value, it->second) << "image byte " << n;
      }
    }
    EXPECT_EQ(present, expected);
  }
};

class DigitalUpload : public DigitalStream, public ::testing::WithParamInterface<int> {};

TEST_P(DigitalUpload, EndsWithTheAnalogUploadsImage) {
  const int kind = GetParam();
  UseDevice(kind, 500 + kind);
  const PresentBytes analog = Upload(InterfaceBox::Mode::Analog);

  struct Case {
    InterfaceBox::Mode mode;
    int valuesEvery;        // a value message after every n stream messages (0: none)
    int repeated;           // the index of a message that comes twice (-1: none)
    std::vector<uint32_t> gapsMs;  // empty: the box's own pacing
  };
  const Case cases[] = {
      {InterfaceBox::Mode::Tessel4, 0, -1, {}},
      {InterfaceBox::Mode::Tessel4, 2, 100, {}},
      {InterfaceBox::Mode::Tessel6, 0, -1, {}},
      {InterfaceBox::Mode::Tessel6, 3, 48, {}},
      // Faster than the program reads: the messages queue up on the line.
      {InterfaceBox::Mode::Tessel6, 1, 0, {20}},
      // Slower: many reads find nothing. (The program reads at most 511 times for a
      // stream, so a box this slow still fits with a value message after every fourth.)
      {InterfaceBox::Mode::Tessel4, 4, 253, {220}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeName(c.mode) + ", a value message after every " + std::to_string(c.valuesEvery) +
                 ", message " + std::to_string(c.repeated) + " twice");
    box.ValuesBetweenStreamMessages(c.valuesEvery);
    if (!c.gapsMs.empty()) box.PaceStream(c.gapsMs);
    Reconnect(c.mode);
    if (c.repeated >= 0) box.RepeatStreamMessage(static_cast<uint8_t>(c.repeated));
    ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
    EXPECT_EQ(link->GetDeviceKind(), kind);
    EXPECT_TRUE(link->IsDatabaseLoaded());
    ExpectSameImage(analog, Present(), kind);
    box.PaceStream(InterfaceBox::LoopGapsMs());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DigitalUpload, ::testing::Values(1, 2, 3, 4, 5, 6));

// A message lost between the device and the program leaves a hole in the stream: the
// stream ends without data, the sequence goes back to idle with nothing present (the
// upload then reports it aborted), and the next upload through the same box reads the
// whole image.
TEST_F(DigitalStream, LostMessageEndsWithoutAnImageAndTheNextUploadReadsIt) {
  UseDevice(4, 600);
  const PresentBytes analog = Upload(InterfaceBox::Mode::Analog);
  struct Case {
    InterfaceBox::Mode mode;
    int valuesEvery;
    uint8_t lost;
  };
  const Case cases[] = {
      {InterfaceBox::Mode::Tessel4, 0, 0},     // the header with the total
      {InterfaceBox::Mode::Tessel4, 2, 120},   // an item
      {InterfaceBox::Mode::Tessel6, 3, 1},     // the first item
      {InterfaceBox::Mode::Tessel6, 0, 253},   // the last item
      {InterfaceBox::Mode::Tessel6, 2, 0xFF},  // the end mark
      {InterfaceBox::Mode::Tessel4, 1, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeName(c.mode) + ", message " + std::to_string(c.lost) + " lost");
    box.ValuesBetweenStreamMessages(c.valuesEvery);
    Reconnect(c.mode);
    box.LoseStreamMessage(c.lost);
    EXPECT_EQ(RunToEnd(), SEQUENCE_IDLE);
    EXPECT_FALSE(link->IsDatabaseLoaded());
    EXPECT_TRUE(Present().empty());
    EXPECT_EQ(link->GetDeviceKind(), 0);
    // The box lost it once; the next upload on the same link reads the whole image.
    ASSERT_EQ(RunToEnd(), SEQUENCE_DONE);
    ExpectSameImage(analog, Present(), 4);
  }
}
