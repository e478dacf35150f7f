#pragma once
// The Arvo download against the simulated transmitter behind the interface box: a
// document's values, the online device object built from it, and the polls of the download
// on the fake clock.

#include <gtest/gtest.h>

#include "catalogue/range_parameters.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/arvo_download.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/sim/arvo_device.h"
#include "tests/support/model_wire_fixture.h"

using model_wire::Join;
using model_wire::Number;
using model_wire::Text;

class ArvoDownloadTest : public ModelWireTest {
 protected:
  // The sequence as it runs after the device check's upload of the transmitter.
  ArvoDownloadTest() { afterDeviceCheck = true; }

  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    return std::make_unique<CDevObjArvo>(&sink, link.get(), true);
  }

  void MakeBox(InterfaceBox::Mode mode) {
    UseDevice(1, 11);
    arvo = std::make_unique<ArvoDevice>(*device);
    PutBehindBox(*arvo, mode);
  }

  // The document's values: range 0..0.5 of the URL, "PT-101", 1 s damping (code 12) linear,
  // meter electronics with gal/min and a flow range 0..500, the mode byte 0x21.
  static void FillDocument(CDevObj& doc, int16_t meterUnit = 29) {
    doc.GetParameter(1)->SetNumberEx(0.0, 3);
    doc.GetParameter(9)->SetNumberEx(0.5, 3);
    doc.GetParameter(0)->SetValueTextEx("PT-101", 3);
    doc.GetParameter(13)->SetNumberEx(1.0, 3);
    doc.GetParameter(17)->SetChoiceEx(0, 3);
    doc.GetParameter(34)->SetValueTextEx("LINE 4", 3);
    doc.GetParameter(136)->SetChoiceEx(0, 3);
    doc.GetParameter(137)->SetChoiceEx(meterUnit, 3);
    doc.GetParameter(139)->SetNumberEx(500.0, 3);
    doc.GetParameter(138)->SetNumberEx(0.0, 3);
    doc.GetParameter(23)->SetChoiceEx(1, 3);   // 0x20
    doc.GetParameter(25)->SetChoiceEx(0, 3);
    doc.GetParameter(50)->SetChoiceEx(1, 3);   // 0x01
    doc.GetParameter(101)->SetChoiceEx(0, 3);  // analog
  }

  // Builds an online object of the class from the document and runs the download; the
  // result (-1: it never ended).
  template <class Device = CDevObjArvo>
  int Download(const CDevObj& doc) {
    arvo->ClearRequests();
    EXPECT_EQ(StartDownloadAs<Device>(doc), 0);
    return UntilDownloadEnds();
  }

  static Bytes ScratchPart(uint8_t part, const std::string& text) {
    std::string padded = text;
    padded.resize(32, ' ');
    return Join({{0xB1, part}, Text(padded.substr((part - 6) * 8, 8))});
  }

  std::vector<Bytes> FullSequence() const {
    return {Join({{0x11}, Number(0.0), Number(0.5)}),
            Join({{0x41}, Text("PT-101  ")}),
            {0x31, 12},
            ScratchPart(6, "LINE 4"),
            ScratchPart(7, "LINE 4"),
            ScratchPart(8, "LINE 4"),
            ScratchPart(9, "LINE 4"),
            {0xB0, 0x3B},
            {0xB1, 0x18, 13, 0x00},
            Join({{0xB1, 0xF6}, Number(500.0), Number(0.0)}),
            {0xB1, 0x04, 0x21, 0xFF, 0xFF, 0xFF, 0xFF},
            {0x91},
            {0xB1, 0x0B}};
  }

  std::unique_ptr<ArvoDevice> arvo;
};
