#pragma once
// The direct interface and the transmitter behind it, as the simulator plays them: it
// answers the probe, reads frames [function][total length][address][data...][sum] with the
// additive checksum, and answers [status][total length][data...][sum]. Named faults make a
// test read like the technician's story: a device that stays silent, one whose replies come
// in two pieces, one that answers late.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/sim/sim_transport.h"

class DirectInterface : public SimResponder {
 public:
  static constexpr uint8_t kStatusOk = 0x10;
  // The probe the program sends on every open, and the answer it looks for.
  static const std::vector<uint8_t> kProbe;
  static const std::vector<uint8_t> kProbeAnswer;

  // Sum of the bytes modulo 256: the checksum of every direct frame.
  static uint8_t Checksum(const std::vector<uint8_t>& bytes);
  // A reply frame: [status][data.size() + 3][data...][sum].
  static std::vector<uint8_t> MakeReply(uint8_t status, const std::vector<uint8_t>& data);
  // A request frame: [function][rest.size() + 3][address][rest...][sum].
  static std::vector<uint8_t> MakeRequest(uint8_t function, uint8_t address,
                                          const std::vector<uint8_t>& rest);

  DirectInterface();

  // SimResponder.
  std::vector<uint8_t> BytesArrived(const std::vector<uint8_t>& bytes, SimOutput& line) override;

  // --- The device ----------------------------------------------------------------------
  // Whether an interface is attached at all: without one the probe goes unanswered.
  void SetPresent(bool present);
  // The probe answer (default 05 2A 55).
  void SetProbeAnswer(const std::vector<uint8_t>& answer);
  // Stores bytes in the transmitter's memory from address on. Read requests (functions 0B
  // and 0C: [function][05][address][count][sum]) answer count bytes from it.
  void SetMemory(uint8_t address, const std::vector<uint8_t>& bytes);
  // A fixed reply to one exact request frame (checksum included); overrides the memory.
  void SetReply(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply);

  // --- Named faults (they apply to transmitter frames, never to the probe) --------------
  // Silent: frames are recorded but never answered.
  void Silent(bool silent);
  // The first transmitter frame (checksum included) for which `taken` answers true reaches
  // the transmitter, which acts on it (a write changes its memory), but its reply never
  // comes, and from then on the interface is silent (Silent(true)): a simulator stopped the
  // moment the transmitter took the frame. Silent(false) or ClearFaults ends the silence;
  // `taken` is asked on the simulator thread.
  void GoesSilentAfter(std::function<bool(const std::vector<uint8_t>&)> taken);
  // SplitReply: each reply goes out as its first firstLength bytes, then the rest gapMs later.
  void SplitReply(size_t firstLength, uint32_t gapMs);
  // LateReply: each reply goes out delayMs after the request.
  void LateReply(uint32_t delayMs);
  // Back to prompt, whole replies.
  void ClearFaults();

  // --- What happened --------------------------------------------------------------------
  // Every complete frame received (probe included), in order.
  std::vector<std::vector<uint8_t>> Frames() const;
  // Frames whose checksum did not match (not answered).
  std::vector<std::vector<uint8_t>> ChecksumMismatches() const;
  // Bytes dropped while looking for the start of a frame.
  size_t DroppedBytes() const;
  int ProbesSeen() const;
  void ClearRecord();

 protected:
  // The reply to one transmitter frame (checksum checked). Called on the simulator thread
  // with this interface's lock held: a derived device keeps its own state under its own
  // lock and must not call back into the setters above.
  virtual std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame);

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> pending_;
  bool present_ = true;
  std::vector<uint8_t> probeAnswer_;
  std::array<uint8_t, 256> memory_{};
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> replies_;
  bool silent_ = false;
  std::function<bool(const std::vector<uint8_t>&)> silentAfter_;
  std::optional<std::pair<size_t, uint32_t>> split_;
  uint32_t lateMs_ = 0;

  std::vector<std::vector<uint8_t>> frames_;
  std::vector<std::vector<uint8_t>> mismatches_;
  size_t dropped_ = 0;
  int probes_ = 0;
};
