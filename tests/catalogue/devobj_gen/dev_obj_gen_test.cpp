// The identification device: its parameters, their starting statuses online and offline,
// the device-class registry, the document record, and the Tag ID that never stays behind
// in the link's value cache.

#include <gtest/gtest.h>

#include "catalogue/dev_obj_gen.h"
#include "core/device_classes.h"
#include "framework/archive/archive.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace {

// Collects the parameter ids in the order `Parameters()` yields them, so a test can check both
// which parameters exist and their order.
std::vector<uint16_t> ListIds(const CDevObj& dev) {
  std::vector<uint16_t> ids;
  for (CParameter* p : dev.Parameters()) ids.push_back(p->GetId());
  return ids;
}

// Loads the program's string table into the host stub before each test, so names such as "Tag ID"
// and "Upload" come from `strings.tsv`.
class DevObjGenTest : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }
};

// Built with no link, the object is offline: `GetLink()` is null and the statuses and access bits
// below are its starting ones.
TEST_F(DevObjGenTest, OfflineObjectHoldsFourParametersInReverseConstructionOrder) {
  CDevObjGen dev;
  EXPECT_EQ(ListIds(dev), (std::vector<uint16_t>{46, 94, 20, 0}));
  EXPECT_EQ(dev.GetLink(), nullptr);
  const struct {
    uint16_t id;
    uint16_t status;
    uint16_t access;
  } cases[] = {{0, PARM_UNKNOWN, PARM_READABLE | PARM_WRITABLE},
               {20, PARM_UNKNOWN, PARM_READABLE},
               {94, PARM_UNAVAILABLE, 0},
               {46, PARM_UNAVAILABLE, 0}};
  // Each table row is checked by id; streaming `c.id` into the assertion names the row that
  // failed.
  for (const auto& c : cases) {
    CParameter* p = dev.GetParameter(c.id);
    ASSERT_NE(p, nullptr) << c.id;
    EXPECT_EQ(p->GetStatusRaw(), c.status) << c.id;
    EXPECT_EQ(p->GetAccess(), c.access) << c.id;
  }
  int16_t choice = -1;
  // Sensor-style choice reads on a parameter whose status is `PARM_UNKNOWN` report `kValueUnknown`
  // rather than a choice.
  EXPECT_EQ(dev.GetParameter(20)->GetChoiceEx(choice, 1), parm_result::kValueUnknown);
  std::string tag;
  EXPECT_EQ(dev.GetParameter(0)->GetValueText(tag, 0), 0);
  EXPECT_EQ(tag, "?????");
  // Offline, every command is refused because Upload is unavailable.
  EXPECT_EQ(dev.WriteParameterCommand(94, 0, 0, 0), parm_result::kNotAvailable | op_status::kChanged);
}

// Constructing the object on a direct link attaches it, which moves the link from `LINK_NO_DEVICE`
// to `LINK_FREE`.
TEST_F(DevObjGenTest, OnlineObjectStartsUnreadAndAttachesToTheLink) {
  MakeDirectLink();
  ASSERT_EQ(link->GetState(), LINK_NO_DEVICE);
  CDevObjGen dev(nullptr, link.get(), false);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(dev.GetParameter(0)->GetStatusRaw(), PARM_UNKNOWN);
  EXPECT_EQ(dev.GetParameter(20)->GetStatusRaw(), PARM_UNREAD);
  EXPECT_EQ(dev.GetParameter(46)->GetStatusRaw(), PARM_UNREAD);
  EXPECT_EQ(dev.GetParameter(46)->GetAccess(), PARM_READABLE);
  EXPECT_EQ(dev.GetParameter(94)->GetStatusRaw(), PARM_VALID);
  EXPECT_EQ(dev.GetParameter(94)->GetAccess(), PARM_WRITABLE);
  EXPECT_EQ(dev.GetParameter(20)->GetAccess(), PARM_READABLE);
  EXPECT_EQ(dev.GetParameter(0)->GetName(), "Tag ID");
  EXPECT_EQ(dev.GetParameter(94)->GetName(), "Upload");
  // Upload (94) is writable only, is not listed and takes no part in comparisons.
  EXPECT_FALSE(dev.IsListed(94));
  EXPECT_FALSE(dev.GetParameter(94)->GetCompareFlag());
}

