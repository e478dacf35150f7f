// OK on the Configure card of a FENWA Plus meter's ONLINE window (the simulated meter behind
// the interface box in its analog mode, on the fake clock; message boxes scripted), with
// new engineering units and an upper range value typed in them. Every value is checked
// before the first write: a value the device object refuses stops OK before anything goes
// to the meter, and is checked in the units the same OK writes first. A refusal that only
// the meter gives, after other values of the OK went out, names those.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cards/flow_configure_page.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

using Page = CBaseFenwaConfigurePage;

constexpr uint16_t kUnits = 51;
constexpr uint16_t kUpperRange = 9;
// Image byte 60: the detector's nominal diameter as an index of the meter's size list.
constexpr unsigned kDiameterByte = 60;
// Image byte 188: the units mode and the units list index.
constexpr unsigned kUnitsByte = 188;
constexpr const char* kOnlineQuestion =
    "You're about to make changes to the database which may be downloaded to the transmitter.\n"
    "Are you sure you want to do this?";

class CardOkSimTest : public SimAppTest {
 protected:
  // The meter uploaded into the ONLINE window, its Configure card turned to; `diameter`
  // the detector's size byte (0x5F: beyond the meter's size list, as on a meter whose
  // configuration came out of a random image), 0 the maker's.
  CTabCard* OpenConfigure(uint8_t diameter) {
    if (!StartWith(5)) return nullptr;
    if (diameter != 0) image->SetByte(kDiameterByte, diameter);
    online = Upload();
    if (online == nullptr) return nullptr;
    CTabCard* card = TurnToCard(online, "CGarroxConfigurePage");
    if (card == nullptr) ADD_FAILURE() << "no Configure card";
    return card;
  }

  // The units picked and the upper range value typed, then OK and Yes; the link's work
  // afterwards run.
  void Accept(CTabCard* card, const char* units, const char* upperRange) {
    auto* list = card->Control<QComboBox>(Page::kUnitsList);
    ASSERT_NE(list, nullptr);
    const int index = list->findText(QString::fromUtf8(units), Qt::MatchExactly);
    ASSERT_GE(index, 0) << units;
    list->setCurrentIndex(index);
    emit list->activated(index);
    Type(card, Page::kUrvEdit, QString::fromLatin1(upperRange));
    ASSERT_TRUE(card->IsModified());
    requestsBefore = box.TransmitterRequests().size();
    script->answers = {mb::kIdYes};
    dynamic_cast<CTabSheet&>(*SheetOf(online)).OnAccept();
    // Until every write has its notice (the analog box sends a request every 2.2 s).
    for (int i = 0; i < 400 && SheetOf(online)->WaitCount() > 0; ++i) Run(1);
    EXPECT_EQ(SheetOf(online)->WaitCount(), 0);
    Run(5);
  }

  // The meter's requests since Accept that write.
  std::vector<std::vector<uint8_t>> Writes() const {
    std::vector<std::vector<uint8_t>> writes;
    const auto all = box.TransmitterRequests();
    for (size_t i = requestsBefore; i < all.size(); ++i) {
      if (IsWriteRequest(all[i])) writes.push_back(all[i]);
    }
    return writes;
  }

  std::string Value(uint16_t id) const {
    std::string text;
    if (online->Device()->ReadParameterText(id, text, 0, CTabCard::kCallerTag) != 0) return "<no value>";
    return text;
  }

  CKivDoc* online = nullptr;
  size_t requestsBefore = 0;
};

