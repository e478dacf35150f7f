// The review after an import says of every row the new document does not hold as the file
// gives it why, and says it truly: a maker template's export, edited as a technician or an
// older program may have left it, imported into a new device of its type.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/import_export.h"
#include "core/dev_obj.h"
#include "tests/models_registry/models_app_fixture.h"

namespace kivtest {
namespace {

// The export with the value of the first row of that name replaced.
void Replace(std::string& file, const std::string& name, const std::string& value) {
  const size_t row = file.find("\n" + name + "\t");
  ASSERT_NE(row, std::string::npos) << name;
  const size_t start = row + name.size() + 2;
  file.replace(start, file.find('\r', start) - start, value);
}

// The export without the rows of that name.
void Remove(std::string& file, const std::string& name) {
  const size_t row = file.find("\n" + name + "\t");
  ASSERT_NE(row, std::string::npos) << name;
  file.erase(row + 1, file.find('\n', row + 1) - row);
}

// The export with a row added after its last.
void Append(std::string& file, const std::string& row) { file += row + "\r\n"; }

// The export with a whole row replaced (of a name two values share).
void ReplaceRow(std::string& file, const std::string& row, const std::string& by) {
  const size_t at = file.find("\n" + row + "\r\n");
  ASSERT_NE(at, std::string::npos) << row;
  file.replace(at + 1, row.size(), by);
}

struct ReasonCase {
  const char* name;
  const char* type;
  std::function<void(std::string&)> edit;
  // The review's rows that the edit brings, as the list shows them, in the file's order.
  std::vector<std::string> listed;
};

std::ostream& operator<<(std::ostream& os, const ReasonCase& c) { return os << c.name; }

class ImportReasonsTest : public ModelsAppTest, public ::testing::WithParamInterface<ReasonCase> {
 protected:
  // The rows the review lists for the template's own export imported into a new device.
  std::vector<std::string> Listed(const std::string& type, const std::function<void(std::string&)>& edit,
                                  int& rows, std::string& file) {
    CKivDoc* source = device_window::OpenFile(Area(), std::string(KIV_PROGRAM_DIR) + "data/Templates/" + type + ".MDT");
    EXPECT_NE(source, nullptr);
    if (source == nullptr) return {};
    file = import_export::DocumentExportText(*source);
    if (edit) edit(file);
    CKivDoc target(false);
    EXPECT_NE(target.CreateDevice(nullptr, type), 0);
    const import_export::DocumentImport imported = import_export::ImportIntoDocument(target, file, true);
    EXPECT_FALSE(imported.refused);
    rows = imported.result.rows;
    std::vector<std::string> listed;
    for (const auto& row : imported.result.notImported) listed.push_back(import_export::ListText(row));
    return listed;
  }
};

TEST_P(ImportReasonsTest, EveryRowNotTakenAsTheFileGivesItIsListedWithWhy) {
  const ReasonCase& c = GetParam();
  int rows = 0;
  std::string file;
  const std::vector<std::string> base = Listed(c.type, nullptr, rows, file);
  const std::vector<std::string> listed = Listed(c.type, c.edit, rows, file);
  // What the edit added to what the unedited export lists.
  std::vector<std::string> added;
  for (const std::string& row : listed) {
    if (std::find(base.begin(), base.end(), row) == base.end()) added.push_back(row);
  }
  EXPECT_EQ(added, c.listed);
  // Each row of the file is counted, whether it names a value of the device or not.
  EXPECT_EQ(rows, static_cast<int>(std::count(file.begin(), file.end(), '\n')) - 1);
}

const std::string kNoUnits =
    "(its units are not in the file, and the document does not know them (Engineering Units PV1))";
const std::string kNoRowUnknown = "   (the file has no row for it, and the document does not know it)";

const ReasonCase kReasonCases[] = {
    {"LettersInANumber", "FENWA Plus", [](std::string& f) { Replace(f, "Pulse Weight", "abc"); },
     {"Not Imported ->Pulse Weight\tabc   (not a number)"}},
    {"ANameThatIsNoValueOfTheDevice", "FENWA Plus", [](std::string& f) { Append(f, "Flux Capacitor Setting\t42"); },
     {"Not Imported ->Flux Capacitor Setting\t42   (no value of the FENWA Plus has this name)"}},
    {"AnotherTypesRow", "Tamrel", [](std::string& f) { Append(f, "Hardware Configuration\tNo Meter electronics installed"); },
     {"Not Imported ->Hardware Configuration\tNo Meter electronics installed   (no value of the Tamrel has this name)"}},
    {"AMeterValueWithoutTheMeter", "Arvo", [](std::string& f) { Append(f, "Flow E.U. Upper Value\t100.0"); },
     {"Not Imported ->Flow E.U. Upper Value\t100.0   (not used with the present settings)"}},
    // Values that went in and that the document holds otherwise are listed as imported.
    {"ADampingBetweenTheSteps", "Tamrel", [](std::string& f) { Replace(f, "Damping", "2.0"); },
     {"Imported ->Damping\t2.0   (taken as 1.5, the nearest value the transmitter holds)"}},
    {"ARowOverwrittenByALaterOne", "Tamrel", [](std::string& f) { Append(f, "Damping\t0.7"); },
     {"Imported ->Damping\t1.5   (changed to 0.7 by Damping 0.7)"}},
    // The range value is refused while the range limits after it are not yet in; the later
    // row goes in after them, and the first is left to it: the document holds the later
    // row's value, not because of the refusal.
    {"ARefusedRowALaterRowOverwrote", "Tamrel", [](std::string& f) { Append(f, "Lower Range Value\t10.0"); },
     {"Not Imported ->Lower Range Value\t0.0   (changed to 10.0 by Lower Range Value 10.0)",
      "Read Only ->Span\t200.0   (read only: the document holds 190.0)"}},
    // The contact type is out of use until the hardware row near the end of the file; the
    // later row of it goes in, and the first is no value out of use.
    {"AnOutOfUseRowALaterRowOverwrote", "FENWA Plus",
     [](std::string& f) { Append(f, "Contact Type 1\tNormally Closed"); },
     {"Not Imported ->Contact Type 1\tNormally Open   (changed to Normally Closed by Contact Type 1 Normally Closed)"}},
    // The meter's tag keeps letters, digits, '-', '.' and '/': of this one, nothing.
    {"ATagOfSignsTheMeterDoesNotHold", "FENWA 3000", [](std::string& f) { Append(f, "Tag ID\t%%%"); },
     {"Imported ->Tag ID\t%%%   (taken as an empty text)"}},
    {"AnUnknownValueWhereTheDocumentHoldsOne", "Elvix", [](std::string& f) { Replace(f, "Elvix Type", "?????"); },
     {"Not Imported ->Elvix Type\t?????   (the file gives no value: the document holds Q310)"}},
    {"AFileWithoutItsUnits", "FENWA Plus",
     [](std::string& f) {
       Remove(f, "Engineering Units PV1");
       Remove(f, "Units Mode");
     },
     {"Imported ->Lower Range Value\t0.0   " + kNoUnits, "Not Imported ->Span\t5.0   " + kNoUnits,
      "Imported ->Upper Range Value\t5.0   " + kNoUnits,
      "Read Only ->Upper Range Limit\t7.0686   (read only: the document holds 7.0686e6)",
      "Not Imported ->Lower Range Limit\t0.0   " + kNoUnits,
      // A new device's units and their mode, which the download sends, after the file's
      // rows.
      "Not in File ->Engineering Units PV1\t   (its value has no text)",
      "Not in File ->Units Mode\t   (the file has no row for it: the document holds Volume Flow)"}},
    // A range refused because its limits are not known names the value they follow, and how
    // the file left it out: the upper range limit the range is a part of; the sensor a
    // Velmor's limits come from (by the name messages give it: the sensor class shares its
    // display name) and a flow meter's detector; the units mode without which the flow
    // range limit the file gives cannot be taken either.
    {"ARangeWithoutItsUpperLimit", "Arvo", [](std::string& f) { Remove(f, "Upper Range Limit"); },
     {"Not Imported ->Lower Range Value\t0.0   (its limits follow Upper Range Limit, which the file does not give)",
      "Read Only ->Span\t100.0   (read only: the document holds ?????" ")",
      "Not Imported ->Upper Range Value\t100.0   (its limits follow Upper Range Limit, which the file does not give)",
      "Not Imported ->Lower Range Limit\t-400.0   (its limits follow Upper Range Limit, which the file does not give)",
      "Not in File ->Upper Range Limit\t" + kNoRowUnknown}},
    {"ASensorGivenAsUnknown", "Velmor",
     [](std::string& f) { ReplaceRow(f, "Sensor Type\tRTDPT100D", "Sensor Type\t?????"); },
     {"Not Imported ->Lower Range Value\t0.0   (its limits follow Sensor Type (sensor name), which the file gives as "
      "unknown)",
      "Read Only ->Span\t200.0   (read only: the document holds ?????" ")",
      "Not Imported ->Upper Range Value\t200.0   (its limits follow Sensor Type (sensor name), which the file gives "
      "as unknown)",
      "Read Only ->Upper Range Limit\t850.0   (read only: the document holds ?????" ")",
      "Read Only ->Lower Range Limit\t-200.0   (read only: the document holds ?????" ")",
      "Not Imported ->Sensor Type\t?????   (the file gives no value: the document holds an empty text)"}},
    {"ADetectorTheMeterDoesNotOffer", "FENWA Plus", [](std::string& f) { Replace(f, "Sensor Type", "QZZ"); },
     {"Not Imported ->Lower Range Value\t0.0   (refused: Lower Range Value Failed.  Error Code (112).)",
      "Read Only ->Span\t5.0   (read only: the document holds ?????" ")",
      "Not Imported ->Upper Range Value\t5.0   (its limits follow Sensor Type, whose row was not imported)",
      "Not Imported ->Sensor Type\tQZZ   (not offered: the choices are QAX, QBX, QCX, QDX)",
      "Read Only ->Upper Range Limit\t7.0686   (read only: the document holds ?????" ")",
      "Read Only ->Lower Range Limit\t0.0   (read only: the document holds ?????" ")"}},
    {"AFlowRangeWithoutTheUnitsMode", "Elvix", [](std::string& f) { Remove(f, "Units Mode"); },
     {"Not Imported ->Lower Range Value PV4 (Flow)\t0.0   (its limits follow Units Mode, which the file does not give)",
      "Read Only ->Span PV4 (Flow)\t400.0   (read only: the document holds ?????" ")",
      "Not Imported ->Upper Range Value PV4 (Flow)\t400.0   (its limits follow Units Mode, which the file does not "
      "give)",
      "Not Imported ->Upper Range Limit PV4 (Flow)\t500.0   (refused: Upper Range Limit PV4 (Flow) Failed.  Error Code "
      "(112).)",
      "Not Imported ->Lower Range Limit PV4 (Flow)\t0.0   (its limits follow Units Mode, which the file does not give)",
      "Not Imported ->Engineering Units PV4\tm\xB3/h   (not offered: the choices are Custom)",
      "Not in File ->Units Mode\t" + kNoRowUnknown}},
    // Where no value the file leaves out would make the limits known (a Velmor's sensor
    // given as "Custom", which names no definition), the reason names none.
    {"ASensorThatGivesNoLimits", "Velmor",
     [](std::string& f) { ReplaceRow(f, "Sensor Type\tRTDPT100D", "Sensor Type\tCustom"); },
     {"Not Imported ->Lower Range Value\t0.0   (its limits are not known: they follow a value the document does not "
      "hold)",
      "Read Only ->Span\t200.0   (read only: the document holds ?????" ")",
      "Not Imported ->Upper Range Value\t200.0   (its limits are not known: they follow a value the document does not "
      "hold)",
      "Read Only ->Upper Range Limit\t850.0   (read only: the document holds ?????" ")",
      "Read Only ->Lower Range Limit\t-200.0   (read only: the document holds ?????" ")"}},
};

INSTANTIATE_TEST_SUITE_P(Edits, ImportReasonsTest, ::testing::ValuesIn(kReasonCases),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

// Each maker template's own export comes back whole into a new device: no row is listed, and
// of the values the file has no row for only the template's empty texts, which the export
// leaves out (the Elvix's pipe and element expansion coefficients each share their name with
// a value out of use, which gives no row). The Velmor's reference and notes are unknown, and
// its file says so.
TEST_F(ImportReasonsTest, EveryTemplatesOwnExportListsOnlyItsEmptyTexts) {
  const std::vector<std::string> tagAndNotes = {EmptyTextNotInFile("Tag ID"), EmptyTextNotInFile("Reference"),
                                                EmptyTextNotInFile("Notes")};
  const std::pair<const char*, std::vector<std::string>> templates[] = {
      {"Arvo", tagAndNotes},
      {"Brevalt Pressure Transmitter", tagAndNotes},
      {"Tamrel", tagAndNotes},
      {"Elvix",
       {EmptyTextNotInFile("Tag ID"), EmptyTextNotInFile("Scratch Pad"), EmptyTextNotInFile("Reference"),
        EmptyTextNotInFile("Notes")}},
      {"FENWA 3000", tagAndNotes},
      {"FENWA Plus", tagAndNotes},
      {"Velmor", {EmptyTextNotInFile("Tag ID")}}};
  for (const auto& [type, listed] : templates) {
    int rows = 0;
    std::string file;
    EXPECT_EQ(Listed(type, nullptr, rows, file), listed) << type;
  }
}

}  // namespace
}  // namespace kivtest

namespace kivtest {
namespace {

using ImportIntoExistingTest = ModelsAppTest;

// An Arvo's export imported into an open Tamrel document: the rows would mean other
// things there (pressure limits as degrees), and an import has no undo, so nothing is
// written and the message names both types.
TEST_F(ImportIntoExistingTest, AFileOfAnotherTypeIsRefusedBeforeAnythingIsWritten) {
  const std::string templates = std::string(KIV_PROGRAM_DIR) + "data/Templates/";
  CKivDoc* arvo = device_window::OpenFile(Area(), templates + "Arvo.MDT");
  ASSERT_NE(arvo, nullptr);
  ASSERT_TRUE(import_export::WriteExportFile((root / "arvo.txt").string(), import_export::DocumentExportText(*arvo),
                                             nullptr));
  CKivDoc* tamrel = device_window::OpenFile(Area(), templates + "Tamrel.MDT");
  ASSERT_NE(tamrel, nullptr);
  const std::string before = import_export::DocumentExportText(*tamrel);
  ChooseFile("arvo.txt");
  Press(CImportDlg::kImport);
  file_commands::RunImport(*app, false);
  EXPECT_EQ(script->MessageTexts(),
            std::vector<QString>{QStringLiteral(
                "This file holds values of the device type Arvo, and this document is of the type Tamrel: nothing "
                "was imported. Import the file into a new device, or into a document of the type Arvo.")});
  EXPECT_EQ(import_export::DocumentExportText(*tamrel), before);
  EXPECT_FALSE(tamrel->IsModified());
}

}  // namespace
}  // namespace kivtest
