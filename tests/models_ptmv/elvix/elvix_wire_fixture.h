#pragma once
// The Elvix against the simulated transmitter behind the interface box in analog mode: an
// upload through the identification object, then a fresh online Elvix polled on the fake
// clock until a write's notice comes.

#include <gtest/gtest.h>

#include "catalogue/dev_obj_gen.h"
#include "catalogue/parameter_groups_support.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/sequence/sequence_fixture.h"
#include "tests/sim/elvix_device.h"

namespace elvix_wire {

inline Bytes Number(double x) {
  uint8_t bytes[3] = {};
  wire::PutDeviceNumber(x, bytes);
  return Bytes(bytes, bytes + 3);
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace elvix_wire

class ElvixWireTest : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    host.strings = CatalogueStrings();
    UseDevice(3, 7);
    device->SetByte(59, 0x31);  // a valid sensor type and input block
    device->SetByte(48, 0x00);  // line filter
    ShapeImage();
    device->Normalise();
    elvix = std::make_unique<ElvixDevice>(*device);
    box.SetMode(InterfaceBox::Mode::Analog);
    elvix->Attach(box, &clock);
    MakeBoxLink();
  }
  // Image bytes a test wants besides the valid input block.
  virtual void ShapeImage() {}

  void TearDown() override {
    online.reset();
    SequenceTest::TearDown();
  }

  void PollTick() {
    clock.Advance(165);
    Settle();
    for (int i = 0; i < pollsPerService; ++i) online->Poll();
    Settle();
    link->ServiceLink();
  }
  // Device-object polls per link service: more than one plays a transmitter whose answers
  // take several polls to come.
  int pollsPerService = 1;

  int UntilNotice(uint16_t id, int maxTicks = 40000) {
    for (int i = 0; i < maxTicks; ++i) {
      for (const Notice& notice : sink.notices) {
        if (notice.id == id) return notice.status & op_status::kResultMask;
      }
      PollTick();
    }
    return -1;
  }

  int Upload() {
    online.reset();
    sink.notices.clear();
    int result = -1;
    {
      CDevObjGen ident(&sink, link.get(), false);
      EXPECT_EQ(ident.WriteParameterCommand(94, 0, 0, 94), 0);
      for (int i = 0; i < 40000 && sink.notices.empty(); ++i) {
        clock.Advance(165);
        Settle();
        ident.Poll();
        Settle();
        link->ServiceLink();
      }
      if (!sink.notices.empty()) result = sink.notices.back().status & op_status::kResultMask;
    }
    sink.notices.clear();
    online = std::make_unique<CDevObjElvix>(&sink, link.get(), true);
    for (int i = 0; i < 12; ++i) PollTick();
    return result;
  }

  CParameter* P(uint16_t id) { return online->GetParameter(id); }

  RecordingSink sink;
  std::unique_ptr<ElvixDevice> elvix;
  std::unique_ptr<CDevObjElvix> online;
};
