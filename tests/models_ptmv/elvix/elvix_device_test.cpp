// CDevObjElvix and the flow parameters: the parameter set in list order, statuses offline,
// PV kinds, image decoding of the coefficients and Elvix Type, coefficient-write frames,
// limits, availability rules, unit conversions and the Kuser factor computation.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/dev_obj_compare.h"
#include "core/exceptions.h"
#include "models/pressure_temperature_mv/elvix_config_parameters.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "models/pressure_temperature_mv/elvix_flow_coefficients.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace {

// The construction order of the Elvix parameter set.
const std::vector<uint16_t> kConstructionOrder = {
    623, 624, 622, 617, 618, 615, 614, 613, 611, 612, 610, 609, 607, 608, 556, 557, 626, 558,
    559, 561, 560, 563, 562, 564, 565, 566, 568, 567, 569, 570, 572, 595, 596, 597, 598, 599,
    600, 601, 602, 603, 604, 593, 594, 578, 576, 574, 579, 580, 582, 584, 586, 592, 590, 588,
    606, 627, 621, 620, 619, 449, 450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461,
    462, 463, 464, 465, 466, 467, 468, 443, 444, 445, 446, 447, 448, 106, 109, 469, 104, 605,
    93,  5,   6,   7,   8,   9,   10,  11,  12,  1,   2,   3,   4,   0,   20,  17,  18,  19,
    50,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  24,  56,  101, 13,
    14,  15,  16,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,
    72,  73,  74,  75,  76,  118, 119, 120, 121, 122, 123, 124, 125, 77,  78,  79,  80,  81,
    82,  83,  84,  85,  86,  87,  88,  47,  89,  90,  91,  92,  55,  95,  96,  98,  99,  100,
    105, 127, 126, 116, 102, 107, 108, 110, 111, 112, 113, 117, 128, 129, 616, 134, 130, 131,
    132, 133, 135, 103, 26,  27,  28,  29,  30,  31,  32,  33,  114, 115, 51,  52,  53,  54,
    21,  97};

// Inherits the wrapped parameter's constructors and lifts its protected pending number and request
// buffer into public view. The tests can then set a value to send, call the request builder
// directly and read the bytes it produced, without going through a link.
template <class P>
class Open : public P {
 public:
  using P::P;
  using P::m_pendingNumber;
  using P::m_request;
};

// Fixture shared by all the Elvix tests here. It serves catalogue strings to the host so that
// names and value texts resolve. An id missing from the catalogue reads as an empty string rather
// than failing.
class ElvixDeviceTest : public FakeLinkFixture {
 protected:
  void SetUp() override {
    // The map is held by a shared pointer and captured by value, so the string source stays usable
    // after SetUp returns for as long as the host keeps the lambda.
    auto strings = std::make_shared<std::map<unsigned, std::string>>(CatalogueStrings());
    host.stringSource = [strings](unsigned id) {
      auto it = strings->find(id);
      return it == strings->end() ? std::string() : it->second;
    };
  }
  // Masks off PARM_CHANGED, so the expectations compare only the validity state and ignore whether
  // a value was edited.
  static uint16_t Status(CParameter* p) { return p->GetStatus(0) & ~PARM_CHANGED; }
};

TEST_F(ElvixDeviceTest, ParameterListIsTheReverseOfTheConstructionOrder) {
  CDevObjElvix dev;
  std::vector<uint16_t> ids;
  for (CParameter* p : dev.Parameters()) ids.push_back(p->GetId());
  // The list runs newest first. 623, the first parameter built, ends the list, and 97, the last
  // one built, heads it.
  std::vector<uint16_t> expected(kConstructionOrder.rbegin(), kConstructionOrder.rend());
  ASSERT_EQ(ids.size(), 218u);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(ids.front(), 97);
  EXPECT_EQ(ids.back(), 623);
  // Every id has its own table slot.
  for (uint16_t id : kConstructionOrder) ASSERT_NE(dev.GetParameter(id), nullptr) << id;
  // A set of the listed ids that is as large as the list itself proves that no id appears twice.
  EXPECT_EQ(std::set<uint16_t>(ids.begin(), ids.end()).size(), 218u);
}

TEST_F(ElvixDeviceTest, AbsentIdsAreNotFound) {
  CDevObjElvix dev;
  for (uint16_t id : {22, 23, 25, 48, 49, 94, 136, 442, 470, 555, 571, 625, 628, 704}) {
    EXPECT_EQ(dev.GetParameter(id), nullptr) << id;
  }
  uint16_t status = 0;
  // Asking for the status of an id the device lacks returns 51, not 0.
  EXPECT_EQ(dev.GetParameterStatus(25, status), 51);
}

