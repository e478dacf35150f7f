#pragma once
// Download of the magnetic flow meters: the whole configuration in one chain of
// request/reply pairs while the link stays reserved (tag, range, damping, scratch pad, the
// function, detector, units, failsafe, display, pulse and preset blocks; on the Garrox and
// Holvin meters also the restart value, alarm-2 block, pulse width, analog output and user
// coefficient; on the Holvin meter the second PV when the device has one), then the mode
// block, the store to non-volatile memory (sent again while the device is still storing),
// the end-of-download request whose reply sets the quiet time and the link's mode, and the
// wait until the interface box follows. Pair k goes out at step 2k-1 and its reply is
// parsed at step 2k; the last step waits for the box.
//
// Two read-backs steer the chain: block 0x23 tells whether the device has a pulse block and
// a preset (pairs left out otherwise) and whether a Garrox or Holvin device takes the short
// preset block (the alarm-2 block follows the Digital Output Configuration the download
// writes, not the one read back); on the Holvin meter block 4 tells whether PV2 exists. They
// are read first; then every pair that will go out is built before the first write, and a
// value that cannot be sent stops the download there, with nothing of the document written
// (its result code is the pair's own, and the device object's message for it names the
// value). The values of a pair left out because the meter's settings do not use it are
// recorded (CParmDownload::LeaveUnused), as far as no pair that went out carried them.
//
// The detector and the contact blocks carry values the document may not set (the dummies
// under another sensor than "QCX", a contact type that is not shown); they go out as the
// meter holds them. Where the download's device object does not hold them of this meter
// (no upload checked the device before the download), two more read-backs read those blocks
// from the meter first; a read that fails stops the download with 112 before anything is
// written, naming the value.

#include <cstdint>
#include <vector>

#include "catalogue/download_parameters.h"
#include "core/dev_obj.h"
#include "core/stopping_value.h"
#include "models/magflow/magflow_support.h"

// The 44 request and reply pairs of a download, each the step of its number.
#define KIV_MAGFLOW_DOWNLOAD_STEPS(X) \
  X(1) X(2) X(3) X(4) X(5) X(6) \
  X(7) X(8) X(9) X(10) X(11) X(12) \
  X(13) X(14) X(15) X(16) X(17) X(18) \
  X(19) X(20) X(21) X(22) X(23) X(24) \
  X(25) X(26) X(27) X(28) X(29) X(30) \
  X(31) X(32) X(33) X(34) X(35) X(36) \
  X(37) X(38) X(39) X(40) X(41) X(42) \
  X(43) X(44)

class CFenwaParmDownload : public TMagflowParm<CParmDownload>, public CStoppingValue, public CReadBackFirst {
 public:
  CFenwaParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  // Through a box in a Tessel mode 54 s (Garrox 60, Holvin 66), else 90 s (100, 110).
  unsigned GetExpectedSeconds() override;
  // Step 0 commits, the last step waits for the box, odd steps send, even steps receive.
  DeviceResult WriteTick() override;
  // Takes and checks a reply; the store's answer 2 sends the store again.
  DeviceResult WriteReceive() override;

#define KIV_MAGFLOW_DOWNLOAD_PAIR(n)          \
  DeviceResult BuildWriteRequest##n() override; \
  DeviceResult ParseWriteReply##n() override;
  KIV_MAGFLOW_DOWNLOAD_STEPS(KIV_MAGFLOW_DOWNLOAD_PAIR)
#undef KIV_MAGFLOW_DOWNLOAD_PAIR

  // What a pair does on each meter.
  enum class Pair : uint8_t {
    kTag, kRange, kDamping, kScratch0, kScratch1, kScratch2, kScratch3, kReadFunctions,
    kReadModes, kFunctions, kDetector, kSpans, kUnits, kSpecificGravity, kFailsafe, kDisplay,
    kPulse, kPreset, kRestart, kAlarms, kShortPreset, kPulseWidth, kAnalogOutput,
    kUserCoefficient, kReadPv2, kRangePv2, kDampingPv2, kUnitsPv2, kModeBlock, kStore, kEnd,
    kReadDetector, kReadContacts, kNone,
  };
  enum class Model : uint8_t { kFenwa, kGarrox, kHolvin };

