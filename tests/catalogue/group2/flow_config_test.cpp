// The multivariable flow configuration: the lists that narrow with the Elvix Type and the
// Algorithm Type, availability, the default flow temperature inside the density fit's
// range, and the device values Meter Body Type, Cd Exponent and Atmospheric Offset.

#include "catalogue/flow_config_parameters.h"
#include "catalogue/wizard_fluid_parameters.h"
#include "catalogue/wizard_selection_parameters.h"
#include "tests/catalogue/group2/group2_fixture.h"

using namespace parm_result;
using namespace flow_parm_id;

namespace {

class FlowConfigTest : public Group2Test {
 protected:
  void SetUp() override {
    Group2Test::SetUp();
    elvix = AddChoice(kElvixType, 4);
  }
  StubChoice* elvix = nullptr;
};

TEST_F(FlowConfigTest, LiquidFlowTypeByElvixType) {
  auto* liquid = Add(new Model<CParmLiquidFlowType>(dev.get()));
  elvix->Set(0);
  EXPECT_EQ(Texts(liquid), std::vector<std::string>{});
  EXPECT_EQ(liquid->SetChoice(0, 1), kValueRefused);
  elvix->Set(1);
  EXPECT_EQ(Texts(liquid), std::vector<std::string>{"Mass"});
  EXPECT_EQ(liquid->SetChoice(2, 1), kValueRefused);
  EXPECT_EQ(liquid->SetChoice(1, 1), kDone);
  elvix->SetStatus(PARM_UNKNOWN);
  EXPECT_EQ(Texts(liquid).size(), 3u);
}

TEST_F(FlowConfigTest, UnitsModeByAlgorithmTypeAcceptsCustomAlways) {
  auto* algorithm = Add(new Model<CParmAlgorithmType615>(dev.get()));
  auto* mode = Add(new Model<CParmUnitsMode624>(dev.get()));
  ASSERT_EQ(algorithm->SetValueText("Superheated Steam Mass Flow", 1), kDone);
  EXPECT_EQ(Texts(mode), std::vector<std::string>{"Mass Flow"});
  EXPECT_EQ(mode->SetChoice(0, 1), kValueRefused);
  EXPECT_EQ(mode->SetChoice(2, 1), kDone);
  EXPECT_EQ(mode->SetChoice(1, 1), kDone);
  ASSERT_EQ(algorithm->SetChoice(4, 1), kDone);
  EXPECT_EQ(Texts(mode), std::vector<std::string>{"Volume Flow"});
  ASSERT_EQ(algorithm->SetChoice(5, 1), kDone);
  EXPECT_EQ(Texts(mode), (std::vector<std::string>{"Volume Flow", "Mass Flow"}));
  EXPECT_FALSE(mode->IsListed());
}

TEST_F(FlowConfigTest, FlowPressureAndTemperatureVanishForGasAtStandardVolume) {
  auto* state = Add(new Model<CParmFluidState>(dev.get()));
  auto* gas = Add(new Model<CParmGasFlowType>(dev.get()));
  AddChoice(kEquationModel, 0);
  Add(new StubUnits(dev.get(), 52));
  Add(new StubUnits(dev.get(), kDesignDefaultTemperatureUnits));
  auto* pressure = Add(new Model<CParmFlowPressureAp>(dev.get()));
  auto* temperature = Add(new Model<CParmFlowTemperature>(dev.get()));
  ASSERT_EQ(state->SetChoice(1, 1), kDone);
  ASSERT_EQ(gas->SetChoice(2, 1), kDone);
  EXPECT_FALSE(Available(pressure));
  EXPECT_FALSE(Available(temperature));
  ASSERT_EQ(state->SetChoice(0, 1), kDone);
  EXPECT_TRUE(Available(pressure));
  EXPECT_TRUE(Available(temperature));
  EXPECT_EQ(pressure->SetNumber(0.0, 1), kValueRefused);
  EXPECT_EQ(pressure->SetNumber(14.7, 1), kDone);
}

TEST_F(FlowConfigTest, DefaultFlowTemperatureInsideTheDensityRangeForLiquids) {
  AddChoice(kEquationModel, 0);
  AddChoice(kFluidState, 2);
  StubChoice* algorithm = AddChoice(kAlgorithmType, 3);
  Add(new StubUnits(dev.get(), kLimitsTemperatureUnits));
  Add(new StubUnits(dev.get(), kDesignDefaultTemperatureUnits));
  auto* low = Add(new Model<CParmDensityLowLimit590>(dev.get()));
  auto* high = Add(new Model<CParmDensityHighLimit588>(dev.get()));
  auto* temperature = Add(new Model<CParmDefaultFlowTemperature617>(dev.get()));
  ASSERT_EQ(low->SetNumber(10.0, 1), kDone);
  ASSERT_EQ(high->SetNumber(80.0, 1), kDone);
  std::vector<double> limits;
  temperature->GetLimits(limits);
  EXPECT_EQ(limits, (std::vector<double>{10.0, 80.0}));
  EXPECT_EQ(temperature->SetNumber(85.0, 1), kValueRefused);
  EXPECT_EQ(temperature->SetNumber(80.0, 1), kDone);
  algorithm->Set(1);
  EXPECT_EQ(temperature->SetNumber(85.0, 1), kDone);
  temperature->GetLimits(limits);
  EXPECT_EQ(limits, (std::vector<double>{-1e16, 1e16}));
}

TEST_F(FlowConfigTest, FluidStatesNarrowTheFluidState) {
  AddChoice(kEquationModel, 1);
  auto* states = Add(new Model<CParmFluidStates>(dev.get()));
  auto* state = Add(new Model<CParmFluidState>(dev.get()));
  EXPECT_EQ(states->m_pendingChoice, 1);
  const std::pair<int16_t, std::vector<std::string>> cases[] = {
      {3, {"Gas", "Liquid"}}, {0, {"Gas", "Liquid", "Steam"}}, {7, {"Gas", "Liquid", "Steam"}}};
  for (const auto& [set, texts] : cases) {
    ASSERT_EQ(states->SetChoice(set, 1), kDone);
    EXPECT_EQ(Texts(state), texts) << set;
  }
  EXPECT_EQ(states->SetChoice(8, 1), kValueRefused);
  std::vector<double> limits;
  EXPECT_EQ(states->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 7.0}));
}