TEST_F(ElvixDeviceTest, EngineeringUnitsPv1IsTheFirstTransmitterUnitsParameterBuilt) {
  // Among the units parameters of the transmitter (51-54), PV1 comes first in construction,
  // so last in the list.
  CDevObjElvix dev;
  std::vector<uint16_t> units;
  for (CParameter* p : dev.Parameters()) {
    if (p->GetId() >= 51 && p->GetId() <= 54) units.push_back(p->GetId());
  }
  // Any other order would put a later-built units parameter ahead of PV1 in the list.
  EXPECT_EQ(units, (std::vector<uint16_t>{54, 53, 52, 51}));
}

TEST_F(ElvixDeviceTest, OfflineStatusesFollowTheInitialValues) {
  CDevObjElvix dev;
  struct Case { uint16_t id; uint16_t status; };
  const Case cases[] = {
      {0, PARM_UNKNOWN},   {1, PARM_UNKNOWN},   {443, PARM_VALID},   {449, PARM_VALID},
      {451, PARM_UNKNOWN}, {466, PARM_VALID},   {448, PARM_VALID},   {469, PARM_VALID},
      {556, PARM_UNKNOWN}, {563, PARM_UNKNOWN}, {609, PARM_UNKNOWN}, {610, PARM_UNKNOWN},
      {619, PARM_VALID},   {620, PARM_VALID},   {621, PARM_VALID},   {622, PARM_UNKNOWN},
      {623, PARM_VALID},   {624, PARM_VALID},   {627, PARM_VALID},   {99, PARM_UNAVAILABLE},
      {100, PARM_UNAVAILABLE}, {93, PARM_UNAVAILABLE}, {117, PARM_VALID}, {128, PARM_UNKNOWN},
      {616, PARM_UNKNOWN}};
  // Each case is checked on a device with no link. A parameter with an initial value is valid, and
  // one without is unknown.
  for (const Case& c : cases) EXPECT_EQ(Status(dev.GetParameter(c.id)), c.status) << c.id;
  // Offline, these two can be written as well as read. Online, the same ids become read-only, as
  // the online test further down checks.
  EXPECT_EQ(dev.GetParameter(469)->GetAccess(), PARM_READABLE | PARM_WRITABLE);
  EXPECT_EQ(dev.GetParameter(619)->GetAccess(), PARM_READABLE | PARM_WRITABLE);
  // The names are compared exactly, doubled spaces included, so any change to the catalogue text
  // shows up here.
  EXPECT_EQ(dev.GetParameter(467)->GetName(), "Default Flow  Pressure");
  EXPECT_EQ(dev.GetParameter(468)->GetName(), "Default  Flow Temperature");
}

// The flow range limit (29) converts through the flow units (54), whose code names a unit
// only within the group the Units Mode (135) selects. On a fresh offline device the Units
// Mode is unknown: a limit typed then is refused and stays unknown, instead of being taken
// and kept as 0 (which a download would send, and against which no flow range value fits).
TEST_F(ElvixDeviceTest, FlowRangeLimitIsRefusedUntilTheUnitsModeIsKnown) {
  CDevObjElvix dev;
  // Each write is followed by three polls before anything is read back, so the read sees the value
  // the device kept rather than the pending entry.
  auto settle = [&dev] {
    for (int i = 0; i < 3; ++i) dev.Poll();
  };
  ASSERT_EQ(Status(dev.GetParameter(135)), PARM_UNKNOWN);
  EXPECT_NE(dev.WriteParameterText(29, "500", 1, 3), 0);
  settle();
  std::string text;
  ASSERT_EQ(dev.ReadParameterText(29, text, 0, 3), 0);
  EXPECT_EQ(text, "?????");
  double url = 0.0;
  EXPECT_NE(dev.GetParameter(29)->GetNumberEx(url, 3), 0);

  // Volume flow: the same entry is kept as typed, in m3/h, and the flow range fits in it.
  ASSERT_EQ(dev.GetParameter(135)->SetChoiceEx(0, 1), 0);
  // The limit is written first so that the lower and upper range values that follow are checked
  // against a known limit of 500.
  for (const auto& [id, entry] : {std::pair<uint16_t, const char*>{29, "500"}, {4, "0"}, {12, "400"}}) {
    EXPECT_EQ(dev.WriteParameterText(id, entry, 1, 3), 0) << id;
    settle();
  }
  ASSERT_EQ(dev.GetParameter(29)->GetNumberEx(url, 3), 0);
  EXPECT_DOUBLE_EQ(url, 500.0);
  double urv = 0.0;
  ASSERT_EQ(dev.GetParameter(12)->GetNumberEx(urv, 3), 0);
  // The upper range value is held as a fraction of the limit: 400 typed against a limit of 500
  // gives 400 / 500 = 0.8.
  EXPECT_DOUBLE_EQ(urv, 0.8);
  ASSERT_EQ(dev.ReadParameterText(29, text, 0, 3), 0);
  // Read back as text, the limit shows one decimal place.
  EXPECT_EQ(text, "500.0");
}

