/*
 * Builds the identification device object and its four parameters, choosing each parameter's
 * starting status and access by whether a link is given. Online, values start unread or unknown so
 * that reading the device fills them in. Offline, they start valid from the given initial values,
 * unknown when given the placeholder, or unavailable. The constructor adds all four parameters
 * before it attaches the link, and the registration function enters the class in the device-class
 * registry.
 */
#include "catalogue/dev_obj_gen.h"

#include "core/comm_obj.h"
#include "core/device_classes.h"
#include "core/host.h"

KIV_IMPLEMENT_DEVICE_CLASS(CDevObjGen)

// ---- Parameters of the identification device -------------------------------------------

CGenParmTagId::CGenParmTagId(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                             const std::string& initialText) {
  AttachTo(owner, link, languageCode);
  m_valueText = initialText;
  // Online the given text is never taken as read; offline only the unknown placeholder stays
  // unknown, so any other given tag counts as valid.
  if (link != nullptr || initialText == kUnknownValueText) {
    m_status = PARM_UNKNOWN;
  } else {
    m_status = PARM_VALID;
  }
}

CGenParmTagId::~CGenParmTagId() {
  // Only the model device objects leave their tag behind for the next device object.
  m_noPush = true;
}

CGenParmTransmitterType::CGenParmTransmitterType(CDevObj* owner, CCommObj* link,
                                                 uint16_t languageCode, int16_t initialChoice) {
  AttachTo(owner, link, languageCode);
  m_choice = initialChoice;
  if (link != nullptr) {
    m_status = PARM_UNREAD;
  } else {
    // Offline, only the unidentified choice is unknown; any other given type counts as valid.
    m_status = initialChoice == transmitter_type::kUnidentified ? PARM_UNKNOWN : PARM_VALID;
  }
}

CGenParmUpload::CGenParmUpload(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  AttachTo(owner, link, languageCode);
  m_access = PARM_WRITABLE;
  m_status = link != nullptr ? PARM_VALID : PARM_UNAVAILABLE;
}

CGenParmGrossStatus::CGenParmGrossStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  AttachTo(owner, link, languageCode);
  // Offline, access 0 makes Gross Status neither readable nor writable.
  m_access = link != nullptr ? PARM_READABLE : 0;
  m_status = link != nullptr ? PARM_UNREAD : PARM_UNAVAILABLE;
}

// ---- The identification device -----------------------------------------------------------

CDevObjGen::CDevObjGen(CStatusSink* sink, CCommObj* link, bool keep) : CDevObj(sink, link) {
  const auto language = static_cast<uint16_t>(Host().LanguageCode());
  AddParameter(new CGenParmTagId(this, link, language, kUnknownValueText), true);
  AddParameter(
      new CGenParmTransmitterType(this, link, language, transmitter_type::kUnidentified), true);
  AddParameter(new CGenParmUpload(this, link, language), true);
  AddParameter(new CGenParmGrossStatus(this, link, language), true);
  if (link != nullptr) AttachLink(keep);
}

CDevObjGen::~CDevObjGen() = default;

CDevObjGen* CDevObjGen::CopyFrom(const CDevObj& other) {
  CopyValuesFrom(other);
  return this;
}

bool RegisterCatalogueDeviceClasses() { return RegisterDeviceClass(CDevObjGen::kRuntimeClass); }
