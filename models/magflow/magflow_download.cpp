#include "models/magflow/magflow_download.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "models/magflow/magflow_block_support.h"
#include "models/magflow/magflow_detector_parameters.h"
#include "models/magflow/magflow_units_parameters.h"

using namespace parm_result;
namespace id = magflow_id;
using Pair = CFenwaParmDownload::Pair;

namespace {

constexpr DeviceResult kSkip = CFenwaParmDownload::kSkipPair;
constexpr DeviceResult kReadBackFailed = kDataInaccessible;  // 112

constexpr uint16_t kScratchPad = 34;
constexpr uint16_t kDamping = 13;
constexpr uint16_t kLrvPv2 = 2, kSpanPv2 = 6, kUrvPv2 = 10, kDampingPv2 = 14, kEngUnitsPv2 = 52;

// The pairs of the Fenwa, Garrox and Holvin chains in order. The read-backs come first: which
// pairs go out depends on them, and every pair that will go out is built before the first of
// them changes the meter (CFenwaParmDownload::FirstWritePair).
constexpr Pair kFenwaPairs[] = {
    Pair::kReadFunctions, Pair::kReadDetector, Pair::kReadContacts, Pair::kTag, Pair::kRange, Pair::kDamping,
    Pair::kScratch0, Pair::kScratch1, Pair::kScratch2, Pair::kScratch3, Pair::kNone, Pair::kFunctions, Pair::kDetector, Pair::kSpans,
    Pair::kUnits, Pair::kSpecificGravity, Pair::kFailsafe, Pair::kDisplay, Pair::kPulse, Pair::kPreset,
    Pair::kModeBlock, Pair::kStore, Pair::kEnd};
constexpr Pair kGarroxPairs[] = {
    Pair::kReadFunctions, Pair::kReadModes, Pair::kReadDetector, Pair::kReadContacts, Pair::kTag, Pair::kRange,
    Pair::kDamping, Pair::kScratch0, Pair::kScratch1, Pair::kScratch2, Pair::kScratch3, Pair::kFunctions, Pair::kDetector, Pair::kSpans,
    Pair::kUnits, Pair::kSpecificGravity, Pair::kFailsafe, Pair::kDisplay, Pair::kPulse, Pair::kPreset,
    Pair::kRestart, Pair::kAlarms, Pair::kShortPreset, Pair::kPulseWidth, Pair::kAnalogOutput,
    Pair::kUserCoefficient, Pair::kModeBlock, Pair::kStore, Pair::kEnd};
constexpr Pair kHolvinPairs[] = {
    Pair::kReadFunctions, Pair::kReadModes, Pair::kReadPv2, Pair::kReadDetector, Pair::kReadContacts, Pair::kTag,
    Pair::kRange, Pair::kDamping, Pair::kScratch0, Pair::kScratch1, Pair::kScratch2, Pair::kScratch3, Pair::kFunctions, Pair::kDetector,
    Pair::kSpans, Pair::kUnits, Pair::kNone, Pair::kFailsafe, Pair::kDisplay, Pair::kPulse, Pair::kPreset,
    Pair::kRestart, Pair::kAlarms, Pair::kShortPreset, Pair::kPulseWidth, Pair::kAnalogOutput,
    Pair::kUserCoefficient, Pair::kNone, Pair::kNone, Pair::kNone, Pair::kNone, Pair::kNone,
    Pair::kRangePv2, Pair::kNone, Pair::kNone, Pair::kDampingPv2, Pair::kNone, Pair::kNone,
    Pair::kUnitsPv2, Pair::kNone, Pair::kNone, Pair::kModeBlock, Pair::kStore, Pair::kEnd};

// A choice that goes out as the meter holds it when the document does not set it: the bits
// `mask` of image byte `imageByte`, as the download's device object holds them of the meter
// being written (the upload that checked the device, or the download's own read of the
// block).
struct Kept {
  uint16_t id;
  unsigned short imageByte;
  uint8_t mask;
};

// The values a pair keeps as the meter holds them: the dummies in the detector block, the
// contact types in the contact and failsafe block (Contact Type 2 only beside a second
// contact, on the Garrox and Holvin meters).
std::vector<Kept> KeptValues(Pair pair, bool withContact2) {
  if (pair == Pair::kDetector) {
    return {{id::kNumberOfDummies, CParmNumberOfDummies::kImageByte, CParmNumberOfDummies::kImageMask}};
  }
  std::vector<Kept> kept;
  if (pair == Pair::kFailsafe) {
    for (const GroupSlot& slot : ContactFailsafeGroup(withContact2).slots) {
      if (slot.imageByte >= 0) kept.push_back({slot.id, static_cast<unsigned short>(slot.imageByte), slot.imageMask});
    }
  }
  return kept;
}

// The values a pair carries, with those computed from them (a span from its range values,
// the upper range limit from the detector's diameter); Contact Type 2 only beside a second
// contact.
std::vector<uint16_t> PairValues(Pair pair, bool withContact2) {
  switch (pair) {
    case Pair::kTag: return {id::kTagId};
    case Pair::kRange: return {id::kLowerRangeValue, id::kUpperRangeValue, id::kSpan};
    case Pair::kDamping: return {kDamping};
    case Pair::kScratch0: case Pair::kScratch1: case Pair::kScratch2: case Pair::kScratch3: return {kScratchPad};
    case Pair::kFunctions:
      return {id::kDopType, id::kCardType, id::kRangeFunction, id::kTotalizerFunction, id::kDigitalInputConfiguration,
              id::kDigitalOutputConfiguration};
    case Pair::kDetector:
      return {id::kExcitationCurrent, id::kNumberOfDummies, id::kSensorType, id::kDetectorDiameterSize,
              id::kUpperRangeLimit};
    case Pair::kSpans:
      return {id::kUnitsMode, id::kEngUnitsPv1, id::kLowerRangeValue, id::kUpperRangeValue, id::kUrv2Pv1,
              id::kSpan2Pv1};
    case Pair::kUnits: return {id::kEngUnitsPv1, id::kUnitsMode};
    case Pair::kSpecificGravity: return {id::kSpecificGravity};
    case Pair::kFailsafe: {
      std::vector<uint16_t> values = {id::kContactType1, id::kFailsafeOutputPulse, id::kFailsafeOutputCurrent};
      if (withContact2) values.push_back(id::kContactType2);
      return values;
    }
    case Pair::kDisplay:
      return {id::kFlowRateDisplay, id::kRangeHysteresis, id::kHighAlarm1Limit, id::kLowAlarm1Limit,
              id::kLowFlowCutoffValue, id::kLowFlowCutoffEnable};
    case Pair::kPulse:
      return {id::kPulseEngineeringUnits, id::kPulseWeight, id::kPulseWidth, id::kPulseDropoutPercentage};
    case Pair::kPreset: case Pair::kShortPreset: return {id::kPresetValue};
    case Pair::kRestart: return {id::kRestartValue};
    case Pair::kAlarms: return {id::kHighAlarm1Limit, id::kHighAlarm2Limit, id::kLowAlarm1Limit, id::kLowAlarm2Limit};
    case Pair::kPulseWidth: return {id::kPulseWidthValue};
    case Pair::kAnalogOutput: return {id::kAnalogOutputSelection528};
    case Pair::kUserCoefficient: return {id::kUserCoefficient};
    case Pair::kRangePv2: return {kLrvPv2, kUrvPv2, kSpanPv2};
    case Pair::kDampingPv2: return {kDampingPv2};
    case Pair::kUnitsPv2: return {kEngUnitsPv2};
    case Pair::kModeBlock: return {id::kFailsafeLumacMode, id::kTesselMode, id::kPvType, id::kCommunicationMode};
    default: return {};
  }
}

// The first kept value the document does not set and the device object does not hold of its
// meter; kNone when every one is known.
uint16_t FirstUnknownKept(const CParameter& self, const std::vector<Kept>& kept) {
  for (const Kept& k : kept) {
    CParameter* p = MagflowPartner(self, k.id);
    int16_t choice = 0;
    uint8_t bits = 0;
    if (p != nullptr && p->GetChoiceEx(choice, 3) != kDone && !MagflowHeldBits(self, k.imageByte, k.mask, bits)) {
      return k.id;
    }
  }
  return parm_id::kNone;
}

// One request under construction: head bytes, then fields in order. The first problem
// wins: 231 for a missing parameter, the frame's own code for a value that cannot be read;
// `stopping` is then the id of that parameter. `carried` collects the id of every value the
// frame carries.
class Frame {
 public:
  Frame(const CParameter& self, ParmFrame& out, uint16_t& stopping, std::vector<uint16_t>& carried,
        DeviceResult unreadable, std::initializer_list<uint8_t> head)
      : self_(self), out_(out), stopping_(stopping), carried_(carried), unreadable_(unreadable) {
    for (uint8_t b : head) frame_[at_++] = b;
  }
  // The parameter's EncodeNumber of its raw number; `width` bytes are reserved.
  Frame& Number(uint16_t which, int width = 3) {
    CParameter* p = Find(which);
    double x = 0.0;
    if (p != nullptr && Read(p->GetNumberEx(x, 3) == kDone, which)) p->EncodeNumber(x, &frame_[at_]);
    at_ += width;
    return *this;
  }
  // Raw URV minus raw LRV through the URV's encoder.
  Frame& Span(uint16_t lrv, uint16_t urv) {
    CParameter* lower = Find(lrv);
    CParameter* upper = Find(urv);
    double l = 0.0;
    double u = 0.0;
    if (lower != nullptr && upper != nullptr && Read(lower->GetNumberEx(l, 3) == kDone, lrv) &&
        Read(upper->GetNumberEx(u, 3) == kDone, urv)) {
      upper->EncodeNumber(u - l, &frame_[at_]);
    }
    at_ += 3;
    return *this;
  }
  Frame& Text(uint16_t which) {
    CParameter* p = Find(which);
    std::string text;
    if (p != nullptr && Read(p->GetValueTextEx(text, 3) == kDone, which)) {
      p->EncodeText(text, &frame_[at_]);
      // The tag sent is remembered for the check that the same device is still connected.
      p->SetAuxText(text);
    }
    at_ += 8;
    return *this;
  }
  Frame& TextPart(uint16_t which, int part) {
    CParameter* p = Find(which);
    std::string text;
    if (p != nullptr && Read(p->GetValueTextEx(text, 3) == kDone, which)) p->EncodeTextPart(part, text, &frame_[at_]);
    at_ += 8;
    return *this;
  }
  // One byte: `base` OR the choice codes.
  Frame& Codes(std::initializer_list<uint16_t> ids, uint8_t base = 0) {
    uint8_t byte = base;
    for (uint16_t which : ids) byte |= Code(which);
    frame_[at_++] = byte;
    return *this;
  }
  // One byte: the choice codes of `ids` and of each of `kept`, the latter as the device holds
  // them where they cannot be read (Kept). Neither readable nor held, a kept value stops the
  // request as unreadable: no bits are guessed for it.
  Frame& CodesKeeping(std::initializer_list<uint16_t> ids, const std::vector<Kept>& kept) {
    uint8_t byte = 0;
    for (uint16_t which : ids) byte |= Code(which);
    for (const Kept& k : kept) {
      CParameter* p = Find(k.id);
      int16_t choice = 0;
      uint8_t code = 0;
      if (p != nullptr && p->GetChoiceEx(choice, 3) == kDone) {
        p->EncodeChoice(choice, &code);
      } else if (p != nullptr && !MagflowHeldBits(self_, k.imageByte, k.mask, code)) {
        Read(false, k.id);
      }
      byte |= code;
    }
    frame_[at_++] = byte;
    return *this;
  }
  // One byte: the coded numbers ORed with the choice codes.
  Frame& Coded(std::initializer_list<uint16_t> numbers, std::initializer_list<uint16_t> codes = {}) {
    uint8_t byte = 0;
    for (uint16_t which : numbers) {
      CParameter* p = Find(which);
      double x = 0.0;
      uint8_t code = 0;
      if (p != nullptr) {
        if (p->GetNumberEx(x, 3) == kDone) {
          p->EncodeCodedNumber(x, &code);
        } else if (!AbsentHardware(which, p)) {
          Read(false, which);
        }
      }
      byte |= code;
    }
    for (uint16_t which : codes) byte |= Code(which);
    frame_[at_++] = byte;
    return *this;
  }
  Frame& Byte(uint8_t value) {
    frame_[at_++] = value;
    return *this;
  }
  Frame& Bytes(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) frame_[at_++] = bytes[i];
    return *this;
  }
  // These parameters go out as code 0 while the meter lacks the board that carries them:
  // they are unavailable and `board` reads (mode 1) as 0 ("Not Installed"). Unavailable or
  // unknown for any other reason (the board itself unknown, a value the document does not
  // know) they stop the download as unreadable: "not installed" or "not used" goes out only
  // for what the meter is known not to have.
  Frame& ZeroWithout(uint16_t board, std::initializer_list<uint16_t> ids) {
    for (uint16_t which : ids) boardOf_.push_back({which, board});
    return *this;
  }
  DeviceResult Done() {
    if (result_ == kDone) out_ = frame_;
    return result_;
  }

