// The value cache, the database image's presence bits, the PV flags and the port buffer.

#include <thread>

#include <gtest/gtest.h>

#include "core/database_image.h"
#include "core/port_buffer.h"
#include "core/value_cache.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ValueCache, FreshEntriesAreUnknownAndNotAvailable) {
  ValueCache cache;
  for (unsigned id : {0u, 13u, 704u, 705u}) {
    EXPECT_EQ(cache.Text(id), "?????");
    EXPECT_EQ(cache.Number(id), 0.0);
    EXPECT_EQ(cache.Choice(id), 0);
    EXPECT_EQ(cache.Status(id), 1);
  }
  EXPECT_TRUE(ValueCache::ValidId(705));
  EXPECT_FALSE(ValueCache::ValidId(706));
}

TEST(ValueCache, EveryStoreWritesTheOneStatusWord) {
  ValueCache cache;
  cache.SetText(0, "PT-101", 4);
  EXPECT_EQ(cache.Status(0), 4);
  cache.SetNumber(0, 12.5, 2);
  EXPECT_EQ(cache.Status(0), 2);
  EXPECT_EQ(cache.Text(0), "PT-101");
  cache.SetChoice(0, 7, 16);
  EXPECT_EQ(cache.Status(0), 16);
  EXPECT_EQ(cache.Number(0), 12.5);
  EXPECT_EQ(cache.Choice(0), 7);
  EXPECT_EQ(cache.Status(1), 1);  // neighbours untouched
}

TEST(DatabaseImage, PresenceBitsMostSignificantFirst) {
  DatabaseImage image;
  EXPECT_TRUE(image.TestBits(0, 0));
  EXPECT_TRUE(image.TestBits(600, 0));
  image.SetByte(0, 0xAA);
  image.SetByte(9, 0x55);
  EXPECT_EQ(image.Bitmap()[0], 0x80);
  EXPECT_EQ(image.Bitmap()[1], 0x40);
  for (unsigned n = 20; n < 28; ++n) image.SetByte(n, static_cast<uint8_t>(n));
  EXPECT_TRUE(image.TestBits(20, 8));
  EXPECT_FALSE(image.TestBits(19, 8));   // byte 19 missing
  EXPECT_FALSE(image.TestBits(21, 8));   // byte 28 missing
  EXPECT_EQ(*image.Byte(9), 0x55);
  image.SetByte(511, 0x11);
  EXPECT_TRUE(image.TestBits(511, 1));
  EXPECT_FALSE(image.TestBits(511, 2));  // past the end
  // Reads past the end see zeros, never foreign memory.
  EXPECT_EQ(Bytes(image.Byte(510), image.Byte(510) + 2 + DatabaseImage::kTail),
            [] { Bytes b(2 + DatabaseImage::kTail, 0); b[1] = 0x11; return b; }());
  EXPECT_EQ(*image.Byte(4000), 0);
  image.SetByte(600, 1);  // ignored
  image.Clear();
  EXPECT_FALSE(image.TestBits(0, 1));
  EXPECT_EQ(*image.Byte(0), 0);
}

// Alert follows the two mode flags: it stays set while either the input or the output mode of a PV
// is set, and a query with 0 sees PV 2's flags here.
TEST(PvStore, AlertFollowsBothModes) {
  PvStore pv;
  pv.SetOutputMode(2);
  pv.SetInputMode(2);
  EXPECT_TRUE(pv.IsPvAlert(2));
  pv.ClearOutputMode(2);
  EXPECT_TRUE(pv.IsPvAlert(2));  // the input is still forced
  EXPECT_TRUE(pv.IsInputMode(0));
  EXPECT_FALSE(pv.IsOutputMode(0));
  pv.ClearInputMode(2);
  EXPECT_FALSE(pv.IsPvAlert(2));
  EXPECT_FALSE(pv.IsPvAlert(0));
  pv.SetInputMode(4);
  pv.ClearOutputMode(4);
  EXPECT_TRUE(pv.IsPvAlert(4));
  pv.SetPvAlert(1);
  EXPECT_TRUE(pv.IsPvAlert(0));
  pv.ClearFlags();
  EXPECT_FALSE(pv.IsPvAlert(0));
  EXPECT_FALSE(pv.IsInputMode(0));
  // Only PV numbers from 1 to 4 are stored, so setting 0 or 5 leaves every flag clear.
  pv.SetOutputMode(0);  // out of range: ignored
  pv.SetOutputMode(5);
  EXPECT_FALSE(pv.IsOutputMode(0));
  EXPECT_FALSE(pv.IsOutputMode(5));
}

