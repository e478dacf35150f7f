#pragma once
// The Elvix against the simulated transmitter behind the interface box in analog mode: an
// upload through the identification object, then a fresh online Elvix polled on the fake
// clock until a write's notice comes.

#include <gtest/gtest.h>

#include "catalogue/parameter_groups_support.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/sim/elvix_device.h"
#include "tests/support/model_wire_fixture.h"

// A document with a value for every download request of the flow algorithm and subtype
// (the compensation mode and the coefficients aside): every input and output block set,
// tag `tag`, range 0..0.5 of each PV's limit, the scratch pad "PAD", analog mode 0xC0.
inline void FillElvixDocument(CDevObjElvix& doc, int16_t algorithm, int16_t subtype, const char* tag) {
  doc.GetParameter(103)->SetChoiceEx(algorithm, 3);
  doc.GetParameter(104)->SetChoiceEx(subtype, 3);
  doc.GetParameter(106)->SetChoiceEx(1, 3);  // 0x40
  for (uint16_t id : {95, 96, 97}) doc.GetParameter(id)->SetChoiceEx(1, 3);
  doc.GetParameter(98)->SetChoiceEx(1, 3);
  doc.GetParameter(21)->SetChoiceEx(10, 3);  // 0x11
  doc.GetParameter(29)->SetNumberEx(1000.0, 3);
  doc.GetParameter(0)->SetValueTextEx(tag, 3);
  for (uint16_t pv = 1; pv <= 4; ++pv) {
    doc.GetParameter(pv)->SetNumberEx(0.0, 3);
    doc.GetParameter(static_cast<uint16_t>(8 + pv))->SetNumberEx(0.5, 3);
    doc.GetParameter(static_cast<uint16_t>(12 + pv))->SetNumberEx(0.0, 3);
  }
  doc.GetParameter(17)->SetChoiceEx(1, 3);  // 0x80
  doc.GetParameter(34)->SetValueTextEx("PAD", 3);
  doc.GetParameter(102)->SetNumberEx(1.0, 3);
  doc.GetParameter(51)->SetChoiceEx(0, 3);
  doc.GetParameter(52)->SetChoiceEx(0, 3);
  doc.GetParameter(53)->SetChoiceEx(13, 3);
  doc.GetParameter(54)->SetChoiceEx(0, 3);
  doc.GetParameter(135)->SetChoiceEx(1, 3);
  doc.GetParameter(116)->SetChoiceEx(3, 3);
  doc.GetParameter(101)->SetChoiceEx(0, 3);
  doc.GetParameter(50)->SetChoiceEx(1, 3);  // 0xC0
}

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
