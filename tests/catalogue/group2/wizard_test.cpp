// The flow wizard's wizard-held parameters: the selection lists and how they narrow, the
// table-file lists, the numeric pattern (units, text, limits, validity variants), the fit
// orders, availability and the change cascades, and writes that end inside the program.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "catalogue/wizard_fluid_parameters.h"
#include "catalogue/wizard_pipe_parameters.h"
#include "catalogue/wizard_selection_parameters.h"
#include "tests/catalogue/group2/group2_fixture.h"

using namespace parm_result;
using namespace flow_parm_id;

namespace {

class WizardTest : public Group2Test {
 protected:
  void SetUp() override {
    Group2Test::SetUp();
    elvix = AddChoice(kElvixType, 4);
    model = Add(new Model<CParmEquationModel>(dev.get()));
    state = Add(new Model<CParmFluidState>(dev.get()));
    gas = Add(new Model<CParmGasFlowType>(dev.get()));
  }
  void SetModel(int16_t value) { ASSERT_EQ(model->SetChoice(value, 1), kDone); }
  void SetState(int16_t value) { ASSERT_EQ(state->SetChoice(value, 1), kDone); }

  StubChoice* elvix = nullptr;
  Model<CParmEquationModel>* model = nullptr;
  Model<CParmFluidState>* state = nullptr;
  Model<CParmGasFlowType>* gas = nullptr;
};

TEST_F(WizardTest, EquationModelNarrowsWithTheElvixType) {
  elvix->Set(0);
  EXPECT_EQ(Texts(model), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(model->SetChoice(1, 1), kValueRefused);
  EXPECT_EQ(model->SetChoice(0, 1), kDone);

  elvix->Set(4);
  EXPECT_EQ(Texts(model), (std::vector<std::string>{"Standard", "Dynamic Corrections"}));
  EXPECT_EQ(model->SetValueText("Dynamic Corrections", 1), kDone);
  EXPECT_EQ(Text(model), "Dynamic Corrections");
}

TEST_F(WizardTest, EquationModelOffersBothButAcceptsNoneWhileTheElvixTypeIsUnknown) {
  elvix->SetStatus(PARM_UNKNOWN);
  std::vector<int16_t> values;
  EXPECT_EQ(model->GetChoiceValues(values), 2);
  EXPECT_EQ(model->SetChoice(0, 1), kValueRefused);
  EXPECT_EQ(model->SetChoice(1, 1), kValueRefused);
}

TEST_F(WizardTest, FluidStateListFollowsModelElvixTypeAndFluidStates) {
  StubChoice* states = AddChoice(kFluidStates, 0);
  struct Case {
    int16_t model;
    int16_t elvix;  // -1: no value
    int16_t states;
    std::vector<std::string> texts;
  };
  const std::vector<std::string> all = {"Gas", "Liquid", "Steam"};
  const Case cases[] = {
      {0, 1, 0, {"Gas", "Steam"}}, {0, 4, 0, all},           {0, -1, 0, all},
      {1, 4, 1, {"Gas"}},          {1, 4, 2, {"Liquid"}},    {1, 4, 3, {"Gas", "Liquid"}},
      {1, 4, 4, {"Steam"}},        {1, 4, 5, {"Gas", "Steam"}}, {1, 4, 6, {"Liquid", "Steam"}},
      {1, 4, 0, all},              {1, 4, 7, all},
  };
  for (const Case& c : cases) {
    elvix->Set(4);
    model->SetChoiceEx(c.model, 3);
    if (c.elvix < 0) {
      elvix->SetStatus(PARM_UNKNOWN);
    } else {
      elvix->Set(c.elvix);
    }
    states->Set(c.states);
    EXPECT_EQ(Texts(state), c.texts) << "model " << c.model << " elvix " << c.elvix << " states "
                                     << c.states;
  }
}

TEST_F(WizardTest, StoredFluidStateOutsideTheListFormatsWith227) {
  StubChoice* states = AddChoice(kFluidStates, 7);
  SetModel(1);
  SetState(2);
  states->Set(5);
  std::string text = "before";
  EXPECT_EQ(state->FormatValueText(text), kNotListed);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(state->SetValueText("Liquid", 1), kValueRefused);
  EXPECT_EQ(state->SetValueText("Steam", 1), kDone);
}

TEST_F(WizardTest, GasFlowTypeLosesStandardVolumeForTheStandardOnlyDevice) {
  elvix->Set(0);
  SetModel(0);
  EXPECT_EQ(Texts(gas), (std::vector<std::string>{"Actual Volume", "Mass"}));
  EXPECT_EQ(gas->SetChoice(2, 1), kValueRefused);
  elvix->Set(4);
  EXPECT_EQ(Texts(gas), (std::vector<std::string>{"Actual Volume", "Mass", "Standard Volume"}));
}

TEST_F(WizardTest, WriteEndsAtTheNextWriteStepWithoutAFrameOnline) {
  MakeNoInterfaceLink();
  port->ClearWritten();
  auto* online = Add(new Model<CParmGasFlowType>(dev.get(), PARM_UNKNOWN, link.get()));
  // Ids collide with the fixture's Gas Flow Type; the online copy is reached directly.
  EXPECT_EQ(online->SetChoice(1, 0), kStarted);
  EXPECT_EQ(online->GetWriteState(0), PARM_OP_RUNNING);
  for (int i = 0; i < 4; ++i) online->Step();
  EXPECT_EQ(online->GetWriteState(0), PARM_OP_DONE);
  EXPECT_EQ(online->GetStatusRaw(), PARM_VALID);
  EXPECT_EQ(Text(online), "Mass");
  EXPECT_TRUE(port->Written().empty());
}

TEST_F(WizardTest, WriteThroughTheDeviceObjectIsReportedDone) {
  ASSERT_EQ(dev->WriteParameterChoice(kGasFlowType, 1, 0, 7), kDone);
  for (int i = 0; i < 8 && !dev->OperationFinished(); ++i) dev->Poll();
  ASSERT_TRUE(dev->OperationFinished());
  EXPECT_EQ(dev->LastStatus() & op_status::kResultMask, 0);
  int16_t choice = -1;
  EXPECT_EQ(gas->GetChoice(choice, 0), kDone);
  EXPECT_EQ(choice, 1);
}

TEST_F(WizardTest, ReadFromTheTransmitterIsNotSupported) {
  int16_t choice = 0;
  MakeDirectLink();
  auto device = std::make_unique<CatalogueDevObj>(link.get());
  auto* online = device->Add(new Model<CParmFluid>(device.get(), PARM_VALID, link.get()));
  ASSERT_EQ(device->Attach(), 0);
  EXPECT_EQ(online->GetChoice(choice, 2), kStarted);
  for (int i = 0; i < 4; ++i) online->Step();
  EXPECT_EQ(online->GetReadState(0), kNotSupported);
}

// ---- Table lists -------------------------------------------------------------------------------

class TableListTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("kiv-cat2-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    host.optionStrings["FluidPath"] = folder.string() + "/";
    host.optionStrings["MaterialPath"] = folder.string() + "/";
    fluid = Add(new Model<CParmFluid>(dev.get()));
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    WizardTest::TearDown();
  }
  void AddTable(const std::string& file) { std::ofstream(folder / file) << "1\n"; }

  std::filesystem::path folder;
  Model<CParmFluid>* fluid = nullptr;
};

TEST_F(TableListTest, ListsTheTableFilesAndIsSetByNameWhateverItsCase) {
  AddTable("Water.txt");
  AddTable("Air.txt");
  AddTable("notes.doc");
  EXPECT_EQ(Texts(fluid), (std::vector<std::string>{"Air", "Water"}));
  EXPECT_EQ(fluid->SetChoice(1, 1), kValueRefused);
  EXPECT_EQ(fluid->SetValueText("Steam", 1), kValueRefused);
  // The wizard names the steam table "WATER"; the file on disk is Water.txt.
  EXPECT_EQ(fluid->SetValueText("WATER", 1), kDone);
  EXPECT_EQ(fluid->m_choice, 1);
  EXPECT_EQ(Text(fluid), "Water");
  ASSERT_EQ(fluid->SetValueText("Air", 1), kDone);
  EXPECT_EQ(fluid->SetValueText("Water", 1), kDone);
  EXPECT_EQ(fluid->m_choice, 1);
}

TEST_F(TableListTest, ATableOfExactlyTheNameComesBeforeOneInAnotherCase) {
  AddTable("Water.txt");
  AddTable("WATER.txt");
  ASSERT_EQ(Texts(fluid), (std::vector<std::string>{"WATER", "Water"}));
  EXPECT_EQ(fluid->SetValueText("Water", 1), kDone);
  EXPECT_EQ(Text(fluid), "Water");
  EXPECT_EQ(fluid->SetValueText("WATER", 1), kDone);
  EXPECT_EQ(Text(fluid), "WATER");
  EXPECT_EQ(fluid->SetValueText("water", 1), kDone);
  EXPECT_EQ(Text(fluid), "WATER");
}

TEST_F(TableListTest, StoredIndexShowsTheNameNowAtThatIndex) {
  AddTable("Water.txt");
  ASSERT_EQ(fluid->SetValueText("Water", 1), kDone);
  AddTable("Air.txt");
  // The listing is now Air, Water: the stored index 0 names Air.
  EXPECT_EQ(Text(fluid), "Air");
  fluid->SetChoiceEx(1, 3);
  EXPECT_EQ(Text(fluid), "Water");
  std::filesystem::remove(folder / "Water.txt");
  std::string text = "kept";
  EXPECT_EQ(fluid->FormatValueText(text), kDataInaccessible);
  EXPECT_EQ(text, "kept");
}

TEST_F(TableListTest, EmptyFolderGivesNoNamesAndRefusesEveryText) {
  AddTable("readme.doc");
  EXPECT_EQ(Texts(fluid), std::vector<std::string>{});
  fluid->SetChoiceEx(0, 3);
  std::string text;
  EXPECT_EQ(fluid->FormatValueText(text), kDataInaccessible);
  EXPECT_EQ(fluid->SetValueText("Water", 1), kValueRefused);
  EXPECT_EQ(fluid->ParseValueText("Water"), kDataInaccessible);
}

TEST_F(TableListTest, PipeAndElementSelectionsNeedDynamicCorrections) {
  AddTable("Steel.txt");
  auto* pipe = Add(new Model<CParmPipeMaterial>(dev.get()));
  auto* element = Add(new Model<CParmElementMaterial>(dev.get()));
  auto* schedule = Add(new Model<CParmPipeSchedule>(dev.get()));
  auto* type = Add(new Model<CParmElementType>(dev.get()));
  auto* nominal = Add(new Model<CParmPipeNominalDiameter>(dev.get()));
  const std::vector<CParameter*> dependents = {pipe, element, schedule, type, nominal};
  SetModel(1);
  ASSERT_EQ(pipe->SetValueText("Steel", 1), kDone);
  SetModel(0);
  for (CParameter* p : dependents) {
    EXPECT_FALSE(Available(p)) << p->GetId();
    EXPECT_EQ(Text(p), "");
    EXPECT_EQ(p->SetValueText("Steel", 0), kNotAvailable);
  }
  SetModel(1);
  for (CParameter* p : dependents) EXPECT_TRUE(Available(p)) << p->GetId();
  EXPECT_EQ(Text(pipe), "Steel");
  EXPECT_TRUE(Available(fluid));
}

TEST_F(WizardTest, PipeNominalDiameterTakesUpTo64Characters) {
  auto* nominal = Add(new Model<CParmPipeNominalDiameter>(dev.get()));
  SetModel(1);
  EXPECT_EQ(nominal->SetValueText(std::string(64, 'x'), 1), kDone);
  EXPECT_EQ(nominal->SetValueText(std::string(65, 'x'), 1), kValueRefused);
  EXPECT_EQ(nominal->SetValueText("", 1), kDone);
  EXPECT_EQ(Text(nominal), "");
  EXPECT_EQ(nominal->SetValueText("2 in", 1), kDone);
  EXPECT_EQ(Text(nominal), "2 in");
}

// ---- Numbers -------------------------------------------------------------------------------------

class WizardNumberTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    diameterUnits = Add(new StubUnits(dev.get(), kDiameterUnits, 1.0, 0.0, "in"));
    bore = Add(new Model<CParmBoreDiameter>(dev.get()));
    pipe = Add(new Model<CParmActualPipeDiameter>(dev.get()));
    SetModel(1);
  }
  StubUnits* diameterUnits = nullptr;
  Model<CParmBoreDiameter>* bore = nullptr;
  Model<CParmActualPipeDiameter>* pipe = nullptr;
};

