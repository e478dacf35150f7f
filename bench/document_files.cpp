// bench-needs: kiv_app kiv_models
// The device files of the two largest models, Holvin (CDevObjFenwaMV, 165 parameters) and
// Elvix (CDevObjElvix): saving a document to its device file, opening the file into a
// document, comparing two documents of the model, exporting a document to its text file
// and importing that export into a new device object. Each prints its time against the
// limit `limit_ms` (a file command the user waits for); nothing is asserted.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/import_export.h"
#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/host_stub.h"
#include "framework/language_library.h"
#include "models/magflow/magflow_device.h"
#include "models/registry/device_models.h"
#include "platform/system.h"

namespace {

constexpr double kLimitMs = 100.0;
constexpr uint16_t kTypeHolvin = 32009;  // the magnetic-flow family's type word
constexpr uint16_t kTypeElvix = 32006;

// The program's strings, device models and a scratch folder, made once.
struct World {
  World() {
    static int argc = 1;
    static char name[] = "bench_document_files";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
    if (!library.Load()) std::abort();
    kiv::LanguageLibrary::SetCurrent(&library);
    host.stringSource = [this](unsigned id) { return library.LoadString(id); };
    SetHost(&host);
    RegisterDeviceModels();
    folder = std::filesystem::temp_directory_path() / ("kiv_bench_documents_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~World() {
    SetHost(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::unique_ptr<QCoreApplication> app;
  kiv::LanguageLibrary library;
  HostStub host;
  std::filesystem::path folder;
};

World& TheWorld() {
  static World world;
  return world;
}

// A new document of the model, its values settled.
std::unique_ptr<CKivDoc> NewDocument(uint16_t type) {
  // The device classes find their type names through the world's string table.
  TheWorld();
  auto document = std::make_unique<CKivDoc>(false);
  if (type == kTypeHolvin) {
    document->SetDevice(std::make_unique<CDevObjFenwaMV>(nullptr, TheWorld().host.LanguageCode(), nullptr, false),
                        type);
  } else if (document->CreateDevice(nullptr, "Elvix") != type) {
    std::abort();
  }
  for (int i = 0; i < 4; ++i) document->Device()->Poll();
  document->SetSummaryText("Benchmark document");
  return document;
}

std::string PathFor(uint16_t type, const char* suffix) {
  return (TheWorld().folder / (std::to_string(type) + suffix)).string();
}

void Report(benchmark::State& state, size_t bytes) {
  state.counters["limit_ms"] = kLimitMs;
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void Save(benchmark::State& state) {
  const auto type = static_cast<uint16_t>(state.range(0));
  auto document = NewDocument(type);
  const std::string path = PathFor(type, ".kiv");
  for (auto _ : state) {
    if (!document->OnSaveDocument(path)) state.SkipWithError("save failed");
  }
  Report(state, std::filesystem::file_size(path));
}

void Open(benchmark::State& state) {
  const auto type = static_cast<uint16_t>(state.range(0));
  const std::string path = PathFor(type, "-open.kiv");
  if (!NewDocument(type)->OnSaveDocument(path)) std::abort();
  for (auto _ : state) {
    CKivDoc document(false);
    if (!document.LoadFile(path)) state.SkipWithError("open failed");
  }
  Report(state, std::filesystem::file_size(path));
}

void Compare(benchmark::State& state) {
  const auto type = static_cast<uint16_t>(state.range(0));
  auto first = NewDocument(type);
  auto second = NewDocument(type);
  second->Device()->WriteParameterText(0, "FT-2", 1, 3);
  for (int i = 0; i < 4; ++i) second->Device()->Poll();
  int lines = 0;
  for (auto _ : state) {
    CKivDocCompare compare;
    if (compare.BuildResults(first->Device(), second->Device()) != 0) state.SkipWithError("compare failed");
    lines = compare.GetLineCount();
  }
  state.counters["limit_ms"] = kLimitMs;
  state.counters["lines"] = lines;
}

void Export(benchmark::State& state) {
  const auto type = static_cast<uint16_t>(state.range(0));
  auto document = NewDocument(type);
  const std::string path = PathFor(type, ".txt");
  std::string text;
  for (auto _ : state) {
    text = import_export::BuildExportText(*document->Device(), TheWorld().host.LoadString(type));
    if (!WriteFileAtomically(path, text, nullptr)) state.SkipWithError("export failed");
  }
  Report(state, text.size());
}

void Import(benchmark::State& state) {
  const auto type = static_cast<uint16_t>(state.range(0));
  auto source = NewDocument(type);
  const std::string text = import_export::BuildExportText(*source->Device(), TheWorld().host.LoadString(type));
  size_t refused = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto target = NewDocument(type);
    state.ResumeTiming();
    refused = import_export::ImportValues(*target->Device(), text, true).notImported.size();
  }
  Report(state, text.size());
  state.counters["refused_rows"] = static_cast<double>(refused);
}

// An export followed by many more rows, as a file put together by hand or by a script may
// be: `rows` more rows, the export's own rows again and again (pattern 0), the tag with a
// value that changes from row to row (pattern 1: every row changes a value), or the
// differential pressure's units changing from row to row (pattern 2: every row changes the
// values in those units too). Prints the cost per row of the file against the limit
// `limit_us_per_row` (a 100,000-row file in five seconds), and the writes and looks at
// parameters per row.
void ImportManyRows(benchmark::State& state) {
  constexpr double kLimitUsPerRow = 50.0;
  const auto type = static_cast<uint16_t>(state.range(0));
  const auto extra = static_cast<size_t>(state.range(1));
  const auto pattern = state.range(2);
  auto source = NewDocument(type);
  std::vector<std::string> units;
  source->Device()->GetParameterChoiceTexts(51, units);
  const std::string exported = import_export::BuildExportText(*source->Device(), TheWorld().host.LoadString(type));
  const std::string rows = exported.substr(exported.find('\n') + 1);
  std::string text = exported;
  size_t added = 0;
  for (size_t at = 0; added < extra; ++added) {
    if (pattern == 1) {
      text += "Tag ID\tT" + std::to_string(added % 100000) + "\r\n";
      continue;
    }
    if (pattern == 2) {
      text += "Engineering Units PV1\t" + units[added % units.size()] + "\r\n";
      continue;
    }
    const size_t end = rows.find('\n', at);
    text += rows.substr(at, end + 1 - at);
    at = end + 1 >= rows.size() ? 0 : end + 1;
  }
  const size_t fileRows = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
  import_export::ImportResult result;
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto target = NewDocument(type);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    result = import_export::ImportValues(*target->Device(), text, true);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["file_rows"] = static_cast<double>(fileRows);
  state.counters["listed_rows"] = static_cast<double>(result.notImported.size());
  // What the import did per row (the test ImportCostTest holds these flat).
  state.counters["writes_per_row"] = static_cast<double>(result.writes) / static_cast<double>(fileRows);
  state.counters["looks_per_row"] = static_cast<double>(result.looks) / static_cast<double>(fileRows);
  state.counters["us_per_row"] = seconds * 1e6 / static_cast<double>(fileRows * state.iterations());
  state.counters["limit_us_per_row"] = kLimitUsPerRow;
}
BENCHMARK(ImportManyRows)
    ->ArgNames({"type", "rows", "pattern"})
    ->ArgsProduct({{kTypeElvix}, {1000, 10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

#define KIV_DOCUMENT_BENCHMARK(name) \
  BENCHMARK(name)->ArgName("type")->Arg(kTypeHolvin)->Arg(kTypeElvix)->Unit(benchmark::kMillisecond)
KIV_DOCUMENT_BENCHMARK(Save);
KIV_DOCUMENT_BENCHMARK(Open);
KIV_DOCUMENT_BENCHMARK(Compare);
KIV_DOCUMENT_BENCHMARK(Export);
KIV_DOCUMENT_BENCHMARK(Import);

}  // namespace

BENCHMARK_MAIN();
