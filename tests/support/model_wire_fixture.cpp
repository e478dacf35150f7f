#include "tests/support/model_wire_fixture.h"

#include "catalogue/dev_obj_gen.h"
#include "catalogue/range_parameters.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace model_wire {

Bytes Number(double x) {
  uint8_t bytes[3] = {};
  EncodeThreeByteNumber(x, bytes);
  return Bytes(bytes, bytes + 3);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace model_wire

void ModelWireTest::SetUp() {
  SequenceTest::SetUp();
  host.strings = CatalogueStrings();
}

void ModelWireTest::TearDown() {
  online.reset();
  SequenceTest::TearDown();
}

std::unique_ptr<CDevObj> ModelWireTest::NewOnlineDevice() {
  ADD_FAILURE() << "the fixture names no device object of its model";
  return nullptr;
}

CDevObj& ModelWireTest::GoOnline() {
  online.reset();
  online = NewOnlineDevice();
  return *online;
}

void ModelWireTest::PollTick() {
  clock.Advance(165);
  Settle();
  for (int i = 0; i < pollsPerService; ++i) online->Poll();
  Settle();
  link->ServiceLink();
}

void ModelWireTest::PollTick(CDevObj& object) {
  clock.Advance(165);
  Settle();
  object.Poll();
  Settle();
  link->ServiceLink();
}

int ModelWireTest::UntilNotice(uint16_t id, int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    for (const Notice& notice : sink.notices) {
      if (notice.id == id) return notice.status & op_status::kResultMask;
    }
    PollTick();
  }
  return -1;
}

int ModelWireTest::Upload() {
  online.reset();
  sink.notices.clear();
  int result = -1;
  {
    CDevObjGen ident(&sink, link.get(), false);
    EXPECT_EQ(ident.WriteParameterCommand(94, 0, 0, 94), 0);
    for (int i = 0; i < tickLimit && sink.notices.empty(); ++i) PollTick(ident);
    if (!sink.notices.empty()) result = sink.notices.back().status & op_status::kResultMask;
  }
  sink.notices.clear();
  GoOnline();
  for (int i = 0; i < 12; ++i) PollTick();
  return result;
}

DeviceResult ModelWireTest::WriteDownload(const CDevObj& doc) {
  if (afterDeviceCheck && device) {
    DatabaseImage& held = online->HeldImage();
    for (unsigned n = 0; n < DatabaseImage::kSize; ++n) held.SetByte(n, device->Byte(n));
    held.loaded = true;
  }
  online->CopyFrom(doc);
  link->downloadActive = true;
  return online->WriteParameterText(93, "", 0, 3);
}

int ModelWireTest::UntilDownloadEnds(int maxTicks) {
  for (int i = 0; i < maxTicks && sink.notices.empty(); ++i) PollTick();
  if (sink.notices.empty()) return -1;
  EXPECT_EQ(sink.notices.back().id, 93);
  return sink.notices.back().status & op_status::kResultMask;
}

double ModelWireTest::NumberOf(uint16_t id) {
  double x = 0.0;
  EXPECT_EQ(P(id)->GetNumberEx(x, 1), 0) << id;
  return x;
}