 private:
  CParameter* Find(uint16_t which) {
    carried_.push_back(which);
    CParameter* p = MagflowPartner(self_, which);
    if (p == nullptr && result_ == kDone) {
      result_ = kMissingParameter;
      stopping_ = which;
    }
    return p;
  }
  bool AbsentHardware(uint16_t which, CParameter* p) {
    if (!(p->GetStatus(0) & PARM_UNAVAILABLE)) return false;
    const auto entry =
        std::find_if(boardOf_.begin(), boardOf_.end(), [which](const auto& e) { return e.first == which; });
    int16_t board = 0;
    return entry != boardOf_.end() && MagflowPartnerChoice(self_, entry->second, 1, board) == kDone && board == 0;
  }
  bool Read(bool ok, uint16_t which) {
    if (!ok && result_ == kDone) {
      result_ = unreadable_;
      stopping_ = which;
    }
    return ok;
  }
  uint8_t Code(uint16_t which) {
    CParameter* p = Find(which);
    int16_t choice = 0;
    uint8_t code = 0;
    if (p == nullptr) return 0;
    if (p->GetChoiceEx(choice, 3) != kDone) {
      if (!AbsentHardware(which, p)) Read(false, which);
      return 0;
    }
    p->EncodeChoice(choice, &code);
    return code;
  }

