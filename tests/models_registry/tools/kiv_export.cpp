// kiv-export DOC FILE: reads the device document or template DOC as File > Open does and
// writes its export to FILE, the same bytes File > Export writes: "DEVICE", TAB, the device
// type name, then one line per exported parameter (name, TAB, value text), in the file
// replaced in one step. Prints the values the file cannot carry as the export review lists
// them ("Not Exported ->", the name, TAB, the value and the reason in brackets), then
// "Export Completed....." and exits 0. A DOC the program would
// refuse prints the program's message and exits 4; a FILE that cannot be written prints
// the export's message with the reason and exits 1 (an old FILE is kept then).

#include <memory>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "app/import_export.h"
#include "app/kiv_doc.h"
#include "core/host.h"
#include "tests/models_registry/tools/tool_support.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    kivtool::PrintError("usage: kiv-export DOC FILE\n");
    return kivtool::kExitUsage;
  }
  kivtool::DocumentToolProcess process(argc, argv);
  if (!process.Ready()) return kivtool::kExitFailed;

  std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(argv[1]);
  if (!document) return kivtool::kExitBadFile;
  const std::string path = argv[2];
  std::string error;
  std::vector<import_export::NotImportedRow> notExported;
  const std::string text = import_export::DocumentExportText(*document, &notExported);
  if (!import_export::WriteExportFile(path, text, &error)) {
    // The export review's message.
    kivtool::Print("%s\n\n%s\n", Host().LoadString(doc_res::kStrSaveFailed).c_str(),
                   file_path::Text(path + ": " + error).c_str());
    return kivtool::kExitFailed;
  }
  // The export review's rows of the values the file cannot carry.
  for (const import_export::NotImportedRow& row : notExported) {
    kivtool::Print("%s\n", import_export::ListText(row).c_str());
  }
  kivtool::Print("Export Completed.....\n");
  return 0;
}
