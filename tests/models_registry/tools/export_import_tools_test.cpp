// The round trip of an export checked from outside: a device document of every exporting
// type, from its maker template and from a seeded simulator upload, is exported by kiv-export
// and imported by kiv-import, both run as programs on the files: into a new device (File >
// Import to > New Device), and the upload's export also into the type's maker template
// (Import to > Existing Device). The two documents are then compared value by value, as the
// technician sees them: every parameter a card shows (the listed ones and those the export
// carries beside them) or a download sends (the writable ones), each as its value text. A
// value the imported document shows otherwise than the source must be named in the review
// kiv-import printed. An export text compared with an export text cannot see the values the
// export leaves out; this comparison can.
//
// A refused import writes nothing, and kiv-export refuses what File > Export refuses.
//
// The upload runs in the test's own process, on the fake clock, and is saved as kiv-upload
// --save saves it; the tools only read and write files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "framework/text_codec.h"
#include "tests/models_registry/tools/sim_bench.h"
#include "tests/models_registry/tools/tool_run.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/plausible_image.h"

namespace fs = std::filesystem;

namespace {

using kivtest::Quoted;
using kivtest::RunTool;
using kivtest::ToolRun;

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TemplatePath(const std::string& name) {
  return std::string(KIV_PROGRAM_DIR) + "data/Templates/" + name + ".MDT";
}

// The names of the rows the printed review lists ("Read Only ->" or "Not Imported ->", the
// name, TAB, the value and the reason), in the Windows-1252 of the program's names.
std::set<std::string> ReviewedNames(const std::string& printed) {
  std::set<std::string> names;
  std::istringstream lines(printed);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t arrow = line.find("->");
    const size_t tab = line.find('\t');
    if (arrow == std::string::npos || tab == std::string::npos || tab < arrow) continue;
    names.insert(ToWindows1252(QString::fromUtf8(line.substr(arrow + 2, tab - arrow - 2))));
  }
  return names;
}

// What the technician sees of a value: the text the cards show ("?????" for a value not
// known, "" for one the configuration leaves out of use); none when the document cannot give
// one (a reading only the transmitter reports, a choice without a text).
struct Seen {
  DeviceResult result = 0;
  std::string text;
};

Seen SeenValue(CParameter& parameter) {
  Seen seen;
  seen.result = parameter.GetValueText(seen.text, 0);
  return seen;
}

// Whether the imported document shows what the source shows. Where the source shows no
// value, the imported document may show none either way ("?????", "", or none), but not a
// value the source does not have.
bool ShowsTheSame(const Seen& source, const Seen& imported) {
  if (source.result != 0) {
    return imported.result != 0 || imported.text.empty() || imported.text == kUnknownValueText;
  }
  return imported.result == 0 && imported.text == source.text;
}

// A value for a message: the text in UTF-8; control bytes and the bytes Windows-1252 leaves
// undefined as \xNN.
std::string Printable(const Seen& seen) {
  if (seen.result != 0) return "(none: result " + std::to_string(seen.result) + ")";
  static const std::string kUndefined = "\x81\x8D\x8F\x90\x9D";
  std::string text;
  for (const char c : seen.text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || kUndefined.find(c) != std::string::npos) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += FromWindows1252(std::string(1, c)).toStdString();
    }
  }
  return "\"" + text + "\"";
}

// The parameters compared: every one a card shows (listed, or exported beside the listed
// ones) or a download sends (writable); commands hold no value.
bool Compared(CDevObj& device, CParameter& parameter) {
  if (parameter.GetKind() == PARM_COMMAND) return false;
  const std::vector<uint16_t> unlisted = device.GetExportedUnlisted();
  return parameter.IsListed() || (parameter.GetAccess() & PARM_WRITABLE) != 0 ||
         std::find(unlisted.begin(), unlisted.end(), parameter.GetId()) != unlisted.end();
}

// One value the two documents show differently.
struct Difference {
  uint16_t id;
  std::string name;
  Seen source;
  Seen imported;
};

