// Numbers kept by the program or sent as the meter's flow range: Flow E.U. Lower and Upper
// Value (Arvo) and the Conversion Factor (Elvix). A text that is no number is refused with
// 104 before anything is parsed; a commit leaves the value valid whatever number it takes
// (a number that stands for none is shown as "?????").

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace {

struct EntryCase {
  const char* name;
  std::function<std::unique_ptr<CDevObj>()> make;
  uint16_t id;
  const char* number;  // a text the parameter takes
  const char* shown;   // that number as shown
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class FlowNumberEntryTest : public ::testing::TestWithParam<EntryCase> {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }
  static std::string Text(CParameter* p) {
    std::string text;
    EXPECT_EQ(p->FormatValueText(text), 0);
    return text;
  }
  HostStub host;
  ScopedHost scopedHost{host};
};

TEST_P(FlowNumberEntryTest, TextThatIsNoNumberIsRefusedAndACommitIsValid) {
  const EntryCase& c = GetParam();
  std::unique_ptr<CDevObj> dev = c.make();
  CParameter* p = dev->GetParameter(c.id);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->ParseValueText(c.number), 0);
  for (const char* text : {"abc", "", "1.5x"}) EXPECT_EQ(p->ParseValueText(text), 104) << text;
  // The refused texts left the pending number alone.
  ASSERT_EQ(p->Commit(), 0);
  EXPECT_EQ(Text(p), c.shown);
  EXPECT_EQ(p->GetStatusRaw() & ~PARM_CHANGED, PARM_VALID);

  // A number that stands for none is parsed into the no-value number (112); committed, it is
  // valid and shown as unknown.
  EXPECT_EQ(p->ParseValueText("1e38"), 112);
  ASSERT_EQ(p->Commit(), 0);
  EXPECT_EQ(p->GetStatusRaw() & ~PARM_CHANGED, PARM_VALID);
  EXPECT_EQ(Text(p), "?????");
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, FlowNumberEntryTest,
    ::testing::Values(EntryCase{"FlowEuLower", [] { return std::make_unique<CDevObjArvo>(); }, 138, "12.5", "12.5"},
                      EntryCase{"FlowEuUpper", [] { return std::make_unique<CDevObjArvo>(); }, 139, "250", "250.0"},
                      EntryCase{"ConversionFactor", [] { return std::make_unique<CDevObjElvix>(); }, 616, "2.5",
                                "2.5"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

}  // namespace
