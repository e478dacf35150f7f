// Flow algorithm and failsafe group: device codes, the shared block write with deferral,
// the algorithm change's database re-read and the subtype's Kuser factor write.

#include "catalogue/flow_algorithm_parameters.h"

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {

using F = FlowField;
// id, name, text base, first, last, unknown, pending, write steps, image byte, field, bit,
// required
constexpr FlowMemberLayout kAlgorithm{103, 36005, 34000, 0, 6, 7, 0, 7, 256, F::kAlgorithm, 0, true};
constexpr FlowMemberLayout kSubtypeLayout{104, 57114, 34751, 0, 1, 2, 1, 6, 256, F::kSubtype, 0, true};
constexpr FlowMemberLayout kCompensation{105, 57135, 34032, 0, 3, 4, 0, 2, 258, F::kCompensation, 0, false};
constexpr FlowMemberLayout kDiffPressure{106, 57116, 34048, 0, 1, 2, 0, 2, 258, F::kFailsafeBit, 0x40, false};
constexpr FlowMemberLayout kAbsPressure{107, 57118, 34048, 0, 1, 2, 0, 2, 258, F::kFailsafeBit, 0x10, true};
constexpr FlowMemberLayout kProcessTemp{108, 57119, 34048, 0, 1, 2, 0, 2, 258, F::kFailsafeBit, 0x20, true};
constexpr FlowMemberLayout kReynolds{109, 57117, 34048, 0, 1, 2, 0, 2, 258, F::kFailsafeBit, 0x80, false};

constexpr const FlowMemberLayout* kMembers[] = {&kAlgorithm,    &kSubtypeLayout, &kCompensation,
                                              &kDiffPressure, &kAbsPressure, &kProcessTemp,
                                              &kReynolds};
constexpr uint16_t kFirstMember = group_id::kAlgorithmType;
constexpr uint16_t kLastMember = group_id::kReynoldsFailsafe;

// Algorithm choice -> device code, and device code -> choice (7: unknown).
constexpr uint8_t kAlgorithmCodes[] = {0, 1, 2, 3, 4, 6, 7};
constexpr int16_t kAlgorithmChoices[16] = {0, 1, 2, 3, 4, 7, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7};

// Parameters a new algorithm makes the program re-read from the image.
bool IsAlgorithmDependent(uint16_t id) {
  switch (id) {
    case 4: case 8: case 12: case 29: case 33: case 46: case 135: case 605:
      return true;
    default:
      return (id >= 110 && id <= 113) || (id >= 443 && id <= 447) || (id >= 449 && id <= 468);
  }
}

constexpr uint16_t kAlgorithmFanOut[] = {4,   8,   12,  29,  33,  104, 105, 110, 111, 112,
                                         605, 135, 443, 456, 457, 458, 459, 460, 463, 464};

std::vector<int16_t> Range(int16_t first, int16_t last) {
  std::vector<int16_t> values;
  for (int16_t v = first; v <= last; ++v) values.push_back(v);
  return values;
}

bool Contains(const std::vector<int16_t>& values, int16_t value) {
  for (int16_t v : values) {
    if (v == value) return true;
  }
  return false;
}

}  // namespace

CParmFlowMember::CParmFlowMember(const FlowMemberLayout& desc)
    : CParmChoiceGroup(desc.id, desc.nameString, desc.textBase, {}, desc.pending), m_layout(desc) {
  m_choiceValues = Range(desc.firstValue, desc.lastValue);
  m_writeStepCount = desc.writeSteps;
}

bool CParmFlowMember::ReadChoice(uint16_t id, int16_t& out) const {
  CParameter* other = FindParameter(id);
  return other != nullptr && other->GetChoiceEx(out, 1) == kDone;
}

DeviceResult CParmFlowMember::DecodeChoice(uint8_t byte, int16_t& out) {
  switch (m_layout.field) {
    case FlowField::kAlgorithm: out = kAlgorithmChoices[byte & 0x0F]; break;
    case FlowField::kSubtype: out = (byte >> 4) == 1 ? 1 : 0; break;
    case FlowField::kCompensation: out = (byte & 0x0F) <= 3 ? static_cast<int16_t>(byte & 0x0F) : 4; break;
    case FlowField::kFailsafeBit: out = (byte & m_layout.bit) ? 1 : 0; break;
  }
  return kDone;
}

