#pragma once
// Download: the command that sends a whole configuration to the connected transmitter in
// one multi-frame write (range, damping and tag; the scratch pad in four parts; the mode
// byte; a store to non-volatile memory; a final status request), then waits until the
// interface box follows the downloaded communication mode. The final reply also tells the
// device object's poll how long to keep quiet afterwards.

#include <string>

#include "catalogue/any_argument_command.h"
#include "core/parameter.h"

class CParmDownload : public CAnyArgumentCommand {
 public:
  CParmDownload();

  // 42 through a box in a Tessel mode, else 70.
  unsigned GetExpectedSeconds() override;
  // Step 0 commit, step 17 WaitReady, odd steps send, even steps receive.
  DeviceResult WriteTick() override;
  // Builds and sends the step's request; a request whose values are missing is skipped.
  DeviceResult WriteSend() override;

  // Range values, damping byte and tag (ids 1, 9, 13, 17, 0).
  DeviceResult BuildWriteRequest1() override;
  // Scratch Pad parts 0 to 3 (id 34).
  DeviceResult BuildWriteRequest2() override;
  DeviceResult BuildWriteRequest3() override;
  DeviceResult BuildWriteRequest4() override;
  DeviceResult BuildWriteRequest5() override;
  // The mode byte (ids 23, 25, 50, 101).
  DeviceResult BuildWriteRequest6() override;
  // Write to non-volatile memory.
  DeviceResult BuildWriteRequest7() override;
  // The final status request.
  DeviceResult BuildWriteRequest8() override;
  // 2 when the device is still storing or busy behind the box, which ends the download.
  DeviceResult ParseWriteReply7() override;
  // Sets the post-download wait flags, then brings the box's mode in line (0), or 107.
  DeviceResult ParseWriteReply8() override;

  static constexpr uint16_t kNameString = 57032;
  static constexpr uint16_t kWriteSteps = 17;

 protected:
  // tesselSeconds through a box in a Tessel mode, else analogSeconds.
  unsigned SecondsByBox(unsigned tesselSeconds, unsigned analogSeconds) const;
  DeviceResult BuildScratchPadRequest(int part);
  // The link's box mode after a download of the given communication mode.
  void MatchBoxMode();
};
