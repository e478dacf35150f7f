// Property persistence: version 1.0, the stored names, the round trip, missing keys and
// older versions, and reset.

#include "tests/graph/graph_fixture.h"

namespace kiv::graph::test {
namespace {

using kiv::controls::PropertyBag;

// The expected keys are in sorted order, the order the loop walks bag.values; Frame and the
// functions are not among them.
TEST_F(GraphTest, SavesVersionOneWithTheStoredNames) {
  PropertyBag bag;
  control_->SaveProperties(bag);
  EXPECT_EQ(bag.version, 0x00010000u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : bag.values) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"AxisMode", "BackColor", "Caption", "Enabled", "Font",
                                             "ForeColor", "GraphMode", "Rotation", "Shadows",
                                             "UnitsX", "UnitsY", "UnitsZ", "Xmax", "Xmin", "Ymax",
                                             "Ymin"}));
  EXPECT_VARIANT(bag.values["GraphMode"], Variant(int32_t{0}));
  EXPECT_VARIANT(bag.values["UnitsZ"], Variant(std::string("Z-axis")));
  EXPECT_VARIANT(bag.values["Xmax"], Variant(10.0));
  EXPECT_VARIANT(bag.values["AxisMode"], Variant(false));
}

// Frame is set to 42 and a point graph is added, but neither is stored, so the copy shows Frame 0
// and no functions.
TEST_F(GraphTest, PropertiesSurviveARoundTripButFrameAndFunctionsDoNot) {
  Put(kDispGraphMode, int32_t{1});
  Put(kDispRotation, int32_t{2});
  // Units whose bytes lie above 127 must come back byte for byte.
  Put(kDispUnitsX, std::string("\xB0" "C"));
  Put(kDispUnitsY, std::string("bar"));
  Put(kDispUnitsZ, std::string("kg/m\xB3"));
  Put(kDispXmin, -40.0);
  Put(kDispXmax, 120.5);
  Put(kDispYmin, 1.0);
  Put(kDispYmax, 35.0);
  Put(kDispAxis, true);
  Put(kDispShadow, true);
  Put(kDispFrame, int32_t{42});
  Put(kDispBackColor, int32_t{0x00102030});
  Put(kDispForeColor, int32_t{0x00405060});
  Put(kDispCaption, std::string("Density"));
  Call(kDispSet2DPoint, {1.0, 2.0, int32_t{0}, int32_t{0}});
  PropertyBag bag;
  control_->SaveProperties(bag);

  std::string error;
  // A second control from the same registry is loaded from the bag and compared, property by
  // property, with the first through Get.
  auto copy = kiv::controls::ControlRegistry::Create(kGraphClsid, parent_.get(), &error);
  ASSERT_NE(copy, nullptr) << error;
  copy->LoadProperties(bag);
  for (int32_t dispid : {kDispGraphMode, kDispRotation, kDispUnitsX, kDispUnitsY, kDispUnitsZ,
                         kDispXmin, kDispXmax, kDispYmin, kDispYmax, kDispAxis, kDispShadow,
                         kDispBackColor, kDispForeColor, kDispCaption}) {
    Variant loaded;
    ASSERT_EQ(copy->Invoke(dispid, InvokeKind::PropertyGet, {}, &loaded), InvokeResult::Ok);
    EXPECT_VARIANT(loaded, Get(dispid)) << "dispid " << dispid;
  }
  auto* loaded = dynamic_cast<CGraphCtrl*>(copy.get());
  EXPECT_EQ(loaded->Frame(), 0);
  EXPECT_TRUE(loaded->FunctionOrder().empty());
}

// Only keys present in the bag are applied; every other property keeps its default.
TEST_F(GraphTest, AMissingKeyKeepsTheDefault) {
  PropertyBag bag;
  bag.version = 0x00010000;
  bag.values["Xmax"] = 25.0;
  bag.values["UnitsY"] = std::string("psi");
  control_->LoadProperties(bag);
  EXPECT_EQ(graph_->Xmax(), 25.0);
  EXPECT_EQ(graph_->Units(1), "psi");
  EXPECT_EQ(graph_->Xmin(), 0.0);
  EXPECT_EQ(graph_->Units(0), "X-axis");
  EXPECT_EQ(graph_->GraphMode(), 0);
  EXPECT_FALSE(graph_->Shadow());
  EXPECT_EQ(graph_->BackColor(), CGraphCtrl::kDefaultBackColor);
}

// With an older version only BackColor is applied, while GraphMode and Xmin keep their defaults.
TEST_F(GraphTest, AnOlderPropertySetRestoresOnlyTheStockProperties) {
  PropertyBag bag;
  bag.version = 0x00000100;
  bag.values["BackColor"] = int32_t{0x00FF0000};
  bag.values["GraphMode"] = int32_t{1};
  bag.values["Xmin"] = 5.0;
  control_->LoadProperties(bag);
  EXPECT_EQ(graph_->BackColor(), 0x00FF0000);
  EXPECT_EQ(graph_->GraphMode(), 0);
  EXPECT_EQ(graph_->Xmin(), 0.0);
}

// Mode 7, a negative rotation, NaN, a string for a double and an int for the boolean Shadows are
// each rejected, leaving the value in place.
TEST_F(GraphTest, DamagedStoredValuesKeepThePresentOnes) {
  PropertyBag bag;
  bag.version = 0x00010000;
  bag.values["GraphMode"] = int32_t{7};
  bag.values["Rotation"] = int32_t{-2};
  bag.values["Xmin"] = std::numeric_limits<double>::quiet_NaN();
  bag.values["Xmax"] = std::string("ten");
  bag.values["Shadows"] = int32_t{1};
  control_->LoadProperties(bag);
  EXPECT_EQ(graph_->GraphMode(), 0);
  EXPECT_EQ(graph_->Rotation(), 0);
  EXPECT_EQ(graph_->Xmin(), 0.0);
  EXPECT_EQ(graph_->Xmax(), 10.0);
  EXPECT_FALSE(graph_->Shadow());
}

// ResetProperties restores BackColor and Caption but leaves Xmax and UnitsX as they were set.
TEST_F(GraphTest, ResetRestoresStockPropertiesOnly) {
  Put(kDispBackColor, int32_t{0x00102030});
  Put(kDispCaption, std::string("x"));
  Put(kDispXmax, 99.0);
  Put(kDispUnitsX, std::string("m"));
  control_->ResetProperties();
  EXPECT_EQ(graph_->BackColor(), CGraphCtrl::kDefaultBackColor);
  EXPECT_VARIANT(Get(kDispCaption), Variant(std::string()));
  EXPECT_EQ(graph_->Xmax(), 99.0);
  EXPECT_EQ(graph_->Units(0), "m");
}

}  // namespace
}  // namespace kiv::graph::test