  const CParameter& self_;
  ParmFrame& out_;
  uint16_t& stopping_;
  std::vector<uint16_t>& carried_;
  ParmFrame frame_{};
  std::vector<std::pair<uint16_t, uint16_t>> boardOf_;  // (parameter, the board it needs)
  DeviceResult unreadable_;
  size_t at_ = 0;
  DeviceResult result_ = kDone;
};

// The reply of a read-back: the status check, or 112 when it fails.
DeviceResult CheckReadBack(CParameter& self) {
  return self.CheckReplyStatus() == kDone ? kDone : kReadBackFailed;
}

}  // namespace

CFenwaParmDownload::CFenwaParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  CommandForm(owner, link, languageCode);
  m_access = PARM_WRITABLE;
  m_writeStepCount = static_cast<uint16_t>(2 * PairCount() + 1);
}

int CFenwaParmDownload::PairCount() const {
  switch (m_model) {
    case Model::kFenwa: return static_cast<int>(std::size(kFenwaPairs));
    case Model::kGarrox: return static_cast<int>(std::size(kGarroxPairs));
    default: return static_cast<int>(std::size(kHolvinPairs));
  }
}

Pair CFenwaParmDownload::PairAt(int k) const {
  if (k < 1 || k > PairCount()) return Pair::kNone;
  switch (m_model) {
    case Model::kFenwa: return kFenwaPairs[k - 1];
    case Model::kGarrox: return kGarroxPairs[k - 1];
    default: return kHolvinPairs[k - 1];
  }
}

