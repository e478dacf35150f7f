#include "app/path_dialogs.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>
#include <cerrno>

#include "app/file_paths.h"
#include "core/host.h"
#include "framework/language_library.h"
#include "framework/text_codec.h"
#include "platform/system.h"

namespace {

constexpr unsigned kStrBadDirectory = 31045;
constexpr unsigned kStrNoPermission = 61468;
constexpr int kImageRole = Qt::UserRole + 1;

bool g_firstUseDone = false;

QString Local(const std::string& path) { return file_path::ToQString(path); }

// Every sub-folder, those whose names start with '.' too: the data folders live below the
// data home (~/.local/share), and a tree without them could not show the current folder;
// OK would then take the nearest folder above it instead.
constexpr QDir::Filters kSubFolders = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;

bool HasSubFolder(const QString& path) {
  QDirIterator it(path, kSubFolders);
  return it.hasNext();
}

QIcon ImageIcon(int image) {
  // The pictures of bitmap 421 (16 pixels each, magenta transparent) when the library has
  // it, else the style's.
  if (const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current()) {
    const QImage strip = library->Bitmap(CModifyPathDialog::kImagesBitmap);
    if (!strip.isNull() && strip.width() >= 16 * (image + 1)) {
      QImage picture = strip.copy(16 * image, 0, 16, strip.height()).convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) picture.setPixel(x, y, 0);
        }
      }
      return QIcon(QPixmap::fromImage(picture));
    }
  }
  QStyle* style = QApplication::style();
  switch (image) {
    case CModifyPathDialog::kFixedDrive: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case CModifyPathDialog::kRemovableDrive: return style->standardIcon(QStyle::SP_DriveFDIcon);
    case CModifyPathDialog::kCdRomDrive: return style->standardIcon(QStyle::SP_DriveCDIcon);
    case CModifyPathDialog::kOpenFolder: return style->standardIcon(QStyle::SP_DirOpenIcon);
    default: return style->standardIcon(QStyle::SP_DirClosedIcon);
  }
}

// A path in a control: the control shows it as the file system names it, and what is typed
// there is taken in the file system's encoding, never as Windows-1252 text.
void ExchangePath(CDataExchange& dx, int ctrlId, std::string& path) {
  QString text = file_path::ToQString(path);
  dx.Text(ctrlId, text);
  if (dx.Saving()) path = file_path::FromQString(text);
}

void AddPlaceholder(QTreeWidgetItem* item) {
  auto* placeholder = new QTreeWidgetItem(item);
  placeholder->setText(0, QString());
  placeholder->setData(0, kImageRole, CModifyPathDialog::kFolder);
}

}  // namespace

bool ValidateDrivePath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  std::string rest = path.substr(1);
  if (rest.empty()) return true;
  if (rest.back() == '/') rest.pop_back();
  size_t start = 0;
  for (;;) {
    const size_t slash = rest.find('/', start);
    const std::string component = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (component.empty()) return false;
    const size_t dot = component.find('.');
    if (dot == 0) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// ---------------------------------------------------------------------------------------
// CModifyPathDialog

CModifyPathDialog::CModifyPathDialog(QWidget* parent) : CGenericDialog(kTemplateId, parent) {
  if (QTreeWidget* tree = Tree()) {
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
      if (filling_) return;
      if (!ExpandItem(item)) {
        filling_ = true;
        item->setExpanded(false);
        filling_ = false;
      }
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
      if (!filling_) CollapseItem(item);
    });
  }
}

void CModifyPathDialog::ResetFirstUse() { g_firstUseDone = false; }

QTreeWidget* CModifyPathDialog::Tree() const { return Control<QTreeWidget>(kTree); }

std::string CModifyPathDialog::FullPath(const QTreeWidgetItem* item) {
  std::string path;
  std::vector<const QTreeWidgetItem*> chain;
  for (const QTreeWidgetItem* at = item; at; at = at->parent()) chain.push_back(at);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const std::string text = file_path::FromQString((*it)->text(0));
    if (!path.empty() && path.back() != '/') path += '/';
    path += text;
  }
  return path;
}

QTreeWidgetItem* CModifyPathDialog::AddFolder(QTreeWidgetItem* parent, const QString& name) {
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, name);
  item->setIcon(0, ImageIcon(kFolder));
  item->setData(0, kImageRole, kFolder);
  if (HasSubFolder(Local(FullPath(item)))) AddPlaceholder(item);
  return item;
}

