#pragma once
// The template chooser of File New: the modal sheet "Add File Template" with one page per
// template folder (maker, user and generic templates). Each page lists the template files
// of its folder with their device type and description, filtered by device type; the
// chosen template's path is the sheet's answer.

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/options_pages.h"

class QTabWidget;
class QDialogButtonBox;

class CAddDevicePage : public CPropertyPage {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 2;
  static constexpr int kFilter = 1135;
  static constexpr int kList = 1117;
  static constexpr int kFileName = 1288;
  static constexpr int kDescription = 1077;
  static constexpr unsigned kPageRefresh = 1029;  // WM_USER+5

  // fileSpec: the folder and pattern, e.g. ".../User/*.UDT".
  CAddDevicePage(uint32_t captionId, std::string fileSpec, QWidget* parent = nullptr);

  uint32_t CaptionId() const { return captionId_; }
  const std::string& FileSpec() const { return fileSpec_; }
  // Whether this page is the sheet's third one (it then filters only "GENERIC").
  void SetGenericPage(bool generic) { genericPage_ = generic; }

  // The template files of the folder that can be offered, sorted by name without regard
  // to case, with their description rows ("type name", TAB, "summary text"). A name is
  // the file system's own bytes; a description row is Windows-1252 text.
  void FillFileList();
  const std::vector<std::string>& Files() const { return files_; }
  const std::vector<std::string>& Descriptions() const { return descriptions_; }
  // Rebuilds the visible list with the filter's text (empty: all devices).
  void ApplyFilter(const std::string& filter);
  // Whether file i is offered under a filter.
  bool Offered(size_t index, const std::string& filter) const;
  // The rows as the list shows them, as Windows-1252 text.
  std::vector<std::string> VisibleRows() const;
  // Shows the selected row's description and file name.
  void OnPageRefresh();
  // Selects the first row that starts with the typed text.
  void OnFileNameTyped(const QString& text);
  // Takes the page's data: the selected template's full path (empty: none selected).
  std::string TakeSelectedPath();

 protected:
  bool OnInitDialog() override;

 private:
  static constexpr int kFileRole = Qt::UserRole;

  std::string Folder() const;
  std::string CurrentFilter() const;
  // The row of file i: its name, TAB, its description row.
  QString RowText(size_t index) const;
  // The file of the selected row.
  std::optional<size_t> SelectedFile() const;

  uint32_t captionId_;
  std::string fileSpec_;
  bool genericPage_ = false;
  std::vector<std::string> files_;
  std::vector<std::string> descriptions_;
};

class CAddTemplateSheet : public QDialog {
  Q_OBJECT

 public:
  CAddTemplateSheet(uint32_t captionId, QWidget* parent = nullptr, int firstPage = 0);

  // The sheet takes the page.
  void AddPage(CAddDevicePage* page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  CAddDevicePage* Page(int index) const { return pages_[static_cast<size_t>(index)]; }
  CAddDevicePage* ActivePage() const;
  void SetActivePage(int index);
  // Initialises the pages and runs the sheet modally (through the message service).
  int DoModal();
  // OK: the active page's path; an empty one gives "You must select a device template."
  // and the sheet stays open.
  void OnOK();
  const std::string& SelectedPath() const { return selectedPath_; }

  void accept() override { OnOK(); }

 private:
  QTabWidget* tabs_;
  QDialogButtonBox* buttons_;
  std::vector<CAddDevicePage*> pages_;
  int firstPage_;
  std::string selectedPath_;
};
