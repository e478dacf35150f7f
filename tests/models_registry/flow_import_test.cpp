// A FENWA Plus configured offline from its maker template (the contact output the high/low
// alarm with the second pair at 110 and -20, its range in l/h) goes through File > Export
// and File > Import to > New Device with the device sheets in place, as a technician does
// it: the new document holds the configuration, no message box comes up while the import
// derives one value from another, and the end message says what happened. A file edited by
// hand comes in the same way, each value it gives arriving or listed with what refused it;
// and it imports into an existing document too.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/file_commands.h"
#include "cards/device_sheets.h"
#include "core/dev_obj.h"
#include "core/number_text.h"
#include "tests/models_registry/models_app_fixture.h"

namespace kivtest {
namespace {

constexpr uint16_t kFenwaPlus = 32009;
constexpr uint16_t kTag = 0;
constexpr uint16_t kUpperRangeValue = 9;
constexpr uint16_t kDamping = 13;
constexpr uint16_t kEngUnits = 51;
constexpr uint16_t kDetectorDiameter = 471;
constexpr uint16_t kRangeFunction = 482;
constexpr uint16_t kDigitalOutput = 485;
constexpr uint16_t kHardwareDido = 526;
constexpr uint16_t kLowAlarm2 = 529;
constexpr uint16_t kHighAlarm2 = 530;

const char* const kHiLoAlarm = "E: HiLo-HH\\LL";
// The texts the prepared meter holds empty, which its export leaves out.
const std::vector<std::string> kEmptyTexts = {EmptyTextNotInFile("Reference"), EmptyTextNotInFile("Notes")};

class FlowImportTest : public ModelsAppTest {
 protected:
  // The device windows show their sheets: a failed or warned write there would come up as
  // a message box.
  void SetUp() override {
    ModelsAppTest::SetUp();
    cards::InstallDeviceSheets();
  }

  // The FENWA Plus template as File > New gives it, set on the cards as the technician's
  // meter is: a 100 mm tube, flows in l/h, the contact outputs' hardware DODO, a single
  // range and the high/low alarm output with the second pair at 110 and -20.
  CKivDoc* PreparedMeter() {
    CKivDoc* document = device_window::OpenFile(Area(), std::string(KIV_PROGRAM_DIR) + "data/Templates/FENWA Plus.MDT");
    if (document == nullptr) return nullptr;
    const std::pair<uint16_t, const char*> values[] = {
        {kTag, "FT-501"},         {kDetectorDiameter, "100.0"}, {kEngUnits, "l/h"},
        {kUpperRangeValue, "63617.0"}, {kHardwareDido, "DODO"},    {kRangeFunction, "0: Single"},
        {kDigitalOutput, kHiLoAlarm},  {kHighAlarm2, "110.0"},     {kLowAlarm2, "-20.0"}};
    for (const auto& [id, value] : values) {
      EXPECT_EQ(document->Device()->WriteParameterText(id, value, 1, 3), 0) << id;
      for (int i = 0; i < 4; ++i) document->Device()->Poll();
      EXPECT_EQ(Text(*document, id), value) << id;
    }
    return document;
  }

  static std::string Text(CKivDoc& document, uint16_t id) {
    std::string text;
    document.Device()->ReadParameterText(id, text, 0, 3);
    return text;
  }

  // Import of the file: Import pressed in the review, its list read, and the review left
  // with Cancel when it is still open. The rows it listed.
  std::vector<std::string> Import(const std::string& name, bool newDocument) {
    ChooseFile(name);
    std::vector<std::string> listed;
    script->steps.push_back([&listed](QDialog& dialog) {
      auto& review = static_cast<CImportDlg&>(dialog);
      review.OnButton(CImportDlg::kImport);
      if (!dialog.isVisible()) return;
      listed = review.ListRows(CImportDlg::kList);
      review.OnButton(dlg::kIdCancel);
    });
    file_commands::RunImport(*app, newDocument);
    return listed;
  }

  std::string FileText(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(root / name, std::ios::binary) << text;
  }

