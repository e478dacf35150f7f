#pragma once
// One row of a device comparison: a parameter whose value differs between two device
// objects (CDevObj::BuildCompareRows), with the texts shown side by side.

#include <string>

#include "framework/archive/runtime_class.h"

class CCompareRow : public CObject {
 public:
  CCompareRow() = default;
  CCompareRow(std::string here, std::string there, int compare, int wizardValue)
      : hereText(std::move(here)), thereText(std::move(there)), compareFlag(compare),
        wizardValueFlag(wizardValue) {}

  std::string hereText;   // value text in this device object ("?????" when it has none)
  std::string thereText;  // value text of the same id in the other device object
  int compareFlag = 0;      // the parameter's compare flag
  int wizardValueFlag = 0;  // the parameter's wizard-value flag
};
