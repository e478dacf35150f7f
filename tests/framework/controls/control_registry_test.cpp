#include <gtest/gtest.h>

#include "framework/controls/control_registry.h"

using kiv::controls::ControlRegistry;

TEST(ControlRegistry, ClassIdsMatchWithoutCase) {
  ControlRegistry::Register("{F5E110F6-AC5F-11D1-AACB-00C04FB01837}", "libexample.so");
  EXPECT_EQ(ControlRegistry::LibraryFor("{f5e110f6-ac5f-11d1-aacb-00c04fb01837}"), "libexample.so");
  EXPECT_EQ(ControlRegistry::LibraryFor("{00000000-0000-0000-0000-000000000000}"), "");
}

TEST(ControlRegistry, UnknownClassesAndMissingLibrariesGiveAReasonNotACrash) {
  std::string error;
  EXPECT_EQ(ControlRegistry::Create("{00000000-0000-0000-0000-000000000001}", nullptr, &error), nullptr);
  EXPECT_NE(error.find("No control is registered"), std::string::npos) << error;

  ControlRegistry::Register("{00000000-0000-0000-0000-000000000002}", "libNoSuchControl.so");
  EXPECT_EQ(ControlRegistry::Create("{00000000-0000-0000-0000-000000000002}", nullptr, &error), nullptr);
  EXPECT_NE(error.find("cannot be loaded"), std::string::npos) << error;
}
