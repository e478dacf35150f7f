#include "tests/sim/direct_tessel_target.h"

#include "tests/sim/direct_interface.h"

DirectTesselTarget::Bytes DirectTesselTarget::BytesArrived(const Bytes& bytes, SimOutput&) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  Bytes answer;
  while (pending_.size() >= 2) {
    const size_t length = pending_[1];
    if (length < 2) {
      pending_.erase(pending_.begin());
      continue;
    }
    if (pending_.size() < length) break;
    const Bytes piece(pending_.begin(), pending_.begin() + static_cast<long>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
    if (piece == DirectInterface::kProbe) {
      answer.insert(answer.end(), DirectInterface::kProbeAnswer.begin(), DirectInterface::kProbeAnswer.end());
      continue;
    }
    frames_.push_back(piece);
    const auto own = data_.find(piece);
    const Bytes reply =
        DirectInterface::MakeReply(DirectInterface::kStatusOk, own != data_.end() ? own->second : defaultData_);
    answer.insert(answer.end(), reply.begin(), reply.end());
  }
  return answer;
}

void DirectTesselTarget::SetDefaultData(const Bytes& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultData_ = data;
}

void DirectTesselTarget::SetData(const Bytes& piece, const Bytes& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  data_[piece] = data;
}

std::vector<DirectTesselTarget::Bytes> DirectTesselTarget::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}