// The flow configuration's Units Mode (624), Fluid States (626) and limits temperature units
// (627) are the wizard's values, not device values to compare; a comparison shows the listed
// one (627) as a wizard value.
TEST_F(ElvixDeviceTest, FlowConfigurationUnitsAndFluidStatesAreWizardValues) {
  CDevObjElvix here;
  CDevObjElvix there;
  for (uint16_t id : {624, 626, 627}) {
    EXPECT_FALSE(here.GetParameter(id)->GetCompareFlag()) << id;
    EXPECT_TRUE(here.GetParameter(id)->IsWizardValue()) << id;
  }
  // The two devices are given different choices, so a compared parameter would produce a
  // difference. The row must still carry compareFlag 0.
  ASSERT_EQ(there.GetParameter(627)->SetChoiceEx(16, 3), 0);
  ASSERT_EQ(here.GetParameter(627)->SetChoiceEx(13, 3), 0);
  std::vector<uint16_t> ids;
  std::vector<std::unique_ptr<CCompareRow>> rows;
  ASSERT_GE(here.BuildCompareRows(there, ids, rows), 0);
  bool found = false;
  // ids and rows are parallel vectors, so index i ties each row to its parameter id.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (ids[i] != 627) continue;
    found = true;
    EXPECT_EQ(rows[i]->compareFlag, 0);
    EXPECT_EQ(rows[i]->wizardValueFlag, 1);
  }
  EXPECT_TRUE(found);
}

// Fluid States is a bit set without texts: it shows as "?????" and takes no text.
TEST_F(ElvixDeviceTest, FluidStatesHasNoTexts) {
  CDevObjElvix dev;
  CParameter* states = dev.GetParameter(626);
  // The choice is stored as a plain number, with no text lookup behind it.
  ASSERT_EQ(states->SetChoiceEx(3, 3), 0);
  std::string text;
  EXPECT_EQ(states->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "?????");
  // Text entry is refused with kValueRefused, and the next lines check that the numeric choice 3
  // survives the refusal.
  EXPECT_EQ(states->SetValueText("Gas", 1), parm_result::kValueRefused);
  int16_t choice = -1;
  ASSERT_EQ(states->GetChoiceEx(choice, 1), 0);
  EXPECT_EQ(choice, 3);
}

TEST_F(ElvixDeviceTest, OnlineTransmitterValuesStartUnreadAndWizardValuesDoNot) {
  MakeNoInterfaceLink();
  // The device is built on the fixture's link, and the trailing true selects the online behaviour
  // tested here.
  auto dev = std::make_unique<CDevObjElvix>(nullptr, link.get(), true);
  for (uint16_t id : {443, 461, 469, 619, 620, 621, 97, 102}) {
    EXPECT_EQ(Status(dev->GetParameter(id)), PARM_UNREAD) << id;
  }
  EXPECT_EQ(Status(dev->GetParameter(556)), PARM_UNKNOWN);
  EXPECT_EQ(Status(dev->GetParameter(624)), PARM_VALID);
  EXPECT_EQ(Status(dev->GetParameter(448)), PARM_VALID);
  // Online, High PV (99) moves from unavailable to unknown and becomes read-only, as the next line
  // checks.
  EXPECT_EQ(Status(dev->GetParameter(99)), PARM_UNKNOWN);
  EXPECT_EQ(dev->GetParameter(99)->GetAccess(), PARM_READABLE);
  EXPECT_EQ(dev->GetParameter(469)->GetAccess(), PARM_READABLE);
  EXPECT_EQ(dev->GetParameter(619)->GetAccess(), PARM_READABLE);
  EXPECT_EQ(Status(dev->GetParameter(93)), PARM_VALID);
  // The device holds a raw pointer to the link, so it is destroyed here, before the fixture
  // releases that link.
  dev.reset();
}

TEST_F(ElvixDeviceTest, PvKindsFollowTheMeterBody) {
  CDevObjElvix dev;
  uint16_t kinds[4] = {};
  dev.GetPvKinds(kinds);
  // These are the default kinds with the meter body (619) at its initial choice.
  EXPECT_EQ(std::vector<uint16_t>(kinds, kinds + 4), (std::vector<uint16_t>{1, 2, 4, 5}));
  // Meter body choice 1 changes only the second kind, from 2 to 3.
  dev.GetParameter(619)->SetChoiceEx(1, 3);
  dev.GetPvKinds(kinds);
  EXPECT_EQ(std::vector<uint16_t>(kinds, kinds + 4), (std::vector<uint16_t>{1, 3, 4, 5}));
  // With the meter body unavailable, the second kind falls back to 2.
  dev.GetParameter(619)->MakeUnavailable();
  dev.GetPvKinds(kinds);
  EXPECT_EQ(kinds[1], 2);
  uint32_t flags[4] = {};
  dev.GetPvFlags(flags);
  EXPECT_EQ(std::vector<uint32_t>(flags, flags + 4), (std::vector<uint32_t>{1, 0, 1, 0}));
  EXPECT_EQ(dev.GetPvCount(), 4);
}

