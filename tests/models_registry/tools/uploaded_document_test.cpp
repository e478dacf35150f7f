// A transmitter of each type uploaded from the simulator, saved as a device document and
// opened again as File > Open opens it: every listed value shows as the upload showed it,
// except the values a document never shows as the device's. Those are
// - the status flags (45, 46) and the FENWA Plus access modes (523-525), which load as not
//   available whatever the file holds;
// - the Velmor's calibration-check readings (683-703). The file keeps them as uploaded (their
//   status, the numbers in single precision), but they are values only the transmitter
//   reports: an offline device object, as every opened document's is, holds them without
//   read access, so reading one answers 232 and the report prints "?????". The calibration
//   date (704) is a read-only text and shows.
// The opened document saved again is the same file. New documents of every model are saved
// and opened in document_round_trip_test.cpp; this covers what only an upload gives them.
//
// The tools' own code runs the link, on the fake clock.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/models_registry/tools/sim_bench.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/plausible_image.h"

namespace {

constexpr uint16_t kCallerTag = 3;
constexpr unsigned kAccessDenied = 232;

struct UploadedCase {
  const char* name;
  int kind;
  uint8_t extendedType = kArvoExtendedType;
  // Listed values a document loads as not available.
  std::set<uint16_t> unavailable;
  // Listed values the file keeps but the opened document does not read.
  std::set<uint16_t> keptUnread;
};

std::ostream& operator<<(std::ostream& os, const UploadedCase& c) { return os << c.name; }

const std::set<uint16_t> kStatusFlags = {45, 46};

// The ids first to last, added to more.
std::set<uint16_t> Ids(uint16_t first, uint16_t last, std::set<uint16_t> more = {}) {
  for (uint16_t id = first; id <= last; ++id) more.insert(id);
  return more;
}

// A listed value as the device object gives it: the read's result code and the text.
struct Shown {
  unsigned result = 0;
  std::string text;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << s.result << " \"" << s.text << '"'; }

Shown ShownValue(CDevObj& device, uint16_t id) {
  Shown shown;
  shown.result = kivtool::ResultCode(device.ReadParameterText(id, shown.text, 0, kCallerTag));
  return shown;
}

// The number field of a parameter's record.
class Record : public CParameter {
 public:
  static double Number(CParameter& parameter) { return parameter.*(&Record::m_number); }
};

class UploadedDocumentTest : public ::testing::Test,
                             protected kivtest::SimBench,
                             public ::testing::WithParamInterface<UploadedCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(kivtool::RegisterDevices()); }

  // The transmitter of the case (its plausible image) uploaded as the Upload command does.
  std::unique_ptr<CDevObj> Upload(const UploadedCase& c, uint16_t& deviceType) {
    image = std::make_unique<DeviceImage>(c.kind);
    if (c.kind == 1) image->SetExtendedType(c.extendedType);
    image->FitPlausibleSensors();
    Connect(c.kind, InterfaceBox::Mode::Analog);
    std::unique_ptr<CDevObj> uploaded;
    EXPECT_EQ(kivtool::UploadDevice(*link, &sink, uploaded, deviceType), 0u);
    return uploaded;
  }
};

