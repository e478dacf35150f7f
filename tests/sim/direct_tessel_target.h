#pragma once
// The direct interface with a Tessel-family transmitter behind it, as a download through it
// talks to it: the program writes the first n bytes of each request (n its byte 1), and the
// transmitter answers each such piece [10][length][data...][sum], with data chosen per piece
// (00 unless the test says otherwise). The probe gets the interface's answer.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tests/sim/sim_transport.h"

class DirectTesselTarget : public SimResponder {
 public:
  using Bytes = std::vector<uint8_t>;

  Bytes BytesArrived(const Bytes& bytes, SimOutput& line) override;

  // The data of the answer to every piece that has none of its own.
  void SetDefaultData(const Bytes& data);
  // The data of the answer to this piece.
  void SetData(const Bytes& piece, const Bytes& data);

  // Every piece received (the probe left out), in order.
  std::vector<Bytes> Frames() const;

 private:
  mutable std::mutex mutex_;
  Bytes pending_;
  Bytes defaultData_ = {0x00};
  std::map<Bytes, Bytes> data_;
  std::vector<Bytes> frames_;
};
