/*
 * Implements the shared helpers of the magnetic-flow parameter classes: finding related parameters
 * on the owning device, reading their choice or number, converting through a units parameter and
 * notifying dependents. The register-group builder first confirms every partner exists, then fills
 * a zeroed frame slot by slot, using the writer's pending value in its own slot and each partner's
 * raw value (mode 3) elsewhere, with defaults or held image bits as fallbacks. Other helpers
 * decode a choice from the link's loaded image, wait on a partner's read or write, and build fixed
 * request frames.
 */
#include "models/magflow/magflow_support.h"

#include <algorithm>

#include "catalogue/parameter_groups_support.h"
#include "core/dev_obj.h"
#include "framework/archive/archive.h"

using namespace parm_result;

// Yields nullptr when the parameter has no owner, so callers need only one null check.
CParameter* MagflowPartner(const CParameter& self, uint16_t id) {
  CDevObj* owner = self.GetOwner();
  return owner == nullptr ? nullptr : owner->GetParameter(id);
}

DeviceResult MagflowPartnerChoice(const CParameter& self, uint16_t id, uint16_t mode, int16_t& out,
                                  DeviceResult failure) {
  CParameter* partner = MagflowPartner(self, id);
  if (partner == nullptr) return kMissingParameter;
  // Any partner result other than done maps to the caller's `failure`; only a missing partner
  // gives kMissingParameter.
  return partner->GetChoiceEx(out, mode) == kDone ? kDone : failure;
}

DeviceResult MagflowPartnerNumber(const CParameter& self, uint16_t id, uint16_t mode, double& out,
                                  DeviceResult failure) {
  CParameter* partner = MagflowPartner(self, id);
  if (partner == nullptr) return kMissingParameter;
  return partner->GetNumberEx(out, mode) == kDone ? kDone : failure;
}

DeviceResult MagflowThroughUnits(const CParameter& self, uint16_t unitsId, double value, bool toBase, double& out) {
  // Set first so every failure path leaves `out` holding the no-value marker.
  out = PARM_NO_VALUE;
  CParameter* units = MagflowPartner(self, unitsId);
  int16_t choice = 0;
  // The units choice is read (mode 1) only to prove the units are readable; the conversion is the
  // units parameter's own.
  if (units == nullptr || units->GetChoiceEx(choice, 1) != kDone || IsNoNumber(value)) return kDataInaccessible;
  out = toBase ? units->ToBaseUnits(value) : units->FromBaseUnits(value);
  return kDone;
}

void MagflowNotifyEach(const CParameter& self, std::initializer_list<uint16_t> ids) {
  for (uint16_t id : ids) {
    // Ids with no parameter on the owner are skipped.
    if (CParameter* partner = MagflowPartner(self, id)) partner->NotifyAndRecalc();
  }
}

void PutMagflowNumber(double x, uint8_t* out) { wire::PutDeviceNumber(x, out); }
double GetMagflowNumber(const uint8_t* in) { return wire::GetDeviceNumber(in); }

DeviceResult StoreRangeLimitFromReply(const CParameter& self, const ParmFrame& reply) {
  CParameter* limit = MagflowPartner(self, magflow_id::kUpperRangeLimit);
  if (limit == nullptr) return kMissingParameter;
  double x = PARM_NO_VALUE;
  // The limit's own decoder reads reply bytes 3-5, so the wire format is the limit's, not the
  // caller's.
  limit->DecodeNumber(&reply[3], x);
  limit->SetNumberEx(x, 3);
  return kDone;
}

DeviceResult BuildGroupRequest(CParameter& self, const GroupOwnValue& own, ParmFrame& request,
                               std::initializer_list<uint8_t> fixedBytes,
                               std::initializer_list<GroupSlot> slots) {
  return BuildGroupRequest(self, own, request, std::vector<uint8_t>(fixedBytes),
                           std::vector<GroupSlot>(slots));
}

bool MagflowHeldBits(const CParameter& self, unsigned short imageByte, uint8_t mask, uint8_t& out) {
  const CDevObj* owner = self.GetOwner();
  return owner != nullptr && owner->HeldBits(imageByte, mask, out);
}

