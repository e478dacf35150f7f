#pragma once
// The application's file commands that belong to no one document: New from a template,
// Open, Delete, the Change Journal window, Export and the two Imports, the choice popup of
// the cards and dialogs, and the empty debugging command. Also the document commands of
// the active device window (Save, Save As, Summary Info, Compare, Download, Write NVM, PV
// Monitor), which the application passes on.
//
// The file dialogs run through kiv::MessageService, so that tests can answer them.

#include <QString>
#include <cstdint>
#include <string>

#include "cards/card_host.h"

class CDevObj;
class CKivApp;
class CTemplateDialog;
class QWidget;

// The framework's file dialog with a filter of the Language library ("text|pattern|...||").
namespace file_dialog {
struct Result {
  bool ok = false;
  bool shown = true;    // false: the dialog could not be shown
  std::string path;     // the chosen file (the file system's bytes)
  int filterIndex = 1;  // 1-based index of the chosen filter
};
struct Options {
  bool save = false;         // save mode (else open)
  bool mustExist = false;    // the file must exist (open mode)
  QString title;
  std::string filter;        // the filter text of the Language library
  std::string folder;        // initial folder (the file system's bytes); empty: the current one
  QString proposedName;      // the name proposed
};
Result Run(QWidget* parent, const Options& options);
// The filter text as Qt name filters.
QStringList NameFilters(const std::string& filter);
}  // namespace file_dialog

namespace file_commands {
constexpr uint32_t kCmdNew = 57600;
constexpr uint32_t kCmdOpen = 57601;
constexpr uint32_t kCmdDelete = 32788;
constexpr uint32_t kCmdDebuggingAid = 32794;
constexpr uint32_t kCmdChangeJournal = 32806;
constexpr uint32_t kCmdExport = 32815;
constexpr uint32_t kCmdImportNew = 32816;
constexpr uint32_t kCmdImportExisting = 32817;
constexpr uint32_t kCmdFirstChoice = 32843;
constexpr uint32_t kCmdLastChoice = 32902;

// Runs a file or document command; false when it is none of them.
bool OnCommand(CKivApp& app, uint32_t command);
bool IsCommandEnabled(CKivApp& app, uint32_t command);

void OnFileNew(CKivApp& app);
void OnFileOpen(CKivApp& app);
void OnFileDelete(CKivApp& app);
void OnChangeJournal(CKivApp& app);
void OnExport(CKivApp& app);
void RunImport(CKivApp& app, bool newDocument);
// Opens a file by its extension: journals (.jrl) in a journal window, compare results
// (.cmp) in a compare window, anything else as a device document. A file that a window
// shows already is not read again: that window comes to the front. The file enters the
// recent-file list. False when it could not be opened.
bool OpenDocumentFile(CKivApp& app, const std::string& path);

// The choice popup: what a card or dialog stores before it shows menu 365.
void SetChoiceTarget(uint16_t parameterId, CDevObj* device, CChoiceCard* card, CTemplateDialog* dialog);
void ClearChoiceTarget();
bool HasChoiceTarget();
// The popup item index (command 32843 + index) was chosen.
void OnChoice(int index);
}  // namespace file_commands
