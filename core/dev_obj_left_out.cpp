// What a write of many requests (a download) went on without, and the values of the document
// it leaves the device holding otherwise, named for its end message and its journal entry.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/dev_obj.h"
#include "core/host.h"
#include "core/parameter.h"
#include "core/stopping_value.h"
#include "core/stringx.h"

namespace {

// String resources of the message.
constexpr unsigned kLeftOutText = 31200;          // the values held none for, with what their requests carried
constexpr unsigned kNotHeldLeftOutText = 31203;   // the same, the requests carrying only those values
constexpr unsigned kRidersText = 31211;           // values that went unsent with one held none for
constexpr unsigned kSentUnusedText = 31210;       // values sent that the device does not use
constexpr unsigned kWrittenText = 31280;          // its opening when every value went out
constexpr unsigned kUnansweredText = 31281;       // values whose write the device did not answer
constexpr unsigned kStoreUnansweredText = 31282;  // a store into non-volatile memory not answered
// A write that ended before its end: what the device took, what it was sent without
// answering, what it was not sent, and a store it did not take.
constexpr unsigned kCutWrittenText = 31125;
constexpr unsigned kCutUnconfirmedText = 31305;
constexpr unsigned kCutNotSentText = 31306;
constexpr unsigned kCutNotStoredText = 31307;

using LeftOutNames = CDevObj::LeftOutNames;
using id_list::AddNew;
using id_list::Without;

// A reason values were not sent, after those the document holds none for: the sentence that
// opens the message when it is the first, and the one that follows another.
struct NotSentReason {
  std::string LeftOutNames::*names;
  unsigned opening;
  unsigned following;
};
constexpr unsigned kNotCarriedFollowing = 31207;
constexpr NotSentReason kNotSentReasons[] = {
    {&LeftOutNames::notUsed, 31204, 31205},                    // the device's settings do not use them
    {&LeftOutNames::notCarried, 31206, kNotCarriedFollowing},  // no request carries them; the device's differ
    {&LeftOutNames::heldByProgram, 31208, 31209},              // the program's, not the device's
};

// A value the document holds and shows: listed, known, and a value of the transmitter or of
// the program's for it (not one of the flow wizard's inputs, which only the document keeps).
bool Shown(CParameter& parameter) {
  return parameter.IsListed() && !parameter.IsWizardValue() && parameter.GetKind() != PARM_COMMAND &&
         parameter.GetStatusRaw() == PARM_VALID;
}

// The availability rules of every parameter, as the polls of a device object apply them: a
// rule may follow a value another rule changed.
void ApplyRules(const CDevObj& device) {
  for (int round = 0; round < 2; ++round) {
    for (CParameter* parameter : device.Parameters()) parameter->Recalc();
  }
}

}  // namespace

void CDevObj::KeepUploadedValues() {
  // The polls so far gave each parameter one turn at the upload; one that waited for
  // another then takes its turn again, as the next polls would give it.
  for (int round = 0; round < 2; ++round) {
    for (CParameter* parameter : m_parameters) {
      if ((parameter->GetStatusRaw() & PARM_UNREAD) != 0) parameter->DecodeFromUpload();
    }
  }
  m_uploadedValues = CreateOfflineCopy();
}