DeviceResult CParmFlowMember::EncodeChoice(int16_t value, uint8_t* destination) {
  uint8_t code = 0;
  switch (m_layout.field) {
    case FlowField::kAlgorithm: code = value >= 0 && value <= 6 ? kAlgorithmCodes[value] : 0; break;
    case FlowField::kSubtype: code = value == 1 ? 0x10 : 0x00; break;
    case FlowField::kCompensation: code = value >= 0 && value <= 3 ? static_cast<uint8_t>(value) : 0; break;
    case FlowField::kFailsafeBit: code = value == 1 ? m_layout.bit : 0; break;
  }
  *destination = code;
  return kDone;
}

bool CParmFlowMember::DeviceHeldChoice(CParameter& member, const FlowMemberLayout& layout, int16_t& out) const {
  // A member made unavailable keeps the choice it last had, decoded from the upload or
  // committed by a write since: newer than the image, which a write does not change.
  const auto* flowMember = dynamic_cast<const CParmFlowMember*>(&member);
  if (flowMember != nullptr && member.GetStatusRaw() == PARM_UNAVAILABLE && flowMember->m_choice != layout.unknown &&
      flowMember->m_choice >= layout.firstValue && flowMember->m_choice <= layout.lastValue) {
    out = flowMember->m_choice;
    return true;
  }
  // Else the device object's held image of its own transmitter.
  uint8_t byte = 0;
  if (m_owner == nullptr || !m_owner->HeldBits(layout.imageByte, 0xFF, byte)) return false;
  int16_t choice = layout.unknown;
  if (member.DecodeChoice(byte, choice) != kDone || choice == layout.unknown) return false;
  out = choice;
  return true;
}

bool CParmFlowMember::HeldCode(uint8_t& code) const {
  uint8_t mask = m_layout.bit;
  switch (m_layout.field) {
    case FlowField::kAlgorithm: mask = 0x0F; break;
    case FlowField::kSubtype: mask = 0xF0; break;
    case FlowField::kCompensation: mask = 0x0F; break;
    case FlowField::kFailsafeBit: break;
  }
  return m_owner != nullptr && m_owner->HeldBits(m_layout.imageByte, mask, code);
}

DeviceResult CParmFlowMember::BuildBlock(uint8_t& a, uint8_t& b) {
  constexpr int kCount = kLastMember - kFirstMember + 1;
  CParameter* members[kCount] = {};
  for (uint16_t id = kFirstMember; id <= kLastMember; ++id) {
    members[id - kFirstMember] = id == m_id ? this : FindParameter(id);
    if (members[id - kFirstMember] == nullptr) return kMissingParameter;
  }
  int16_t choices[kCount] = {};
  // The code of a member that goes out as the transmitter holds it, bits and all.
  uint8_t heldCodes[kCount] = {};
  bool held[kCount] = {};
  for (uint16_t id = kFirstMember; id <= kLastMember; ++id) {
    const int at = id - kFirstMember;
    CParameter* member = members[at];
    if (member == this) {
      choices[at] = m_pendingChoice;
      continue;
    }
    if (member->GetChoiceEx(choices[at], 3) == kDone) continue;
    // A member the program cannot read (the differential-pressure and Reynolds failsafes are
    // never available, the compensation mode not for every algorithm) goes out as the device
    // holds it: a write of one member must not switch the others off. A required member
    // must be one the program can name; any other goes out with the bits the transmitter
    // holds, even a code no choice stands for (a compensation mode of 4 to 15). Where the
    // transmitter's value is not known either, nothing is sent: a guess would change it.
    if (DeviceHeldChoice(*member, *kMembers[at], choices[at])) continue;
    const auto* flowMember = dynamic_cast<const CParmFlowMember*>(member);
    if (kMembers[at]->required || flowMember == nullptr || !flowMember->HeldCode(heldCodes[at])) {
      return kIncompleteData;
    }
    held[at] = true;
  }
  if (m_id == group_id::kAlgorithmType && m_pendingChoice == 3) {
    int16_t elvixType = 0;
    CParameter* type = FindParameter(group_id::kElvixType);
    if (type != nullptr && type->GetChoiceEx(elvixType, 3) == kDone && elvixType == 1) {
      choices[group_id::kSubtype - kFirstMember] = 1;
      held[group_id::kSubtype - kFirstMember] = false;
    }
  }
  a = 0;
  b = 0;
  for (uint16_t id = kFirstMember; id <= kLastMember; ++id) {
    const int at = id - kFirstMember;
    uint8_t code = heldCodes[at];
    if (!held[at]) members[at]->EncodeChoice(choices[at], &code);
    if (id <= group_id::kSubtype) {
      a |= code;
    } else {
      b |= code;
    }
  }
  return kDone;
}