// The registry must know the class name before `CreateDeviceObject` can build it. The object is
// then written to an archive and read back.
TEST_F(DevObjGenTest, RegisteredDeviceClassRoundTripsThroughADocumentRecord) {
  ASSERT_TRUE(RegisterCatalogueDeviceClasses());
  std::unique_ptr<CDevObj> made = CreateDeviceObject("CDevObjGen");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetRuntimeClass()->className, "CDevObjGen");
  EXPECT_EQ(made->GetLink(), nullptr);
  EXPECT_EQ(ListIds(*made), (std::vector<uint16_t>{46, 94, 20, 0}));

  CDevObjGen saved;
  ASSERT_EQ(saved.GetParameter(0)->SetValueText("FT-301", 1), 0);
  CArchive out;
  out.WriteObject(&saved);
  CArchive in(out.Buffer());
  std::unique_ptr<CDevObjGen> loaded = ReadDeviceObject<CDevObjGen>(in);
  ASSERT_NE(loaded, nullptr);
  // `AtEnd` proves the reader consumed exactly the record the writer produced.
  EXPECT_TRUE(in.AtEnd());
  std::string tag;
  EXPECT_EQ(loaded->GetParameter(0)->GetValueText(tag, 0), 0);
  EXPECT_EQ(tag, "FT-301");
}

TEST_F(DevObjGenTest, CopyFromCarriesTheValuesAndAnswersItself) {
  CDevObjGen source;
  ASSERT_EQ(source.GetParameter(0)->SetValueText("PT-9", 1), 0);
  CDevObjGen target;
  // `CopyFrom` returns its own target, so the call can be chained.
  EXPECT_EQ(target.CopyFrom(source), &target);
  std::string tag;
  target.GetParameter(0)->GetValueText(tag, 0);
  EXPECT_EQ(tag, "PT-9");
}

// Each block destroys its device object, and the checks read what the link's cache holds for id 0
// afterwards.
TEST_F(DevObjGenTest, OnlyModelTagsStayBehindInTheValueCache) {
  MakeDirectLink();
  {
    CDevObjGen dev(nullptr, link.get(), false);
    ASSERT_EQ(dev.GetParameter(0)->SetValueTextEx("IDENT", 3), 0);  // valid now
  }
  std::string text;
  short status = 0;
  ASSERT_EQ(link->GetCachedText(&text, &status, 0), 0);
  EXPECT_EQ(text, "?????");
  EXPECT_EQ(status, PARM_UNAVAILABLE);

  {
    CatalogueDevObj model(link.get());
    // A model-style Tag ID with `PARM_VALID` status leaves its text and status in the link cache
    // when its owner is destroyed.
    auto* tag = model.Add(new ModelParm<CParmTagId>(&model, link.get(), PARM_VALID));
    tag->m_valueText = "MODEL-1";
  }
  ASSERT_EQ(link->GetCachedText(&text, &status, 0), 0);
  EXPECT_EQ(text, "MODEL-1");
  EXPECT_EQ(status, PARM_VALID);

  // A tag that is not valid is not left behind.
  {
    CatalogueDevObj model(link.get());
    // An unknown-status tag leaves nothing, so the cache still holds "MODEL-1".
    auto* tag = model.Add(new ModelParm<CParmTagId>(&model, link.get(), PARM_UNKNOWN));
    tag->m_valueText = "?????";
  }
  ASSERT_EQ(link->GetCachedText(&text, &status, 0), 0);
  EXPECT_EQ(text, "MODEL-1");
}

}  // namespace