  // Every value a pair of this meter's chain carries.
  std::vector<uint16_t> CarriedValues() const override;

  // The pair sent at pair number k (1-based) on this meter.
  Pair PairAt(int k) const;
  int PairCount() const;
  // The first pair that writes to the meter: the one after the read-backs.
  int FirstWritePair() const;
  static bool IsReadBack(Pair pair);

  // The value that stopped the download before its first write, or 705.
  uint16_t StoppingValueId() const override { return m_stoppingValue; }
  // True until the first pair that writes has gone out (the read-backs change nothing).
  bool OnlyReadBackSent() const override;
  // True when the download stopped at the read of a block whose values it sends as the meter
  // holds them.
  bool StoppedReadingHeldValue() const override { return m_heldReadFailed; }
  bool StoppedWithoutValue() const override { return m_stoppedWithoutValue; }

  // The read-back state (for tests).
  uint16_t PulseBlockFlag() const { return m_pulseBlockFlag; }
  uint16_t PresetFlag() const { return m_presetFlag; }
  uint16_t Block23Third() const { return m_block23Third; }
  bool Pv2Present() const;

  // The builders' answers besides 0: skip the pair, and the store's "send again".
  static constexpr DeviceResult kSkipPair = 120;
  static constexpr DeviceResult kSendAgain = 2;

 protected:
  DeviceResult Build(int k);
  DeviceResult Parse(int k);
  DeviceResult BuildPair(Pair pair);
  // The meter has a second contact (every model but the Fenwa): Contact Type 2 travels with
  // the failsafe pair.
  bool WithContact2() const { return m_model != Model::kFenwa; }
  // A builder's answer for a pair the meter's settings, read back before, do not use: it is
  // left out, and the values it carries are noted as not used.
  DeviceResult Unused(Pair pair);
  DeviceResult ParsePair(Pair pair);
  DeviceResult ParseEnd();
  // The read of the block (sub-address) of a pair that keeps values as the meter holds them,
  // when the document does not set one of them and the device object does not hold it; else
  // the pair is left out.
  DeviceResult BuildHeldRead(Pair writer, uint8_t subAddress);
  // Its reply: the block's bytes go into the device object's held image where the meter's
  // upload puts them.
  DeviceResult ParseHeldRead(uint8_t subAddress);
  // The upload kind of this meter, whose item list tells how a block read fills the image.
  int UploadKind() const;

  Model m_model = Model::kFenwa;
  uint16_t m_pulseBlockFlag = 255;
  uint16_t m_presetFlag = 255;
  uint16_t m_block23Third = 255;
  uint16_t m_pulseWidthCode = 0;
  // The contact-function byte (Digital Input | Digital Output Configuration) last placed in a
  // block 0x23 frame: the output configuration the meter will have after the download.
  uint8_t m_writtenContactFunctions = 0;
  uint16_t m_block4[3] = {255, 255, 255};
  // The parameter whose value the last builder could not send, and the one reported.
  static constexpr uint16_t kNoValue = 705;
  uint16_t m_unbuiltValue = kNoValue;
  uint16_t m_stoppingValue = kNoValue;
  bool m_heldReadFailed = false;
  bool m_stoppedWithoutValue = false;
  // The values the pair being built carries.
  std::vector<uint16_t> m_carried;
};

KIV_MAGFLOW_MODEL_WITH(CGarroxParmDownload, CFenwaParmDownload, m_model = Model::kGarrox; m_writeStepCount = static_cast<uint16_t>(2 * PairCount() + 1))

KIV_MAGFLOW_MODEL_WITH(CHolvinParmDownload, CGarroxParmDownload, m_model = Model::kHolvin; m_writeStepCount = static_cast<uint16_t>(2 * PairCount() + 1))
