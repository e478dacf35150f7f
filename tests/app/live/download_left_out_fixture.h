#pragma once
// A document downloaded from its window as a technician does, for the tests of what a download
// goes on without: the transmitter uploaded into the ONLINE window, saved as a device file, the
// file opened and changed, and Download answered Yes, with the change journal on. The fixture
// records the requests the transmitter received, reads its image, runs the download to its end
// message and uploads the transmitter again to read back what it holds. Time is the fake clock;
// message boxes are scripted, the communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/journal.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {

class DownloadLeftOutTest : public SimAppTest {
 public:
  // A request on the line: behind the box its command bytes from the command on; behind the
  // direct interface the Velmor frame's function, length and address.
  using Request = std::vector<uint8_t>;

 protected:
  // The transmitter's own configuration as a device file, opened; nullptr on failure.
  CKivDoc* SavedUpload() {
    CKivDoc* online = Upload();
    if (online == nullptr) return nullptr;
    Run(20);  // the ONLINE window's device takes its values from the upload
    const std::string path = folder.filePath("transmitter.kiv").toStdString();
    if (!online->OnSaveDocument(path) || !file_commands::OpenDocumentFile(*app, path)) {
      ADD_FAILURE() << "cannot save and open the upload" << Shown();
      return nullptr;
    }
    for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
      CKivDoc* document = device_window::DocumentOf(open);
      if (document != nullptr && !document->IsOnline()) return document;
    }
    return nullptr;
  }

  // The value of parameter id as the document's device shows it ("?????": none).
  static std::string ValueText(CKivDoc* document, uint16_t id) {
    std::string text;
    if (document->Device()->ReadParameterText(id, text, 0, CTabCard::kCallerTag) != 0) return "(unread)";
    return text;
  }
  // Writes the text into the document as a card does; the main timer's polls complete it.
  void Write(CKivDoc* document, uint16_t id, const std::string& value) {
    std::string text = value;
    ASSERT_EQ(document->Device()->WriteParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id << " " << value;
    CParameter* written = document->Device()->GetParameter(id);
    for (int i = 0; i < 40 && written->GetWriteState(0) == PARM_OP_RUNNING; ++i) Run(1);
    EXPECT_NE(written->GetWriteState(0), PARM_OP_RUNNING) << id << " " << value;
  }

  // The requests the transmitter received, from the recording's start.
  std::vector<Request> Requests() const {
    if (!velmor) return box.TransmitterRequests();
    std::vector<Request> frames;
    for (const auto& frame : velmor->Writes()) frames.push_back(frame);
    return frames;
  }
  void ClearRequests() {
    if (velmor) {
      velmor->ClearWrites();
    } else {
      box.ClearRecord();
    }
  }
  static bool Starts(const Request& request, const Request& head) {
    return request.size() >= head.size() && std::equal(head.begin(), head.end(), request.begin());
  }
  std::vector<uint8_t> ImageBytes() const {
    std::vector<uint8_t> bytes;
    for (unsigned n = 0; n < 512; ++n) bytes.push_back(image->Byte(n));
    return bytes;
  }
  // The tag the transmitter holds (image bytes 1 to 8), blanks cut.
  std::string TransmitterTag() const {
    std::string tag;
    for (unsigned i = 1; i <= 8; ++i) tag += static_cast<char>(image->Byte(i));
    return tag.substr(0, tag.find_last_not_of(' ') + 1);
  }

  // Download from the document's window, answered Yes, OK to the loop questions of the
  // analog box and to the end message; the dialog runs to its end, then `ended` runs (before
  // the ONLINE window's upload that follows). Its end code (-1: it never ended).
  int DownloadFromWindow(CKivDoc* document, const std::function<void()>& ended = {}) {
    script->messages.clear();
    int endCode = -1;
    script->steps.push_back([this, &endCode, &ended](QDialog& shown) {
      auto& dialog = dynamic_cast<CDownloadProgressDialog&>(shown);
      for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) DialogTick(dialog, tick);
      EXPECT_TRUE(dialog.Ended());
      endCode = dialog.EndCode();
      if (ended) ended();
    });
    // The ONLINE window's upload after the download.
    script->steps.push_back(DriveStep());
    script->answers = {mb::kIdYes, mb::kIdOk, mb::kIdOk, mb::kIdOk, mb::kIdOk};
    EXPECT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
    Run(10);
    return endCode;
  }

  // The journal's Download entries from entry `from` on: "action result | value".
  static std::vector<std::string> DownloadEntries(const CChangeJournal& journal, uint32_t from) {
    std::vector<std::string> entries;
    for (uint32_t i = from; i < journal.GetCount(); ++i) {
      const CCJournalEntry* entry = journal.GetEntry(i);
      if (entry->m_strAction != "Download") continue;
      entries.push_back(entry->m_strAction + " " + entry->m_strResult + " | " + entry->m_strValue);
    }
    return entries;
  }

  // The values of the document's device object the document holds: listed and known.
  static std::vector<uint16_t> HeldValues(CKivDoc* document) {
    std::vector<uint16_t> ids;
    for (CParameter* parameter : document->Device()->Parameters()) {
      if (parameter->IsListed() && parameter->GetStatusRaw() == PARM_VALID) ids.push_back(parameter->GetId());
    }
    return ids;
  }

  // The transmitter uploaded again into the ONLINE window; nullptr on failure.
  CKivDoc* UploadAgain() {
    CKivDoc* again = Upload();
    if (again != nullptr) Run(20);
    return again;
  }

  QTemporaryDir folder;
};

}  // namespace kivtest
