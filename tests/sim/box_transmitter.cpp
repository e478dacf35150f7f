/*
 * Builds one scripted transmitter for the kind and attaches it to the box. Kinds other than 1 to 3
 * get the flow meter, and its image-writes layer attaches to the box in its place.
 */
#include "tests/sim/box_transmitter.h"

void BoxTransmitter::Attach(int kind, DeviceImage& image, InterfaceBox& box, Clock* clock) {
  switch (kind) {
    case 1:
      arvo_ = std::make_unique<ArvoDevice>(image);
      arvo_->Attach(box, clock);
      break;
    case 2:
      tamrel_ = std::make_unique<TamrelDevice>(image);
      tamrel_->Attach(box, clock);
      break;
    case 3:
      elvix_ = std::make_unique<ElvixDevice>(image);
      elvix_->Attach(box, clock);
      break;
    default:
      meter_ = std::make_unique<MagflowDevice>(image);
      meterWrites_ = std::make_unique<MagflowImageWrites>(image, *meter_);
      meterWrites_->Attach(box, clock);
      break;
  }
}

// Returns the live values of whichever transmitter Attach built. Call Attach first: otherwise
// meter_ is still null.
LiveValues& BoxTransmitter::Live() {
  if (arvo_) return arvo_->Live();
  if (tamrel_) return tamrel_->Live();
  if (elvix_) return elvix_->Live();
  return meter_->Live();
}
