/*
 * Passes bytes between the serial-port control's writer and reader threads, with each operation
 * taking the same lock, so TakeAll never sees an append half done.
 */
#include "core/port_buffer.h"

#include <utility>

CPortBuffer::~CPortBuffer() {
  std::lock_guard<std::mutex> lock(mutex_);
  count_ = 0;
}

int CPortBuffer::Append(const uint8_t* bytes, size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_.append(reinterpret_cast<const char*>(bytes), n);
  count_ = static_cast<int>(n);
  return 1;
}

int CPortBuffer::AppendString(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ += text;
  count_ = static_cast<int>(text_.size());
  return 1;
}

std::string CPortBuffer::TakeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all = std::move(text_);
  // A moved-from string is left valid but not guaranteed empty, so clearing it makes the next
  // append start from nothing.
  text_.clear();
  count_ = 0;
  return all;
}

int CPortBuffer::GetLength() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}
