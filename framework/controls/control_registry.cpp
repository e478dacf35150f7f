#include "framework/controls/control_registry.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace kiv::controls {
namespace {

std::string Folded(const std::string& clsid) {
  std::string folded = clsid;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return folded;
}

struct State {
  std::mutex mutex;
  std::map<std::string, std::string> libraries;  // folded class id -> library name
  std::map<std::string, void*> handles;          // library name -> dlopen handle (never closed)
};

State& Registry() {
  static State state;
  return state;
}

// Candidate paths for a library name: a path is taken as it is; a bare name is looked for
// next to the program, then in the build tree's plug-in folders, then on the loader path.
std::vector<std::string> Candidates(const std::string& library) {
  if (library.find('/') != std::string::npos) return {library};
  std::vector<std::string> paths;
  if (QCoreApplication::instance()) {
    paths.push_back(QDir(QCoreApplication::applicationDirPath()).filePath(
                        QString::fromStdString(library)).toStdString());
  }
#ifdef KIV_BINARY_DIR
  for (const char* folder : {"graph", "linkbox"}) {
    paths.push_back(std::string(KIV_BINARY_DIR) + "/" + folder + "/" + library);
  }
#endif
  paths.push_back(library);
  return paths;
}

}  // namespace

void ControlRegistry::Register(const std::string& clsid, const std::string& library) {
  State& state = Registry();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.libraries[Folded(clsid)] = library;
}

std::string ControlRegistry::LibraryFor(const std::string& clsid) {
  State& state = Registry();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.libraries.find(Folded(clsid));
  return it == state.libraries.end() ? std::string() : it->second;
}

std::unique_ptr<Control> ControlRegistry::Create(const std::string& clsid, QWidget* parent,
                                                 std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::unique_ptr<Control>();
  };
  std::string library = LibraryFor(clsid);
  if (library.empty()) return fail("No control is registered for class " + clsid + ".");

  void* handle = nullptr;
  {
    State& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.handles.find(library);
    if (it != state.handles.end()) {
      handle = it->second;
    } else {
      std::string lastError;
      for (const std::string& path : Candidates(library)) {
        if (path.find('/') != std::string::npos && !QFileInfo::exists(QString::fromStdString(path)))
          continue;
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        if (const char* why = ::dlerror()) lastError = why;
      }
      if (!handle) return fail("The control library " + library + " cannot be loaded. " + lastError);
      state.handles[library] = handle;
    }
  }
  auto create = reinterpret_cast<KivCreateControlFn>(::dlsym(handle, "KivCreateControl"));
  if (!create) return fail("The control library " + library + " does not make controls.");
  std::unique_ptr<Control> control(create(clsid.c_str(), parent));
  if (!control) return fail("The control library " + library + " does not make class " + clsid + ".");
  return control;
}

}  // namespace kiv::controls
