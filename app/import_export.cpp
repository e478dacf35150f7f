#include "app/import_export.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>

#include "app/app_messages.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/parameter.h"
#include "core/status_sink.h"
#include "core/stringx.h"
#include "framework/tab_stops.h"
#include "framework/text_codec.h"
#include "platform/system.h"

namespace {

constexpr unsigned kStrWizardImported = 30916;
constexpr unsigned kStrNotImportedPrompt = 30917;
constexpr unsigned kStrNoDeviceKeyword = 30918;
constexpr unsigned kStrImportTitle = 34576;
constexpr unsigned kStrImportedWithRows = 31163;
constexpr unsigned kStrOtherType = 31166;
constexpr unsigned kStrNotExportedLabel = 31178;
constexpr unsigned kStrEndsItsRow = 31182;
constexpr unsigned kStrCutByReader = 31304;
constexpr unsigned kStrNoText = 31183;
constexpr unsigned kStrImportedWithRowsNotInFile = 31184;
constexpr unsigned kStrImportedNotInFile = 31185;
constexpr unsigned kStrListedPrompt = 31186;
// The export's file dialog is one for saving (it names the file to be written), with the
// library's export title.
constexpr unsigned kStrExportTitle = 34577;
// The import review's answer when no document took the values: neither completed nor
// cancelled, so the command shows nothing after it.
constexpr int kNotImported = 2;
constexpr unsigned kStrExportFilter = 34578;
constexpr unsigned kStrImportFilter = 34579;
constexpr uint16_t kCallerTag = 3;
constexpr uint16_t kLastId = 704;
const char* const kKeyword = "DEVICE";

std::string Str(unsigned id) { return Host().LoadString(id); }

QMdiArea* Area() {
  CKivApp* app = CKivApp::Instance();
  return app && app->MainFrame() ? app->MainFrame()->MdiArea() : nullptr;
}

QWidget* MainWindow() {
  CKivApp* app = CKivApp::Instance();
  return app ? app->MainFrame() : nullptr;
}

void SetText(CTemplateDialog& dialog, int id, const std::string& text) {
  if (auto* label = dialog.Control<QLabel>(id)) label->setText(FromWindows1252(text));
}

// A path as the file system names it.
void SetPath(CTemplateDialog& dialog, int id, const std::string& path) {
  if (auto* label = dialog.Control<QLabel>(id)) label->setText(file_path::ToQString(path));
}

// An existing file this user may write, or a new name in a folder this user may write.
bool CanWriteFile(const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) return ::access(path.c_str(), W_OK) == 0;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void EnableButton(CTemplateDialog& dialog, int id, bool enable) {
  if (QWidget* button = dialog.Control(id)) button->setEnabled(enable);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tokens

CImportTokenReader::CImportTokenReader(std::string bytes) : bytes_(std::move(bytes)) {}

bool CImportTokenReader::IsTokenByte(unsigned char byte) { return byte != '\t' && byte != '\n' && byte != '\r'; }

bool CImportTokenReader::NextToken(std::string& token, bool& lineEnded) {
  token.clear();
  lineEnded = false;
  while (position_ < bytes_.size() && !IsTokenByte(static_cast<unsigned char>(bytes_[position_]))) ++position_;
  if (position_ >= bytes_.size()) return false;
  const size_t start = position_++;
  while (position_ < bytes_.size() && IsTokenByte(static_cast<unsigned char>(bytes_[position_]))) ++position_;
  token = bytes_.substr(start, position_ - start);
  // The separators after the token tell whether it ended its line.
  size_t next = position_;
  while (next < bytes_.size() && !IsTokenByte(static_cast<unsigned char>(bytes_[next]))) {
    if (bytes_[next] == '\n') lineEnded = true;
    ++next;
  }
  if (next >= bytes_.size()) lineEnded = true;
  return true;
}

// ---------------------------------------------------------------------------------------
// Export text, review rows and the import passes

namespace import_export {

std::string BuildExportText(CDevObj& device, const std::string& typeName, std::vector<NotImportedRow>* notExported) {
  // With the listed parameters go those the model exports although they are not listed (the
  // magnetic flow meters' units, the Velmor's sensor): a reader that does not know such a row
  // skips it.
  std::string text = std::string(kKeyword) + "\t" + typeName + "\r\n";
  const auto leaveOut = [&](const std::string& name, const std::string& value, unsigned reason) {
    if (notExported != nullptr) notExported->push_back({Str(kStrNotExportedLabel) + name, value, Str(reason)});
  };
  for (uint16_t id = 0; id <= kLastId; ++id) {
    std::string name;
    if (device.GetParameterName(id, name) != 0 || !device.IsExported(id)) continue;
    std::string value;
    const DeviceResult read = device.ReadParameterText(id, value, 0, kCallerTag);
    if (read != 0 || value.empty()) {
      // A value the document holds whose code has no text (a transmitter's choice this
      // program names no text for): no row can give it back.
      CParameter* parameter = device.GetParameter(id);
      uint16_t status = 0;
      if (parameter != nullptr && parameter->GetKind() == PARM_CHOICE && device.GetParameterStatus(id, status) == 0 &&
          (status & PARM_VALID) != 0) {
        leaveOut(name, {}, kStrNoText);
      }
      continue;
    }
    // A TAB, CR or LF would end the value in the file, and the rest would be read as
    // further names and values; a reader of the file also ends the file at a NUL or 0xFF
    // byte and splits its tokens at every other control byte: such a value is left out
    // whole. Windows-1252 letters and signs (0x80-0xFE) go out as they are.
    if (value.find_first_of("\t\r\n") != std::string::npos) {
      leaveOut(name, value, kStrEndsItsRow);
      continue;
    }
    if (std::any_of(value.begin(), value.end(), [](char c) {
          const auto byte = static_cast<unsigned char>(c);
          return byte < 0x20 || byte == 0xFF;
        })) {
      leaveOut(name, value, kStrCutByReader);
      continue;
    }
    text += name + "\t" + value + "\r\n";
  }
  return text;
}

bool ReadReviewRows(const std::string& bytes, std::string& typeName, std::vector<ReviewRow>& rows) {
  rows.clear();
  CImportTokenReader reader(bytes);
  std::string token;
  bool lineEnded = false;
  if (!reader.NextToken(token, lineEnded) || token != kKeyword) return false;
  if (!reader.NextToken(typeName, lineEnded)) return false;
  std::string name;
  while (reader.NextToken(name, lineEnded)) {
    std::string value;
    if (!lineEnded) reader.NextToken(value, lineEnded);
    rows.emplace_back(name, value);
  }
  return true;
}

std::string DocumentExportText(CKivDoc& document, std::vector<NotImportedRow>* notExported) {
  if (document.Device() == nullptr) return {};
  document.CommitAcceptedValues();
  return BuildExportText(*document.Device(), Str(document.DeviceType()), notExported);
}

bool WriteExportFile(const std::string& path, const std::string& text, std::string* error) {
  return !text.empty() && WriteFileAtomically(path, std::string_view(text).substr(0, text.size() - 1), error);
}

bool FileDeviceType(const std::string& bytes, std::string& typeName) {
  CImportTokenReader reader(bytes);
  std::string keyword;
  bool lineEnded = false;
  return reader.NextToken(keyword, lineEnded) && keyword == kKeyword && reader.NextToken(typeName, lineEnded);
}

DocumentImport ImportIntoDocument(CKivDoc& document, const std::string& bytes, bool newDocument) {
  DocumentImport imported;
  std::string type;
  if (!FileDeviceType(bytes, type)) {
    imported.refused = true;
    imported.refusal = Str(kStrNoDeviceKeyword);
    return imported;
  }
  // The rows of one type mean other things in another (an Arvo's range limits in a Tamrel
  // are degrees), and an import has no undo: a file goes only into a document of its type.
  const std::string documentType = Str(document.DeviceType());
  if (document.Device() == nullptr || (!newDocument && type != documentType)) {
    imported.refused = true;
    imported.refusal = FormatText(Str(kStrOtherType), type, documentType);
    return imported;
  }
  imported.result = ImportValues(*document.Device(), bytes, newDocument);
  document.SetModifiedFlag();
  return imported;
}

std::string CompletionText(const ImportResult& result) {
  if (result.notImported.empty()) return "Import Completed.....";
  const size_t fileRows = result.notImported.size() - static_cast<size_t>(result.notInFile);
  const std::string notInFile = std::to_string(result.notInFile);
  if (fileRows == 0) return FormatText(Str(kStrImportedNotInFile), notInFile);
  std::string text = Str(result.notInFile == 0 ? kStrImportedWithRows : kStrImportedWithRowsNotInFile);
  if (const size_t at = text.find("%3"); at != std::string::npos) text.replace(at, 2, notInFile);
  return FormatText(text, std::to_string(fileRows), std::to_string(result.rows));
}

}  // namespace import_export

// ---------------------------------------------------------------------------------------
// Review dialogs

CImportExportDlg::CImportExportDlg(uint32_t templateId, std::string path, QWidget* parent)
    : CGenericDialog(templateId, parent), path_(std::move(path)) {}

int CImportExportDlg::FillReviewList(int listId, const std::string& bytes) {
  auto* list = Control<QListWidget>(listId);
  if (list) {
    list->clear();
    tab_stops::Set(list, {150});
  }
  std::vector<ReviewRow> rows;
  std::string type;
  if (!import_export::ReadReviewRows(bytes, type, rows)) {
    Message(kStrNoDeviceKeyword, mb::kOk | mb::kIconError);
    return 0;
  }
  typeText_ = type;
  if (list) {
    for (const ReviewRow& row : rows) {
      list->addItem(FromWindows1252(import_export::Visible(row.first) + "\t" + import_export::Visible(row.second)));
    }
  }
  return static_cast<int>(rows.size());
}

std::vector<std::string> CImportExportDlg::ListRows(int listId) const {
  std::vector<std::string> rows;
  if (auto* list = Control<QListWidget>(listId)) {
    for (int i = 0; i < list->count(); ++i) rows.push_back(ToWindows1252(list->item(i)->text()));
  }
  return rows;
}

void CImportExportDlg::OnCancel() { EndDialog(kCancelled); }

CExportDlg::CExportDlg(std::string path, QWidget* parent) : CImportExportDlg(kTemplateId, std::move(path), parent) {}

bool CExportDlg::OnInitDialog() {
  CImportExportDlg::OnInitDialog();
  // Nothing touches the target before Export; Export is offered only when it can be written.
  const bool writable = CanWriteFile(path_);
  Host().BeginWaitCursor();
  std::vector<import_export::NotImportedRow> notExported;
  if (CKivDoc* document = device_window::FindDeviceDoc(Area())) {
    text_ = import_export::DocumentExportText(*document, &notExported);
  }
  Host().EndWaitCursor();
  SetPath(*this, kFileName, path_);
  const int rows = text_.empty() ? 0 : FillReviewList(kList, text_);
  // After the file's rows, each value the file cannot carry, with why.
  if (auto* list = Control<QListWidget>(kList); list != nullptr && rows > 0) {
    for (const import_export::NotImportedRow& row : notExported) {
      list->addItem(FromWindows1252(import_export::ListText(row)));
    }
  }
  SetText(*this, kDeviceType, typeText_);
  EnableButton(*this, kExport, rows > 0 && writable);
  return true;
}

void CExportDlg::OnButton(int ctrlId) {
  if (ctrlId == kExport) {
    OnExport();
  } else if (ctrlId == kHelp) {
    OnHelp();
  } else {
    CImportExportDlg::OnButton(ctrlId);
  }
}

void CExportDlg::OnExport() {
  if (text_.empty()) return;
  std::string error;
  if (!import_export::WriteExportFile(path_, text_, &error)) {
    Message(FromWindows1252(Str(doc_res::kStrSaveFailed) + "\n\n" + file_path::Text(path_ + ": " + error)),
            mb::kOk | mb::kIconExclamation, doc_res::kStrSaveFailed);
    return;
  }
  EndDialog(kCompleted);
}

CImportDlg::CImportDlg(std::string path, bool newDocument, QWidget* parent)
    : CImportExportDlg(kTemplateId, std::move(path), parent), newDocument_(newDocument) {}

bool CImportDlg::OnInitDialog() {
  CImportExportDlg::OnInitDialog();
  std::string bytes;
  ReadWholeFile(path_, bytes);
  Host().BeginWaitCursor();
  SetPath(*this, kFileName, path_);
  const int rows = FillReviewList(kList, bytes);
  SetText(*this, kDeviceType, typeText_);
  EnableButton(*this, kImport, rows > 0);
  Host().EndWaitCursor();
  return true;
}

void CImportDlg::OnButton(int ctrlId) {
  if (ctrlId == kImport) {
    OnImport();
  } else if (ctrlId == kHelp) {
    OnHelp();
  } else {
    CImportExportDlg::OnButton(ctrlId);
  }
}

void CImportDlg::OnImport() {
  Host().BeginWaitCursor();
  std::string bytes;
  ReadWholeFile(path_, bytes);
  CKivDoc* target = nullptr;
  if (newDocument_) {
    std::string type;
    if (!import_export::FileDeviceType(bytes, type)) {
      Host().EndWaitCursor();
      EndDialog(kCompleted);
      return;
    }
    target = device_window::CreateDocument(Area(), type, false);
  } else {
    target = device_window::FindDeviceDoc(Area());
  }
  if (target == nullptr || target->Device() == nullptr) {
    // No document took the values (a type the program does not know has been reported
    // already): nothing was imported, so the command reports no completion.
    Host().EndWaitCursor();
    EndDialog(kNotImported);
    return;
  }
  const import_export::DocumentImport imported = import_export::ImportIntoDocument(*target, bytes, newDocument_);
  Host().EndWaitCursor();
  if (imported.refused) {
    Message(FromWindows1252(imported.refusal), mb::kOk | mb::kIconExclamation, kStrOtherType);
    EndDialog(kNotImported);
    return;
  }
  const import_export::ImportResult& result = imported.result;
  imported_ = true;
  completion_ = import_export::CompletionText(result);
  if (!result.notImported.empty()) {
    if (auto* list = Control<QListWidget>(kList)) {
      list->clear();
      for (const import_export::NotImportedRow& row : result.notImported) {
        list->addItem(FromWindows1252(import_export::ListText(row)));
      }
    }
    // Rows that went in, or that the file does not have, are not "not imported".
    const bool onlyNotImported = result.importedOtherwise == 0 && result.notInFile == 0;
    SetText(*this, kPrompt, Str(onlyNotImported ? kStrNotImportedPrompt : kStrListedPrompt));
    EnableButton(*this, kImport, false);
  }
  if (result.wizardValue) Message(kStrWizardImported, mb::kOk | mb::kIconExclamation);
  if (result.notImported.empty()) EndDialog(kCompleted);
}

// After an import that listed rows, the document holds the rest of the file: leaving the
// review does not cancel that.
void CImportDlg::OnCancel() { EndDialog(imported_ ? kCompletedWithRows : kCancelled); }

// ---------------------------------------------------------------------------------------
// Commands

void CExportCommand::RunExport() {
  // A dialog for saving: the target is chosen here and written only by the review
  // dialog's Export.
  file_dialog::Options options;
  options.save = true;
  options.title = FromWindows1252(Str(kStrExportTitle));
  options.filter = Str(kStrExportFilter);
  options.folder = SharedDocumentsRoot() + "/Corvane/Kivora";
  const file_dialog::Result chosen = file_dialog::Run(MainWindow(), options);
  if (!chosen.shown) {
    ReportNoMemory(Host());
    return;
  }
  if (!chosen.ok) return;
  std::string path = chosen.path;
  if (FileNameOf(path).find('.') == std::string::npos) path += ".txt";
  if (!IsProcessElevated() && IsProtectedLocation(path)) {
    Host().MessageBox(Str(doc_res::kStrNoPermission), mb::kOk | mb::kIconExclamation, doc_res::kStrNoPermission);
    return;
  }
  CExportDlg dialog(path, MainWindow());
  const int answer = dialog.DoModal();
  if (answer == CImportExportDlg::kCompleted) {
    Host().MessageBox("Export Completed.....", mb::kOk | mb::kIconExclamation, 0);
  } else if (answer == CImportExportDlg::kCancelled) {
    Host().MessageBox("Export Canceled. ....", mb::kOk | mb::kIconExclamation, 0);
  }
}

void CImportCommand::RunImport(bool newDocument) {
  file_dialog::Options options;
  options.title = FromWindows1252(Str(kStrImportTitle));
  options.filter = Str(kStrImportFilter);
  options.mustExist = true;
  const file_dialog::Result chosen = file_dialog::Run(MainWindow(), options);
  if (!chosen.shown) {
    ReportNoMemory(Host());
    return;
  }
  if (!chosen.ok) return;
  CImportDlg dialog(chosen.path, newDocument, MainWindow());
  const int answer = dialog.DoModal();
  if (answer == CImportDlg::kCompletedWithRows) {
    Host().MessageBox(dialog.CompletionText(), mb::kOk | mb::kIconExclamation, 0);
  } else if (answer == CImportExportDlg::kCompleted) {
    Host().MessageBox("Import Completed.....", mb::kOk | mb::kIconExclamation, 0);
  } else if (answer == CImportExportDlg::kCancelled) {
    Host().MessageBox("Import Canceled. ....", mb::kOk | mb::kIconExclamation, 0);
  }
}
