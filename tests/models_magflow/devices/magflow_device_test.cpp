// The magnetic-flow device objects: parameter sets in list order, absent ids, first
// statuses, PV kinds; the units mode and engineering units decoded from the image, their
// conversions and write frames; the function parameters' codes, valid sets and group
// 0x23; the Holvin PV2-PV4 units.

#include <gtest/gtest.h>

#include <map>

#include <memory>
#include <typeinfo>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "core/device_classes.h"
#include "models/magflow/magflow_device.h"
#include "models/magflow/magflow_display_parameters.h"
#include "models/magflow/magflow_holvin_pv_parameters.h"
#include "models/magflow/magflow_units_parameters.h"
#include "models/magflow/magflow_detector_parameters.h"
#include "models/magflow/magflow_identity_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

// Ids in the order the Fenwa object constructs its parameters; Parameters() lists them back to
// front, so the test compares against the reverse of this order. It has 86 entries, which the list
// test also checks.
const std::vector<uint16_t> kFenwaOrder = {
    93,  47,  18,  19,  34,  56,  55,  50,  101, 25,  23,  13,  489, 488, 506, 507, 479, 480, 511, 493, 476, 508,
    509, 504, 505, 474, 475, 477, 478, 500, 512, 513, 501, 503, 494, 495, 502, 496, 497, 498, 499, 73,  39,  35,
    43,  77,  81,  85,  86,  87,  88,  48,  49,  518, 490, 491, 492, 516, 515, 514, 46,  45,  510, 20,  0,   485,
    484, 483, 481, 482, 472, 5,   473, 9,   1,   30,  26,  114, 486, 487, 51,  471, 470, 21,  517, 135};

// Builds the SV object's construction order: 13 ids of its own come first, then the whole Fenwa
// order, with 526 inserted right after 482. That gives 13 + 86 + 1 = 100 ids.
std::vector<uint16_t> GarroxOrder() {
  std::vector<uint16_t> order = {532, 531, 529, 530, 528, 527, 525, 524, 523, 522, 521, 519, 520};
  for (uint16_t id : kFenwaOrder) {
    order.push_back(id);
    // 526 sits directly after 482, so the reversed list shows 526 just before 482.
    if (id == 482) order.push_back(526);
  }
  return order;
}

// Builds the MV object's construction order: 66 ids of its own, then the SV order without 517.
// That gives 66 + 99 = 165 ids.
std::vector<uint16_t> HolvinOrder() {
  std::vector<uint16_t> order = {549, 550, 551, 552, 66,  67,  68,  70,  71,  72,  74,  75,  76,  78,  79,  80,  82,
                                 83,  84,  90,  91,  92,  36,  37,  38,  40,  41,  42,  554, 555, 2,   3,   4,   6,
                                 7,   8,   10,  11,  12,  14,  27,  28,  29,  31,  32,  33,  52,  53,  54,  543, 544,
                                 553, 545, 546, 547, 548, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542};
  for (uint16_t id : GarroxOrder()) {
    // 517 is the only SV id the MV object leaves out, which matches the null lookup of 517 on the
    // MV object in the absence test.
    if (id != 517) order.push_back(id);
  }
  return order;
}

// Copies the ids in the order Parameters() yields them, so comparing lists checks order as well as
// membership.
std::vector<uint16_t> ListIds(CDevObj& device) {
  std::vector<uint16_t> ids;
  for (CParameter* p : device.Parameters()) ids.push_back(p->GetId());
  return ids;
}

// Takes the vector by value and returns a new one built from its reverse iterators.
std::vector<uint16_t> Reversed(std::vector<uint16_t> ids) { return {ids.rbegin(), ids.rend()}; }

// Fixture shared by every test here: before each test it installs the catalogue strings on the
// fake host.
class MagflowDeviceTest : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }
};

// Checks the full order of each model's list against the reversed construction order, and the
// exact sizes 86, 100 and 165.
TEST_F(MagflowDeviceTest, ParameterListsRunInTheReverseOfTheConstructionOrder) {
  CDevObjFenwa fenwa;
  CDevObjFenwaSV garrox;
  CDevObjFenwaMV holvin;
  EXPECT_EQ(ListIds(fenwa), Reversed(kFenwaOrder));
  EXPECT_EQ(ListIds(garrox), Reversed(GarroxOrder()));
  EXPECT_EQ(ListIds(holvin), Reversed(HolvinOrder()));
  EXPECT_EQ(kFenwaOrder.size(), 86u);
  EXPECT_EQ(GarroxOrder().size(), 100u);
  EXPECT_EQ(HolvinOrder().size(), 165u);
  // Every object is filed under the id it reports.
  for (CDevObj* device : std::initializer_list<CDevObj*>{&fenwa, &garrox, &holvin}) {
    // Looking up a listed parameter by its own id must return that same pointer, so no id is
    // registered twice for different objects.
    for (CParameter* p : device->Parameters()) EXPECT_EQ(device->GetParameter(p->GetId()), p);
  }
}

