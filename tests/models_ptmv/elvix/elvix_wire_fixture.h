#pragma once
// The Elvix against the simulated transmitter behind the interface box in analog mode: an
// upload through the identification object, then a fresh online Elvix polled on the fake
// clock until a write's notice comes.

#include <gtest/gtest.h>

#include "catalogue/parameter_groups_support.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/sim/elvix_device.h"
#include "tests/support/model_wire_fixture.h"

class ElvixWireTest : public ModelWireTest {
 protected:
  void SetUp() override {
    ModelWireTest::SetUp();
    // The Elvix's upload and writes take longer than the other models'.
    tickLimit = 40000;
    UseDevice(3, 7);
    device->SetByte(59, 0x31);  // a valid sensor type and input block
    device->SetByte(48, 0x00);  // line filter
    ShapeImage();
    device->Normalise();
    elvix = std::make_unique<ElvixDevice>(*device);
    PutBehindBox(*elvix, InterfaceBox::Mode::Analog);
  }
  // Image bytes a test wants besides the valid input block.
  virtual void ShapeImage() {}

  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    return std::make_unique<CDevObjElvix>(&sink, link.get(), true);
  }

  std::unique_ptr<ElvixDevice> elvix;
};
