// The generic device object, its table upload and its table download.

#include "catalogue/generic_device.h"

#include "core/comm_obj.h"
#include "core/device_classes.h"
#include "core/host.h"

using namespace parm_result;

KIV_IMPLEMENT_DEVICE_CLASS(CGenDevObj)

namespace {

// Steps of the two table machines.
constexpr uint16_t kFirstStep = 1;
constexpr uint16_t kSendStep = 3;
constexpr uint16_t kReceiveStep = 4;

constexpr unsigned kSecondsPerRow = 3;
constexpr unsigned kSecondsWithoutRange = 10;
constexpr unsigned kTesselPercent = 60;
constexpr unsigned kDownloadTesselSeconds = 180;
constexpr unsigned kDownloadAnalogSeconds = 300;

bool BoxInTesselMode(CCommObj* link) {
  if (link == nullptr || !link->IsModemConnected()) return false;
  const short mode = link->GetModemMode();
  return mode == MODEM_MODE_TESSEL4 || mode == MODEM_MODE_TESSEL6;
}

// The command parameters of the generic device: write only, available online.
void SetCommandAccess(CCommObj* link, uint16_t& access, uint16_t& status) {
  access = PARM_WRITABLE;
  status = link != nullptr ? PARM_VALID : PARM_UNAVAILABLE;
}

}  // namespace

void MarkGenericTableUnread(CDevObj& device) {
  for (uint16_t id = catalogue_id::kFirstGenericEntry; id <= catalogue_id::kLastGenericEntry; ++id) {
    if (CParameter* entry = device.GetParameter(id)) entry->MarkUnread();
  }
}

// ---- Table upload ------------------------------------------------------------------------

CGenParmTableUpload::CGenParmTableUpload(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  AttachTo(owner, link, languageCode);
  SetCommandAccess(link, m_access, m_status);
}

bool CGenParmTableUpload::ReadRange(int16_t& first, int16_t& last) {
  CParameter* starting = FindParameter(catalogue_id::kStartingParameter);
  CParameter* ending = FindParameter(catalogue_id::kEndingParameter);
  if (starting == nullptr || ending == nullptr) return false;
  if (starting->GetChoiceEx(first, 3) != kDone || ending->GetChoiceEx(last, 3) != kDone) return false;
  return first >= 0 && last <= generic_table::kLargestNumber && first <= last &&
         last - first < generic_table::kRows;
}

bool CGenParmTableUpload::IsValidCommand(int32_t) {
  int16_t first = 0;
  int16_t last = 0;
  return ReadRange(first, last);
}

DeviceResult CGenParmTableUpload::ParseValueText(const std::string& text) {
  m_commandArgument = TextToLong(text);
  return kDone;
}

bool CGenParmTableUpload::IsValidText(std::string& text) { return IsValidCommand(TextToLong(text)); }

unsigned CGenParmTableUpload::GetExpectedSeconds() {
  int16_t first = 0;
  int16_t last = 0;
  unsigned seconds = kSecondsWithoutRange;
  CParameter* starting = FindParameter(catalogue_id::kStartingParameter);
  CParameter* ending = FindParameter(catalogue_id::kEndingParameter);
  if (starting != nullptr && ending != nullptr && starting->GetChoiceEx(first, 3) == kDone &&
      ending->GetChoiceEx(last, 3) == kDone && last >= first) {
    seconds = kSecondsPerRow * static_cast<unsigned>(last - first);
  }
  if (BoxInTesselMode(m_link)) seconds = seconds * kTesselPercent / 100;
  return seconds;
}

