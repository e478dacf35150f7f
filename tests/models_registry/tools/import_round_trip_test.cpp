// Export, then Import to a new device: a transmitter of each type is uploaded from the
// simulator, saved and opened as a document, set as a technician sets it on the cards, and
// exported as File > Export writes it; the file is imported into a new offline document of
// its type, as File > Import to > New Device does. The new document exported gives back
// every row of the file, except the values the transmitter itself reports (its serial
// number, firmware, status, readings), which an import cannot set: the import lists each of
// those as read only, and besides them only the texts the source holds empty, which the
// export leaves out, as not in the file with the empty text the new document holds.
//
// The tools' own code runs the link, on the fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/import_export.h"
#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/parameter_types.h"
#include "tests/models_registry/tools/sim_bench.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/plausible_image.h"

namespace {

using Mode = InterfaceBox::Mode;
using Edits = std::vector<std::pair<uint16_t, std::string>>;

constexpr uint16_t kCallerTag = 3;
constexpr uint16_t kUnitsMode = 135;
constexpr uint16_t kRangeFunction = 482;
constexpr uint16_t kDigitalOutputConfiguration = 485;
constexpr uint16_t kLowAlarm2 = 529;
constexpr uint16_t kHighAlarm2 = 530;
const std::string kReadOnly = "read only";
const std::string kNotInFile = "Not in File ->";
const std::string kHoldsEmptyText =
    "the file has no row for it: the document holds an empty text; an export leaves out an empty text and one the "
    "file cannot carry";

struct ImportCase {
  const char* name;
  int kind;
  uint8_t extendedType = kArvoExtendedType;
  // What the technician set on the cards before the export.
  Edits edits;
};

std::ostream& operator<<(std::ostream& os, const ImportCase& c) { return os << c.name; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find('\t')); }

// The lines without those of the names given.
std::vector<std::string> Without(const std::vector<std::string>& lines, const std::set<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (names.count(NameOf(line)) == 0) kept.push_back(line);
  }
  return kept;
}

std::string Listed(const std::vector<import_export::NotImportedRow>& rows) {
  std::string text;
  for (const auto& row : rows) text += import_export::ListText(row) + "\n";
  return text;
}

class ImportRoundTrip : public ::testing::Test, protected kivtest::SimBench {
 protected:
  void SetUp() override { ASSERT_TRUE(kivtool::RegisterDevices()); }

  // The transmitter of the case uploaded, saved and opened again as a document (offline),
  // with the case's edits made as the cards make them; nullptr on failure.
  std::unique_ptr<CKivDoc> PreparedDocument(const ImportCase& c, std::string& typeName) {
    image = std::make_unique<DeviceImage>(c.kind);
    if (c.kind == 1) image->SetExtendedType(c.extendedType);
    image->FitPlausibleSensors();
    Connect(c.kind, Mode::Analog);
    std::unique_ptr<CDevObj> uploaded;
    uint16_t deviceType = 0;
    if (kivtool::UploadDevice(*link, &sink, uploaded, deviceType) != 0 || uploaded == nullptr) return nullptr;
    typeName = kivtool::DeviceTypeName(deviceType);
    const std::string path = ::testing::TempDir() + "import-" + c.name + ".kiv";
    if (!kivtool::SaveDevice(std::move(uploaded), deviceType, "", path)) return nullptr;
    std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(path);
    std::remove(path.c_str());
    if (document == nullptr) return nullptr;
    CDevObj& values = *document->Device();
    for (const auto& [id, text] : c.edits) {
      EXPECT_EQ(values.WriteParameterText(id, text, 1, kCallerTag), 0) << id << " " << text;
      for (int i = 0; i < 4; ++i) values.Poll();
      std::string now;
      values.ReadParameterText(id, now, 0, kCallerTag);
      EXPECT_EQ(now, text) << id;
    }
    return document;
  }

  // The file imported into a new document of the type, as Import to > New Device does while
  // the transmitter's own window is open: its transmitter has just replied on the
  // application's link, whose quiet time holds every device object's polls, offline ones too.
  import_export::ImportResult ImportIntoNew(const std::string& typeName, const std::string& file, CKivDoc& into) {
    EXPECT_NE(into.CreateDevice(nullptr, typeName), 0);
    CDevObj::SetApplicationLink(link.get());
    link->lastReceiveTick = TickCount();
    // (The direct interface has no quiet time.)
    if (!link->IsDirectConnected()) {
      EXPECT_EQ(into.Device()->Poll(), parm_result::kWait) << "the link's quiet time does not hold";
    }
    // As the export writes the file: without its last character.
    import_export::ImportResult result =
        import_export::ImportValues(*into.Device(), file.substr(0, file.size() - 1), true);
    CDevObj::SetApplicationLink(nullptr);
    return result;
  }
};

