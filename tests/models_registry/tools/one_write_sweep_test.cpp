// One write changes one thing. A technician who writes one value on a card expects the
// transmitter to hold that value afterwards and everything else as it was, apart from what
// follows the written value by its nature (the span with a range value, the range limits
// with a sensor type, ...). Two tests hold that:
//
// - ElvixBlockWriteTest: the Elvix flow algorithm, subtype, compensation mode and four
//   failsafes travel in one block; a write of one of them sends all of them. The
//   differential-pressure and Reynolds failsafes are never shown on a card, so the program
//   cannot read them: the block must carry them as the device holds them. Written with
//   kiv-write's own code against the simulated transmitter, whose block is read back.
//
// - OneWriteSweepTest: for every model the simulator plays (through the interface box in
//   its analog mode and in the Tessel 4-byte mode, and the Velmor behind the direct
//   interface), every value a card can write is written once to another valid value, and
//   the uploads before and after are compared value by value, as the technician sees them
//   (numbers in engineering units). Only the written value and the followers named in
//   kFollowers below may differ.
//
// Which values a card can write is derived from the uploaded device object's parameter
// table, not from a hand list: every parameter that is writable, holds a value (a number,
// a text or a choice) and is shown (available and not unknown) when it comes to be
// written. Commands are not values and are left out: calibrations, resets, the upload and
// download operations, output trims and the like are parameters of the command kinds
// (PARM_COMMAND, PARM_COUNT), and the status words (PARM_STATUS) are only reported.
//
// Both run the tools' link code in this process on the fake clock: the simulator answers at
// once, so an upload through the box takes a fraction of a second.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "platform/clock.h"
#include "tests/models_registry/tools/sim_bench.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace {

constexpr uint16_t kCallerTag = 3;
constexpr int kDirectKind = kivtest::SimBench::kDirectKind;
constexpr int kElvixKind = 3;
constexpr DeviceResult kResultBusy = 50;
constexpr unsigned kResultQueued = 3;
constexpr int kBusyAttempts = 1000;
// As kiv-write waits: an Elvix algorithm write re-reads part of the image.
constexpr uint32_t kWriteMs = 600000;
using Mode = InterfaceBox::Mode;

// A transmitter the simulator plays, as kiv-sim plays it.
struct SimModel {
  std::string name;
  int kind;  // 7: the Velmor behind the direct interface
  Mode mode = Mode::Analog;
  uint8_t extendedType = 0;  // kind 1: 16 for the Brevalt
  void (*prepare)(DeviceImage&) = nullptr;  // changes to the configured image
};

std::ostream& operator<<(std::ostream& os, const SimModel& m) { return os << m.name; }

// The simulated transmitter on a terminal, and the program's link on it, on the fake clock.
class ModelBench : public kivtest::SimBench {
 public:
  ModelBench() { EXPECT_TRUE(kivtool::RegisterDevices()); }

  // The transmitter of the model (its configured image, as kiv-sim starts it without a
  // seed); prepare may change the image before the transmitter answers from it.
  void Start(const SimModel& m, void (*prepare)(DeviceImage&) = nullptr) {
    image = std::make_unique<DeviceImage>(m.kind);
    if (m.extendedType != 0) {
      image->SetExtendedType(m.extendedType);
      image->FitPlausibleSensors();
    }
    if (prepare != nullptr) prepare(*image);
    Connect(m.kind, m.mode);
  }

  CCommObj& Link() { return *link; }
  DeviceImage& Image() { return *image; }
};

// The text a card shows for the next of the parameter's offered choices after its present
// one (the first when the present one is the last); empty when it offers no other.
std::string NextChoiceText(CParameter& p) {
  std::vector<int16_t> values;
  p.GetChoiceValues(values);
  int16_t present = 0;
  if (p.GetChoiceEx(present, 1) != 0) return {};
  const auto at = std::find(values.begin(), values.end(), present);
  if (values.size() < 2 && at != values.end()) return {};
  if (values.empty()) return {};
  const int16_t next = at == values.end() || at + 1 == values.end() ? values.front() : *(at + 1);
  if (next == present) return {};
  std::vector<std::string> texts;
  p.GetChoiceTexts(texts);
  const auto index = static_cast<size_t>(std::find(values.begin(), values.end(), next) - values.begin());
  return index < texts.size() ? texts[index] : std::string();
}

