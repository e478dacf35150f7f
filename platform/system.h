#pragma once
// What the program asks of the operating system besides files and ports: the version
// kind that chooses where settings live, the shared documents root, the program folder,
// whether a target may be written by this user, whether the process is elevated, and the
// table of language abbreviations that gives the language code.

#include <string>
#include <string_view>

// The settings kind: 6 (the modern kind: machine-wide settings) unless a test set 5
// (per-user profile settings).
int SystemVersionKind();
// Sets the kind that SystemVersionKind answers; 0 restores the default 6.
void OverrideSystemVersionKind(int kind);

// The shared documents root: $XDG_DATA_HOME, else $HOME/.local/share. No trailing '/'.
std::string SharedDocumentsRoot();

// The folder of the program's data files, with a trailing '/': <prefix>/share/kiv/ of an
// installed program (found next to its bin folder), else the folder of the executable,
// which is the build tree's folder when run from there.
std::string ProgramFolder();

// True when the process runs with effective uid 0.
bool IsProcessElevated();

// True when a file or folder at `path` must not be written by this program: the root
// folder itself or anything directly in it, anything under /usr, /etc, /bin, /lib or
// /sbin, or a target this user cannot write (an existing target without write access,
// or a new one whose nearest existing folder is not writable). Relative paths count from
// the current folder; "." and ".." are resolved first.
bool IsProtectedLocation(std::string_view path);

// Reads a whole file; false (with the reason in `error` when given) when it cannot.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);

// Replaces a file in one step: the bytes go to a new file beside it, are flushed to the
// disk and renamed over the target, so a failure at any point leaves the old file (or
// no file) as it was. An existing file's permission bits are kept. False, with the
// reason in `error` and the failed step's errno in `errorNumber` when given, when the file
// could not be written; `errorNumber` is 0 after a success. A path that is a symbolic link
// (or a chain of them) writes the file the link names and keeps the link; a link whose
// target does not exist yet creates that target.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         int* errorNumber = nullptr);
// The file a path names with its symbolic links followed, one after the other (a relative
// target counts from the link's folder). A path that is no link is its own target, and a
// link to a name that does not exist yet gives that name. False, with errno ELOOP, for a
// chain too long to be anything but a loop.
bool FollowLinks(const std::string& path, std::string& target);
// The start of the name of the new file WriteFileAtomically writes beside its target; a
// file of that name that outlives its writer was left by one that died.
inline constexpr char kAtomicWriteTempPrefix[] = ".kiv-save-";

// The path made absolute and free of ".", ".." and repeated '/', without touching the
// file system beyond asking for the current folder.
std::string NormalizePath(std::string_view path);

// The file name of a path: what follows its last '/', or the whole path without one.
std::string FileNameOf(const std::string& path);

// The 50 three-letter language abbreviations; a language code is the index into it.
inline constexpr int kLanguageCount = 50;
inline constexpr int kDefaultLanguageCode = 14;  // "enu"
extern const char* const kLanguageAbbreviations[kLanguageCount];

// The code of an abbreviation: its first three characters lower-cased and looked up
// exactly; 14 when it is not in the table.
int LanguageCodeFromAbbreviation(std::string_view abbreviation);