// 517 is absent from the MV object, 519-532 exist only from the SV object on, the PV2-PV4 block
// exists only on the MV object, and 533-555 are absent from the SV object.
TEST_F(MagflowDeviceTest, IdsOutsideAModelsTableAreAbsent) {
  CDevObjFenwa fenwa;
  CDevObjFenwaSV garrox;
  CDevObjFenwaMV holvin;
  EXPECT_EQ(holvin.GetParameter(517), nullptr);
  for (uint16_t id = 519; id <= 532; ++id) EXPECT_EQ(fenwa.GetParameter(id), nullptr) << id;
  for (uint16_t id : {2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 27, 28, 29, 31, 32, 33, 36, 37, 38, 40, 41, 42, 52, 53, 54, 66,
                      67, 68, 70, 71, 72, 74, 75, 76, 78, 79, 80, 82, 83, 84, 90, 91, 92}) {
    EXPECT_EQ(fenwa.GetParameter(id), nullptr) << id;
    EXPECT_EQ(garrox.GetParameter(id), nullptr) << id;
    EXPECT_NE(holvin.GetParameter(id), nullptr) << id;
  }
  for (uint16_t id = 533; id <= 555; ++id) EXPECT_EQ(garrox.GetParameter(id), nullptr) << id;
  // Dereferences without a null check, so a missing 545 or 555 on the MV object would crash the
  // test rather than fail it.
  EXPECT_EQ(holvin.GetParameter(545)->GetId(), 545);
  EXPECT_EQ(holvin.GetParameter(555)->GetId(), 555);
}

TEST_F(MagflowDeviceTest, OfflineStatusesFollowTheInitialValues) {
  CDevObjFenwa fenwa;
  struct Case {
    uint16_t id;
    uint16_t status;
  };
  const Case cases[] = {{0, PARM_UNKNOWN},   {18, PARM_UNKNOWN},    {19, PARM_UNKNOWN}, {34, PARM_UNKNOWN},
                        {55, PARM_VALID},    {56, PARM_VALID},      {1, PARM_UNKNOWN},  {26, PARM_UNKNOWN},
                        {30, PARM_VALID},    {35, PARM_UNAVAILABLE}, {45, PARM_UNAVAILABLE},
                        {47, PARM_UNAVAILABLE}, {48, PARM_UNAVAILABLE}, {93, PARM_UNAVAILABLE},
                        {135, PARM_VALID},   {51, PARM_VALID},      {20, PARM_VALID}};
  // The status is masked with 0x17 before it is compared with the PARM_ constants, so other status
  // bits do not affect the result.
  for (const Case& c : cases) EXPECT_EQ(fenwa.GetParameter(c.id)->GetStatus(0) & 0x17, c.status) << c.id;
  int16_t type = 0;
  // Parameter 20 starts with a different first choice on each model: 4 on Fenwa, 5 on SV, and no
  // known value on MV.
  ASSERT_EQ(fenwa.GetParameter(20)->GetChoiceEx(type, 1), 0);
  EXPECT_EQ(type, 4);
  CDevObjFenwaSV garrox;
  ASSERT_EQ(garrox.GetParameter(20)->GetChoiceEx(type, 1), 0);
  EXPECT_EQ(type, 5);
  CDevObjFenwaMV holvin;
  EXPECT_EQ(holvin.GetParameter(20)->GetStatus(0) & 0x17, PARM_UNKNOWN);
}

// The MV object reports four PVs of which the first two are flagged; the other two models report
// one flagged PV.
TEST_F(MagflowDeviceTest, PvCountsKindsAndFlags) {
  struct Case {
    std::unique_ptr<CDevObj> device;
    short count;
    short flagged;
    std::vector<uint16_t> kinds;
    std::vector<uint32_t> flags;
  };
  Case cases[] = {{std::make_unique<CDevObjFenwa>(), 1, 1, {5, 0, 0, 0}, {1, 0, 0, 0}},
                  {std::make_unique<CDevObjFenwaSV>(), 1, 1, {5, 0, 0, 0}, {1, 0, 0, 0}},
                  {std::make_unique<CDevObjFenwaMV>(), 4, 2, {5, 5, 4, 6}, {1, 1, 0, 0}}};
  for (Case& c : cases) {
    EXPECT_EQ(c.device->GetPvCount(), c.count);
    EXPECT_EQ(c.device->GetFlaggedPvCount(), c.flagged);
    // The arrays are zero-filled, so slots a single-PV device leaves unwritten still compare as 0.
    uint16_t kinds[4] = {};
    uint32_t flags[4] = {};
    c.device->GetPvKinds(kinds);
    c.device->GetPvFlags(flags);
    EXPECT_EQ(std::vector<uint16_t>(kinds, kinds + 4), c.kinds);
    EXPECT_EQ(std::vector<uint32_t>(flags, flags + 4), c.flags);
  }
}