TEST_F(FlowConfigTest, CompensationModeAndCdExponentAvailability) {
  StubChoice* model = AddChoice(kEquationModel, 0);
  auto* algorithm = Add(new Model<CParmAlgorithmType615>(dev.get()));
  auto* compensation = Add(new Model<CParmCompensationMode610>(dev.get()));
  auto* cd = Add(new Model<CParmCdExponent622>(dev.get()));
  ASSERT_EQ(algorithm->SetChoice(1, 1), kDone);
  EXPECT_TRUE(Available(compensation));
  ASSERT_EQ(algorithm->SetChoice(2, 1), kDone);
  EXPECT_FALSE(Available(compensation));
  cd->Recalc();
  EXPECT_FALSE(Available(cd));
  model->Set(1);
  cd->Recalc();
  EXPECT_TRUE(Available(cd));
  EXPECT_EQ(Text(compensation), "");
}

TEST_F(FlowConfigTest, AtmosphericOffsetLimitsUnitsAndAvailability) {
  StubChoice* body = AddChoice(kMeterBodyType, 1);
  auto* offset = Add(new Model<CParmAtmosphericOffset>(dev.get(), PARM_VALID));
  struct Case {
    double value;
    DeviceResult result;
  };
  for (const Case& c : {Case{8.0, kDone}, Case{15.99, kDone}, Case{16.0, kValueRefused},
                        Case{7.99, kValueRefused}}) {
    EXPECT_EQ(offset->SetNumber(c.value, 1), c.result) << c.value;
  }
  std::string units;
  EXPECT_EQ(offset->GetUnitsText(units), kDone);
  EXPECT_EQ(units, "psi");
  offset->Recalc();
  EXPECT_TRUE(Available(offset));
  body->Set(0);
  offset->Recalc();
  EXPECT_FALSE(Available(offset));
}

