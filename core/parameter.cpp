// CParameter: value storage, the get and set families, status and operation states, choice
// texts, progress, equality and the default bodies of the hooks.

#include "core/parameter.h"

#include <cmath>

#include "core/host.h"
#include "core/number_text.h"
#include "platform/clock.h"

using namespace parm_result;

KIV_IMPLEMENT_SERIAL(CParameter, CObject, 1)

CParameter::CParameter() = default;
CParameter::~CParameter() = default;

// The link stored here decides what the online paths do. With a null link, StartRead, SetCommand
// in mode 0, GetFlagNames in mode 2 and the extended sets in mode 2 answer kOffline, and FinishSet
// starts a write at step 0 instead of 1.
void CParameter::AttachTo(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  m_owner = owner;
  m_link = link;
  m_languageCode = languageCode;
}

// The given link is swapped in only for the decode, so DecodeFromUpload works against it; the
// parameter's own link is put back afterwards. MarkUnread changes the status first, but only when
// it is unknown or valid and no read or write is running.
void CParameter::DecodeFromImageOf(CCommObj* link) {
  CCommObj* const own = m_link;
  m_link = link;
  MarkUnread();
  DecodeFromUpload();
  m_link = own;
}

// Every time measurement in this class goes through this one clock read: the start tick of a set
// and the elapsed time in GetProgress.
uint32_t CParameter::NowTick() { return TickCount(); }

// ---- Choice texts and flag names --------------------------------------------------------

DeviceResult CParameter::ChoiceToText(std::string& out, uint16_t base, int16_t value) {
  std::vector<int16_t> values;
  // Text ids are base plus value, so a base of 0 means there is no text table. A value is
  // translated only when the class lists it: with base 500 and listed value 3, string 503 is
  // loaded. An unlisted value leaves out untouched.
  if (GetChoiceValues(values) <= 0 || base == 0) return kNotListed;
  for (int16_t listed : values) {
    if (listed == value) {
      out = Host().LoadString(static_cast<unsigned>(base + value));
      return kDone;
    }
  }
  return kNotListed;
}

DeviceResult CParameter::FlagsToNames(std::vector<std::string>& out, const ParmFlags& flags) {
  out.clear();
  // When the unknown-marker byte is set, the flags are not known, and the single unknown-value
  // text replaces every flag name.
  if (flags[kFlagUnknownMarker] != 0) {
    out.push_back(kUnknownValueText);
    return kDone;
  }
  std::vector<int16_t> values;
  int count = GetChoiceValues(values);
  // A class may list up to 74 values, but only bytes 0-71 are flags: byte 72 is the
  // unknown marker and there is no byte 73.
  if (count > kFlagCount) count = kFlagCount;
  for (int i = 0; i < count; ++i) {
    // Names come from m_choiceTextBase plus the flag index i, so only the count of listed values
    // matters here, not the values themselves.
    if (flags[i] != 0) out.push_back(Host().LoadString(static_cast<unsigned>(m_choiceTextBase + i)));
  }
  return kDone;
}

// The text is compared with each listed value's string in list order, and the first exact match
// wins. If two values share a text, the earlier one is always answered. A non-matching text leaves
// out unchanged.
DeviceResult CParameter::TextToChoice(int16_t& out, uint16_t base, const std::string& text) {
  std::vector<int16_t> values;
  if (GetChoiceValues(values) <= 0 || base == 0) return kNotListed;
  for (int16_t listed : values) {
    if (Host().LoadString(static_cast<unsigned>(base + listed)) == text) {
      out = listed;
      return kDone;
    }
  }
  return kNotListed;
}

// Every byte starts cleared, the unknown marker included. Names that match nothing therefore give
// an all-clear set and still answer kDone.
DeviceResult CParameter::NamesToFlags(const std::vector<std::string>& names, ParmFlags& flags) {
  flags.fill(0);
  for (const std::string& name : names) {
    int16_t value = 0;
    if (TextToChoice(value, m_choiceTextBase, name) != kDone) continue;
    // Only flag bytes can be set from a name; a listed value outside them is skipped.
    if (value >= 0 && value < kFlagCount) flags[value] = 1;
  }
  return kDone;
}

// Appends to out without clearing it. The loop also stops at the vector's size, but the answer is
// the count GetChoiceValues reported.
int CParameter::GetChoiceTexts(std::vector<std::string>& out) {
  std::vector<int16_t> values;
  int count = GetChoiceValues(values);
  for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) {
    out.push_back(Host().LoadString(static_cast<unsigned>(m_choiceTextBase + values[i])));
  }
  return count;
}

// The root lists no values. Without an override, ChoiceToText and TextToChoice answer kNotListed
// and GetChoiceTexts adds nothing.
int CParameter::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  return 0;
}

int CParameter::GetLimits(std::vector<double>& out) {
  out.clear();
  return 0;
}

