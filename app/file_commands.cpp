#include "app/file_commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <exception>
#include <filesystem>

#include "app/app_messages.h"
#include "app/compare.h"
#include "app/file_paths.h"
#include "framework/generic_dialog.h"
#include "app/import_export.h"
#include "app/journal_view.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "app/template_chooser.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "framework/text_codec.h"
#include "platform/system.h"

namespace {

constexpr unsigned kStrOpenFilter = 30;
constexpr unsigned kStrDeleteFilter = 22;
constexpr unsigned kStrDeleteTitle = 23;
constexpr unsigned kStrConfirmDelete = 24;
constexpr unsigned kStrDeleteFailed = 25;
constexpr unsigned kStrOpenTitle = 61440;
constexpr unsigned kStrChooserCaption = 30960;
constexpr unsigned kStrMakerPage = 30963;
constexpr unsigned kStrUserPage = 30964;
constexpr unsigned kStrGenericPage = 30967;
constexpr unsigned kStrMakerPattern = 30961;
constexpr unsigned kStrUserPattern = 30962;
constexpr unsigned kStrGenericPattern = 30968;

std::string String(unsigned id) { return Host().LoadString(id); }

QMdiArea* Area(CKivApp& app) { return app.MainFrame() ? app.MainFrame()->MdiArea() : nullptr; }

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
        std::tolower(static_cast<unsigned char>(end[i]))) {
      return false;
    }
  }
  return true;
}

struct ChoiceTarget {
  bool set = false;
  uint16_t parameterId = 0;
  CDevObj* device = nullptr;
  CChoiceCard* card = nullptr;
  CTemplateDialog* dialog = nullptr;
};

ChoiceTarget& Choice() {
  static ChoiceTarget target;
  return target;
}

// The window whose document was read from (or last saved to) that file; nullptr.
QMdiSubWindow* WindowShowing(QMdiArea* area, const std::string& path) {
  if (area == nullptr) return nullptr;
  for (QMdiSubWindow* frame : area->subWindowList()) {
    std::string shown;
    if (const CKivDoc* document = device_window::DocumentOf(frame)) {
      shown = document->GetPathName();
    } else if (const CKivViewChangeJournal* journal = journal_window::ViewOf(frame)) {
      shown = journal->GetDocument()->GetPathName();
    } else if (const CKivViewCompare* compare = compare_window::ViewOf(frame)) {
      shown = compare->GetDocument()->GetPathName();
    }
    if (!shown.empty() && file_path::SameFile(shown, path)) return frame;
  }
  return nullptr;
}

