#pragma once
// CPortBuffer: a byte text shared by a writer thread and a reader thread of the serial-port
// control. Every operation holds the buffer's lock for its whole duration.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class CPortBuffer {
 public:
  CPortBuffer() = default;
  ~CPortBuffer();
  CPortBuffer(const CPortBuffer&) = delete;
  CPortBuffer& operator=(const CPortBuffer&) = delete;

  // Appends n bytes (zero bytes included); the count becomes n, the number just appended.
  // Answers 1.
  int Append(const uint8_t* bytes, size_t n);
  // Appends the text; the count becomes the length of the whole text. Answers 1.
  int AppendString(const std::string& text);
  // Answers the whole text and empties it; the count becomes 0.
  std::string TakeAll();
  // The count set by the last operation.
  int GetLength() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
  int count_ = 0;
};