// Produces a sample value: the first choice text when there is a non-empty one. Otherwise, for a
// numeric parameter, it is the midpoint of the first two limits, so limits 0 and 50 give 25
// through FormatNumber. A limit that IsNoNumber marks answers false.
bool CParameter::GetTrialText(std::string& out) {
  std::vector<std::string> choices;
  if (GetChoiceTexts(choices) > 0 && !choices.front().empty()) {
    out = choices.front();
    return true;
  }
  std::vector<double> limits;
  if (GetKind() != PARM_NUMERIC || GetLimits(limits) < 2 || IsNoNumber(std::fabs(limits[0])) ||
      IsNoNumber(std::fabs(limits[1]))) {
    return false;
  }
  FormatNumber((limits[0] + limits[1]) / 2.0, out);
  return true;
}

// ---- Value copy and small defaults ---------------------------------------------------------

void CParameter::CopyValue(const CParameter& other) {
  // Copies the stored value in every form. Pending values, operation states, the link and the
  // journal text stay as they are.
  m_valueText = other.m_valueText;
  m_number = other.m_number;
  m_choice = other.m_choice;
  m_flags = other.m_flags;
  // A command source leaves this parameter's status unchanged; any other source passes its status
  // along.
  if (other.m_kind != PARM_COMMAND) m_status = other.m_status;
}

// IsValidText takes the text by reference, so a class's check may also rewrite it.
bool CParameter::CheckText(std::string& text) { return IsValidText(text); }
DeviceResult CParameter::DeriveValue(uint16_t, uint16_t, uint16_t) { return kDone; }

// ---- Get families ----------------------------------------------------------------------------

DeviceResult CParameter::CheckReadable() {
  // Unavailable is tested before access because GetAccess answers 0 for an unavailable parameter.
  // Testing it first gives kNotAvailable rather than kAccessDenied.
  if (m_status & PARM_UNAVAILABLE) return kNotAvailable;
  if (m_status & PARM_UNREAD) return kNotRead;
  if (!(GetAccess() & PARM_READABLE)) return kAccessDenied;
  return kDone;
}

// Only one operation runs at a time, so a running read or write refuses a new read. m_targetKind
// records which result the read delivers. Callers store the matching target pointer only when this
// answers kStarted.
DeviceResult CParameter::StartRead(uint16_t targetKind) {
  if (m_link == nullptr) return kOffline;
  if (m_readState == PARM_OP_RUNNING || m_writeState == PARM_OP_RUNNING) return kPreviousNotComplete;
  m_targetKind = targetKind;
  m_readState = PARM_OP_RUNNING;
  m_step = 1;
  return kStarted;
}

DeviceResult CParameter::GetFlagNames(std::vector<std::string>& out, uint16_t mode) {
  if (!(GetAccess() & PARM_READABLE)) return kAccessDenied;
  // Modes 0 and 1 convert whatever m_flags holds. The unread and unknown statuses are not checked
  // for them, and only access is.
  if (mode == 0 || mode == 1) {
    return FlagsToNames(out, m_flags) != kDone ? kNotListed : kDone;
  }
  if (mode == 2) {
    if (m_link == nullptr) return kOffline;
    if (m_status & (PARM_UNAVAILABLE | PARM_UNREAD)) return kNotRead;
    DeviceResult result = StartRead(PARM_TARGET_TEXT);
    // The caller's vector is remembered by address, so it must outlive the read.
    if (result == kStarted) m_namesTarget = &out;
    return result;
  }
  return kNotSupported;
}

DeviceResult CParameter::GetFlags(ParmFlags& out, uint16_t mode) {
  // A nonzero answer from the readability check is a refusal and is returned as it is.
  if (DeviceResult r = CheckReadable()) return r;
  if (mode == 0 || mode == 1) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    out = m_flags;
    return kDone;
  }
  if (mode == 2) {
    DeviceResult result = StartRead(PARM_TARGET_FLAGS);
    if (result == kStarted) m_flagsTarget = &out;
    return result;
  }
  return kNotSupported;
}

DeviceResult CParameter::GetChoice(int16_t& out, uint16_t mode) {
  if (DeviceResult r = CheckReadable()) return r;
  if (mode == 0 || mode == 1) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    out = m_choice;
    return kDone;
  }
  if (mode == 2) {
    DeviceResult result = StartRead(PARM_TARGET_CHOICE);
    if (result == kStarted) m_choiceTarget = &out;
    return result;
  }
  return kNotSupported;
}

DeviceResult CParameter::GetNumber(double& out, uint16_t mode) {
  if (DeviceResult r = CheckReadable()) return r;
  if (mode == 0 || mode == 1) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    // The stored number is internal. ToDisplay converts it, and the root's ToDisplay answers
    // kNotSupported, so a class must override it before numbers can be read in these modes.
    return ToDisplay(m_number, out);
  }
  if (mode == 2) {
    DeviceResult result = StartRead(PARM_TARGET_NUMBER);
    if (result == kStarted) m_numberTarget = &out;
    return result;
  }
  return kNotSupported;
}

