// Device files of older program versions loaded into the real model classes: a pressure
// file of version 0 and a first-temperature file of version 2 end with Damping (13); a
// multivariable file of version 0 or 1 has the layout of its day (records repeated, Design
// Temperature taken from Design Density, the low-flow cut-offs swapped, nothing from
// Standard Density on); a Velmor file of version 0 holds every parameter. The files are
// made record by record here, in each model's list order as written out below.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/device_classes.h"
#include "core/host_stub.h"
#include "framework/archive/archive.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/models_ptmv/velmor/velmor_fixture.h"

namespace {

using File = std::string;

// One parameter record as a device file holds it: the value text (one length byte), the
// number as a little-endian single, the choice (16 bits), 73 flag bytes, the status.
File Record(const std::string& text, float number, int16_t choice = 0, uint16_t status = 4) {
  File out(1, static_cast<char>(text.size()));
  out += text;
  uint32_t bits = 0;
  std::memcpy(&bits, &number, 4);
  for (int i = 0; i < 4; ++i) out += static_cast<char>(bits >> (8 * i));
  out += static_cast<char>(choice & 0xFF);
  out += static_cast<char>((choice >> 8) & 0xFF);
  out += File(73, '\0');
  out += static_cast<char>(status & 0xFF);
  out += static_cast<char>(status >> 8);
  return out;
}

// What follows the device's records in the test files: it must be left unread.
const File kAfter = "\xEF\xBE";

// The records of the ids in order, record i holding the number 1000 + i and the text "Ri"
// (every choice 0, every status valid); the count of records an id has, when not one.
File Records(const std::vector<uint16_t>& ids, const std::map<uint16_t, int>& counts = {}) {
  File out;
  int i = 0;
  for (uint16_t id : ids) {
    const auto more = counts.find(id);
    const int n = more == counts.end() ? 1 : more->second;
    for (int k = 0; k < n; ++k, ++i) out += Record("R" + std::to_string(i), static_cast<float>(1000 + i));
  }
  return out;
}

class OlderFilesTest : public ::testing::Test {
 protected:
  // Loads the file into the device as a file of the type and version.
  static size_t Load(CDevObj& device, uint16_t type, int version, const File& file) {
    device_document::ScopedLoadingFormat format({type, version});
    CArchive in(file);
    device.Serialize(in);
    return in.Remaining();
  }
  static double Number(CDevObj& device, uint16_t id) { return Peek::Number(device.GetParameter(id)); }
  static std::string Text(CDevObj& device, uint16_t id) { return Peek::Text(device.GetParameter(id)); }