TEST_F(ElvixDeviceTest, PvKindsWithoutMeterBodyThrow) {
  class NoMeterBody : public CDevObjElvix {
   public:
    // Empties the meter body's table slot, so GetPvKinds finds no parameter at 619 and throws
    // instead of returning kinds.
    NoMeterBody() { m_table[619] = nullptr; }
  };
  NoMeterBody dev;
  uint16_t kinds[4] = {};
  EXPECT_THROW(dev.GetPvKinds(kinds), CParmException);
}

// ---- Coefficients --------------------------------------------------------------------------

class ElvixFlowTest : public ElvixDeviceTest {
 protected:
  void Online() {
    MakeNoInterfaceLink();
    // Each call makes a new link with no interface and an online device on it. Tests that loop
    // over cases reset both between calls.
    dev = std::make_unique<CDevObjElvix>(nullptr, link.get(), true);
  }
  void TearDown() override {
    // The device goes first because it refers to the link that the base TearDown releases.
    dev.reset();
    ElvixDeviceTest::TearDown();
  }
  CParameter* P(uint16_t id) { return dev->GetParameter(id); }
  std::unique_ptr<CDevObjElvix> dev;
};

TEST_F(ElvixFlowTest, CoefficientsDecodeFromTheImage) {
  struct Case { uint16_t id; unsigned at; Bytes bytes; double value; uint16_t status; };
  const Case cases[] = {
      {444, 283, {0x41, 0x80, 0x00}, 1.0, PARM_VALID},
      {443, 280, {0x41, 0x80, 0x00}, 1.0, PARM_VALID},
      {460, 337, {0x00, 0x00, 0x00}, 0.0, PARM_VALID},
      {468, 469, {0x7F, 0xFF, 0xFF}, PARM_NO_VALUE, PARM_UNKNOWN},
      {461, 448, {}, PARM_NO_VALUE, PARM_UNKNOWN},  // bytes absent
  };
  // Each case gets a fresh link and device, so an image written for one case cannot leak into the
  // next.
  for (const Case& c : cases) {
    Online();
    // With no bytes given, the image holds only byte 0, so the coefficient at 448 has no data and
    // must decode as unknown.
    if (c.bytes.empty()) {
      SetImage(0, {0});
    } else {
      SetImage(c.at, c.bytes);
    }
    CParameter* p = P(c.id);
    p->DecodeFromUpload();
    EXPECT_EQ(Status(p), c.status) << c.id;
    double value = 0.0;
    if (c.status == PARM_VALID) {
      ASSERT_EQ(p->GetNumberEx(value, 3), 0) << c.id;
      EXPECT_DOUBLE_EQ(value, c.value) << c.id;
    }
    dev.reset();
    link.reset();
  }
}

// Builds the write request for parameter class P holding the given pending number. It returns the
// request's first 9 bytes: the head, the sub-address and the 3-byte number.
template <class P>
Bytes WriteFrame(double pending, DeviceResult* built) {
  CatalogueDevObj owner;
  auto* p = new Open<P>(&owner, nullptr, 14, 0.0);
  owner.Add(p);
  p->m_pendingNumber = pending;
  *built = p->BuildWriteRequest1();
  return Bytes(p->m_request.begin(), p->m_request.begin() + 9);
}

// Every frame opens with 00 07 02 A1 00. Byte 1 is 7, the count of bytes after it within these 9.
// The classes differ in byte 5, and the last three bytes carry the number. Isentropic exponent and
// Density2 share byte 5 (0x73) and differ only in their numbers.
TEST_F(ElvixFlowTest, CoefficientWriteFrames) {
  struct Case { Bytes frame; Bytes expected; };
  DeviceResult built = 1;
  const Case cases[] = {
      {WriteFrame<CElvixParmPipeDiameter>(1.0, &built), {0x00, 0x07, 0x02, 0xA1, 0x00, 0x64, 0x41, 0x80, 0x00}},
      {WriteFrame<CElvixParmIsentropicExponent>(1.0, &built), {0x00, 0x07, 0x02, 0xA1, 0x00, 0x73, 0x41, 0x80, 0x00}},
      {WriteFrame<CElvixParmDensity2Coefficient>(0.0, &built), {0x00, 0x07, 0x02, 0xA1, 0x00, 0x73, 0x00, 0x00, 0x00}},
      {WriteFrame<CElvixParmDefaultFlowTemperature>(PARM_NO_VALUE, &built), {0x00, 0x07, 0x02, 0xA1, 0x00, 0x7E, 0x7F, 0xFF, 0xFF}},
      {WriteFrame<CElvixParmViscosity5Coefficient>(1.0, &built), {0x00, 0x07, 0x02, 0xA1, 0x00, 0x71, 0x41, 0x80, 0x00}},
      {WriteFrame<CElvixParmDischargeCoefficientHighLimit>(1.0, &built), {0x00, 0x07, 0x02, 0xA1, 0x00, 0x7C, 0x41, 0x80, 0x00}},
  };
  EXPECT_EQ(built, 0);
  for (const Case& c : cases) EXPECT_EQ(c.frame, c.expected);
}

