// The identification device end to end against the simulator: Upload runs the link's
// identification and database sequence, Transmitter Type and Gross Status come from the
// uploaded image, Tag ID is read from the device, and identity writes reach the device's
// image so that a new upload shows them. Time is the fake clock.

#include <gtest/gtest.h>

#include "catalogue/dev_obj_gen.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/sim/identity_writes.h"
#include "tests/support/model_wire_fixture.h"

namespace {

// A model-style device object: the identity parameters unread (so an upload fills them)
// and the Upload command.
class IdentityDevObj : public CatalogueDevObj {
 public:
  IdentityDevObj(CCommObj* link, CStatusSink* sink) : CatalogueDevObj(link, sink) {
    tag = Add(new ModelParm<CParmTagId>(this, link, PARM_UNREAD));
    pad = Add(new ModelParm<CParmScratchPad>(this, link, PARM_UNREAD));
    type = Add(new ModelParm<CParmTransmitterType>(this, link, PARM_UNREAD, PARM_READABLE));
    Add(new CGenParmUpload(this, link, 14));
    Attach();
  }
  ModelParm<CParmTagId>* tag;
  ModelParm<CParmScratchPad>* pad;
  ModelParm<CParmTransmitterType>* type;
};

class UploadSimTest : public ModelWireTest {
 protected:
  void TearDown() override {
    ident.reset();
    model.reset();
    ModelWireTest::TearDown();
  }

  // A kind-k device (with this tag) behind the interface box in the mode; identity
  // requests are answered too.
  void MakeBox(int kind, InterfaceBox::Mode mode, const std::string& tag8 = "FT-204  ") {
    UseDevice(kind, 7);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>(tag8[i]));
    writes = std::make_unique<IdentityWrites>(*device);
    PutBehindBox(*writes, mode);
  }

  // Ticks until the sink holds count notices (bounded).
  bool UntilNotices(CDevObj& dev, size_t count, int maxTicks = 6000) {
    for (int i = 0; i < maxTicks && sink.notices.size() < count; ++i) PollTick(dev);
    return sink.notices.size() >= count;
  }

  // Writes Upload and waits for its notice; the notice's result.
  int Upload(CDevObj& dev) {
    const size_t before = sink.notices.size();
    EXPECT_EQ(dev.WriteParameterCommand(94, 0, 0, 94), 0);
    if (!UntilNotices(dev, before + 1)) return -1;
    const Notice& notice = sink.notices.back();
    EXPECT_EQ(notice.id, 94);
    EXPECT_EQ(notice.tag, 94);
    // A few more polls let every parameter take its value from the image.
    for (int i = 0; i < 8; ++i) PollTick(dev);
    return notice.status & op_status::kResultMask;
  }

  std::string Text(CDevObj& dev, uint16_t id) {
    std::string text;
    EXPECT_EQ(dev.GetParameter(id)->GetValueText(text, 0), 0);
    return text;
  }

  // A fresh model-style device object, as the application builds one after an upload.
  IdentityDevObj& NewModel() {
    // The old object lets go of the link first, so that the new one attaches (and the
    // link forgets the old image).
    ident.reset();
    model.reset();
    model = std::make_unique<IdentityDevObj>(link.get(), &sink);
    return *model;
  }

  std::unique_ptr<IdentityWrites> writes;
  std::unique_ptr<CDevObjGen> ident;
  std::unique_ptr<IdentityDevObj> model;
};

