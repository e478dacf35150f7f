#pragma once
// DatabaseImage: the transmitter's 512-byte database image as the identification sequence
// reads it, with a presence bitmap (one bit per byte, most significant bit first) and the
// flag that tells the sequence finished reading it.

#include <cstdint>

#include "core/device_kinds.h"

class DatabaseImage {
 public:
  static constexpr int kSize = 512;
  static constexpr int kBitmapSize = kSize / 8;
  // Zero bytes behind the image, so that a caller reading a few bytes from an address near
  // (or past) the end reads zeros instead of foreign memory.
  static constexpr int kTail = 16;

  DatabaseImage();

  // Address of image byte n; for n past the image, the start of the zero tail.
  const uint8_t* Byte(unsigned n) const;
  // Stores image byte n and marks it present; bytes past the image are ignored.
  void SetByte(unsigned n, uint8_t value);
  // Stores image byte n and leaves its presence bit as it is.
  void StoreByte(unsigned n, uint8_t value);
  // Marks image byte n present.
  void Mark(unsigned n);
  bool IsPresent(unsigned n) const;
  // True when bytes first to first+count-1 are all present; true for count 0; false when
  // the range reaches past the image.
  bool TestBits(unsigned first, unsigned count) const;
  // Stores the reply data of a database item where the item's placements put it (`data` is
  // the reply's data byte 0), marking the bytes each placement marks.
  void Store(const device_kinds::Item& item, const uint8_t* data);
  // Stores the reply data of the block read b0 b1 as a kind's upload does: every row of the
  // kind's list with that request stores its part. False when the list has no such read.
  bool StoreRead(int kind, uint8_t b0, uint8_t b1, const uint8_t* data);
  // Clears the bytes and the bitmap (the start of a sequence): the image is no longer loaded.
  void Clear();
  const uint8_t* Bitmap() const { return bitmap_; }

  bool loaded = false;

 private:
  uint8_t bytes_[kSize + kTail] = {};
  uint8_t bitmap_[kBitmapSize] = {};
};