TEST_F(WizardNumberTest, ActualPipeDiameterMayNotBeSmallerThanTheBore) {
  ASSERT_EQ(bore->SetNumber(2.0, 1), kDone);
  EXPECT_EQ(pipe->SetNumber(1.9999995, 1), kDone);
  EXPECT_EQ(pipe->SetNumber(1.99, 1), kValueRefused);
  std::vector<double> limits;
  EXPECT_EQ(pipe->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{2.0, 1e16}));
}

TEST_F(WizardNumberTest, WithoutABoreTheLowerLimitIsZero) {
  EXPECT_EQ(pipe->SetNumber(-0.0000005, 1), kDone);
  EXPECT_EQ(pipe->SetNumber(-0.000002, 1), kValueRefused);
}

TEST_F(WizardNumberTest, UnitsChangeTheShownValueNotTheStoredOne) {
  ASSERT_EQ(bore->SetNumber(2.0, 1), kDone);
  diameterUnits->SetConversion(25.4, 0.0);
  EXPECT_EQ(Text(bore), "50.8");
  double shown = 0.0;
  EXPECT_EQ(bore->GetNumber(shown, 0), kDone);
  EXPECT_DOUBLE_EQ(shown, 50.8);
  EXPECT_DOUBLE_EQ(bore->m_number, 2.0);
  std::string units;
  EXPECT_EQ(bore->GetUnitsText(units), kDone);
  EXPECT_EQ(units, "in");
}