TEST_F(UploadSimTest, AnalogBoxKind3UploadIdentifiesElvixWithGrossStatusFromItsImage) {
  MakeBox(3, InterfaceBox::Mode::Analog);
  device->SetByte(254, 0x05);  // "Non-Critical Status" and "Invalid Database"
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  ASSERT_EQ(Upload(*ident), 0);
  EXPECT_EQ(Text(*ident, 20), "Elvix");
  EXPECT_EQ(ident->GetParameter(20)->GetStatusRaw(), PARM_VALID);

  // Gross Status comes from image byte 254.
  CParameter* gross = ident->GetParameter(46);
  ASSERT_EQ(gross->GetStatusRaw(), PARM_VALID);
  std::vector<std::string> names;
  EXPECT_EQ(gross->GetFlagNames(names, 1), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Non-Critical Status", "Invalid Database"}));

}

// An analog box reply waits through the device object's quiet-time gate (2200 ms after
// the last box bytes) while idle service ticks read nothing; it must still reach the
// parameter whole.
TEST_F(UploadSimTest, AnalogBoxTagReadAfterUploadGivesTheTag) {
  MakeBox(3, InterfaceBox::Mode::Analog);
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  ASSERT_EQ(Upload(*ident), 0);
  const size_t before = device->Requests().size();
  box.ClearRecord();
  std::string tag;
  ASSERT_EQ(ident->ReadParameterText(0, tag, 2, 5), 0);
  ASSERT_TRUE(UntilNotices(*ident, 2));
  EXPECT_EQ(sink.notices.back().id, 0);
  EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 0);
  EXPECT_EQ(tag, "FT-204");
  // The analog tag request is the first-block request: [01][02][00][00][03].
  std::vector<Bytes> transmitterFrames;
  for (const Bytes& f : box.Frames()) {
    if (f[0] == 0x01) transmitterFrames.push_back(f);
  }
  EXPECT_EQ(transmitterFrames, (std::vector<Bytes>{{0x01, 0x02, 0x00, 0x00, 0x03}}));
  const auto requests = device->Requests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().first, Bytes{0x00});
}

// After a Tessel upload the tag request is 40, answered with the eight tag characters.
TEST_F(UploadSimTest, TesselBoxTagReadAfterUploadGivesTheTag) {
  MakeBox(3, InterfaceBox::Mode::Tessel4);
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  ASSERT_EQ(Upload(*ident), 0);
  EXPECT_EQ(Text(*ident, 20), "Elvix");
  std::string tag;
  ASSERT_EQ(ident->ReadParameterText(0, tag, 2, 5), 0);
  ASSERT_TRUE(UntilNotices(*ident, 2));
  EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 0);
  EXPECT_EQ(tag, "FT-204");
  EXPECT_EQ(box.TransmitterRequests().back(), Bytes{0x40});
}

TEST_F(UploadSimTest, TesselBoxKind5UploadIdentifiesFenwaPlus) {
  MakeBox(5, InterfaceBox::Mode::Tessel6);
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  ASSERT_EQ(Upload(*ident), 0);
  EXPECT_EQ(ident->GetParameter(20)->GetStatusRaw(), PARM_VALID);
  int16_t choice = -1;
  EXPECT_EQ(ident->GetParameter(20)->GetChoiceEx(choice, 1), 0);
  EXPECT_EQ(choice, transmitter_type::kFenwaPlus);
  // Its text is string 32009 of the program's string table.
  EXPECT_EQ(Text(*ident, 20), "FENWA Plus");
}

TEST_F(UploadSimTest, DirectInterfaceUploadIdentifiesVelmor) {
  UseDevice(7, 11);
  ASSERT_NO_FATAL_FAILURE(MakeDirectLink(*direct));
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  ASSERT_EQ(Upload(*ident), 0);
  EXPECT_EQ(Text(*ident, 20), "Velmor");
}

TEST_F(UploadSimTest, TagWriteReachesTheDeviceAndTheNextUploadShowsIt) {
  MakeBox(1, InterfaceBox::Mode::Tessel4, "OLD-TAG ");
  IdentityDevObj& first = NewModel();
  ASSERT_EQ(Upload(first), 0);
  EXPECT_EQ(Text(first, 0), "OLD-TAG");
  box.ClearRecord();

  ASSERT_EQ(first.WriteParameterText(0, "PT-7", 0, 1), 0);
  ASSERT_TRUE(UntilNotices(first, 2));
  EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 0);
  // [01][0A][41 "PT-7    "][XOR of the ten transmitter bytes][XOR of the frame]
  const Bytes frame = {0x01, 0x0A, 0x41, 'P', 'T', '-', '7', ' ', ' ', ' ', ' ', 0x5F, 0x0B};
  std::vector<Bytes> transmitterFrames;
  for (const Bytes& f : box.Frames()) {
    if (f[0] == 0x01) transmitterFrames.push_back(f);
  }
  EXPECT_EQ(transmitterFrames, (std::vector<Bytes>{frame}));
  EXPECT_EQ(writes->Writes(), (std::vector<Bytes>{{0x41, 'P', 'T', '-', '7', ' ', ' ', ' ', ' '}}));

  IdentityDevObj& second = NewModel();
  ASSERT_EQ(Upload(second), 0);
  EXPECT_EQ(Text(second, 0), "PT-7");
}