// One OK: the units picked and the upper range value typed, on a meter with the maker's
// detector (100 mm, "QCX" with two dummies: a range limit of 84.823 m³/h, so the upper range
// value may reach 1017.9 m³/h, 16965 l/min or 16.96e6 cc/min) or one whose detector size
// is not in the meter's list (no range limit: every upper range value is refused).
struct OkCase {
  const char* name;
  uint8_t diameter;  // image byte 60; 0 the maker's
  const char* units;
  const char* upperRange;
  bool refused;  // the upper range value is refused, and with it the whole OK
  const char* written;  // the meter's upper range value afterwards, when written
};
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class CardOkCaseTest : public CardOkSimTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(CardOkCaseTest, EachValueIsCheckedInTheUnitsOkWritesAndARefusalWritesNothing) {
  const OkCase& c = GetParam();
  CTabCard* card = OpenConfigure(c.diameter);
  ASSERT_NE(card, nullptr);
  const uint8_t units = image->Byte(kUnitsByte);
  const std::string range = Value(kUpperRange);
  Accept(card, c.units, c.upperRange);
  if (!c.refused) {
    EXPECT_EQ(Messages(), std::vector<std::string>{kOnlineQuestion});
    EXPECT_EQ(Value(kUnits), c.units);
    EXPECT_EQ(Value(kUpperRange), c.written);
    EXPECT_FALSE(card->IsModified());
    EXPECT_EQ(ControlText(card, Page::kUrvEdit), c.written);
    return;
  }
  std::string refusal;
  online->Device()->FormatDeviceError(kUpperRange, 103, refusal);
  EXPECT_EQ(Messages(), (std::vector<std::string>{kOnlineQuestion, refusal}));
  // Nothing reached the meter: neither the units nor the range.
  EXPECT_EQ(Writes().size(), 0u);
  EXPECT_EQ(image->Byte(kUnitsByte), units);
  EXPECT_EQ(Value(kUnits), "l/h");
  EXPECT_EQ(Value(kUpperRange), range);
  // The card keeps the edits to be mended; Cancel shows the meter's values again.
  EXPECT_TRUE(card->IsModified());
  EXPECT_EQ(ControlText(card, Page::kUnitsList), c.units);
  EXPECT_EQ(ControlText(card, Page::kUrvEdit), c.upperRange);
  dynamic_cast<CTabSheet&>(*SheetOf(online)).OnReject();
  EXPECT_EQ(ControlText(card, Page::kUnitsList), "l/h");
  EXPECT_EQ(ControlText(card, Page::kUrvEdit), range);
  EXPECT_EQ(ControlText(card, Page::kUrvUnits), "l/h");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardOkCaseTest,
    ::testing::Values(
        // The meter whose limits show "?????": its detector size byte is beyond its list.
        OkCase{"DetectorSizeNotInTheList", 0x5F, "l/min", "100", true, ""},
        // Within the range in the new units, far beyond it in the units before OK.
        OkCase{"WithinTheRangeInTheNewUnits", 0, "cc/min", "2000000", false, "2e6"},
        OkCase{"BeyondTheRangeInTheNewUnits", 0, "cc/min", "20000000", true, ""}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST_F(CardOkSimTest, ARefusalOfTheMeterNamesWhatTheSameOkWroteBeforeIt) {
  CTabCard* card = OpenConfigure(0);
  ASSERT_NE(card, nullptr);
  // The meter refuses the range write (command 11, from a zero lower range value) as not
  // valid now; it takes the units.
  ASSERT_NE(transmitter.Meter(), nullptr);
  transmitter.Meter()->RefuseWith(0x11, 0x00, 0x20);
  Accept(card, "l/min", "2000");
  std::string refusal;
  online->Device()->FormatDeviceError(kUpperRange, 107, refusal);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            kOnlineQuestion, refusal + "\n\nWritten to the transmitter by the same OK: Engineering Units PV1"}));
  // The meter holds the new units and the old range, shown in them; the card shows the
  // units and keeps the refused value to be sent again.
  EXPECT_EQ(Value(kUnits), "l/min");
  EXPECT_EQ(Value(kUpperRange), "1060.3");
  EXPECT_EQ(ControlText(card, Page::kUnitsList), "l/min");
  EXPECT_EQ(ControlText(card, Page::kUrvUnits), "l/min");
  EXPECT_EQ(ControlText(card, Page::kUrvEdit), "2000");
  EXPECT_TRUE(card->IsModified());
}

}  // namespace
}  // namespace kivtest
