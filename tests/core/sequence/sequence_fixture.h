#pragma once
// The identification sequence against the simulator: an interface box (or the direct
// interface) with a scripted device image behind it, on the fake clock.

#include <set>
#include <vector>

#include "core/device_kinds.h"
#include "tests/core/modem/box_fixture.h"
#include "tests/sim/device_image.h"

class SequenceTest : public BoxLinkTest {
 protected:
  // A box link in the mode with the device behind it.
  void MakeBoxDevice(InterfaceBox::Mode mode) {
    box.SetMode(mode);
    device->Attach(box, &clock);
    MakeBoxLink();
  }

  // A direct-interface link with a device object attached and the device behind it.
  void MakeDirectDevice() {
    ASSERT_NO_FATAL_FAILURE(MakeDirectLink(*direct));
    ASSERT_EQ(link->AttachDevice(false), 0);
  }

  // Runs the sequence until it ends (bounded); the final state.
  short RunToEnd(short mode = 0, int maxTicks = 4000) {
    link->StartSequence(mode);
    for (int i = 0; i < maxTicks; ++i) {
      Tick();
      const short state = link->GetSequenceState(false);
      if (state != SEQUENCE_RUNNING) return state;
    }
    return SEQUENCE_RUNNING;
  }

  // The rows a sequence reads for the kind, in order, from its first item step.
  static std::vector<const device_kinds::Item*> ExecutedRows(int kind, bool tessel, int mode,
                                                             bool analogBox = true) {
    std::vector<const device_kinds::Item*> rows;
    int step = kind == 7 ? 600
               : tessel  ? device_kinds::FirstStepTessel(kind, mode)
                         : device_kinds::FirstStepAnalog(kind, mode);
    const auto items = device_kinds::ItemsOf(kind);
    while (const device_kinds::Item* item = device_kinds::FindItem(kind, step)) {
      if (item->special != device_kinds::Special::Pause) rows.push_back(item);
      if (item->special == device_kinds::Special::Done) break;
      if (item->special == device_kinds::Special::Kind3Pv3 && mode == 2) break;
      if (item->special == device_kinds::Special::ExtendedType) {
        step = analogBox && !tessel ? 6 : 18;
        continue;
      }
      if (item->special == device_kinds::Special::Kind3Pv4 && mode == 3) {
        step = 64;
        continue;
      }
      if (item->next != 0) {
        step = item->next;
        continue;
      }
      const size_t at = static_cast<size_t>(item - items.data());
      if (at + 1 >= items.size()) break;
      step = items[at + 1].step;
    }
    return rows;
  }

  // Image positions the rows write, and the ones they mark present.
  static void Written(const std::vector<const device_kinds::Item*>& rows, std::set<int>* written,
                      std::set<int>* marked) {
    for (const device_kinds::Item* row : rows) {
      for (const device_kinds::Placement& p : row->places) {
        for (int i = 0; i < p.count; ++i) {
          written->insert(p.image + i);
          if (i < p.marked) marked->insert(p.image + i);
        }
      }
    }
  }

  // The device behind the interface: a random image of the kind.
  DeviceImage& UseDevice(int kind, uint32_t seed) {
    device = std::make_unique<DeviceImage>(kind, seed);
    direct = std::make_unique<DirectDeviceImage>(*device);
    return *device;
  }

  // A parameter's read of the Tessel Configuration (B0 04) after the sequence: sent, its
  // reply waited for (bounded) and checked against the device's reply data: the box
  // response without its command byte (status, count, the transmitter's bytes, the XOR).
  void ExpectConfigurationRead(const Bytes& reply) {
    ASSERT_EQ(SendRequest({0x42, 0x03, 0x07, 0xB0, 0x04, 0x00}), 0);
    for (int i = 0; i < 40 && link->GetState() != LINK_REPLY_READY; ++i) Tick();
    ASSERT_EQ(link->GetState(), LINK_REPLY_READY);
    uint8_t out[256] = {};
    ASSERT_EQ(link->Receive(out), 0);
    link->SetBusy(0);
    const Bytes response = InterfaceBox::MakeResponse(0x01, 0x00, reply);
    EXPECT_EQ(Bytes(out, out + response.size() - 1), Bytes(response.begin() + 1, response.end()));
  }

  void TearDown() override {
    BoxLinkTest::TearDown();
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
  }

  std::unique_ptr<DeviceImage> device;
  std::unique_ptr<DirectDeviceImage> direct;
};
