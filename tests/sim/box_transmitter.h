#pragma once
// The scripted transmitter of a device kind behind the interface box, answering from its
// image: the pressure transmitter (kind 1), the temperature transmitter (2), the
// multivariable transmitter (3), or the magnetic flow meter (4-6); each keeps what its
// download sends in the image, so that the next upload shows the written configuration.

#include <memory>

#include "tests/sim/arvo_device.h"
#include "tests/sim/device_image.h"
#include "tests/sim/elvix_device.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"
#include "tests/sim/tamrel_device.h"

class Clock;

class BoxTransmitter {
 public:
  // Builds the transmitter of the kind on the image (which must outlive it) and attaches it
  // to the box; clock as the transmitter's Attach takes it.
  void Attach(int kind, DeviceImage& image, InterfaceBox& box, Clock* clock);
  // Its live values (after Attach).
  LiveValues& Live();
  // The magnetic flow meter (kinds 4-6, after Attach); nullptr for the other kinds.
  MagflowDevice* Meter() { return meter_.get(); }
  // The pressure transmitter, for its scripts (a request it does not answer, ...); nullptr
  // for another kind.
  ArvoDevice* Arvo() { return arvo_.get(); }
  // The temperature transmitter, for its scripts (a request it refuses, ...); nullptr for
  // another kind.
  TamrelDevice* Tamrel() { return tamrel_.get(); }

 private:
  std::unique_ptr<ArvoDevice> arvo_;
  std::unique_ptr<TamrelDevice> tamrel_;
  std::unique_ptr<ElvixDevice> elvix_;
  std::unique_ptr<MagflowDevice> meter_;
  std::unique_ptr<MagflowImageWrites> meterWrites_;
};