  HostStub host;
  ScopedHost scoped{host};
};

// The Arvo's list order up to Damping (13), the last record of a version-0 file.
const std::vector<uint16_t> kArvoUpTo13 = {114, 51, 26, 30, 1,  5,  9,  101, 25, 20, 21, 0,  55, 93, 89,
                                           47,  49, 48, 88, 87, 86, 85, 81,  77, 73, 69, 65, 61, 57, 56,
                                           24,  46, 45, 43, 39, 35, 34, 50,  23, 19, 18, 17, 13};

TEST_F(OlderFilesTest, ArvoFileOfVersionZeroEndsWithDamping) {
  CDevObjArvo arvo;
  const File file = Records(kArvoUpTo13) + kAfter;
  ASSERT_EQ(Load(arvo, device_document::kTypeArvo, 0, file), kAfter.size());
  // Record 0 is SV Units, record 2 Upper Range Limit, record 11 Tag ID, record 36 Scratch
  // Pad, record 42 Damping.
  EXPECT_EQ(Number(arvo, 114), 1000.0);
  EXPECT_EQ(Number(arvo, 26), 1002.0);
  EXPECT_EQ(Text(arvo, 0), "R11");
  EXPECT_EQ(Text(arvo, 55), "R12");
  EXPECT_EQ(Text(arvo, 34), "R36");
  EXPECT_EQ(Text(arvo, 19), "R39");
  EXPECT_EQ(Number(arvo, 13), 1042.0);
  // The meter parameters after Damping keep a new Arvo's values.
  EXPECT_EQ(Text(arvo, 140), "?????");
  EXPECT_EQ(Number(arvo, 138), 0.0);
  EXPECT_EQ(Number(arvo, 139), 0.0);
  EXPECT_EQ(Peek::Choice(arvo.GetParameter(137)), 21);
  EXPECT_EQ(Peek::Choice(arvo.GetParameter(136)), 1);

  // A file of version 1 holds every parameter: the same records are read on into the meter
  // parameters, and what follows them is taken for the last ones.
  CDevObjArvo newer;
  const File whole = Records(kArvoUpTo13) + Records({136, 137, 140, 138, 139}) + kAfter;
  ASSERT_EQ(Load(newer, device_document::kTypeArvo, 1, whole), kAfter.size());
  EXPECT_EQ(Number(newer, 13), 1042.0);
  EXPECT_EQ(Number(newer, 139), 1004.0);  // the fifth record of the second run
}

// The Tamrel's list order up to Damping (13), then the six parameters a file of versions
// 0 to 2 does not hold.
const std::vector<uint16_t> kTamrelUpTo13 = {114, 94, 102, 100, 99, 98, 97, 96, 95, 51, 26, 30, 1,  5,  9,  101, 25,
                                             20,  21, 0,   55,  93, 89, 47, 49, 48, 88, 87, 86, 85, 81, 77,  73,
                                             69,  65, 61,  57,  56, 24, 46, 45, 43, 39, 35, 34, 50, 23, 19,  18, 13};

TEST_F(OlderFilesTest, TamrelFilesOfVersionsZeroToTwoEndWithDamping) {
  for (int version : {0, 1, 2}) {
    SCOPED_TRACE(version);
    CDevObjTamrel tamrel;
    const File file = Records(kTamrelUpTo13) + kAfter;
    ASSERT_EQ(Load(tamrel, device_document::kTypeTamrel, version, file), kAfter.size());
    EXPECT_EQ(Number(tamrel, 114), 1000.0);
    EXPECT_EQ(Number(tamrel, 102), 1002.0);
    EXPECT_EQ(Text(tamrel, 0), "R19");
    EXPECT_EQ(Text(tamrel, 34), "R44");
    EXPECT_EQ(Number(tamrel, 13), 1049.0);
  }
  // Version 3 reads on past Damping.
  CDevObjTamrel tamrel;
  const File file = Records(kTamrelUpTo13) + Records({628, 629, 631, 630, 632, 633}) + kAfter;
  ASSERT_EQ(Load(tamrel, device_document::kTypeTamrel, 3, file), kAfter.size());
}

// The Velmor's list order: a file of version 0 holds all 99 records (the second Clear
// Output, slot 680, between C100 and Type).
const std::vector<uint16_t> kVelmorOrder = {
    114, 94,  98,  96,  51,  26,  30,  1,   5,   9,   20,  21,  0,   55,  93,  89,  81,  77,  56,  24,
    46,  45,  43,  39,  35,  19,  18,  13,  634, 635, 636, 637, 638, 639, 642, 643, 644, 645, 646, 647,
    648, 649, 650, 651, 652, 653, 654, 655, 656, 657, 658, 659, 660, 661, 662, 663, 664, 665, 666, 667,
    668, 669, 670, 671, 672, 673, 674, 675, 676, 677, 678, 679, 640, 641, 680, 681, 682, 684, 683, 685,
    687, 686, 688, 690, 689, 691, 693, 692, 694, 696, 695, 697, 699, 698, 700, 701, 702, 703, 704};

TEST_F(OlderFilesTest, VelmorFileOfVersionZeroHoldsEveryParameter) {
  ASSERT_EQ(kVelmorOrder.size(), 99u);
  CDevObjVelmor velmor;
  const File file = Records(kVelmorOrder) + kAfter;
  ASSERT_EQ(Load(velmor, device_document::kTypeVelmor, 0, file), kAfter.size());
  EXPECT_EQ(Text(velmor, 0), "R12");
  EXPECT_EQ(Number(velmor, 13), 1027.0);
  EXPECT_EQ(Number(velmor, 634), 1028.0);
  EXPECT_EQ(Number(velmor, 651), 1043.0);   // Segment Limit 7
  EXPECT_EQ(Number(velmor, 652), 1044.0);   // Segment 1 A
  EXPECT_EQ(Number(velmor, 641), 1073.0);   // C100
  EXPECT_EQ(Text(velmor, 704), "R98");       // Calibration Date, the last record
}

// The multivariable list order of a version-0 or version-1 file: every parameter from
// Output (97) to Design Temperature (111) and from Design Pressure (110) to Download (93).
// Design Temperature has no record; Download and a few others have more than one.
const std::vector<uint16_t> kElvixRecords = {
    // Output to Design Density.
    97, 21, 54, 53, 52, 51, 115, 114, 33, 32, 31, 30, 29, 28, 27, 26, 103, 135, 133, 132, 131, 130,
    134, 616, 129, 128, 117, 113, 112,
    // Design Pressure to Download.
    110, 108, 107, 102, 116, 126, 127, 105, 100, 99, 98, 96, 95, 55, 92, 91, 90, 89, 47, 88, 87, 86,
    85, 84, 83, 82, 81, 80, 79, 78, 77, 125, 124, 123, 122, 121, 120, 119, 118, 76, 75, 74, 73, 72,
    71, 70, 69, 68, 67, 66, 65, 64, 63, 62, 61, 60, 59, 58, 57, 16, 15, 14, 13, 101, 56, 24, 46,
    45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 50, 19, 18, 17, 20, 0, 4, 3, 2, 1, 12, 11, 10,
    9, 8, 7, 6, 5, 93};
const std::map<uint16_t, int> kElvixRecordCounts = {{135, 3}, {616, 9}, {129, 4}, {117, 3}, {93, 2}};

TEST_F(OlderFilesTest, MultivariableFilesOfVersionsZeroAndOneHaveTheirOwnLayout) {
  for (int version : {0, 1}) {
    SCOPED_TRACE(version);
    CDevObjElvix elvix;
    const File file = Records(kElvixRecords, kElvixRecordCounts) + kAfter;
    ASSERT_EQ(Load(elvix, device_document::kTypeElvix, version, file), kAfter.size());
    // Records 0-21 one each: Output ... Density Units.
    EXPECT_EQ(Number(elvix, 97), 1000.0);
    EXPECT_EQ(Number(elvix, 26), 1015.0);
    // Units Mode has records 17-19 and keeps the last; Units Tag is record 24.
    EXPECT_EQ(Number(elvix, 135), 1019.0);
    EXPECT_EQ(Text(elvix, 134), "R24");
    // Conversion factor: records 25-33; Normal Flowrate 34-37; Normal DP 38; Wizard Kuser
    // Factor 39-41; Kuser Factor 42; Design Density 43, which Design Temperature copies.
    EXPECT_EQ(Number(elvix, 128), 1038.0);
    EXPECT_EQ(Number(elvix, 113), 1042.0);
    EXPECT_EQ(Number(elvix, 112), 1043.0);
    EXPECT_EQ(Number(elvix, 111), 1043.0);
    EXPECT_EQ(Text(elvix, 111), "R43");
    // Design Pressure 44; the low-flow cut-offs were stored the other way round: the record
    // at the place of Low (126, record 49) is High's (127) and the next one Low's.
    EXPECT_EQ(Number(elvix, 110), 1044.0);
    EXPECT_EQ(Number(elvix, 127), 1049.0);
    EXPECT_EQ(Number(elvix, 126), 1050.0);
    // Reference 57, Damping 106, Scratch Pad 122, Tag ID 128.
    EXPECT_EQ(Text(elvix, 55), "R57");
    EXPECT_EQ(Number(elvix, 13), 1106.0);
    EXPECT_EQ(Text(elvix, 34), "R122");
    EXPECT_EQ(Text(elvix, 0), "R128");
    // Span is record 140; the two Download records (141 and 142) are the last.
    EXPECT_EQ(Text(elvix, 5), "R140");
    EXPECT_EQ(Text(elvix, 93), "R142");
    // From Standard Density (605) on, a new Elvix's values.
    EXPECT_EQ(Number(elvix, 605), 0.0);
    EXPECT_EQ(Number(elvix, 443), 1.3);
    EXPECT_EQ(Number(elvix, 449), 10000.0);
    EXPECT_EQ(Number(elvix, 450), 1000000.0);
    EXPECT_EQ(Number(elvix, 620), 5.0);
    EXPECT_EQ(Peek::Choice(elvix.GetParameter(469)), 0);
    EXPECT_EQ(Peek::Choice(elvix.GetParameter(624)), 0);
    EXPECT_EQ(Text(elvix, 563), "?????");
  }
}

// A program that kept the units tag as the transmitter's eight bytes wrote its NULs into the
// file: the file opens, and the tag ends at its first NUL, as one read from the transmitter.
TEST_F(OlderFilesTest, AUnitsTagEndsAtItsFirstNul) {
  const struct {
    File stored;
    const char* shown;
  } cases[] = {{File(8, '\0'), ""}, {File("GPM\0\0\0\0\0", 8), "GPM"}, {"MSCF/D", "MSCF/D"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    File file;
    int i = 0;
    for (uint16_t id : kElvixRecords) {
      const auto more = kElvixRecordCounts.find(id);
      const int n = more == kElvixRecordCounts.end() ? 1 : more->second;
      for (int k = 0; k < n; ++k, ++i) {
        file += Record(id == 134 ? c.stored : "R" + std::to_string(i), static_cast<float>(1000 + i));
      }
    }
    CDevObjElvix elvix;
    ASSERT_EQ(Load(elvix, device_document::kTypeElvix, 1, file + kAfter), kAfter.size());
    EXPECT_EQ(Text(elvix, 134), c.shown);
    EXPECT_EQ(Text(elvix, 0), "R128");
  }
}

}  // namespace