  // The file with the value of a row replaced.
  static void Replace(std::string& file, const std::string& name, const std::string& value) {
    const size_t row = file.find("\n" + name + "\t");
    ASSERT_NE(row, std::string::npos) << name;
    const size_t start = row + name.size() + 2;
    file.replace(start, file.find('\r', start) - start, value);
  }
  // The document's export edited by hand, (row name, value) each, written to the test
  // folder under that name; its text.
  std::string EditedFile(CKivDoc& document, const std::string& fileName,
                         const std::vector<std::pair<std::string, std::string>>& edits) const {
    std::string file = import_export::BuildExportText(*document.Device(), "FENWA Plus");
    for (const auto& [name, value] : edits) Replace(file, name, value);
    WriteFile(fileName, file);
    return file;
  }

  CKivDoc* Newest() const {
    const std::vector<CKivDoc*> documents = device_window::Documents(Area());
    return documents.empty() ? nullptr : documents.back();
  }
};

TEST_F(FlowImportTest, AnExportImportedIntoANewDeviceIsTheSameMeterWithoutAMessageOnTheWay) {
  CKivDoc* source = PreparedMeter();
  ASSERT_NE(source, nullptr);
  ChooseFile("fenwa.txt");
  Press(CExportDlg::kExport);
  file_commands::OnExport(*app);
  ASSERT_EQ(script->MessageTexts(), std::vector<QString>{QStringLiteral("Export Completed.....")});
  const std::string exported = FileText("fenwa.txt");

  script->messages.clear();
  // The meter's empty texts have no row in the file: the review lists them with the empty
  // text the new document holds.
  const std::vector<std::string> listed = Import("fenwa.txt", true);
  EXPECT_EQ(listed, kEmptyTexts);
  // No box for the values the hardware setting derived on the way, only the end.
  EXPECT_EQ(script->MessageTexts(),
            std::vector<QString>{QStringLiteral("Import Completed. The file has no row for 2 of the document's values: "
                                                "the review listed each with what the document holds.")});
  CKivDoc* imported = Newest();
  ASSERT_NE(imported, source);
  ASSERT_EQ(imported->DeviceType(), kFenwaPlus);
  EXPECT_EQ(Text(*imported, kDigitalOutput), kHiLoAlarm);
  EXPECT_EQ(Text(*imported, kHighAlarm2), "110.0");
  EXPECT_EQ(Text(*imported, kLowAlarm2), "-20.0");
  EXPECT_EQ(Text(*imported, kEngUnits), "l/h");
  EXPECT_EQ(Text(*imported, kUpperRangeValue), "63617.0");
  const std::string again = import_export::BuildExportText(*imported->Device(), "FENWA Plus");
  EXPECT_EQ(again.substr(0, again.size() - 1), exported);
}

// The technician's edits: a tag, a range of 50000 l/h, damping 3.5 and the second high alarm
// at 120. Each arrives, or is listed with the value or limit that refused it; the end says
// how many were not imported, not that the import was cancelled.
TEST_F(FlowImportTest, AnEditedFileArrivesOrSaysWhatRefusedEachValue) {
  CKivDoc* source = PreparedMeter();
  ASSERT_NE(source, nullptr);
  const std::string file = EditedFile(
      *source, "edited.txt",
      {{"Tag ID", "FT-EDIT"}, {"Upper Range Value", "50000"}, {"Damping", "3.5"}, {"High Alarm 2 Limit", "120"}});

  const std::vector<std::string> listed = Import("edited.txt", true);
  CKivDoc* imported = Newest();
  ASSERT_NE(imported, source);
  EXPECT_EQ(Text(*imported, kTag), "FT-EDIT");
  EXPECT_EQ(Text(*imported, kUpperRangeValue), "50000.0");
  EXPECT_EQ(Text(*imported, kEngUnits), "l/h");
  EXPECT_EQ(Text(*imported, kDigitalOutput), kHiLoAlarm);
  EXPECT_EQ(Text(*imported, kLowAlarm2), "-20.0");
  // The meter takes the damping as the file gives it; the second high alarm it takes up to
  // 115 % of the span, so the new document leaves it unknown.
  EXPECT_EQ(Text(*imported, kDamping), "3.5");
  EXPECT_EQ(Text(*imported, kHighAlarm2), "?????");
  // The span the file gives is read only: the document derives it from the new range.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "Read Only ->Span\t63617.0   (read only: the document holds 50000.0)",
                        "Not Imported ->High Alarm 2 Limit\t120   (out of range: above 115 % of Span)", kEmptyTexts[0],
                        kEmptyTexts[1]}));
  // Every row of the file is counted, those of a value the template does not know
  // ("?????") too, and apart from them the values the file has no row for.
  const size_t rows = static_cast<size_t>(std::count(file.begin(), file.end(), '\n')) - 1;
  EXPECT_EQ(script->MessageTexts().back().toStdString(),
            "Import Completed. 2 of the file's " + std::to_string(rows) +
                " values were not imported as the file gives them, and the file has no row for 2 of the document's "
                "values: the review listed each with its reason.");
}

