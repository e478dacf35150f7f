#pragma once
// ValueCache: the link's per-parameter store of values the device does not keep (706
// entries by parameter id), and PvStore: the process values that arrive unasked with their
// new-value flags, the PV output-mode, input-mode and alert flags, whether a magnetic flow
// meter's digital output is forced and whether it is in an excitation check or correct mode.

#include <array>
#include <cstdint>
#include <string>

#include "core/link_types.h"

class ValueCache {
 public:
  static constexpr int kEntries = 706;  // parameter ids 0 to 704, and 705 for "no parameter"

  ValueCache();

  static bool ValidId(unsigned id) { return id < kEntries; }
  // Every store writes the entry's one status word. The id must be valid (ValidId).
  void SetText(unsigned id, const std::string& text, short status);
  void SetNumber(unsigned id, double value, short status);
  void SetChoice(unsigned id, short choice, short status);
  const std::string& Text(unsigned id) const { return entries_[id].text; }
  double Number(unsigned id) const { return entries_[id].number; }
  short Choice(unsigned id) const { return entries_[id].choice; }
  short Status(unsigned id) const { return entries_[id].status; }

 private:
  struct Entry {
    std::string text = "?????";
    double number = 0.0;
    short choice = 0;
    short status = 1;  // not available
  };
  std::array<Entry, kEntries> entries_;
};

// PV numbers are 1 to 4; the queries also take 0, meaning "any of the four". Numbers out
// of range are ignored by the setters and answer false from the queries.
class PvStore {
 public:
  static constexpr int kPvCount = 4;
  static constexpr uint8_t kUnsetValue[4] = {0x00, 0x7F, 0xFF, 0xFF};

  PvStore();

  // Unsolicited values: stored with their new-value flag set.
  void StorePv(int p, const uint8_t value[4]);
  void StoreSv(const uint8_t value[4]);
  // The direct PV message's five bytes; they share PV 1's new-value flag.
  void StoreDirectPv(const uint8_t value[5]);
  // Each answers the new-value flag as it was and clears it; out receives the value.
  short TakePv(uint8_t out[4], int p);
  short TakeSv(uint8_t out[4]);
  short TakeDirectPv(uint8_t out[5], int p);
  short PvNewValue(int p) const;
  short SvNewValue() const { return svNew_; }

  bool IsOutputMode(int p) const;
  void SetOutputMode(int p);
  void ClearOutputMode(int p);
  bool IsInputMode(int p) const;
  void SetInputMode(int p);
  void ClearInputMode(int p);
  bool IsPvAlert(int p) const;
  void SetPvAlert(int p);
  void ClearPvAlert(int p);
  // The meter's digital output forced open or closed (Set Digital Output Mode) until it is
  // released (Clear Digital Output Mode): set and cleared by those commands' replies and by
  // the meter's detail status, which reports it.
  bool IsDigitalOutputMode() const { return digitalOutput_; }
  void SetDigitalOutputMode(bool forced) { digitalOutput_ = forced; }

  // What is known of one of the meter's excitation modes. The replies to its Set and Clear
  // commands say that the meter entered it (kOn) or left it (kOff). The meter's detail status
  // has one flag for both modes: clear, the meter holds neither (both kOff); set while neither
  // is known on or perhaps held, each is perhaps held (kPerhaps), as the flag cannot tell
  // which. A mode perhaps held stays so until the meter says more of it (a clear status, the
  // mode's own Set or Clear reply): a reply about the other mode, or a set flag while the
  // other is on, says nothing about it.
  enum class Excitation : uint8_t { kOff, kOn, kPerhaps };
  Excitation ExcitationOf(ExcitationMode mode) const { return excitation_[static_cast<int>(mode)]; }
  // The reply to a Set (held) or Clear of the mode.
  void SetExcitationMode(ExcitationMode mode, bool held);
  // The detail status's Excitation Mode flag.
  void SetExcitationFlag(bool set);
  // The meter is perhaps in an excitation mode and in none that is known (kOn).
  bool IsExcitationModeUnnamed() const;

  // What a newly attached device object starts with: no new values, no mode or alert flag
  // (the digital output's and the excitation modes included).
  // The values themselves are kept.
  void ClearFlags();

 private:
  static bool ValidPv(int p) { return p >= 1 && p <= kPvCount; }
  static bool AnyOrOne(const int32_t (&flags)[kPvCount], int p);

  uint8_t pv_[kPvCount][4];
  short pvNew_[kPvCount] = {};
  uint8_t sv_[4];
  short svNew_ = 0;
  uint8_t directPv_[5] = {};
  int32_t output_[kPvCount] = {};
  int32_t input_[kPvCount] = {};
  int32_t alert_[kPvCount] = {};
  bool digitalOutput_ = false;
  Excitation excitation_[2] = {Excitation::kOff, Excitation::kOff};  // by ExcitationMode
};