bool CModifyPathDialog::ExpandItem(QTreeWidgetItem* item) {
  if (!item) return false;
  itemPath_ = FullPath(item);
  const bool drive = item->parent() == nullptr;
  // The placeholder goes.
  if (item->childCount() > 0) delete item->takeChild(0);
  QDir dir(Local(itemPath_));
  if (!dir.exists()) {
    if (drive) AddPlaceholder(item);
    return false;
  }
  // Sorted by name regardless of case, so every machine lists a folder the same way.
  const QStringList names = dir.entryList(kSubFolders, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) AddFolder(item, name);
  if (!drive && names.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  if (!drive) item->setIcon(0, ImageIcon(names.isEmpty() ? kFolder : kOpenFolder));
  return !names.isEmpty();
}

void CModifyPathDialog::CollapseItem(QTreeWidgetItem* item) {
  if (!item) return;
  itemPath_ = FullPath(item);
  const QList<QTreeWidgetItem*> children = item->takeChildren();
  qDeleteAll(children);
  if (!item->parent()) {
    AddPlaceholder(item);
  } else {
    item->setIcon(0, ImageIcon(kFolder));
    if (HasSubFolder(Local(itemPath_))) AddPlaceholder(item);
  }
}

bool CModifyPathDialog::OnInitDialog() {
  newDirectory_.clear();
  CGenericDialog::OnInitDialog();
  QTreeWidget* tree = Tree();
  if (!tree) return true;
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(true);
  tree->clear();
  // The one drive: the root folder.
  auto* root = new QTreeWidgetItem(tree);
  root->setText(0, QStringLiteral("/"));
  root->setIcon(0, ImageIcon(kFixedDrive));
  root->setData(0, kImageRole, kFixedDrive);
  if (HasSubFolder(QStringLiteral("/"))) AddPlaceholder(root);
  if (!g_firstUseDone) {
    g_firstUseDone = true;
    tree->setCurrentItem(root);
    root->setExpanded(true);
  }
  SelectPath(path_);
  return true;
}

void CModifyPathDialog::SelectPath(const std::string& initial) {
  QTreeWidget* tree = Tree();
  if (!tree || tree->topLevelItemCount() == 0) return;
  QTreeWidgetItem* current = tree->topLevelItem(0);
  tree->setCurrentItem(current);
  std::string path = initial;
  trailingSlash_ = !path.empty() && path.back() == '/';
  if (trailingSlash_ && path.size() > 1) path.pop_back();
  if (path.empty() || path[0] != '/') return;
  if (!current->isExpanded()) current->setExpanded(true);
  std::string prefix = "/";
  size_t start = 1;
  while (start < path.size()) {
    const size_t slash = path.find('/', start);
    const std::string component = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? path.size() : slash + 1;
    if (component.empty()) break;
    if (prefix.back() != '/') prefix += '/';
    prefix += component;
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < current->childCount() && !found; ++i) {
      QTreeWidgetItem* child = current->child(i);
      if (Local(FullPath(child)).compare(Local(prefix), Qt::CaseInsensitive) == 0) found = child;
    }
    if (!found) break;
    current = found;
    tree->setCurrentItem(current);
    if (!current->isExpanded()) current->setExpanded(true);
  }
}

void CModifyPathDialog::DoDataExchange(CDataExchange& dx) { ExchangePath(dx, kPathEdit, path_); }

void CModifyPathDialog::OnOK() {
  QTreeWidget* tree = Tree();
  QTreeWidgetItem* selected = tree ? tree->currentItem() : nullptr;
  if (selected) {
    path_ = FullPath(selected);
    if (trailingSlash_ && (path_.empty() || path_.back() != '/')) path_ += '/';
    UpdateData(false);
  }
  if (!UpdateData(true)) return;
  EndDialog(dlg::kIdOk);
}

void CModifyPathDialog::OnNewDirectory() {
  CNewDirDlg dialog(this);
  QString current;
  if (auto* edit = Control<QLineEdit>(kPathEdit)) current = edit->text();
  dialog.SetCurrentDirectory(file_path::FromQString(current));
  if (dialog.DoModal() != dlg::kIdOk) return;
  newDirectory_ = dialog.NewDirectory();
  EndDialog(dlg::kIdCancel);
}

void CModifyPathDialog::OnButton(int ctrlId) {
  if (ctrlId == kNewButton) {
    OnNewDirectory();
    return;
  }
  CGenericDialog::OnButton(ctrlId);
}

// ---------------------------------------------------------------------------------------
// CNewDirDlg

CNewDirDlg::CNewDirDlg(QWidget* parent) : CGenericDialog(kTemplateId, parent) {}

void CNewDirDlg::DoDataExchange(CDataExchange& dx) {
  if (!dx.Saving()) {
    ExchangePath(dx, kCurrentText, current_);
    ExchangePath(dx, kNewEdit, newDirectory_);
    return;
  }
  std::string text;
  ExchangePath(dx, kNewEdit, text);
  // Only a valid absolute path is created: a refused name leaves nothing behind.
  if (text.empty() || !ValidateDrivePath(text)) {
    dx.Fail(kNewEdit, String(kStrBadDirectory), kStrBadDirectory);
    return;
  }
  if (!IsProcessElevated() && IsProtectedLocation(text)) {
    dx.Fail(kNewEdit, String(kStrNoPermission), kStrNoPermission);
    return;
  }
  struct stat info {};
  if (::mkdir(text.c_str(), 0777) != 0 && !(errno == EEXIST && ::stat(text.c_str(), &info) == 0 &&
                                            S_ISDIR(info.st_mode))) {
    dx.Fail(kNewEdit, String(kStrBadDirectory), kStrBadDirectory);
    return;
  }
  newDirectory_ = text;
}
