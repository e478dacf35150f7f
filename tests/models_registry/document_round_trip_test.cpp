// A device document of each model in the program written to a device file and read back:
// the same device class, device type, description and values, and the same bytes when it
// is written again. A damaged file is refused with the archive's reason and changes
// neither the document reading it nor the file. Compare of two documents lists what shows
// different.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/compare.h"
#include "app/kiv_doc.h"
#include "framework/message_service.h"
#include "catalogue/identity_parameters.h"
#include "core/dev_obj.h"
#include "framework/compound.h"
#include "models/registry/device_models.h"
#include "tests/models_registry/models_app_fixture.h"

namespace kivtest {
namespace {

struct ModelCase {
  const char* typeName;
  uint16_t code;
  const char* className;
  uint16_t editedId;  // a text parameter the test edits: the tag, or the generic row index
};

constexpr uint16_t kGenericFirstIndex = 141;

constexpr ModelCase kModels[] = {
    {"Arvo", 32004, "CDevObjArvo", catalogue_id::kTagId},
    {"Tamrel", 32005, "CDevObjTamrel", catalogue_id::kTagId},
    {"Elvix", 32006, "CDevObjElvix", catalogue_id::kTagId},
    {"GENERIC", 32007, "CGenDevObj", kGenericFirstIndex},
    {"Velmor", 32010, "CDevObjVelmor", catalogue_id::kTagId},
    {"Brevalt Pressure Transmitter", 32011, "CDevObjZorvik", catalogue_id::kTagId},
    {"FENWA 3000", 32008, "CDevObjFenwa", catalogue_id::kTagId},
    {"FENWA Plus", 32009, "CDevObjFenwaSV", catalogue_id::kTagId},
};

class DocumentRoundTripTest : public ModelsAppTest {
 protected:
  // A new offline document of the model with an edited value and a description, as File
  // New and an edit on the cards leave it.
  std::unique_ptr<CKivDoc> NewDocument(const ModelCase& model, const std::string& value) {
    auto document = std::make_unique<CKivDoc>(false);
    EXPECT_EQ(document->CreateDevice(nullptr, model.typeName), model.code);
    CDevObj* device = document->Device();
    if (device == nullptr) return document;
    // The generic row index is a choice of device parameter number.
    const DeviceResult result = model.editedId == kGenericFirstIndex
                                    ? device->WriteParameterChoice(model.editedId, std::stoi(value), 1, 3)
                                    : device->WriteParameterText(model.editedId, value, 1, 3);
    EXPECT_EQ(result, 0);
    for (int i = 0; i < 4; ++i) device->Poll();
    document->SetSummaryText(std::string("Line 1\r\nLine 2 of ") + model.typeName);
    return document;
  }

  static std::string Edited(const ModelCase& model, CDevObj& device) {
    std::string text;
    EXPECT_EQ(device.ReadParameterText(model.editedId, text, 0, 3), 0);
    for (int i = 0; i < 4; ++i) device.Poll();
    return text;
  }

  std::string PathOf(const std::string& name) const { return (root / name).string(); }

