#pragma once
// A test transmitter behind the direct interface: a 256-byte memory that read frames read
// and write frames change, with a script for "busy" answers. Device-object tests use it to
// run parameters' requests end to end over the pseudo-terminal.
//
//   read:  [0B][05][address][count][sum]          -> [status][count+3][count bytes][sum]
//   write: [11][n+4][address][n bytes][sum]       -> [status][04][00][sum]
//   busy:  a write answered [status][04][50][sum] and not applied
//
// Byte 2 of a write reply is the transmitter's own status byte (0x50: busy); the lead byte
// is the direct interface's reply status (0x10 OK).

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/sim/direct_interface.h"

class TestDevice : public DirectInterface {
 public:
  static constexpr uint8_t kReadFunction = 0x0B;
  static constexpr uint8_t kWriteFunction = 0x11;
  static constexpr uint8_t kBusyStatusByte = 0x50;

  static std::vector<uint8_t> ReadRequest(uint8_t address, uint8_t count);
  static std::vector<uint8_t> WriteRequest(uint8_t address, const std::vector<uint8_t>& data);

  // The device's memory.
  void Store(uint8_t address, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Load(uint8_t address, size_t count) const;

  // The next n writes are answered busy (and not applied); reads are not affected.
  void BusyTimes(int n);
  int BusyLeft() const;
  // The lead byte of every reply (default 0x10, OK); tests of the reply status change it.
  void SetReplyStatus(uint8_t status);
  // Writes that changed the memory, and writes answered busy.
  int WritesApplied() const;
  int BusyAnswers() const;

 protected:
  std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame) override;

 private:
  mutable std::mutex deviceMutex_;
  std::array<uint8_t, 256> memory_{};
  int busyLeft_ = 0;
  uint8_t replyStatus_ = kStatusOk;
  int writesApplied_ = 0;
  int busyAnswers_ = 0;
};