// A stored value can be taken only once. With nothing stored, TakePv returns 0 and writes 00 7F FF
// FF. After a take, a second take returns 0 and out still holds the earlier value.
TEST(PvStore, ValuesAreTakenOnce) {
  PvStore pv;
  uint8_t out[5] = {};
  EXPECT_EQ(pv.TakePv(out, 3), 0);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x00, 0x7F, 0xFF, 0xFF}));
  const uint8_t value[4] = {0x04, 0x42, 0xC8, 0x00};
  pv.StorePv(3, value);
  EXPECT_EQ(pv.TakePv(out, 3), 1);
  EXPECT_EQ(Bytes(out, out + 4), Bytes(value, value + 4));
  EXPECT_EQ(pv.TakePv(out, 3), 0);
  EXPECT_EQ(Bytes(out, out + 4), Bytes(value, value + 4));
  pv.StoreSv(value);
  EXPECT_EQ(pv.TakeSv(out), 1);
  EXPECT_EQ(pv.TakeSv(out), 0);
  // The direct value is five bytes long and uses PV 1's flag, so taking it as PV 2 returns 0.
  const uint8_t direct[5] = {1, 2, 3, 4, 0x10};
  pv.StoreDirectPv(direct);
  EXPECT_EQ(pv.TakeDirectPv(out, 2), 0);  // the direct value shares PV 1's flag
  EXPECT_EQ(pv.TakeDirectPv(out, 1), 1);
  EXPECT_EQ(Bytes(out, out + 5), Bytes(direct, direct + 5));
  EXPECT_EQ(pv.TakePv(out, 0), 0);
}

// Append and AppendString each return 1. TakeAll hands back every byte in order, including the
// embedded zero, and leaves the buffer empty, so a second TakeAll yields "".
TEST(PortBuffer, CountsAsTheSerialControlExpects) {
  CPortBuffer buffer;
  EXPECT_EQ(buffer.AppendString("hello"), 1);
  EXPECT_EQ(buffer.GetLength(), 5);
  const uint8_t bytes[3] = {'a', 0, 'b'};
  EXPECT_EQ(buffer.Append(bytes, 3), 1);
  EXPECT_EQ(buffer.GetLength(), 3);
  EXPECT_EQ(buffer.AppendString("xy"), 1);
  EXPECT_EQ(buffer.GetLength(), 10);
  EXPECT_EQ(buffer.TakeAll(), std::string("helloa\0bxy", 10));
  EXPECT_EQ(buffer.GetLength(), 0);
  EXPECT_EQ(buffer.TakeAll(), "");
}

// One thread appends 5000 bytes one at a time while this thread drains them. Byte i is i mod 256,
// so a lost or reordered byte shows up in the final check.
TEST(PortBuffer, WriterAndReaderThreadsLoseNothing) {
  CPortBuffer buffer;
  constexpr int kWrites = 5000;
  std::thread writer([&] {
    for (int i = 0; i < kWrites; ++i) {
      const uint8_t byte = static_cast<uint8_t>(i);
      buffer.Append(&byte, 1);
    }
  });
  std::string taken;
  // The loop ends only once every byte has arrived, so a lost byte hangs the test instead of
  // failing it.
  while (taken.size() < static_cast<size_t>(kWrites)) {
    taken += buffer.TakeAll();
    std::this_thread::yield();
  }
  writer.join();
  ASSERT_EQ(taken.size(), static_cast<size_t>(kWrites));
  for (int i = 0; i < kWrites; ++i) ASSERT_EQ(static_cast<uint8_t>(taken[i]), static_cast<uint8_t>(i));
}

}  // namespace
