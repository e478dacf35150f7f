#pragma once
// Folder choice for the Paths option page: "Modify Path" (template 420), a tree of the
// file system's folders with the chosen path in an edit field, and "Create Directory"
// (template 227) behind its "&New..." button. ValidateDrivePath decides whether a typed
// folder name is an acceptable absolute path.
//
// On this system the tree has one drive, the root folder "/"; paths use '/'.

#include <QString>
#include <string>

#include "framework/generic_dialog.h"

class QTreeWidget;
class QTreeWidgetItem;

// True for an absolute path whose components are each non-empty with a non-empty name
// before their first '.'; "/" alone and a trailing '/' are accepted. A relative path, an
// empty component ("//") or a component starting with '.' is refused.
bool ValidateDrivePath(const std::string& path);

class CModifyPathDialog : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 420;
  static constexpr int kTree = 1961;
  static constexpr int kPathEdit = 1955;
  static constexpr int kNewButton = 1959;
  static constexpr uint32_t kImagesBitmap = 421;
  // Tree images.
  enum Image { kFixedDrive, kRemovableDrive, kCdRomDrive, kFolder, kOpenFolder };

  explicit CModifyPathDialog(QWidget* parent = nullptr);

  // The initial path before the run; the chosen one after OK.
  void SetPath(const std::string& path) { path_ = path; }
  const std::string& Path() const { return path_; }
  // The folder made with "&New..." (the dialog then ended with Cancel); empty otherwise.
  const std::string& NewDirectory() const { return newDirectory_; }

  QTreeWidget* Tree() const;
  // An item's full path: its text after those of its ancestors, joined with '/' (none
  // added after an ancestor that ends with one).
  static std::string FullPath(const QTreeWidgetItem* item);
  // Fills the children of an item being expanded: false (and no children) when it has no
  // sub-folder.
  bool ExpandItem(QTreeWidgetItem* item);
  void CollapseItem(QTreeWidgetItem* item);

  void OnOK() override;
  void OnNewDirectory();

  // Forgets that the first drive was opened once in this run (tests).
  static void ResetFirstUse();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnButton(int ctrlId) override;

 private:
  void SelectPath(const std::string& path);
  QTreeWidgetItem* AddFolder(QTreeWidgetItem* parent, const QString& name);

  std::string itemPath_;
  std::string path_;
  std::string newDirectory_;
  bool trailingSlash_ = false;
  bool filling_ = false;
};

class CNewDirDlg : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 227;
  static constexpr int kCurrentText = 1260;
  static constexpr int kNewEdit = 1259;

  explicit CNewDirDlg(QWidget* parent = nullptr);

  void SetCurrentDirectory(const std::string& path) { current_ = path; }
  const std::string& CurrentDirectory() const { return current_; }
  const std::string& NewDirectory() const { return newDirectory_; }

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  std::string current_;
  std::string newDirectory_;
};
