#pragma once
// A status sink that keeps every notice a device object sends, in order.

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/status_sink.h"

struct Notice {
  uint16_t id;
  uint16_t status;
  uint16_t tag;
  bool operator==(const Notice&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Notice& n) {
  return out << "{id " << n.id << ", status 0x" << std::hex << n.status << std::dec << ", tag "
             << n.tag << "}";
}

class RecordingSink : public CStatusSink {
 public:
  void Notify(uint16_t id, uint16_t status, uint16_t tag) override { notices.push_back({id, status, tag}); }
  std::vector<Notice> notices;
};
