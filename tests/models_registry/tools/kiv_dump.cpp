// kiv-dump FILE: reads a device document or template into its device class as File > Open
// does and prints what it holds: the type word, the device-type name and the device class,
// then one line per parameter in the document's record order:
//     id <TAB> display name <TAB> value text <TAB> choice <TAB> status word
// The value text is the one the cards show; the choice is "-" for a parameter that has
// none; the status word is hexadecimal. A file the program would refuse prints the
// program's message and exits non-zero.

#include <cstdio>
#include <string>

#include "app/kiv_doc.h"
#include "core/parameter.h"
#include "framework/archive/runtime_class.h"
#include "tests/models_registry/tools/tool_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    kivtool::PrintError("usage: kiv-dump FILE\n");
    return kivtool::kExitUsage;
  }
  kivtool::DocumentToolProcess process(argc, argv);
  if (!process.Ready()) return kivtool::kExitFailed;

  std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(argv[1]);
  if (!document) return kivtool::kExitBadFile;
  CDevObj& device = *document->Device();
  const uint16_t type = document->DeviceType();
  kivtool::Print("Type word: %u\n", static_cast<unsigned>(type + 20 * document->FileVersion()));
  kivtool::Print("Device type: %u %s\n", static_cast<unsigned>(type), kivtool::DeviceTypeName(type).c_str());
  kivtool::Print("Class: %s\n", device.GetRuntimeClass()->className);
  for (CParameter* parameter : device.Parameters()) {
    const uint16_t id = parameter->GetId();
    std::string name;
    device.GetParameterName(id, name);
    std::string text;
    parameter->GetValueText(text, 0);
    int16_t choice = 0;
    const std::string choiceText = parameter->GetChoice(choice, 0) == 0 ? std::to_string(choice) : "-";
    kivtool::Print("%u\t%s\t%s\t%s\t%04X\n", static_cast<unsigned>(id), name.c_str(), text.c_str(),
                choiceText.c_str(), static_cast<unsigned>(parameter->GetStatusRaw()));
  }
  return 0;
}
