/*
 * Answers questions about the process and its surroundings from environment variables, /proc, the
 * password database and stat/access, and reads and replaces files. ProgramFolder and
 * IsProtectedLocation work on NormalizePath's absolute, dot-free form, which ParentOf climbs one
 * '/' at a time. WriteFileAtomically first resolves links with FollowLinks so its temporary file
 * sits in the final target's folder, where the rename stays within one folder.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// 0 means no override; any other value is what SystemVersionKind answers.
std::atomic<int> versionKindOverride{0};

constexpr int kModernKind = 6;

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable set to the empty string counts as unset.
  return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/tmp";
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& normalized) {
  const size_t slash = normalized.find_last_of('/');
  // For "/a/b" this gives "/a"; for "/a" the slash is at 0 and the answer is "/", as it is for a
  // path with no slash.
  return (slash == 0 || slash == std::string::npos) ? "/" : normalized.substr(0, slash);
}

bool IsUnder(const std::string& path, std::string_view top) {
  // The character after the prefix must end the path or be '/', so "/usr/lib" is under "/usr" but
  // "/usrx" is not.
  return path.compare(0, top.size(), top) == 0 && (path.size() == top.size() || path[top.size()] == '/');
}

}  // namespace

const char* const kLanguageAbbreviations[kLanguageCount] = {
    "afk", "euq", "cat", "dan", "nlb", "nld", "ena", "eng", "enc", "enb",
    "eni", "enj", "enz", "ens", "enu", "fin", "frb", "frc", "frl", "fra",
    "frs", "dea", "dec", "del", "deu", "des", "isl", "ind", "ita", "its",
    "nor", "non", "ptb", "ptg", "ess", "esl", "eso", "esc", "esd", "esf",
    "esg", "esm", "esn", "esa", "esz", "esr", "esp", "esy", "esv", "sve",
};

int LanguageCodeFromAbbreviation(std::string_view abbreviation) {
  std::string lower(abbreviation.substr(0, 3));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Searching from the last entry down, a repeated abbreviation would give its higher code; input
  // shorter than three characters is compared whole, so "en" matches nothing and gives 14.
  for (int code = kLanguageCount - 1; code >= 0; --code) {
    if (lower == kLanguageAbbreviations[code]) return code;
  }
  return kDefaultLanguageCode;
}

int SystemVersionKind() {
  const int kind = versionKindOverride.load();
  return kind != 0 ? kind : kModernKind;
}

void OverrideSystemVersionKind(int kind) { versionKindOverride.store(kind); }

std::string SharedDocumentsRoot() {
  std::string root = EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share");
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink does not end the text with a NUL, so its length builds the string.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return NormalizePath(".") + "/";
  const std::string exeFolder = ParentOf(std::string(buffer, static_cast<size_t>(length)));
  const std::string installed = NormalizePath(exeFolder + "/../share/kiv");
  if (IsDirectory(installed)) return installed + "/";
  return exeFolder == "/" ? "/" : exeFolder + "/";
}

bool IsProcessElevated() { return geteuid() == 0; }

std::string NormalizePath(std::string_view path) {
  std::string full;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    full = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    full += '/';
  }
  full += path;
  std::vector<std::string> parts;
  size_t start = 0;
  // Using <= lets the text after the last '/' count as a part; empty parts and "." are dropped and
  // ".." at the top stays at the root, so "/a/./b/../c/" becomes "/a/c".
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normalized;
  for (const std::string& part : parts) normalized += "/" + part;
  return normalized.empty() ? "/" : normalized;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsProtectedLocation(std::string_view path) {
  const std::string target = NormalizePath(path);
  // The root itself and any entry directly in it, such as "/home", are protected before any file
  // system check.
  if (target == "/" || ParentOf(target) == "/") return true;
  for (std::string_view top : {"/usr", "/etc", "/bin", "/lib", "/sbin"}) {
    if (IsUnder(target, top)) return true;
  }
  struct stat st;
  // An existing entry, including a dangling link that lstat finds, is judged by write access
  // alone.
  if (lstat(target.c_str(), &st) == 0) return access(target.c_str(), W_OK) != 0;
  // A new target: the nearest folder that exists must take new entries.
  std::string folder = ParentOf(target);
  while (folder != "/" && stat(folder.c_str(), &st) != 0) folder = ParentOf(folder);
  if (!IsDirectory(folder)) return true;  // a file stands where a folder is needed
  // Creating an entry needs both write and search permission on the folder.
  return access(folder.c_str(), W_OK | X_OK) != 0;
}

namespace {

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Reason("Cannot open", path, errno);
    return false;
  }
  // out is cleared only once the file opened; after a read error it keeps the bytes read so far.
  out.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error) *error = Reason("Cannot read", path, errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    out.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  // As many links as the kernel itself follows in one path before it gives up.
  constexpr int kMaxLinks = 40;
  // A chain of 40 links resolves, the last pass finding a non-link; a 41st link is followed but
  // never checked, so that chain ends in ELOOP.
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    // A link holds at most PATH_MAX - 1 bytes.
    char buffer[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), buffer, sizeof buffer);
    if (length < 0) return true;  // gone meanwhile: the path is written as it is
    std::string next(buffer, static_cast<size_t>(length));
    // A relative target counts from the folder that holds the link.
    const size_t slash = target.find_last_of('/');
    // A relative target replaces the link's own name: "/a/link" holding "b" becomes "/a/b".
    if (!next.empty() && next.front() != '/' && slash != std::string::npos) next = target.substr(0, slash + 1) + next;
    target = std::move(next);
  }
  errno = ELOOP;
  return false;
}

bool WriteFileAtomically(const std::string& givenPath, std::string_view bytes, std::string* error,
                         int* errorNumber) {
  // Shared by all calls in the process; with the process id it keeps temporary names of concurrent
  // calls apart, and O_EXCL settles any collision left.
  static std::atomic<unsigned> counter{0};
  if (errorNumber) *errorNumber = 0;
  // Through a symbolic link the file it names is replaced and the link stays: the new file
  // is made beside the target, in the target's folder, and renamed over the target.
  std::string path;
  if (!FollowLinks(givenPath, path)) {
    const int failure = errno;
    if (error) *error = Reason("Cannot write", givenPath, failure);
    if (errorNumber) *errorNumber = failure;
    return false;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // A short name of its own, not the target's name with more after it: a target whose
    // name is as long as the file system allows can still be written.
    temp = (folder == "/" ? std::string() : folder) + "/" + kAtomicWriteTempPrefix + std::to_string(getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name is worth another try; any other error ends the attempts, and after 100
    // taken names errno is still EEXIST.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int failure = errno;
    if (error) *error = Reason("Cannot create a file beside", path, failure);
    if (errorNumber) *errorNumber = failure;
    return false;
  }
  int failure = 0;
  size_t done = 0;
  while (failure == 0 && done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write that takes no bytes yet reports no error would loop forever, so it counts as EIO.
    if (wrote <= 0) failure = wrote < 0 ? errno : EIO;
    else done += static_cast<size_t>(wrote);
  }
  struct stat old;
  // An EPERM from fchmod is not counted as a failure; the new file then keeps its creation mode,
  // 0666 less the umask.
  if (failure == 0 && stat(path.c_str(), &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0 &&
      errno != EPERM) {
    failure = errno;
  }
  // The data reaches the disk before the rename, so a crash cannot leave the target name on a
  // partial file.
  if (failure == 0 && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && rename(temp.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    // The rename is the only step that touches the target, so on any failure removing the
    // temporary file leaves the target as it was.
    unlink(temp.c_str());
    if (error) *error = Reason("Cannot write", path, failure);
    if (errorNumber) *errorNumber = failure;
    return false;
  }
  // Syncing the folder makes the rename itself durable; a failure here is ignored because the new
  // content is already in place.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}
