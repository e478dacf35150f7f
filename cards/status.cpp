#include "cards/status.h"

CStatus::CStatus(int16_t* member, uint16_t flags, unsigned controlId, uint16_t parameterId)
    : flags_(flags), controlIds_{controlId}, parameterId_(parameterId), kind_(STATUS_KIND_CHOICE), member_(member) {}

CStatus::CStatus(std::string* member, uint16_t flags, unsigned controlId, uint16_t parameterId)
    : flags_(flags), controlIds_{controlId}, parameterId_(parameterId), kind_(STATUS_KIND_TEXT), member_(member) {}

CStatus::CStatus(std::vector<std::string>* member, uint16_t flags, unsigned controlId, uint16_t parameterId)
    : flags_(flags),
      controlIds_{controlId},
      parameterId_(parameterId),
      kind_(STATUS_KIND_FLAG_NAMES),
      member_(member) {}
