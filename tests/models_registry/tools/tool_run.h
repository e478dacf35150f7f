// The test tools run as programs from a test, as a technician runs them: the exit code, the
// standard output and the end of the standard error; and a folder of its own for each
// test's files.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace kivtest {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;  // the last lines of its standard error (progress, the link's traces)
};

inline std::ostream& operator<<(std::ostream& os, const ToolRun& run) {
  return os << "exit " << run.exitCode << "\n" << run.out << "--- standard error, last lines:\n" << run.err;
}

// Runs a tool with its standard output captured, and the end of its standard error.
inline ToolRun RunTool(const std::string& command) {
  namespace fs = std::filesystem;
  ToolRun run;
  const std::string errPath = (fs::temp_directory_path() / ("kiv-tool-err-" + std::to_string(::getpid()))).string();
  FILE* pipe = ::popen((command + " 2>" + errPath).c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errPath);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  run.err = all.size() > 4000 ? all.substr(all.size() - 4000) : all;
  fs::remove(errPath);
  return run;
}

// A path as one argument of a shell command.
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// An empty folder for the running test's files, named after the prefix, the process and the
// test (a parameterised test's "/" becomes "-", so that the folder is one level deep).
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace kivtest