// Every compared value of the source that the imported document shows otherwise (or lacks).
std::vector<Difference> Differences(CDevObj& source, CDevObj& imported) {
  std::vector<Difference> differences;
  for (CParameter* parameter : source.Parameters()) {
    if (!Compared(source, *parameter)) continue;
    const uint16_t id = parameter->GetId();
    std::string name;
    source.GetParameterName(id, name);
    CParameter* other = imported.GetParameter(id);
    const Seen here = SeenValue(*parameter);
    const Seen there = other != nullptr ? SeenValue(*other) : Seen{CDevObj::kNoSuchParameter, {}};
    if (!ShowsTheSame(here, there)) differences.push_back({id, name, here, there});
  }
  return differences;
}

// The reason kiv-import gives a text of a new device that the file has no row for.
const std::string kHoldsEmptyText =
    "   (the file has no row for it: the document holds an empty text; an export leaves out an empty text and one "
    "the file cannot carry)";

// Values a document's object takes a write of, which no export and no download carries:
// the magnetic-flow meters' fixed pulse output and its active range, which a service card
// sets in the connected meter (a document commits no write of them).
const std::set<uint16_t> kMagflowFixedOutput = {490, 491};

// The Velmor's custom-sensor segment table (its limits, segment coefficients and reverse
// polynomial): it travels as the sensor file the document names, not as rows of the export.
const std::set<uint16_t> kVelmorSegmentTable = [] {
  std::set<uint16_t> ids;
  for (uint16_t id = 645; id <= 679; ++id) ids.insert(id);
  return ids;
}();

struct RoundTripCase {
  const char* name;
  const char* type;  // the device type name, which names its maker template too
  // Nonzero: the document is the upload of the random image of this seed, of the kind (7:
  // behind the direct interface) and extended type; 0: the maker template.
  uint32_t seed = 0;
  int kind = 0;
  uint8_t extendedType = kArvoExtendedType;
  // Not compared: values the export does not carry (only the transmitter holds them, or
  // they travel otherwise).
  std::set<uint16_t> notCarried;
  // The export goes into a copy of the type's maker template (Import to > Existing Device)
  // instead of a new device.
  bool intoTemplate = false;
};

std::ostream& operator<<(std::ostream& os, const RoundTripCase& c) { return os << c.name; }

class ExportImportTools : public ::testing::Test, protected kivtest::SimBench {
 protected:
  void SetUp() override {
    folder = kivtest::FreshTestFolder("kiv-export-import-");
    ASSERT_TRUE(kivtool::RegisterDevices());
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Path(const std::string& name) const { return (folder / name).string(); }

  // The source document of the case: its template, or the upload of the simulated
  // transmitter of the seed, saved as kiv-upload --save saves it (as kiv-sim --seed plays
  // it: the random image of the seed, with the extended type given).
  std::string SourceDocument(const RoundTripCase& c) {
    if (c.seed == 0) return TemplatePath(c.type);
    image = std::make_unique<DeviceImage>(c.kind, c.seed);
    if (c.kind == 1) image->SetExtendedType(c.extendedType);
    Connect(c.kind, InterfaceBox::Mode::Analog);
    std::unique_ptr<CDevObj> uploaded;
    uint16_t deviceType = 0;
    EXPECT_EQ(kivtool::UploadDevice(*link, &sink, uploaded, deviceType), 0u);
    if (uploaded == nullptr) return {};
    EXPECT_EQ(kivtool::DeviceTypeName(deviceType), c.type);
    const std::string path = Path("uploaded.kiv");
    EXPECT_TRUE(kivtool::SaveDevice(std::move(uploaded), deviceType, std::string(), path));
    return path;
  }

  ToolRun Export(const std::string& document, const std::string& file) {
    return RunTool(std::string(KIV_EXPORT_TOOL) + " " + Quoted(document) + " " + Quoted(file));
  }
  ToolRun Import(const std::string& file, const std::string& out, const std::string& into = {}) {
    return RunTool(std::string(KIV_IMPORT_TOOL) + (into.empty() ? "" : " --into " + Quoted(into)) + " " +
                   Quoted(file) + " " + Quoted(out));
  }

  fs::path folder;
};

class ExportImportRoundTripTest : public ExportImportTools, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ExportImportRoundTripTest, EveryValueTheImportDoesNotGiveBackIsInTheReview) {
  const RoundTripCase& c = GetParam();
  const std::string source = SourceDocument(c);
  ASSERT_FALSE(source.empty());
  const std::string exported = Path("export.txt");
  const ToolRun exportRun = Export(source, exported);
  ASSERT_EQ(exportRun.exitCode, 0) << exportRun;
  EXPECT_TRUE(FileBytes(exported).starts_with(std::string("DEVICE\t") + c.type + "\r\n"));
  const std::string out = Path("imported.kiv");
  const std::string into = c.intoTemplate ? TemplatePath(c.type) : std::string();
  const std::string intoBefore = into.empty() ? std::string() : FileBytes(into);
  const ToolRun importRun = Import(exported, out, into);
  ASSERT_EQ(importRun.exitCode, 0) << importRun;
  if (!into.empty()) EXPECT_EQ(FileBytes(into), intoBefore) << "the document imported into was written";

