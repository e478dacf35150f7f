/*
 * Keeps the image bytes and a presence bitmap in step. SetByte writes and marks a byte, while
 * StoreByte and Mark each do one half, so Store can write every byte of a placement yet mark only
 * its first `marked` bytes. StoreRead hands each row of a kind's list that matches a block read to
 * Store. Clear zeroes both arrays.
 */
#include "core/database_image.h"

#include <cstring>

DatabaseImage::DatabaseImage() = default;

const uint8_t* DatabaseImage::Byte(unsigned n) const {
  // Reading byte 600, for example, returns the first zero of the tail.
  return n < kSize ? bytes_ + n : bytes_ + kSize;
}

void DatabaseImage::SetByte(unsigned n, uint8_t value) {
  if (n >= kSize) return;
  bytes_[n] = value;
  // For n = 10: bitmap_[1], mask 0x80 >> 2 = 0x20.
  bitmap_[n / 8] |= static_cast<uint8_t>(0x80u >> (n % 8));
}

void DatabaseImage::StoreByte(unsigned n, uint8_t value) {
  if (n < kSize) bytes_[n] = value;
}

void DatabaseImage::Mark(unsigned n) {
  if (n < kSize) bitmap_[n / 8] |= static_cast<uint8_t>(0x80u >> (n % 8));
}

bool DatabaseImage::IsPresent(unsigned n) const {
  return n < kSize && (bitmap_[n / 8] & (0x80u >> (n % 8))) != 0;
}

bool DatabaseImage::TestBits(unsigned first, unsigned count) const {
  for (unsigned i = 0; i < count; ++i) {
    if (!IsPresent(first + i)) return false;
  }
  return true;
}

void DatabaseImage::Store(const device_kinds::Item& item, const uint8_t* data) {
  for (const device_kinds::Placement& p : item.places) {
    for (int i = 0; i < p.count; ++i) {
      const unsigned pos = p.image + static_cast<unsigned>(i);
      uint8_t value = static_cast<uint8_t>(data[p.data + i] & p.mask);
      // Masked reply bits join the bits already stored there, so several placements can share one
      // byte.
      if (p.orInto) value |= *Byte(pos);
      StoreByte(pos, value);
      if (i < p.marked) Mark(pos);
    }
  }
}

bool DatabaseImage::StoreRead(int kind, uint8_t b0, uint8_t b1, const uint8_t* data) {
  bool stored = false;
  // Every matching row stores its part, not just the first.
  for (const device_kinds::Item& item : device_kinds::ItemsOf(kind)) {
    if (device_kinds::IsRead(item, b0, b1)) {
      Store(item, data);
      stored = true;
    }
  }
  return stored;
}

void DatabaseImage::Clear() {
  loaded = false;
  std::memset(bytes_, 0, sizeof bytes_);
  std::memset(bitmap_, 0, sizeof bitmap_);
}