bool CFenwaParmDownload::Pv2Present() const {
  for (uint16_t b : m_block4) {
    if (b == 255) return false;
  }
  return (m_block4[0] & 0x03) == 3 && (m_block4[1] & 0x40) != 0 && (m_block4[2] & 0x40) != 0;
}

unsigned CFenwaParmDownload::GetExpectedSeconds() {
  const unsigned extra = m_model == Model::kFenwa ? 0 : m_model == Model::kGarrox ? 1 : 2;
  if (m_link != nullptr && m_link->IsModemConnected()) {
    const short mode = m_link->GetModemMode();
    if (mode == MODEM_MODE_TESSEL4 || mode == MODEM_MODE_TESSEL6) return 54 + 6 * extra;
  }
  return 90 + 10 * extra;
}

int CFenwaParmDownload::FirstWritePair() const {
  int k = 1;
  while (k < PairCount() && IsReadBack(PairAt(k))) ++k;
  return k;
}

bool CFenwaParmDownload::OnlyReadBackSent() const {
  // Pair k goes out at step 2k-1, after which the step is 2k.
  return m_step < 2 * FirstWritePair();
}

bool CFenwaParmDownload::IsReadBack(Pair pair) {
  return pair == Pair::kReadFunctions || pair == Pair::kReadModes || pair == Pair::kReadPv2 ||
         pair == Pair::kReadDetector || pair == Pair::kReadContacts;
}

int CFenwaParmDownload::UploadKind() const {
  switch (m_model) {
    case Model::kFenwa: return 4;
    case Model::kGarrox: return 5;
    default: return 6;
  }
}

DeviceResult CFenwaParmDownload::BuildHeldRead(Pair writer, uint8_t subAddress) {
  if (FirstUnknownKept(*this, KeptValues(writer, WithContact2())) == parm_id::kNone) return kSkip;
  // The block is read as the upload reads it.
  return FillUploadRead(m_request, UploadKind(), 0xB0, subAddress);
}

