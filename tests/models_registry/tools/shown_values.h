// What the technician sees of a device's values, for the tests that write to the simulated
// transmitter and read it back: each value as its card shows it (a number in engineering
// units), hidden values included.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/dev_obj.h"
#include "core/parameter.h"

namespace kivtest {

// What the technician sees of a value: its text; a number in engineering units.
struct Shown {
  bool hidden = false;  // not shown in the device's present configuration
  bool number = false;
  double x = 0.0;
  std::string text;
};

inline Shown ShownValue(CParameter& p) {
  Shown s;
  if (p.GetKind() == PARM_NUMERIC && p.GetNumberEx(s.x, 1) == 0) {
    s.number = true;
    return s;
  }
  const DeviceResult r = p.GetValueText(s.text, 0);
  if (r != 0) s.text = "(not shown: " + std::to_string(r) + ")";
  return s;
}

inline bool SameShown(const Shown& a, const Shown& b) {
  if (a.number != b.number) return false;
  if (!a.number) return a.text == b.text;
  if (a.x == b.x) return true;
  return std::fabs(a.x - b.x) <= std::max(std::fabs(a.x), std::fabs(b.x)) / 4096.0;
}

inline std::string ShownText(const Shown& s) {
  const std::string hidden = s.hidden ? "(hidden) " : "";
  if (!s.number) return hidden + "\"" + s.text + "\"";
  std::ostringstream os;
  os.precision(8);
  os << s.x;
  return hidden + os.str();
}

// What the technician sees of every parameter of an uploaded device, by id.
struct Seen {
  std::vector<uint16_t> ids;
  std::vector<Shown> shown;
  std::vector<std::string> names;
};

// A value no card shows in the device's present configuration (the Elvix differential-
// pressure and Reynolds failsafes, a compensation mode the algorithm hides) is still what
// the device holds, and a write must keep it too: it is looked at as it would show, and then
// hidden again.
inline Seen SeenOn(CDevObj& device) {
  Seen seen;
  for (int n = 0; n < parm_id::kTableSize; ++n) {
    const auto id = static_cast<uint16_t>(n);
    CParameter* p = device.GetParameter(id);
    if (p == nullptr) continue;
    std::string name;
    device.GetParameterName(id, name);
    Shown shown;
    if (p->GetStatusRaw() == PARM_UNAVAILABLE) {
      p->MakeAvailable();
      shown = ShownValue(*p);
      shown.hidden = true;
      p->MakeUnavailable();
    } else {
      shown = ShownValue(*p);
    }
    seen.ids.push_back(id);
    seen.shown.push_back(shown);
    seen.names.push_back(name);
  }
  return seen;
}

}  // namespace kivtest