TEST_F(WizardNumberTest, UnreadableUnitsGiveNoValueAndRefuseTexts) {
  ASSERT_EQ(bore->SetNumber(2.0, 1), kDone);
  diameterUnits->SetStatus(PARM_UNKNOWN);
  EXPECT_EQ(Text(bore), "?????");
  EXPECT_EQ(bore->SetValueText("3", 1), kDataInaccessible);
  double internal = 0.0;
  EXPECT_EQ(bore->ToInternal(3.0, internal), kDataInaccessible);
  EXPECT_EQ(internal, PARM_NO_VALUE);
}

TEST_F(WizardNumberTest, ValidityVariantsAtTheirLimits) {
  auto* expansion = Add(new Model<CParmPipeExpansionCoefficient562>(dev.get()));
  auto* reynolds = Add(new Model<CParmReynoldsLowLimit>(dev.get()));
  auto* coefficient = Add(new Model<CParmReynolds1Coefficient593>(dev.get()));
  struct Case {
    CParameter* parameter;
    double value;
    DeviceResult result;
  };
  const Case cases[] = {
      {expansion, 1e16, kDone},         {expansion, -1e16, kDone},
      {expansion, 1.0000001e16, kValueRefused}, {expansion, -1.0000001e16, kValueRefused},
      {reynolds, 0.0, kDone},           {reynolds, -0.0000005, kDone},
      {reynolds, -0.000002, kValueRefused}, {coefficient, 1e16 + 0.0, kDone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parameter->SetNumber(c.value, 1), c.result) << c.parameter->GetId() << " " << c.value;
  }
}