DeviceResult CFenwaParmDownload::ParseHeldRead(uint8_t subAddress) {
  if (DeviceResult r = CheckReadBack(*this)) return r;
  if (m_owner != nullptr) m_owner->HeldImage().StoreRead(UploadKind(), 0xB0, subAddress, &m_reply[3]);
  return kDone;
}

DeviceResult CFenwaParmDownload::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  if (m_step == 0) return Commit();
  if (m_step == m_writeStepCount) return WaitReady();
  if (m_step == 1) {
    m_stoppingValue = kNoValue;
    m_heldReadFailed = false;
    m_stoppedWithoutValue = false;
  }
  if (m_step == 2 * FirstWritePair() - 1 && SendStepGoesOut(m_link, m_step)) {
    // The read-backs have told which pairs go out; each of them is built now, as the first
    // of them is about to change the meter. A value that cannot be sent stops the download
    // here, with the meter as it was, and not halfway with part of the document written.
    const DeviceResult checked =
        BuildEveryRequest(*this, m_step, m_request, static_cast<uint16_t>(m_writeStepCount - 1), {kSkip});
    if (checked != kDone) {
      m_stoppingValue = m_unbuiltValue;
      m_stoppedWithoutValue = checked != kMissingParameter && HoldsNoValue(m_stoppingValue);
      m_writeState = checked;
      NotifyChanged();
      m_link->SetBusy(0);
      return kDone;
    }
  }
  return (m_step & 1) ? WriteSend() : WriteReceive();
}

DeviceResult CFenwaParmDownload::WriteReceive() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  if (m_link->GetState() != LINK_REPLY_READY) return 1;
  DeviceResult parsed = static_cast<DeviceResult>(m_link->Receive(m_reply.data()));
  if (parsed == kDone) parsed = BuildWriteStep();
  if (parsed == kDone) {
    // After the last reply the step becomes the wait for the box.
    ++m_step;
    return 1;
  }
  if (parsed == kSendAgain && PairAt(m_step / 2) == Pair::kStore) {
    if (MayAskAgain()) {
      --m_step;
      return 1;
    }
    // Still storing, or busy, after a minute of asking: the meter is busy.
    parsed = kDeviceBusy;
  }
  // A read of values the download keeps as the meter holds them that failed (no reply, or
  // one that refuses) stops it under the value it could not learn.
  const Pair pair = PairAt(m_step / 2);
  if (pair == Pair::kReadDetector || pair == Pair::kReadContacts) {
    m_heldReadFailed = true;
    m_stoppingValue = FirstUnknownKept(
        *this, KeptValues(pair == Pair::kReadDetector ? Pair::kDetector : Pair::kFailsafe, WithContact2()));
  }
  m_writeState = parsed;
  NotifyChanged();
  m_link->SetBusy(0);
  return kDone;
}

std::vector<uint16_t> CFenwaParmDownload::CarriedValues() const {
  std::vector<uint16_t> carried;
  for (int k = 1; k <= PairCount(); ++k) {
    const std::vector<uint16_t> values = PairValues(PairAt(k), WithContact2());
    carried.insert(carried.end(), values.begin(), values.end());
  }
  return carried;
}

DeviceResult CFenwaParmDownload::Build(int k) {
  m_unbuiltValue = kNoValue;
  m_carried.clear();
  const Pair pair = PairAt(k);
  const DeviceResult built = BuildPair(pair);
  // A pair left out for a value it could not read: what it would have carried is named. A
  // pair left out because the meter has no such block names nothing; one the meter's
  // settings, read back before, do not use has noted its values (Unused).
  if (built == kSkip && m_unbuiltValue != kNoValue) return LeaveOut(built, m_carried);
  if (built == kDone) {
    // The scratch pad goes out in four pairs: the meter holds it once it took the last.
    const bool firstParts = pair == Pair::kScratch0 || pair == Pair::kScratch1 || pair == Pair::kScratch2;
    Carrying(PairValues(pair, WithContact2()), !firstParts);
    if (pair == Pair::kStore) CarryingStore();
  }
  return built;
}

DeviceResult CFenwaParmDownload::Unused(Pair pair) {
  return LeaveUnused(kSkip, PairValues(pair, WithContact2()));
}
DeviceResult CFenwaParmDownload::Parse(int k) { return ParsePair(PairAt(k)); }

