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
//   kFollowers below may differ, and the written value must: a write that reads back as
//   before, or ends with an error, was dropped, and a value the card takes none of the
//   values tried for cannot be written, unless its row in kUnmoved below names that and why.
//   Each value written is another valid one: a choice the card offers, a number inside its
//   limits, a Velmor sensor of its table, and the Velmor's output calibration counts from a
//   measured current, as its card writes them; their frame is checked, since the simulated
//   Velmor keeps no counts to read back.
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
#include "catalogue/velmor_sensor_parameters.h"
#include "core/host.h"
#include "core/parameter.h"
#include "platform/clock.h"
#include "tests/models_registry/tools/shown_values.h"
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

using namespace kivtest;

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
// one (the first when the present one is the last); empty when it offers no other. Found by
// the text the card shows: some parameters keep a device code as their choice and offer
// their values by another index (the Elvix flow units).
std::string NextChoiceText(CParameter& p) {
  std::vector<std::string> texts;
  p.GetChoiceTexts(texts);
  std::string present;
  if (p.GetValueText(present, 0) != 0) return {};
  const auto at = std::find(texts.begin(), texts.end(), present);
  for (size_t k = 1; k <= texts.size(); ++k) {
    const size_t next = at == texts.end() ? k - 1 : (static_cast<size_t>(at - texts.begin()) + k) % texts.size();
    if (texts[next] != present && !texts[next].empty()) return texts[next];
  }
  return {};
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
    {{7}, 638, {26, 30, 644}, "sensor: its row of the sensor table brings the range limits and the input gain"},
    {{4, 5}, 21, {5, 9, 26, 30, 472, 473}, "flow tube sensor: it fixes the meter's limit; the range is kept as "
                                           "fractions of the limit"},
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

// Writes that need not read back changed, and why. kinds as in kFollowers. A row excuses
// only what it names, and its reason names the limit of the device, the program or the
// simulator behind it:
// - stays: the value may read back as before (nothing in the device holds it for the upload
//   to read);
// - endsWith: a result other than 0 the write may end with;
// - takesNone: the card takes none of the values tried, or the value has no other inside its
//   limits.
struct Unmoved {
  std::vector<int> kinds;
  uint16_t id;
  bool stays = false;
  unsigned endsWith = 0;
  bool takesNone = false;
  const char* reason = "";
};

const std::vector<Unmoved> kUnmoved = {
    // Host-side values: the program keeps them, nothing is sent.
    {.kinds = {3}, .id = 130, .stays = true,
     .reason = "density units: a host-side choice the wizard's values are shown in; never sent"},
    {.kinds = {3}, .id = 131, .stays = true,
     .reason = "diameter units: a host-side choice the wizard's values are shown in; never sent"},
    {.kinds = {3}, .id = 132, .stays = true, .reason = "design/default pressure units: a host-side choice; never sent"},
    {.kinds = {3}, .id = 133, .stays = true,
     .reason = "design/default temperature units: a host-side choice; never sent"},
    {.kinds = {3}, .id = 623, .stays = true,
     .reason = "the flow-compensation wizard's flow units: kept by the program, never sent"},
    {.kinds = {3}, .id = 624, .stays = true,
     .reason = "the flow-compensation wizard's units mode: kept by the program, never sent"},
    {.kinds = {3}, .id = 627, .stays = true,
     .reason = "the wizard's viscosity/density limits temperature units: kept by the program, never sent"},
    {.kinds = {5}, .id = 135, .stays = true,
     .reason = "units mode \"Velocity Flow\": a way the program shows the volume flow, committed without a "
               "request; the meter keeps volume flow"},
    // A live value and one-step corrections: the device keeps no setting of them to read.
    {.kinds = {4, 5}, .id = 490, .stays = true,
     .reason = "pulse output: a fixed output held for a test and released again, read live; the upload holds no "
               "setting of it"},
    {.kinds = {4, 5}, .id = 494, .stays = true,
     .reason = "excitation low correct: a one-step correction the meter applies once; nothing to read back"},
    {.kinds = {4, 5}, .id = 512, .stays = true,
     .reason = "set gain correct: a one-step gain calibration; nothing to read back"},
    // The output calibration counts, written as the card writes them (kCalibrationWrites).
    {.kinds = {7}, .id = 640, .stays = true,
     .reason = "output calibration count C0: the card sets it in the program from the measured current; it has "
               "no write of its own and reaches the device only in C100's frame"},
    {.kinds = {7}, .id = 641, .stays = true,
     .reason = "output calibration count C100: the simulated Velmor takes the calibration frame without keeping "
               "the counts for an upload to read, and the counts show only as ?????; the frame is checked instead"},
    // Live values: a test holds the loop current or the measured input at the value, and the
    // upload reads no setting of it.
    {.kinds = {}, .id = 77, .stays = true,
     .reason = "set output: holds the loop current for a loop test; a live value"},
    {.kinds = {3}, .id = 78, .stays = true,
     .reason = "set output PV2: holds the loop current for a loop test; a live value"},
    {.kinds = {3}, .id = 79, .stays = true,
     .reason = "set output PV3: holds the loop current for a loop test; a live value"},
    {.kinds = {3}, .id = 80, .stays = true,
     .reason = "set output PV4: holds the loop current for a loop test; a live value"},
    {.kinds = {3}, .id = 118, .stays = true,
     .reason = "set input PV1: holds the measured input for a test; a live value"},
    {.kinds = {3}, .id = 119, .stays = true,
     .reason = "set input PV2: holds the measured input for a test; a live value"},
    {.kinds = {3}, .id = 120, .stays = true,
     .reason = "set input PV3: holds the measured input for a test; a live value"},
    {.kinds = {3}, .id = 121, .stays = true,
     .reason = "set input PV4: holds the measured input for a test; a live value"},
    // A value with no other value to take.
    {.kinds = {4, 5}, .id = 1, .takesNone = true,
     .reason = "lower range value: the magnetic-flow range starts at zero; its limits hold no other value"},
    // Written, with the warning that other values followed (10): no error.
    {.kinds = {4, 5}, .id = 482, .endsWith = 10,
     .reason = "range function: ends with the warning that it re-derived the totaliser and contact functions"},
    {.kinds = {4, 5}, .id = 483, .endsWith = 10,
     .reason = "totaliser function: ends with the warning that it re-derived the contact functions"},
};

const Unmoved* FindUnmoved(int kind, uint16_t id) {
  for (const Unmoved& u : kUnmoved) {
    if (u.id == id && (u.kinds.empty() || std::find(u.kinds.begin(), u.kinds.end(), kind) != u.kinds.end())) return &u;
  }
  return nullptr;
}

// Whether a card can write the parameter now: writable, a value (not a command or a status
// word), shown (available, read and known).
bool CardWrites(CParameter& p) {
  if ((p.GetAccess() & PARM_WRITABLE) == 0) return false;
  const int kind = p.GetKind();
  if (kind != PARM_NUMERIC && kind != PARM_TEXT && kind != PARM_CHOICE) return false;
  return CDevObj::IsValueValid(&p);
}

// Other valid values of a number, in the order tried: a little above and below, in the
// units the card shows. Each differs from the present value as the card shows it, and lies
// inside the limits the parameter gives, where it gives them: a value the card would refuse,
// or one that is the present value again, tells nothing about the write. A write-only number
// (the output a loop test holds, the input a test holds) shows no present value: the values
// tried start from the middle of its limits.
std::vector<std::string> NumberCandidates(CParameter& p) {
  std::vector<double> limits;
  const bool limited = p.GetLimits(limits) == 2 && !IsNoNumber(limits[0]) && !IsNoNumber(limits[1]);
  double x = 0.0;
  std::string present;
  const DeviceResult read = p.GetNumberEx(x, 1);
  if (read == parm_result::kAccessDenied && limited) {
    x = (limits[0] + limits[1]) / 2.0;
  } else if (read != 0) {
    return {};
  } else {
    p.FormatNumber(x, present);
  }
  // Large steps first: a device keeps some numbers coarsely (a damping code, a whole
  // percentage), and a small step would leave it where it was. Then the limits' own
  // midpoints, for a value that stands at one end of a narrow range.
  std::vector<double> values;
  if (x != 0.0) values = {x * 2.0, x / 2.0};
  values.insert(values.end(), {x + 1.0, x - 1.0, x * 1.1, x * 0.9, x + 0.1, x - 0.1, x + 10.0, x - 10.0});
  if (limited) values.insert(values.end(), {(x + limits[1]) / 2.0, (x + limits[0]) / 2.0});
  // Values at a limit come last: a limit is often another value (the Velmor's under range is
  // the failsafe range low), and a value written onto it would leave that one no room.
  std::vector<std::string> texts;
  std::vector<std::string> atLimit;
  for (double v : values) {
    std::string text;
    p.FormatNumber(v, text);
    const double sent = p.ParseNumber(text);
    if (text == present || std::find(texts.begin(), texts.end(), text) != texts.end() ||
        std::find(atLimit.begin(), atLimit.end(), text) != atLimit.end()) {
      continue;
    }
    if (limited && (sent < limits[0] || sent > limits[1])) continue;
    const auto at = [sent](double limit) { return std::fabs(sent - limit) <= 1e-6 * std::max(1.0, std::fabs(limit)); };
    (limited && (at(limits[0]) || at(limits[1])) ? atLimit : texts).push_back(text);
  }
  texts.insert(texts.end(), atLimit.begin(), atLimit.end());
  return texts;
}

// The Velmor's Sensor Type (638) names a sensor of its table: the other names, from the one
// after the present sensor on. Any other text is no sensor, and the device refuses it.
constexpr int kDirectSensorType = 638;
std::vector<std::string> SensorTableCandidates(CParameter& p) {
  std::string present;
  p.GetValueText(present, 0);
  constexpr int kRows = 13;
  std::vector<std::string> names;
  int at = -1;
  for (int code = 0; code < kRows; ++code) {
    names.push_back(Host().LoadString(static_cast<unsigned>(velmor_sensor::kFirstNameString + code)));
    if (names.back() == present) at = code;
  }
  std::vector<std::string> texts;
  for (int k = 1; k <= kRows; ++k) {
    const std::string& name = names[static_cast<size_t>((at + k + kRows) % kRows)];
    if (name != present) texts.push_back(name);
  }
  return texts;
}

std::vector<std::string> TextCandidates(CParameter& p) {
  if (p.GetId() == kDirectSensorType) return SensorTableCandidates(p);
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

// The Velmor's output calibration counts C0 (640) and C100 (641), as its card writes them:
// the technician types the current measured with the output held at 4 mA or at 20 mA, and
// the card corrects the count by it with the number operation. C0 has no write of its own:
// the card sets it in the program (mode 1), and C100's write (mode 0) carries both counts.
// Their texts name no count, and a text is no value a card writes to them.
struct CalibrationWrite {
  uint16_t id;
  uint16_t mode;
  double measured;  // mA
};
constexpr uint16_t kOutputCalibrationC0 = 640;
constexpr uint16_t kOutputCalibrationC100 = 641;
constexpr CalibrationWrite kCalibrationWrites[] = {{kOutputCalibrationC0, 1, 4.1},
                                                   {kOutputCalibrationC100, 0, 19.9}};
constexpr const CalibrationWrite& kC0Write = kCalibrationWrites[0];

const CalibrationWrite* FindCalibrationWrite(int kind, uint16_t id) {
  if (kind != kDirectKind) return nullptr;
  for (const CalibrationWrite& w : kCalibrationWrites) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

// The calibration frame the Velmor is to receive for counts c0 and c100: 15 0C 00, each count
// as a signed 32-bit number (most significant byte first), the low byte of the sum.
VelmorDevice::Bytes CalibrationFrame(double c0, double c100) {
  VelmorDevice::Bytes frame{0x15, 0x0C, 0x00};
  for (double count : {c0, c100}) {
    const auto word = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(count)));
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<uint8_t>(word >> shift));
  }
  unsigned sum = 0;
  for (uint8_t byte : frame) sum += byte;
  frame.push_back(static_cast<uint8_t>(sum));
  return frame;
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

  // Starts the card's write of an output calibration count; C100's is preceded by C0's, as
  // the card sets C0 first. Answers the text of the measured current, or empty when the card
  // could not start the write. frame: the frame C100's write is to send.
  std::string StartCalibrationWrite(CDevObj& device, const CalibrationWrite& w, VelmorDevice::Bytes& frame) {
    constexpr double kCountsPerMilliampere = 4098.360655737705;
    const auto count = [&device](uint16_t id) {
      double x = PARM_NO_VALUE;
      EXPECT_EQ(device.GetParameter(id)->GetNumberEx(x, 3), 0) << id;
      return x;
    };
    const double c0 = count(kOutputCalibrationC0) + (4.0 - kC0Write.measured) * kCountsPerMilliampere;
    const double c100 = count(kOutputCalibrationC100) + (20.0 - w.measured) * kCountsPerMilliampere;
    frame = CalibrationFrame(c0, c100);
    if (w.id == kOutputCalibrationC100) {
      if (device.WriteParameterNumber(kC0Write.id, kC0Write.measured, kC0Write.mode, kCallerTag) != 0) return {};
      const unsigned set = kivtool::WaitForNotice(device, bench.Link(), sink, kOutputCalibrationC0, kWriteMs);
      EXPECT_EQ(kivtool::ResultCode(set), 0u) << "C0 as the card sets it";
    }
    if (device.WriteParameterNumber(w.id, w.measured, w.mode, kCallerTag) != 0) return {};
    std::string text;
    device.GetParameter(w.id)->FormatNumber(w.measured, text);
    return text + " mA";
  }

  ModelBench bench;
  kivtool::NoticeSink sink;
};