DeviceResult CParameter::GetValueText(std::string& out, uint16_t mode) {
  // Unlike the other getters, an unavailable or unread parameter answers kDone here, with an empty
  // text or the unknown-value text respectively.
  if (m_status & PARM_UNAVAILABLE) {
    out.clear();
    return kDone;
  }
  if (m_status & PARM_UNREAD) {
    out = kUnknownValueText;
    return kDone;
  }
  if (!(GetAccess() & PARM_READABLE)) return kAccessDenied;
  if (mode == 0 || mode == 1) {
    if (m_status & PARM_UNKNOWN) {
      out = kUnknownValueText;
      return kDone;
    }
    return FormatValueText(out);
  }
  if (mode == 2) {
    DeviceResult result = StartRead(PARM_TARGET_TEXT);
    if (result == kStarted) m_textTarget = &out;
    return result;
  }
  return kNotSupported;
}

DeviceResult CParameter::GetFlagsEx(ParmFlags& out, uint16_t mode) {
  if (DeviceResult r = CheckReadable()) return r;
  if (mode == 1) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    out = m_flags;
    return kDone;
  }
  // Mode 4 starts a device read with no caller target (PARM_TARGET_NONE). Modes 0 and 2 are not
  // supported by the Ex getters.
  if (mode == 4) return StartRead(PARM_TARGET_NONE);
  return kNotSupported;
}

DeviceResult CParameter::GetChoiceEx(int16_t& out, uint16_t mode) {
  if (DeviceResult r = CheckReadable()) return r;
  const bool writing = m_writeState == PARM_OP_RUNNING;
  if (mode == 1) {
    // A block write asks for the choice being written, whatever the current value is.
    if (writing) {
      out = m_pendingChoice;
      return kDone;
    }
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    out = m_choice;
    return kDone;
  }
  // Mode 3 also answers the pending choice while a write runs, but an unknown stored value is
  // refused first, even during a write.
  if (mode == 3) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    out = writing ? m_pendingChoice : m_choice;
    return kDone;
  }
  if (mode == 4) return StartRead(PARM_TARGET_NONE);
  return kNotSupported;
}

DeviceResult CParameter::GetNumberEx(double& out, uint16_t mode) {
  if (DeviceResult r = CheckReadable()) return r;
  const bool writing = m_writeState == PARM_OP_RUNNING;
  if (mode == 1) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    // Mode 1 converts with ToDisplay; mode 3 below hands out the internal number unconverted.
    return ToDisplay(writing ? m_pendingNumber : m_number, out);
  }
  if (mode == 3) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    out = writing ? m_pendingNumber : m_number;
    return kDone;
  }
  if (mode == 4) return StartRead(PARM_TARGET_NONE);
  return kNotSupported;
}

DeviceResult CParameter::GetValueTextEx(std::string& out, uint16_t mode) {
  if (DeviceResult r = CheckReadable()) return r;
  if (mode == 1) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    out = m_valueText;
    return kDone;
  }
  if (mode == 3) {
    if (m_status & PARM_UNKNOWN) return kValueUnknown;
    // Only mode 3 shows the pending text during a write. Mode 1 always answers the stored text.
    out = m_writeState == PARM_OP_RUNNING ? m_pendingText : m_valueText;
    return kDone;
  }
  if (mode == 4) return StartRead(PARM_TARGET_NONE);
  return kNotSupported;
}

// ---- Set families ------------------------------------------------------------------------

DeviceResult CParameter::CheckWritable(uint16_t mode) {
  if (m_status & PARM_UNAVAILABLE) return kNotAvailable;
  if (m_readState == PARM_OP_RUNNING || m_writeState == PARM_OP_RUNNING) return kPreviousNotComplete;
  if (!(GetAccess() & PARM_WRITABLE)) return kAccessDenied;
  // The start tick is reset before the mode is checked, so even an unsupported mode restarts the
  // progress clock.
  m_startTick = NowTick();
  if (mode != 0 && mode != 1) return kNotSupported;
  return kDone;
}

DeviceResult CParameter::FinishSet(uint16_t mode) {
  // Mode 1 commits the pending value locally with no device write. Mode 0 starts a write that the
  // step machinery carries on, and offline that write starts at step 0.
  if (mode == 1) {
    Commit();
    return kDone;
  }
  m_step = m_link != nullptr ? 1 : 0;
  m_writeState = PARM_OP_RUNNING;
  ForgetWriteWaits();
  return kStarted;
}

DeviceResult CParameter::SetCommand(int32_t value, uint16_t mode) {
  // The journal text is recorded before any check, so it holds refused and offline attempts too.
  RecordCommandText(value);
  if (DeviceResult r = CheckWritable(mode)) return r;
  if (!IsValidCommand(value)) return kValueRefused;
  // A command is never committed offline.
  if (mode == 0 && m_link == nullptr) return kOffline;
  m_commandArgument = value;
  return FinishSet(mode);
}