DeviceResult CGenParmTableUpload::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  if (m_step == kFirstStep) {
    CParameter* starting = FindParameter(catalogue_id::kStartingParameter);
    if (starting == nullptr) {
      m_writeState = kMissingParameter;
      return kDone;
    }
    if (starting->GetChoiceEx(m_cursor, 3) != kDone) {
      m_writeState = kDataInaccessible;
      return kDone;
    }
    if (m_owner != nullptr) MarkGenericTableUnread(*m_owner);
    m_step = kSendStep;
    return kDone;
  }
  int16_t first = 0;
  int16_t last = 0;
  if (!ReadRange(first, last) || m_cursor < first || m_cursor > last) {
    m_writeState = kAborted;
    return kDone;
  }
  CParameter* entry = FindParameter(generic_table::EntryId(m_cursor - first, generic_table::kIndex));
  if (entry == nullptr) {
    m_writeState = kAborted;
    return kDone;
  }
  if (m_step == kSendStep) {
    int16_t ignored = 0;
    if (entry->SetChoiceEx(m_cursor, 1) != kDone || entry->GetChoiceEx(ignored, 4) != kStarted) {
      m_writeState = kAborted;
      return kDone;
    }
    m_step = kReceiveStep;
    return kDone;
  }
  if (m_step != kReceiveStep) {
    m_writeState = kNoSuchStep;
    return kDone;
  }
  const ParmOpState read = entry->GetReadState(1);
  if (read == PARM_OP_RUNNING) return kDone;
  if (read == kInvalidOperation) {
    // The device has no such parameter: the row keeps the number, without a value.
    entry->SetChoiceEx(m_cursor, 1);
  } else if (read != PARM_OP_DONE && read != PARM_OP_IDLE) {
    m_writeState = read;
    return kDone;
  }
  if (m_cursor >= last) {
    m_writeState = PARM_OP_DONE;
    NotifyChanged();
    return kDone;
  }
  ++m_cursor;
  m_step = kSendStep;
  return kDone;
}

// ---- Table download ----------------------------------------------------------------------

CGenParmDownload::CGenParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  AttachTo(owner, link, languageCode);
  SetCommandAccess(link, m_access, m_status);
}

std::vector<uint16_t> CGenParmDownload::CarriedValues() const {
  std::vector<uint16_t> carried;
  if (m_owner != nullptr) {
    for (CParameter* parameter : m_owner->Parameters()) carried.push_back(parameter->GetId());
  }
  return carried;
}

std::vector<uint16_t> CGenParmDownload::PlannedValues() const { return m_planned; }

void CGenParmDownload::NoteRow(CParameter& entry) {
  if (!entry.SentWriteRequest()) return;
  Carrying({m_cursor});
  NoteSent();
  if (entry.GetWriteState(0) == PARM_OP_DONE) NoteAnswered();
}

unsigned CGenParmDownload::GetExpectedSeconds() {
  return BoxInTesselMode(m_link) ? kDownloadTesselSeconds : kDownloadAnalogSeconds;
}

// Every row is written by a request of its own, each changing the device at once. A row
// that could not be sent (its type or value unknown, a type of no length, a value that does
// not fit its type, a number past 11 bits) would end the download halfway, with the rows
// before it written and those after it not. So the request of every row with a number is
// built before the first goes out, and such a row ends the download there, with its code
// (125 + row) and nothing sent. The cursor is left at the row that failed.
bool CGenParmDownload::CheckEveryRow() {
  for (; m_cursor <= catalogue_id::kLastGenericEntry; m_cursor = static_cast<uint16_t>(m_cursor + 3)) {
    CParameter* entry = FindParameter(m_cursor);
    if (entry == nullptr) {
      Fail(kMissingParameter);
      return false;
    }
    if (!(entry->GetStatus(0) & PARM_VALID)) continue;
    auto* row = dynamic_cast<CGenericRowEntry*>(entry);
    if (row == nullptr || row->CheckRowRequest() != kDone) {
      Fail(RowFailure());
      return false;
    }
    m_planned.push_back(m_cursor);
  }
  return true;
}

DeviceResult CGenParmDownload::RowFailure() const {
  return static_cast<DeviceResult>(kFirstRowFailure + (m_cursor - catalogue_id::kFirstGenericEntry) / 3);
}

void CGenParmDownload::Fail(DeviceResult code) {
  m_writeState = code;
  if (m_owner != nullptr) MarkGenericTableUnread(*m_owner);
}

