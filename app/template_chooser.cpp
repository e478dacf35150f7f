#include "app/template_chooser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/file_paths.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "core/host.h"
#include "framework/tab_stops.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrSelectTemplate = 30965;
constexpr unsigned kStrFirstFilter = 30952;  // "All Devices", then the families until "NULL"
constexpr unsigned kStrGenericFilter = 30974;

std::string Str(unsigned id) { return Host().LoadString(id); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A file-name pattern of the form "*.EXT" or "*.*", matched without regard to case.
bool Matches(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (pattern.size() > 1 && pattern[0] == '*') {
    const std::string end = Lower(pattern.substr(1));
    const std::string lowered = Lower(name);
    return lowered.size() >= end.size() && lowered.compare(lowered.size() - end.size(), end.size(), end) == 0;
  }
  return Lower(name) == Lower(pattern);
}

bool IsPressureType(const std::string& type) {
  return type == "Corvane Pressure Transmitter" || type == "Brevalt Pressure Transmitter" || type == "Arvo";
}

// Paths of the files open in device documents of the program.
std::vector<std::string> OpenDocumentPaths() {
  std::vector<std::string> paths;
  CKivApp* app = CKivApp::Instance();
  QMdiArea* area = app && app->MainFrame() ? app->MainFrame()->MdiArea() : nullptr;
  for (CKivDoc* document : device_window::Documents(area)) {
    if (!document->GetPathName().empty()) paths.push_back(Lower(document->GetPathName()));
  }
  return paths;
}

}  // namespace

CAddDevicePage::CAddDevicePage(uint32_t captionId, std::string fileSpec, QWidget* parent)
    : CPropertyPage(kTemplateId, parent), captionId_(captionId), fileSpec_(std::move(fileSpec)) {
  setWindowTitle(FromWindows1252(Str(captionId)));
}

std::string CAddDevicePage::Folder() const {
  const size_t slash = fileSpec_.rfind('/');
  return slash == std::string::npos ? std::string() : fileSpec_.substr(0, slash + 1);
}

void CAddDevicePage::FillFileList() {
  files_.clear();
  descriptions_.clear();
  const std::string folder = Folder();
  const std::string pattern = fileSpec_.substr(folder.size());
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    std::error_code statError;
    if (!entry.is_regular_file(statError)) continue;
    const std::string name = entry.path().filename().string();
    if (Matches(name, pattern)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });

  Host().BeginWaitCursor();
  const std::vector<std::string> open = OpenDocumentPaths();
  CKivDoc reader(false);
  for (const std::string& name : names) {
    const std::string path = folder + name;
    // A template open in a window is not offered, nor a read-only file.
    if (std::find(open.begin(), open.end(), Lower(path)) != open.end()) continue;
    // Read-only means the file's own write bits are off, whoever runs the program.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) continue;
    if (::access(path.c_str(), R_OK | W_OK) != 0) continue;
    if (reader.LoadFile(path) && reader.DeviceType() >= doc_res::kFirstType &&
        reader.DeviceType() <= doc_res::kLastType) {
      files_.push_back(name);
      descriptions_.push_back(Str(reader.DeviceType()) + "\t" + reader.GetSummaryText());
    }
    reader.DeleteContents();
  }
  Host().EndWaitCursor();
}

bool CAddDevicePage::Offered(size_t index, const std::string& filter) const {
  if (index >= files_.size()) return false;
  const std::string& description = descriptions_[index];
  const std::string type = description.substr(0, description.find('\t'));
  if (filter.empty() || type == filter) return true;
  return IsPressureType(filter) && IsPressureType(type);
}

QString CAddDevicePage::RowText(size_t index) const {
  // The file name as the file system names it, the type and summary as the document's
  // Windows-1252 text.
  return file_path::ToQString(files_[index]) + QLatin1Char('\t') + FromWindows1252(descriptions_[index]);
}

void CAddDevicePage::ApplyFilter(const std::string& filter) {
  auto* list = Control<QListWidget>(kList);
  if (list == nullptr) return;
  list->clear();
  // The rows keep the file list's order: by name without regard to case. Each row knows
  // its file, so the choice names the file itself and not a text made from the row.
  for (size_t i = 0; i < files_.size(); ++i) {
    if (!Offered(i, filter)) continue;
    auto* item = new QListWidgetItem(RowText(i), list);
    item->setData(kFileRole, static_cast<qulonglong>(i));
  }
  if (list->count() > 0) list->setCurrentRow(0);
  OnPageRefresh();
}

std::vector<std::string> CAddDevicePage::VisibleRows() const {
  std::vector<std::string> rows;
  if (auto* list = Control<QListWidget>(kList)) {
    for (int i = 0; i < list->count(); ++i) rows.push_back(ToWindows1252(list->item(i)->text()));
  }
  return rows;
}

std::string CAddDevicePage::CurrentFilter() const {
  auto* combo = Control<QComboBox>(kFilter);
  if (combo == nullptr || combo->currentIndex() <= 0) {
    // The generic page's single entry is a real filter.
    if (combo != nullptr && genericPage_ && combo->currentIndex() == 0) return ToWindows1252(combo->currentText());
    return std::string();
  }
  return ToWindows1252(combo->currentText());
}

