#pragma once
// A device model against its simulated transmitter, on the fake clock: the transmitter's
// image behind the interface box (or the direct interface), the upload as the application
// runs it, the model's device object online on the link, the main window's poll ticks and
// the wait for an operation's notice. Each model's wire tests derive their fixture from
// ModelWireTest and say which device object is the model's (NewOnlineDevice).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/core/sequence/sequence_fixture.h"
#include "tests/support/recording_sink.h"

namespace model_wire {

// A number as the transmitters carry it in three bytes.
Bytes Number(double x);
// The parts one after the other.
Bytes Join(std::initializer_list<Bytes> parts);
// The characters of the text as bytes.
Bytes Text(const std::string& text);

}  // namespace model_wire

class ModelWireTest : public SequenceTest {
 protected:
  // The program's strings; the online object lets go of the link before the link goes.
  void SetUp() override;
  void TearDown() override;

  // The model's device object, online on the link and reporting to the sink. A fixture for
  // more than one device class makes none here and names the class to GoOnlineAs and
  // StartDownloadAs instead.
  virtual std::unique_ptr<CDevObj> NewOnlineDevice();

  // The model's transmitter (a simulator on the device image) behind the box in `mode`,
  // with the box link up and its record cleared.
  template <class Transmitter>
  void PutBehindBox(Transmitter& transmitter, InterfaceBox::Mode mode) {
    box.SetMode(mode);
    transmitter.Attach(box, &clock);
    MakeBoxLink();
  }

  // The box takes `mode` once the device has answered the request that ends a change of its
  // communication mode (B1 0B), as a box that follows its transmitter does; without this the
  // box keeps its mode.
  void BoxFollowsTo(InterfaceBox::Mode mode) {
    box.FollowDeviceMode([mode] { return mode; });
  }

  // A fresh object of the model as the online object. The one before goes first, so that
  // the new one attaches to the link.
  CDevObj& GoOnline();
  // The same with an object of Device, made as the device classes are made online
  // (reporting to the sink, on the link), for fixtures of more than one device class.
  template <class Device>
  Device& GoOnlineAs() {
    online.reset();
    auto device = std::make_unique<Device>(&sink, link.get(), true);
    Device& made = *device;
    online = std::move(device);
    return made;
  }

  // One 165 ms tick of the main window's timer: the time passes, the online object polls
  // (pollsPerService times) and the link is serviced, the simulator catching up between.
  void PollTick();
  // The same tick polling `object` once (the identification object of an upload).
  void PollTick(CDevObj& object);

  // Polls until a notice for id arrives (at most maxTicks, or tickLimit, ticks); its
  // result, or -1.
  int UntilNotice(uint16_t id) { return UntilNotice(id, tickLimit); }
  int UntilNotice(uint16_t id, int maxTicks);

  // The upload as the application runs it: the identification object reads the device,
  // then a fresh object of the model (keeping the loaded image) decodes itself over twelve
  // ticks. The upload's result, or -1 when it never ended.
  int Upload();

  // Copies the document into a fresh online object of the model (StartDownloadAs: of
  // Device), forgets the notices so far and writes the Download command; the write's result.
  DeviceResult StartDownload(const CDevObj& doc) {
    sink.notices.clear();
    GoOnline();
    return WriteDownload(doc);
  }
  template <class Device>
  DeviceResult StartDownloadAs(const CDevObj& doc) {
    sink.notices.clear();
    GoOnlineAs<Device>();
    return WriteDownload(doc);
  }
  // Polls until the first notice (at most maxTicks, or tickLimit, ticks), which must be the
  // download's; its result, or -1 when none came.
  int UntilDownloadEnds() { return UntilDownloadEnds(tickLimit); }
  int UntilDownloadEnds(int maxTicks);

  // A parameter of the online object, and its number as shown.
  CParameter* P(uint16_t id) { return online->GetParameter(id); }
  double NumberOf(uint16_t id);

  RecordingSink sink;
  std::unique_ptr<CDevObj> online;  // made after the sink and gone before it
  // Device-object polls per link service: more than one plays a transmitter whose answers
  // take several polls to come.
  int pollsPerService = 1;
  // How many ticks an upload or a wait for a notice may take before it counts as hung.
  int tickLimit = 20000;
  // Whether a download follows the device check's upload of the transmitter, as it does with
  // "Confirm device before download" on: the online object then holds the transmitter's
  // image (every byte as the simulated transmitter holds it, loaded), and the download reads
  // nothing it holds. Off, the object holds of the transmitter only what an upload in the
  // test left it, as with the check off.
  bool afterDeviceCheck = false;

 private:
  DeviceResult WriteDownload(const CDevObj& doc);
};
