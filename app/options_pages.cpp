#include "app/options_pages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "app/app_messages.h"
#include "app/device_commands.h"
#include "app/file_paths.h"
#include "app/journal.h"
#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "app/path_dialogs.h"
#include "core/host.h"
#include "framework/tab_stops.h"
#include "framework/text_codec.h"
#include "platform/serial_port.h"
#include "platform/serial_ports.h"

namespace {

constexpr unsigned kStrOptionsCaption = 30983;

struct PathRow {
  unsigned name;
  std::string KivSettings::*member;
  unsigned description;
};

// The rows of the Paths page, in their order.
const PathRow kPathRows[] = {
    {30993, &KivSettings::programPath, 31048},   {30995, &KivSettings::defaultTemplate, 31049},
    {30997, &KivSettings::userTemplate, 31050},  {30999, &KivSettings::devicePath, 31051},
    {31025, &KivSettings::genericTemplate, 31052}, {31001, &KivSettings::fluidPath, 31053},
    {31005, &KivSettings::pipePath, 31055},      {31007, &KivSettings::elementPath, 31056},
    {31009, &KivSettings::materialPath, 31057},  {32083, &KivSettings::sensorPath, 31058},
};

// A switch or number of an options page and the setting it shows.
template <typename Page>
struct PageOption {
  uint32_t Page::*page;
  uint32_t KivSettings::*setting;
};

// The General page's values besides the port name.
constexpr PageOption<COptionsPage> kGeneralOptions[] = {
    {&COptionsPage::offlineWrites, &KivSettings::offlineWrites},
    {&COptionsPage::onlineWrites, &KivSettings::onlineWrites},
    {&COptionsPage::downloadConfirm, &KivSettings::downloadConfirm},
    {&COptionsPage::calibrationEnabled, &KivSettings::calibrationEnabled},
    {&COptionsPage::databaseCompare, &KivSettings::databaseCompare},
    {&COptionsPage::statusScan, &KivSettings::statusScan},
    {&COptionsPage::detailFlowEnabled, &KivSettings::detailFlowEnabled},
    {&COptionsPage::modemDiagCheck, &KivSettings::modemDiagCheck},
};

// The Change Journal page's switches besides the file name.
constexpr PageOption<CJournalPage> kJournalOptions[] = {
    {&CJournalPage::journal, &KivSettings::journal},        {&CJournalPage::journalWrites, &KivSettings::journalWrites},
    {&CJournalPage::journalReads, &KivSettings::journalReads}, {&CJournalPage::journalUploads, &KivSettings::journalUploads},
    {&CJournalPage::journalDownloads, &KivSettings::journalDownloads},
};

QListWidget* ListOf(const CTemplateDialog& page) { return page.Control<QListWidget>(CPathListOptionsPage::kList); }

// Whether the Options may take the port the General page names. The ONLINE window's device
// object talks to whatever answers on the program's one line: moved to another port it
// would read from, and write to, another transmitter (or send its requests in the form of
// the interface it was uploaded through). So, where the Options otherwise re-open the port
// and leave every window as it is, a new port first closes the ONLINE window, after the
// questions every command that closes it asks. An answer that keeps the window keeps the
// Options open on the General page with the port as typed: nothing of them is taken (the
// other pages' changes neither) until OK finds the window closed or Cancel ends them, so
// the port in the settings, the port on the line and the ONLINE window always agree, and a
// refused port change is never taken for a done one.
bool MayTakePort(CKivApp& app, COptionsSheet& sheet, const std::string& chosen) {
  if (SamePortName(chosen, app.settings.linkbox) || device_commands::AskToCloseOnlineDocument(app)) return true;
  sheet.ShowPage(1);
  return false;
}

}  // namespace

void MakeUpper(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// ---------------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(uint32_t templateId, QWidget* parent) : CGenericDialog(templateId, parent) {
  // Shown inside the sheet, not as a window of its own.
  setWindowFlags(Qt::Widget);
}

// ---------------------------------------------------------------------------------------
// Paths page

CPathListOptionsPage::CPathListOptionsPage(QWidget* parent) : CPropertyPage(kTemplateId, parent) {
  if (QListWidget* list = ListOf(*this)) {
    tab_stops::Set(list, {35});
    connect(list, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnModify(); });
  }
}

bool CPathListOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  FillList();
  if (QListWidget* list = ListOf(*this)) {
    list->setCurrentRow(list->count() > 0 ? 0 : -1);
    OnSelChange();
    if (QWidget* modify = Control(kModifyButton)) modify->setEnabled(list->count() > 0);
  }
  return true;
}

