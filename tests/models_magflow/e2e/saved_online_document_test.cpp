// A document saved from an online Fenwa and opened again: Pulse Output (490) and Active
// Range (491) took their values from the upload and keep them with their status. The fixed
// pulse output lives only in the meter, so a write of either in the document ends at once
// with 230 (no link), leaves the value alone, and the next write is taken again.

#include "framework/archive/archive.h"
#include "tests/models_magflow/e2e/magflow_e2e_fixture.h"

namespace {

class SavedOnlineDocumentTest : public MagflowE2eTest {
 protected:
  // The uploaded meter's device object saved and read back into an offline Fenwa.
  std::unique_ptr<CDevObjFenwa> Reopened() {
    MakeMeter(4, 90, InterfaceBox::Mode::Analog);
    device->SetByte(170, 0x01);  // range 1
    device->SetByte(171, 0x46);  // 50 %
    device->SetByte(172, 0xC8);
    device->SetByte(173, 0x00);
    Upload();
    Build<CDevObjFenwa>();
    CArchive out;
    online->Serialize(out);
    online.reset();
    auto doc = std::make_unique<CDevObjFenwa>(&sink, nullptr, false);
    CArchive in(out.Buffer());
    doc->Serialize(in);
    return doc;
  }

  // Polls the document (one main-window tick each) until the write's notice; its result,
  // or -1 after `polls` polls.
  int WriteResult(CDevObj& doc, uint16_t id, int polls) {
    for (int i = 0; i < polls; ++i) {
      PollTick(doc);
      for (const Notice& n : sink.notices) {
        if (n.id == id && (n.status & op_status::kWrite) != 0) return n.status & op_status::kResultMask;
      }
    }
    return -1;
  }
};

TEST_F(SavedOnlineDocumentTest, PulseOutputAndActiveRangeWritesEndWithoutALink) {
  std::unique_ptr<CDevObjFenwa> doc = Reopened();
  CParameter* output = doc->GetParameter(490);
  CParameter* range = doc->GetParameter(491);
  ASSERT_EQ(output->GetStatusRaw() & ~PARM_CHANGED, PARM_VALID);
  ASSERT_EQ(range->GetStatusRaw() & ~PARM_CHANGED, PARM_VALID);
  // The link's quiet time after the upload holds every device object's polls back first.
  for (int i = 0; i < 40; ++i) PollTick(*doc);
  // The write ends in its parameter's next write phase (one cycle of the four phases of a
  // step is four polls); the poll after it reports the write.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    sink.notices.clear();
    ASSERT_EQ(doc->WriteParameterNumber(490, 25.0, 0, 7), 0);
    EXPECT_EQ(WriteResult(*doc, 490, 5), 230);
    sink.notices.clear();
    ASSERT_EQ(doc->WriteParameterChoice(491, 0, 0, 7), 0);
    EXPECT_EQ(WriteResult(*doc, 491, 5), 230);
  }
  double x = 0;
  ASSERT_EQ(output->GetNumberEx(x, 3), 0);
  EXPECT_NEAR(x, magflow_e2e::DeviceNumber(0x46, 0xC8, 0x00), 1e-9);
  int16_t c = -1;
  ASSERT_EQ(range->GetChoiceEx(c, 3), 0);
  EXPECT_EQ(c, 1);
}

}  // namespace