  std::unique_ptr<CKivDoc> sourceDocument = kivtool::OpenDocument(source);
  std::unique_ptr<CKivDoc> importedDocument = kivtool::OpenDocument(out);
  ASSERT_NE(sourceDocument, nullptr);
  ASSERT_NE(importedDocument, nullptr);
  EXPECT_EQ(importedDocument->DeviceType(), sourceDocument->DeviceType());
  const std::set<std::string> reviewed = ReviewedNames(importRun.out);
  // Into an existing document, a value the file gives no row stays as the document held it
  // (an export leaves out empty values and those the source cannot show): only the file's
  // rows are compared.
  const std::string file = FileBytes(exported);
  for (const Difference& d : Differences(*sourceDocument->Device(), *importedDocument->Device())) {
    if (c.notCarried.count(d.id) != 0) continue;
    if (c.intoTemplate && file.find("\n" + d.name + "\t") == std::string::npos) continue;
    EXPECT_EQ(reviewed.count(d.name), 1u)
        << "not in the review: " << d.id << " " << FromWindows1252(d.name).toStdString() << ": "
        << Printable(d.source) << " in the source, " << Printable(d.imported) << " imported\nkiv-import printed:\n"
        << importRun.out;
  }
}

constexpr int kDirectKind = kivtest::SimBench::kDirectKind;
// The seed of the random images, as `kiv-sim --seed 5` plays them.
constexpr uint32_t kSeed = 5;