TEST_F(MagflowDeviceTest, RegistrationBuildsTheTwoTypesAndLoadsAllThree) {
  // After registration, type codes 32008 and 32009 create the Fenwa and SV classes; the MV class
  // is reached only through its class name.
  ASSERT_TRUE(RegisterMagflowDeviceClasses());
  auto fenwa = CreateDevice(32008, nullptr, nullptr, false, 14);
  auto garrox = CreateDevice(32009, nullptr, nullptr, false, 14);
  ASSERT_NE(fenwa, nullptr);
  ASSERT_NE(garrox, nullptr);
  EXPECT_STREQ(fenwa->GetRuntimeClass()->className, "CDevObjFenwa");
  EXPECT_STREQ(garrox->GetRuntimeClass()->className, "CDevObjFenwaSV");
  EXPECT_NE(CreateDeviceObject("CDevObjFenwaMV"), nullptr);
}

// ---- Units mode and engineering units ---------------------------------------------------------------

class MagflowUnitsTest : public MagflowDeviceTest {
 protected:
  // Makes a fresh direct link and builds an online device on it; callers reset the device before
  // the link so the device never outlives it.
  template <class Device>
  std::unique_ptr<Device> Online() {
    MakeDirectLink();
    return std::make_unique<Device>(nullptr, link.get(), false);
  }
  // Returns the parameter's value text; any status GetValueText returns is ignored.
  static std::string Text(CParameter* p) {
    std::string out;
    p->GetValueText(out, 0);
    return out;
  }
};

