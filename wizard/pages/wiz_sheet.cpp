#include "wizard/pages/wiz_sheet.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/dialog_template.h"
#include "framework/generic_dialog.h"
#include "framework/message_service.h"
#include "core/host.h"
#include "framework/text_codec.h"
#include "wizard/pages/disch_page.h"
#include "wizard/pages/element_pages.h"
#include "wizard/pages/fit_pages.h"
#include "wizard/pages/selection_pages.h"
#include "wizard/pages/solutions_pages.h"
#include "wizard/pages/wiz_base_page.h"

CWizSheet::CWizSheet(const QString& caption, CDevObj* device, QWidget* parent, int firstPage)
    : QDialog(parent), device_(device) {
  Build(caption, firstPage);
}

CWizSheet::CWizSheet(unsigned captionId, CDevObj* device, QWidget* parent, int firstPage)
    : QDialog(parent), device_(device) {
  Build(FromWindows1252(Host().LoadString(captionId)), firstPage);
}

CWizSheet::~CWizSheet() {
  // The pages go in the reverse order of their construction.
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) delete *it;
  pages_.clear();
}

void CWizSheet::Build(const QString& caption, int firstPage) {
  setWindowTitle(caption);
  setObjectName(QStringLiteral("FlowWizardSheet"));
  firstPage_ = firstPage;
  stack_ = new QStackedWidget(this);

  // The order fixes each page's default neighbours.
  pages_ = {new CEqModelPage(device_),     new CKUFluidPage(device_),    new CKUFlowTypePage(device_),
            new CElement(device_),         new CFluidStatePage(device_), new CGasFlow(device_),
            new CLiquidFlow(device_),      new CFluidPage(device_),      new CPipePage(device_),
            new CDischPage(device_),       new CViscosityPage(device_),  new CDensEqPage(device_),
            new CDensVarPage(device_),     new CFlowVarPage(device_),    new CKUProcDataPage(device_),
            new CKUSolutionsPage(device_), new CSolutionsPage(device_)};
  for (CWizBasePage* page : pages_) {
    page->SetSheet(this);
    stack_->addWidget(page);
  }

  // The button texts are the platform's own, as the framework's wizard sheet shows them.
  back_ = new QPushButton(QCoreApplication::translate("QWizard", "< &Back"), this);
  next_ = new QPushButton(QCoreApplication::translate("QWizard", "&Next >"), this);
  finish_ = new QPushButton(QCoreApplication::translate("QWizard", "&Finish"), this);
  cancel_ = new QPushButton(QCoreApplication::translate("QWizard", "Cancel"), this);
  help_ = new QPushButton(CTemplateDialog::String(287), this);
  next_->setDefault(true);
  connect(back_, &QPushButton::clicked, this, [this] { PressBack(); });
  connect(next_, &QPushButton::clicked, this, [this] { PressNext(); });
  connect(finish_, &QPushButton::clicked, this, [this] { PressFinish(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { PressCancel(); });
  connect(help_, &QPushButton::clicked, this, [this] { OnHelp(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(finish_);
  buttons->addSpacing(8);
  buttons->addWidget(cancel_);
  buttons->addWidget(help_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(stack_);
  layout->addLayout(buttons);
  UpdateButtons();
}

CWizBasePage* CWizSheet::Page(int index) const {
  return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CWizSheet::IndexOf(uint32_t templateId) const {
  for (int i = 0; i < PageCount(); ++i) {
    if (pages_[static_cast<size_t>(i)]->TemplateId() == templateId) return i;
  }
  return -1;
}

CWizBasePage* CWizSheet::FindPage(uint32_t templateId) const { return Page(IndexOf(templateId)); }

uint32_t CWizSheet::ActiveTemplateId() const {
  CWizBasePage* page = ActivePage();
  return page ? page->TemplateId() : 0;
}

QAbstractButton* CWizSheet::BackButton() const { return back_; }
QAbstractButton* CWizSheet::NextButton() const { return next_; }
QAbstractButton* CWizSheet::FinishButton() const { return finish_; }
QAbstractButton* CWizSheet::CancelButton() const { return cancel_; }

void CWizSheet::SetWizardButtons(unsigned flags) {
  buttons_ = flags;
  UpdateButtons();
}

void CWizSheet::UpdateButtons() {
  // Finish takes the place of Next.
  const bool finish = (buttons_ & wizard::kButtonFinish) != 0;
  back_->setEnabled((buttons_ & wizard::kButtonBack) != 0);
  next_->setEnabled((buttons_ & wizard::kButtonNext) != 0);
  next_->setVisible(!finish);
  finish_->setVisible(finish);
  finish_->setEnabled(finish);
}

bool CWizSheet::Start() {
  if (device_ == nullptr) return false;
  for (CWizBasePage* page : pages_) {
    if (!page->IsBuilt()) return false;
  }
  const int first = firstPage_ >= 0 && firstPage_ < PageCount() ? firstPage_ : 0;
  return GoTo(first);
}

int CWizSheet::DoModal() {
  if (active_ < 0 && !Start()) return kiv::MessageService::kNotShown;
  return kiv::MessageService::RunModal(*this);
}

bool CWizSheet::GoTo(int index) {
  CWizBasePage* page = Page(index);
  if (page == nullptr) return false;
  CWizBasePage* old = ActivePage();
  const unsigned oldButtons = buttons_;
  if (old != nullptr && !old->OnKillActive()) return false;
  // The page's window is made (and its controls loaded) when it is first shown.
  if (!page->IsInitialized()) page->EnsureInitialized();
  const int oldIndex = active_;
  active_ = index;
  stack_->setCurrentWidget(page);
  if (page->OnSetActive()) {
    // The focus goes into the page unless it rests on a button of the sheet (Next pressed).
    kiv::DialogTemplate::FocusPageFirstEdit(page);
    return true;
  }
  // The page refused: the previous one stays shown, with its buttons.
  active_ = oldIndex;
  if (old != nullptr) {
    stack_->setCurrentWidget(old);
    SetWizardButtons(oldButtons);
    old->OnResumed();
  }
  return false;
}

void CWizSheet::setVisible(bool visible) {
  const bool opening = visible && !isVisible();
  QDialog::setVisible(visible);
  // The first page was activated while the sheet was still hidden.
  if (opening && isVisible()) kiv::DialogTemplate::FocusPageFirstEdit(ActivePage());
}

bool CWizSheet::PressNext() {
  CWizBasePage* page = ActivePage();
  if (page == nullptr || (buttons_ & wizard::kButtonNext) == 0 || (buttons_ & wizard::kButtonFinish) != 0) {
    return false;
  }
  const int target = page->OnWizardNext();
  if (target == -1) return false;
  const int index = target == 0 ? active_ + 1 : IndexOf(static_cast<uint32_t>(target));
  return index >= 0 && GoTo(index);
}

bool CWizSheet::PressBack() {
  CWizBasePage* page = ActivePage();
  if (page == nullptr || (buttons_ & wizard::kButtonBack) == 0) return false;
  const int target = page->OnWizardBack();
  if (target == -1) return false;
  const int index = target == 0 ? active_ - 1 : IndexOf(static_cast<uint32_t>(target));
  return index >= 0 && GoTo(index);
}

bool CWizSheet::PressFinish() {
  CWizBasePage* page = ActivePage();
  if (page == nullptr || (buttons_ & wizard::kButtonFinish) == 0) return false;
  if (!page->OnWizardFinish()) return false;
  done(kIdWizFinish);
  return true;
}

void CWizSheet::PressCancel() { done(dlg::kIdCancel); }

void CWizSheet::OnHelp() {
  if (CWizBasePage* page = ActivePage()) page->OnHelp();
}

void CWizSheet::OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  if (CWizBasePage* page = ActivePage()) page->OnDeviceNotify(parameterId, status, callerTag);
}

int RunFlowWizard(CDevObj& device, QWidget* parent, const flow_wizard::RunningHook& running) {
  CWizSheet sheet(QString::fromLatin1(flow_wizard::kCaption), &device, parent, 0);
  if (running) running(&sheet);
  const int result = sheet.DoModal();
  if (running) running(nullptr);
  return result;
}