DeviceResult CParameter::SetChoice(int16_t value, uint16_t mode) {
  RecordChoiceText(value);
  if (DeviceResult r = CheckWritable(mode)) return r;
  if (!IsValidChoice(value)) return kValueRefused;
  m_pendingChoice = value;
  return FinishSet(mode);
}

DeviceResult CParameter::SetNumber(double value, uint16_t mode) {
  RecordNumberText(value);
  if (DeviceResult r = CheckWritable(mode)) return r;
  if (!IsValidNumber(value)) return kValueRefused;
  // internal starts from the current pending number. If ToInternal leaves it untouched, the old
  // value remains, and any nonzero conversion answer refuses the set. SetNumberEx, by contrast,
  // lets answers up to 99 through.
  double internal = m_pendingNumber;
  if (DeviceResult r = ToInternal(value, internal)) return r;
  m_pendingNumber = internal;
  return FinishSet(mode);
}

DeviceResult CParameter::SetValueText(const std::string& value, uint16_t mode) {
  RecordValueText(value);
  if (DeviceResult r = CheckWritable(mode)) return r;
  std::string text = value;
  if (!IsValidText(text)) return kValueRefused;
  // Validation sees the raw text; ParseValueText sees the normalised text and must store the
  // pending value itself. A nonzero answer from it refuses.
  text = NormalizeNumberText(text);
  if (DeviceResult r = ParseValueText(text)) return r;
  return FinishSet(mode);
}

// Unlike CheckWritable, this check tests neither access nor mode and does not reset the start
// tick.
DeviceResult CParameter::CheckExtendedSet() {
  if (m_status & PARM_UNAVAILABLE) return kNotAvailable;
  if (m_readState == PARM_OP_RUNNING || m_writeState == PARM_OP_RUNNING) return kPreviousNotComplete;
  return kDone;
}

// Every caller has already checked the link, so a device write here always starts at step 1.
DeviceResult CParameter::StartDeviceWrite() {
  m_step = 1;
  m_writeState = PARM_OP_RUNNING;
  ForgetWriteWaits();
  return kStarted;
}

void CParameter::SetValid() {
  // The whole status word becomes PARM_VALID, which drops any other bit that was set.
  m_status = PARM_VALID;
  NotifyChanged();
}

DeviceResult CParameter::SetCommandEx(int32_t value, uint16_t mode) {
  if (DeviceResult r = CheckExtendedSet()) return r;
  // A command can only be sent to the device; there is no local mode.
  if (mode != 2) return kNotSupported;
  if (m_link == nullptr) return kOffline;
  if (!IsValidCommand(value)) return kValueRefused;
  m_commandArgument = value;
  return StartDeviceWrite();
}

DeviceResult CParameter::SetFlagsEx(const ParmFlags& value, uint16_t mode) {
  if (DeviceResult r = CheckExtendedSet()) return r;
  // Flags can only be stored locally here, after IsValidFlags accepts them.
  if (mode != 1) return kNotSupported;
  if (!IsValidFlags(value)) return kValueRefused;
  m_flags = value;
  SetValid();
  return kDone;
}

DeviceResult CParameter::SetChoiceEx(int16_t value, uint16_t mode) {
  if (DeviceResult r = CheckExtendedSet()) return r;
  switch (mode) {
    case 1:
      if (!IsValidChoice(value)) return kValueRefused;
      m_choice = value;
      SetValid();
      return kDone;
    case 2:
      if (m_link == nullptr) return kOffline;
      if (!IsValidChoice(value)) return kValueRefused;
      m_pendingChoice = value;
      return StartDeviceWrite();
    case 3:
      // Mode 3 stores the value without IsValidChoice.
      m_choice = value;
      SetValid();
      return kDone;
    default:
      return kNotSupported;
  }
}

DeviceResult CParameter::SetNumberEx(double value, uint16_t mode) {
  if (DeviceResult r = CheckExtendedSet()) return r;
  // Conversion results of 99 and below are warnings that still leave a number.
  constexpr DeviceResult kLastAcceptedConversion = 99;
  switch (mode) {
    case 1: {
      if (!IsValidNumber(value)) return kValueRefused;
      double internal = m_number;
      DeviceResult r = ToInternal(value, internal);
      if (r > kLastAcceptedConversion) return r;
      m_number = internal;
      SetValid();
      return kDone;
    }
    case 2: {
      if (m_link == nullptr) return kOffline;
      if (!IsValidNumber(value)) return kValueRefused;
      double internal = m_pendingNumber;
      DeviceResult r = ToInternal(value, internal);
      if (r > kLastAcceptedConversion) return r;
      m_pendingNumber = internal;
      return StartDeviceWrite();
    }
    case 3:
      // Mode 3 stores the value as given: no validation and no ToInternal, so it must already be
      // internal.
      m_number = value;
      SetValid();
      return kDone;
    default:
      return kNotSupported;
  }
}