TEST_F(ElvixFlowTest, HighLimitBelowLowLimitSendsNothing) {
  CatalogueDevObj owner;
  auto* low = owner.Add(new CElvixParmDischargeCoefficientLowLimit(&owner, nullptr, 14, 0.5));
  auto* high = owner.Add(new Open<CElvixParmDischargeCoefficientHighLimit>(&owner, nullptr, 14, 1.0));
  // 0.499 lies below the low limit of 0.5, so building the request returns 103.
  high->m_pendingNumber = 0.499;
  EXPECT_EQ(high->BuildWriteRequest1(), 103);
  // Equal to the low limit is accepted.
  high->m_pendingNumber = 0.5;
  EXPECT_EQ(high->BuildWriteRequest1(), 0);
  // With the low limit unavailable, no comparison is made, and even 0.1 builds.
  low->MakeUnavailable();
  high->m_pendingNumber = 0.1;
  EXPECT_EQ(high->BuildWriteRequest1(), 0);
}

TEST_F(ElvixFlowTest, HighLimitBelowLowLimitIsRefused) {
  CatalogueDevObj owner;
  owner.Add(new CElvixParmViscosityLowLimit(&owner, nullptr, 14, 100.0));
  auto* high = owner.Add(new Open<CElvixParmViscosityHighLimit>(&owner, nullptr, 14, 150.0));
  auto* densityLow = owner.Add(new CElvixParmDensityLowLimit(&owner, nullptr, 14, 50.0));
  auto* densityHigh = owner.Add(new Open<CElvixParmDensityHighLimit>(&owner, nullptr, 14, 60.0));
  double value = 0.0;
  // 0.001 below the low limit: refused with 103, the value kept.
  high->m_pendingNumber = 99.999;
  // Commit itself returns 0. The refusal appears only as write state 103, and the value stays at
  // 150.
  EXPECT_EQ(high->Commit(), 0);
  EXPECT_EQ(high->GetWriteState(0), 103);
  high->GetNumberEx(value, 3);
  EXPECT_DOUBLE_EQ(value, 150.0);
  // Equal passes.
  high->m_pendingNumber = 100.0;
  EXPECT_EQ(high->Commit(), 0);
  EXPECT_EQ(high->GetWriteState(0), 0);
  high->GetNumberEx(value, 3);
  EXPECT_DOUBLE_EQ(value, 100.0);
  // The density high limit is not compared with its low limit.
  densityHigh->m_pendingNumber = 10.0;
  // 10 is below the density low limit of 50, yet it is committed, which shows the density pair is
  // not compared.
  densityHigh->Commit();
  densityHigh->GetNumberEx(value, 3);
  EXPECT_DOUBLE_EQ(value, 10.0);
  (void)densityLow;
}

TEST_F(ElvixFlowTest, DiameterLimitsAllowATolerance) {
  dev = std::make_unique<CDevObjElvix>();
  // Diameter Units "in": display in inches.
  ASSERT_EQ(P(445)->SetNumberEx(2.0, 3), 0);
  double x = 2.0 - 0.0000005;
  EXPECT_TRUE(P(444)->IsValidNumber(x));
  x = 2.0 - 0.000002;
  EXPECT_FALSE(P(444)->IsValidNumber(x));
  // Once 445 is unavailable, no bound applies, and both a tiny and a huge diameter pass.
  P(445)->MakeUnavailable();
  x = 1e-16;
  EXPECT_TRUE(P(444)->IsValidNumber(x));
  x = 1e16;
  EXPECT_TRUE(P(444)->IsValidNumber(x));
}