void CGenParmDownload::EndUnanswered() {
  if (m_writeState != PARM_OP_RUNNING) {
    CParmDownload::EndUnanswered();
    return;
  }
  // The row whose request is out may have reached the device.
  if (m_step == kReceiveStep) {
    if (CParameter* entry = FindParameter(m_cursor)) NoteRow(*entry);
  }
  Fail(kNoResponse);
  NotifyChanged();
}

DeviceResult CGenParmDownload::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  switch (m_step) {
    case kFirstStep:
      m_planned.clear();
      m_cursor = catalogue_id::kFirstGenericEntry;
      if (!CheckEveryRow()) return kDone;
      m_cursor = catalogue_id::kFirstGenericEntry;
      m_step = kSendStep;
      return kDone;
    case kSendStep:
      for (; m_cursor <= catalogue_id::kLastGenericEntry; m_cursor = static_cast<uint16_t>(m_cursor + 3)) {
        CParameter* entry = FindParameter(m_cursor);
        if (entry == nullptr) {
          Fail(kMissingParameter);
          return kDone;
        }
        if (!(entry->GetStatus(0) & PARM_VALID)) continue;
        int16_t number = 0;
        if (entry->GetChoiceEx(number, 3) != kDone || entry->SetChoiceEx(number, 2) != kStarted) {
          Fail(RowFailure());
          return kDone;
        }
        // Its request goes out with the entry's own steps.
        entry->ClearSentWriteRequest();
        m_step = kReceiveStep;
        return kDone;
      }
      m_writeState = PARM_OP_DONE;
      NotifyChanged();
      return kDone;
    case kReceiveStep: {
      CParameter* entry = FindParameter(m_cursor);
      if (entry == nullptr) {
        Fail(kMissingParameter);
        return kDone;
      }
      const ParmOpState write = entry->GetWriteState(0);
      if (write == PARM_OP_RUNNING) return kDone;
      NoteRow(*entry);
      entry->GetWriteState(1);
      if (write != PARM_OP_DONE) {
        Fail(RowFailure());
        return kDone;
      }
      m_cursor = static_cast<uint16_t>(m_cursor + 3);
      m_step = kSendStep;
      return kDone;
    }
    default:
      m_writeState = kNoSuchStep;
      return kDone;
  }
}

CGenParmWriteToNonVolatileMemory::CGenParmWriteToNonVolatileMemory(CDevObj* owner, CCommObj* link,
                                                                   uint16_t languageCode) {
  AttachTo(owner, link, languageCode);
  SetCommandAccess(link, m_access, m_status);
}

// ---- The generic device ------------------------------------------------------------------

CGenDevObj::CGenDevObj(CStatusSink* sink, CCommObj* link, bool keep) : CDevObj(sink, link) {
  const auto language = static_cast<uint16_t>(Host().LanguageCode());
  for (int row = 0; row < generic_table::kRows; ++row) {
    AddParameter(new CParmGenericEntryA(this, link, language,
                                        generic_table::EntryId(row, generic_table::kIndex)),
                 false);
    AddParameter(new CParmGenericEntryB(this, link, language,
                                        generic_table::EntryId(row, generic_table::kType)),
                 false);
    AddParameter(new CParmGenericEntryC(this, link, language,
                                        generic_table::EntryId(row, generic_table::kValue)),
                 false);
  }
  AddParameter(new CParmStartingParameter(this, link, language), false);
  AddParameter(new CParmEndingParameter(this, link, language), false);
  AddParameter(new CGenParmTableUpload(this, link, language), false);
  AddParameter(new CGenParmDownload(this, link, language), false);
  AddParameter(new CGenParmWriteToNonVolatileMemory(this, link, language), false);
  if (link != nullptr) AttachLink(keep);
}

CGenDevObj::~CGenDevObj() = default;

bool RegisterGenericDeviceClasses() { return RegisterDeviceType<CGenDevObj>(device_document::kTypeGeneric); }
