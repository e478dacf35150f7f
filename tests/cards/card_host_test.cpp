// The cards and the device sheets against a stub host (cards/card_host.h) instead of a
// started application: a card is built only while a program runs, a sheet shows the card
// groups the host's options ask for, and the re-application after the Options command
// follows changed options and switches the status scan.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "cards/card_host.h"
#include "cards/device_sheets.h"
#include "cards/general_page.h"
#include "cards/tab_sheet.h"
#include "framework/language_library.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/elvix_device.h"

namespace kivtest {

QApplication& App();

namespace {

class StubHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(library.Load());
    kiv::LanguageLibrary::SetCurrent(&library);
    cards::RegisterStandardCards();
    host.running = true;
  }

  void TearDown() override {
    device_sheet::CurrentFactory() = nullptr;
    sheet.reset();
    view.reset();
    kiv::LanguageLibrary::SetCurrent(nullptr);
  }

  // The sheet of a device type on a view of a document that holds the device; the host
  // answers the document and its device object as the program would.
  CDeviceSheetBase* Open(uint16_t type, std::unique_ptr<CDevObj> device, bool online) {
    MakeView(type, std::move(device), online);
    sheet = cards::CreateDeviceSheet(type, *view, online);
    return dynamic_cast<CDeviceSheetBase*>(sheet.get());
  }

  void MakeView(uint16_t type, std::unique_ptr<CDevObj> device, bool online) {
    auto* document = new CKivDoc(online);
    document->SetDevice(std::move(device), type);
    view = std::make_unique<CKivView>(document);
    host.document = document;
    host.device = document->Device();
  }

  bool Shown(const char* className) const {
    auto* base = dynamic_cast<CDeviceSheetBase*>(sheet.get());
    CTabCard* card = base != nullptr ? base->Card(className) : nullptr;
    return card != nullptr && base->GetPageIndex(card) >= 0;
  }

  kiv::LanguageLibrary library;
  CardHostStub host;
  ScopedCardHost installed{host};
  std::unique_ptr<CKivView> view;
  std::unique_ptr<CTabSheet> sheet;
};

TEST_F(StubHostTest, CardsAreBuiltOnlyWhileAProgramRuns) {
  host.running = false;
  EXPECT_THROW(CGeneralPage(nullptr, 181, 0), std::runtime_error);
  host.running = true;
  EXPECT_NO_THROW(CGeneralPage(nullptr, 181, 0));
}

TEST_F(StubHostTest, EnteredSheetFactoryMakesNoSheetWithoutARunningProgram) {
  // What the device view calls: the card that refuses becomes no sheet, which the view
  // reports.
  cards::InstallDeviceSheets();
  ASSERT_TRUE(device_sheet::CurrentFactory());
  MakeView(32004, std::make_unique<CDevObjArvo>(), true);
  host.running = false;
  EXPECT_EQ(device_sheet::CurrentFactory()(32004, *view, true), nullptr);
  host.running = true;
  std::unique_ptr<CDeviceSheet> made = device_sheet::CurrentFactory()(32004, *view, true);
  EXPECT_NE(dynamic_cast<CArvoSheet*>(made.get()), nullptr);
}

TEST_F(StubHostTest, SheetShowsTheGroupsTheOptionsAskFor) {
  struct Case {
    const char* name;
    bool online;
    uint32_t calibrationEnabled;
    uint32_t statusScan;
    bool calibrationShown;
    bool statusShown;
  };
  const std::vector<Case> cases = {
      {"online, all on", true, 1, 1, true, true},
      {"online, calibration off", true, 0, 1, false, true},
      {"online, status scan off", true, 1, 0, true, false},
      {"offline: online-only cards never", false, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.options = CardOptions{};
    host.options.calibrationEnabled = c.calibrationEnabled;
    host.options.statusScan = c.statusScan;
    ASSERT_NE(Open(32004, std::make_unique<CDevObjArvo>(), c.online), nullptr);
    EXPECT_TRUE(Shown("CGeneralPage"));
    EXPECT_EQ(Shown("CCalibrationPage"), c.calibrationShown);
    EXPECT_EQ(Shown("COutputCalibrationPage"), c.calibrationShown);
    EXPECT_EQ(Shown("CDetailStatusPage"), c.statusShown);
    sheet.reset();
    view.reset();
  }
}

TEST_F(StubHostTest, OptionsAppliedAgainFollowTheHostAndSwitchTheStatusScan) {
  host.options.statusScan = 0;
  CDeviceSheetBase* base = Open(32004, std::make_unique<CDevObjArvo>(), true);
  ASSERT_NE(base, nullptr);
  ASSERT_FALSE(Shown("CDetailStatusPage"));

  // The scan is switched last (a card shown on the way may ask for it too).
  host.options.statusScan = 1;
  base->ApplyOptions();
  EXPECT_EQ(base->GetPageIndex(base->Card("CDetailStatusPage")), base->GetPageCount() - 1);
  ASSERT_FALSE(host.statusScanRequests.empty());
  EXPECT_TRUE(host.statusScanRequests.back());

  host.options.statusScan = 0;
  host.options.calibrationEnabled = 0;
  const size_t before = host.statusScanRequests.size();
  base->ApplyOptions();
  EXPECT_FALSE(Shown("CDetailStatusPage"));
  EXPECT_FALSE(Shown("CCalibrationPage"));
  ASSERT_GT(host.statusScanRequests.size(), before);
  EXPECT_FALSE(host.statusScanRequests.back());
}

TEST_F(StubHostTest, ExpertCardsFollowTheDetailFlowOption) {
  host.options.detailFlowEnabled = 0;
  CDeviceSheetBase* base = Open(32006, std::make_unique<CDevObjElvix>(), false);
  ASSERT_NE(base, nullptr);
  ASSERT_TRUE(base->HasExpertGroup());
  EXPECT_FALSE(Shown("CAlgorithmPage"));

  host.options.detailFlowEnabled = 1;
  base->ApplyOptions();
  EXPECT_TRUE(Shown("CAlgorithmPage"));
  EXPECT_TRUE(Shown("CDynamicPage"));
  // An offline sheet does not touch the status scan.
  EXPECT_TRUE(host.statusScanRequests.empty());
}

}  // namespace
}  // namespace kivtest
