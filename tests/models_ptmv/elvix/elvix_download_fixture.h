#pragma once
// The Elvix download against the simulated transmitter behind the interface box: a
// document with every value the download needs, the online device object built from it, and
// the polls of the download on the fake clock.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/models_ptmv/elvix/elvix_wire_fixture.h"

using model_wire::Join;
using model_wire::Number;

class ElvixDownloadTest : public ModelWireTest {
 protected:
  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    return std::make_unique<CDevObjElvix>(&sink, link.get(), true);
  }

  void MakeBox(InterfaceBox::Mode mode) {
    UseDevice(3, 7);
    elvix = std::make_unique<ElvixDevice>(*device);
    PutBehindBox(*elvix, mode);
  }

  // A document with every value requests 1-23 and 58 need; the flow inputs as built.
  static void FillDocument(CDevObjElvix& doc) {
    FillElvixDocument(doc, 2, 0, "FT-7");  // superheated steam
    doc.GetParameter(105)->SetChoiceEx(1, 3);
  }

  int Download(CDevObjElvix& doc, int maxTicks = 40000) {
    elvix->ClearRequests();
    EXPECT_EQ(StartDownload(doc), 0);
    return UntilDownloadEnds(maxTicks);
  }

  // The transmitter bytes of each request (after 00, the count and the kind).
  std::vector<Bytes> Sent() const { return elvix->Requests(); }

  static bool Contains(const std::vector<Bytes>& sent, const Bytes& frame) {
    return std::find(sent.begin(), sent.end(), frame) != sent.end();
  }

  // What a download with no upload of the transmitter reads of it first, through the box in
  // the analog mode: the two first blocks and the PV2 and PV3 blocks, which hold its
  // identification and the range limits the document's range values are kept against.
  static std::vector<Bytes> LimitsRead() { return {{0x00}, {0xB0, 0x02}, {0xF0, 0x01}, {0xF0, 0x02}}; }
  // Whether a request only reads the transmitter (a block read, or the first block).
  static bool IsRead(const Bytes& request) {
    return request == Bytes{0x00} || (!request.empty() && (request[0] == 0xB0 || request[0] == 0xF0));
  }

  std::unique_ptr<ElvixDevice> elvix;
};