DeviceResult CParmFlowMember::BuildWriteRequest1() {
  uint8_t a = 0;
  uint8_t b = 0;
  if (DeviceResult r = BuildBlock(a, b)) return r;
  FillFrame(m_request, {0x00, 0x05, 0x02, 0xB1, 0x1A, a, b});
  // The higher members being written that have sent nothing went into this block with their
  // pending choices: this block's reply ends their writes.
  for (uint16_t id = static_cast<uint16_t>(m_id + 1); id <= kLastMember; ++id) {
    auto* member = dynamic_cast<CParmFlowMember*>(FindParameter(id));
    if (member != nullptr && member->SendsItsOwnBlock()) {
      member->m_carrier = m_id;
      if (!member->m_deferred) member->Defer();
    }
  }
  return kDone;
}

void CParmFlowMember::FinishHigherMembers(DeviceResult result, bool waitingToo) {
  for (uint16_t id = static_cast<uint16_t>(m_id + 1); id <= kLastMember; ++id) {
    auto* member = dynamic_cast<CParmFlowMember*>(FindParameter(id));
    if (member == nullptr) continue;
    if (member->m_carrier == m_id || (waitingToo && member->m_deferred && member->m_carrier == kNoCarrier)) {
      member->FinishWrite(result);
    }
  }
}

DeviceResult CParmFlowMember::ParseWriteReply1() {
  const DeviceResult result = FinishChoiceReply(2);
  FinishHigherMembers(result, false);
  return result;
}

bool CParmFlowMember::SendsItsOwnBlock() const {
  return m_writeState == PARM_OP_RUNNING && m_carrier == kNoCarrier && (m_step == 1 || m_deferred);
}

void CParmFlowMember::Defer() {
  m_deferred = true;
  if (m_step == 1) m_step = static_cast<uint16_t>(m_step + (m_id == group_id::kSubtype ? 5 : 3));
}

DeviceResult CParmFlowMember::WriteSend() {
  if (m_step == 1) {
    m_deferred = false;
    m_carrier = kNoCarrier;
  }
  if (m_step == 1 && m_id != group_id::kAlgorithmType) {
    for (uint16_t id = kFirstMember; id < m_id; ++id) {
      // Only a lower member that has sent nothing yet will carry this member's pending
      // choice in its block. One whose block is already out was built from this member's
      // old choice: riding on its reply would report a choice written that the device never
      // got. This member then waits for the link and sends its own block.
      auto* lower = dynamic_cast<CParmFlowMember*>(FindParameter(id));
      if (lower != nullptr && lower->SendsItsOwnBlock()) {
        Defer();
        return 1;
      }
    }
  }
  const DeviceResult answer = CParameter::WriteSend();
  // A carrier that failed before its request went out leaves no reply to finish the
  // members that wait for it: they end with the same failure.
  if (answer == kDone && m_writeState != PARM_OP_RUNNING && m_writeState != PARM_OP_DONE) {
    FinishHigherMembers(m_writeState, true);
  }
  return answer;
}

DeviceResult CParmFlowMember::WriteReceive() {
  if (IsDeferred()) return 1;
  const DeviceResult answer = CParameter::WriteReceive();
  // A reply that never came (or could not be taken) is never parsed: the members this
  // block carried end with the same failure.
  if (m_writeState != PARM_OP_RUNNING && m_writeState != PARM_OP_DONE) {
    FinishHigherMembers(m_writeState, false);
  }
  return answer;
}

