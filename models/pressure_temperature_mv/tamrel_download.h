#pragma once
// Tamrel Download and Upload. Download writes the configuration of its device object as one
// command: up to fifteen Tessel requests in steps 1-30 with the link held throughout, the
// write to non-volatile memory as request 14, and, only when the device's new communication
// mode differs from the interface box's, the final mode request 15 and the wait (step 31)
// until the box follows, a minute at most (CParameter::WaitReady). Every request is built
// before the first goes out: one that would end the download (a tag that cannot be read, a
// parameter the device object lacks) ends it there, with nothing written. Upload is the
// catalogue's command unchanged.
//
// Requests (transmitter bytes after 00, the count and the reply length):
//   1 tag 41 text(8)                     9 cold junction B1 00 number(3)
//   2 configuration B1 05 L X FF FF FF  10 (none: always skipped)
//   3 range 11 lrv(3) span(3)           11 latching: A1 A0 00 c (Pellix) or c (Sorvane)
//   4 damping 31 code                   12 NAMUR A1 A0 08 n
//   5-8 scratch pad B1 06..09 text(8)   13 modes B1 04 M FF FF FF FF
//  14 store 91                          15 mode change B1 0B

#include <cstdint>
#include <vector>

#include "catalogue/command_parameters.h"
#include "catalogue/download_parameters.h"
#include "models/pressure_temperature_mv/model_download.h"
#include "models/pressure_temperature_mv/velmor_tamrel_common.h"

class CCommObj;
class CDevObj;

class CTamrelParmDownload : public CModelDownload<CTemperatureModelParm<CParmDownload>> {
 public:
  CTamrelParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  // 36 through a box in a Tessel mode, else 60.
  unsigned GetExpectedSeconds() override;
  // Step 0 commit, odd steps 1-29 send, even steps 2-30 receive, step 31 the box wait.
  DeviceResult WriteTick() override;
  // Takes and judges the reply; repeats the store, decides about request 15, or ends.
  DeviceResult WriteReceive() override;

  // Requests 1-15, as listed above.
  DeviceResult BuildRequest(int k) override;
  // The scratch pad's first part: a refusal (106, 107) leaves the other parts out.
  // Latching and NAMUR (11, 12): a device without them (106, 107) is fine. The mode byte
  // (13): 106 and 107 are fine on a Pellix. The store (14): 2 asks for it again. The mode
  // change (15): post-download quiet time and the box mode the link expects. A refusal the
  // download goes on after leaves the device its own values (CParmDownload::NoteRefused).
  DeviceResult ParseReply(int k) override;

  bool ScratchPadRefused() const { return m_scratchPadRefused; }
  // The catalogue's values, the configuration byte's, the cold junction, the latching and
  // the NAMUR configuration.
  std::vector<uint16_t> CarriedValues() const override;

  static constexpr uint16_t kWriteSteps = 31;
  // The answer of reply 14 that sends the store again.
  static constexpr DeviceResult kRepeatStore = 2;
  // How often the store is sent again before the download ends with "device busy".
  static constexpr int kStoreRepeatLimit = 20;

 private:
  // Ends the download with result: change reported, link freed.
  DeviceResult End(DeviceResult result) override;
  // True when the box must be switched to the device's new communication mode.
  bool BoxMustFollow();
  DeviceResult TagRequest();
  DeviceResult ConfigurationRequest();
  DeviceResult DampingRequest();
  DeviceResult ColdJunctionRequest();
  DeviceResult LatchingRequest();
  DeviceResult NamurRequest();
  // The mode byte's reply: 106 and 107 are fine on a Pellix.
  DeviceResult ModeByteReply();

  bool m_scratchPadRefused = false;
  int m_storeRepeats = 0;
};

KIV_CONSTRUCTOR_ONLY_PARM(CTamrelParmUpload, CTemperatureModelParm<CParmUpload>)
