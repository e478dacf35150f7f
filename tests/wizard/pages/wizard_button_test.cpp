// The Elvix device sheet's Wizard button with the wizard entered as at start-up: the
// flow-compensation wizard runs modally on the sheet's device object while the sheet knows
// it (for the notices of caller tag 39), and the sheet re-reads its cards once the wizard
// has closed; an Unlinearized output refuses the wizard with message 164.
#include <QPushButton>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "cards/device_sheets.h"
#include "cards/general_page.h"
#include "cards/tab_sheet.h"
#include "core/host.h"
#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/pages/wizard_install.h"

namespace kivtest {
namespace {

// The Elvix General card, counting how often the sheet re-reads it.
class CountingGeneralPage : public CElvixGeneralPage {
 public:
  using CElvixGeneralPage::CElvixGeneralPage;
  void ReadAll() override {
    ++reads;
    CElvixGeneralPage::ReadAll();
  }
  static inline int reads = 0;
};

constexpr uint16_t kOutput = 97;
constexpr unsigned kStrWizardRefused = 164;

// A view on an offline Elvix document with its device sheet; the General card is shown.
class WizardButtonTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    if (HasFatalFailure()) return;
    cards::InstallDeviceSheets();
    cards::RegisterCard<CountingGeneralPage>("CElvixGeneralPage");
    InstallFlowWizard();
    elvix = device.get();
    auto* document = new CKivDoc(false);
    document->SetDevice(std::move(device), CTabSheet::kTypeElvix);
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    ASSERT_TRUE(view->CreateSheet(CTabSheet::kTypeElvix, false));
    sheet = dynamic_cast<CDeviceSheetBase*>(view->Sheet());
    ASSERT_NE(sheet, nullptr);
    general = dynamic_cast<CountingGeneralPage*>(sheet->Card("CElvixGeneralPage"));
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(sheet->GetPageIndex(general)));
    ASSERT_TRUE(general->IsShown());
    CountingGeneralPage::reads = 0;
  }
  void TearDown() override {
    view.reset();
    CTabSheet::SetWizardRunner(nullptr);
    // The real General card class again, and no device sheets for the other tests.
    cards::RegisterStandardCards();
    CKivView::SetSheetFactory(nullptr);
    WizardTest::TearDown();
  }

  void PollDocument() {
    for (int i = 0; i < 4; ++i) view->GetDocument()->PollDevice();
  }
  QPushButton* WizardButton() const { return sheet->Button(CTabSheet::kCmdWizard); }

  CDevObj* elvix = nullptr;
  std::unique_ptr<CKivView> view;
  CDeviceSheetBase* sheet = nullptr;
  CountingGeneralPage* general = nullptr;
};

TEST_F(WizardButtonTest, ButtonRunsTheWizardOnTheSheetsDeviceThenRereadsTheCards) {
  ASSERT_NE(WizardButton(), nullptr);
  ASSERT_TRUE(WizardButton()->isEnabled());
  bool runningDuring = false;
  int readsDuring = -1;
  CDevObj* wizardDevice = nullptr;
  uint32_t firstPage = 0;
  bool ownWindow = false;
  script.steps.push_back([&](QDialog& dialog) {
    auto& wizard = static_cast<CWizSheet&>(dialog);
    runningDuring = sheet->IsWizardRunning();
    readsDuring = CountingGeneralPage::reads;
    wizardDevice = wizard.Device();
    firstPage = wizard.ActiveTemplateId();
    // A window of its own, not a child of the sheet.
    ownWindow = wizard.parentWidget() == nullptr;
    wizard.CancelButton()->click();
  });
  WizardButton()->click();

  EXPECT_EQ(script.dialogs, std::vector<QString>{QStringLiteral("Orlin")});
  EXPECT_TRUE(runningDuring);
  EXPECT_EQ(wizardDevice, elvix);
  EXPECT_EQ(firstPage, 271u);
  EXPECT_TRUE(ownWindow);
  // Nothing is re-read while the wizard is open; the shown card is re-read after it.
  EXPECT_EQ(readsDuring, 0);
  EXPECT_GE(CountingGeneralPage::reads, 1);
  EXPECT_FALSE(sheet->IsWizardRunning());
  EXPECT_TRUE(script.messages.empty()) << Messages();
}

TEST_F(WizardButtonTest, UnlinearizedOutputRefusesTheWizardWithMessage164) {
  ASSERT_EQ(elvix->WriteParameterText(kOutput, "Unlinearized", 1, CTabCard::kCallerTag), 0);
  PollDocument();
  ASSERT_TRUE(elvix->ValueTextEquals(kOutput, 32449));
  CountingGeneralPage::reads = 0;

  WizardButton()->click();

  EXPECT_TRUE(script.dialogs.empty());
  ASSERT_EQ(script.messages.size(), 1u) << Messages();
  EXPECT_EQ(script.messages[0].text.toStdString(), app->LoadString(kStrWizardRefused));
  EXPECT_EQ(script.messages[0].text.toStdString(),
            "This operation cannot be performed because your transmitter output is set to Unlinearized  "
            "(see the TempConf tab card).");
  EXPECT_EQ(script.messages[0].style, mb::kOk | mb::kIconError);
  EXPECT_EQ(script.messages[0].helpId, kStrWizardRefused);
  // The sheet is left as it was: no wizard known, nothing re-read.
  EXPECT_FALSE(sheet->IsWizardRunning());
  EXPECT_EQ(CountingGeneralPage::reads, 0);
}

}  // namespace
}  // namespace kivtest