std::optional<size_t> CAddDevicePage::SelectedFile() const {
  auto* list = Control<QListWidget>(kList);
  QListWidgetItem* item = list ? list->currentItem() : nullptr;
  if (item == nullptr) return std::nullopt;
  const size_t index = item->data(kFileRole).toULongLong();
  return index < files_.size() ? std::optional<size_t>(index) : std::nullopt;
}

void CAddDevicePage::OnPageRefresh() {
  const std::optional<size_t> selected = SelectedFile();
  std::string description = " ";
  if (selected) {
    const std::string& row = descriptions_[*selected];
    const size_t tab = row.find('\t');
    if (tab != std::string::npos) description = row.substr(tab + 1);
  }
  if (auto* label = Control<QLabel>(kDescription)) label->setText(FromWindows1252(description));
  if (auto* edit = Control<QLineEdit>(kFileName)) {
    const QSignalBlocker block(edit);
    edit->setText(selected ? file_path::ToQString(files_[*selected]) : QString());
  }
}

void CAddDevicePage::OnFileNameTyped(const QString& text) {
  auto* list = Control<QListWidget>(kList);
  if (list == nullptr || text.isEmpty()) return;
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().startsWith(text)) {
      const QSignalBlocker block(list);
      list->setCurrentRow(i);
      if (auto* label = Control<QLabel>(kDescription)) {
        const QStringList parts = list->item(i)->text().split(QLatin1Char('\t'));
        label->setText(parts.size() > 2 ? parts.mid(2).join(QLatin1Char('\t')) : QStringLiteral(" "));
      }
      return;
    }
  }
}

std::string CAddDevicePage::TakeSelectedPath() {
  const std::optional<size_t> selected = SelectedFile();
  return selected ? Folder() + files_[*selected] : std::string();
}

bool CAddDevicePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Rows are file name, type name and description.
  tab_stops::Set(Control<QListWidget>(kList), {50, 100});
  if (auto* combo = Control<QComboBox>(kFilter)) {
    const QSignalBlocker block(combo);
    combo->clear();
    if (genericPage_) {
      combo->addItem(FromWindows1252(Str(kStrGenericFilter)));
    } else {
      for (unsigned id = kStrFirstFilter; id < kStrFirstFilter + 32; ++id) {
        const std::string text = Str(id);
        if (text == "NULL" || text.empty()) break;
        combo->addItem(FromWindows1252(text));
      }
    }
    combo->setCurrentIndex(0);
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      ApplyFilter(CurrentFilter());
      QMetaObject::invokeMethod(this, [this] { OnPageRefresh(); }, Qt::QueuedConnection);
    });
  }
  if (auto* list = Control<QListWidget>(kList)) {
    connect(list, &QListWidget::currentRowChanged, this,
            [this] { QMetaObject::invokeMethod(this, [this] { OnPageRefresh(); }, Qt::QueuedConnection); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
      if (auto* sheet = qobject_cast<CAddTemplateSheet*>(window())) sheet->OnOK();
    });
  }
  if (auto* edit = Control<QLineEdit>(kFileName)) {
    connect(edit, &QLineEdit::textEdited, this, &CAddDevicePage::OnFileNameTyped);
  }
  FillFileList();
  ApplyFilter(CurrentFilter());
  return true;
}

// ---------------------------------------------------------------------------------------
// CAddTemplateSheet

CAddTemplateSheet::CAddTemplateSheet(uint32_t captionId, QWidget* parent, int firstPage)
    : QDialog(parent), firstPage_(firstPage) {
  setWindowTitle(FromWindows1252(Str(captionId)));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &CAddTemplateSheet::OnOK);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CAddTemplateSheet::AddPage(CAddDevicePage* page) {
  page->SetGenericPage(pages_.size() == 2);
  pages_.push_back(page);
  tabs_->addTab(page, page->windowTitle());
}

CAddDevicePage* CAddTemplateSheet::ActivePage() const {
  const int index = tabs_->currentIndex();
  return index >= 0 && index < PageCount() ? Page(index) : nullptr;
}

void CAddTemplateSheet::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  Page(index)->EnsureInitialized();
  tabs_->setCurrentIndex(index);
}

int CAddTemplateSheet::DoModal() {
  for (CAddDevicePage* page : pages_) {
    if (!page->IsBuilt()) return kiv::MessageService::kNotShown;
    page->EnsureInitialized();
  }
  if (firstPage_ > 0) SetActivePage(firstPage_);
  return kiv::MessageService::RunModal(*this);
}

void CAddTemplateSheet::OnOK() {
  CAddDevicePage* page = ActivePage();
  selectedPath_ = page ? page->TakeSelectedPath() : std::string();
  if (selectedPath_.empty()) {
    kiv::MessageService::Beep();
    Host().MessageBox(Str(kStrSelectTemplate), mb::kOk | mb::kIconExclamation, kStrSelectTemplate);
    return;
  }
  done(QDialog::Accepted);
}