CDevObj::Uncarried CDevObj::FindUncarried(const CLeftOutValues& write, const std::vector<uint16_t>& named) const {
  Uncarried found;
  const std::vector<uint16_t> carried = write.CarriedValues();
  // With the transmitter's values uploaded before, those that differ from the document's:
  // what Compare would show differing, but for two known values that are the same setting
  // (a limit shown in the document's units and in the transmitter's).
  std::vector<uint16_t> differing;
  if (m_uploadedValues) {
    CompareDevices(*m_uploadedValues, differing);
    std::erase_if(differing, [this](uint16_t id) {
      CParameter* here = GetParameter(id);
      CParameter* there = m_uploadedValues->GetParameter(id);
      return here != nullptr && there != nullptr && here->GetStatusRaw() == PARM_VALID &&
             there->GetStatusRaw() == PARM_VALID && IsSameSetting(*here, *there);
    });
  }
  // The values the program keeps for the transmitter that differ from those it shows for it
  // once it no longer holds them (after the program was closed, on another PC): what the
  // technician will see then, with or without an upload now.
  std::vector<uint16_t> notDefault;
  if (const std::unique_ptr<CDevObj> defaults = CreateOfflineCopy()) {
    for (CParameter* parameter : defaults->Parameters()) {
      if (parameter->HeldBy() == CParameter::ValueHolder::kProgram) parameter->TakeProgramDefault();
    }
    ApplyRules(*defaults);
    CompareDevices(*defaults, notDefault);
  }
  for (CParameter* here : m_parameters) {
    const uint16_t id = here->GetId();
    if (GetParameter(id) != here || !Shown(*here) || id_list::Has(carried, id) || id_list::Has(named, id)) continue;
    switch (here->HeldBy()) {
      case CParameter::ValueHolder::kProgram:
        if (id_list::Has(notDefault, id)) found.program.push_back(id);
        break;
      case CParameter::ValueHolder::kTransmitter:
        // Unread, the transmitter's own values are not known, and none of them is one a
        // technician sets (its hardware and identity, which the download's own reads check
        // where its values depend on them): nothing is said of them.
        if (m_uploadedValues && id_list::Has(differing, id)) found.differing.push_back(id);
        break;
      case CParameter::ValueHolder::kDocument:
        // A unit only the document shows its values in is nobody's to keep.
        break;
    }
  }
  return found;
}

std::vector<uint16_t> CDevObj::FindSentUnused(const CLeftOutValues& write, const std::vector<uint16_t>& kept,
                                              const std::vector<uint16_t>& named) const {
  if (!m_uploadedValues) return {};
  // The document's values as the rules of an offline object leave them, and the same with
  // the transmitter's own values wherever the write left them.
  const std::unique_ptr<CDevObj> document = CreateOfflineCopy();
  const std::unique_ptr<CDevObj> predicted = CreateOfflineCopy();
  if (!document || !predicted || predicted->m_parameters.size() != m_uploadedValues->m_parameters.size()) return {};
  const std::vector<uint16_t> carried = write.CarriedValues();
  auto own = m_uploadedValues->m_parameters.begin();
  for (CParameter* there : predicted->m_parameters) {
    const uint16_t id = there->GetId();
    if (id_list::Has(kept, id) || !id_list::Has(carried, id)) there->CopyValue(**own);
    ++own;
  }
  ApplyRules(*document);
  ApplyRules(*predicted);
  std::vector<uint16_t> unused;
  for (CParameter* here : m_parameters) {
    const uint16_t id = here->GetId();
    if (GetParameter(id) != here || !Shown(*here) || !id_list::Has(carried, id) || id_list::Has(kept, id) || id_list::Has(named, id)) continue;
    CParameter* before = document->GetParameter(id);
    CParameter* after = predicted->GetParameter(id);
    if (before != nullptr && after != nullptr && (before->GetStatusRaw() & PARM_UNAVAILABLE) == 0 &&
        (after->GetStatusRaw() & PARM_UNAVAILABLE) != 0) {
      unused.push_back(id);
    }
  }
  return unused;
}

