// Synchronous access: a read or write that waits for its notice, optionally with the units
// parameter switched to other units for the length of the value step.

#include <gtest/gtest.h>

#include "tests/core/devobj_services/service_fixture.h"

namespace {

class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units = dev.Add(51, PARM_CHOICE);
    units->m_choice = 3;
    value = dev.Add(26);
    value->m_number = 12.5;
    value->m_unitsParameterId = 51;
    value->onFormat = [this] { unitsSeen.push_back(units->m_choice); };
    text = dev.Add(13, PARM_TEXT);
    text->m_valueText = "PT-101";
  }

  // The message of a CParmException thrown by f, or "" when nothing was thrown.
  template <class F>
  std::string ThrownMessage(F f) {
    try {
      f();
    } catch (const CParmException& e) {
      return e.Message().Str();
    }
    return "";
  }

  HostStub host;
  ScopedHost scoped{host};
  FakeClock clock;
  ScopedClock scopedClock{&clock};
  RecordingSink sink;
  ServiceDevObj dev{&sink};
  ServiceParameter* units = nullptr;
  ServiceParameter* value = nullptr;
  ServiceParameter* text = nullptr;
  std::vector<int16_t> unitsSeen;
};

TEST_F(SyncTest, ReadInCurrentUnits) {
  std::string out;
  dev.ReadThroughRelated(13, out, 7, 0);
  EXPECT_EQ(out, "PT-101");
  // The read is taken from the object (mode 0) and its notice leaves the changed flag alone.
  EXPECT_EQ(text->modes, std::vector<uint16_t>{0});
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{13, op_status::kChanged, 7}}));
  EXPECT_TRUE(text->m_changed);
}

TEST_F(SyncTest, ReadInOtherUnitsSwitchesAndRestoresTheUnits) {
  std::string out;
  dev.ReadThroughRelated(26, out, 4, 5);
  EXPECT_EQ(out, "12.5");
  EXPECT_EQ(unitsSeen, std::vector<int16_t>{5});  // the value was read in the requested units
  EXPECT_EQ(units->m_choice, 3);                   // and the units were put back
  EXPECT_EQ(units->setValues, (std::vector<double>{5, 3}));
  // Read units, write units, read value, write units back: four notices, in that order.
  ASSERT_EQ(sink.notices.size(), 4u);
  const uint16_t ids[] = {51, 51, 26, 51};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sink.notices[i].id, ids[i]) << i;
    EXPECT_EQ(sink.notices[i].tag, 4) << i;
    EXPECT_EQ(sink.notices[i].status & op_status::kResultMask, 0) << i;
  }
  EXPECT_EQ(host.waitCursorDepth, 0);
}

TEST_F(SyncTest, NumberAndChoiceReads) {
  double number = 0;
  dev.ReadNumberThroughRelated(26, number, 0, 0);
  EXPECT_DOUBLE_EQ(number, 12.5);

  // A language with a decimal comma: the value text "12,5" is read as 12.5.
  host.languageCode = 2;
  text->m_valueText = "12,5";
  dev.ReadNumberThroughRelated(13, number, 0, 0);
  EXPECT_DOUBLE_EQ(number, 12.5);
  // A text that is no number gives 0.
  text->m_valueText = "?????";
  dev.ReadNumberThroughRelated(13, number, 0, 0);
  EXPECT_EQ(number, 0.0);

  int16_t choice = 0;
  dev.ReadChoiceThroughRelated(51, choice, 0, 0);
  EXPECT_EQ(choice, 3);
}

TEST_F(SyncTest, WritesInCurrentAndOtherUnits) {
  dev.WriteNumberThroughRelated(26, 40.0, 1, 0);
  EXPECT_DOUBLE_EQ(value->m_number, 40.0);

  value->onFormat = nullptr;
  dev.WriteNumberThroughRelated(26, 41.0, 1, 6);
  EXPECT_DOUBLE_EQ(value->m_number, 41.0);
  EXPECT_EQ(units->setValues, (std::vector<double>{6, 3}));
  EXPECT_EQ(units->m_choice, 3);

  dev.WriteTextThroughRelated(13, "PT-102", 1, 0);
  EXPECT_EQ(text->m_valueText, "PT-102");
  dev.WriteChoiceThroughRelated(51, 2, 1, 0);
  EXPECT_EQ(units->m_choice, 2);
}

TEST_F(SyncTest, FailuresThrowNamingTheFailingParameter) {
  // No such parameter.
  std::string out;
  EXPECT_NE(ThrownMessage([&] { dev.ReadThroughRelated(99, out, 0, 0); }).find("parameter 99"),
            std::string::npos);
  // A units parameter that does not exist.
  value->m_unitsParameterId = 52;
  EXPECT_NE(ThrownMessage([&] { dev.ReadThroughRelated(26, out, 0, 5); }).find("parameter 52"),
            std::string::npos);
  value->m_unitsParameterId = 51;
  // A value that cannot be read: thrown at once, without waiting out the passes.
  value->m_access = PARM_WRITABLE;
  EXPECT_NE(ThrownMessage([&] { dev.ReadThroughRelated(26, out, 0, 0); })
                .find("CDevObj: Exception using parameter 26 - 'Parameter 26'"),
            std::string::npos);
  EXPECT_EQ(host.pumps, 0);
  // A write the parameter refuses.
  text->m_access = PARM_READABLE;
  EXPECT_NE(ThrownMessage([&] { dev.WriteTextThroughRelated(13, "x", 0, 0); }).find("parameter 13"),
            std::string::npos);
  EXPECT_EQ(text->m_valueText, "PT-101");
}

TEST_F(SyncTest, AFailedValueStepStillPutsTheUnitsBack) {
  value->m_access = PARM_WRITABLE;  // not readable
  std::string out = "kept";
  EXPECT_NE(ThrownMessage([&] { dev.ReadThroughRelated(26, out, 0, 5); }).find("parameter 26"),
            std::string::npos);
  EXPECT_EQ(units->setValues, (std::vector<double>{5, 3}));
  EXPECT_EQ(units->m_choice, 3);
  EXPECT_EQ(out, "kept");
}

TEST_F(SyncTest, AFailedUnitsWriteLeavesTheValueAlone) {
  units->m_access = PARM_READABLE;  // the units cannot be changed
  EXPECT_NE(ThrownMessage([&] { dev.WriteNumberThroughRelated(26, 99.0, 0, 5); }).find("parameter 51"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(value->m_number, 12.5);
  EXPECT_TRUE(value->setValues.empty());
}

TEST_F(SyncTest, AWaitThatNeverEndsThrows) {
  value->answer = 3;  // the write starts and never finishes
  EXPECT_NE(ThrownMessage([&] { dev.WriteNumberThroughRelated(26, 1.0, 0, 0); }).find("parameter 26"),
            std::string::npos);
  EXPECT_EQ(host.pumps, CDevObj::kWaitPasses);
}

TEST_F(SyncTest, ValueTextEquals) {
  host.strings = {{900, "PT-101"}, {901, "PT-10"}};
  EXPECT_TRUE(dev.ValueTextEquals(13, 900));
  EXPECT_FALSE(dev.ValueTextEquals(13, 901));
  EXPECT_FALSE(dev.ValueTextEquals(13, 902));  // empty text
  EXPECT_FALSE(dev.ValueTextEquals(99, 900));  // no such parameter: the exception is swallowed
  text->m_access = 0;
  EXPECT_FALSE(dev.ValueTextEquals(13, 900));
}

}  // namespace