void CPathListOptionsPage::FillList() {
  QListWidget* list = ListOf(*this);
  if (!list) return;
  const QSignalBlocker block(list);
  list->clear();
  for (const CPathObject& row : rows) {
    list->addItem(FromWindows1252(row.name) + QLatin1Char('\t') + file_path::ToQString(row.path));
  }
}

void CPathListOptionsPage::OnSelChange() {
  QListWidget* list = ListOf(*this);
  auto* description = Control<QLabel>(kDescription);
  if (!list || !description) return;
  const int row = list->currentRow();
  description->setText(row >= 0 && row < static_cast<int>(rows.size()) ? FromWindows1252(rows[row].description)
                                                                       : QString());
}

void CPathListOptionsPage::OnModify() {
  QListWidget* list = ListOf(*this);
  if (!list) return;
  const int row = list->currentRow();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  RunModifyPath(rows[row]);
  FillList();
  list->setCurrentRow(row);
  OnSelChange();
}

int CPathListOptionsPage::RunModifyPath(CPathObject& row) {
  std::string path = row.path;
  for (;;) {
    CModifyPathDialog dialog(this);
    dialog.SetPath(path);
    const int result = dialog.DoModal();
    if (result == dlg::kIdOk) {
      row.path = dialog.Path();
      return result;
    }
    if (dialog.NewDirectory().empty()) return result;
    path = dialog.NewDirectory();
  }
}

void CPathListOptionsPage::OnButton(int ctrlId) {
  if (ctrlId == kModifyButton) {
    OnModify();
    return;
  }
  CPropertyPage::OnButton(ctrlId);
}

// ---------------------------------------------------------------------------------------
// General page

COptionsPage::COptionsPage(QWidget* parent) : CPropertyPage(kTemplateId, parent) {}

std::function<std::vector<std::string>()>& COptionsPage::PortLister() {
  static std::function<std::vector<std::string>()> lister;
  return lister;
}

bool COptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // After the template's "COM" names, the ports this machine has.
  if (auto* ports = Control<QComboBox>(kPort)) {
    const std::vector<std::string> found = PortLister() ? PortLister()() : ListSerialPorts();
    for (const std::string& port : found) {
      const QString name = FromWindows1252(port);
      if (ports->findText(name, Qt::MatchFixedString) < 0) ports->addItem(name);
    }
  }
  return true;
}

void COptionsPage::DoDataExchange(CDataExchange& dx) {
  dx.Check(kDatabaseCompare, databaseCompare);
  dx.Check(kOfflineWrites, offlineWrites);
  dx.Check(kOnlineWrites, onlineWrites);
  dx.Check(kDownloadConfirm, downloadConfirm);
  dx.Check(kDetailFlow, detailFlowEnabled);
  dx.Check(kCalibration, calibrationEnabled);
  dx.Check(kStatusScan, statusScan);
  dx.Text(kPort, portName);
  dx.Number(kModemCheck, modemDiagCheck, 1, 3600);
}

// ---------------------------------------------------------------------------------------
// Change Journal page

CJournalPage::CJournalPage(QWidget* parent) : CPropertyPage(kTemplateId, parent) {}

void CJournalPage::DoDataExchange(CDataExchange& dx) {
  dx.Check(kJournal, journal);
  dx.Check(kReads, journalReads);
  dx.Check(kDownloads, journalDownloads);
  dx.Check(kUploads, journalUploads);
  dx.Check(kWrites, journalWrites);
  dx.Text(kFileName, journalFile);
}

// ---------------------------------------------------------------------------------------
// Sheet

COptionsSheet::COptionsSheet(const QString& caption, QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget(this)), buttons_(new QDialogButtonBox(this)) {
  setWindowTitle(caption);
  setObjectName(QStringLiteral("OptionsSheet"));
  QPushButton* ok = buttons_->addButton(QDialogButtonBox::Ok);
  QPushButton* cancel = buttons_->addButton(QDialogButtonBox::Cancel);
  QPushButton* help = buttons_->addButton(CTemplateDialog::String(287), QDialogButtonBox::HelpRole);
  ok->setProperty("ctrlId", dlg::kIdOk);
  cancel->setProperty("ctrlId", dlg::kIdCancel);
  help->setProperty("ctrlId", dlg::kIdHelp);
  connect(ok, &QPushButton::clicked, this, &COptionsSheet::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, &COptionsSheet::OnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons_);
}