CDevObj::LeftOutNames CDevObj::NamesLeftOut(uint16_t id) const {
  LeftOutNames named;
  const auto* write = dynamic_cast<const CLeftOutValues*>(GetParameter(id));
  if (write == nullptr) return named;
  const LeftOutRecord& record = write->LeftOut();
  // The values named so far: each is named under the first reason that holds for it.
  std::vector<uint16_t> done;
  if (!record.notHeld.empty()) {
    named.notHeld = JoinValueNames(record.notHeld);
    named.notSent = JoinValueNames(record.notSent);
    // Where the requests left out lacked one value (or the same ones), everything else went
    // unsent with it; where they lacked different ones, the message says which went with
    // which.
    std::vector<std::vector<uint16_t>> lacking;
    for (const LeftOutRecord::Riders& riders : record.riders) {
      if (std::find(lacking.begin(), lacking.end(), riders.with) == lacking.end()) lacking.push_back(riders.with);
    }
    for (const LeftOutRecord::Riders& riders : record.riders) {
      if (lacking.size() < 2 || riders.riders.empty()) continue;
      const LeftOutNames::Riders names{JoinValueNames(riders.riders), JoinValueNames(riders.with)};
      if (std::none_of(named.riders.begin(), named.riders.end(), [&names](const LeftOutNames::Riders& r) {
            return r.riders == names.riders && r.with == names.with;
          })) {
        named.riders.push_back(names);
      }
    }
    AddNew(done, record.notHeld);
    AddNew(done, record.notSent);
  }
  const std::vector<uint16_t> notUsed = Without(record.notUsed, done);
  named.notUsed = JoinValueNames(notUsed);
  AddNew(done, notUsed);
  // Those the transmitter refused were sent, and are not used there.
  std::vector<uint16_t> sentUnused = Without(record.refused, done);
  AddNew(done, sentUnused);
  // The transmitter keeps its own values where the write did not send the document's, or
  // the transmitter refused them.
  const std::vector<uint16_t> kept = done;
  const std::vector<uint16_t> unanswered = Without(record.unanswered, done);
  named.unanswered = JoinValueNames(unanswered);
  named.storeUnanswered = record.storeUnanswered;
  AddNew(done, unanswered);
  const Uncarried uncarried = FindUncarried(*write, done);
  named.notCarried = JoinValueNames(uncarried.differing);
  named.heldByProgram = JoinValueNames(uncarried.program);
  for (const std::vector<uint16_t>* ids : {&uncarried.differing, &uncarried.program}) {
    AddNew(done, *ids);
  }
  AddNew(sentUnused, FindSentUnused(*write, kept, done));
  named.sentUnused = JoinValueNames(sentUnused);
  named.boxNotFollowing = BoxNotFollowingMode(id);
  return named;
}

std::string CDevObj::DescribeLeftOut(uint16_t id) const {
  const LeftOutNames named = NamesLeftOut(id);
  if (!named.Any()) return {};
  // The first sentence says that the database was written, and except what when something
  // was not sent; each other reason follows in its own.
  std::vector<std::string> sentences;
  if (!named.notHeld.empty() && named.notHeld == named.notSent) {
    // The requests left out carried nothing but the values the document lacks.
    sentences.push_back(FormatText(Host().LoadString(kNotHeldLeftOutText), named.notHeld));
  } else if (!named.notHeld.empty()) {
    sentences.push_back(FormatText(Host().LoadString(kLeftOutText), named.notHeld, named.notSent));
  }
  for (const LeftOutNames::Riders& riders : named.riders) {
    sentences.push_back(FormatText(Host().LoadString(kRidersText), riders.riders, riders.with));
  }
  for (const NotSentReason& reason : kNotSentReasons) {
    const std::string& names = named.*reason.names;
    if (names.empty()) continue;
    sentences.push_back(FormatText(Host().LoadString(sentences.empty() ? reason.opening : reason.following), names));
  }
  if (sentences.empty()) sentences.push_back(Host().LoadString(kWrittenText));
  if (!named.sentUnused.empty()) sentences.push_back(FormatText(Host().LoadString(kSentUnusedText), named.sentUnused));
  if (!named.unanswered.empty()) {
    sentences.push_back(FormatText(Host().LoadString(kUnansweredText), named.unanswered));
  }
  if (named.storeUnanswered) sentences.push_back(Host().LoadString(kStoreUnansweredText));
  if (!named.boxNotFollowing.empty()) sentences.push_back(DescribeBoxNotFollowing(id));
  std::string text;
  for (const std::string& sentence : sentences) text += (text.empty() ? "" : "\n\n") + sentence;
  return text;
}