DeviceResult CParameter::SetValueTextEx(const std::string& value, uint16_t mode) {
  if (DeviceResult r = CheckExtendedSet()) return r;
  std::string text = value;
  switch (mode) {
    case 1:
      if (!IsValidText(text)) return kValueRefused;
      m_valueText = text;
      SetValid();
      return kDone;
    case 2:
      if (m_link == nullptr) return kOffline;
      if (!IsValidText(text)) return kValueRefused;
      m_pendingText = text;
      return StartDeviceWrite();
    case 3:
      // Mode 3 stores the text without IsValidText, which could otherwise rewrite it.
      m_valueText = text;
      SetValid();
      return kDone;
    default:
      return kNotSupported;
  }
}

// ---- Status and operation states ---------------------------------------------------------

uint16_t CParameter::GetStatus(int clear) {
  // PARM_CHANGED is never kept in m_status. It is added from m_changed, and a nonzero clear
  // consumes it, so after one change the first GetStatus(1) shows the bit and the next one does
  // not.
  uint16_t status = m_status;
  if (m_changed) status |= PARM_CHANGED;
  if (clear) m_changed = false;
  return status;
}

uint16_t CParameter::GetStatusRaw() { return m_status; }

// A finished state (done, aborted or a failure code of 100 and above) is consumed by a
// read with reset; idle and running states are left as they are.
static ParmOpState ReadOpState(ParmOpState& state, int reset) {
  // The state is answered as it was before the reset, so a caller reading with reset sees each
  // finished state exactly once.
  ParmOpState answer = state;
  if (reset && (answer == PARM_OP_DONE || answer >= PARM_OP_ABORTED)) state = PARM_OP_IDLE;
  return answer;
}

ParmOpState CParameter::GetReadState(int reset) { return ReadOpState(m_readState, reset); }
ParmOpState CParameter::GetWriteState(int reset) { return ReadOpState(m_writeState, reset); }

void CParameter::FinishWrite(DeviceResult code) {
  // Only a running write is finished. A failure code becomes the write state itself, so
  // GetWriteState answers that code; on kDone the state is left to Commit.
  if (m_writeState != PARM_OP_RUNNING) return;
  if (code != kDone) {
    m_writeState = code;
  } else {
    Commit();
  }
}

void CParameter::ForgetWriteWaits() {
  // These per-write wait flags are cleared at every write start, in FinishSet and in
  // StartDeviceWrite.
  m_readyWaitStarted = false;
  m_boxNotFollowed = false;
  m_askedAgain = false;
}

bool CParameter::WaitsDeliberately() {
  // True only while a write runs and its current step is the nonzero step recorded as the
  // ready-wait step.
  return m_writeState == PARM_OP_RUNNING && m_readyWaitStep != 0 && m_step == m_readyWaitStep;
}

void CParameter::EndUnanswered() {
  // Both running operations end as kNoResponse, but only an ended write marks the parameter
  // changed.
  if (m_readState == PARM_OP_RUNNING) m_readState = kNoResponse;
  if (m_writeState == PARM_OP_RUNNING) {
    m_writeState = kNoResponse;
    NotifyChanged();
  }
}

bool CParameter::GetProgress(unsigned& expectedSeconds, unsigned& elapsedSeconds) {
  if (m_writeState != PARM_OP_RUNNING && m_readState != PARM_OP_RUNNING) return false;
  unsigned expected = GetExpectedSeconds();
  if (expected == 0) return false;
  // Elapsed ticks divided by 1000 give whole seconds, so 12,500 ticks count as 12. If the
  // expectation has run out, it is raised to one more than elapsed: expected 10 with 12 elapsed
  // answers 13, so elapsed always stays below expected.
  unsigned elapsed = TicksSince(m_startTick, NowTick()) / 1000;
  if (expected <= elapsed) expected = elapsed + 1;
  expectedSeconds = expected;
  elapsedSeconds = elapsed;
  return true;
}

// An unavailable parameter reports no access bits at all, whatever m_access holds.
uint16_t CParameter::GetAccess() { return (m_status & PARM_UNAVAILABLE) ? 0 : m_access; }
uint16_t CParameter::GetKind() { return m_kind; }
uint16_t CParameter::GetId() { return m_id; }

DeviceResult CParameter::GetUnitsText(std::string& out) {
  if (m_unitsParameterId != 0) {
    // The units come from another parameter's local text (mode 0) with its suffix stripped. A
    // missing id, an unknown parameter or a failed read all answer kNoUnits with an empty text.
    if (CParameter* units = FindParameter(m_unitsParameterId)) {
      std::string text;
      if (units->GetValueText(text, 0) == kDone) {
        StripUnitsSuffix(text);
        out = text;
        return kDone;
      }
    }
  }
  out.clear();
  return kNoUnits;
}

DeviceResult CParameter::GetMaxTextLength(uint16_t& length) {
  // The root sets no limit on text length: it answers length 0 together with kNoTextLimit.
  length = 0;
  return kNoTextLimit;
}