DeviceResult CFenwaParmDownload::BuildPair(Pair pair) {
  const bool fenwa = m_model == Model::kFenwa;
  // A frame of this download's request, naming the value it could not send.
  const auto frame = [this](DeviceResult unreadable, std::initializer_list<uint8_t> head) {
    return Frame(*this, m_request, m_unbuiltValue, m_carried, unreadable, head);
  };
  switch (pair) {
    case Pair::kTag:
      return frame(kIncompleteData, {0x00, 0x0A, 0x02, 0x41}).Text(id::kTagId).Done();
    case Pair::kRange:
      return frame(kSkip, {0x00, 0x08, 0x02, 0x11})
          .Number(id::kLowerRangeValue)
          .Span(id::kLowerRangeValue, id::kUpperRangeValue)
          .Done();
    case Pair::kDamping:
      return frame(kSkip, {0x00, 0x03, 0x02, 0x31}).Coded({kDamping}).Done();
    case Pair::kScratch0: case Pair::kScratch1: case Pair::kScratch2: case Pair::kScratch3: {
      const int part = static_cast<int>(pair) - static_cast<int>(Pair::kScratch0);
      return frame(kSkip, {0x00, 0x0B, 0x02, 0xB1, static_cast<uint8_t>(0x06 + part)})
          .TextPart(kScratchPad, part)
          .Done();
    }
    case Pair::kReadFunctions:
      FillFrame(m_request, {0x00, 0x03, 0x05, 0xB0, 0x23});
      return kDone;
    case Pair::kReadModes:
      FillFrame(m_request, {0x00, 0x03, 0x03, 0xB0, 0x3B});
      return kDone;
    case Pair::kFunctions: {
      const DeviceResult r =
          frame(kIncompleteData, {0x00, 0x07, 0x02, 0xB1, 0x23})
              // Without an output card the totalizer goes out as "X: Not Installed"; a Garrox or
              // Holvin without digital I/O hardware sends its contact functions as "X: Not Used".
              .ZeroWithout(id::kCardType, {id::kTotalizerFunction})
              .ZeroWithout(id::kHardwareDidoConfig, {id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration})
              .Codes({id::kDopType, id::kCardType}, 0x03)
              .Codes({id::kRangeFunction, id::kTotalizerFunction})
              .Codes({id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration})
              .Byte(0x00)
              .Done();
      if (r == kDone) m_writtenContactFunctions = m_request[7];
      return r;
    }
    case Pair::kDetector:
      return frame(kIncompleteData, {0x00, 0x08, 0x05, 0xB1, 0x25})
          .Number(id::kExcitationCurrent)
          // Dummies the document does not set (it shows them only with the "QCX" sensor) go
          // out as the meter holds them, not as 0: a document for another sensor would
          // otherwise clear them.
          .CodesKeeping({id::kSensorType}, KeptValues(pair, WithContact2()))
          .Codes({id::kDetectorDiameterSize})
          .Done();
    case Pair::kSpans: {
      int16_t mode = 0;
      int16_t units = 0;
      for (const auto& [which, choice] : {std::pair{id::kUnitsMode, &mode}, std::pair{id::kEngUnitsPv1, &units}}) {
        if (DeviceResult r = MagflowPartnerChoice(*this, which, 3, *choice)) {
          m_unbuiltValue = which;
          return r;
        }
      }
      const uint8_t unitsByte = mode == 0 ? static_cast<uint8_t>((units << 4) | 0x01) : 0x01;
      const DeviceResult r = BuildSpanGroupRequest(*this, m_request, unitsByte);
      if (r != kDone) {
        // The range values by the same rules; when they can be sent, the second upper range
        // value is the one missing.
        ParmFrame unused{};
        if (Frame(*this, unused, m_unbuiltValue, m_carried, r, {})
                .Number(id::kLowerRangeValue)
                .Number(id::kUpperRangeValue)
                .Done() == kDone) {
          m_unbuiltValue = id::kUrv2Pv1;
        }
      }
      return r;
    }
    case Pair::kUnits:
      return frame(kIncompleteData, {0x00, 0x05, 0x02, 0xB1, 0x18})
          .Codes({id::kEngUnitsPv1, id::kUnitsMode})
          .Byte(0x00)
          .Done();
    case Pair::kSpecificGravity:
      return frame(kIncompleteData, {0x00, 0x07, 0x02, 0xB1, 0x2F})
          .Number(id::kSpecificGravity)
          .Byte(0x00)
          .Done();
    case Pair::kFailsafe: {
      // Without a pulse card the pulse output's failsafe goes out as 0. A contact type the
      // document does not set (Contact Type 1 is never shown for a Fenwa) goes out as the
      // meter holds it, the bits the card's write of this block keeps too: sent as 0 it
      // would turn a normally-closed contact normally open.
      return frame(kIncompleteData, {0x00, 0x05, 0x02, 0xB1, 0x27})
          .ZeroWithout(id::kCardType, {id::kFailsafeOutputPulse})
          .CodesKeeping({id::kFailsafeOutputPulse, id::kFailsafeOutputCurrent}, KeptValues(pair, WithContact2()))
          .Byte(0x00)
          .Done();
    }
    case Pair::kDisplay:
      // The Fenwa sends its own alarm limits (always available there, see
      // CFenwaParmHighAlarm1Limit); a Garrox or Holvin without digital I/O hardware has none
      // and sends 0.
      return frame(kIncompleteData, {0x00, 0x08, 0x02, 0xB1, 0x26})
          .ZeroWithout(id::kHardwareDidoConfig, {id::kHighAlarm1Limit, id::kLowAlarm1Limit})
          .Codes({id::kFlowRateDisplay})
          .Coded({id::kRangeHysteresis})
          .Coded({id::kHighAlarm1Limit})
          .Coded({id::kLowAlarm1Limit})
          .Coded({id::kLowFlowCutoffValue}, {id::kLowFlowCutoffEnable})
          .Done();
    case Pair::kPulse: {
      if (m_pulseBlockFlag == 0) return Unused(pair);
      const DeviceResult r = frame(kIncompleteData, {0x00, 0x09, 0x02, 0xB1, 0x24})
                                 .Codes({id::kPulseEngineeringUnits})
                                 .Number(id::kPulseWeight)
                                 .Codes({id::kPulseWidth})
                                 .Coded({id::kPulseDropoutPercentage})
                                 .Done();
      if (r == kDone) m_pulseWidthCode = m_request[9];
      return r;
    }
    case Pair::kPreset:
      if (m_presetFlag == 0) return Unused(pair);
      if (fenwa) {
        return frame(kIncompleteData, {0x00, 0x07, 0x02, 0xB1, 0x20})
            .Number(id::kPresetValue)
            .Byte(0x00)
            .Done();
      }
      return frame(kIncompleteData, {0x00, 0x09, 0x02, 0xB1, 0x35})
          .Number(id::kPresetValue, 5)
          .Byte(0x00)
          .Done();
    case Pair::kRestart:
      if (m_presetFlag == 0) return Unused(pair);
      return frame(kIncompleteData, {0x00, 0x09, 0x02, 0xB1, 0x32})
          .Number(id::kRestartValue, 5)
          .Byte(0x00)
          .Done();
    case Pair::kAlarms:
      // The second alarm limits go out when the meter will use them: when the Digital Output
      // Configuration this download writes (the document's, in the block 0x23 frame built
      // before) is "E: HiLo-HH\LL". The one the meter held before the download does not
      // count: the new setting would otherwise arrive with the meter's old limits, and a meter
      // about to stop using them would be sent the document's.
      if ((m_writtenContactFunctions & 0x0F) != 0x0E) return Unused(pair);
      return frame(kIncompleteData, {0x00, 0x07, 0x02, 0xB1, 0x3A})
          .Coded({id::kHighAlarm1Limit})
          .Coded({id::kHighAlarm2Limit})
          .Coded({id::kLowAlarm1Limit})
          .Coded({id::kLowAlarm2Limit})
          .Done();
    case Pair::kShortPreset: {
      if ((m_block23Third & 0x0F) != 0x0F) return Unused(pair);
      // The first three bytes of the preset's encoding.
      ParmFrame scratch{};
      const DeviceResult r =
          Frame(*this, scratch, m_unbuiltValue, m_carried, kIncompleteData, {}).Number(id::kPresetValue, 5).Done();
      if (r != kDone) return r;
      FillFrame(m_request, {0x00, 0x07, 0x02, 0xB1, 0x20, scratch[0], scratch[1], scratch[2], 0x00});
      return kDone;
    }
    case Pair::kPulseWidth:
      if (m_presetFlag == 0 || m_pulseWidthCode != 255) return Unused(pair);
      return frame(kIncompleteData, {0x00, 0x07, 0x02, 0xB1, 0x34})
          .Number(id::kPulseWidthValue)
          .Byte(0x00)
          .Done();
    case Pair::kAnalogOutput:
      return frame(kIncompleteData, {0x00, 0x05, 0x02, 0xB1, 0x33})
          .Codes({id::kAnalogOutputSelection528})
          .Byte(0x00)
          .Done();
    case Pair::kUserCoefficient:
      return frame(kIncompleteData, {0x00, 0x07, 0x02, 0xB1, 0x28})
          .Number(id::kUserCoefficient)
          .Byte(0x00)
          .Done();
    case Pair::kReadPv2:
      FillFrame(m_request, {0x00, 0x03, 0x07, 0xB0, 0x04});
      return kDone;
    case Pair::kReadDetector:
      return BuildHeldRead(Pair::kDetector, 0x25);
    case Pair::kReadContacts:
      return BuildHeldRead(Pair::kFailsafe, 0x27);
    case Pair::kRangePv2:
      if (!Pv2Present()) return Unused(pair);
      return frame(kSkip, {0x00, 0x09, 0x02, 0xF1, 0x05})
          .Number(kLrvPv2)
          .Span(kLrvPv2, kUrvPv2)
          .Done();
    case Pair::kDampingPv2:
      if (!Pv2Present()) return Unused(pair);
      return frame(kSkip, {0x00, 0x04, 0x02, 0xF1, 0x0D}).Coded({kDampingPv2}).Done();
    case Pair::kUnitsPv2:
      if (!Pv2Present()) return Unused(pair);
      return frame(kSkip, {0x00, 0x04, 0x02, 0xF1, 0x4D}).Codes({kEngUnitsPv2}).Done();
    case Pair::kModeBlock:
      return frame(kSkip, {0x00, 0x08, 0x02, 0xB1, 0x04})
          .Codes({id::kFailsafeLumacMode, id::kTesselMode, id::kPvType, id::kCommunicationMode})
          .Byte(0xFF)
          .Byte(0xFF)
          .Byte(0xFF)
          .Byte(0xFF)
          .Done();
    case Pair::kStore:
      FillFrame(m_request, {0x00, 0x02, 0x03, 0x91});
      return kDone;
    case Pair::kEnd:
      FillFrame(m_request, {0x00, 0x03, 0x00, 0xB1, 0x0B});
      return kDone;
    case Pair::kNone:
      return kSkip;
  }
  return kNoSuchStep;
}