void COptionsSheet::AddPage(CPropertyPage* page) {
  pages_.push_back(page);
  tabs_->addTab(page, page->windowTitle());
}

int COptionsSheet::PageCount() const { return static_cast<int>(pages_.size()); }

CPropertyPage* COptionsSheet::Page(int index) const {
  return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

CPropertyPage* COptionsSheet::ActivePage() const { return Page(tabs_->currentIndex()); }

QAbstractButton* COptionsSheet::Button(int id) const {
  for (QAbstractButton* button : buttons_->buttons()) {
    if (button->property("ctrlId").toInt() == id) return button;
  }
  return nullptr;
}

int COptionsSheet::DoModal() {
  for (CPropertyPage* page : pages_) {
    if (!page->IsBuilt()) return kiv::MessageService::kNotShown;
    page->EnsureInitialized();
  }
  return kiv::MessageService::RunModal(*this);
}

void COptionsSheet::OnOK() {
  for (int i = 0; i < PageCount(); ++i) {
    if (!pages_[i]->UpdateData(true)) {
      tabs_->setCurrentIndex(i);
      return;
    }
  }
  if (beforeOk && !beforeOk()) return;
  done(dlg::kIdOk);
}

void COptionsSheet::ShowPage(int index) {
  if (Page(index) != nullptr) tabs_->setCurrentIndex(index);
}

void COptionsSheet::OnHelp() {
  if (CPropertyPage* page = ActivePage()) page->OnHelp();
}

// ---------------------------------------------------------------------------------------
// The Options command

void RunOptionsCommand(CKivApp& app) {
  KivSettings& s = app.settings;
  COptionsSheet sheet(app.LoadQString(kStrOptionsCaption), app.MainFrame());
  auto* paths = new CPathListOptionsPage;
  auto* general = new COptionsPage;
  auto* journal = new CJournalPage;
  sheet.AddPage(paths);
  sheet.AddPage(general);
  sheet.AddPage(journal);

  for (const auto& option : kGeneralOptions) general->*option.page = s.*option.setting;
  general->portName = s.linkbox;

  for (const auto& option : kJournalOptions) journal->*option.page = s.*option.setting;
  MakeUpper(s.journalFile);
  journal->journalFile = s.journalFile;

  for (const PathRow& row : kPathRows) {
    paths->rows.push_back({app.LoadString(row.name), s.*row.member, app.LoadString(row.description)});
  }

  sheet.beforeOk = [&app, &sheet, general] { return MayTakePort(app, sheet, general->portName); };
  const int result = sheet.DoModal();
  if (result == kiv::MessageService::kNotShown) {
    ReportNoMemory(app);
  } else if (result == dlg::kIdOk) {
    // The folders reach the settings as the file system's bytes, not as Windows-1252 text,
    // as the default folders (made from the data home) are kept and as the table readers
    // take a folder from the settings: a name with a character outside the code page (such
    // as "Ω") then works like any other. The settings file writes each byte outside ASCII
    // as \xHH, so the value reads back unchanged; a value kept before, even one whose bytes
    // are not UTF-8, stays as it was unless its row is modified.
    for (size_t i = 0; i < std::size(kPathRows) && i < paths->rows.size(); ++i) {
      s.*kPathRows[i].member = paths->rows[i].path;
    }
    for (const auto& option : kGeneralOptions) s.*option.setting = general->*option.page;
    const std::string portBefore = s.linkbox;
    s.linkbox = general->portName;
    // Another port leads to another transmitter, or none: the journal's entries no longer
    // carry the tag of the one last seen.
    if (!SamePortName(portBefore, s.linkbox)) {
      if (CChangeJournal* live = app.GetJournal(true)) live->ForgetTag();
    }

    // The live journal takes new switches only when the page changed any of them.
    MakeUpper(journal->journalFile);
    const bool journalChanged =
        journal->journalFile != s.journalFile ||
        std::any_of(std::begin(kJournalOptions), std::end(kJournalOptions),
                    [&](const auto& option) { return journal->*option.page != s.*option.setting; });
    if (journalChanged) {
      for (const auto& option : kJournalOptions) s.*option.setting = journal->*option.page;
      s.journalFile = journal->journalFile;
      app.ApplyJournalFlags();
    }
    app.WriteOptions();
    app.WritePathSettings();
    app.ReopenPort();
  }
  app.ApplyOptionsToSheets();
}