void CParmFlowMember::FinishWrite(DeviceResult code) {
  if (m_writeState != PARM_OP_RUNNING) return;
  m_deferred = false;
  m_carrier = kNoCarrier;
  CParameter::FinishWrite(code);
}

DeviceResult CParmFlowMember::DecodeFromUpload() {
  return DecodeImageByte(m_layout.imageByte, m_layout.unknown);
}

// ---- Algorithm Type ----------------------------------------------------------------------

CParmAlgorithmType::CParmAlgorithmType() : CParmFlowMember(kAlgorithm) {}

int CParmAlgorithmType::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t elvixType = -1;
  if (!ReadChoice(group_id::kElvixType, elvixType)) elvixType = -1;
  out = Range(0, elvixType == 0 ? 2 : elvixType == 1 ? 4 : 6);
  return static_cast<int>(out.size());
}

bool CParmAlgorithmType::IsValidChoice(int16_t value) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  return Contains(values, value);
}

void CParmAlgorithmType::NotifyChanged() {
  m_changed = true;
  for (uint16_t id : kAlgorithmFanOut) {
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  }
}

void CParmAlgorithmType::MarkDependentsUnread() {
  for (uint16_t id = 0; id < parm_id::kNone; ++id) {
    if (!IsAlgorithmDependent(id)) continue;
    if (CParameter* dependent = FindParameter(id)) dependent->MarkUnread();
  }
}

int CParmAlgorithmType::AreDependentsRead() {
  for (uint16_t id = 0; id < parm_id::kNone; ++id) {
    if (!IsAlgorithmDependent(id)) continue;
    CParameter* dependent = FindParameter(id);
    // The unread bit is tested alone: a pending change flag must not hide an unread value.
    if (dependent != nullptr && (dependent->GetStatus(0) & PARM_UNREAD)) return 0;
  }
  return 1;
}

DeviceResult CParmAlgorithmType::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING || m_step < 3) return CParameter::WriteTick();
  auto end = [this](DeviceResult state) {
    m_writeState = state;
    if (m_link != nullptr) m_link->SetBusy(0);
    return kDone;
  };
  if (m_link == nullptr) return end(kOffline);
  switch (m_step) {
    case 3: {
      m_link->SetBusy(0);
      m_step = 5;
      int16_t unitsMode = 0;
      CParameter* units = FindParameter(group_id::kUnitsMode);
      if (units != nullptr && units->GetChoiceEx(unitsMode, 1) == kDone && unitsMode != 2) {
        const int16_t algorithm = m_choice;
        const int16_t wanted = (algorithm >= 1 && algorithm <= 3) ? 1 : 0;
        if (units->SetChoiceEx(wanted, 2) == kStarted) m_step = 4;
      }
      return 1;
    }
    case 4: {
      CParameter* units = FindParameter(group_id::kUnitsMode);
      if (units != nullptr && units->GetWriteState(1) == PARM_OP_RUNNING) return 1;
      m_step = 5;
      return 1;
    }
    case 5:
      if (m_link->GetState() != LINK_FREE) return 1;
      m_link->SetBusy(1);
      if (m_link->GetSequenceState(false) != SEQUENCE_IDLE) return end(kInvalidOperation);
      m_link->StartSequence(kSequenceModeAlgorithm);
      m_step = 6;
      return 1;
    case 6: {
      const short state = m_link->GetSequenceState(true);
      if (state == SEQUENCE_RUNNING) return 1;
      if (state != SEQUENCE_DONE) return end(kAborted);
      if (m_owner != nullptr) m_owner->RenewHeldImage();
      MarkDependentsUnread();
      m_step = 7;
      return 1;
    }
    case 7:
      if (AreDependentsRead() == 0) return 1;
      return end(PARM_OP_DONE);
    default:
      return end(kNoSuchStep);
  }
}

// ---- Subtype ---------------------------------------------------------------------------------

CParmSubtype::CParmSubtype() : CParmFlowMember(kSubtypeLayout) {}