TEST_F(WizardNumberTest, TextCarriesFiveSignificantDigits) {
  auto* expansion = Add(new Model<CParmPipeExpansionCoefficient562>(dev.get()));
  ASSERT_EQ(expansion->SetNumber(0.0000123456, 1), kDone);
  EXPECT_EQ(Text(expansion), "1.2346e-5");
  double value = 0.0;
  EXPECT_EQ(expansion->GetNumber(value, 0), kDone);
  EXPECT_DOUBLE_EQ(value, 0.0000123456);
  std::string units;
  EXPECT_EQ(expansion->GetUnitsText(units), kDone);
  EXPECT_EQ(units, "in/in * °F");
  uint16_t length = 0;
  EXPECT_EQ(expansion->GetMaxTextLength(length), kDone);
  EXPECT_EQ(length, 12);
  EXPECT_EQ(expansion->ParseValueText("abc"), kInvalidFloat);
}

TEST_F(WizardNumberTest, StandardEquationHidesTheElementNumbersButNotThePipeDiameter) {
  auto* flowing = Add(new Model<CParmFlowingTemperature>(dev.get()));
  auto* high = Add(new Model<CParmReynoldsHighLimit>(dev.get()));
  auto* low = Add(new Model<CParmReynoldsLowLimit>(dev.get()));
  Add(new StubUnits(dev.get(), kDesignDefaultTemperatureUnits));
  SetModel(0);
  for (CParameter* p : std::vector<CParameter*>{bore, flowing, high, low}) {
    EXPECT_FALSE(Available(p)) << p->GetId();
  }
  EXPECT_TRUE(Available(pipe));
  EXPECT_EQ(pipe->SetNumber(1.0, 1), kDone);
}