TEST_F(ElvixFlowTest, LimitsTemperatureConvertsThroughItsUnits) {
  dev = std::make_unique<CDevObjElvix>();
  ASSERT_EQ(P(461)->SetNumberEx(212.0, 3), 0);
  ASSERT_EQ(P(627)->SetChoiceEx(13, 3), 0);
  double display = 0.0;
  // Choice 13 gives 212 × 0.5555556 − 17.777778 = 117.7777872 − 17.777778 = 100.0000092.
  // ToInternal applies the inverse.
  ASSERT_EQ(P(461)->ToDisplay(212.0, display), 0);
  EXPECT_NEAR(display, 100.0000092, 1e-6);
  double internal = 0.0;
  ASSERT_EQ(P(461)->ToInternal(100.0, internal), 0);
  EXPECT_NEAR(internal, (100.0 + 17.777778) / 0.5555556, 1e-9);
  ASSERT_EQ(P(627)->SetChoiceEx(16, 3), 0);
  ASSERT_EQ(P(461)->ToDisplay(212.0, display), 0);
  // Choice 16 adds an offset: 212 + 459.66719 = 671.66719.
  EXPECT_NEAR(display, 671.66719, 1e-9);
  // Without a units choice: 112 and no value.
  P(627)->MakeUnavailable();
  EXPECT_EQ(P(461)->ToDisplay(212.0, display), 112);
  EXPECT_EQ(display, PARM_NO_VALUE);
  std::string text;
  P(461)->FormatValueText(text);
  EXPECT_EQ(text, "?????");
}

TEST_F(ElvixFlowTest, AvailabilityFollowsAlgorithmAndSubtype) {
  dev = std::make_unique<CDevObjElvix>();
  P(103)->SetChoiceEx(3, 3);
  P(104)->SetChoiceEx(0, 3);
  // The statuses are read only after Recalc, so they reflect the new choices in 103 and 104. Under
  // algorithm 3 with subtype 0, the four ids checked next stay available and the six after them
  // become unavailable.
  for (uint16_t id : {443, 444, 446, 449, 451, 456, 448, 463, 461, 468}) P(id)->Recalc();
  EXPECT_NE(Status(P(456)), PARM_UNAVAILABLE);
  EXPECT_NE(Status(P(463)), PARM_UNAVAILABLE);
  EXPECT_NE(Status(P(448)), PARM_UNAVAILABLE);
  EXPECT_NE(Status(P(468)), PARM_UNAVAILABLE);
  for (uint16_t id : {443, 444, 446, 449, 451, 461}) EXPECT_EQ(Status(P(id)), PARM_UNAVAILABLE) << id;
  // Subtype 1 with algorithm 0 reverses the pair: 443 becomes available and 456 becomes
  // unavailable.
  P(104)->SetChoiceEx(1, 3);
  P(103)->SetChoiceEx(0, 3);
  for (uint16_t id : {443, 456}) P(id)->Recalc();
  EXPECT_NE(Status(P(443)), PARM_UNAVAILABLE);
  EXPECT_EQ(Status(P(456)), PARM_UNAVAILABLE);
}

TEST_F(ElvixFlowTest, EquationTypeCommitsLocally) {
  Online();
  CParameter* type = P(448);
  // Online, the choice is not taken at once and SetChoiceEx returns 3. The next WriteTick finishes
  // with write state 0, and the new choice then reads back as 2, shown as "Density".
  ASSERT_EQ(type->SetChoiceEx(2, 2), 3);
  EXPECT_EQ(type->WriteTick(), 0);
  EXPECT_EQ(type->GetWriteState(0), 0);
  int16_t choice = 0;
  ASSERT_EQ(type->GetChoiceEx(choice, 1), 0);
  EXPECT_EQ(choice, 2);
  std::string text;
  type->FormatValueText(text);
  EXPECT_EQ(text, "Density");
}

TEST_F(ElvixFlowTest, ElvixTypeDecodesItsCode) {
  struct Case { Bytes bytes; int16_t choice; uint16_t status; };
  // Four bytes are read from 472, and the code in the first byte picks the choice: 9 gives 4, 4
  // gives 3, and 0 gives 0 whatever follows it. Code 3 leaves the value unknown, and so does an
  // image missing byte 475. The choice column is not checked for the unknown cases.
  const Case cases[] = {{{9, 0, 0, 0}, 4, PARM_VALID},  {{4, 0, 0, 0}, 3, PARM_VALID},
                        {{0, 1, 2, 3}, 0, PARM_VALID},  {{3, 0, 0, 0}, 5, PARM_UNKNOWN},
                        {{1, 0, 0}, 5, PARM_UNKNOWN}};  // byte 475 missing
  for (const Case& c : cases) {
    Online();
    SetImage(472, c.bytes);
    CParameter* type = P(469);
    type->DecodeFromUpload();
    EXPECT_EQ(Status(type), c.status);
    if (c.status == PARM_VALID) {
      int16_t choice = 0;
      ASSERT_EQ(type->GetChoiceEx(choice, 1), 0);
      EXPECT_EQ(choice, c.choice);
    }
    dev.reset();
    link.reset();
  }
}