// Into an existing document: the meter's own window takes the edited values, the hardware
// setting (already the file's) derives nothing away.
TEST_F(FlowImportTest, AnEditedFileImportsIntoTheOpenDocument) {
  CKivDoc* source = PreparedMeter();
  ASSERT_NE(source, nullptr);
  EditedFile(*source, "into.txt", {{"Tag ID", "FT-OTHER"}, {"Low Alarm 2 Limit", "-15"}});
  ASSERT_EQ(source->Device()->WriteParameterText(kDigitalOutput, "X: Not Used", 1, 3), 0);
  for (int i = 0; i < 4; ++i) source->Device()->Poll();

  EXPECT_TRUE(Import("into.txt", false).empty());
  EXPECT_EQ(script->MessageTexts().back(), "Import Completed.....");
  EXPECT_EQ(Text(*source, kTag), "FT-OTHER");
  EXPECT_EQ(Text(*source, kDigitalOutput), kHiLoAlarm);
  EXPECT_EQ(Text(*source, kLowAlarm2), "-15.0");
  EXPECT_EQ(Text(*source, kHighAlarm2), "110.0");
  EXPECT_TRUE(source->IsModified());
}

// Values that do not fit the meter, each listed with what refused it: the digital output the
// file's hardware setting does not offer (written first, then changed by the hardware row,
// and refused when written again), the contact types that hardware does not have, a range
// above the meter's limit, a damping above its own, a tag longer than the meter keeps.
TEST_F(FlowImportTest, EachValueThatDoesNotFitIsListedWithWhatRefusedIt) {
  CKivDoc* source = PreparedMeter();
  ASSERT_NE(source, nullptr);
  EditedFile(*source, "misfits.txt",
             {{"Hardware DIDO Config", "DIDI"},
              {"Upper Range Value", "500000"},
              {"Damping", "500"},
              {"Tag ID", "FT-501-LONGER"}});

  const std::vector<std::string> listed = Import("misfits.txt", true);
  CKivDoc* imported = Newest();
  ASSERT_NE(imported, source);
  EXPECT_EQ(Text(*imported, kHardwareDido), "DIDI");
  std::vector<std::string> outputs;
  ASSERT_EQ(imported->Device()->GetParameterChoiceTexts(kDigitalOutput, outputs), 0);
  ASSERT_EQ(std::find(outputs.begin(), outputs.end(), kHiLoAlarm), outputs.end());
  // The range the meter takes at most (twelve times its limit: no parameter holds it).
  std::vector<double> range;
  ASSERT_EQ(imported->Device()->GetParameterLimits(kUpperRangeValue, range), 0);
  ASSERT_EQ(range.size(), 2u);
  // The contact types are out of use from the start (the new device's hardware is unknown
  // until its row) and stay so under DIDI: the document cannot take them. Out of use, not
  // read only: a contact type is written under hardware that has the contact.
  const std::string notUnderDidi = "   (not used with the present settings)";
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "Not Imported ->Tag ID\tFT-501-LONGER   (longer than 8 characters)",
                        // The span follows the range, which did not go in.
                        "Read Only ->Span\t63617.0   (read only: the document holds ?????" ")",
                        "Not Imported ->Upper Range Value\t500000   (out of range: above " + FormatDouble(range[1], 4) +
                            " l/h)",
                        "Not Imported ->Damping\t500   (out of range: above 100 Seconds)",
                        "Not Imported ->Contact Type 1\tNormally Open" + notUnderDidi,
                        std::string("Not Imported ->Digital Output Configuration\t") + kHiLoAlarm +
                            "   (not offered with Hardware DIDO Config DIDI)",
                        "Not Imported ->Contact Type 2\tNormally Open" + notUnderDidi,
                        kEmptyTexts[0],
                        kEmptyTexts[1],
                    }));
}

}  // namespace
}  // namespace kivtest