const RoundTripCase kRoundTripCases[] = {
    {.name = "ArvoTemplate", .type = "Arvo"},
    {.name = "BrevaltTemplate", .type = "Brevalt Pressure Transmitter"},
    {.name = "TamrelTemplate", .type = "Tamrel"},
    {.name = "ElvixTemplate", .type = "Elvix"},
    {.name = "Fenwa3000Template", .type = "FENWA 3000", .notCarried = kMagflowFixedOutput},
    {.name = "FenwaPlusTemplate", .type = "FENWA Plus", .notCarried = kMagflowFixedOutput},
    {.name = "VelmorTemplate", .type = "Velmor", .notCarried = kVelmorSegmentTable},
    {.name = "ArvoUpload", .type = "Arvo", .seed = kSeed, .kind = 1},
    {.name = "BrevaltUpload", .type = "Brevalt Pressure Transmitter", .seed = kSeed, .kind = 1,
     .extendedType = kBrevaltExtendedType},
    {.name = "TamrelUpload", .type = "Tamrel", .seed = kSeed, .kind = 2},
    {.name = "ElvixUpload", .type = "Elvix", .seed = kSeed, .kind = 3},
    {.name = "Fenwa3000Upload", .type = "FENWA 3000", .seed = kSeed, .kind = 4, .notCarried = kMagflowFixedOutput},
    {.name = "FenwaPlusUpload", .type = "FENWA Plus", .seed = kSeed, .kind = 5, .notCarried = kMagflowFixedOutput},
    {.name = "VelmorUpload", .type = "Velmor", .seed = kSeed, .kind = kDirectKind, .notCarried = kVelmorSegmentTable},
    // Seed 4: the meters' Totalizer Function (and the FENWA Plus's Digital Input and Digital
    // Output Configuration) hold codes without a text, which no row can carry: the new
    // document's own values are listed as not in the file.
    {.name = "Fenwa3000UploadSeed4", .type = "FENWA 3000", .seed = 4, .kind = 4, .notCarried = kMagflowFixedOutput},
    {.name = "FenwaPlusUploadSeed4", .type = "FENWA Plus", .seed = 4, .kind = 5, .notCarried = kMagflowFixedOutput},
    // Import to > Existing Device: the upload's export into the maker template.
    {.name = "ArvoUploadIntoTemplate", .type = "Arvo", .seed = kSeed, .kind = 1, .intoTemplate = true},
    {.name = "BrevaltUploadIntoTemplate", .type = "Brevalt Pressure Transmitter", .seed = kSeed, .kind = 1,
     .extendedType = kBrevaltExtendedType, .intoTemplate = true},
    {.name = "TamrelUploadIntoTemplate", .type = "Tamrel", .seed = kSeed, .kind = 2, .intoTemplate = true},
    {.name = "ElvixUploadIntoTemplate", .type = "Elvix", .seed = kSeed, .kind = 3, .intoTemplate = true},
    {.name = "Fenwa3000UploadIntoTemplate", .type = "FENWA 3000", .seed = kSeed, .kind = 4,
     .notCarried = kMagflowFixedOutput, .intoTemplate = true},
    {.name = "FenwaPlusUploadIntoTemplate", .type = "FENWA Plus", .seed = kSeed, .kind = 5,
     .notCarried = kMagflowFixedOutput, .intoTemplate = true},
    {.name = "VelmorUploadIntoTemplate", .type = "Velmor", .seed = kSeed, .kind = kDirectKind,
     .notCarried = kVelmorSegmentTable, .intoTemplate = true},
};

