// The Velmor device object: its parameter set, list order, table slots and PV description.

#include <gtest/gtest.h>

#include "tests/models_ptmv/velmor/velmor_fixture.h"

namespace {

using VelmorDeviceTest = VelmorFixture;

// MakeOffline builds the device with no sink and no link, so the list holds only what the
// constructor creates; the first entry is 114 and the last is 704.
TEST_F(VelmorDeviceTest, HoldsNinetyNineParametersInReverseConstructionOrder) {
  MakeOffline();
  const auto& list = velmor->Parameters();
  ASSERT_EQ(list.size(), 99u);
  EXPECT_EQ(list.front()->GetId(), 114);
  EXPECT_EQ(list.back()->GetId(), 704);
  // Engineering Units PV1 comes before every other units parameter in construction order,
  // so after CJT Units (114) in list order.
  std::vector<uint16_t> ids;
  // The ids are collected in list order so the whole sequence can be compared in a single
  // assertion.
  for (CParameter* p : list) ids.push_back(p->GetId());
  // The whole list: the order of the parameter records in a Velmor file. The second Clear
  // Output (slot 680) reports id 81.
  const std::vector<uint16_t> order = {
      114, 94,  98,  96,  51,  26,  30,  1,   5,   9,   20,  21,  0,   55,  93,  89,  81,
      77,  56,  24,  46,  45,  43,  39,  35,  19,  18,  13,  634, 635, 636, 637, 638, 639,
      642, 643, 644, 645, 646, 647, 648, 649, 650, 651, 652, 653, 654, 655, 656, 657, 658,
      659, 660, 661, 662, 663, 664, 665, 666, 667, 668, 669, 670, 671, 672, 673, 674, 675,
      676, 677, 678, 679, 640, 641, 81,  681, 682, 684, 683, 685, 687, 686, 688, 690, 689,
      691, 693, 692, 694, 696, 695, 697, 699, 698, 700, 701, 702, 703, 704};
  // Checking the expected table's own length first means a failure in the next line comes from the
  // device list, not from a miscounted table.
  ASSERT_EQ(order.size(), 99u);
  EXPECT_EQ(ids, order);
}

TEST_F(VelmorDeviceTest, AnswersItsOwnIdsAndNoneOfThePressureOnes) {
  MakeOffline();
  // Every id from 634 through 704 (71 ids) must resolve, including 680, whose object reports 81.
  for (uint16_t id = 634; id <= 704; ++id) EXPECT_NE(P(id), nullptr) << id;
  for (uint16_t id : {23, 25, 34, 47, 50, 101}) {
    EXPECT_EQ(P(id), nullptr) << id;
    uint16_t status = 0;
    // The device answers 51 from GetParameterStatus for an id it does not hold, and leaves the
    // lookup pointer null.
    EXPECT_EQ(velmor->GetParameterStatus(id, status), 51) << id;
  }
}

TEST_F(VelmorDeviceTest, SlotSixEightyHoldsTheSecondClearOutputReportingId81) {
  MakeOffline();
  CParameter* second = P(680);
  CParameter* first = P(81);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, nullptr);
  // Two distinct objects report id 81, so P(680) must look up by slot, not by the id a parameter
  // reports.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->GetId(), 81);
  EXPECT_EQ(second->GetName(), "Clear Output");
  EXPECT_EQ(first->GetId(), 81);
}

TEST_F(VelmorDeviceTest, OneTemperaturePvOnlineAndOffline) {
  // Each pass builds a new device, offline first and then online; the reset at the end of the pass
  // destroys it before the next one is built.
  for (bool online : {false, true}) {
    if (online) {
      MakeOnline();
    } else {
      MakeOffline();
    }
    EXPECT_EQ(velmor->GetPvCount(), 1);
    // The arrays are pre-filled with 9 so that a getter that skips an entry shows up; the expected
    // zeros mean the three unused entries are written too.
    uint16_t kinds[4] = {9, 9, 9, 9};
    velmor->GetPvKinds(kinds);
    EXPECT_EQ(std::vector<uint16_t>(kinds, kinds + 4), (std::vector<uint16_t>{4, 0, 0, 0}));
    uint32_t flags[4] = {9, 9, 9, 9};
    velmor->GetPvFlags(flags);
    EXPECT_EQ(std::vector<uint32_t>(flags, flags + 4), (std::vector<uint32_t>{1, 0, 0, 0}));
    velmor.reset();
  }
}

TEST_F(VelmorDeviceTest, InitialStatusesOfflineAndOnline) {
  MakeOffline();
  struct Case {
    uint16_t id;
    uint16_t offline;
    uint16_t online;
  };
  const Case cases[] = {
      {0, PARM_UNKNOWN, PARM_UNREAD},      {55, PARM_UNKNOWN, PARM_UNREAD},
      {56, PARM_UNKNOWN, PARM_UNREAD},     {638, PARM_VALID, PARM_UNREAD},
      {21, PARM_UNKNOWN, PARM_UNREAD},     {20, PARM_VALID, PARM_UNREAD},
      {51, PARM_VALID, PARM_UNREAD},       {13, PARM_UNKNOWN, PARM_UNREAD},
      {93, PARM_UNAVAILABLE, PARM_VALID},  {77, PARM_UNAVAILABLE, PARM_VALID},
      {684, PARM_UNAVAILABLE, PARM_UNREAD}, {681, PARM_UNKNOWN, PARM_UNREAD},
      {682, PARM_UNKNOWN, PARM_UNREAD},    {644, PARM_VALID, PARM_UNREAD},
      {35, PARM_UNAVAILABLE, PARM_UNREAD}, {39, PARM_UNAVAILABLE, PARM_UNKNOWN},
      {652, PARM_UNKNOWN, PARM_UNREAD},
  };
  // These are the statuses straight after construction, before any poll or upload.
  for (const Case& c : cases) EXPECT_EQ(P(c.id)->GetStatusRaw(), c.offline) << c.id;
  // A new document's Reference and Notes show as unknown.
  for (uint16_t id : {55, 56}) {
    std::string text;
    // GetValueText succeeds (returns 0) even though the status is unknown, and shows five question
    // marks.
    ASSERT_EQ(P(id)->GetValueText(text, 0), 0) << id;
    EXPECT_EQ(text, "?????") << id;
  }
  // Destroying the offline object first means the two device objects never exist at the same time.
  velmor.reset();
  MakeOnline();
  // Online, most parameters start unread, while 93 and 77 start valid and 39 starts unknown.
  for (const Case& c : cases) EXPECT_EQ(P(c.id)->GetStatusRaw(), c.online) << c.id;
  // Parameter 681 is readable on an online device.
  EXPECT_EQ(P(681)->GetAccess(), PARM_READABLE);
}

}  // namespace
