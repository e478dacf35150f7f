#include "core/dev_obj.h"

#include <algorithm>

#include "core/comm_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/parameter.h"
#include "core/stringx.h"
#include "platform/clock.h"

using namespace parm_result;

KIV_IMPLEMENT_DYNAMIC(CDevObj, CObject, 1)

namespace {

CCommObj* g_applicationLink = nullptr;

// Quiet times of the poll gate (milliseconds since box bytes last arrived).
constexpr uint32_t kLongPostDownloadMs = 15000;
constexpr uint32_t kShortPostDownloadMs = 5000;
constexpr uint32_t kAnalogQuietMs = 2200;
constexpr uint32_t kAnalogQuietAskedMs = 5200;
constexpr uint32_t kDigitalQuietMs = 3000;
constexpr uint32_t kDigitalQuietExtraMs = 5000;
constexpr uint32_t kExtra2000Ms = 2000;
constexpr uint32_t kExtra10000Ms = 10000;
// The no-answer bound lies beyond every quiet time the gate keeps.
static_assert(CDevObj::kNoAnswerMs >= kLongPostDownloadMs);

constexpr int kPollsPerRound = 4;
// Three rounds of a parameter's four step phases (CParameter::Step).
constexpr int kOfflineCompletionPolls = 3 * 4;

constexpr unsigned kHardwareChangeLine = 31098;  // "%1: %2 in the document, %3 in the transmitter"
// What to do about a document refused for another sensor or range limit (54, 55).
constexpr unsigned kMismatchWayOn = 31123;

// The text with "%1", "%2", ... replaced by the inserts in one pass (an insert holding
// "%2" stays as it is).
std::string FillIn(const std::string& text, const std::vector<std::string>& inserts) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '1') : inserts.size();
    if (text[i] == '%' && n < inserts.size()) {
      out += inserts[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Shows the wait cursor for the length of a wait, whichever way the wait ends.
class WaitCursor {
 public:
  WaitCursor() { Host().BeginWaitCursor(); }
  ~WaitCursor() { Host().EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CDevObj::CDevObj(CStatusSink* sink, CCommObj* link) : m_link(link), m_statusSink(sink) {}

CDevObj::~CDevObj() {
  FreeAll();
  if (m_link != nullptr) m_link->DetachDevice();
}

void CDevObj::SetApplicationLink(CCommObj* link) { g_applicationLink = link; }
CCommObj* CDevObj::ApplicationLink() { return g_applicationLink; }

void CDevObj::FreeAll() {
  for (CDevObjOperation* operation : m_pending) delete operation;
  m_pending.clear();
  for (CParameter* parameter : m_parameters) delete parameter;
  m_parameters.clear();
  m_table.fill(nullptr);
}

void CDevObj::AddParameter(CParameter* parameter, bool atHead) {
  if (parameter == nullptr) return;
  if (atHead) {
    m_parameters.push_front(parameter);
  } else {
    m_parameters.push_back(parameter);
  }
  const uint16_t id = parameter->GetId();
  if (id < parm_id::kTableSize && m_table[id] == nullptr) m_table[id] = parameter;
}

short CDevObj::AttachLink(bool keep) {
  if (m_link == nullptr) return 1;
  m_heldImage.Clear();
  if (keep && m_link->IsDatabaseLoaded()) m_heldImage = m_link->Database();
  return m_link->AttachDevice(keep);
}

void CDevObj::RenewHeldImage() {
  if (m_link == nullptr || !m_link->IsDatabaseLoaded()) return;
  const DatabaseImage& image = m_link->Database();
  for (unsigned n = 0; n < DatabaseImage::kSize; ++n) {
    if (image.IsPresent(n)) m_heldImage.SetByte(n, *image.Byte(n));
  }
}

bool CDevObj::HeldBits(unsigned n, uint8_t mask, uint8_t& out) const {
  if (!m_heldImage.IsPresent(n)) return false;
  out = static_cast<uint8_t>(*m_heldImage.Byte(n) & mask);
  return true;
}

CParameter* CDevObj::GetParameter(uint16_t id) const {
  if (id >= parm_id::kTableSize) return nullptr;
  return m_table[id];
}

int CDevObj::GetParameterName(uint16_t id, std::string& name) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  name = parameter->GetName();
  return 0;
}

// ---------------------------------------------------------------------------------------
// Starting operations

DeviceResult CDevObj::StartOperation(int16_t kind, uint16_t id, uint16_t modeWord,
                                     uint16_t callerTag,
                                     const std::function<DeviceResult(CParameter&, uint16_t)>& call) {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  auto* record = new CDevObjOperation(kind, id, callerTag, modeWord, parameter);
  m_pending.push_front(record);
  if (kind == CDevObjOperation::kWrite) parameter->ClearSentWriteRequest();
  DeviceResult answer = 0;
  try {
    answer = call(*parameter, static_cast<uint16_t>(modeWord & 0xFF));
  } catch (...) {
    // A call that throws started nothing: its record must not be reported as a success.
    m_pending.remove(record);
    delete record;
    throw;
  }
  record->result = static_cast<int16_t>(answer);
  if (answer == kDone || answer == kStarted) return 0;

  m_pending.remove(record);
  DeviceResult result = 0;
  if (answer == 1) {
    result = kParameterNotReady;
  } else if (answer == 2) {
    result = kParameterBusy;
  } else {
    result = ReportOperation(*record, static_cast<uint16_t>(answer | op_status::kChanged));
  }
  delete record;
  return result;
}

// ---------------------------------------------------------------------------------------
// Poll

uint32_t CDevObj::QuietLimit(short modemMode, bool quietAsked, bool extra2000, bool extra10000) {
  uint32_t limit = 0;
  if (modemMode == MODEM_MODE_ANALOG) {
    limit = quietAsked ? kAnalogQuietAskedMs : kAnalogQuietMs;
    if (extra2000) limit += kExtra2000Ms;
  } else {
    if (!quietAsked) return 0;
    limit = extra2000 ? kDigitalQuietExtraMs : kDigitalQuietMs;
  }
  if (extra10000) limit += kExtra10000Ms;
  return limit;
}

CCommObj* CDevObj::GateLink() const {
  return g_applicationLink != nullptr ? g_applicationLink : m_link;
}

DeviceResult CDevObj::CheckGate() {
  CCommObj* link = GateLink();
  if (link == nullptr || link->IsDirectConnected()) return 0;
  const uint32_t elapsed = TicksSince(link->lastReceiveTick, TickCount());

  if (link->longPostDownloadWait) {
    if (elapsed < kLongPostDownloadMs) return kWait;
    link->longPostDownloadWait = false;
    return 0;
  }
  if (link->shortPostDownloadWait) {
    if (elapsed < kShortPostDownloadMs) return kWait;
    link->shortPostDownloadWait = false;
    return 0;
  }
  if (!link->boxChecksEnabled && !link->downloadActive) return 0;

  const uint32_t limit =
      QuietLimit(link->GetModemMode(), link->quietAsked, link->extra2000, link->extra10000);
  if (limit == 0) return 0;
  if (elapsed < limit) return kWait;
  link->quietAsked = false;
  link->extra2000 = false;
  link->extra10000 = false;
  return 0;
}

DeviceResult CDevObj::Poll() {
  if (CheckGate() == kWait) {
    // A quiet time the device asked for: nothing is due from it before it has passed, from
    // this object or any other on the link.
    if (CCommObj* link = GateLink()) link->NoteDeliberateWait();
    m_quietSince = 0;
    return kWait;
  }
  EndUnansweredOperations();
  return PollPastGate();
}

void CDevObj::EndUnansweredOperations() {
  if (m_link == nullptr) return;
  auto running = [](CParameter& parameter) {
    return parameter.GetReadState(0) == PARM_OP_RUNNING || parameter.GetWriteState(0) == PARM_OP_RUNNING;
  };
  Activity now;
  for (CParameter* parameter : m_parameters) {
    if (!running(*parameter)) continue;
    now.steps.emplace_back(parameter, parameter->StepNumber());
    // An operation that waits as long as its own rules ask holds the link meanwhile; what
    // waits for the link behind it, here or in another object, waits for it, not for an
    // answer.
    if (parameter->WaitsDeliberately()) m_link->NoteDeliberateWait();
  }
  if (now.steps.empty()) {
    m_quietSince = 0;
    return;
  }
  now.traffic = m_link->TrafficCount();
  now.transaction = m_link->TransactionState();
  now.received = m_link->lastReceiveTick;
  now.sequenceStep = m_link->SequenceStep();
  const uint32_t tick = TickCount();
  if (m_quietSince == 0 || m_link->RequestsHeld() || !(now == m_activity)) {
    m_activity = std::move(now);
    m_quietSince = tick;
    return;
  }
  if (TicksSince(m_quietSince, tick) <= kNoAnswerMs) return;
  // Whatever the operations wait for (a reply, a free link, a step of the sequence) has not
  // come for longer than any quiet time a device asks for: the transmitter does not answer.
  m_quietSince = 0;
  for (CParameter* parameter : m_parameters) {
    if (running(*parameter)) parameter->EndUnanswered();
  }
  m_link->ReleaseUnanswered();
}

DeviceResult CDevObj::PollPastGate() {
  FlushCompletedWrites();
  FlushCompletedReads();
  StepParameters();
  return 0;
}

bool CDevObj::CompleteOfflineOperations() {
  if (m_link == nullptr) {
    // A write reaches its parameter's write phase within one round of the step phases and
    // is reported by the flush of the next poll; the cards' reads that its notice starts are
    // reported by the poll after that.
    for (int i = 0; i < kOfflineCompletionPolls && !m_pending.empty(); ++i) PollPastGate();
  }
  return m_pending.empty();
}

DeviceResult CDevObj::StepParameters() {
  for (CParameter* parameter : m_parameters) parameter->Step();
  return 0;
}

DeviceResult CDevObj::FlushCompletedWrites() {
  return FlushCompleted(CDevObjOperation::kWrite, m_writeFlushGuard);
}

DeviceResult CDevObj::FlushCompletedReads() {
  return FlushCompleted(CDevObjOperation::kRead, m_readFlushGuard);
}

DeviceResult CDevObj::FlushCompleted(int16_t kind, bool& guard) {
  if (guard) return 0;
  guard = true;
  bool settled = false;
  auto it = m_pending.begin();
  while (it != m_pending.end()) {
    CDevObjOperation* record = *it;
    if (record->kind != kind) {
      ++it;
      continue;
    }
    uint16_t status = 0;
    if (record->result == kStarted) {
      const ParmOpState state = kind == CDevObjOperation::kWrite
                                    ? record->parameter->GetWriteState(1)
                                    : record->parameter->GetReadState(1);
      // The newest running operation holds back every older one of its kind.
      if (state == PARM_OP_RUNNING) break;
      status = state;
    }
    if (kind == CDevObjOperation::kWrite && !settled) {
      // What a write changed may make other values available or not (a sensor type shows
      // or hides the dummies); each parameter would see to that at its own step of the next
      // polls, after this notice. Whoever hears of the write (a card reading its values
      // again) sees them as they now are.
      for (CParameter* parameter : m_parameters) parameter->Recalc();
      settled = true;
    }
    BuildOperationStatus(*record, status);
    status = ReportOperation(*record, status);
    m_operationFinished = true;
    m_lastStatus = status;
    if (m_statusSink != nullptr) m_statusSink->Notify(record->id, status, record->callerTag);
    // The sink may have pumped messages and so added records (at the head) or flushed the
    // other kind; neither touches this record, so the iterator is still good here.
    it = m_pending.erase(it);
    delete record;
  }
  guard = false;
  return 0;
}

DeviceResult CDevObj::BuildOperationStatus(const CDevObjOperation& operation, uint16_t& status) {
  const bool write = operation.kind == CDevObjOperation::kWrite;
  const bool keepChanged = write || (operation.modeWord & CDevObjOperation::kKeepChanged) != 0;
  const uint16_t parameterStatus = operation.parameter->GetStatus(keepChanged ? 0 : 1);
  if (write) status |= op_status::kWrite;
  if (parameterStatus & PARM_CHANGED) status |= op_status::kChanged;
  if (parameterStatus & PARM_UNKNOWN) status |= op_status::kUnknown;
  if (parameterStatus & PARM_UNAVAILABLE) status |= op_status::kUnavailable;
  if (parameterStatus & PARM_UNREAD) status |= op_status::kUnread;

  if (m_link == nullptr) return kNoSuchParameter;
  UpdateModified(operation, status);

  CParameter* gross = GetParameter(parm_id::kGrossStatus);
  if (gross == nullptr) return kNoSuchParameter;
  if (gross->GetStatus(0) & (PARM_UNAVAILABLE | PARM_UNKNOWN | PARM_UNREAD)) return 0;
  ParmFlags flags{};
  if (gross->GetFlags(flags, 0) != kDone) return kNoSuchParameter;
  if (flags[0]) status |= op_status::kNonCritical;
  if (flags[1]) status |= op_status::kCritical;
  if (flags[2]) status |= op_status::kInvalidDatabase;
  if (flags[3]) status |= op_status::kCritical;
  return 0;
}

DeviceResult CDevObj::UpdateModified(const CDevObjOperation& operation, uint16_t status) {
  if (operation.kind != CDevObjOperation::kWrite || (status & op_status::kResultMask) != 0 ||
      operation.id == parm_id::kUpload) {
    return 0;
  }
  m_modified = operation.id != parm_id::kWriteNonVolatile;
  return 0;
}

uint16_t CDevObj::ReportOperation(const CDevObjOperation& operation, uint16_t status) {
  if (m_link == nullptr || !Host().HasApplication()) return status;
  JournalOperation entry;
  entry.kind = operation.kind;
  entry.parameterId = operation.id;
  entry.callerTag = operation.callerTag;
  entry.modeWord = operation.modeWord;
  entry.parameter = operation.parameter;
  entry.status = status;
  Host().JournalOperation(entry);
  return status;
}

// ---------------------------------------------------------------------------------------
// Activity and progress

int CDevObj::GetActivity() const {
  if (m_link == nullptr) return 0;
  for (const CDevObjOperation* record : m_pending) {
    if (record->kind == CDevObjOperation::kWrite) {
      if (record->modeWord != 1) return record->id == parm_id::kUpload ? 1 : 2;
    } else if (record->modeWord == 0 || record->modeWord == 2) {
      return 1;
    }
  }
  return 0;
}

bool CDevObj::SentWriteRequest(uint16_t id) const {
  const CParameter* parameter = GetParameter(id);
  return parameter != nullptr && parameter->SentWriteRequest();
}

std::string CDevObj::BoxNotFollowingMode(uint16_t id) const {
  CParameter* write = GetParameter(id);
  if (write == nullptr || !write->BoxDidNotFollow()) return {};
  std::string mode;
  if (CParameter* communication = GetParameter(parm_id::kCommunicationMode)) communication->GetValueText(mode, 0);
  return mode;
}

std::string CDevObj::DescribeBoxNotFollowing(uint16_t id) const {
  constexpr unsigned kBoxNotFollowingText = 31302;
  const std::string mode = BoxNotFollowingMode(id);
  return mode.empty() ? std::string() : FormatText(Host().LoadString(kBoxNotFollowingText), mode);
}

bool CDevObj::OnlyReadBackSent(uint16_t id) const {
  const auto* write = dynamic_cast<const CReadBackFirst*>(GetParameter(id));
  return write != nullptr && write->OnlyReadBackSent();
}

std::string CDevObj::JoinNames(const std::vector<std::string>& names) {
  std::string text;
  std::vector<std::string> given;
  for (const std::string& name : names) {
    if (std::find(given.begin(), given.end(), name) != given.end()) continue;
    given.push_back(name);
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

bool CDevObj::GetProgress(unsigned& expectedSeconds, unsigned& elapsedSeconds) const {
  unsigned expectedSum = 0;
  unsigned elapsedSum = 0;
  bool any = false;
  for (const CDevObjOperation* record : m_pending) {
    unsigned expected = 0;
    unsigned elapsed = 0;
    if (record->parameter != nullptr && record->parameter->GetProgress(expected, elapsed)) {
      expectedSum += expected;
      elapsedSum += elapsed;
      any = true;
    }
  }
  expectedSeconds = expectedSum;
  elapsedSeconds = elapsedSum;
  return any;
}

// ---------------------------------------------------------------------------------------
// Waiting for a parameter

void CDevObj::PollRound() {
  for (int i = 0; i < kPollsPerRound; ++i) Poll();
  if (CCommObj* link = GateLink()) link->ServiceLink();
}

void CDevObj::WaitForParameter(uint16_t id) {
  WaitCursor cursor;
  m_operationFinished = false;
  int budget = kWaitPasses;
  auto spendPass = [&] {
    if (--budget <= 0) throw CParmException(this, this, id);
  };

  PollRound();
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) throw CParmException(this, this, id);

  while (parameter->GetWriteState(0) == PARM_OP_RUNNING ||
         parameter->GetReadState(0) == PARM_OP_RUNNING) {
    Host().PumpMessages();
    SleepMs(kWaitPassMs);
    spendPass();
    PollRound();
    parameter = GetParameter(id);
    if (parameter == nullptr) throw CParmException(this, this, id);
  }
  while (!m_operationFinished) {
    PollRound();
    Host().PumpMessages();
    SleepMs(kWaitPassMs);
    spendPass();
  }
  if ((m_lastStatus & op_status::kResultMask) != 0) throw CParmException(this, this, id);
}

// ---- What the transmitter is left holding -----------------------------------------------

std::vector<uint16_t> CDevObj::ReleasesOfHeld(HeldMode mode) const {
  std::vector<uint16_t> ids;
  if (m_link == nullptr) return ids;
  auto add = [&](uint16_t id) {
    if (GetParameter(id) != nullptr) ids.push_back(id);
  };
  switch (mode) {
    case HeldMode::kOutput:
    case HeldMode::kInput: {
      const uint16_t first = mode == HeldMode::kOutput ? parm_id::kClearOutput : parm_id::kClearInput;
      for (int pv = 1; pv <= 4; ++pv) {
        if (m_link->IsHeld(mode, pv)) add(static_cast<uint16_t>(first + pv - 1));
      }
      break;
    }
    case HeldMode::kDigitalOutput:
      if (m_link->IsHeld(mode, 0)) add(parm_id::kClearDigitalOutputMode);
      break;
    case HeldMode::kExcitationCheck:
    case HeldMode::kExcitationCorrect: {
      const ExcitationMode excitation =
          mode == HeldMode::kExcitationCheck ? ExcitationMode::kCheck : ExcitationMode::kCorrect;
      if (m_link->IsHeld(mode, 0)) add(parm_id::ClearOfExcitation(excitation));
      break;
    }
    case HeldMode::kExcitationEither:
      if (!m_link->IsHeld(mode, 0)) break;
      for (const ExcitationMode excitation : kExcitationModes) {
        if (m_link->ExcitationOf(excitation) == PvStore::Excitation::kPerhaps) {
          add(parm_id::ClearOfExcitation(excitation));
        }
      }
      break;
  }
  return ids;
}

// ---- Process variables and model services ----------------------------------------------

short CDevObj::GetPvCount() { return 0; }
short CDevObj::GetFlaggedPvCount() { return 0; }
void CDevObj::GetPvKinds(uint16_t[4]) {}
void CDevObj::GetPvFlags(uint32_t[4]) {}

int CDevObj::IsComparable(CDevObj& other) {
  return CheckSameDevice(other) == kNoSuchParameter ? kNoSuchParameter : 0;
}

CDevObj* CDevObj::CopyFrom(const CDevObj& other) {
  CopyValuesFrom(other);
  return this;
}

CDevObj* CDevObj::CopyFromDevice(const CDevObj& other) {
  CopyValuesFrom(other);
  return this;
}

std::vector<CDevObj::HardwareValue> CDevObj::GetHardwareValues() const { return {}; }
std::vector<uint16_t> CDevObj::GetExportedUnlisted() const { return {}; }

namespace {

// The value as a card shows it, with its units; "?????" (without units) when it is not known.
std::string ShownValue(CParameter& parameter) {
  std::string text;
  std::string units;
  if (parameter.GetStatusRaw() != PARM_VALID || parameter.GetValueText(text, 0) != 0 || text.empty()) {
    return std::string(kUnknownValueText);
  }
  if (parameter.GetUnitsText(units) == 0 && !units.empty()) text += " " + units;
  return text;
}

}  // namespace

bool CDevObj::CanBeSent(CParameter& parameter) {
  switch (parameter.GetKind()) {
    case PARM_NUMERIC: {
      double number = 0.0;
      return parameter.GetNumberEx(number, 3) == kDone;
    }
    case PARM_TEXT: {
      std::string text;
      return parameter.GetValueTextEx(text, 3) == kDone;
    }
    default: {
      int16_t choice = 0;
      return parameter.GetChoiceEx(choice, 3) == kDone;
    }
  }
}

std::string CDevObj::ValueName(uint16_t id) const {
  for (const HardwareValue& value : GetHardwareValues()) {
    if (value.id == id && value.nameString != 0) return Host().LoadString(value.nameString);
  }
  std::string name;
  GetParameterName(id, name);
  return name;
}

std::string CDevObj::JoinValueNames(const std::vector<uint16_t>& ids) const {
  std::vector<std::string> names;
  for (uint16_t id : ids) {
    std::string name = ValueName(id);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return JoinNames(names);
}

std::string CDevObj::DescribeHardwareChanges(CDevObj& device) const {
  std::string lines;
  for (const HardwareValue& value : GetHardwareValues()) {
    CParameter* here = GetParameter(value.id);
    CParameter* there = device.GetParameter(value.id);
    if (here == nullptr || there == nullptr) continue;
    // A value the document does not know, or whose request is left out for another value
    // it cannot read, is not sent and leaves the device's alone.
    if (here->GetStatusRaw() != PARM_VALID) continue;
    bool sent = true;
    for (uint16_t carried : value.request) {
      CParameter* parameter = GetParameter(carried);
      sent = sent && parameter != nullptr && CanBeSent(*parameter);
    }
    if (!sent) continue;
    // A transmitter that does not report the value (not available, not read) is not asked
    // about, unless it holds the value without showing it: that is overwritten all the same,
    // so it is asked about when the document's differs. One that reports a value this
    // program cannot name ("?????") would still have it overwritten, so that is asked about.
    const int reported = there->GetStatusRaw() & ~PARM_CHANGED;
    std::string thereText;
    if (reported == PARM_VALID || reported == PARM_UNKNOWN) {
      if (reported == PARM_VALID && IsSameSetting(*here, *there)) continue;
      thereText = ShownValue(*there);
    } else if (value.heldText == nullptr || !value.heldText(*there, thereText) || thereText == ShownValue(*here)) {
      continue;
    }
    if (!lines.empty()) lines += "\n";
    lines += FillIn(Host().LoadString(kHardwareChangeLine), {ValueName(value.id), ShownValue(*here), thereText});
  }
  return lines;
}

std::string CDevObj::DescribeDeviceMismatch(CDevObj& device) {
  uint16_t differing = parm_id::kNone;
  const int check = CheckSameDevice(device, differing);
  CParameter* here = GetParameter(differing);
  CParameter* there = device.GetParameter(differing);
  if ((check != 54 && check != 55) || here == nullptr || there == nullptr) return {};
  std::string name;
  GetParameterName(differing, name);
  return FillIn(Host().LoadString(kHardwareChangeLine), {name, ShownValue(*here), ShownValue(*there)}) + "\n\n" +
         Host().LoadString(kMismatchWayOn);
}