// The Open dialog for one existing file, with that title and filter.
file_dialog::Result ChooseExistingFile(CKivApp& app, unsigned titleId, unsigned filterId) {
  file_dialog::Options options;
  options.title = FromWindows1252(String(titleId));
  options.filter = String(filterId);
  options.mustExist = true;
  return file_dialog::Run(app.MainFrame(), options);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// File dialogs

namespace file_dialog {

QStringList NameFilters(const std::string& filter) {
  QStringList filters;
  const QStringList parts = FromWindows1252(filter).split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString text = parts[i].trimmed();
    const QString pattern = parts[i + 1].trimmed();
    if (text.isEmpty()) break;
    // Qt takes the patterns from the last parentheses of a filter.
    QString description = text;
    const int open = description.lastIndexOf(QLatin1Char('('));
    if (open > 0) description = description.left(open).trimmed();
    filters << QStringLiteral("%1 (%2)").arg(description, pattern);
  }
  return filters;
}

Result Run(QWidget* parent, const Options& options) {
  Result result;
  QFileDialog dialog(parent, options.title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(options.save ? QFileDialog::AnyFile
                                  : (options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  const QStringList filters = NameFilters(options.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!options.folder.empty()) dialog.setDirectory(file_path::ToQString(options.folder));
  if (!options.proposedName.isEmpty()) dialog.selectFile(options.proposedName);
  const int code = kiv::MessageService::RunModal(dialog);
  if (code == kiv::MessageService::kNotShown) {
    result.shown = false;
    return result;
  }
  if (code != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
  result.ok = true;
  result.path = file_path::FromQString(dialog.selectedFiles().front());
  const int index = filters.indexOf(dialog.selectedNameFilter());
  result.filterIndex = index >= 0 ? index + 1 : 1;
  return result;
}

}  // namespace file_dialog

// ---------------------------------------------------------------------------------------
// Commands

namespace file_commands {

bool OnCommand(CKivApp& app, uint32_t command) {
  if (command >= kCmdFirstChoice && command <= kCmdLastChoice) {
    OnChoice(static_cast<int>(command - kCmdFirstChoice));
    return true;
  }
  switch (command) {
    case kCmdNew: OnFileNew(app); return true;
    case kCmdOpen: OnFileOpen(app); return true;
    case kCmdDelete: OnFileDelete(app); return true;
    case kCmdChangeJournal: OnChangeJournal(app); return true;
    case kCmdDebuggingAid: return true;
    case kCmdExport:
      if (IsCommandEnabled(app, command)) OnExport(app);
      return true;
    case kCmdImportNew: RunImport(app, true); return true;
    case kCmdImportExisting:
      if (IsCommandEnabled(app, command)) RunImport(app, false);
      return true;
    default: break;
  }
  // The commands of the active window: a device window's view, then its document; a
  // journal or compare window's view (Print and Print Preview reach every kind).
  QMdiSubWindow* active = Area(app) ? Area(app)->activeSubWindow() : nullptr;
  CKivView* view = device_window::ViewOf(active);
  if (view == nullptr) {
    if (CKivViewChangeJournal* journal = journal_window::ViewOf(active)) return journal->OnCommand(command);
    if (CKivViewCompare* compare = compare_window::ViewOf(active)) return compare->OnCommand(command);
    return false;
  }
  if (view->OnCommand(command)) return true;
  return view->GetDocument() != nullptr && view->GetDocument()->OnCommand(command);
}

bool IsCommandEnabled(CKivApp& app, uint32_t command) {
  switch (command) {
    case kCmdExport:
    case kCmdImportExisting: return device_window::FindDeviceDoc(Area(app)) != nullptr;
    default: break;
  }
  QMdiSubWindow* active = Area(app) ? Area(app)->activeSubWindow() : nullptr;
  CKivView* view = device_window::ViewOf(active);
  if (view == nullptr) {
    // The print commands of a journal or compare window are its view's.
    if (command == CKivView::kCmdPrint || command == CKivView::kCmdPrintPreview) {
      if (CKivViewChangeJournal* journal = journal_window::ViewOf(active)) return journal->IsCommandEnabled(command);
      if (CKivViewCompare* compare = compare_window::ViewOf(active)) return compare->IsCommandEnabled(command);
    }
    return true;
  }
  if (command == CKivView::kCmdDownload || command == CKivView::kCmdPvMonitor) return view->IsCommandEnabled(command);
  if (command == CKivView::kCmdWriteNvm) {
    // The view's rule takes precedence over the document's.
    return view->IsCommandEnabled(command);
  }
  return view->GetDocument() == nullptr || view->GetDocument()->IsCommandEnabled(command);
}

void OnFileNew(CKivApp& app) {
  CAddTemplateSheet sheet(kStrChooserCaption, app.MainFrame());
  sheet.AddPage(new CAddDevicePage(kStrMakerPage, JoinPath(app.settings.defaultTemplate, String(kStrMakerPattern))));
  sheet.AddPage(new CAddDevicePage(kStrUserPage, JoinPath(app.settings.userTemplate, String(kStrUserPattern))));
  sheet.AddPage(
      new CAddDevicePage(kStrGenericPage, JoinPath(app.settings.genericTemplate, String(kStrGenericPattern))));
  if (sheet.DoModal() != dlg::kIdOk) return;
  auto document = std::make_unique<CKivDoc>(false);
  std::string reason;
  if (!document->OnOpenDocument(sheet.SelectedPath())) return;
  // The copy of the template stays untitled, so that the first Save asks for a name.
  document->SetPathName(std::string());
  document->SetTitle(std::string());
  CKivDoc* doc = document.get();
  if (device_window::Open(Area(app), std::move(document)) == nullptr) return;
  doc->SetModifiedFlag();
  doc->UpdateAllViews(nullptr, doc_res::kHintOnlineCreated);
}

bool OpenDocumentFile(CKivApp& app, const std::string& path) {
  bool opened = false;
  // A second document of the same file would be edited apart from the first, and each
  // Save would overwrite the other's changes.
  if (QMdiSubWindow* shown = WindowShowing(Area(app), path)) {
    app.MainFrame()->BringChildToTop(shown);
    opened = true;
  } else if (EndsWithNoCase(path, ".jrl")) {
    opened = journal_window::OpenFile(Area(app), path) != nullptr;
  } else if (EndsWithNoCase(path, ".cmp")) {
    opened = compare_window::OpenFile(Area(app), path) != nullptr;
  } else {
    opened = device_window::OpenFile(Area(app), path) != nullptr;
  }
  if (opened) app.AddToRecentFileList(path);
  return opened;
}

void OnFileOpen(CKivApp& app) {
  const file_dialog::Result chosen = ChooseExistingFile(app, kStrOpenTitle, kStrOpenFilter);
  if (!chosen.shown) {
    ReportNoMemory(Host());
    return;
  }
  if (!chosen.ok) return;

  // Every online document is first saved to a temporary file (which clears its
  // modified mark); the file is removed once the chosen file is open.
  std::vector<std::string> temporary;
  for (CKivDoc* document : device_window::Documents(Area(app))) {
    if (!document->IsOnline()) continue;
    std::string folder = app.SharedDocumentsRootPath().empty() ? SharedDocumentsRoot() : app.SharedDocumentsRootPath();
    if (IsProtectedLocation(folder + "/x")) folder = std::filesystem::temp_directory_path().string();
    std::string pattern = folder + "/KIVXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) continue;
    ::close(fd);
    temporary.push_back(pattern);
    document->OnSaveDocument(pattern);
  }
  OpenDocumentFile(app, chosen.path);
  for (const std::string& path : temporary) ::unlink(path.c_str());
}

void OnFileDelete(CKivApp& app) {
  const file_dialog::Result chosen = ChooseExistingFile(app, kStrDeleteTitle, kStrDeleteFilter);
  if (!chosen.ok) return;
  const std::string name = file_path::Text(FileNameOf(chosen.path));
  if (Host().MessageBox(FormatText(String(kStrConfirmDelete), name), mb::kYesNo | mb::kIconQuestion,
                        kStrConfirmDelete) != mb::kIdYes) {
    return;
  }
  if (::unlink(chosen.path.c_str()) != 0) {
    Host().MessageBox(FormatText(String(kStrDeleteFailed), name), mb::kOk | mb::kIconInformation, 0);
  }
}

void OnChangeJournal(CKivApp& app) {
  if (QMdiSubWindow* frame = app.FindLiveJournalFrame()) {
    app.MainFrame()->BringChildToTop(frame);
  } else {
    journal_window::OpenNew(Area(app), true);
  }
}

void OnExport(CKivApp& app) {
  (void)app;
  auto command = std::make_unique<CExportCommand>();
  command->RunExport();
}

void RunImport(CKivApp& app, bool newDocument) {
  (void)app;
  auto command = std::make_unique<CImportCommand>();
  command->RunImport(newDocument);
}

// ---------------------------------------------------------------------------------------
// The choice popup

void SetChoiceTarget(uint16_t parameterId, CDevObj* device, CChoiceCard* card, CTemplateDialog* dialog) {
  Choice() = ChoiceTarget{true, parameterId, device, card, dialog};
}

void ClearChoiceTarget() { Choice() = ChoiceTarget{}; }

bool HasChoiceTarget() { return Choice().set; }

void OnChoice(int index) {
  ChoiceTarget& target = Choice();
  if (target.device == nullptr) return;
  std::vector<std::string> texts;
  if (target.device->GetParameterChoiceTexts(target.parameterId, texts) == CDevObj::kNoSuchParameter) return;
  if (index < 0 || static_cast<size_t>(index) >= texts.size()) return;
  if (target.device->WriteParameterText(target.parameterId, texts[static_cast<size_t>(index)], 0,
                                        CKivView::kTagView) != 0) {
    return;
  }
  try {
    target.device->WaitForParameter(target.parameterId);
    if (target.card != nullptr) {
      target.card->SetSuppressChanges(true);
      target.card->ReadAll();
      target.card->UpdateAllControls();
    } else if (target.dialog != nullptr) {
      target.dialog->UpdateData(false);
    }
  } catch (const CExceptionBase& exception) {
    exception.ReportError();
  } catch (const std::exception& exception) {
    Host().MessageBox(exception.what(), mb::kOk | mb::kIconExclamation, 0);
  }
  ClearChoiceTarget();
}

}  // namespace file_commands
