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

int CStatus::ButtonChoice(size_t button) const {
  return button < buttonChoices_.size() ? buttonChoices_[button] : static_cast<int>(button);
}

int CStatus::ButtonOf(int choice) const {
  if (buttonChoices_.empty()) return choice;
  for (size_t i = 0; i < buttonChoices_.size(); ++i) {
    if (buttonChoices_[i] == choice) return static_cast<int>(i);
  }
  return -1;
}
