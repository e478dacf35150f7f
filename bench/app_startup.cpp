// bench-needs: kiv_app
// Start-up of the program to a shown main window, splash skipped with the "Embedding"
// switch: Language library, single-instance check, settings store, link, main frame, data
// folders, settings, log file. The link's port is a path that does not exist, so no probe
// waits; the settings root is a temporary folder that the first round fills in.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>

#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "bench/program_scratch.h"

namespace {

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
  const ProgramScratch scratch("kiv_bench_startup");
  if (!scratch.ok()) return 1;

  int status = 0;
  {
    QApplication application(argc, argv);
    status = RunBenchmarks(argc, argv);
  }
  return status;
}
