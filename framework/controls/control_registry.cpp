#include "framework/controls/control_registry.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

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
  std::set<std::string> failuresReported;        // libraries whose load failure was told
  ControlRegistry::LoadFailureHandler onLoadFailure;
};

State& Registry() {
  static State state;
  return state;
}

// Candidate paths for a library name: a path is taken as it is; a bare name is looked for
// next to the program, then in the build tree's plug-in folders, then on the loader path.
// Only a program inside the build tree looks there: an installed program must find its
// plug-ins in its own installation, and would otherwise work only while the tree it was
// built in still exists.
std::vector<std::string> Candidates(const std::string& library) {
  if (library.find('/') != std::string::npos) return {library};
  std::vector<std::string> paths;
  QString programFolder;
  if (QCoreApplication::instance()) {
    programFolder = QCoreApplication::applicationDirPath();
    paths.push_back(QFile::encodeName(QDir(programFolder).filePath(QString::fromStdString(library)))
                        .toStdString());
  }
#ifdef KIV_BINARY_DIR
  const QString buildTree = QDir::cleanPath(QFile::decodeName(KIV_BINARY_DIR));
  const QString program = QDir::cleanPath(programFolder);
  if (program == buildTree || program.startsWith(buildTree + QLatin1Char('/'))) {
    for (const char* folder : {"graph", "linkbox"}) {
      paths.push_back(std::string(KIV_BINARY_DIR) + "/" + folder + "/" + library);
    }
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

void ControlRegistry::SetLoadFailureHandler(LoadFailureHandler handler) {
  State& state = Registry();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.onLoadFailure = std::move(handler);
  state.failuresReported.clear();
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
  LoadFailureHandler report;
  std::string reportWhy;
  {
    State& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.handles.find(library);
    if (it != state.handles.end()) {
      handle = it->second;
    } else {
      std::string lastError;
      for (const std::string& path : Candidates(library)) {
        if (path.find('/') != std::string::npos && !QFileInfo::exists(QFile::decodeName(path.c_str())))
          continue;
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        if (const char* why = ::dlerror()) lastError = why;
      }
      // A library registered by a path that does not exist was never tried.
      if (!handle && lastError.empty()) lastError = library + ": " + std::strerror(ENOENT);
      reportWhy = lastError;
      if (!handle) {
        if (state.failuresReported.insert(library).second) report = state.onLoadFailure;
      } else {
        state.handles[library] = handle;
      }
    }
  }
  if (!handle) {
    // Told outside the lock: the handler shows a message box, whose event loop may create
    // further controls.
    if (report) report(library, reportWhy);
    return fail("The control library " + library + " cannot be loaded. " + reportWhy);
  }
  auto create = reinterpret_cast<KivCreateControlFn>(::dlsym(handle, "KivCreateControl"));
  if (!create) return fail("The control library " + library + " does not make controls.");
  std::unique_ptr<Control> control(create(clsid.c_str(), parent));
  if (!control) return fail("The control library " + library + " does not make class " + clsid + ".");
  return control;
}

}  // namespace kiv::controls
