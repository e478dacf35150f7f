// The plug-in's entry point: the program creates the serial-port control by its class id.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "linkbox/linkbox_ctrl.h"
#include "linkbox/linkbox_ids.h"

namespace {

bool SameClassId(const char* a, const char* b) {
  if (std::strlen(a) != std::strlen(b)) return false;
  for (; *a; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  }
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) kiv::controls::Control* KivCreateControl(
    const char* clsid, QWidget* parent) {
  if (!clsid || !SameClassId(clsid, linkbox::kControlClsid)) return nullptr;
  return new CLinkboxCtrl(parent);
}