TEST_P(OneWriteSweepTest, AWriteChangesOnlyTheValueAndItsFollowers) {
  const SimModel& m = GetParam();
  bench.Start(m, m.prepare);
  std::unique_ptr<CDevObj> device = Upload();
  ASSERT_NE(device, nullptr);
  Seen before = SeenOn(*device);

  int written = 0;
  // The parameter table of the model, in id order; each value a card can write, as it is
  // when its turn comes. A number whose limits leave it no other value when its turn comes
  // (a limit taken from a value written later, as the Elvix low-flow cutoff's from the high
  // one) is tried once more after the others.
  const std::vector<uint16_t> ids = before.ids;
  std::vector<uint16_t> later;
  for (int round = 0; round < 2; ++round) {
    for (uint16_t id : round == 0 ? ids : later) {
      CParameter* p = device->GetParameter(id);
      if (p == nullptr || !CardWrites(*p)) continue;
      std::string name;
      device->GetParameterName(id, name);
      const Unmoved* unmoved = FindUnmoved(m.kind, id);
      const CalibrationWrite* calibration = FindCalibrationWrite(m.kind, id);
      VelmorDevice::Bytes calibrationFrame;
      std::string text;
      if (calibration != nullptr) {
        ASSERT_NE(bench.velmor, nullptr);
        bench.velmor->ClearWrites();
        text = StartCalibrationWrite(*device, *calibration, calibrationFrame);
        if (text.empty()) {
          ADD_FAILURE() << m.name << ": " << id << " " << name << " refused the card's calibration write";
          continue;
        }
      } else {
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
        if (texts.empty()) {
          if (p->GetKind() == PARM_CHOICE) continue;  // a single choice: nothing else to write
          if (round == 0) {
            later.push_back(id);
          } else if (unmoved == nullptr || !unmoved->takesNone) {
            ADD_FAILURE() << m.name << ": " << id << " " << name << " has no other value inside its limits";
          }
          continue;
        }
        text = StartWrite(*device, id, texts);
        if (text.empty()) {
          // Every value tried is inside the parameter's limits: one it refuses is no value a
          // card could write, unless its row names why.
          if (unmoved == nullptr || !unmoved->takesNone) {
            ADD_FAILURE() << m.name << ": " << id << " " << name << " takes none of the values tried";
          }
          continue;
        }
      }
      const unsigned status = kivtool::WaitForNotice(*device, bench.Link(), sink, id, kWriteMs);
      const unsigned result = kivtool::ResultCode(status);
      // A valid value the write ends with an error for was dropped, unless its row names why.
      if (result != 0 && (unmoved == nullptr || unmoved->endsWith != result)) {
        ADD_FAILURE() << m.name << ": writing " << id << " " << name << " \"" << text << "\" ended with " << result;
      }
      // The counts the card corrected reach the device in C100's frame; C0 alone sends none.
      if (calibration != nullptr) {
        const std::vector<VelmorDevice::Bytes> frames = bench.velmor->Writes();
        if (calibration->id == kOutputCalibrationC100) {
          EXPECT_EQ(frames, std::vector<VelmorDevice::Bytes>{calibrationFrame}) << m.name << ": " << id << " " << name;
        } else {
          EXPECT_TRUE(frames.empty()) << m.name << ": " << id << " " << name << " sent " << frames.size() << " frames";
        }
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
      std::string readBack;
      for (size_t k = 0; k < after.ids.size(); ++k) {
        const uint16_t other = after.ids[k];
        if (other == id) readBack = ShownText(after.shown[k]);
        if (SameShown(before.shown[k], after.shown[k])) continue;
        if (other == id) {
          writtenChanged = true;
          continue;
        }
        if (Listed(kFollowers, m.kind, id, other)) continue;
        changes += "  " + std::to_string(other) + " " + after.names[k] + ": " + ShownText(before.shown[k]) + " -> " +
                   ShownText(after.shown[k]) + "\n";
      }
      // Another valid value that reads back as before was dropped, unless its row names why.
      if (!writtenChanged && (unmoved == nullptr || !unmoved->stays)) {
        ADD_FAILURE() << m.name << ": writing " << id << " " << name << " \"" << text << "\" reads back as before, "
                      << readBack;
      }
      EXPECT_TRUE(changes.empty()) << m.name << ": writing " << id << " " << name << " \"" << text
                                   << "\" also changed\n"
                                   << changes;
      before = after;
    }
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

// ---- A box that keeps its mode -----------------------------------------------------------

// kiv-write of the Arvo's Communication Mode on a Tessel loop whose box keeps its digital mode
// after the transmitter took the analog one: the write waits for the box a minute, then ends
// with success, the transmitter holding the new mode, and the tool's Write line says that the
// box did not follow, as the card's message does.
TEST(BoxKeepsModeWriteTest, TheWriteLineSaysTheBoxDidNotFollow) {
  constexpr uint16_t kCommunicationMode = 101;
  ModelBench bench;
  bench.Start({.name = "ArvoTessel4", .kind = 1, .mode = Mode::Tessel4},
              [](DeviceImage& image) { image.MatchBoxMode(Mode::Tessel4); });
  bench.box.FollowDeviceMode(nullptr);
  ::testing::internal::CaptureStdout();
  const int exitCode = kivtool::WriteParameter(bench.Link(), kCommunicationMode, "Analog");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(exitCode, 0) << out;
  EXPECT_NE(out.find("Write 101: result 0 The interface box (Modem) did not follow the transmitter's new "
                     "communication mode (Analog) within a minute: the box and the transmitter may not talk to each "
                     "other until the box is in that mode. Check the box (Device > Modem Diagnostics), then upload "
                     "the transmitter again to see that they talk.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(bench.Image().BoxMode(), Mode::Analog);
}

}  // namespace
