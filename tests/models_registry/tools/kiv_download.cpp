// kiv-download [--yes | --no-check] PORT FILE: downloads a device document (.kiv or a template) into
// the connected device as the Download command does with "Confirm device before download"
// on: reads FILE into its device class, uploads the connected device and reads its
// Transmitter Type, checks that it is the document's device, copies the document's values
// into a fresh device object of that type and runs its download sequence (Download, 93).
// The model's own sequence writes to non-volatile memory where it does so; the command adds
// no write of its own. Prints each step's result code and the final one, the download's with
// the message the program shows: its failure's, with what a download cut off left in the
// transmitter (the values it took, those sent without an answer, those not sent), or, for a
// download that did not get every value of
// the document into the transmitter, which values and why (the document holds none for them,
// the transmitter's settings do not use them, no request carries them and the transmitter's
// own differ, the program keeps them; sent but not used there; writes the transmitter did not
// answer, so that it may not hold those values or, without an answer to the store, the
// configuration may not survive a power loss). Progress of the long steps goes to standard
// error. Exits 0 only on success.
//
// Where the document would set the device to other hardware than it reports (its sensor, a
// magnetic flow meter's detector tube, the communication mode or message length of its
// loop), the program asks first; the tool prints that question and answers it with --yes
// only: without it nothing is sent and the tool exits with kivtool::kExitDeclined. A device
// refused for another sensor or range limit: the tool prints the program's message, the
// value with both sides and the way on.
//
// With --no-check the tool downloads as the program does with "Confirm device before
// download" off: no upload and no question; the document's values go into a device object
// of the document's type, whose download reads before its first write what it must know of
// the connected device (its range limits, the values it sends as the device holds them) and
// refuses a device the check would refuse, as the program does.

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "app/kiv_doc.h"
#include "tests/models_registry/tools/tool_support.h"

int main(int argc, char** argv) {
  const std::string option = argc == 4 ? argv[1] : std::string();
  const bool yes = option == "--yes";
  const bool unchecked = option == "--no-check";
  if (argc != 3 && !yes && !unchecked) {
    kivtool::PrintError("usage: kiv-download [--yes | --no-check] PORT FILE\n");
    return kivtool::kExitUsage;
  }
  const std::string port = argv[argc - 2];
  const std::string file = argv[argc - 1];
  QCoreApplication qt(argc, argv);
  kivtool::ToolHost host(port);
  ScopedHost scopedHost(host);
  if (!kivtool::RegisterDevices()) return kivtool::kExitFailed;

  std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(file);
  if (!document) return kivtool::kExitBadFile;
  kivtool::Print("Document: %s\n", kivtool::DeviceTypeName(document->DeviceType()).c_str());

  std::unique_ptr<CCommObj> link = kivtool::OpenLink(port);
  if (!link) return kivtool::kExitNoInterface;
  kivtool::NoticeSink sink;
  if (unchecked) return kivtool::DownloadUnchecked(*link, *document->Device(), document->DeviceType(), sink);
  return kivtool::CheckAndDownload(*link, *document->Device(), yes, sink);
}
