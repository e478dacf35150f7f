#pragma once
// The magnetic-flow download against the simulated meter behind the interface box: a
// document with every value the pairs need, the online device object built from it, and the
// polls of the download on the fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "models/magflow/magflow_device.h"
#include "models/magflow/magflow_download.h"
#include "tests/sim/magflow_device.h"
#include "tests/support/model_wire_fixture.h"

// Each test names the device class of the meter it downloads to.
class MagflowDownloadTest : public ModelWireTest {
 protected:
  void MakeBox(int kind) {
    UseDevice(kind, 11);
    meter = std::make_unique<MagflowDevice>(*device);
    PutBehindBox(*meter, InterfaceBox::Mode::Analog);
  }

  // The values every pair of a download needs.
  static void Fill(CDevObj& doc) {
    auto choose = [&doc](uint16_t id, int16_t c) {
      if (CParameter* p = doc.GetParameter(id)) p->SetChoiceEx(c, 3);
    };
    auto set = [&doc](uint16_t id, double x) {
      if (CParameter* p = doc.GetParameter(id)) p->SetNumberEx(x, 3);
    };
    // DIDO hardware (Garrox, Holvin), a display and an output card with the preset
    // totalizer: the contact, pulse, failsafe, alarm and preset settings exist.
    choose(526, 1);
    choose(479, 1);
    choose(481, 1);
    choose(482, 0);
    choose(483, 2);
    doc.GetParameter(0)->SetValueTextEx("FT-1", 3);
    doc.GetParameter(34)->SetValueTextEx("PAD", 3);
    for (uint16_t id : {1, 2}) set(id, 0.0);
    for (uint16_t id : {9, 10, 473}) set(id, 0.5);
    for (uint16_t id : {13, 14}) set(id, 1.0);
    for (uint16_t id : {493, 507, 511, 487, 489, 506, 517, 520, 521, 522, 529, 530}) set(id, 1.0);
    for (uint16_t id : {508, 509}) set(id, 10.0);
    choose(21, 0);
    choose(51, 0);
    choose(52, 39);
    for (uint16_t id : {23, 25, 50, 101}) choose(id, 0);
  }

  // Downloads the document through a fresh online object of its class; the result.
  template <class Device>
  int Download(Device& doc, int maxTicks = 4000) {
    meter->ClearRequests();
    EXPECT_EQ(StartDownloadAs<Device>(doc), 0);
    return UntilDownloadEnds(maxTicks);
  }

  // Downloads a filled document of the kind (4 Fenwa, 5 Garrox, 6 Holvin), which `change`
  // alters first, to the meter of MakeBox; the result.
  int DownloadAs(int kind, const std::function<void(CDevObj&)>& change) {
    switch (kind) {
      case 4: return DownloadChanged<CDevObjFenwa>(change);
      case 5: return DownloadChanged<CDevObjFenwaSV>(change);
      default: return DownloadChanged<CDevObjFenwaMV>(change);
    }
  }
  template <class Device>
  int DownloadChanged(const std::function<void(CDevObj&)>& change) {
    Device doc;
    Fill(doc);
    change(doc);
    return Download(doc);
  }

  // The request the meter received with this command and sub-address (empty: none).
  Bytes Sent(uint8_t command, uint8_t sub) const {
    for (const Bytes& r : meter->Requests()) {
      if (r.size() >= 2 && r[0] == command && r[1] == sub) return r;
    }
    return {};
  }

  // Command and sub-address of each request.
  std::vector<Bytes> Heads() const {
    std::vector<Bytes> heads;
    for (const Bytes& r : meter->Requests()) heads.push_back(Bytes(r.begin(), r.begin() + std::min<size_t>(2, r.size())));
    return heads;
  }

  std::unique_ptr<MagflowDevice> meter;
};
