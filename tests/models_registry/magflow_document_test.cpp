// Garrox and Holvin device documents laid out byte by byte as the document format keeps them
// (summary record, class record, one parameter record per parameter in list order, the
// embedded-item count), not by the program's own writer: they open into the real device
// classes with the values they hold, and the program writes records of the same sizes.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "framework/message_service.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "framework/compound.h"
#include "models/registry/device_models.h"
#include "tests/models_registry/models_app_fixture.h"

namespace kivtest {
namespace {

// Construction orders of the two device classes; a document holds the records in the
// reverse order.
const std::vector<uint16_t> kFenwaOrder = {
    93,  47,  18,  19,  34,  56,  55,  50,  101, 25,  23,  13,  489, 488, 506, 507, 479, 480, 511, 493, 476, 508,
    509, 504, 505, 474, 475, 477, 478, 500, 512, 513, 501, 503, 494, 495, 502, 496, 497, 498, 499, 73,  39,  35,
    43,  77,  81,  85,  86,  87,  88,  48,  49,  518, 490, 491, 492, 516, 515, 514, 46,  45,  510, 20,  0,   485,
    484, 483, 481, 482, 472, 5,   473, 9,   1,   30,  26,  114, 486, 487, 51,  471, 470, 21,  517, 135};

std::vector<uint16_t> GarroxOrder() {
  std::vector<uint16_t> order = {532, 531, 529, 530, 528, 527, 525, 524, 523, 522, 521, 519, 520};
  for (uint16_t id : kFenwaOrder) {
    if (id == 472) order.push_back(526);  // between 482 and 472
    order.push_back(id);
  }
  return order;
}

std::vector<uint16_t> HolvinOrder() {
  std::vector<uint16_t> order = {549, 550, 551, 552, 66,  67,  68,  70,  71,  72,  74,  75,  76,  78,  79,  80,  82,
                                 83,  84,  90,  91,  92,  36,  37,  38,  40,  41,  42,  554, 555, 2,   3,   4,   6,
                                 7,   8,   10,  11,  12,  14,  27,  28,  29,  31,  32,  33,  52,  53,  54,  543, 544,
                                 553, 545, 546, 547, 548, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542};
  for (uint16_t id : GarroxOrder()) {
    if (id != 517) order.push_back(id);
  }
  return order;
}

// The records whose number is an 8-byte double; all others keep a 4-byte float.
bool HasDoubleNumber(uint16_t id) { return id == 43 || id == 506 || id == 521 || id == 532; }

struct Record {
  std::string text;
  double number = 0.0;
  int16_t choice = 0;
  uint16_t status = 1;
};

class Bytes {
 public:
  void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v & 0xFFFF));
    U16(static_cast<uint16_t>(v >> 16));
  }
  template <typename T>
  void Raw(T v) {
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    out.append(bytes, sizeof v);
  }
  // Texts below 255 characters: a one-byte length, then the characters.
  void Text(const std::string& text) {
    U8(static_cast<uint8_t>(text.size()));
    out += text;
  }
  std::string out;
};

// The "Contents" stream of a version-3 document of device type 32009 holding a device
// object of the class, with the records of `values` (every other record: an empty text,
// 0, choice 0, status 1).
std::string Contents(const char* className, const std::vector<uint16_t>& constructionOrder,
                     const std::map<uint16_t, Record>& values) {
  Bytes b;
  b.U16(32009 + 20 * 3);
  b.Text("Hand-made");
  b.U16(0xFFFF);  // a new class
  b.U16(1);       // schema
  b.U16(static_cast<uint16_t>(std::strlen(className)));
  b.out += className;
  for (auto it = constructionOrder.rbegin(); it != constructionOrder.rend(); ++it) {
    const auto found = values.find(*it);
    const Record record = found != values.end() ? found->second : Record{};
    b.Text(record.text);
    if (HasDoubleNumber(*it)) {
      b.Raw(record.number);
    } else {
      b.Raw(static_cast<float>(record.number));
    }
    b.U16(static_cast<uint16_t>(record.choice));
    for (int i = 0; i < 73; ++i) b.U8(0);
    b.U16(record.status);
  }
  b.U32(0);  // no embedded items
  return b.out;
}

class MagflowDocumentTest : public ModelsAppTest {
 protected:
  // Writes the stream into a document file and opens it as File Open does.
  void Open(CKivDoc& document, const std::string& contents) {
    CCompoundFile file;
    file.SetStream("Contents", contents);
    const std::string path = (root / "hand.kiv").string();
    file.Save(path);
    ASSERT_TRUE(document.OnOpenDocument(path)) << (script->messages.empty() ? "" : script->messages[0].text.toStdString());
  }

  static uint16_t Status(CDevObj& device, uint16_t id) {
    CParameter* parameter = device.GetParameter(id);
    return parameter ? parameter->GetStatusRaw() : 0xFFFF;
  }
  static double Number(CDevObj& device, uint16_t id) {
    double value = -1;
    EXPECT_EQ(device.GetParameter(id)->GetNumberEx(value, 3), 0) << id;
    return value;
  }
  static int16_t Choice(CDevObj& device, uint16_t id) {
    int16_t value = -1;
    EXPECT_EQ(device.GetParameter(id)->GetChoiceEx(value, 1), 0) << id;
    return value;
  }
  static std::string Text(CDevObj& device, uint16_t id) {
    std::string value;
    EXPECT_EQ(device.GetParameter(id)->GetValueText(value, 0), 0) << id;
    return value;
  }