class ImportRoundTripTest : public ImportRoundTrip, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportRoundTripTest, AnExportImportedIntoANewDeviceGivesBackEveryRow) {
  const ImportCase& c = GetParam();
  std::string typeName;
  std::unique_ptr<CKivDoc> source = PreparedDocument(c, typeName);
  ASSERT_NE(source, nullptr);
  const std::string exported = import_export::BuildExportText(*source->Device(), typeName);
  for (const auto& [id, text] : c.edits) {
    std::string name;
    source->Device()->GetParameterName(id, name);
    EXPECT_NE(exported.find("\n" + name + "\t" + text + "\r\n"), std::string::npos) << name;
  }

  CKivDoc document(false);
  const import_export::ImportResult result = ImportIntoNew(typeName, exported, document);
  CDevObj& imported = *document.Device();
  // Only what the transmitter reports is listed, each row as read only. A row of a value the
  // source did not know ("?????") gives none: it is not written, and not listed.
  std::set<std::string> listedNames;
  for (const std::string& line : Lines(exported)) {
    if (line.ends_with("\t?????")) listedNames.insert(NameOf(line));
  }
  int emptyTexts = 0;
  for (const auto& row : result.notImported) {
    SCOPED_TRACE(import_export::ListText(row));
    const std::string name = row.label.substr(row.label.find("->") + 2);
    uint16_t id = 0;
    ASSERT_EQ(imported.FindParameterId(name, id), 0);
    if (row.label.starts_with(kNotInFile)) {
      // A text the source holds empty, and the new document too.
      ++emptyTexts;
      EXPECT_EQ(row.reason, kHoldsEmptyText);
      std::string sourceText = "-";
      std::string importedText = "-";
      EXPECT_EQ(source->Device()->ReadParameterText(id, sourceText, 0, kCallerTag), 0);
      EXPECT_EQ(imported.ReadParameterText(id, importedText, 0, kCallerTag), 0);
      EXPECT_EQ(sourceText, "");
      EXPECT_EQ(importedText, "");
      continue;
    }
    listedNames.insert(name);
    EXPECT_NE(row.value, "?????");
    EXPECT_EQ(row.reason.substr(0, kReadOnly.size()), kReadOnly);
    EXPECT_FALSE(imported.IsWritable(id));
  }
  EXPECT_EQ(result.notInFile, emptyTexts);
  // Every other row of the file is in the new document as the file gives it.
  const std::string again = import_export::BuildExportText(imported, typeName);
  EXPECT_EQ(Without(Lines(again), listedNames), Without(Lines(exported), listedNames)) << Listed(result.notImported);
  // Every row of the file is counted.
  EXPECT_EQ(result.rows, static_cast<int>(Lines(exported).size()) - 1);
}

const ImportCase kCases[] = {
    {.name = "Arvo", .kind = 1},
    {.name = "ArvoInBar", .kind = 1, .edits = {{0, "PT-BAR"}, {51, "bar"}, {13, "8.0"}}},
    {.name = "Brevalt", .kind = 1, .extendedType = kBrevaltExtendedType},
    {.name = "Tamrel", .kind = 2},
    {.name = "TamrelInFahrenheit", .kind = 2, .edits = {{51, "\xB0" "F"}, {9, "300.0"}}},
    {.name = "Elvix", .kind = 3},
    {.name = "Fenwa3000", .kind = 4},
    {.name = "Fenwa3000MassFlow", .kind = 4, .edits = {{kUnitsMode, "Mass Flow"}, {51, "Kg/h"}}},
    {.name = "FenwaPlus", .kind = 5},
    // The FENWA Plus of a technician's report: its contact output the high/low alarm with
    // the second pair at 110 and -20, its range in l/h.
    {.name = "FenwaPlusHiLoAlarms",
     .kind = 5,
     .edits = {{kRangeFunction, "0: Single"},
               {kDigitalOutputConfiguration, "E: HiLo-HH\\LL"},
               {kHighAlarm2, "110.0"},
               {kLowAlarm2, "-20.0"}}},
    {.name = "FenwaPlusMassFlow", .kind = 5, .edits = {{kUnitsMode, "Mass Flow"}, {51, "Kg/h"}}},
    {.name = "Velmor", .kind = kivtest::SimBench::kDirectKind},
};

INSTANTIATE_TEST_SUITE_P(Types, ImportRoundTripTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

}  // namespace
