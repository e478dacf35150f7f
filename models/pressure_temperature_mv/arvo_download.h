#pragma once
// Download of the Arvo and Zorvik transmitters: thirteen requests in 27 steps (range, tag,
// damping and conformity, the scratch pad in four parts, the meter block read with the
// meter units and flow range it may call for, the mode byte, the store to non-volatile
// memory and the final block), each retried or skipped by its own rule, then the wait until
// the interface box follows the downloaded communication mode.
//
// A write the transmitter did not answer, which the sequence goes on without (the damping
// and conformity, the meter units, the flow range, the store), is recorded with its values
// (CLeftOutValues): the download succeeds, and its messages say what the transmitter may
// not hold. So are the meter values a transmitter without the meter block is not sent.
//
// Every request the sequence may send is built before the first goes out: one that would
// end it (a parameter the device object lacks) ends it there, with nothing written.
//
// Requests (bytes after 00 and the count):
//   1 range 02 11 lrv(3) span(3)        8 meter block read 03 B0 3B
//   2 tag 02 41 text(8)                 9 meter units 02 B1 18 code 00
//   3 damping 02 31 code|conformity    10 flow range 02 B1 F6 upper(3) lower(3)
//   4-7 scratch pad 02 B1 06..09 (8)   11 modes 02 B1 04 byte FF FF FF FF
//  12 store 03 91                      13 final block 00 B1 0B

#include <cstdint>
#include <vector>

#include "catalogue/download_parameters.h"
#include "models/pressure_temperature_mv/model_download.h"
#include "models/pressure_temperature_mv/model_parm_rules.h"

class CCommObj;
class CDevObj;

class CArvoParmDownload : public CModelDownload<CModelParmRules<CParmDownload>> {
 public:
  CArvoParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  // Step 0 commit, step 27 WaitReady, odd steps send, even steps receive.
  DeviceResult WriteTick() override;
  // The catalogue's send half; a failed send or a builder's refusal that ends the sequence
  // also resets the shared retry counter.
  DeviceResult WriteSend() override;
  // Takes the reply and runs its check; repeats, skips, branches or ends the sequence.
  DeviceResult WriteReceive() override;

  // Requests 1-13 and their replies, as listed above.
  DeviceResult BuildRequest(int k) override;
  DeviceResult ParseReply(int k) override;
  // The catalogue's values, the meter units and the flow range.
  std::vector<uint16_t> CarriedValues() const override;

  // Whether the device reported a meter block (set by request 8, cleared by its reply).
  bool MeterBlock() const { return m_meterBlock; }

  static constexpr uint16_t kArvoWriteSteps = 27;
  // Repeats of a request after no response or an invalid or busy answer.
  static constexpr int kRepeatLimit = 4;
  // Repeats of the store while the device is still storing.
  static constexpr int kStoreRepeatLimit = 5;
  // The answer of the store's check while the device is still storing.
  static constexpr DeviceResult kStillStoring = 2;

 private:
  // The common judgement of a write reply whose status check gave code, with expectedLength
  // bytes from the transmitter.
  DeviceResult JudgeWriteReply(DeviceResult code, uint8_t expectedLength);
  DeviceResult TagRequest();
  // Damping code OR the conformity bit.
  DeviceResult DampingRequest();
  DeviceResult MeterUnitsRequest();
  DeviceResult FlowRangeRequest();
  // At the replies whose request the download goes on without after the last repeat of no
  // response (damping and conformity, meter units, flow range, the store): notes what the
  // transmitter may not hold (CParmDownload::NoteUnanswered) and answers true. False at any
  // other step, where no response ends the download.
  bool GoesOnWithout(uint16_t step);
  // Whether the document's Hardware Configuration reads 0 (meter electronics installed):
  // with the device's meter block, the meter units go out.
  bool MeterElectronics();
  // Whether the document's meter units call for the flow range (a flow unit or "Custom").
  bool FlowMeterUnits();
  void ResetRetries();
  // The builders of the meter block read, the meter units, the flow range and the modes
  // start their request with a fresh count of repeats.
  void StartCount();
  int& Retries();
  // Ends the sequence with result and a fresh count of repeats.
  DeviceResult End(DeviceResult result) override;

  bool m_meterBlock = false;
  bool m_repeating = false;  // the request being built is a repeat
  int m_ownRetries = 0;  // used only without a link
};