TEST_F(ElvixFlowTest, ElvixTypeBasicMakesTheExtensionsUnavailable) {
  dev = std::make_unique<CDevObjElvix>();
  // Meter body, subtype and 556 are all set to 1 first, so that only the Elvix Type decides
  // whether 620-622 are available.
  P(619)->SetChoiceEx(1, 3);
  P(104)->SetChoiceEx(1, 3);
  P(556)->SetChoiceEx(1, 3);
  ASSERT_EQ(P(469)->SetChoiceEx(4, 1), 0);
  EXPECT_NE(Status(P(620)), PARM_UNAVAILABLE);
  EXPECT_NE(Status(P(621)), PARM_UNAVAILABLE);
  EXPECT_NE(Status(P(622)), PARM_UNAVAILABLE);
  // Type choice 3 makes all three unavailable, where choice 4 left them available.
  ASSERT_EQ(P(469)->SetChoiceEx(3, 1), 0);
  EXPECT_EQ(Status(P(620)), PARM_UNAVAILABLE);
  EXPECT_EQ(Status(P(621)), PARM_UNAVAILABLE);
  EXPECT_EQ(Status(P(622)), PARM_UNAVAILABLE);
}

// ---- High PV, Low PV, External CJ Temperature --------------------------------------------

TEST_F(ElvixFlowTest, HighAndLowPvFollowPv3) {
  Online();
  P(28)->SetNumberEx(200.0, 3);
  P(53)->SetChoiceEx(13, 3);
  std::vector<double> limits;
  ASSERT_EQ(P(99)->GetLimits(limits), 2);
  // With the PV3 upper limit at 200, High PV is bounded at ±400, twice that limit on each side.
  EXPECT_EQ(limits, (std::vector<double>{-400.0, 400.0}));
  double display = 0.0;
  ASSERT_EQ(P(99)->ToDisplay(0.5, display), 0);
  // 0.5 is a fraction of the limit: 0.5 × 200 = 100 with units choice 13.
  EXPECT_DOUBLE_EQ(display, 100.0);
  P(53)->SetChoiceEx(14, 3);
  ASSERT_EQ(P(100)->ToDisplay(0.5, display), 0);
  // Units choice 14 gives 100 × 1.8 + 32 = 212.
  EXPECT_DOUBLE_EQ(display, 212.0);
  P(28)->MakeUnavailable();
  // Without the PV3 limit there is nothing to scale by, so the call returns 112.
  EXPECT_EQ(P(99)->ToDisplay(0.5, display), 112);
}

TEST_F(ElvixFlowTest, ExternalColdJunctionTemperature) {
  Online();
  SetImage(53, {0x41, 0x80, 0x00});
  CParameter* cjt = P(102);
  cjt->DecodeFromUpload();
  ASSERT_EQ(Status(cjt), PARM_VALID);
  P(115)->SetChoiceEx(14, 3);
  double display = 0.0;
  ASSERT_EQ(cjt->ToDisplay(10.0, display), 0);
  // With units choice 14 on 115: 10 × 1.8 + 32 = 50.
  EXPECT_DOUBLE_EQ(display, 50.0);
  dev.reset();
  link.reset();
  Online();
  // A fresh device with a one-byte image lacks the bytes at 53, so the temperature decodes as
  // unknown.
  SetImage(0, {0});
  P(102)->DecodeFromUpload();
  EXPECT_EQ(Status(P(102)), PARM_UNKNOWN);
}

// ---- Kuser factor --------------------------------------------------------------------------

// A plain input of the computation: a valid number or choice under an id.
class Input : public CParameter {
 public:
  // Sets the base class's protected fields directly, giving a valid, readable and writable
  // parameter with no catalogue entry and no link.
  Input(uint16_t id, double number, int16_t choice = 0) {
    m_id = id;
    m_number = number;
    m_choice = choice;
    m_status = PARM_VALID;
    m_access = PARM_READABLE | PARM_WRITABLE;
  }
  void Set(double number) { m_number = number; }
  void Choose(int16_t choice) { m_choice = choice; }
  // Makes the input unavailable, so the computation treats it as having no value.
  void Drop() { m_status = PARM_UNAVAILABLE; }
};

class KuserTest : public ElvixDeviceTest {
 protected:
  void SetUp() override {
    ElvixDeviceTest::SetUp();
    // Each input is added to the owner, and a pointer to it is kept in inputs so a test can change
    // its value or choice afterwards.
    auto add = [this](uint16_t id, double x, int16_t c = 0) {
      inputs[id] = owner.Add(new Input(id, x, c));
    };
    // 615 holds the algorithm choice that Algorithm() switches.
    add(615, 0.0, 0);
    add(129, 100.0);  // F
    add(128, 4.0);    // D
    // 135 is the units mode. Choice 0 is the plain case, and 2 is the one CustomUnitsScaleTheFlow
    // uses.
    add(135, 0.0, 0);
    add(616, 2.0);
    add(586, 101.0);
    add(584, 300.0);
    add(580, 3.0);
    add(582, 0.08);
    add(600, 62.0);
    add(601, -0.01);
    add(602, 0.0);
    add(603, 0.0);
    add(604, 0.0);
    add(617, 300.0);
    kuser = owner.Add(new CElvixParmWizardKuserFactor(&owner, nullptr, 14, 1.0));
  }
  DeviceResult Compute(double& k) { return kuser->GetKuserFactor(k); }
  CParameter* P(uint16_t id) { return owner.GetParameter(id); }
  void Algorithm(int16_t a) { inputs[615]->Choose(a); }

