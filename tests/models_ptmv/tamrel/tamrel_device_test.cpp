// The Tamrel device object: its parameter set, list order, missing ids, PV description, the
// first statuses and access bits of its parameters, and its registration.

#include <gtest/gtest.h>

#include "core/device_classes.h"
#include "tests/models_ptmv/tamrel/tamrel_fixture.h"

namespace {

using TamrelDeviceTest = TamrelFixture;

// Construction order.
const std::vector<uint16_t> kConstructionOrder = {
    633, 632, 630, 631, 629, 628, 13, 18, 19, 23, 50, 34, 35, 39, 43, 45, 46, 24, 56,
    57,  61,  65,  69,  73,  77,  81, 85, 86, 87, 88, 48, 49, 47, 89, 93, 55, 0,  21,
    20,  25,  101, 9,   5,   1,   30, 26, 51, 95, 96, 97, 98, 99, 100, 102, 94, 114};

TEST_F(TamrelDeviceTest, HoldsFiftySixParametersInReverseConstructionOrder) {
  MakeOffline();
  ASSERT_EQ(kConstructionOrder.size(), 56u);
  std::vector<uint16_t> ids;
  for (CParameter* p : tamrel->Parameters()) ids.push_back(p->GetId());
  const std::vector<uint16_t> expected(kConstructionOrder.rbegin(), kConstructionOrder.rend());
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(ids.front(), 114);
  EXPECT_EQ(ids.back(), 633);
  // Every one is found by its id.
  for (uint16_t id : kConstructionOrder) {
    ASSERT_NE(P(id), nullptr) << id;
    EXPECT_EQ(P(id)->GetId(), id);
  }
}

TEST_F(TamrelDeviceTest, EngineeringUnitsPv1IsBuiltBeforeSvUnits) {
  MakeOffline();
  std::vector<uint16_t> ids;
  for (CParameter* p : tamrel->Parameters()) ids.push_back(p->GetId());
  const auto units = std::find(ids.begin(), ids.end(), 51);
  const auto sv = std::find(ids.begin(), ids.end(), 114);
  // List order is the reverse of construction.
  EXPECT_LT(sv - ids.begin(), units - ids.begin());
}

TEST_F(TamrelDeviceTest, HasNoMeterIdsAndNothingAbove102ButItsOwn) {
  MakeOffline();
  for (uint16_t id = 0; id < 705; ++id) {
    const bool own = std::find(kConstructionOrder.begin(), kConstructionOrder.end(), id) !=
                     kConstructionOrder.end();
    EXPECT_EQ(P(id) != nullptr, own) << id;
  }
  for (uint16_t id : {136, 137, 138, 139, 140, 103, 113, 115, 627, 634}) {
    uint16_t status = 0;
    EXPECT_EQ(tamrel->GetParameterStatus(id, status), 51) << id;
  }
}

TEST_F(TamrelDeviceTest, OneTemperaturePvOnlineAndOfflineWithoutReadingAnything) {
  for (bool online : {false, true}) {
    if (online) {
      MakeOnline();
    } else {
      MakeOffline();
    }
    // Sensor Type unread online, unknown offline: neither is consulted.
    EXPECT_EQ(tamrel->GetPvCount(), 1);
    EXPECT_EQ(tamrel->GetFlaggedPvCount(), 1);
    uint16_t kinds[4] = {9, 9, 9, 9};
    EXPECT_NO_THROW(tamrel->GetPvKinds(kinds));
    EXPECT_EQ(std::vector<uint16_t>(kinds, kinds + 4), (std::vector<uint16_t>{4, 0, 0, 0}));
    uint32_t flags[4] = {9, 9, 9, 9};
    tamrel->GetPvFlags(flags);
    EXPECT_EQ(std::vector<uint32_t>(flags, flags + 4), (std::vector<uint32_t>{1, 0, 0, 0}));
    tamrel.reset();
  }
}

struct StartCase {
  uint16_t id;
  uint16_t offline;
  uint16_t online;
  uint16_t offlineAccess;
  uint16_t onlineAccess;
};

constexpr uint16_t R = PARM_READABLE;
constexpr uint16_t W = PARM_WRITABLE;
constexpr uint16_t RW = PARM_READABLE | PARM_WRITABLE;

TEST_F(TamrelDeviceTest, FirstStatusesAndAccessByRule) {
  const StartCase cases[] = {
      // Texts: "?????" unknown offline; empty texts valid.
      {0, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {55, PARM_VALID, PARM_UNREAD, RW, RW},
      {56, PARM_VALID, PARM_UNREAD, RW, RW},
      {18, PARM_UNKNOWN, PARM_UNREAD, R, R},
      {19, PARM_UNKNOWN, PARM_UNREAD, R, R},
      // Numbers at 1e38.
      {1, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {13, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {102, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      // Range limits: read-only online only.
      {26, PARM_UNKNOWN, PARM_UNREAD, RW, R},
      {30, PARM_UNKNOWN, PARM_UNREAD, RW, R},
      // Choices by their unknown marker; Transmitter Type keeps the catalogue's read-only.
      {20, PARM_VALID, PARM_UNREAD, R, R},
      {21, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {23, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {24, PARM_UNKNOWN, PARM_UNREAD, RW, R},
      {50, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {51, PARM_VALID, PARM_UNREAD, RW, RW},
      {114, PARM_VALID, PARM_UNREAD, RW, RW},
      {97, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {628, PARM_UNKNOWN, PARM_UNREAD, RW, RW},
      {633, PARM_UNKNOWN, PARM_UNREAD, RW, R},
      // Write protection and the passwords.
      {630, PARM_UNAVAILABLE, PARM_UNREAD, RW, RW},
      {631, PARM_UNAVAILABLE, PARM_VALID, RW, RW},
      {632, PARM_UNAVAILABLE, PARM_VALID, W, W},
      // Live values.
      {35, PARM_UNAVAILABLE, PARM_UNREAD, 0, R},
      {43, PARM_UNAVAILABLE, PARM_UNREAD, 0, R},
      {45, PARM_UNAVAILABLE, PARM_UNREAD, 0, R},
      {46, PARM_UNAVAILABLE, PARM_UNREAD, 0, R},
      {39, PARM_UNAVAILABLE, PARM_UNKNOWN, 0, R},
      {99, PARM_UNAVAILABLE, PARM_UNKNOWN, 0, R},
      // Commands.
      {47, PARM_UNAVAILABLE, PARM_VALID, W, W},
      {77, PARM_UNAVAILABLE, PARM_VALID, W, W},
      {81, PARM_UNAVAILABLE, PARM_VALID, W, W},
      {89, PARM_UNAVAILABLE, PARM_VALID, W, W},
      {93, PARM_UNAVAILABLE, PARM_VALID, W, W},
      {94, PARM_UNAVAILABLE, PARM_VALID, W, W},
      {57, PARM_UNAVAILABLE, PARM_UNAVAILABLE, W, W},
      {48, PARM_UNAVAILABLE, PARM_UNAVAILABLE, W, W},
      {85, PARM_UNAVAILABLE, PARM_UNAVAILABLE, W, W},
  };
  MakeOffline();
  for (const StartCase& c : cases) {
    EXPECT_EQ(P(c.id)->GetStatusRaw(), c.offline) << c.id;
    EXPECT_EQ(TamrelPeek::Access(P(c.id)), c.offlineAccess) << c.id;
  }
  tamrel.reset();
  MakeOnline();
  for (const StartCase& c : cases) {
    EXPECT_EQ(P(c.id)->GetStatusRaw(), c.online) << c.id;
    EXPECT_EQ(TamrelPeek::Access(P(c.id)), c.onlineAccess) << c.id;
  }
}

TEST_F(TamrelDeviceTest, InitialValuesOfTheChoicesAndTexts) {
  MakeOffline();
  struct ChoiceCase {
    uint16_t id;
    int16_t choice;
  };
  for (const ChoiceCase& c : {ChoiceCase{633, 2}, {630, 2}, {629, 2}, {628, 2}, {24, 2}, {25, 2},
                              {101, 2}, {95, 2}, {96, 2}, {97, 2}, {98, 2}, {23, 6}, {50, 16},
                              {21, 21}, {20, 1}, {51, 13}, {114, 13}}) {
    EXPECT_EQ(TamrelPeek::Choice(P(c.id)), c.choice) << c.id;
  }
  EXPECT_EQ(TamrelPeek::Text(P(631)), "");
  EXPECT_EQ(TamrelPeek::Text(P(0)), "?????");
  std::string text;
  EXPECT_EQ(P(20)->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "Tamrel");
}

// A new document set to a Tamrel type: the latching (and, for the Pellix, the NAMUR
// configuration) come into use still holding neither of their values. They stay unknown, so
// a download leaves their requests out and the transmitter keeps its own, instead of sending
// the unknown choice as "Latching".
TEST_F(TamrelDeviceTest, AChoiceThatComesIntoUseWithoutAValueStaysUnknown) {
  for (const char* type : {"Sorvane", "Pellix"}) {
    SCOPED_TRACE(type);
    MakeOffline();
    for (int i = 0; i < 4; ++i) tamrel->Poll();
    ASSERT_EQ(P(628)->GetStatusRaw(), PARM_UNAVAILABLE);
    ASSERT_EQ(tamrel->WriteParameterText(633, type, 1, 3), 0);
    for (int i = 0; i < 4; ++i) tamrel->Poll();
    EXPECT_EQ(P(628)->GetStatusRaw(), PARM_UNKNOWN);
    int16_t choice = 0;
    EXPECT_NE(P(628)->GetChoiceEx(choice, 3), 0);
    std::string text;
    EXPECT_EQ(P(628)->GetValueText(text, 0), 0);
    EXPECT_EQ(text, "?????");
    // A value set afterwards is one.
    ASSERT_EQ(tamrel->WriteParameterText(628, "Non-Latching", 1, 3), 0);
    for (int i = 0; i < 4; ++i) tamrel->Poll();
    EXPECT_EQ(P(628)->GetStatusRaw(), PARM_VALID);
    tamrel.reset();
  }
}

TEST_F(TamrelDeviceTest, RegistersItsRuntimeClass) {
  EXPECT_TRUE(RegisterTamrelDeviceClass());
  EXPECT_STREQ(CDevObjTamrel::kRuntimeClass.className, "CDevObjTamrel");
  EXPECT_EQ(CDevObjTamrel::kDeviceType, 32005);
}

}  // namespace