TEST_P(UploadedDocumentTest, TheOpenedDocumentShowsWhatTheUploadShowed) {
  const UploadedCase& c = GetParam();
  uint16_t deviceType = 0;
  std::unique_ptr<CDevObj> uploaded = Upload(c, deviceType);
  ASSERT_NE(uploaded, nullptr);
  // What the upload shows, read before the save as the cards and the report read it (the
  // Velmor's errors and Measured Temperature are computed then).
  std::vector<uint16_t> listed;
  std::vector<Shown> before;
  for (int n = 0; n < parm_id::kTableSize; ++n) {
    const auto id = static_cast<uint16_t>(n);
    if (uploaded->GetParameter(id) == nullptr || !uploaded->IsListed(id)) continue;
    listed.push_back(id);
    before.push_back(ShownValue(*uploaded, id));
  }
  for (uint16_t id : c.keptUnread) {
    ASSERT_NE(uploaded->GetParameter(id), nullptr) << id;
    EXPECT_EQ(ShownValue(*uploaded, id).result, 0u) << id << " shows in the online document";
  }

  // Saved as kiv-upload --save saves it, the online document keeping the upload's object.
  CDevObj& online = *uploaded;
  CKivDoc onlineDocument(false);
  onlineDocument.SetDevice(std::move(uploaded), deviceType);
  const std::string path = ::testing::TempDir() + "uploaded-" + c.name + ".kiv";
  ASSERT_TRUE(onlineDocument.OnSaveDocument(path));
  std::unique_ptr<CKivDoc> opened = kivtool::OpenDocument(path);
  std::remove(path.c_str());
  ASSERT_NE(opened, nullptr);
  CDevObj& document = *opened->Device();

  for (size_t i = 0; i < listed.size(); ++i) {
    const uint16_t id = listed[i];
    std::string name;
    document.GetParameterName(id, name);
    SCOPED_TRACE(std::to_string(id) + " " + name);
    CParameter& inDocument = *document.GetParameter(id);
    if (c.unavailable.count(id) != 0) {
      EXPECT_EQ(inDocument.GetStatusRaw(), PARM_UNAVAILABLE);
      EXPECT_EQ(ShownValue(document, id), (Shown{0, ""}));
    } else if (c.keptUnread.count(id) != 0) {
      CParameter& inDevice = *online.GetParameter(id);
      EXPECT_EQ(inDocument.GetStatusRaw() & ~PARM_CHANGED, inDevice.GetStatusRaw() & ~PARM_CHANGED);
      EXPECT_EQ(Record::Number(inDocument), static_cast<float>(Record::Number(inDevice)));
      EXPECT_EQ(ShownValue(document, id).result, kAccessDenied);
    } else {
      EXPECT_EQ(ShownValue(document, id), before[i]);
    }
  }

  // Saved again, the document is the same file.
  const std::string again = ::testing::TempDir() + "uploaded-" + c.name + "-again.kiv";
  ASSERT_TRUE(opened->OnSaveDocument(again));
  std::unique_ptr<CKivDoc> reopened = kivtool::OpenDocument(again);
  std::remove(again.c_str());
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->ContentsBytes() == opened->ContentsBytes());
  for (uint16_t id : listed) EXPECT_EQ(ShownValue(*reopened->Device(), id), ShownValue(document, id)) << id;
}

// The status flags and the FENWA Plus access modes (Operator's, Engineering and Maintenance).
const std::set<uint16_t> kStatusFlagsAndAccessModes = Ids(523, 525, kStatusFlags);
// The Velmor calibration-check readings, errors, terminal and measured temperature, CJT error.
const std::set<uint16_t> kCalibrationCheck = Ids(683, 703);

const UploadedCase kCases[] = {
    {.name = "Arvo", .kind = 1, .unavailable = kStatusFlags},
    {.name = "Brevalt", .kind = 1, .extendedType = kBrevaltExtendedType, .unavailable = kStatusFlags},
    {.name = "Tamrel", .kind = 2, .unavailable = kStatusFlags},
    {.name = "Elvix", .kind = 3, .unavailable = kStatusFlags},
    {.name = "Fenwa3000", .kind = 4, .unavailable = kStatusFlags},
    {.name = "FenwaPlus", .kind = 5, .unavailable = kStatusFlagsAndAccessModes},
    {.name = "Velmor", .kind = kivtest::SimBench::kDirectKind, .unavailable = kStatusFlags,
     .keptUnread = kCalibrationCheck},
};

INSTANTIATE_TEST_SUITE_P(Types, UploadedDocumentTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UploadedCase>& info) { return info.param.name; });

}  // namespace