CDevObj::CutNames CDevObj::NamesCut(uint16_t id) const {
  CutNames named;
  const auto* write = dynamic_cast<const CLeftOutValues*>(GetParameter(id));
  if (write == nullptr) return named;
  const LeftOutRecord& record = write->LeftOut();
  // A value of this object a message can name: no command (the store among them), no input
  // of the flow wizard.
  const auto nameable = [this](uint16_t value) {
    CParameter* parameter = GetParameter(value);
    return parameter != nullptr && parameter->GetKind() != PARM_COMMAND && !parameter->IsWizardValue();
  };
  const auto only = [&nameable](const std::vector<uint16_t>& ids) {
    std::vector<uint16_t> kept;
    for (uint16_t value : ids) {
      if (nameable(value)) AddNew(kept, {value});
    }
    return kept;
  };
  // Refused as not used, the device keeps its own; sent without an answer taken (the
  // request sent last, those the write went on without, a value of which only some parts
  // were answered), it may hold them; answered, it took them.
  const std::vector<uint16_t> refused = only(record.refused);
  std::vector<uint16_t> unconfirmed = record.awaiting;
  AddNew(unconfirmed, record.unanswered);
  AddNew(unconfirmed, record.partlyAnswered);
  unconfirmed = Without(only(unconfirmed), refused);
  const std::vector<uint16_t> written = Without(Without(only(record.answered), refused), unconfirmed);
  std::vector<uint16_t> done = refused;
  AddNew(done, unconfirmed);
  AddNew(done, written);
  // What the whole write would have sent (as far as this object holds it) that no request
  // sent: a value not listed is none the technician set.
  std::vector<uint16_t> notSent;
  for (uint16_t value : write->PlannedValues()) {
    CParameter* parameter = GetParameter(value);
    if (parameter == nullptr || !nameable(value) || !parameter->IsListed() || id_list::Has(done, value)) continue;
    AddNew(notSent, {value});
  }
  named.written = JoinValueNames(written);
  named.unconfirmed = JoinValueNames(unconfirmed);
  named.refused = JoinValueNames(refused);
  if (!named.AnySent()) return named;
  named.notSent = JoinValueNames(notSent);
  AddNew(done, notSent);
  const Uncarried uncarried = FindUncarried(*write, done);
  named.notCarried = JoinValueNames(uncarried.differing);
  named.notStored = !written.empty() && write->StoresWhatItWrites() &&
                    !id_list::Has(record.answered, parm_id::kWriteNonVolatile);
  return named;
}

bool CDevObj::SentValues(uint16_t id) const {
  const auto* write = dynamic_cast<const CLeftOutValues*>(GetParameter(id));
  return write != nullptr && !write->LeftOut().sent.empty() && !OnlyReadBackSent(id);
}

std::string CDevObj::DescribeCut(uint16_t id) const {
  const CutNames named = NamesCut(id);
  if (!named.AnySent()) return {};
  std::vector<std::string> sentences;
  if (!named.written.empty()) sentences.push_back(FormatText(Host().LoadString(kCutWrittenText), named.written));
  if (!named.unconfirmed.empty()) {
    sentences.push_back(FormatText(Host().LoadString(kCutUnconfirmedText), named.unconfirmed));
  }
  if (!named.refused.empty()) sentences.push_back(FormatText(Host().LoadString(kSentUnusedText), named.refused));
  if (!named.notSent.empty()) sentences.push_back(FormatText(Host().LoadString(kCutNotSentText), named.notSent));
  if (!named.notCarried.empty()) {
    sentences.push_back(FormatText(Host().LoadString(kNotCarriedFollowing), named.notCarried));
  }
  if (named.notStored) sentences.push_back(Host().LoadString(kCutNotStoredText));
  std::string text;
  for (const std::string& sentence : sentences) text += (text.empty() ? "" : "\n\n") + sentence;
  return text;
}
