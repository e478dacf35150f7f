#pragma once
// CWizSheet: the flow-compensation wizard, a property sheet in wizard mode. It holds the
// seventeen pages in a fixed order (which gives each page its default neighbours) and shows
// one at a time with Back, Next or Finish, Cancel and Help. The pages themselves decide
// where Next and Back lead, by the template id of the page to show (0 for the neighbour,
// -1 to stay); the sheet leaves a page only when the page lets go (its values stored), and
// shows the new one only when it accepts activation.
//
// RunFlowWizard is the entry the Elvix device sheet's Wizard button calls.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDevObj;
class CWizBasePage;
class QAbstractButton;
class QPushButton;
class QStackedWidget;

class CWizSheet : public QDialog {
  Q_OBJECT

 public:
  // The modal result of a completed Finish (the framework's ID_WIZFINISH).
  static constexpr int kIdWizFinish = 12325;
  static constexpr int kPageCount = 17;

  // Builds the sheet on the device object (not owned) with its seventeen pages; the first
  // page shown is firstPage.
  CWizSheet(const QString& caption, CDevObj* device, QWidget* parent = nullptr, int firstPage = 0);
  CWizSheet(unsigned captionId, CDevObj* device, QWidget* parent = nullptr, int firstPage = 0);
  ~CWizSheet() override;

  // Shows the first page and runs the sheet modally: kIdWizFinish or the Cancel code;
  // -1 when a page template cannot be built or the first page refuses activation.
  int DoModal();
  // Shows the first page (what DoModal does before its loop). False when it cannot.
  bool Start();

  // The buttons a page asks for (kButtonBack | kButtonNext | kButtonFinish).
  void SetWizardButtons(unsigned flags);
  unsigned WizardButtons() const { return buttons_; }

  // The buttons; each does nothing while it is disabled. Next and Back answer whether
  // another page is now shown; Finish whether the wizard closed.
  bool PressNext();
  bool PressBack();
  bool PressFinish();
  void PressCancel();

  int PageCount() const { return static_cast<int>(pages_.size()); }
  CWizBasePage* Page(int index) const;
  // The page of a template id; nullptr when none.
  CWizBasePage* FindPage(uint32_t templateId) const;
  int IndexOf(uint32_t templateId) const;
  int ActiveIndex() const { return active_; }
  CWizBasePage* ActivePage() const { return Page(active_); }
  uint32_t ActiveTemplateId() const;
  CDevObj* Device() const { return device_; }
  QAbstractButton* BackButton() const;
  QAbstractButton* NextButton() const;
  QAbstractButton* FinishButton() const;
  QAbstractButton* CancelButton() const;

  // A finished device operation with the wizard's caller tag; the active page is told.
  void OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag);

  void reject() override { PressCancel(); }
  void accept() override {}
  // The sheet opening: its page takes the focus (DialogTemplate::FocusPageFirstEdit).
  void setVisible(bool visible) override;

 private:
  void Build(const QString& caption, int firstPage);
  // Leaves the active page and shows page index; false when either refused.
  bool GoTo(int index);
  void UpdateButtons();
  void OnHelp();

  CDevObj* device_;
  int firstPage_ = 0;
  int active_ = -1;
  unsigned buttons_ = 0;
  QStackedWidget* stack_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* help_ = nullptr;
  std::vector<CWizBasePage*> pages_;
};

namespace flow_wizard {
// The caption the Elvix device sheet gives the wizard.
inline constexpr char kCaption[] = "Orlin";
// Told the running sheet before the modal run and nullptr after it (the device sheet
// forwards its notices of caller tag 39 to the running wizard).
using RunningHook = std::function<void(CWizSheet* running)>;
}  // namespace flow_wizard

// Runs the flow-compensation wizard modally on the device object (that of the device
// document whose sheet asked), with the caption "Orlin" and the first page. Answers the
// modal result, which callers do not need: the device sheet re-reads its cards afterwards
// in any case.
int RunFlowWizard(CDevObj& device, QWidget* parent, const flow_wizard::RunningHook& running = {});
