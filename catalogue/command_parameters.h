#pragma once
// Upload: the command that reads the connected transmitter's database image through the
// link's identification and database sequence. Writing it (SetCommand, mode 0) starts the
// sequence; the write ends when the sequence has finished, and the parameters of the
// device object then take their values from the image.

#include <string>

#include "catalogue/any_argument_command.h"
#include "core/parameter.h"

class CParmUpload : public CAnyArgumentCommand {
 public:
  CParmUpload();

  // Step 1: takes the link and starts the sequence (107 when one is already running).
  DeviceResult WriteSend() override;
  // Step 2: waits for the sequence; write state 0 when it is done, 100 when it failed.
  DeviceResult WriteReceive() override;
  // The sequence's expected number of steps.
  unsigned GetExpectedSeconds() override;

  static constexpr uint16_t kNameString = 57033;
  // The sequence mode of an upload.
  static constexpr short kSequenceModeUpload = 0;
};