// ---- The Elvix block write -------------------------------------------------------------

// Image of the algorithm block's second byte: compensation mode (bits 0-3) and the
// failsafes: absolute pressure 0x10, process temperature 0x20, differential pressure 0x40,
// Reynolds 0x80.
constexpr uint8_t kHiddenFailsafes = 0xC0;

struct BlockCase {
  uint16_t writer;     // 103 algorithm, 104 subtype, 107/108 absolute pressure/process temperature failsafe
  uint8_t deviceBits;  // the hidden failsafes the transmitter holds
  // The block's first byte (algorithm code, subtype 0x10) and the compensation mode the
  // transmitter holds: with the steam algorithm (code 2) the compensation mode is not shown
  // and cannot be read either.
  uint8_t algorithm = 0x00;
  uint8_t compensation = 0;
};

std::string BlockCaseName(const ::testing::TestParamInfo<BlockCase>& info) {
  char name[48];
  std::snprintf(name, sizeof name, "Write%uHolding%02X%s", static_cast<unsigned>(info.param.writer),
                static_cast<unsigned>(info.param.deviceBits), info.param.algorithm == 0x02 ? "Steam" : "");
  return name;
}

// An Elvix of type 2, which offers every algorithm and both subtypes, holding the block
// bytes given.
void ElvixOfType2(DeviceImage& image, uint8_t first, uint8_t second) {
  DeviceImage::Bytes type = image.DataFor({0xA0, 0x80, 0x13});
  ASSERT_GE(type.size(), 3u);
  type[2] = 2;
  image.StoreAnswer({0xA0, 0x80, 0x13}, type);
  image.StoreAnswer({0xB0, 0x1A}, {first, second});
}

class ElvixBlockWriteTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ElvixBlockWriteTest, KeepsTheFailsafesTheUserDidNotTouch) {
  static BlockCase c;
  c = GetParam();
  ModelBench bench;
  bench.Start({.name = "Elvix", .kind = kElvixKind}, [](DeviceImage& image) {
    ElvixOfType2(image, c.algorithm, static_cast<uint8_t>(c.deviceBits | c.compensation));
  });
  const DeviceImage::Bytes before = bench.Image().DataFor({0xB0, 0x1A});
  ASSERT_EQ(before[1] & kHiddenFailsafes, c.deviceBits);

  // The value a card would write: the next choice the uploaded transmitter offers.
  std::string text;
  {
    kivtool::NoticeSink sink;
    std::unique_ptr<CDevObj> device;
    uint16_t deviceType = 0;
    ASSERT_EQ(kivtool::UploadDevice(bench.Link(), &sink, device, deviceType), 0u);
    ASSERT_NE(device, nullptr);
    CParameter* p = device->GetParameter(c.writer);
    ASSERT_NE(p, nullptr);
    text = NextChoiceText(*p);
  }
  ASSERT_FALSE(text.empty()) << "the transmitter offers no other choice for " << c.writer;

  ASSERT_EQ(kivtool::WriteParameter(bench.Link(), c.writer, text), 0);

  const DeviceImage::Bytes after = bench.Image().DataFor({0xB0, 0x1A});
  EXPECT_EQ(after[1] & kHiddenFailsafes, c.deviceBits) << std::hex << "block before " << int(before[0]) << " "
                                                        << int(before[1]) << ", after " << int(after[0]) << " "
                                                        << int(after[1]);
  // The written member changed; the compensation mode (which the algorithm and subtype
  // written here make neither readable nor not) stays.
  if (c.writer >= 107) {
    const uint8_t bit = c.writer == 107 ? 0x10 : 0x20;
    EXPECT_NE(after[1] & bit, before[1] & bit);
    EXPECT_EQ(after[0], before[0]);
  } else {
    EXPECT_NE(after[0], before[0]);
  }
  EXPECT_EQ(after[1] & 0x0F, before[1] & 0x0F);
}

