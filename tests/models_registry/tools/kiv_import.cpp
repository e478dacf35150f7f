// kiv-import [--into DOC] FILE OUT: imports the export file FILE as File > Import to > New
// Device does: a new offline document of the type FILE names takes its values. With --into,
// a copy of the device document or template DOC (read as File > Open reads it) takes them,
// as Import to > Existing Device does. The result is saved as the device document OUT, and
// what the import review shows after the import is printed: one line per row the document
// does not hold as the file gives it ("Read Only ->", "Not Imported ->" or "Imported ->",
// the name, TAB, the file's value and the reason in brackets; a control byte by its name,
// "<TAB>"), then, into a new device, one per value the file has no row for ("Not in File
// ->"), the wizard-value message when the import wrote one, then the message the import
// ends with ("Import Completed....." when no row was listed). Exits 0 when the import ran
// and OUT was written.
//
// Nothing is written to OUT (an old OUT stays) when the import is refused: a FILE that
// cannot be read or names no device type (the review's message, exit 4), or holds no row
// after the type (the review offers no Import then; exit 4); a FILE of a type the program
// cannot create, or, with --into, a FILE of another device type than DOC (the program's
// message, exit 5). A DOC the program would refuse prints its message and exits 4; an OUT
// that cannot be written prints the document's message and exits 1.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/import_export.h"
#include "app/kiv_doc.h"
#include "core/host.h"
#include "core/stringx.h"
#include "platform/system.h"
#include "tests/models_registry/tools/tool_support.h"

namespace {

// The review's message for a file without the DEVICE keyword and a type.
constexpr unsigned kStrNoDeviceKeyword = 30918;
// The message after an import that wrote a value marked as a wizard value.
constexpr unsigned kStrWizardImported = 30916;

// A new offline document of the type, as Import to > New Device makes it; nullptr, after
// the program's message, when no device class here is of that type.
std::unique_ptr<CKivDoc> NewDocument(const std::string& typeName) {
  auto document = std::make_unique<CKivDoc>(false);
  if (document->CreateDevice(nullptr, typeName) == doc_res::kNoType) {
    Host().MessageBox(FormatText(Host().LoadString(doc_res::kStrCreateFailed), typeName),
                      mb::kOk | mb::kIconExclamation, doc_res::kStrCreateFailed);
    return nullptr;
  }
  document->SetModifiedFlag();
  return document;
}

}  // namespace

int main(int argc, char** argv) {
  const bool into = argc == 5 && std::strcmp(argv[1], "--into") == 0;
  if (argc != 3 && !into) {
    kivtool::PrintError("usage: kiv-import [--into DOC] FILE OUT\n");
    return kivtool::kExitUsage;
  }
  const std::string filePath = argv[into ? 3 : 1];
  const std::string outPath = argv[into ? 4 : 2];
  kivtool::DocumentToolProcess process(argc, argv);
  if (!process.Ready()) return kivtool::kExitFailed;

  // The review reads the file first: without the keyword and a type it offers no Import.
  std::string bytes;
  std::string typeName;
  std::vector<ReviewRow> rows;
  if (!ReadWholeFile(filePath, bytes) || !import_export::ReadReviewRows(bytes, typeName, rows)) {
    kivtool::Print("%s\n", Host().LoadString(kStrNoDeviceKeyword).c_str());
    return kivtool::kExitBadFile;
  }
  if (rows.empty()) {
    kivtool::Print("The file holds no rows: the review offers no Import\n");
    return kivtool::kExitBadFile;
  }
  std::unique_ptr<CKivDoc> document = into ? kivtool::OpenDocument(argv[2]) : NewDocument(typeName);
  if (!document) return into ? kivtool::kExitBadFile : kivtool::kExitOtherDevice;

  const import_export::DocumentImport imported = import_export::ImportIntoDocument(*document, bytes, !into);
  if (imported.refused) {
    kivtool::Print("%s\n", imported.refusal.c_str());
    return kivtool::kExitOtherDevice;
  }
  const import_export::ImportResult& result = imported.result;
  for (const import_export::NotImportedRow& row : result.notImported) {
    kivtool::Print("%s\n", import_export::ListText(row).c_str());
  }
  if (result.wizardValue) kivtool::Print("%s\n", Host().LoadString(kStrWizardImported).c_str());
  kivtool::Print("%s\n", import_export::CompletionText(result).c_str());
  return document->OnSaveDocument(outPath) ? 0 : kivtool::kExitFailed;
}
