// bench-needs: kiv_app
// Start-up of the program to a shown main window, splash skipped with the "Embedding"
// switch: Language library, single-instance check, settings store, link, main frame, data
// folders, settings, log file. The link's port is a path that does not exist, so no probe
// waits; the settings root is a temporary folder that the first round fills in.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QWindow>
#include <filesystem>

#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "platform/registry.h"

namespace {

std::filesystem::path g_root;

void StartToShownWindow(benchmark::State& state) {
  for (auto _ : state) {
    CKivApp app;
    if (!app.InitInstance({"kiv", "-Embedding"})) {
      state.SkipWithError("start-up failed");
      break;
    }
    QApplication::processEvents();
    QWindow* window = app.MainFrame()->windowHandle();
    benchmark::DoNotOptimize(window && window->isExposed());
    state.PauseTiming();
    app.ExitInstance();
    state.ResumeTiming();
  }
}
BENCHMARK(StartToShownWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/kiv_bench_startup_XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  g_root = pattern;
  std::filesystem::create_directories(g_root / "run");
  ::chmod((g_root / "run").c_str(), 0700);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
  ::setenv("KIV_REGISTRY_ROOT", (g_root / "registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (g_root / "run").c_str(), 1);
  CRegistryStore((g_root / "registry").string())
      .SetString("Software\\Corvane\\ProgramData\\KIV\\Options", "Linkbox", (g_root / "no-port").string());

  int status = 0;
  {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      status = 1;
    } else {
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(g_root, ignored);
  return status;
}
