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
// a preset (pairs left out otherwise) and which alarm or preset block a Garrox or Holvin
// device takes; on the Holvin meter block 4 tells whether PV2 exists.

#include <cstdint>

#include "catalogue/download_parameters.h"
#include "models/magflow/magflow_support.h"

class CFenwaParmDownload : public TMagflowParm<CParmDownload> {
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
  KIV_MAGFLOW_DOWNLOAD_PAIR(1) KIV_MAGFLOW_DOWNLOAD_PAIR(2) KIV_MAGFLOW_DOWNLOAD_PAIR(3)
  KIV_MAGFLOW_DOWNLOAD_PAIR(4) KIV_MAGFLOW_DOWNLOAD_PAIR(5) KIV_MAGFLOW_DOWNLOAD_PAIR(6)
  KIV_MAGFLOW_DOWNLOAD_PAIR(7) KIV_MAGFLOW_DOWNLOAD_PAIR(8) KIV_MAGFLOW_DOWNLOAD_PAIR(9)
  KIV_MAGFLOW_DOWNLOAD_PAIR(10) KIV_MAGFLOW_DOWNLOAD_PAIR(11) KIV_MAGFLOW_DOWNLOAD_PAIR(12)
  KIV_MAGFLOW_DOWNLOAD_PAIR(13) KIV_MAGFLOW_DOWNLOAD_PAIR(14) KIV_MAGFLOW_DOWNLOAD_PAIR(15)
  KIV_MAGFLOW_DOWNLOAD_PAIR(16) KIV_MAGFLOW_DOWNLOAD_PAIR(17) KIV_MAGFLOW_DOWNLOAD_PAIR(18)
  KIV_MAGFLOW_DOWNLOAD_PAIR(19) KIV_MAGFLOW_DOWNLOAD_PAIR(20) KIV_MAGFLOW_DOWNLOAD_PAIR(21)
  KIV_MAGFLOW_DOWNLOAD_PAIR(22) KIV_MAGFLOW_DOWNLOAD_PAIR(23) KIV_MAGFLOW_DOWNLOAD_PAIR(24)
  KIV_MAGFLOW_DOWNLOAD_PAIR(25) KIV_MAGFLOW_DOWNLOAD_PAIR(26) KIV_MAGFLOW_DOWNLOAD_PAIR(27)
  KIV_MAGFLOW_DOWNLOAD_PAIR(28) KIV_MAGFLOW_DOWNLOAD_PAIR(29) KIV_MAGFLOW_DOWNLOAD_PAIR(30)
  KIV_MAGFLOW_DOWNLOAD_PAIR(31) KIV_MAGFLOW_DOWNLOAD_PAIR(32) KIV_MAGFLOW_DOWNLOAD_PAIR(33)
  KIV_MAGFLOW_DOWNLOAD_PAIR(34) KIV_MAGFLOW_DOWNLOAD_PAIR(35) KIV_MAGFLOW_DOWNLOAD_PAIR(36)
  KIV_MAGFLOW_DOWNLOAD_PAIR(37) KIV_MAGFLOW_DOWNLOAD_PAIR(38) KIV_MAGFLOW_DOWNLOAD_PAIR(39)
  KIV_MAGFLOW_DOWNLOAD_PAIR(40) KIV_MAGFLOW_DOWNLOAD_PAIR(41) KIV_MAGFLOW_DOWNLOAD_PAIR(42)
#undef KIV_MAGFLOW_DOWNLOAD_PAIR

  // What a pair does on each meter.
  enum class Pair : uint8_t {
    kTag, kRange, kDamping, kScratch0, kScratch1, kScratch2, kScratch3, kReadFunctions,
    kReadModes, kFunctions, kDetector, kSpans, kUnits, kSpecificGravity, kFailsafe, kDisplay,
    kPulse, kPreset, kRestart, kAlarms, kShortPreset, kPulseWidth, kAnalogOutput,
    kUserCoefficient, kReadPv2, kRangePv2, kDampingPv2, kUnitsPv2, kModeBlock, kStore, kEnd,
    kNone,
  };
  enum class Model : uint8_t { kFenwa, kGarrox, kHolvin };

  // The pair sent at pair number k (1-based) on this meter.
  Pair PairAt(int k) const;
  int PairCount() const;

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
  DeviceResult ParsePair(Pair pair);
  DeviceResult ParseEnd();

  Model m_model = Model::kFenwa;
  uint16_t m_pulseBlockFlag = 255;
  uint16_t m_presetFlag = 255;
  uint16_t m_block23Third = 255;
  uint16_t m_pulseWidthCode = 0;
  uint16_t m_block4[3] = {255, 255, 255};
};

class CGarroxParmDownload : public CFenwaParmDownload {
 public:
  CGarroxParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);
};

class CHolvinParmDownload : public CGarroxParmDownload {
 public:
  CHolvinParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);
};