TEST_F(WizardNumberTest, BoreChangeReDerivesThePipeDiameter) {
  pipe->GetStatus(1);
  ASSERT_EQ(bore->SetNumber(2.0, 1), kDone);
  EXPECT_TRUE(pipe->GetStatus(1) & PARM_CHANGED);
  EXPECT_EQ(Text(pipe), "?????");
}

// ---- Fluid properties --------------------------------------------------------------------------

class FluidTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    limitsUnits = Add(new StubUnits(dev.get(), kLimitsTemperatureUnits));
    densityUnits = Add(new StubUnits(dev.get(), kDensityUnits));
    kuser = AddChoice(kWizardKuserFactor, 0);
    liquidFlow = AddChoice(kLiquidFlowType, 0);
  }
  StubUnits* limitsUnits = nullptr;
  StubUnits* densityUnits = nullptr;
  StubChoice* kuser = nullptr;
  StubChoice* liquidFlow = nullptr;
};

TEST_F(FluidTest, OrderIsAWholeNumberFrom0To4SetByText) {
  auto* order = Add(new Model<CParmViscosityOrder>(dev.get()));
  SetModel(1);
  EXPECT_EQ(order->SetValueText("3", 1), kDone);
  EXPECT_EQ(Text(order), "3.0");
  EXPECT_EQ(order->SetValueText("2.5", 1), kValueRefused);
  EXPECT_EQ(order->SetValueText("5", 1), kValueRefused);
  EXPECT_EQ(order->SetNumber(3.0, 1), kValueRefused);
  std::vector<double> limits;
  EXPECT_EQ(order->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 4.0}));
  uint16_t length = 0;
  EXPECT_EQ(order->GetMaxTextLength(length), kNoTextLimit);
}