  // The values both documents hold: a Tag ID, a damping whose status word also carries
  // the changed bit, a serial number with a status no state has, a failsafe choice, the
  // ten-digit Restart Value and Preset Value, a live SV and a Clear Error History record
  // (the last four kept as 8-byte doubles; SV and Clear Error History load as not
  // available).
  static std::map<uint16_t, Record> GarroxValues() {
    return {
        {0, {"FT-101", 0.0, 0, PARM_VALID}},
        {13, {"", 2.5, 0, static_cast<uint16_t>(PARM_VALID | PARM_CHANGED)}},
        {19, {"12345", 0.0, 0, 0x24}},
        {23, {"", 0.0, 1, PARM_VALID}},
        {521, {"", 1234567890.0, 0, PARM_VALID}},
        {506, {"", 987654321.0, 0, PARM_VALID}},
        {43, {"", 4321.5, 0, PARM_VALID}},
        {532, {"", 7.0, 0, PARM_VALID}},
    };
  }
  void ExpectGarroxValues(CDevObj& device) {
    EXPECT_EQ(Text(device, 0), "FT-101");
    EXPECT_EQ(Status(device, 0), PARM_VALID);
    EXPECT_EQ(Number(device, 13), 2.5);
    EXPECT_EQ(Status(device, 13), PARM_VALID);
    EXPECT_EQ(Status(device, 19), PARM_UNKNOWN);
    EXPECT_EQ(Choice(device, 23), 1);
    EXPECT_EQ(Status(device, 23), PARM_VALID);
    EXPECT_EQ(Status(device, 43), PARM_UNAVAILABLE);
    EXPECT_EQ(Status(device, 532), PARM_UNAVAILABLE);
  }

};

TEST_F(MagflowDocumentTest, AGarroxDocumentOpensWithItsValues) {
  const std::string contents = Contents("CDevObjFenwaSV", GarroxOrder(), GarroxValues());
  CKivDoc document(false);
  Open(document, contents);
  ASSERT_NE(document.Device(), nullptr);
  EXPECT_STREQ(document.Device()->GetRuntimeClass()->className, "CDevObjFenwaSV");
  EXPECT_EQ(document.GetSummaryText(), "Hand-made");
  ExpectGarroxValues(*document.Device());
  // The ten-digit values (the Holvin's output-card rules make them unavailable there).
  EXPECT_EQ(Number(*document.Device(), 521), 1234567890.0);
  EXPECT_EQ(Status(*document.Device(), 521), PARM_VALID);
  EXPECT_EQ(Number(*document.Device(), 506), 987654321.0);
  // The program writes every record at the size the file gave it; the last one, Clear
  // Error History, with its 8-byte double, followed by the empty embedded-item list.
  const std::string written = document.ContentsBytes();
  EXPECT_EQ(written.size(), contents.size());
  Bytes last;
  last.Text("");
  last.Raw(7.0);
  last.U16(0);
  for (int i = 0; i < 73; ++i) last.U8(0);
  last.U16(PARM_UNAVAILABLE);
  last.U32(0);
  ASSERT_GE(written.size(), last.out.size());
  EXPECT_EQ(written.substr(written.size() - last.out.size()), last.out);
}

TEST_F(MagflowDocumentTest, AHolvinDocumentOpensWithItsValues) {
  std::map<uint16_t, Record> values = GarroxValues();
  values[539] = {"", 120.5, 0, PARM_VALID};  // Temp. High Alarm
  values[545] = {"", 0.0, 2, PARM_VALID};    // Compensation Mode
  values[542] = {"", -15.25, 0, PARM_VALID};  // the first Holvin record after 532
  values[549] = {"", 50.0, 0, PARM_VALID};   // Set Output: not a document value
  values[553] = {"", 0.0, 1, PARM_VALID};    // Run RTD Calibration
  const std::string contents = Contents("CDevObjFenwaMV", HolvinOrder(), values);
  CKivDoc document(false);
  Open(document, contents);
  CDevObj* device = document.Device();
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->GetRuntimeClass()->className, "CDevObjFenwaMV");
  ExpectGarroxValues(*device);
  EXPECT_EQ(Number(*device, 539), 120.5);
  EXPECT_EQ(Status(*device, 539), PARM_VALID);
  EXPECT_EQ(Number(*device, 542), -15.25);
  EXPECT_EQ(Choice(*device, 545), 2);
  EXPECT_EQ(Status(*device, 545), PARM_VALID);
  EXPECT_EQ(Status(*device, 549), PARM_UNAVAILABLE);
  EXPECT_EQ(Status(*device, 553), PARM_UNAVAILABLE);
  // Offline, a write to Set Output is refused at once instead of never finishing.
  EXPECT_EQ(device->WriteParameterText(549, "25", 0, 3) & 0xFF, 101);
  EXPECT_EQ(document.ContentsBytes().size(), contents.size());
}

}  // namespace
}  // namespace kivtest