DeviceResult CFenwaParmDownload::ParsePair(Pair pair) {
  switch (pair) {
    case Pair::kReadFunctions: {
      if (DeviceResult r = CheckReadBack(*this)) return r;
      if ((m_reply[3] & 0x38) == 0) m_pulseBlockFlag = 0;
      if ((m_reply[4] & 0x0F) == 0) m_presetFlag = 0;
      m_block23Third = m_reply[5];
      return kDone;
    }
    case Pair::kReadModes:
      return CheckReadBack(*this);
    case Pair::kReadDetector:
      return ParseHeldRead(0x25);
    case Pair::kReadContacts:
      return ParseHeldRead(0x27);
    case Pair::kReadPv2: {
      if (DeviceResult r = CheckReadBack(*this)) return r;
      for (int i = 0; i < 3; ++i) m_block4[i] = m_reply[static_cast<size_t>(3 + i)];
      return kDone;
    }
    case Pair::kStore:
      return CParmDownload::ParseWriteReply7();
    case Pair::kEnd:
      return ParseEnd();
    default:
      return CheckReplyStatus();
  }
}

DeviceResult CFenwaParmDownload::ParseEnd() {
  if (m_link == nullptr) return kOffline;
  m_link->longPostDownloadWait = false;
  m_link->shortPostDownloadWait = false;
  if (!m_link->IsModemConnected()) {
    return (m_reply[2] & 0x0E) == 0x02 ? kDone : kInvalidOperation;
  }
  const uint8_t r0 = m_reply[0];
  const uint8_t r1 = m_reply[1];
  if (r0 == 5) {
    m_link->longPostDownloadWait = true;
  } else if (r0 == 0 && r1 == 2) {
    switch (m_reply[2] & 0x70) {
      case 0x00: m_link->longPostDownloadWait = true; break;
      case 0x50: m_link->shortPostDownloadWait = true; break;
      default: return kInvalidOperation;
    }
  } else if (r0 == 0 && (r1 == 4 || r1 == 6)) {
    m_link->longPostDownloadWait = true;
  }
  MatchBoxMode();
  return kDone;
}

#define KIV_MAGFLOW_DOWNLOAD_PAIR(n)                                                    \
  DeviceResult CFenwaParmDownload::BuildWriteRequest##n() { return Build(n); }        \
  DeviceResult CFenwaParmDownload::ParseWriteReply##n() { return Parse(n); }
KIV_MAGFLOW_DOWNLOAD_STEPS(KIV_MAGFLOW_DOWNLOAD_PAIR)
#undef KIV_MAGFLOW_DOWNLOAD_PAIR