INSTANTIATE_TEST_SUITE_P(Documents, ExportImportRoundTripTest, ::testing::ValuesIn(kRoundTripCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// A seeded FENWA Plus (kiv-sim --seed 4) through the tools: kiv-export names the values whose
// codes have no text, and kiv-import lists what the new document holds for each, counted in
// its end message.
TEST_F(ExportImportTools, ValuesWithoutATextAreNamedByTheExportAndListedByTheImport) {
  const RoundTripCase seeded = {.name = "FenwaPlusUploadSeed4", .type = "FENWA Plus", .seed = 4, .kind = 5};
  const std::string source = SourceDocument(seeded);
  ASSERT_FALSE(source.empty());
  const std::string exported = Path("export.txt");
  const ToolRun exportRun = Export(source, exported);
  ASSERT_EQ(exportRun.exitCode, 0) << exportRun;
  EXPECT_EQ(exportRun.out,
            "Not Exported ->Totalizer Function\t   (its value has no text)\n"
            "Not Exported ->Digital Input Configuration\t   (its value has no text)\n"
            "Not Exported ->Digital Output Configuration\t   (its value has no text)\n"
            "Export Completed.....\n");
  const ToolRun importRun = Import(exported, Path("imported.kiv"));
  ASSERT_EQ(importRun.exitCode, 0) << importRun;
  // After the meter's empty texts, which the export leaves out too.
  const std::string notInFile =
      "Not in File ->Reference\t" + kHoldsEmptyText + "\n" + "Not in File ->Notes\t" + kHoldsEmptyText + "\n" +
      "Not in File ->Totalizer Function\t   (the file has no row for it: the document holds A: Normal Add)\n"
      "Not in File ->Digital Input Configuration\t   (the file has no row for it: the document holds X: Not Used)\n"
      "Not in File ->Digital Output Configuration\t   (the file has no row for it: the document holds X: Not Used)\n";
  EXPECT_NE(importRun.out.find(notInFile + "Import Completed. "), std::string::npos) << importRun;
  EXPECT_NE(importRun.out.find(", and the file has no row for 5 of the document's values: the review listed each "
                               "with its reason.\n"),
            std::string::npos)
      << importRun;
}

// Control bytes in a value. A TAB, CR or LF would end the value's row in the file; a reader
// of the file ends the file at a byte 0 or 0xFF and splits its row at any other control
// byte: kiv-export leaves such a value out and names it (the control byte shown by name),
// the file holds no byte below a blank but TAB, CR and LF and no 0xFF, and nothing of the
// value comes back as a row of its own; kiv-import lists the tag as not in the file, with the
// empty text the new document holds for it. Where the review of an import lists a row that
// holds a control byte (a byte 0 among them), kiv-import prints the byte by name and the
// whole row with its reason.
TEST_F(ExportImportTools, ControlBytesInAValueAreShownAndNeverSplitARow) {
  const std::string endsItsRow = "a tab or a line break in it would end its row in the file";
  // The tools print UTF-8: "\xC3\xBF" is the letter 0xFF of Windows-1252.
  const std::string cutByReader =
      "a control character or \"\xC3\xBF\" in it would cut its row short or end the file for a reader of the file";
  const struct {
    std::string tag;
    std::string shown;
    const std::string& reason;
  } cases[] = {{"TT\t701", "TT<TAB>701", endsItsRow},
               {std::string("T\x01") + "G701", "T<SOH>G701", cutByReader},
               {std::string("T\x1B") + "G701", "T<ESC>G701", cutByReader},
               {std::string("T\xFF") + "G701", "T\xC3\xBFG701", cutByReader}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    std::unique_ptr<CKivDoc> velmor = kivtool::OpenDocument(TemplatePath("Velmor"));
    ASSERT_NE(velmor, nullptr);
    ASSERT_EQ(velmor->Device()->WriteParameterText(0, c.tag, 1, 3), 0);
    for (int i = 0; i < 3; ++i) velmor->Device()->Poll();
    const std::string document = Path("tabbed.kiv");
    ASSERT_TRUE(velmor->OnSaveDocument(document));
    const std::string exported = Path("tabbed.txt");
    const ToolRun exportRun = Export(document, exported);
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun;
    EXPECT_EQ(exportRun.out, "Not Exported ->Tag ID\t" + c.shown + "   (" + c.reason + ")\nExport Completed.....\n");
    const std::string bytes = FileBytes(exported);
    EXPECT_EQ(bytes.find("701"), std::string::npos);
    EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(),
                            [](char b) {
                              const auto u = static_cast<unsigned char>(b);
                              return (u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0xFF;
                            }),
              0);
    const ToolRun importRun = Import(exported, Path("tabbed-imported.kiv"));
    ASSERT_EQ(importRun.exitCode, 0) << importRun;
    EXPECT_EQ(importRun.out, "Not in File ->Tag ID\t" + kHoldsEmptyText +
                                 "\nImport Completed. The file has no row for 1 of the document's values: the review "
                                 "listed each with what the document holds.\n");
  }

  // The meter's tag takes letters and digits: the byte 0 and the byte 1 become blanks.
  const std::string file = Path("nul.txt");
  ASSERT_EQ(Export(TemplatePath("FENWA 3000"), file).exitCode, 0);
  std::ofstream(file, std::ios::binary | std::ios::app) << "\nTag ID\tA" + std::string(1, '\0') + "B\x01" "C\r";
  const ToolRun nul = Import(file, Path("nul.kiv"));
  ASSERT_EQ(nul.exitCode, 0) << nul;
  EXPECT_TRUE(nul.out.starts_with("Imported ->Tag ID\tA<NUL>B<SOH>C   (taken as A B C)\nNot in File ->Reference\t" +
                                  kHoldsEmptyText + "\nNot in File ->Notes\t" + kHoldsEmptyText +
                                  "\nImport Completed. 1 of "))
      << nul;
}

// A refused import writes nothing: no OUT is made, and an old OUT keeps its bytes. The
// review's or the program's message says why.
struct RefusalCase {
  const char* name;
  // The file imported: the export of a maker template, or these bytes.
  const char* exportedTemplate;
  const char* bytes;
  const char* into;  // the maker template imported into; nullptr: a new device
  int exitCode;
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class ExportImportRefusalTest : public ExportImportTools, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExportImportRefusalTest, NothingIsWrittenToOut) {
  const RefusalCase& c = GetParam();
  const std::string file = Path("file.txt");
  if (c.exportedTemplate != nullptr) {
    ASSERT_EQ(Export(TemplatePath(c.exportedTemplate), file).exitCode, 0);
  } else {
    std::ofstream(file, std::ios::binary) << c.bytes;
  }
  const std::string into = c.into != nullptr ? TemplatePath(c.into) : std::string();
  const std::string out = Path("out.kiv");
  const ToolRun fresh = Import(file, out, into);
  EXPECT_EQ(fresh.exitCode, c.exitCode) << fresh;
  EXPECT_NE(fresh.out.find(c.message), std::string::npos) << fresh;
  EXPECT_FALSE(fs::exists(out));

  const std::string old = "an earlier document";
  std::ofstream(out, std::ios::binary) << old;
  const ToolRun again = Import(file, out, into);
  EXPECT_EQ(again.exitCode, c.exitCode) << again;
  EXPECT_EQ(FileBytes(out), old);
}

const RefusalCase kRefusalCases[] = {
    {.name = "ArvoExportIntoTamrel",
     .exportedTemplate = "Arvo",
     .bytes = nullptr,
     .into = "Tamrel",
     .exitCode = kivtool::kExitOtherDevice,
     .message = "This file holds values of the device type Arvo, and this document is of the type Tamrel: "
                "nothing was imported."},
    {.name = "NoDeviceKeyword",
     .exportedTemplate = nullptr,
     .bytes = "Tag ID\tPT-101\r\nDamping\t2.0\r",
     .into = nullptr,
     .exitCode = kivtool::kExitBadFile,
     .message = "Selected Import file is missing a valid DEVICE keyword"},
    {.name = "TypeTheProgramDoesNotKnow",
     .exportedTemplate = nullptr,
     .bytes = "DEVICE\tKestrel\r\nTag ID\tPT-101\r",
     .into = nullptr,
     .exitCode = kivtool::kExitOtherDevice,
     .message = "Failed to create device type Kestrel."},
};

INSTANTIATE_TEST_SUITE_P(Files, ExportImportRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// kiv-export refuses as the program does: a DOC File > Open would refuse, a FILE that cannot
// be written; neither makes FILE.
TEST_F(ExportImportTools, ExportRefusesWhatTheProgramRefuses) {
  const std::string notADocument = Path("notes.kiv");
  std::ofstream(notADocument, std::ios::binary) << "DEVICE\tArvo\r\n";
  const std::string file = Path("export.txt");
  const ToolRun badDocument = Export(notADocument, file);
  EXPECT_EQ(badDocument.exitCode, kivtool::kExitBadFile) << badDocument;
  EXPECT_NE(badDocument.out.find("Unexpected file format."), std::string::npos) << badDocument;
  EXPECT_FALSE(fs::exists(file));

  const std::string unwritable = Path("no such folder/export.txt");
  const ToolRun badFile = Export(TemplatePath("Arvo"), unwritable);
  EXPECT_EQ(badFile.exitCode, kivtool::kExitFailed) << badFile;
  EXPECT_NE(badFile.out.find("Failed to save document.\n\n" + unwritable + ": "), std::string::npos) << badFile;
  EXPECT_FALSE(fs::exists(unwritable));
}

}  // namespace