  // Sets and commits a number as an edit on the cards does offline.
  static void WriteNumber(CDevObj& device, uint16_t id, double value) {
    EXPECT_EQ(device.WriteParameterNumber(id, value, 1, 3), 0) << id;
    for (int i = 0; i < 4; ++i) device.Poll();
  }

};

TEST_F(DocumentRoundTripTest, EveryModelIsReadBackAsItWasSaved) {
  for (const ModelCase& model : kModels) {
    SCOPED_TRACE(model.typeName);
    const std::string value = model.code == 32007 ? "300" : "PT-101";
    std::unique_ptr<CKivDoc> original = NewDocument(model, value);
    ASSERT_NE(original->Device(), nullptr);
    ASSERT_EQ(Edited(model, *original->Device()), value);
    const std::string first = PathOf(std::to_string(model.code) + ".kiv");
    ASSERT_TRUE(original->OnSaveDocument(first));

    // The "Contents" stream starts with the type word of version 3.
    const std::string contents = original->ContentsBytes();
    ASSERT_GE(contents.size(), 2u);
    const unsigned word = static_cast<uint8_t>(contents[0]) | static_cast<uint8_t>(contents[1]) << 8;
    EXPECT_EQ(word, model.code + 60u);

    CKivDoc reloaded(false);
    std::string error;
    ASSERT_TRUE(reloaded.LoadFile(first, &error)) << error;
    EXPECT_EQ(reloaded.DeviceType(), model.code);
    EXPECT_EQ(reloaded.GetSummaryText(), original->GetSummaryText());
    ASSERT_NE(reloaded.Device(), nullptr);
    EXPECT_STREQ(reloaded.Device()->GetRuntimeClass()->className, model.className);
    EXPECT_EQ(reloaded.Device()->GetStatusSink(), &reloaded.StatusSink());
    EXPECT_EQ(Edited(model, *reloaded.Device()), value);
    EXPECT_TRUE(reloaded.Device()->HasSameValues(*original->Device()));
    EXPECT_EQ(reloaded.ContentsBytes(), contents);

    // Written again, the file is the same to the byte.
    const std::string second = PathOf(std::to_string(model.code) + "-again.kiv");
    ASSERT_TRUE(reloaded.OnSaveDocument(second));
    EXPECT_EQ(ReadFile(second), ReadFile(first));
  }
  EXPECT_TRUE(script->messages.empty());
}

// Two documents of the same model with different tags differ only there.
TEST_F(DocumentRoundTripTest, AChangedValueSurvivesAndIsTheOnlyDifference) {
  const ModelCase& elvix = kModels[2];
  std::unique_ptr<CKivDoc> first = NewDocument(elvix, "FT-1");
  std::unique_ptr<CKivDoc> second = NewDocument(elvix, "FT-2");
  ASSERT_TRUE(second->OnSaveDocument(PathOf("second.kiv")));
  CKivDoc reloaded(false);
  ASSERT_TRUE(reloaded.LoadFile(PathOf("second.kiv")));
  std::vector<uint16_t> ids;
  EXPECT_FALSE(first->Device()->CompareDevices(*reloaded.Device(), ids));
  EXPECT_EQ(ids, (std::vector<uint16_t>{catalogue_id::kTagId}));
}

// A file cut short inside the device record: the reason is given, the document keeps the
// device it held and the file stays as it was.
TEST_F(DocumentRoundTripTest, DamagedFileIsRefusedAndChangesNothing) {
  for (const ModelCase& model : kModels) {
    SCOPED_TRACE(model.typeName);
    std::unique_ptr<CKivDoc> original = NewDocument(model, model.code == 32007 ? "300" : "PT-101");
    ASSERT_NE(original->Device(), nullptr);
    const std::string contents = original->ContentsBytes();
    CCompoundFile file;
    file.SetStream("Contents", contents.substr(0, contents.size() / 2));
    const std::string path = PathOf("damaged-" + std::to_string(model.code) + ".kiv");
    file.Save(path);
    const std::string onDisk = ReadFile(path);

    CKivDoc holder(false);
    ASSERT_EQ(holder.CreateDevice(nullptr, "Arvo"), 32004);
    // A handle: a device object made anew at the old one's address is not taken for it.
    const CDevObjHandle held(holder.Device());
    std::string error;
    EXPECT_FALSE(holder.LoadFile(path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(held.Names(holder.Device()));
    EXPECT_EQ(holder.DeviceType(), 32004);
    EXPECT_EQ(ReadFile(path), onDisk);
  }
}

// Compare (the program's own, as the Compare commands build their result) of a document
// with a transmitter whose Upper Range Limit is another than the document's, as after a
// download of the document's range: the range values go to the transmitter as fractions
// of the limit and keep them, so they show other values there. The result lists the
// values that show different, and no value that shows the same.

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

TEST_F(DocumentRoundTripTest, CompareListsTheRangeValuesThatShowDifferent) {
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
    WriteNumber(source, c.url, c.documentUrl);
    WriteNumber(source, c.lrv, 0.0);
    WriteNumber(source, c.urv, 160.0);
    WriteNumber(source, c.lrl, -200.0);

    // The transmitter: the document's values, then its own limit without a re-scale (a
    // limit the transmitter reports leaves the range fractions alone), and its own lower
    // range limit, which shows the document's value.
    CKivDoc transmitter(false);
    ASSERT_NE(transmitter.CreateDevice(nullptr, c.typeName), 0);
    CDevObj& destination = *transmitter.Device();
    destination.CopyValuesFrom(source);
    CKivDoc limitHolder(false);
    ASSERT_NE(limitHolder.CreateDevice(nullptr, c.typeName), 0);
    WriteNumber(*limitHolder.Device(), c.url, c.deviceUrl);
    destination.GetParameter(c.url)->CopyValue(*limitHolder.Device()->GetParameter(c.url));
    destination.GetParameter(c.url)->NotifyChanged();
    for (int i = 0; i < 4; ++i) destination.Poll();
    WriteNumber(destination, c.lrl, -200.0);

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
