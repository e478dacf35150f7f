#include "app/data_setup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace data_setup {
namespace {

namespace fs = std::filesystem;

// What the shipped data set holds for each data folder: its sub-folder and the extension
// of its files. The device folder gets nothing.
struct ShippedKind {
  const char* folder;
  const char* extension;
};
constexpr ShippedKind kKinds[kFolderCount] = {
    {nullptr, nullptr},         {"Element", ".txt"}, {"Fluid", ".txt"}, {"Material", ".txt"},
    {"PipeSchedule", ".txt"}, {"Sensor", ".txt"},  {"Templates", ".mdt"},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

bool HasExtension(const fs::path& file, const std::string& extension) {
  return Lower(file.extension().string()) == extension;
}

// True when the folder lies under root (both as written, the settings' trailing '/'
// ignored).
bool IsUnder(const std::string& folder, const std::string& root) {
  if (root.empty() || folder.size() <= root.size()) return false;
  return folder.compare(0, root.size(), root) == 0 && folder[root.size()] == '/';
}

// The regular files of a folder whose extension is the kind's.
std::vector<fs::path> FilesOfKind(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && HasExtension(it->path(), extension)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::string ShippedDataFolder(const std::string& programFolder) {
  if (programFolder.empty()) return std::string();
  return programFolder + (programFolder.back() == '/' ? "" : "/") + "data/";
}

bool CreateOwnedFolders(const Folders& folders, const std::string& root) {
  bool all = true;
  for (const std::string& folder : folders) {
    if (!IsUnder(folder, root)) continue;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) all = false;
  }
  return all;
}

int InstallShippedData(const Folders& folders, const std::string& root, const std::string& programFolder) {
  const std::string shipped = ShippedDataFolder(programFolder);
  if (shipped.empty()) return 0;
  int copied = 0;
  for (int i = 0; i < kFolderCount; ++i) {
    const ShippedKind& kind = kKinds[i];
    if (kind.folder == nullptr || !IsUnder(folders[i], root)) continue;
    const fs::path target(folders[i]);
    // A folder that already holds files of the kind is the user's to keep as it is.
    if (!fs::is_directory(target) || !FilesOfKind(target, kind.extension).empty()) continue;
    for (const fs::path& source : FilesOfKind(fs::path(shipped) / kind.folder, kind.extension)) {
      std::error_code error;
      // skip_existing: a file of that name (any kind) is never replaced.
      if (fs::copy_file(source, target / source.filename(), fs::copy_options::skip_existing, error) && !error) {
        ++copied;
      }
    }
  }
  return copied;
}

}  // namespace data_setup
