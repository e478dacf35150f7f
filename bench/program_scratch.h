#pragma once
// A scratch world for a benchmark that starts the program: its settings, single-instance
// lock and data folders go into a new temporary folder, and the link's port is a path that
// does not exist there, so no probe waits. The folder is removed with the object.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "platform/registry.h"

class ProgramScratch {
 public:
  // `name` makes the folder's name: /tmp/<name>_XXXXXX. ok() is false when it cannot be made.
  explicit ProgramScratch(const std::string& name) {
    std::string pattern = "/tmp/" + name + "_XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    root_ = pattern;
    std::filesystem::create_directories(root_ / "run");
    ::chmod((root_ / "run").c_str(), 0700);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("KIV_REGISTRY_ROOT", (root_ / "registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    CRegistryStore((root_ / "registry").string())
        .SetString("Software\\Corvane\\ProgramData\\KIV\\Options", "Linkbox", (root_ / "no-port").string());
  }
  ~ProgramScratch() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ProgramScratch(const ProgramScratch&) = delete;
  ProgramScratch& operator=(const ProgramScratch&) = delete;

  bool ok() const { return !root_.empty(); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Runs the benchmarks the command line selects; the process's exit status (1 for an
// argument the benchmark library does not know).
inline int RunBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
