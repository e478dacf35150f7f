// Velmor segment limits, segment coefficients and reverse polynomial.

#include "models/pressure_temperature_mv/velmor_segments.h"

#include <array>

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/host.h"
#include "models/pressure_temperature_mv/device_tag_cache.h"

using namespace parm_result;

namespace {

constexpr uint16_t kFirstLimit = 645;
constexpr uint16_t kFirstSegment = 652;
constexpr uint16_t kFirstPolynomial = 676;
constexpr uint16_t kLastMember = 679;
constexpr uint16_t kPolynomialNames = 36285;
constexpr uint16_t kSegmentNames = 36289;

std::array<VelmorTableSpec, kLastMember - kFirstLimit + 1> BuildSpecs() {
  std::array<VelmorTableSpec, kLastMember - kFirstLimit + 1> specs{};
  for (uint16_t id = kFirstLimit; id <= kLastMember; ++id) {
    VelmorTableSpec& desc = specs[id - kFirstLimit];
    desc.id = id;
    if (id < kFirstSegment) {
      desc.frame = VelmorTableFrame::kLimit;
      desc.address = static_cast<uint8_t>(0x60 + 4 * (id - kFirstLimit));
      desc.firstOfFrame = id;
    } else if (id < kFirstPolynomial) {
      const int segment = (id - kFirstSegment) / 4;
      desc.frame = VelmorTableFrame::kSegment;
      desc.address = static_cast<uint8_t>(0x10 * segment);
      desc.firstOfFrame = static_cast<uint16_t>(kFirstSegment + 4 * segment);
    } else {
      desc.frame = VelmorTableFrame::kPolynomial;
      desc.address = 0x00;
      desc.firstOfFrame = kFirstPolynomial;
    }
  }
  return specs;
}

const std::array<VelmorTableSpec, kLastMember - kFirstLimit + 1> kSpecs = BuildSpecs();

}  // namespace

const VelmorTableSpec& VelmorTableMember(uint16_t id) { return kSpecs[id - kFirstLimit]; }

CVelmorTableNumber::CVelmorTableNumber(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       double initial, uint16_t id)
    : CVelmorParm<CParmVelmorFloat>(owner, link, languageCode), m_spec(VelmorTableMember(id)) {
  m_id = id;
  m_name = Host().LoadString(id >= kFirstPolynomial ? kPolynomialNames + (id - kFirstPolynomial)
                                                    : kSegmentNames + (id - kFirstLimit));
  InitNumber(initial);
}

CVelmorTableNumber::~CVelmorTableNumber() { PushToLink(); }

DeviceResult CVelmorTableNumber::PushToLink() {
  if (m_link != nullptr && (m_status & PARM_VALID)) {
    m_link->SetCachedNumber(m_number, static_cast<short>(m_status), m_id);
  }
  return kDone;
}

DeviceResult CVelmorTableNumber::BuildWriteRequest1() {
  if (m_spec.frame == VelmorTableFrame::kLimit) {
    BuildChecksumFrame(m_request, velmor_frame::kWriteSegments, 8, m_spec.address);
    wire::PutSingle(m_pendingNumber, &m_request[3]);
    SealChecksumFrame(m_request);
    return kDone;
  }
  double values[4] = {};
  for (int position = 0; position < 4; ++position) {
    const auto id = static_cast<uint16_t>(m_spec.firstOfFrame + position);
    if (id == m_id) {
      values[position] = m_pendingNumber;
      continue;
    }
    if (FindParameter(id) == nullptr) return kMissingParameter;
  }
  for (int position = 0; position < 4; ++position) {
    const auto id = static_cast<uint16_t>(m_spec.firstOfFrame + position);
    if (id != m_id && FindParameter(id)->GetNumberEx(values[position], 3) != kDone) {
      return kIncompleteData;
    }
  }
  const bool polynomial = m_spec.frame == VelmorTableFrame::kPolynomial;
  BuildChecksumFrame(m_request, polynomial ? velmor_frame::kWritePolynomial : velmor_frame::kWriteSegments,
                     20, m_spec.address);
  for (int position = 0; position < 4; ++position) {
    wire::PutSingle(values[position], &m_request[static_cast<size_t>(3 + 4 * position)]);
  }
  SealChecksumFrame(m_request);
  return kDone;
}

DeviceResult CVelmorTableNumber::DecodeFromUpload() {
  if (m_status != PARM_UNREAD) return kDone;
  std::string tagText;
  if (!ReadOwnTag(*this, tagText)) return kDone;
  if (m_link != nullptr && CacheHoldsTag(*m_link, tagText)) {
    double number = PARM_NO_VALUE;
    short status = 0;
    if (m_link->GetCachedNumber(&number, &status, m_id) == 0) {
      m_number = number;
      m_status = static_cast<uint16_t>(status);
    }
  }
  if (m_status != PARM_VALID) {
    m_number = 0.0;
    m_status = PARM_VALID;
  }
  NotifyChanged();
  return kDone;
}

#define KIV_DEFINE_VELMOR_TABLE_MEMBER(Name, id)                                            \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial)         \
      : CVelmorTableNumber(owner, link, languageCode, initial, id) {}
KIV_VELMOR_TABLE_MEMBERS(KIV_DEFINE_VELMOR_TABLE_MEMBER)
#undef KIV_DEFINE_VELMOR_TABLE_MEMBER