int CParameter::GetDataLength() { return 0; }
std::string CParameter::GetName() { return m_name; }
bool CParameter::NameFollowsValues() { return false; }

// ---- Hooks that a class overrides (the root does not support them) -----------------------

DeviceResult CParameter::DecodeChoiceFromCode(const uint8_t*, int16_t&) { return kNotSupported; }
// Every decoder in the root refuses; a class overrides the ones its device format uses.
DeviceResult CParameter::DecodeFlagBits(const uint8_t*, ParmFlags&) { return kNotSupported; }
DeviceResult CParameter::DecodeFlagBytesPart(int, const uint8_t*, ParmFlags&) { return kNotSupported; }
DeviceResult CParameter::DecodeFlagBytes(const uint8_t*, ParmFlags&) { return kNotSupported; }
DeviceResult CParameter::DecodeFloatWord(const uint8_t*, double&) { return kNotSupported; }
DeviceResult CParameter::DecodeText8(int, const uint8_t*, std::string&) { return kNotSupported; }
DeviceResult CParameter::DecodeVersionText(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, std::string&) {
  return kNotSupported;
}
DeviceResult CParameter::DecodeRevisionText(uint8_t, std::string&) { return kNotSupported; }
DeviceResult CParameter::DecodeChoiceWord(uint8_t, uint8_t, int16_t&) { return kNotSupported; }
DeviceResult CParameter::DecodeChoice(uint8_t, int16_t&) { return kNotSupported; }
DeviceResult CParameter::DecodeCodedNumber(uint8_t, double&) { return kNotSupported; }
DeviceResult CParameter::DecodeNumber(const uint8_t*, double&) { return kNotSupported; }
DeviceResult CParameter::DecodeText(const uint8_t*, std::string&) { return kNotSupported; }

// The root encoders likewise refuse and write nothing into the buffer.
DeviceResult CParameter::EncodePackedWord(uint16_t, uint8_t*) { return kNotSupported; }
DeviceResult CParameter::EncodeWord(uint16_t, uint8_t*) { return kNotSupported; }
DeviceResult CParameter::EncodeCount(int32_t, uint8_t*) { return kNotSupported; }
DeviceResult CParameter::EncodeChoice(int16_t, uint8_t*) { return kNotSupported; }
DeviceResult CParameter::EncodeTextPart(int, std::string, uint8_t*) { return kNotSupported; }
DeviceResult CParameter::EncodeCodedNumber(double, uint8_t*) { return kNotSupported; }
DeviceResult CParameter::EncodeNumber(double, uint8_t*) { return kNotSupported; }
DeviceResult CParameter::EncodeText(std::string, uint8_t*) { return kNotSupported; }

DeviceResult CParameter::DecodeUnitsCode(uint8_t, int16_t&) { return kNotSupported; }
// With the root conversions, numeric sets refuse with kNotSupported and numeric reads fail in
// modes 0 and 1.
DeviceResult CParameter::ToInternal(double, double&) { return kNotSupported; }
DeviceResult CParameter::EncodeUnitsCode(int16_t, uint8_t&) { return kNotSupported; }
DeviceResult CParameter::ToDisplay(double, double&) { return kNotSupported; }

DeviceResult CParameter::NotifyAndRecalc() {
  // The changed flag is set before Recalc runs, and the answer is Recalc's.
  NotifyChanged();
  return Recalc();
}

DeviceResult CParameter::SetPeriod(uint16_t milliseconds) {
  // Only stores the period; 0 is the value ClearPeriod gives.
  m_period = milliseconds;
  return kDone;
}

DeviceResult CParameter::ClearPeriod() {
  m_period = 0;
  return kDone;
}

uint16_t CParameter::GetPeriod() { return m_period; }
uint16_t CParameter::GetUploadPhase() { return m_uploadPhase; }
int CParameter::ClassifyValue(int16_t) { return 0; }

// ---- State and lifecycle -----------------------------------------------------------------