std::vector<BlockCase> BlockCases() {
  std::vector<BlockCase> cases;
  for (uint16_t writer : {103, 104, 107, 108}) {
    for (uint8_t bits : {0x40, 0x80, 0xC0}) cases.push_back({writer, bits});
    cases.push_back({writer, 0xC0, 0x02, 2});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Members, ElvixBlockWriteTest, ::testing::ValuesIn(BlockCases()), BlockCaseName);

// A compensation mode written while it was shown, then hidden by a subtype write, is still
// what the device holds when a failsafe is written next in the same session (the uploaded
// image still holds the compensation mode from before).
TEST(ElvixBlockWriteSessionTest, AFailsafeWriteKeepsACompensationModeWrittenBefore) {
  constexpr uint16_t kSubtype = 104, kCompensationMode = 105, kAbsPressureFailsafe = 107;
  ModelBench bench;
  bench.Start({.name = "Elvix", .kind = kElvixKind}, [](DeviceImage& image) { ElvixOfType2(image, 0x00, 0xC0); });
  kivtool::NoticeSink sink;
  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  ASSERT_EQ(kivtool::UploadDevice(bench.Link(), &sink, device, deviceType), 0u);
  ASSERT_NE(device, nullptr);
  for (const auto& [id, text] : {std::pair<uint16_t, const char*>{kCompensationMode, "PT Only"},
                                 {kSubtype, "Dynamic Corrections"}, {kAbsPressureFailsafe, "ON"}}) {
    ASSERT_EQ(device->WriteParameterText(id, text, 0, kCallerTag), 0) << id;
    ASSERT_EQ(kivtool::ResultCode(kivtool::WaitForNotice(*device, bench.Link(), sink, id, kWriteMs)), 0u) << id;
  }
  CParameter* compensation = device->GetParameter(kCompensationMode);
  ASSERT_NE(compensation, nullptr);
  EXPECT_EQ(compensation->GetStatusRaw(), PARM_UNAVAILABLE);
  // Subtype 1, PT Only (2) with the hidden failsafes and the absolute-pressure one.
  EXPECT_EQ(bench.Image().DataFor({0xB0, 0x1A}), (DeviceImage::Bytes{0x10, 0xD2}));
}

// ---- The sweep ---------------------------------------------------------------------------

// Values that may change with a written value, and why. kinds: the simulator kinds the row
// holds for (1 pressure, 2 temperature, 3 multivariable, 4 and 5 magnetic flow, 7 the
// Velmor); empty: every kind.
struct Follower {
  std::vector<int> kinds;
  uint16_t written;
  std::vector<uint16_t> followers;
  const char* reason;
};

const std::vector<Follower> kFollowers = {
    // Range values: the device keeps the other end; the span is their difference.
    {{}, 1, {5}, "PV1 lower range value: the upper stays, the span follows"},
    {{}, 2, {6}, "PV2 lower range value: the upper stays, the span follows"},
    {{}, 3, {7}, "PV3 lower range value: the upper stays, the span follows"},
    {{}, 4, {8}, "PV4 lower range value: the upper stays, the span follows"},
    {{}, 9, {5}, "PV1 upper range value: the span follows"},
    {{}, 10, {6}, "PV2 upper range value: the span follows"},
    {{}, 11, {7}, "PV3 upper range value: the span follows"},
    {{}, 12, {8}, "PV4 upper range value: the span follows"},
    {{4, 5}, 473, {472}, "the second range's upper value: its span follows"},
    // Units: the values kept in the device are shown in the new units.
    {{}, 51, {1, 5, 9, 26, 30, 472, 473}, "PV1 units: its range values and limits are shown in them"},
    {{3}, 52, {2, 6, 10, 27, 31}, "PV2 units: its range values and limits are shown in them"},
    {{3}, 53, {3, 7, 11, 28, 32}, "PV3 units: its range values and limits are shown in them"},
    {{3}, 54, {4, 8, 12, 29, 33}, "PV4 units: its range values and limits are shown in them"},
    {{2}, 114, {102}, "SV units: the external cold-junction temperature is shown in them"},
    {{3}, 115, {102}, "SV3 units: the external cold-junction temperature is shown in them"},
    {{1}, 137, {138, 139}, "meter units: the flow range is shown only with a flow unit"},
    // The sensor and what it measures.
    {{2}, 97, {1, 5, 9, 26, 30, 51}, "unlinearized output: PV1 is the raw signal, in its units and limits"},
    {{3}, 97, {3, 7, 11, 28, 32, 53}, "unlinearized output: PV3 is the raw signal, in its units and limits"},
    {{3}, 21, {3, 7, 11, 28, 32}, "PV3 sensor: it brings its limits; the range is kept as fractions of the upper limit"},
    {{7}, 21, {51}, "sensor type: a resistance sensor measures in ohms"},
    {{4, 5}, 21, {5, 9, 26, 30, 470, 472, 473}, "flow tube sensor: it fixes the meter's limit (and the dummies); the "
                                                "range is kept as fractions of the limit"},
    {{4, 5}, 471, {5, 9, 26, 30, 472, 473}, "tube size: it fixes the meter's limit; the range is kept as fractions of it"},
    {{3}, 29, {4, 8, 12}, "PV4 upper range limit: the range values are kept as fractions of it"},
    // Flow units.
    {{3}, 103, {4, 8, 12, 29, 33, 54, 135}, "algorithm: the program sets the units mode to mass or volume flow and "
                                            "re-reads the flow range"},
    {{3}, 135, {4, 8, 12, 29, 33, 54, 127, 134, 616}, "units mode: the flow units, the flow range and cutoff "
                                                      "shown in them, the custom units' tag and factor"},
    {{4, 5}, 135, {5, 9, 26, 30, 51, 472, 473}, "units mode: the flow units and the range shown in them"},
    {{4, 5}, 517, {5, 9, 26, 30, 472, 473}, "specific gravity: a mass-flow range is shown through it"},
    // The flow meter's option-board functions: the range function and the totaliser decide
    // which contact functions the board can offer, so their write re-derives the others
    // (totaliser, contact input and output) and ends with the warning that other values
    // may have changed.
    {{4, 5}, 482, {483, 484, 485}, "range function: it derives the totaliser and the contact input and output functions"},
    {{4, 5}, 483, {484, 485}, "totaliser function: it derives the contact input and output functions"},
};

bool Listed(const std::vector<Follower>& table, int kind, uint16_t written, uint16_t id) {
  for (const Follower& f : table) {
    if ((f.kinds.empty() || std::find(f.kinds.begin(), f.kinds.end(), kind) != f.kinds.end()) && f.written == written &&
        std::find(f.followers.begin(), f.followers.end(), id) != f.followers.end()) {
      return true;
    }
  }
  return false;
}

// Whether a card can write the parameter now: writable, a value (not a command or a status
// word), shown (available, read and known).
bool CardWrites(CParameter& p) {
  if ((p.GetAccess() & PARM_WRITABLE) == 0) return false;
  const int kind = p.GetKind();
  if (kind != PARM_NUMERIC && kind != PARM_TEXT && kind != PARM_CHOICE) return false;
  return CDevObj::IsValueValid(&p);
}

// What the technician sees of a value: its text; a number in engineering units.
struct Shown {
  bool hidden = false;  // not shown in the device's present configuration
  bool number = false;
  double x = 0.0;
  std::string text;
};

Shown ShownValue(CParameter& p) {
  Shown s;
  if (p.GetKind() == PARM_NUMERIC && p.GetNumberEx(s.x, 1) == 0) {
    s.number = true;
    return s;
  }
  const DeviceResult r = p.GetValueText(s.text, 0);
  if (r != 0) s.text = "(not shown: " + std::to_string(r) + ")";
  return s;
}

bool SameShown(const Shown& a, const Shown& b) {
  if (a.number != b.number) return false;
  if (!a.number) return a.text == b.text;
  if (a.x == b.x) return true;
  return std::fabs(a.x - b.x) <= std::max(std::fabs(a.x), std::fabs(b.x)) / 4096.0;
}

std::string ShownText(const Shown& s) {
  const std::string hidden = s.hidden ? "(hidden) " : "";
  if (!s.number) return hidden + "\"" + s.text + "\"";
  std::ostringstream os;
  os.precision(8);
  os << s.x;
  return hidden + os.str();
}

// Other valid values of a number, in the order tried: a little above and below, in the
// units the card shows.
std::vector<std::string> NumberCandidates(CParameter& p) {
  double x = 0.0;
  if (p.GetNumberEx(x, 1) != 0) return {};
  // Large steps first: a device keeps some numbers coarsely (a damping code, a whole
  // percentage), and a small step would leave it where it was.
  std::vector<double> values;
  if (x != 0.0) values = {x * 2.0, x / 2.0};
  values.insert(values.end(), {x + 1.0, x - 1.0, x * 1.1, x * 0.9, x + 0.1, x - 0.1, x + 10.0, x - 10.0});
  std::vector<std::string> texts;
  for (double v : values) {
    std::string text;
    texts.push_back(p.FormatNumber(v, text));
  }
  return texts;
}

std::vector<std::string> TextCandidates(CParameter& p) {
  std::string present;
  p.GetValueText(present, 0);
  uint16_t length = 8;
  if (p.GetMaxTextLength(length) != 0 || length == 0) length = 8;
  std::vector<std::string> texts;
  for (const char* base : {"SWEEP-1", "SWEEP-2", "A"}) {
    std::string text = std::string(base).substr(0, length);
    if (text != present) texts.push_back(text);
  }
  return texts;
}

class OneWriteSweepTest : public ::testing::TestWithParam<SimModel> {
 protected:
  // Upload as the Upload command does.
  std::unique_ptr<CDevObj> Upload() {
    std::unique_ptr<CDevObj> device;
    uint16_t deviceType = 0;
    EXPECT_EQ(kivtool::UploadDevice(bench.Link(), &sink, device, deviceType), 0u);
    return device;
  }

  // Starts a write of one of the texts, as a card's edit field does; the text taken, or
  // empty when the parameter refused every one.
  std::string StartWrite(CDevObj& device, uint16_t id, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
      DeviceResult started = kResultBusy;
      for (int attempt = 0; attempt < kBusyAttempts && started == kResultBusy; ++attempt) {
        started = device.WriteParameterText(id, text, 0, kCallerTag);
        if (started == kResultBusy) kivtool::Tick(device, bench.Link());
      }
      if (started == 0 || kivtool::ResultCode(started) == kResultQueued) return text;
    }
    return {};
  }

  ModelBench bench;
  kivtool::NoticeSink sink;
};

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
Seen SeenOn(CDevObj& device) {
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

TEST_P(OneWriteSweepTest, AWriteChangesOnlyTheValueAndItsFollowers) {
  const SimModel& m = GetParam();
  bench.Start(m, m.prepare);
  std::unique_ptr<CDevObj> device = Upload();
  ASSERT_NE(device, nullptr);
  Seen before = SeenOn(*device);

  int written = 0;
  // The parameter table of the model, in id order; each value a card can write, as it is
  // when its turn comes.
  const std::vector<uint16_t> ids = before.ids;
  for (uint16_t id : ids) {
    CParameter* p = device->GetParameter(id);
    if (p == nullptr || !CardWrites(*p)) continue;
    std::string name;
    device->GetParameterName(id, name);
    std::vector<std::string> texts;
    switch (p->GetKind()) {
      case PARM_CHOICE: {
        const std::string next = NextChoiceText(*p);
        if (!next.empty()) texts.push_back(next);
        break;
      }
      case PARM_NUMERIC: texts = NumberCandidates(*p); break;
      default: texts = TextCandidates(*p); break;
    }
    if (texts.empty()) continue;  // a single choice: nothing else to write
    const std::string text = StartWrite(*device, id, texts);
    if (text.empty()) {
      // The card would refuse these values too: the technician cannot change this one here.
      std::printf("%s: %u %s takes none of the values tried\n", m.name.c_str(), static_cast<unsigned>(id), name.c_str());
      continue;
    }
    const unsigned status = kivtool::WaitForNotice(*device, bench.Link(), sink, id, kWriteMs);
    // A write the device refuses is the device's answer to that value, not a change of
    // another one: it is reported, and the uploads are compared all the same.
    if (kivtool::ResultCode(status) != 0) {
      std::printf("%s: writing %u %s \"%s\" ended with %u\n", m.name.c_str(), static_cast<unsigned>(id), name.c_str(),
                  text.c_str(), kivtool::ResultCode(status));
    }
    ++written;
    // The next Upload, as the technician's next Upload makes it (the device object that
    // wrote is closed first, as kiv-write closes it).
    device.reset();
    device = Upload();
    ASSERT_NE(device, nullptr);
    const Seen after = SeenOn(*device);
    ASSERT_EQ(after.ids, before.ids);
    std::string changes;
    bool writtenChanged = false;
    for (size_t k = 0; k < after.ids.size(); ++k) {
      const uint16_t other = after.ids[k];
      if (SameShown(before.shown[k], after.shown[k])) continue;
      if (other == id) {
        writtenChanged = true;
        continue;
      }
      if (Listed(kFollowers, m.kind, id, other)) continue;
      changes += "  " + std::to_string(other) + " " + after.names[k] + ": " + ShownText(before.shown[k]) + " -> " +
                 ShownText(after.shown[k]) + "\n";
    }
    // A value the device keeps coarser than the card (or a program-side setting the next
    // Upload does not read) can read back as before: reported, not a change of another.
    if (!writtenChanged) {
      std::printf("%s: writing %u %s \"%s\" reads back as before\n", m.name.c_str(), static_cast<unsigned>(id),
                  name.c_str(), text.c_str());
    }
    EXPECT_TRUE(changes.empty()) << m.name << ": writing " << id << " " << name << " \"" << text
                                 << "\" also changed\n"
                                 << changes;
    before = after;
  }
  EXPECT_GT(written, 0);
}

// The Elvix with its hidden failsafes (differential pressure, Reynolds) on, so that a write
// that switched them off would show.
void HiddenFailsafesOn(DeviceImage& image) {
  const DeviceImage::Bytes block = image.DataFor({0xB0, 0x1A});
  ASSERT_GE(block.size(), 2u);
  image.StoreAnswer({0xB0, 0x1A}, {block[0], static_cast<uint8_t>(block[1] | kHiddenFailsafes)});
}

std::vector<SimModel> SweptModels() {
  std::vector<SimModel> models;
  for (const auto& [mode, suffix] : {std::pair{Mode::Analog, ""}, std::pair{Mode::Tessel4, "Tessel4"}}) {
    for (SimModel m : {SimModel{.name = "Arvo", .kind = 1}, SimModel{.name = "Brevalt", .kind = 1, .extendedType = 16},
                       SimModel{.name = "Tamrel", .kind = 2},
                       SimModel{.name = "Elvix", .kind = 3, .prepare = HiddenFailsafesOn},
                       SimModel{.name = "Fenwa3000", .kind = 4}, SimModel{.name = "FenwaPlus", .kind = 5}}) {
      m.mode = mode;
      m.name += suffix;
      models.push_back(m);
    }
  }
  models.push_back({.name = "Velmor", .kind = kDirectKind});
  return models;
}

INSTANTIATE_TEST_SUITE_P(Models, OneWriteSweepTest, ::testing::ValuesIn(SweptModels()),
                         [](const ::testing::TestParamInfo<SimModel>& info) { return info.param.name; });

}  // namespace