TEST_F(FluidTest, StrictTolerantAndInclusiveLimits) {
  SetModel(1);
  SetState(2);
  auto* viscosityLow = Add(new Model<CParmViscosityLowLimit576>(dev.get()));
  auto* densityLow = Add(new Model<CParmDensityLowLimit590>(dev.get()));
  auto* isentropic = Add(new Model<CParmIsentropicExponent579>(dev.get()));
  auto* temperature = Add(new Model<CParmDesignTemperature584>(dev.get()));
  Add(new StubUnits(dev.get(), kDesignDefaultTemperatureUnits));
  EXPECT_EQ(viscosityLow->SetNumber(1e16, 1), kValueRefused);
  EXPECT_EQ(viscosityLow->SetNumber(-1e16, 1), kValueRefused);
  EXPECT_EQ(viscosityLow->SetNumber(100.0, 1), kDone);
  EXPECT_EQ(densityLow->SetNumber(1e16, 1), kDone);
  SetState(1);
  EXPECT_EQ(isentropic->SetNumber(0.0, 1), kValueRefused);
  EXPECT_EQ(isentropic->SetNumber(1e-16, 1), kDone);
  EXPECT_EQ(temperature->SetNumber(-40.0, 1), kDone);
}

TEST_F(FluidTest, StandardDensityFollowsTheGasFlowType) {
  auto* standard = Add(new Model<CParmStandardDensity>(dev.get()));
  SetModel(1);
  SetState(1);
  ASSERT_EQ(gas->SetChoice(0, 1), kDone);
  EXPECT_FALSE(Available(standard));
  ASSERT_EQ(gas->SetChoice(2, 1), kDone);
  EXPECT_TRUE(Available(standard));
  SetState(2);
  EXPECT_FALSE(Available(standard));  // liquid at actual volume
}

TEST_F(FluidTest, DesignDensityByEquationModelAndFluidState) {
  auto* design = Add(new Model<CParmDesignDensity580>(dev.get()));
  SetModel(0);
  SetState(1);
  EXPECT_FALSE(Available(design));
  SetState(0);
  EXPECT_TRUE(Available(design));
}

TEST_F(FluidTest, GasHidesTheDensityFitButNotTheViscosityCoefficients) {
  std::vector<CParameter*> density;
  density.push_back(Add(new Model<CParmDensity1Coefficient600>(dev.get())));
  density.push_back(Add(new Model<CParmDensity5Coefficient604>(dev.get())));
  density.push_back(Add(new Model<CParmDensityOrder>(dev.get())));
  density.push_back(Add(new Model<CParmDensityLowLimit590>(dev.get())));
  density.push_back(Add(new Model<CParmDensityHighLimit588>(dev.get())));
  auto* viscosity = Add(new Model<CParmViscosity3Coefficient597>(dev.get()));
  SetModel(1);
  SetState(2);
  for (CParameter* p : density) EXPECT_TRUE(Available(p)) << p->GetId();
  SetState(1);
  for (CParameter* p : density) EXPECT_FALSE(Available(p)) << p->GetId();
  EXPECT_TRUE(Available(viscosity));
  EXPECT_FALSE(viscosity->IsListed());
  EXPECT_TRUE(viscosity->IsWizardValue());
  EXPECT_EQ(viscosity->GetId(), 597);
  EXPECT_EQ(viscosity->GetName(), "Viscosity 3 Coefficient");
}

TEST_F(FluidTest, WritingADensityCoefficientMarksTheKuserFactorChanged) {
  auto* coefficient = Add(new Model<CParmDensity2Coefficient601>(dev.get()));
  SetModel(1);
  SetState(2);
  kuser->Changed();
  ASSERT_EQ(coefficient->SetNumber(0.5, 1), kDone);
  EXPECT_TRUE(kuser->Changed());
  std::string units;
  EXPECT_EQ(coefficient->GetUnitsText(units), kDone);
  EXPECT_EQ(units, "lb/°F * ft³");
}

}  // namespace