  CatalogueDevObj owner;
  std::map<uint16_t, Input*> inputs;
  CElvixParmWizardKuserFactor* kuser = nullptr;
};

TEST_F(KuserTest, FactorByAlgorithm) {
  // h = D × 249.082 = 996.328, so √h ≈ 31.565 and algorithms 0-2 give 100 / 31.565 ≈ 3.168.
  const double h = 4.0 * 249.082;
  // t = 300 × 1.8 − 459.667192 = 80.332808, and then p = 62 − 0.01 × t ≈ 61.1967, taken from 600
  // and 601.
  const double t = 300.0 * 1.8 - 459.667192;
  const double p = 62.0 - 0.01 * t;
  struct Case { int16_t algorithm; double expected; };
  // Algorithms 0-2 use F alone. Algorithm 4 scales F by 582's 0.08 and a fixed factor. Algorithm 3
  // divides by √p, algorithm 5 multiplies by √p, and algorithm 6 combines the scaling of 4 with
  // the division of 3.
  const Case cases[] = {{0, 100.0 / std::sqrt(h)},
                        {1, 100.0 / std::sqrt(h)},
                        {2, 100.0 / std::sqrt(h)},
                        {4, 0.08 * 100.0 * 0.016018458646562945 / std::sqrt(h)},
                        {3, 100.0 / std::sqrt(p * h)},
                        {5, std::sqrt(p) * 100.0 / std::sqrt(h)},
                        {6, 0.08 * 100.0 * 0.016018458646562945 / std::sqrt(p * h)}};
  for (const Case& c : cases) {
    Algorithm(c.algorithm);
    double k = -1.0;
    ASSERT_EQ(Compute(k), 0) << c.algorithm;
    EXPECT_NEAR(k, c.expected, 1e-12) << c.algorithm;
  }
}

TEST_F(KuserTest, CustomUnitsScaleTheFlow) {
  Algorithm(0);
  inputs[135]->Choose(2);
  double k = 0.0;
  ASSERT_EQ(Compute(k), 0);
  // Units mode 2 doubles the flow term: the expected 200 is F (100) times the 2.0 held by 616.
  EXPECT_NEAR(k, 200.0 / std::sqrt(4.0 * 249.082), 1e-12);
}

TEST_F(KuserTest, FailuresLeaveTheNumberAlone) {
  double k = 7.0;
  Algorithm(0);
  // D = 0 makes the computation fail with 103 rather than divide by zero.
  inputs[128]->Set(0.0);
  EXPECT_EQ(Compute(k), 103);
  inputs[128]->Set(4.0);
  inputs[584]->Set(0.0);
  EXPECT_EQ(Compute(k), 103);
  Algorithm(3);
  inputs[600]->Set(-100.0);  // negative density
  EXPECT_EQ(Compute(k), 103);
  // 9 is outside the algorithms handled, and the result is 229.
  Algorithm(9);
  EXPECT_EQ(Compute(k), 229);
  inputs[129]->Drop();
  Algorithm(0);
  // An unavailable F gives 112. Across every failure, k keeps its starting 7.0.
  EXPECT_EQ(Compute(k), 112);
  EXPECT_EQ(k, 7.0);
  std::string text;
  ASSERT_EQ(P(117)->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "?????");
  EXPECT_EQ(Status(P(117)), PARM_UNKNOWN);
  // A missing input: 231.
  CatalogueDevObj lonely;
  // An owner holding none of the inputs makes the computation fail with 231.
  auto* alone = lonely.Add(new CElvixParmWizardKuserFactor(&lonely, nullptr, 14, 1.0));
  EXPECT_EQ(alone->GetKuserFactor(k), 231);
}

TEST_F(KuserTest, ValueTextIsRecomputed) {
  Algorithm(0);
  // D = 10000 / 249.082 makes h = 10000, so √h = 100 and k = F / 100 = 1.0, shown as "1.0".
  inputs[128]->Set(100.0 * 100.0 / 249.082);  // sqrt(H) = 100
  std::string text;
  ASSERT_EQ(P(117)->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "1.0");
  // Asking for value text with 1 as the second argument returns 229, and the factor has no units
  // text.
  EXPECT_EQ(P(117)->GetValueText(text, 1), 229);
  std::string units = "x";
  EXPECT_EQ(P(117)->GetUnitsText(units), 0);
  EXPECT_EQ(units, "");
}

}  // namespace
