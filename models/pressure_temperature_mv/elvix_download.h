#pragma once
// Download of the Elvix multivariable transmitter: 60 write requests, each followed by its
// reply, then the wait until the interface box follows the transmitter's communication
// mode (step 121). Request k goes out at step 2k-1 and its reply is parsed at step 2k.
//
//   1 algorithm block B1 1A            18 PV1 units and span B1 22
//   2 input block B1 05                19-21 PV2-PV4 units F1 4D-4F
//   3 URL PV4 F1 43                    22 Units Mode B1 18, 23 analog output B1 E0
//   4 tag 41                           24 Units Tag B1 19, 25 low-flow cutoff B1 26
//   5 PV1 range 11                     26-29 design values and Kuser factor B1 1B / A1 00 72
//   6-8 PV2-PV4 range F1 05-07         30-56 flow coefficients A1 00 cc
//   9 PV1 damping and conformity 31    57 Cd Exponent A1 A0 41
//   10-12 PV2-PV4 damping F1 0D-0F     58 mode block B1 04
//   13-16 scratch pad B1 06-09         59 store 91
//   17 external CJ temperature B1 00   60 final mode request B1 0B
//
// A value that cannot be read ends the download with 120 in requests 2-23 and 58; in
// requests 1 and 24-57 it leaves that request out and the download goes on. Every request is
// built before the first goes out, so that such an end (or a missing parameter, 231) comes
// before anything was written, naming the value.
//
// A failsafe the document cannot give (the differential-pressure and Reynolds failsafes are
// never offered) goes out in request 1 as the device holds it: the download does not switch
// off a failsafe nobody asked about. The download's device object holds it of the
// transmitter being written when an upload checked the device before the download; where it
// does not, the block (B0 1A) is read from the transmitter before request 1, and a read that
// fails stops the download with 112 before anything is written, naming the value.

#include <cstdint>
#include <vector>

#include "catalogue/download_parameters.h"
#include "core/dev_obj.h"
#include "models/pressure_temperature_mv/model_download.h"
#include "models/pressure_temperature_mv/model_parm_rules.h"

class CCommObj;
class CDevObj;

class CElvixParmDownload : public CModelDownload<CModelParmRules<CParmDownload>> {
 public:
  CElvixParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  // 162 through a box in a Tessel mode, else 270.
  unsigned GetExpectedSeconds() override;
  // Step 0 commits, step 121 waits for the box, odd steps send, even steps receive.
  DeviceResult WriteTick() override;
  // Builds and sends request k; 101 from the builder skips the request and its reply.
  DeviceResult WriteSend() override;
  // Takes and checks reply k; 2 at the store sends the store again (at most
  // kStoreRepeatLimit times).
  DeviceResult WriteReceive() override;

  // Request k's frame into the request frame; 0, 101 skip, 120 unreadable, 231 missing. A
  // request left out for a value it could not read notes the values it carries (LeaveOut).
  DeviceResult BuildRequest(int k) override;
  // Every reply is a plain status check but the store's (59: 2, send again, while the
  // device is still storing or busy behind the box) and the final mode request's (60:
  // quiet time after the download and the box mode to follow).
  DeviceResult ParseReply(int k) override;

  // The values of requests 1-58, each PV's span with its range values.
  std::vector<uint16_t> CarriedValues() const override;

  // The value the read of the held block was for, when that read stopped the download.
  uint16_t StoppingValueId() const override;
  bool StoppedReadingHeldValue() const override { return m_heldReadFailed; }

  static constexpr uint16_t kElvixWriteSteps = 121;
  static constexpr uint16_t kStoreReplyStep = 118;
  // A request whose value cannot be read: the download ends with this.
  static constexpr DeviceResult kValueUnreadable = 120;
  // A request whose value cannot be read: it is left out.
  static constexpr DeviceResult kSkip = 101;
  // The store's answer that sends it again.
  static constexpr DeviceResult kSendAgain = 2;
  // Repeats of the store while the device is busy or still storing; one more such answer
  // ends the download with 109.
  static constexpr int kStoreRepeatLimit = 5;

 private:
  int m_storeRepeats = 0;
  // The values the request being built carries.
  std::vector<uint16_t> m_carried;

  DeviceResult BuildFrame(int k);

  // Ends the sequence; the change is reported only for a finished download.
  DeviceResult End(DeviceResult state) override;
  // The bits of a member of the mode byte as the device object holds them of its
  // transmitter (CParmFlowMember::HeldCode); false when it holds no such byte.
  static bool HeldCode(CParameter& member, uint8_t& code);
  // The first member of the mode byte that the document does not set and the device object
  // does not hold; 705 when there is none (or request 1 is left out anyway).
  uint16_t FirstUnknownMember() const;
  // Step 1 before request 1: the read of the block that holds the members the document does
  // not set, when the device object does not hold them. Answers as WriteTick.
  DeviceResult HeldReadTick();

  static constexpr int kUploadKind = 3;

  enum class HeldRead : uint8_t { kAsk, kAwaiting, kDone };
  HeldRead m_heldRead = HeldRead::kAsk;
  bool m_heldReadFailed = false;
  uint16_t m_heldReadValue = 705;
};