DeviceResult CParameter::MakeAvailable() {
  // Only an exactly unavailable status is restored. A numeric parameter whose number lies above
  // kNoNumberThreshold comes back unknown; every other parameter comes back valid.
  if (m_status != PARM_UNAVAILABLE) return kDone;
  m_status = (m_kind == PARM_NUMERIC && m_number > kNoNumberThreshold) ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParameter::MakeUnavailable() {
  // Only an unknown or valid parameter is made unavailable, so an unread one stays unread. Any
  // operation that is not idle, running or already finished, becomes aborted.
  if (m_status != PARM_UNKNOWN && m_status != PARM_VALID) return kDone;
  m_status = PARM_UNAVAILABLE;
  NotifyChanged();
  if (m_readState != PARM_OP_IDLE) m_readState = PARM_OP_ABORTED;
  if (m_writeState != PARM_OP_IDLE) m_writeState = PARM_OP_ABORTED;
  return kDone;
}

DeviceResult CParameter::ResetValue() {
  // The stored value and the pending flags are cleared. The pending choice, number and text keep
  // what they held.
  m_status = PARM_UNKNOWN;
  m_number = PARM_NO_VALUE;
  m_valueText = kUnknownValueText;
  m_choice = 0;
  m_flags.fill(0);
  m_pendingFlags.fill(0);
  NotifyChanged();
  return kDone;
}

DeviceResult CParameter::MarkUnread() {
  // Only a known or valid parameter with no operation in progress becomes unread, which keeps a
  // running read or write from losing its status.
  if ((m_status == PARM_UNKNOWN || m_status == PARM_VALID) && m_readState == PARM_OP_IDLE &&
      m_writeState == PARM_OP_IDLE) {
    m_status = PARM_UNREAD;
  }
  return kDone;
}

// The root converts every value to 0.0 in both directions.
double CParameter::FromBaseUnits(double) { return 0.0; }
double CParameter::ToBaseUnits(double) { return 0.0; }

// ---- Change-journal text -------------------------------------------------------------------

void CParameter::RecordCommandText(int32_t value) {
  // A command argument outside the 16-bit choice range cannot be a listed value.
  if (value < INT16_MIN || value > INT16_MAX) return;
  ChoiceToText(m_journalText, m_choiceTextBase, static_cast<int16_t>(value));
}

// ChoiceToText leaves the text untouched for an unlisted value, so the previous journal text
// remains.
void CParameter::RecordChoiceText(int16_t value) { ChoiceToText(m_journalText, m_choiceTextBase, value); }

// Four decimals in the shared format: 12.5 gives "12.5" and 2500000 gives "2.5e+6".
void CParameter::RecordNumberText(double value) { m_journalText = FormatDouble(value, 4); }

void CParameter::RecordValueText(const std::string& text) { m_journalText = text; }
void CParameter::GetRecordedText(std::string& out) { out = m_journalText; }

DeviceResult CParameter::PushToLink() { return kDone; }
DeviceResult CParameter::SetAuxText(const std::string&) { return kDone; }
DeviceResult CParameter::GetAuxText(std::string&) { return kDone; }
// The default offset 0 and scale 1 leave a value unchanged.
double CParameter::GetOffset(uint16_t) { return 0.0; }
double CParameter::GetScale(uint16_t) { return 1.0; }

// An expectation of 0 makes GetProgress answer false, so the root reports no progress.
unsigned CParameter::GetExpectedSeconds() { return 0; }
DeviceResult CParameter::Commit() { return kDone; }

// The root has no read steps; each request builder and reply parser refuses.
DeviceResult CParameter::BuildReadRequest1() { return kNotSupported; }
DeviceResult CParameter::BuildReadRequest2() { return kNotSupported; }
DeviceResult CParameter::BuildReadRequest3() { return kNotSupported; }
DeviceResult CParameter::ParseReadReply1() { return kNotSupported; }
DeviceResult CParameter::ParseReadReply2() { return kNotSupported; }
DeviceResult CParameter::ParseReadReply3() { return kNotSupported; }

// Every write reply is checked for the device's reply status unless a class parses more;
// the 66th slot has no default parser.
#define KIV_PARM_WRITE_PAIR_BODY(n)                                         \
  DeviceResult CParameter::BuildWriteRequest##n() { return kNotSupported; } \
  DeviceResult CParameter::ParseWriteReply##n() { return CheckReplyStatus(); }
// Each expansion defines, for its slot, a request builder that refuses and a reply parser that
// only checks the reply status. This covers slots 1 to 65 and 67.
KIV_PARM_WRITE_PAIR_BODY(1) KIV_PARM_WRITE_PAIR_BODY(2) KIV_PARM_WRITE_PAIR_BODY(3)
KIV_PARM_WRITE_PAIR_BODY(4) KIV_PARM_WRITE_PAIR_BODY(5) KIV_PARM_WRITE_PAIR_BODY(6)
KIV_PARM_WRITE_PAIR_BODY(7) KIV_PARM_WRITE_PAIR_BODY(8) KIV_PARM_WRITE_PAIR_BODY(9)
KIV_PARM_WRITE_PAIR_BODY(10) KIV_PARM_WRITE_PAIR_BODY(11) KIV_PARM_WRITE_PAIR_BODY(12)
KIV_PARM_WRITE_PAIR_BODY(13) KIV_PARM_WRITE_PAIR_BODY(14) KIV_PARM_WRITE_PAIR_BODY(15)
KIV_PARM_WRITE_PAIR_BODY(16) KIV_PARM_WRITE_PAIR_BODY(17) KIV_PARM_WRITE_PAIR_BODY(18)
KIV_PARM_WRITE_PAIR_BODY(19) KIV_PARM_WRITE_PAIR_BODY(20) KIV_PARM_WRITE_PAIR_BODY(21)
KIV_PARM_WRITE_PAIR_BODY(22) KIV_PARM_WRITE_PAIR_BODY(23) KIV_PARM_WRITE_PAIR_BODY(24)
KIV_PARM_WRITE_PAIR_BODY(25) KIV_PARM_WRITE_PAIR_BODY(26) KIV_PARM_WRITE_PAIR_BODY(27)
KIV_PARM_WRITE_PAIR_BODY(28) KIV_PARM_WRITE_PAIR_BODY(29) KIV_PARM_WRITE_PAIR_BODY(30)
KIV_PARM_WRITE_PAIR_BODY(31) KIV_PARM_WRITE_PAIR_BODY(32) KIV_PARM_WRITE_PAIR_BODY(33)
KIV_PARM_WRITE_PAIR_BODY(34) KIV_PARM_WRITE_PAIR_BODY(35) KIV_PARM_WRITE_PAIR_BODY(36)
KIV_PARM_WRITE_PAIR_BODY(37) KIV_PARM_WRITE_PAIR_BODY(38) KIV_PARM_WRITE_PAIR_BODY(39)
KIV_PARM_WRITE_PAIR_BODY(40) KIV_PARM_WRITE_PAIR_BODY(41) KIV_PARM_WRITE_PAIR_BODY(42)
KIV_PARM_WRITE_PAIR_BODY(43) KIV_PARM_WRITE_PAIR_BODY(44) KIV_PARM_WRITE_PAIR_BODY(45)
KIV_PARM_WRITE_PAIR_BODY(46) KIV_PARM_WRITE_PAIR_BODY(47) KIV_PARM_WRITE_PAIR_BODY(48)
KIV_PARM_WRITE_PAIR_BODY(49) KIV_PARM_WRITE_PAIR_BODY(50) KIV_PARM_WRITE_PAIR_BODY(51)
KIV_PARM_WRITE_PAIR_BODY(52) KIV_PARM_WRITE_PAIR_BODY(53) KIV_PARM_WRITE_PAIR_BODY(54)
KIV_PARM_WRITE_PAIR_BODY(55) KIV_PARM_WRITE_PAIR_BODY(56) KIV_PARM_WRITE_PAIR_BODY(57)
KIV_PARM_WRITE_PAIR_BODY(58) KIV_PARM_WRITE_PAIR_BODY(59) KIV_PARM_WRITE_PAIR_BODY(60)
KIV_PARM_WRITE_PAIR_BODY(61) KIV_PARM_WRITE_PAIR_BODY(62) KIV_PARM_WRITE_PAIR_BODY(63)
KIV_PARM_WRITE_PAIR_BODY(64) KIV_PARM_WRITE_PAIR_BODY(65) KIV_PARM_WRITE_PAIR_BODY(67)
#undef KIV_PARM_WRITE_PAIR_BODY

DeviceResult CParameter::BuildWriteRequest66() { return kNotSupported; }
// Slot 66 refuses on both sides.
DeviceResult CParameter::ParseWriteReply66() { return kNotSupported; }

// Only sets the flag; GetStatus reports it as PARM_CHANGED and clears it on request.
void CParameter::NotifyChanged() { m_changed = true; }

DeviceResult CParameter::FormatValueText(std::string& out) {
  // The root formats every value as the unknown-value text.
  out = kUnknownValueText;
  return kDone;
}

DeviceResult CParameter::ParseValueText(const std::string&) { return kDone; }

// The root validators refuse every value, so set calls on the root answer kValueRefused.
bool CParameter::IsValidCommand(int32_t) { return false; }
bool CParameter::IsValidFlags(const ParmFlags&) { return false; }
bool CParameter::IsValidChoice(int16_t) { return false; }
bool CParameter::IsValidNumber(double&) { return false; }
bool CParameter::IsValidText(std::string&) { return false; }

DeviceResult CParameter::DecodeFromUpload() { return kDone; }
DeviceResult CParameter::Recalc() { return kDone; }

// ---- Equality --------------------------------------------------------------------------------

bool CParameter::IsEqual(const CParameter& other) const {
  // Text, choice and flags must match exactly before the numbers are compared.
  if (m_valueText != other.m_valueText) return false;
  if (m_choice != other.m_choice) return false;
  if (m_flags != other.m_flags) return false;
  const double mine = m_number;
  const double theirs = other.m_number;
  // A missing number on either side does not make two parameters differ.
  if (IsNoNumber(theirs) || IsNoNumber(mine)) return true;
  // A zero on only one side gives a relative difference of 1, so the two differ.
  if (mine == 0.0 && theirs == 0.0) return true;
  // Values compare to the precision the device keeps: 2^-12 relative.
  constexpr double kTolerance = 1.0 / 4096.0;
  const double scale = theirs != 0.0 ? std::fabs(theirs) : std::fabs(mine);
  // Mine 1000 and theirs 1000.2 give 0.2 / 1000.2 ≈ 0.0002, which is within 1/4096 ≈ 0.000244, so
  // they are equal. Theirs 1000.3 gives ≈ 0.0003, so they differ.
  return std::fabs(theirs - mine) / scale <= kTolerance;
}
