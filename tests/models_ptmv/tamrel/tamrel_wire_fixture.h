#pragma once
// The Tamrel against its simulated transmitter: the online object of the model, the
// transmitter behind the box, and a document with a value for every download request.

#include <memory>

#include "models/pressure_temperature_mv/tamrel_device.h"
#include "tests/sim/tamrel_device.h"
#include "tests/support/model_wire_fixture.h"

// The document's values: "TT-301", T/C K linear with fault detect and 60 Hz, range 0..0.5
// of the limit, 1.5 s damping, scratch pad "BOILER 2", cold junction 25, Sorvane latching,
// NAMUR enabled, the analog mode byte 0x21.
inline void FillTamrelDocument(CDevObjTamrel& doc) {
  doc.GetParameter(0)->SetValueTextEx("TT-301", 3);
  doc.GetParameter(98)->SetChoiceEx(0, 3);
  doc.GetParameter(95)->SetChoiceEx(0, 3);
  doc.GetParameter(96)->SetChoiceEx(1, 3);
  doc.GetParameter(97)->SetChoiceEx(0, 3);
  doc.GetParameter(21)->SetChoiceEx(1, 3);
  doc.GetParameter(1)->SetNumberEx(0.0, 3);
  doc.GetParameter(9)->SetNumberEx(0.5, 3);
  doc.GetParameter(13)->SetNumberEx(1.5, 3);
  doc.GetParameter(34)->SetValueTextEx("BOILER 2", 3);
  doc.GetParameter(102)->SetNumberEx(25.0, 3);
  doc.GetParameter(633)->SetChoiceEx(0, 3);
  doc.GetParameter(628)->SetChoiceEx(1, 3);
  doc.GetParameter(629)->SetChoiceEx(0, 3);
  doc.GetParameter(23)->SetChoiceEx(1, 3);   // 0x20
  doc.GetParameter(25)->SetChoiceEx(0, 3);
  doc.GetParameter(50)->SetChoiceEx(1, 3);   // 0x01
  doc.GetParameter(101)->SetChoiceEx(0, 3);  // analog
}

class TamrelWireFixture : public ModelWireTest {
 protected:
  // The sequence as it runs after the device check's upload of the transmitter.
  TamrelWireFixture() { afterDeviceCheck = true; }

  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    return std::make_unique<CDevObjTamrel>(&sink, 14, link.get(), true);
  }

  // The kind-2 device tagged "TT-301" (its image bytes set first by `shape`) behind the box
  // in `mode`.
  template <class Shape>
  void MakeTamrelBox(InterfaceBox::Mode mode, Shape shape) {
    UseDevice(2, 5);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>("TT-301  "[i]));
    shape(*device);
    tamrel = std::make_unique<TamrelDevice>(*device);
    PutBehindBox(*tamrel, mode);
  }

  std::unique_ptr<TamrelDevice> tamrel;
};