TEST_F(UploadSimTest, UnknownTagIsWrittenAsBlanksAndUploadsEmpty) {
  MakeBox(1, InterfaceBox::Mode::Tessel4);
  IdentityDevObj& first = NewModel();
  ASSERT_EQ(Upload(first), 0);
  ASSERT_EQ(first.WriteParameterText(0, "?????", 0, 0), 0);
  ASSERT_TRUE(UntilNotices(first, 2));
  EXPECT_EQ(writes->Writes(), (std::vector<Bytes>{{0x41, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}}));
  IdentityDevObj& second = NewModel();
  ASSERT_EQ(Upload(second), 0);
  EXPECT_EQ(Text(second, 0), "");
  EXPECT_EQ(second.tag->m_status, PARM_VALID);
}

TEST_F(UploadSimTest, ScratchPadWritesFourFramesAndTheNextUploadShowsThem) {
  MakeBox(1, InterfaceBox::Mode::Tessel4);
  IdentityDevObj& first = NewModel();
  ASSERT_EQ(Upload(first), 0);
  ASSERT_EQ(first.WriteParameterText(34, "NEW SENSOR FITTED 2024-05", 0, 0), 0);
  ASSERT_TRUE(UntilNotices(first, 2));
  EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 0);
  const std::vector<Bytes> expected = {
      {0xB1, 0x06, 'N', 'E', 'W', ' ', 'S', 'E', 'N', 'S'},
      {0xB1, 0x07, 'O', 'R', ' ', 'F', 'I', 'T', 'T', 'E'},
      {0xB1, 0x08, 'D', ' ', '2', '0', '2', '4', '-', '0'},
      {0xB1, 0x09, '5', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
  EXPECT_EQ(writes->Writes(), expected);
  IdentityDevObj& second = NewModel();
  ASSERT_EQ(Upload(second), 0);
  EXPECT_EQ(Text(second, 34), "NEW SENSOR FITTED 2024-05");
}

TEST_F(UploadSimTest, UploadWhileASequenceRunsEndsWith107) {
  MakeBox(3, InterfaceBox::Mode::Analog);
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  link->StartSequence(3);
  EXPECT_EQ(Upload(*ident), 107);
  // The other caller's sequence goes on undisturbed.
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_RUNNING);
}

TEST_F(UploadSimTest, FailedSequenceEndsTheUploadWith100) {
  MakeBox(3, InterfaceBox::Mode::Analog);
  device->StatusFor({0x00}, DeviceImage::kStatusInvalid);
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  EXPECT_EQ(Upload(*ident), 100);
  // The sequence's result was taken: the link is idle again, and free.
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  // Nothing was loaded, so Transmitter Type stays unread.
  EXPECT_EQ(ident->GetParameter(20)->GetStatusRaw(), PARM_UNREAD);
}

TEST_F(UploadSimTest, UploadReportsProgressWhileItRuns) {
  MakeBox(3, InterfaceBox::Mode::Analog);
  ident = std::make_unique<CDevObjGen>(&sink, link.get(), false);
  ASSERT_EQ(ident->WriteParameterCommand(94, 0, 0, 0), 0);
  EXPECT_EQ(ident->GetActivity(), 1);
  for (int i = 0; i < 4; ++i) PollTick(*ident);
  unsigned expected = 0;
  unsigned elapsed = 0;
  ASSERT_TRUE(ident->GetProgress(expected, elapsed));
  EXPECT_EQ(expected, static_cast<unsigned>(link->GetSequenceSteps()));
  EXPECT_GT(expected, 0u);
}

}  // namespace
