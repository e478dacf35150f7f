// The maker templates the build makes for the shipped data set: one for each device type
// but the generic device, each a device file of its type with the type name as its
// description, and with the values a new document of that type starts with.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "models/registry/device_models.h"
#include "tests/app/app_fixture.h"

namespace kivtest {
namespace {

namespace fs = std::filesystem;

class MakerTemplatesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    app = Start();
  }
  void TearDown() override {
    if (app) app->ExitInstance();
    app.reset();
    AppTest::TearDown();
  }
  std::unique_ptr<TestApp> app;
};

TEST_F(MakerTemplatesTest, OneTemplatePerDeviceTypeWithItsDefaultValues) {
  std::set<uint16_t> types;
  for (const auto& entry : fs::directory_iterator(std::string(KIV_PROGRAM_DIR) + "data/Templates")) {
    if (entry.path().extension() != ".MDT") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    CKivDoc shipped(false);
    std::string error;
    ASSERT_TRUE(shipped.LoadFile(entry.path().string(), &error)) << error;
    ASSERT_NE(shipped.Device(), nullptr);
    EXPECT_EQ(app->LoadString(shipped.DeviceType()), name);
    EXPECT_EQ(shipped.GetSummaryText(), name);
    types.insert(shipped.DeviceType());

    CKivDoc fresh(false);
    ASSERT_EQ(fresh.CreateDevice(nullptr, name), shipped.DeviceType());
    EXPECT_TRUE(shipped.Device()->HasSameValues(*fresh.Device()));
  }
  EXPECT_EQ(types, (std::set<uint16_t>{32004, 32005, 32006, 32008, 32009, 32010, 32011}));
}

}  // namespace
}  // namespace kivtest