int CParmSubtype::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t elvixType = -1;
  int16_t algorithm = -1;
  const bool haveType = ReadChoice(group_id::kElvixType, elvixType);
  const bool haveAlgorithm = ReadChoice(group_id::kAlgorithmType, algorithm);
  if (haveType && elvixType == 0) {
    out = {0};
  } else if (haveType && haveAlgorithm && elvixType == 1 && algorithm == 3) {
    out = {1};
  } else {
    out = {0, 1};
  }
  return static_cast<int>(out.size());
}

bool CParmSubtype::IsValidChoice(int16_t value) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  return Contains(values, value);
}

void CParmSubtype::NotifyChanged() {
  m_changed = true;
  auto recalc = [this](uint16_t id) {
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  };
  recalc(group_id::kCompensationMode);
  recalc(group_id::kDesignDensity);
  for (uint16_t id = 443; id <= 468; ++id) recalc(id);
  recalc(621);
  recalc(group_id::kKuserFactor);
}

DeviceResult CParmSubtype::Recalc() {
  int16_t elvixType = 0;
  int16_t algorithm = 0;
  if (ReadChoice(group_id::kElvixType, elvixType) && elvixType == 1 &&
      ReadChoice(group_id::kAlgorithmType, algorithm) && algorithm == 3 && m_choice != 1) {
    SetChoiceEx(1, 1);
  }
  return kDone;
}

void CParmSubtype::FinishWrite(DeviceResult code) {
  const bool carried = m_writeState == PARM_OP_RUNNING && IsDeferred();
  CParmFlowMember::FinishWrite(code);
  if (carried && code == kDone) {
    m_writeState = PARM_OP_RUNNING;
    m_step = 3;
    m_carried = true;
  }
}

DeviceResult CParmSubtype::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING && m_step == 1) m_carried = false;
  if (m_writeState != PARM_OP_RUNNING || m_step < 3 || IsDeferred()) {
    if (IsDeferred() && m_writeState == PARM_OP_RUNNING) return 1;
    return CParameter::WriteTick();
  }
  auto end = [this] {
    m_writeState = PARM_OP_DONE;
    return kDone;
  };
  CParameter* kuser = FindParameter(group_id::kKuserFactor);
  if (m_step == 3) {
    // A carried block's link belongs to the Algorithm Type's write.
    if (m_link != nullptr && !m_carried) m_link->SetBusy(0);
    int16_t unitsMode = 0;
    CParameter* units = FindParameter(group_id::kUnitsMode);
    if (units == nullptr || units->GetChoiceEx(unitsMode, 1) != kDone || m_choice != 1 ||
        unitsMode == 2 || kuser == nullptr) {
      return end();
    }
    double factor = 0.0;
    if (kuser->GetNumberEx(factor, 1) == kDone && factor == 1.0) return end();
    if (kuser->SetNumberEx(1.0, 2) != kStarted) return end();
    m_step = 4;
    return 1;
  }
  if (kuser != nullptr && kuser->GetWriteState(1) == PARM_OP_RUNNING) return 1;
  return end();
}

// ---- Compensation mode and failsafes ------------------------------------------------------

CParmCompensationMode::CParmCompensationMode() : CParmFlowMember(kCompensation) {}

DeviceResult CParmCompensationMode::Recalc() {
  int16_t algorithm = 0;
  int16_t subtype = 0;
  const bool idealGas = ReadChoice(group_id::kAlgorithmType, algorithm) &&
                        (algorithm == 0 || algorithm == 1 || algorithm == 4);
  if (idealGas && ReadChoice(group_id::kSubtype, subtype) && subtype == 0) return MakeAvailable();
  return MakeUnavailable();
}

CParmDiffPressureFailsafe::CParmDiffPressureFailsafe() : CParmFlowMember(kDiffPressure) {}
DeviceResult CParmDiffPressureFailsafe::Recalc() { return MakeUnavailable(); }

CParmAbsPressureFailsafe::CParmAbsPressureFailsafe() : CParmFlowMember(kAbsPressure) {}
CParmProcessTempFailsafe::CParmProcessTempFailsafe() : CParmFlowMember(kProcessTemp) {}

CParmReynoldsFailsafe::CParmReynoldsFailsafe() : CParmFlowMember(kReynolds) {}
DeviceResult CParmReynoldsFailsafe::Recalc() { return MakeUnavailable(); }
