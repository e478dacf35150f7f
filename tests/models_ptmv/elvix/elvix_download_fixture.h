#pragma once
// The Elvix download against the simulated transmitter behind the interface box: a
// document with every value the download needs, the online device object built from it, and
// the polls of the download on the fake clock.

#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/parameter_groups_support.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/sequence/sequence_fixture.h"
#include "tests/sim/elvix_device.h"

namespace elvix_download {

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

}  // namespace elvix_download

using namespace elvix_download;

class ElvixDownloadTest : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    host.strings = CatalogueStrings();
  }
  void TearDown() override {
    online.reset();
    SequenceTest::TearDown();
  }

  void MakeBox(InterfaceBox::Mode mode) {
    UseDevice(3, 7);
    elvix = std::make_unique<ElvixDevice>(*device);
    box.SetMode(mode);
    elvix->Attach(box, &clock);
    MakeBoxLink();
  }

  // A document with every value requests 1-23 and 58 need; the flow inputs as built.
  static void FillDocument(CDevObjElvix& doc) {
    doc.GetParameter(103)->SetChoiceEx(2, 3);  // superheated steam
    doc.GetParameter(104)->SetChoiceEx(0, 3);
    doc.GetParameter(105)->SetChoiceEx(1, 3);
    doc.GetParameter(106)->SetChoiceEx(1, 3);  // 0x40
    for (uint16_t id : {95, 96, 97}) doc.GetParameter(id)->SetChoiceEx(1, 3);
    doc.GetParameter(98)->SetChoiceEx(1, 3);
    doc.GetParameter(21)->SetChoiceEx(10, 3);  // 0x11
    doc.GetParameter(29)->SetNumberEx(1000.0, 3);
    doc.GetParameter(0)->SetValueTextEx("FT-7", 3);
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

  int Download(CDevObjElvix& doc, int maxTicks = 40000) {
    online.reset();
    online = std::make_unique<CDevObjElvix>(&sink, link.get(), true);
    online->CopyFrom(doc);
    elvix->ClearRequests();
    link->downloadActive = true;
    EXPECT_EQ(online->WriteParameterText(93, "", 0, 3), 0);
    for (int i = 0; i < maxTicks && sink.notices.empty(); ++i) PollTick();
    if (sink.notices.empty()) return -1;
    EXPECT_EQ(sink.notices.back().id, 93);
    return sink.notices.back().status & op_status::kResultMask;
  }

  void PollTick() {
    clock.Advance(165);
    Settle();
    online->Poll();
    Settle();
    link->ServiceLink();
  }

  // The transmitter bytes of each request (after 00, the count and the kind).
  std::vector<Bytes> Sent() const { return elvix->Requests(); }

  static bool Contains(const std::vector<Bytes>& sent, const Bytes& frame) {
    return std::find(sent.begin(), sent.end(), frame) != sent.end();
  }

  RecordingSink sink;
  std::unique_ptr<ElvixDevice> elvix;
  std::unique_ptr<CDevObjElvix> online;
};
