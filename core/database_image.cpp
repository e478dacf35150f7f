#include "core/database_image.h"

#include <cstring>

DatabaseImage::DatabaseImage() = default;

const uint8_t* DatabaseImage::Byte(unsigned n) const {
  return n < kSize ? bytes_ + n : bytes_ + kSize;
}

void DatabaseImage::SetByte(unsigned n, uint8_t value) {
  if (n >= kSize) return;
  bytes_[n] = value;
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

void DatabaseImage::Clear() {
  std::memset(bytes_, 0, sizeof bytes_);
  std::memset(bitmap_, 0, sizeof bitmap_);
}
