// Compare (the program's own, as the Compare commands build their result) of a document
// with a transmitter whose Upper Range Limit is another than the document's, as after a
// download of the document's range: the range values go to the transmitter as fractions
// of the limit and keep them, so they show other values there. The result lists the
// values that show different, and no value that shows the same.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/dev_obj_compare.h"
#include "core/parameter.h"
#include "framework/message_service.h"
#include "models/registry/device_models.h"
#include "tests/app/app_fixture.h"

namespace kivtest {
namespace {

// The range of one PV: its parameter ids and the document's values (display units).
struct RangeCase {
  const char* what;
  const char* typeName;
  uint16_t lrv, span, urv, url, lrl;
  double documentUrl;
  double deviceUrl;  // the transmitter's limit; its range keeps the document's fractions
  // Rows of the result by id: source text, destination text.
  std::vector<std::pair<uint16_t, std::pair<std::string, std::string>>> rows;
};

class CompareRangeTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    app = Start();
    script = std::make_unique<kiv::MessageService::Script>();
  }
  void TearDown() override {
    script.reset();
    if (app) app->ExitInstance();
    app.reset();
    AppTest::TearDown();
  }

  static void Write(CDevObj& device, uint16_t id, double value) {
    EXPECT_EQ(device.WriteParameterNumber(id, value, 1, 3), 0) << id;
    for (int i = 0; i < 4; ++i) device.Poll();
  }

  std::unique_ptr<TestApp> app;
  std::unique_ptr<kiv::MessageService::Script> script;
};

TEST_F(CompareRangeTest, ListsTheRangeValuesThatShowDifferent) {
  const RangeCase cases[] = {
      {"URV 160 kept as a fraction of another URL: 150.59",
       "Tamrel", 1, 5, 9, 26, 30, 400.0, 376.475,
       {{5, {"160.0", "150.59"}}, {9, {"160.0", "150.59"}}, {26, {"400.0", "376.48"}}}},
      {"the second PV's URV of the multivariable transmitter",
       "Elvix", 2, 6, 10, 27, 31, 400.0, 500.0,
       {{6, {"160.0", "200.0"}}, {10, {"160.0", "200.0"}}, {27, {"400.0", "500.0"}}}},
      {"same URL: URV 160 against 160", "Tamrel", 1, 5, 9, 26, 30, 400.0, 400.0, {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    CKivDoc document(false);
    ASSERT_NE(document.CreateDevice(nullptr, c.typeName), 0);
    CDevObj& source = *document.Device();
    Write(source, c.url, c.documentUrl);
    Write(source, c.lrv, 0.0);
    Write(source, c.urv, 160.0);
    Write(source, c.lrl, -200.0);

    // The transmitter: the document's values, then its own limit without a re-scale (a
    // limit the transmitter reports leaves the range fractions alone), and its own lower
    // range limit, which shows the document's value.
    CKivDoc transmitter(false);
    ASSERT_NE(transmitter.CreateDevice(nullptr, c.typeName), 0);
    CDevObj& destination = *transmitter.Device();
    destination.CopyValuesFrom(source);
    CKivDoc limitHolder(false);
    ASSERT_NE(limitHolder.CreateDevice(nullptr, c.typeName), 0);
    Write(*limitHolder.Device(), c.url, c.deviceUrl);
    destination.GetParameter(c.url)->CopyValue(*limitHolder.Device()->GetParameter(c.url));
    destination.GetParameter(c.url)->NotifyChanged();
    for (int i = 0; i < 4; ++i) destination.Poll();
    Write(destination, c.lrl, -200.0);

    CKivDocCompare result;
    const int answer = result.BuildResults(&source, &destination);
    EXPECT_EQ(answer, c.rows.empty() ? 1 : 0);
    std::vector<uint16_t> ids;
    EXPECT_EQ(source.CompareDevices(destination, ids), c.rows.empty());
    ASSERT_EQ(ids.size(), c.rows.size()) << ::testing::PrintToString(ids);
    ASSERT_EQ(result.GetLineCount(), static_cast<int>(c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(ids[i], c.rows[i].first);
      std::string name;
      source.GetParameterName(ids[i], name);
      EXPECT_EQ(result.GetLine(static_cast<int>(i)), name);
      EXPECT_EQ(result.GetRow(static_cast<int>(i))->hereText, c.rows[i].second.first) << ids[i];
      EXPECT_EQ(result.GetRow(static_cast<int>(i))->thereText, c.rows[i].second.second) << ids[i];
    }
  }
  EXPECT_TRUE(script->messages.empty());
}

}  // namespace
}  // namespace kivtest
