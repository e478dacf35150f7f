// The sheet's OK when the active card's accept hook fails: the failure is shown with its
// own text, no confirmation question follows, nothing is written and the card keeps its
// edits, so that a second OK after the cause is gone writes them.
#include <QTest>
#include <stdexcept>

#include "core/exceptions.h"
#include "tests/cards/card_fixture.h"

namespace kivtest {
namespace {

enum class Fault { kNone, kDatabase, kPlain };

// The Device Info card with an accept hook that fails as told.
class FailingInfoPage : public CDeviceInfoPage {
 public:
  using CDeviceInfoPage::CDeviceInfoPage;
  static Fault& Next() {
    static Fault fault = Fault::kNone;
    return fault;
  }
  void OnOK() override {
    CDeviceInfoPage::OnOK();
    switch (Next()) {
      case Fault::kDatabase: throw CDatabaseException(ExceptionSource::Named("CSensorTable"), "Probe9");
      case Fault::kPlain: throw std::runtime_error("table unreadable");
      case Fault::kNone: break;
    }
  }
};

struct FailureCase {
  const char* name;
  Fault fault;
  bool online;
  const char* text;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AcceptFailureTest : public CardTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    cards::RegisterCard<FailingInfoPage>("CDeviceInfoPage");
    // Both questions are asked when an accept gets that far.
    app->settings.onlineWrites = 1;
    app->settings.offlineWrites = 1;
  }
  void TearDown() override {
    FailingInfoPage::Next() = Fault::kNone;
    cards::RegisterCard<CDeviceInfoPage>("CDeviceInfoPage");
    CardTest::TearDown();
  }

  std::string DeviceTag() {
    std::string value;
    Device()->ReadParameterText(0, value, 0, 0);
    return value;
  }
};

TEST_P(AcceptFailureTest, AFailedHookStopsTheAcceptBeforeTheQuestion) {
  const FailureCase& c = GetParam();
  ASSERT_NE(OpenSheet(32004, c.online), nullptr);
  auto* card = dynamic_cast<FailingInfoPage*>(Sheet()->GetPage(0));
  ASSERT_NE(card, nullptr);
  auto* tag = card->Control<QLineEdit>(CDeviceInfoPage::kTagControl);
  ASSERT_NE(tag, nullptr);
  tag->selectAll();
  QTest::keyClicks(tag, QStringLiteral("FT-9"));
  ASSERT_TRUE(card->IsModified());

  FailingInfoPage::Next() = c.fault;
  script->answers = {mb::kIdOk, mb::kIdYes};
  Sheet()->OnAccept();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], c.text);
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(card->Binding(CDeviceInfoPage::kTagBinding).Has(STATUS_DIRTY));
  EXPECT_TRUE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  Poll();
  EXPECT_EQ(DeviceTag(), "PT-101");
  EXPECT_EQ(tag->text().toStdString(), "FT-9");

  // The cause gone, the same edit is accepted after its question.
  FailingInfoPage::Next() = Fault::kNone;
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[1], Text(c.online ? 30948 : 30949));
  EXPECT_FALSE(card->IsModified());
  Poll();
  EXPECT_EQ(DeviceTag(), "FT-9");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AcceptFailureTest,
    ::testing::Values(FailureCase{"DatabaseOffline", Fault::kDatabase, false, "CSensorTable: Exception in record Probe9"},
                      FailureCase{"DatabaseOnline", Fault::kDatabase, true, "CSensorTable: Exception in record Probe9"},
                      FailureCase{"PlainOffline", Fault::kPlain, false, "table unreadable"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
