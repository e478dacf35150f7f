/*
 * Implements the per-parameter cache's setters and the PV store's value hand-off and flag rules.
 * Each ValueCache setter writes one field of the entry together with its status word, and leaves
 * the entry's other fields as they were. PvStore takes PV numbers 1 to 4 and indexes its arrays
 * with p - 1 only after ValidPv. A store raises a new-value flag that the matching Take call
 * reports once and clears, so a second Take without a new store answers 0.
 */
#include "core/value_cache.h"

#include <cstring>

ValueCache::ValueCache() = default;

void ValueCache::SetText(unsigned id, const std::string& text, short status) {
  entries_[id].text = text;
  entries_[id].status = status;
}

void ValueCache::SetNumber(unsigned id, double value, short status) {
  entries_[id].number = value;
  entries_[id].status = status;
}

void ValueCache::SetChoice(unsigned id, short choice, short status) {
  entries_[id].choice = choice;
  entries_[id].status = status;
}

// Every PV and the SV read as kUnsetValue until the device sends a value.
PvStore::PvStore() {
  for (auto& value : pv_) std::memcpy(value, kUnsetValue, 4);
  std::memcpy(sv_, kUnsetValue, 4);
}

void PvStore::StorePv(int p, const uint8_t value[4]) {
  if (!ValidPv(p)) return;
  std::memcpy(pv_[p - 1], value, 4);
  pvNew_[p - 1] = 1;
}

void PvStore::StoreSv(const uint8_t value[4]) {
  std::memcpy(sv_, value, 4);
  svNew_ = 1;
}

void PvStore::StoreDirectPv(const uint8_t value[5]) {
  std::memcpy(directPv_, value, 5);
  pvNew_[0] = 1;
}

short PvStore::TakePv(uint8_t out[4], int p) {
  if (!ValidPv(p)) return 0;
  std::memcpy(out, pv_[p - 1], 4);
  const short was = pvNew_[p - 1];
  pvNew_[p - 1] = 0;
  return was;
}

short PvStore::TakeSv(uint8_t out[4]) {
  std::memcpy(out, sv_, 4);
  const short was = svNew_;
  svNew_ = 0;
  return was;
}

// The five bytes are copied out even for an invalid p; that p then answers 0 and clears no flag.
short PvStore::TakeDirectPv(uint8_t out[5], int p) {
  std::memcpy(out, directPv_, 5);
  if (!ValidPv(p)) return 0;
  const short was = pvNew_[p - 1];
  pvNew_[p - 1] = 0;
  return was;
}

short PvStore::PvNewValue(int p) const { return ValidPv(p) ? pvNew_[p - 1] : 0; }

// For p 0, any set flag answers true. Flags {0,0,1,0} answer true for p 0 and p 3, and false for p
// 1 and for an out-of-range p 5.
bool PvStore::AnyOrOne(const int32_t (&flags)[kPvCount], int p) {
  if (p == 0) {
    for (int32_t flag : flags) {
      if (flag) return true;
    }
    return false;
  }
  return ValidPv(p) && flags[p - 1] != 0;
}

bool PvStore::IsOutputMode(int p) const { return AnyOrOne(output_, p); }
bool PvStore::IsInputMode(int p) const { return AnyOrOne(input_, p); }
bool PvStore::IsPvAlert(int p) const { return AnyOrOne(alert_, p); }

namespace {

// Forces or frees one mode (output or input) of the PV at index. Forcing raises the PV's
// alert; freeing drops it only when the other mode is not forced as well.
void SetForced(int32_t* mode, const int32_t* otherMode, int32_t* alert, int index, bool forced) {
  mode[index] = forced ? 1 : 0;
  // Freeing one mode while the other is still forced keeps the alert, so an alert raised by
  // forcing lasts until both modes are freed.
  if (forced) {
    alert[index] = 1;
  } else if (!otherMode[index]) {
    alert[index] = 0;
  }
}

}  // namespace

void PvStore::SetOutputMode(int p) {
  if (ValidPv(p)) SetForced(output_, input_, alert_, p - 1, true);
}

void PvStore::ClearOutputMode(int p) {
  if (ValidPv(p)) SetForced(output_, input_, alert_, p - 1, false);
}

void PvStore::SetInputMode(int p) {
  if (ValidPv(p)) SetForced(input_, output_, alert_, p - 1, true);
}

void PvStore::ClearInputMode(int p) {
  if (ValidPv(p)) SetForced(input_, output_, alert_, p - 1, false);
}

void PvStore::SetPvAlert(int p) {
  if (ValidPv(p)) alert_[p - 1] = 1;
}

void PvStore::ClearPvAlert(int p) {
  if (ValidPv(p)) alert_[p - 1] = 0;
}

void PvStore::SetExcitationMode(ExcitationMode mode, bool held) {
  excitation_[static_cast<int>(mode)] = held ? Excitation::kOn : Excitation::kOff;
}

// A clear flag sets both modes to kOff. A set flag changes them only when both are kOff, and then
// makes both kPerhaps.
void PvStore::SetExcitationFlag(bool set) {
  if (!set) {
    for (Excitation& state : excitation_) state = Excitation::kOff;
    return;
  }
  for (const Excitation state : excitation_) {
    if (state != Excitation::kOff) return;
  }
  for (Excitation& state : excitation_) state = Excitation::kPerhaps;
}

// For example, {kPerhaps, kOff} answers true, {kPerhaps, kOn} answers false and {kOff, kOff}
// answers false.
bool PvStore::IsExcitationModeUnnamed() const {
  bool perhaps = false;
  for (const Excitation state : excitation_) {
    if (state == Excitation::kOn) return false;
    perhaps = perhaps || state == Excitation::kPerhaps;
  }
  return perhaps;
}

void PvStore::ClearFlags() {
  for (int i = 0; i < kPvCount; ++i) {
    pvNew_[i] = 0;
    output_[i] = 0;
    input_[i] = 0;
    alert_[i] = 0;
  }
  svNew_ = 0;
  digitalOutput_ = false;
  SetExcitationFlag(false);
}