// Byte 188 of the uploaded image drives both the units mode (135) and the engineering units (51).
// Byte 0xC0 yields mode 3, which reports unknown, so the units text is checked only when the mode
// is valid.
TEST_F(MagflowUnitsTest, FenwaImageByte188GivesModeAndUnits) {
  struct Case {
    uint8_t byte;
    int16_t mode;
    uint16_t modeStatus;
    const char* units;
  };
  const Case cases[] = {{0x45, 1, PARM_VALID, "lb/sec"}, {0x02, 0, PARM_VALID, "l/h"}, {0x81, 2, PARM_VALID, "ft/sec"},
                        {0xC0, 3, PARM_UNKNOWN, "?????"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    auto dev = Online<CDevObjFenwa>();
    // The image has to be set before DecodeFromUpload, because both decodes read byte 188 from it.
    SetImage(188, {c.byte});
    CParameter* mode = dev->GetParameter(135);
    CParameter* units = dev->GetParameter(51);
    mode->DecodeFromUpload();
    units->DecodeFromUpload();
    EXPECT_EQ(mode->GetStatus(0) & 0x17, c.modeStatus);
    if (c.modeStatus == PARM_VALID) {
      int16_t choice = -1;
      mode->GetChoiceEx(choice, 3);
      EXPECT_EQ(choice, c.mode);
      EXPECT_EQ(Text(units), c.units);
    }
    // The device was built with a raw link pointer, so it is destroyed first, and each case gets a
    // fresh link.
    dev.reset();
    link.reset();
  }
}

// The image ends at offset 187, so byte 188 is missing and both parameters stay unknown instead of
// decoding a default.
TEST_F(MagflowUnitsTest, MissingImageByteLeavesBothUnknown) {
  auto dev = Online<CDevObjFenwa>();
  SetImage(187, {0x00});
  dev->GetParameter(135)->DecodeFromUpload();
  dev->GetParameter(51)->DecodeFromUpload();
  EXPECT_EQ(dev->GetParameter(135)->GetStatus(0) & 0x17, PARM_UNKNOWN);
  EXPECT_EQ(dev->GetParameter(51)->GetStatus(0) & 0x17, PARM_UNKNOWN);
}

// FromBaseUnits scales by the current unit and depends on the mode: volume units use a fixed
// factor, mass units read the specific gravity (517), and velocity units read the detector
// diameter (471).
TEST_F(MagflowUnitsTest, FenwaConversionsFollowTheMode) {
  CDevObjFenwa dev;
  CParameter* mode = dev.GetParameter(135);
  CParameter* units = dev.GetParameter(51);
  ASSERT_EQ(units->SetChoiceEx(2, 3), 0);
  EXPECT_EQ(Text(units), "l/h");
  // With choice 2, "l/h", one base unit converts to 1000 and ToBaseUnits inverts this exactly.
  EXPECT_NEAR(units->FromBaseUnits(1.0), 1000.0, 1e-9);
  EXPECT_NEAR(units->ToBaseUnits(1000.0), 1.0, 1e-12);
  // Mass flow through the specific gravity.
  ASSERT_EQ(mode->SetChoiceEx(1, 1), 0);
  ASSERT_EQ(units->SetChoiceEx(0, 3), 0);
  EXPECT_EQ(Text(units), "Kg/min");
  ASSERT_EQ(dev.GetParameter(517)->SetNumberEx(1.0, 3), 0);
  // 16.66666667 is 1000 / 60, the expected value with a specific gravity of 1.0.
  EXPECT_NEAR(units->FromBaseUnits(1.0), 16.66666667, 1e-8);
  // Velocity through the detector diameter (100 mm).
  ASSERT_EQ(mode->SetChoiceEx(2, 1), 0);
  ASSERT_EQ(units->SetChoiceEx(0, 3), 0);
  std::vector<int16_t> sizes;
  CParameter* diameter = dev.GetParameter(471);
  // The diameter's choice index for 100 mm is not fixed, so the test tries each valid choice until
  // GetNumberEx reads back 100.0.
  diameter->GetChoiceValues(sizes);
  bool found = false;
  for (int16_t size : sizes) {
    diameter->SetChoiceEx(size, 3);
    double mm = 0.0;
    if (diameter->GetNumberEx(mm, 1) == 0 && mm == 100.0) {
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found);
  // 0.03536776513 equals 1 / (3600 × π × 0.05²), which uses the cross-section of a 100 mm bore in
  // square metres.
  EXPECT_NEAR(units->FromBaseUnits(1.0), 0.03536776513, 1e-10);
  // Without a specific gravity the mass units convert to 0.
  ASSERT_EQ(mode->SetChoiceEx(1, 1), 0);
  // Clearing the specific gravity with PARM_NO_VALUE makes the mass conversion return 0 instead of
  // failing.
  dev.GetParameter(517)->SetNumberEx(PARM_NO_VALUE, 3);
  EXPECT_EQ(units->FromBaseUnits(1.0), 0.0);
}

// The SV object offers one combined units list. An index encodes to a code, and the code range
// picks the mode: 96 and above is 2, 39 and above is 1, otherwise 0.
TEST_F(MagflowUnitsTest, GarroxCombinedList) {
  CDevObjFenwaSV dev;
  CParameter* units = dev.GetParameter(51);
  struct Case {
    int16_t index;
    const char* text;
  };
  for (const Case& c : {Case{15, "Kg/h"}, Case{17, "Kg/min"}, Case{13, "m/sec"}, Case{0, "m³/h"}}) {
    uint8_t code = 0;
    // EncodeUnitsCode maps the list index to the device code, which is then used to pick the mode
    // under which the text is expected.
    ASSERT_EQ(units->EncodeUnitsCode(c.index, code), 0);
    units->SetChoiceEx(c.index, 3);
    // The text shows only while the unit belongs to the mode's list.
    const int16_t mode = code >= 96 ? 2 : code >= 39 ? 1 : 0;
    dev.GetParameter(135)->SetChoiceEx(mode, 3);
    EXPECT_EQ(Text(units), c.text) << c.index;
  }
  uint8_t code = 0;
  // Index 40 encodes to 24, which is below 39 and therefore belongs to mode 0.
  units->EncodeUnitsCode(40, code);
  EXPECT_EQ(code, 24);
}

TEST_F(MagflowUnitsTest, UnitsWriteFrames) {
  // A bare catalogue object holds only the sibling parameters the units writes read: the mode,
  // LRV, URV and URV2. Open exposes the pending choice and request buffer.
  CatalogueDevObj dev;
  dev.Add(new CFenwaParmUnitsMode(&dev, nullptr, 14, 0));
  dev.Add(new CFenwaParmLowerRangeValue(&dev, nullptr, 14, 0.0));
  dev.Add(new CFenwaParmUpperRangeValue(&dev, nullptr, 14, 0.5));
  dev.Add(new CFenwaParmUrv2Pv1(&dev, nullptr, 14, 0.25));
  auto* units = dev.Add(new Open<CFenwaParmEngUnits>(&dev, nullptr, 14, 24));
  units->m_pendingChoice = 3;
  // The first frame carries the pending choice; only its first seven bytes are compared.
  ASSERT_EQ(units->BuildWriteRequest1(), 0);
  EXPECT_EQ(Bytes(units->m_request.begin(), units->m_request.begin() + 7),
            (Bytes{0x00, 0x05, 0x02, 0xB1, 0x18, 0x03, 0x00}));
  ASSERT_EQ(units->BuildWriteRequest2(), 0);
  uint8_t half[3] = {};
  uint8_t quarter[3] = {};
  // PutDeviceNumber produces the expected 3-byte encodings of 0.5 and 0.25, so the test does not
  // hard-code the number format.
  wire::PutDeviceNumber(0.5, half);
  wire::PutDeviceNumber(0.25, quarter);
  EXPECT_EQ(Bytes(units->m_request.begin(), units->m_request.begin() + 12),
            (Bytes{0x00, 0x0A, 0x02, 0xB1, 0x22, 0x31, half[0], half[1], half[2], quarter[0], quarter[1], quarter[2]}));
  // Mass mode: the units byte of the spans is 01 and the mode code joins the index.
  dev.GetParameter(135)->SetChoiceEx(1, 3);
  ASSERT_EQ(units->BuildWriteRequest1(), 0);
  EXPECT_EQ(units->m_request[5], 0x43);
  ASSERT_EQ(units->BuildWriteRequest2(), 0);
  EXPECT_EQ(units->m_request[5], 0x01);
  // The Holvin spans: the first span, then FF FF FF, without URV 2.
  CatalogueDevObj holvin;
  holvin.Add(new CHolvinParmUnitsMode(&holvin, nullptr, 14, 0));
  holvin.Add(new CHolvinParmLowerRangeValue(&holvin, nullptr, 14, 0.0));
  holvin.Add(new CHolvinParmUpperRangeValue(&holvin, nullptr, 14, 0.5));
  auto* h = holvin.Add(new Open<CHolvinParmEngUnits>(&holvin, nullptr, 14, 0));
  // The Holvin units have no URV2 partner, so FF FF FF fills that span slot after the encoded URV.
  ASSERT_EQ(h->BuildWriteRequest2(), 0);
  EXPECT_EQ(Bytes(h->m_request.begin(), h->m_request.begin() + 12),
            (Bytes{0x00, 0x0A, 0x02, 0xB1, 0x22, 0x01, half[0], half[1], half[2], 0xFF, 0xFF, 0xFF}));
  // A missing partner builds nothing.
  CatalogueDevObj lonely;
  auto* alone = lonely.Add(new Open<CFenwaParmEngUnits>(&lonely, nullptr, 14, 0));
  // Without the mode and span partners the builder returns 231 and leaves no frame to check.
  EXPECT_EQ(alone->BuildWriteRequest1(), 231);
}

// Unlike SetChoiceEx, committing the mode through SetChoice resets the units to index 0, which
// reads "Kg/min" in mass mode.
TEST_F(MagflowUnitsTest, OfflineUnitsModeCommitResetsTheUnits) {
  CDevObjFenwa dev;
  dev.GetParameter(51)->SetChoiceEx(5, 3);
  ASSERT_EQ(dev.GetParameter(135)->SetChoice(1, 1), 0);
  int16_t index = -1;
  dev.GetParameter(51)->GetChoiceEx(index, 3);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Text(dev.GetParameter(51)), "Kg/min");
}

// ---- Display, card and function parameters ---------------------------------------------------------

TEST_F(MagflowUnitsTest, FunctionBytesDecode) {
  // Each case names an image offset and byte, the parameter decoded from it and the expected
  // choice. One byte feeds several parameters; for example, 0x21 at 153 gives 482 choice 2 and 483
  // choice 1 on Fenwa, but 482 choice 5 on MV.
  struct Case {
    unsigned at;
    uint8_t byte;
    uint16_t id;
    int16_t choice;
    bool holvin;
  };
  const Case cases[] = {{153, 0x21, 482, 2, false}, {153, 0x21, 483, 1, false}, {153, 0x54, 482, 5, false},
                        {153, 0x54, 483, 4, false}, {152, 0x48, 479, 1, false}, {152, 0x48, 481, 1, false},
                        {152, 0x20, 481, 4, false}, {179, 0x02, 480, 2, false}, {179, 0x07, 480, 3, false},
                        {154, 0x3A, 484, 3, false}, {154, 0x3A, 485, 15, false}, {153, 0x21, 482, 5, true},
                        {153, 0x04, 482, 0, true},  {154, 0xA2, 484, 10, true}, {154, 0x3E, 485, 14, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " byte " << int(c.byte));
    std::unique_ptr<CDevObj> dev;
    MakeDirectLink();
    if (c.holvin) {
      dev = std::make_unique<CDevObjFenwaMV>(nullptr, link.get(), false);
    } else {
      dev = std::make_unique<CDevObjFenwa>(nullptr, link.get(), false);
    }
    SetImage(c.at, {c.byte});
    CParameter* p = dev->GetParameter(c.id);
    p->DecodeFromUpload();
    auto* coded = dynamic_cast<CMagflowChoice*>(p);
    ASSERT_NE(coded, nullptr);
    // The unknown sentinel comes from the parameter itself, so a case listing that value expects
    // an unknown status instead of a choice.
    if (c.choice == coded->UnknownChoice()) {
      EXPECT_EQ(p->GetStatus(0) & 0x17, PARM_UNKNOWN);
    } else {
      int16_t choice = -1;
      EXPECT_EQ(p->GetChoiceEx(choice, 3), 0);
      EXPECT_EQ(choice, c.choice);
    }
    dev.reset();
    link.reset();
  }
}

TEST_F(MagflowUnitsTest, FenwaRangeFunctionWriteCarriesTheDerivedFunctions) {
  // The range-function write folds in the other function parameters: the DOP type, the card type
  // (installed here), the totalizer and the digital I/O configurations. The expected byte 5 is
  // written as the OR of three flags, as in the frame it checks.
  CatalogueDevObj dev;
  dev.Add(new CFenwaParmDopType(&dev, nullptr, 14, 2));
  dev.Add(new CFenwaParmCardType(&dev, nullptr, 14, 1));  // a card is installed
  dev.Add(new CFenwaParmTotalizerFunction(&dev, nullptr, 14, 1));
  dev.Add(new CFenwaParmDigitalInputConfiguration(&dev, nullptr, 14, 0));
  dev.Add(new CFenwaParmDigitalOutputConfiguration(&dev, nullptr, 14, 0));
  auto* range = dev.Add(new Open<CFenwaParmRangeFunction>(&dev, nullptr, 14, 0));
  range->m_pendingChoice = 2;
  ASSERT_EQ(range->BuildWriteRequest1(), 0);
  EXPECT_EQ(Bytes(range->m_request.begin(), range->m_request.begin() + 9),
            (Bytes{0x00, 0x07, 0x02, 0xB1, 0x23, 0x80 | 0x08 | 0x03, 0x21, 0x30, 0x00}));
}

// Committing card type 0 via SetChoice yields write state 10. It also re-derives 483, whose valid
// set shrinks to {0} and which becomes unavailable.
TEST_F(MagflowUnitsTest, CardTypeCommitReDerivesAndWarns) {
  CDevObjFenwa dev;
  dev.GetParameter(481)->SetChoiceEx(1, 3);
  dev.GetParameter(483)->SetChoiceEx(1, 3);
  CParameter* card = dev.GetParameter(481);
  ASSERT_EQ(card->SetChoice(0, 1), 0);
  EXPECT_EQ(card->GetWriteState(0), 10);
  std::vector<int16_t> values;
  dev.GetParameter(483)->GetChoiceValues(values);
  EXPECT_EQ(values, (std::vector<int16_t>{0}));
  EXPECT_EQ(dev.GetParameter(483)->GetStatus(0) & 0x17, PARM_UNAVAILABLE);
}

TEST_F(MagflowUnitsTest, GarroxValidSetsFollowTheHardware) {
  CDevObjFenwaSV dev;
  CParameter* hardware = dev.GetParameter(526);
  std::vector<int16_t> values;
  hardware->SetChoiceEx(2, 3);  // DIDI
  // With hardware choice 2, 482 offers only 0, 2 and 4.
  dev.GetParameter(482)->GetChoiceValues(values);
  EXPECT_EQ(values, (std::vector<int16_t>{0, 2, 4}));
  hardware->SetChoiceEx(3, 3);  // DODO
  dev.GetParameter(481)->SetChoiceEx(1, 3);
  dev.GetParameter(482)->SetChoiceEx(1, 3);
  dev.GetParameter(483)->SetChoiceEx(2, 3);
  // With hardware choice 3 and the preceding function choices, 485 offers only 11.
  dev.GetParameter(485)->GetChoiceValues(values);
  EXPECT_EQ(values, (std::vector<int16_t>{11}));
  // A choice outside the set has no text.
  dev.GetParameter(485)->SetChoiceEx(5, 3);
  std::string text;
  // A stored choice outside the valid set makes FormatValueText fail with 227 instead of producing
  // text.
  EXPECT_EQ(dev.GetParameter(485)->FormatValueText(text), 227);
  EXPECT_FALSE(dev.GetParameter(485)->IsValidChoice(12));
  EXPECT_TRUE(dev.GetParameter(485)->IsValidChoice(11));
}

// ---- Holvin PV2-PV4 units -------------------------------------------------------------------------

TEST_F(MagflowUnitsTest, HolvinPvUnitsDecodeAndConvert) {
  // Each case gives the PV units id, its image offset and byte, the expected choice code, and a
  // base value with its converted result.
  struct Case {
    uint16_t id;
    unsigned at;
    uint8_t byte;
    int16_t code;
    double in;
    double out;
  };
  // 53 with byte 33 is code 14, where 20 converts to 68 (20 × 9/5 + 32). Byte 0x25 on 54 is the
  // case expected to stay unknown, and it converts to 0.
  const Case cases[] = {{52, 221, 21, 45, 100.0, 6.0}, {53, 222, 33, 14, 20.0, 68.0}, {53, 222, 34, 15, 20.0, 293.14844},
                        {54, 223, 0x24, 63, 1.5, 1.5}, {54, 223, 0x25, 114, 1.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    MakeDirectLink();
    auto dev = std::make_unique<CDevObjFenwaMV>(nullptr, link.get(), false);
    SetImage(c.at, {c.byte});
    CParameter* units = dev->GetParameter(c.id);
    units->DecodeFromUpload();
    // In this table code 114 marks the case that must decode as unknown.
    EXPECT_EQ(units->GetStatus(0) & 0x17, c.code == 114 ? PARM_UNKNOWN : PARM_VALID);
    if (c.code != 114) {
      int16_t code = -1;
      units->GetChoiceEx(code, 3);
      EXPECT_EQ(code, c.code);
    }
    EXPECT_NEAR(units->FromBaseUnits(c.in), c.out, 1e-9);
    // The inverse is checked only when the forward result is nonzero, since a zero result cannot
    // be mapped back.
    if (c.out != 0.0) {
      EXPECT_NEAR(units->ToBaseUnits(c.out), c.in, 1e-9);
    }
    dev.reset();
    link.reset();
  }
}

TEST_F(MagflowUnitsTest, HolvinPv2UnitsWriteAndDampingSteps) {
  CDevObjFenwaMV dev;
  CParameter* units = dev.GetParameter(52);
  // The PV2 units accept 45 but refuse 51, so the set is narrower than the code range.
  EXPECT_FALSE(units->IsValidChoice(51));
  EXPECT_TRUE(units->IsValidChoice(45));
  CatalogueDevObj single;
  auto* open = single.Add(new Open<CHolvinParmEngUnitsPv2>(&single, nullptr, 14, 39));
  open->m_pendingChoice = 45;
  ASSERT_EQ(open->BuildWriteRequest1(), 0);
  // Choice 45 is written as device byte 0x15 (21), the same byte that decodes to 45 at offset 221
  // in the decode test.
  EXPECT_EQ(Bytes(open->m_request.begin(), open->m_request.begin() + 7), (Bytes{0x00, 0x05, 0x02, 0xF1, 0x4D, 0x15, 0x00}));
  CParameter* damping = dev.GetParameter(14);
  uint8_t code = 0;
  // Damping codes are coarse: 2.4 encodes to code 9, which decodes back as 2.0.
  damping->EncodeCodedNumber(2.4, &code);
  EXPECT_EQ(code, 9);
  double seconds = 0.0;
  damping->DecodeCodedNumber(code, seconds);
  EXPECT_EQ(seconds, 2.0);
  damping->DecodeCodedNumber(0x83, seconds);
  EXPECT_EQ(seconds, 0.5);
}

// The totals' units are chosen by their text, as the Configure card writes them: "Counts"
// and the total unit of the pulse output (m³ for a pulse unit of m³ per pulse).
TEST_F(MagflowDeviceTest, SvUnitsAreSetByTheirText) {
  CDevObjFenwa fenwa;
  CDevObjFenwaSV garrox;
  CDevObjFenwaMV holvin;
  struct Case {
    CDevObj* device;
    uint16_t id;
    const char* text;
    int16_t unit;
  };
  const Case cases[] = {{&fenwa, 114, "m³", 73},  {&fenwa, 114, "Counts", 72},
                        {&garrox, 114, "m³", 73}, {&garrox, 114, "Counts", 72},
                        {&holvin, 555, "Counts", 72}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the devices with a pulse units parameter get it set to 84 before their totals units are
    // set.
    if (CParameter* pulse = c.device->GetParameter(magflow_id::kPulseEngineeringUnits)) {
      ASSERT_EQ(pulse->SetChoiceEx(84, 3), 0);  // m³ per pulse
    }
    CParameter* units = c.device->GetParameter(c.id);
    ASSERT_NE(units, nullptr);
    // The unit is chosen by its text; the choice and the text are then read back to confirm both
    // sides agree.
    ASSERT_EQ(units->SetValueText(c.text, 1), 0);
    int16_t unit = -1;
    ASSERT_EQ(units->GetChoiceEx(unit, 3), 0);
    EXPECT_EQ(unit, c.unit);
    std::string text;
    ASSERT_EQ(units->GetValueText(text, 0), 0);
    EXPECT_EQ(text, c.text);
  }
  // A unit the meter does not offer stays refused.
  EXPECT_NE(fenwa.GetParameter(114)->SetValueText("ft³", 1), 0);
}

// What a download would change of the meter's hardware (the download asks about it first):
// the detector diameter, sensor type, number of dummies, communication mode, Tessel message
// length and PV type the document sends and the device reports otherwise, one line each with
// both texts; a value the document does not know is not sent, nor one whose request is left
// out for another value the document does not know (the mode block without the failsafe
// mode), and is not listed; nor is a value the device does not report. The same for the
// three meters.
struct HardwareCase {
  // Used as the instantiated test's name and as its printed form.
  const char* name;
  // Raw choices that differ from the meter both sides start as (kTube below); -1 leaves the
  // offline object's own (unknown) value.
  std::map<uint16_t, int16_t> document;
  // The same kind of overrides for the device side.
  std::map<uint16_t, int16_t> device;
  // Expected DescribeHardwareChanges output: one line per differing value, joined by newlines, or
  // empty.
  const char* lines;
};

// Lets gtest print the case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const HardwareCase& c) { return out << c.name; }

class MagflowHardwareTest : public MagflowDeviceTest, public ::testing::WithParamInterface<HardwareCase> {
 protected:
  // A 50 mm QAX tube with two dummies (an excitation current of 250 mA), in Tessel mode with
  // 4-byte messages, failsafe mode and PV type at their first choices.
  static constexpr std::pair<uint16_t, int16_t> kTube[] = {{471, 6}, {21, 0}, {470, 2}, {101, 1},
                                                           {25, 0},  {23, 0}, {50, 0}};
  // Sets the excitation current first, then each kTube value in order, replacing it with the
  // case's override when there is one. A choice below 0 is skipped, so the offline object keeps
  // its initial value.
  static void Set(CDevObj& device, const std::map<uint16_t, int16_t>& changes) {
    // The excitation current goes out with the tube.
    ASSERT_EQ(device.GetParameter(493)->SetNumberEx(250.0, 3), 0);
    for (auto [id, choice] : kTube) {
      // For example, {101, -1} replaces the mode 1 with -1, and the mode is then left unset.
      if (const auto change = changes.find(id); change != changes.end()) choice = change->second;
      if (choice >= 0) {
        ASSERT_EQ(device.GetParameter(id)->SetChoiceEx(choice, 3), 0) << id;
      }
    }
  }
  // Builds two objects of the same model, applies the document and device overrides to each, and
  // compares the description with the expected lines.
  template <class Device>
  void Check(const HardwareCase& c) {
    Device document;
    Device device;
    Set(document, c.document);
    Set(device, c.device);
    EXPECT_EQ(document.DescribeHardwareChanges(device), c.lines) << typeid(Device).name();
  }
};

TEST_P(MagflowHardwareTest, ListsTheHardwareADownloadWouldChange) {
  Check<CDevObjFenwa>(GetParam());
  Check<CDevObjFenwaSV>(GetParam());
  // The Holvin meter asks about the same values (it takes QEX alone, so its texts differ).
  std::vector<uint16_t> ids;
  for (const CDevObj::HardwareValue& value : CDevObjFenwaMV().GetHardwareValues()) ids.push_back(value.id);
  // The MV object asks about six values: the same ids as kTube without 23.
  EXPECT_EQ(ids, (std::vector<uint16_t>{471, 21, 470, 101, 25, 50}));
}

// The meter keeps its dummies under a sensor that does not show them, and a QCX document
// sends its own: the question names them when they differ from what the meter holds.
TEST_F(MagflowDeviceTest, HardwareQuestionNamesTheDummiesAMeterHoldsHidden) {
  // With document dummies 0 against the meter's hidden 2, the dummies line is added; with 2
  // against 2, only the sensor line remains.
  const struct {
    int16_t documentDummies;
    const char* lines;
  } cases[] = {
      {0, "Sensor Type: QCX in the document, QAX in the transmitter\n"
          "Number of Dummies: 0 in the document, 2 in the transmitter"},
      {2, "Sensor Type: QCX in the document, QAX in the transmitter"},
  };
  for (const auto& c : cases) {
    CDevObjFenwa document;
    CDevObjFenwa device;
    for (CDevObj* side : {static_cast<CDevObj*>(&document), static_cast<CDevObj*>(&device)}) {
      // Both sides share the excitation current and diameter choice 6, so only the sensor and the
      // dummies can differ.
      ASSERT_EQ(side->GetParameter(493)->SetNumberEx(250.0, 3), 0);
      ASSERT_EQ(side->GetParameter(471)->SetChoiceEx(6, 3), 0);
    }
    ASSERT_EQ(document.GetParameter(21)->SetChoiceEx(2, 3), 0);
    ASSERT_EQ(document.GetParameter(470)->SetChoiceEx(c.documentDummies, 3), 0);
    // The QAX meter decoded two dummies from its image, then hid them with its sensor.
    ASSERT_EQ(device.GetParameter(21)->SetChoiceEx(0, 3), 0);
    ASSERT_EQ(device.GetParameter(470)->SetChoiceEx(2, 3), 0);
    // The value is set to 2 before being made unavailable, so the device still holds two dummies
    // that its sensor hides.
    ASSERT_EQ(device.GetParameter(470)->MakeUnavailable(), 0);
    EXPECT_EQ(document.DescribeHardwareChanges(device), c.lines) << c.documentDummies;
  }
}

// Each case's name becomes its test name through the lambda, so names must be unique and valid
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, MagflowHardwareTest,
    ::testing::Values(
        HardwareCase{"SameHardware", {}, {}, ""},
        HardwareCase{"AnotherTubeAndMode",
                     {{101, 0}},
                     {{471, 8}, {21, 2}},
                     "Detector Diameter Size: 50.0 mm in the document, 100.0 mm in the transmitter\n"
                     "Sensor Type: QAX in the document, QCX in the transmitter\n"
                     "Communication Mode: Analog in the document, Tessel in the transmitter"},
        HardwareCase{"OtherDummiesAndMessageLength",
                     {},
                     {{470, 0}, {25, 1}},
                     "Number of Dummies: 2 in the document, 0 in the transmitter\n"
                     "Tessel Mode: 4 Byte in the document, 6 Byte in the transmitter"},
        // What a Tessel host reads of the meter.
        HardwareCase{"OtherPvType", {}, {{50, 1}},
                     "PV Type: Dual Range (Lumac) in the document, Single Range in the transmitter"},
        HardwareCase{"ModeTheDocumentDoesNotKnow", {{101, -1}}, {}, ""},
        HardwareCase{"ModeBlockLeftOut", {{101, 0}, {23, -1}}, {}, ""},
        HardwareCase{"ModeTheDeviceDoesNotReport", {{101, 0}}, {{101, -1}},
                     "Communication Mode: Analog in the document, ????? in the transmitter"}),
    [](const ::testing::TestParamInfo<HardwareCase>& info) { return std::string(info.param.name); });

}  // namespace
