// The Velmor output calibration counts on the wire: signed 32-bit counts, most significant
// byte first, whole counts toward zero, saturating at the ends of the range.

#include <cmath>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "tests/catalogue/group3/group3_helpers.h"

namespace {

TEST(VelmorCountTest, CountsTravelAsSignedWords) {
  struct Case {
    double count;
    Bytes bytes;
  };
  const Case cases[] = {
      {9590.1639, {0x00, 0x00, 0x25, 0x76}},
      {-81.967, {0xFF, 0xFF, 0xFF, 0xAF}},  // a trim below zero keeps its sign
      {-0.5, {0x00, 0x00, 0x00, 0x00}},
      {-1.0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {2147483647.0, {0x7F, 0xFF, 0xFF, 0xFF}},
      {3.0e9, {0x7F, 0xFF, 0xFF, 0xFF}},
      {-2147483648.0, {0x80, 0x00, 0x00, 0x00}},
      {-3.0e9, {0x80, 0x00, 0x00, 0x00}},
      {NAN, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {0x55, 0x55, 0x55, 0x55};
    wire::PutCount(c.count, out);
    EXPECT_EQ(Bytes(out, out + 4), c.bytes) << c.count;
  }
}

TEST(VelmorCountTest, WordsReadBackAsSignedCounts) {
  struct Case {
    Bytes bytes;
    double count;
  };
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0x9C}, -100.0},
      {{0x00, 0x00, 0x25, 0x76}, 9590.0},
      {{0x7F, 0xFF, 0xFF, 0xFF}, 2147483647.0},
      {{0x80, 0x00, 0x00, 0x00}, -2147483648.0},
  };
  for (const Case& c : cases) EXPECT_EQ(wire::GetCount(c.bytes.data()), c.count);
}

}  // namespace
