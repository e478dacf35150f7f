// kiv-write PORT ID VALUE: uploads the connected device as the Upload command does, builds
// the online device object of its type and writes one parameter by id with the value as
// text, the way a card writes an edit field. Prints each step's result code and exits 0
// only when the write succeeded.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/models_registry/tools/tool_support.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long id = argc == 4 ? std::strtoul(argv[2], &end, 10) : 0;
  if (argc != 4 || end == argv[2] || *end != '\0' || id > 704) {
    kivtool::PrintError("usage: kiv-write PORT ID VALUE   (ID a parameter number 0-704)\n");
    return kivtool::kExitUsage;
  }
  QCoreApplication qt(argc, argv);
  kivtool::ToolHost host(argv[1]);
  ScopedHost scopedHost(host);
  if (!kivtool::RegisterDevices()) return kivtool::kExitFailed;

  std::unique_ptr<CCommObj> link = kivtool::OpenLink(argv[1]);
  if (!link) return kivtool::kExitNoInterface;
  return kivtool::WriteParameter(*link, static_cast<uint16_t>(id), argv[3]);
}