TEST_F(FlowConfigTest, AtmosphericOffsetFromTheImageAndOnTheWire) {
  MakeNoInterfaceLink();
  const uint32_t word = CParameter::EncodeDeviceFloat(14.7);
  const Bytes bytes = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                       static_cast<uint8_t>(word >> 24)};
  SetImage(344, bytes);
  Model<CParmAtmosphericOffset> offset(dev.get(), PARM_UNREAD, link.get());
  offset.DecodeFromUpload();
  EXPECT_EQ(offset.m_status, PARM_VALID);
  EXPECT_NEAR(offset.m_number, 14.7, 1e-4);
  offset.m_pendingNumber = 14.7;
  ASSERT_EQ(offset.BuildWriteRequest1(), kDone);
  EXPECT_EQ(Request(&offset, 10),
            (Bytes{0, 7, 2, 161, 0, 208, bytes[0], bytes[1], bytes[2], 0}));

  SetImage(344, {0x7F, 0xFF, 0xFF});
  Model<CParmAtmosphericOffset> unknown(dev.get(), PARM_UNREAD, link.get());
  unknown.DecodeFromUpload();
  EXPECT_EQ(unknown.m_status, PARM_UNKNOWN);
  link->Database().Clear();
  SetImage(344, {0x41, 0x10});  // byte 346 missing
  Model<CParmAtmosphericOffset> partial(dev.get(), PARM_UNREAD, link.get());
  partial.DecodeFromUpload();
  EXPECT_EQ(partial.m_status, PARM_UNKNOWN);
  EXPECT_EQ(partial.m_number, PARM_NO_VALUE);
}

TEST_F(FlowConfigTest, MeterBodyTypeAndCdExponentFromTheImage) {
  MakeNoInterfaceLink();
  struct Case {
    unsigned byte;
    bool present;
    uint8_t value;
    int16_t choice;
    uint16_t status;
  };
  const Case cases[] = {{343, true, 0, 0, PARM_VALID},   {343, true, 1, 1, PARM_VALID},
                        {343, true, 2, 2, PARM_UNKNOWN}, {343, false, 0, 2, PARM_UNKNOWN},
                        {347, true, 1, 1, PARM_VALID},   {347, true, 0xFF, 2, PARM_UNKNOWN}};
  for (const Case& c : cases) {
    link->Database().Clear();
    if (c.present) SetImage(c.byte, {c.value});
    link->Database().loaded = true;
    std::unique_ptr<CParameter> p;
    if (c.byte == 343) {
      p = std::make_unique<Model<CParmMeterBodyType>>(dev.get(), PARM_UNREAD, link.get());
    } else {
      p = std::make_unique<Model<CParmCdExponent>>(dev.get(), PARM_UNREAD, link.get());
    }
    p->DecodeFromUpload();
    int16_t choice = -1;
    p->GetChoiceEx(choice, 3);
    EXPECT_EQ(p->GetStatusRaw(), c.status) << c.byte << " " << int(c.value);
    if (c.status == PARM_VALID) {
      EXPECT_EQ(choice, c.choice);
    }
  }
  Model<CParmCdExponent> cd(dev.get(), PARM_VALID);
  cd.m_pendingChoice = 1;
  cd.BuildWriteRequest1();
  EXPECT_EQ(Request(&cd, 8), (Bytes{0, 5, 2, 161, 160, 65, 1, 0}));
  cd.m_choice = 0;
  EXPECT_EQ(Text(&cd), "0.75");
}

TEST_F(FlowConfigTest, LimitsTemperatureUnitsConvertAndReDeriveTheFitRanges) {
  auto* units = Add(new Model<CParmViscosityDensityLimitsTemperatureUnits>(dev.get(), PARM_VALID));
  StubChoice* low = AddChoice(kViscosityLowLimit, 0);
  low->Changed();
  ASSERT_EQ(units->SetValueText("°F", 1), kDone);
  EXPECT_TRUE(low->Changed());
  EXPECT_EQ(units->SetChoice(17, 1), kValueRefused);
  EXPECT_EQ(Texts(units), (std::vector<std::string>{"°C", "°F", "K", "R"}));
}

TEST_F(FlowConfigTest, WizardKuserFactorConstruction) {
  CParmWizardKuserFactor kuser;
  EXPECT_EQ(kuser.GetId(), 117);
  EXPECT_EQ(kuser.GetKind(), PARM_NUMERIC);
  EXPECT_EQ(kuser.GetName(), "Wizard Kuser Factor");
  EXPECT_FALSE(kuser.IsListed());
  EXPECT_TRUE(kuser.IsWizardValue());
  EXPECT_FALSE(kuser.GetCompareFlag());
}

}  // namespace