DeviceResult BuildGroupRequest(CParameter& self, const GroupOwnValue& own, ParmFrame& request,
                               const std::vector<uint8_t>& fixedBytes,
                               const std::vector<GroupSlot>& slots) {
  // Building into a local zeroed frame keeps `request` unchanged whenever a slot fails.
  ParmFrame frame{};
  std::copy(fixedBytes.begin(), fixedBytes.end(), frame.begin());
  // A missing partner (231) is reported before an unreadable one (111).
  for (const GroupSlot& slot : slots) {
    if (slot.id != self.GetId() && MagflowPartner(self, slot.id) == nullptr) return kMissingParameter;
  }
  for (const GroupSlot& slot : slots) {
    const bool ownSlot = slot.id == self.GetId();
    CParameter* holder = ownSlot ? &self : MagflowPartner(self, slot.id);
    uint8_t* at = &frame[slot.at];
    if (slot.form == GroupSlot::kChoiceCode) {
      int16_t choice = own.choice;
      // The writer's own slot is never read back, so its pending value, not its stored one, is
      // encoded.
      if (!ownSlot && holder->GetChoiceEx(choice, 3) != kDone) {
        if (!slot.useDefault) return kIncompleteData;
        if (slot.imageByte >= 0) {
          // Rewrite the bits the meter holds rather than a guessed choice; unknown, they are
          // not guessed either.
          uint8_t held = 0;
          if (!MagflowHeldBits(self, static_cast<unsigned short>(slot.imageByte), slot.imageMask, held)) {
            return kIncompleteData;
          }
          *at |= held;
          // Held bits are ORed in as they are and the default choice is skipped.
          continue;
        }
        choice = slot.defaultChoice;
      }
      uint8_t code = 0;
      holder->EncodeChoice(choice, &code);
      *at |= code;
    } else {
      double number = own.number;
      if (!ownSlot && holder->GetNumberEx(number, 3) != kDone) {
        if (!slot.useDefault) return kIncompleteData;
        number = slot.defaultNumber;
      }
      // kNumber writes three bytes from `at`; kCodedNumber ORs a single byte like a choice.
      if (slot.form == GroupSlot::kNumber) {
        holder->EncodeNumber(number, at);
      } else {
        uint8_t code = 0;
        holder->EncodeCodedNumber(number, &code);
        *at |= code;
      }
    }
  }
  request = frame;
  return kDone;
}

DeviceResult DecodeChoiceImage(CParameter& self, unsigned at, int16_t unknown, int16_t& choice, uint16_t& status) {
  CCommObj* link = self.GetLink();
  // When the image is not ready, choice and status stay as they are and the call still reports
  // done.
  if (!ImageReady(status, link)) return kDone;
  const auto byte = static_cast<unsigned short>(at);
  if (link->TestDatabaseBits(byte, 1)) {
    self.DecodeChoice(*link->GetDatabaseByte(byte), choice);
    // A decoded choice equal to `unknown` is marked unknown, not valid.
    status = choice == unknown ? PARM_UNKNOWN : PARM_VALID;
  } else {
    choice = unknown;
    status = PARM_UNKNOWN;
  }
  self.NotifyChanged();
  return kDone;
}

DeviceResult AwaitPartnerOperation(CParameter& self, uint16_t id, bool read, ParmOpState& writeState) {
  CParameter* partner = MagflowPartner(self, id);
  if (partner == nullptr) {
    // A missing partner ends the wait at once instead of blocking the write.
    writeState = kNotAvailable;
    return kDone;
  }
  const ParmOpState state = read ? partner->GetReadState(1) : partner->GetWriteState(1);
  // 1 asks the caller to call again; `writeState` keeps its value until the partner finishes.
  if (state == PARM_OP_RUNNING) return 1;
  writeState = state;
  if (state == PARM_OP_DONE) self.NotifyChanged();
  return kDone;
}

DeviceResult BuildGroupRead(ParmFrame& request, uint8_t subAddress) {
  FillFrame(request, {0x00, 0x03, 0x0A, 0xB0, subAddress});
  return kDone;
}

DeviceResult BuildChoiceRequest(CParameter& encoder, int16_t choice, ParmFrame& request, uint8_t command,
                                uint8_t subAddress) {
  uint8_t code = 0;
  encoder.EncodeChoice(choice, &code);
  FillFrame(request, {0x00, 0x05, 0x02, command, subAddress, code, 0x00});
  return kDone;
}

template <class Base>
void TMagflowNotFromDocument<Base>::Serialize(CArchive& archive) {
  CParameter::Serialize(archive);
  // Storing writes the record unchanged; only loading forces the value unavailable.
  if (archive.IsStoring()) return;
  this->m_status = PARM_UNAVAILABLE;
  this->NotifyChanged();
}

// The template body lives here, so only these two bases are instantiated; other bases would not
// link.
template class TMagflowNotFromDocument<CParmChoiceGroup>;
template class TMagflowNotFromDocument<CParameter>;
