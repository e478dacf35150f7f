// The device tag check of the link's value cache.

#include "models/pressure_temperature_mv/device_tag_cache.h"

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"

bool ReadOwnTag(const CParameter& self, std::string& tag) {
  CDevObj* owner = self.GetOwner();
  CParameter* tagId = owner != nullptr ? owner->GetParameter(catalogue_id::kTagId) : nullptr;
  return tagId != nullptr && (tagId->GetStatus(0) & PARM_VALID) &&
         tagId->GetValueTextEx(tag, 3) == parm_result::kDone;
}

bool CacheHoldsTag(CCommObj& link, const std::string& tag) {
  std::string cachedTag;
  short cachedStatus = 0;
  return link.GetCachedText(&cachedTag, &cachedStatus, catalogue_id::kTagId) == 0 && cachedTag == tag;
}
