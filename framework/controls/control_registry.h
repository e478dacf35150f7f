#pragma once
// Finds a control plug-in by class id and creates controls from it. Class ids are written
// in their registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and compared without case.

#include <functional>
#include <memory>
#include <string>

#include "framework/controls/control_plugin.h"

namespace kiv::controls {

class ControlRegistry {
 public:
  // Registers (or replaces) the library that implements a class id. A bare file name is
  // searched for next to the program, then (for a program run from the build tree only) in
  // the build tree's plug-in folders, then on the loader path.
  static void Register(const std::string& clsid, const std::string& library);
  // The library registered for a class id, or "" when none is.
  static std::string LibraryFor(const std::string& clsid);
  // Loads the library (once) and creates a control; nullptr with a reason in *error when
  // the class id is unknown, the library cannot be loaded or it does not make the control.
  static std::unique_ptr<Control> Create(const std::string& clsid, QWidget* parent,
                                         std::string* error = nullptr);

  // Told once per library, the first time it cannot be loaded: the library's name and the
  // loader's reason. The program logs it and tells the user, so that a plug-in missing
  // from an installation does not just leave a blank where its control belongs.
  using LoadFailureHandler = std::function<void(const std::string& library, const std::string& why)>;
  static void SetLoadFailureHandler(LoadFailureHandler handler);
};

}  // namespace kiv::controls
