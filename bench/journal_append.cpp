// bench-needs: kiv_app
// The cost of one change-journal entry as a card's OK pays it: AddEntry of a journaled
// write, which puts the entry into the journal file at once (synced), on a journal file
// that already holds 0, 10,000 or 100,000 entries (100,000 entries are about 5 MB, what a
// busy technician records in a year). An entry is appended, so its cost should not grow
// with the journal: each size prints `ratio_to_empty` (its median time per entry over the
// empty journal's) against `limit_ratio` 2. `WholeRewrite` is, for comparison, the way every
// entry was written before: the whole file written anew and renamed over the old one, as
// the journal still does when an append cannot serve. Times are wall-clock (the syncs are
// most of them); nothing is asserted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "app/journal.h"
#include "app/kiv_app.h"
#include "core/host.h"
#include "bench/program_scratch.h"
#include "core/parameter.h"

namespace {

constexpr double kLimitRatio = 2.0;

std::filesystem::path g_root;
double g_emptyMedianMs = 0;  // AddEntry on the empty journal, which runs first

// The parameter of the journaled write: what a range card writes.
class RangeParameter : public CParameter {
 public:
  RangeParameter() {
    m_id = 12;
    m_name = "Lower Range Value";
    m_journalText = "-12.5";
  }
};

// A journal file of `entries` entries like those a day's work leaves: Tag ID reads and
// value writes by one user on one device.
std::string JournalFileOf(int64_t entries) {
  const std::string path = (g_root / ("journal-" + std::to_string(entries) + ".jrl")).string();
  CChangeJournal journal;
  for (int64_t i = 0; i < entries; ++i) {
    auto entry = std::make_unique<CCJournalEntry>();
    entry->m_time = 1700000000u + static_cast<uint32_t>(i) * 60u;
    entry->m_strUser = "Technician";
    entry->m_strTag = "FT-101";
    entry->m_strAction = i % 3 == 0 ? "Read" : "Write";
    entry->m_strParameter = i % 3 == 0 ? "Tag ID" : "Lower Range Value";
    entry->m_strValue = i % 3 == 0 ? "FT-101" : std::to_string(i % 250) + ".5";
    entry->m_strResult = "OK";
    journal.Append(std::move(entry));
  }
  const std::string bytes = journal.StoreBytes();
  std::filesystem::remove(path);
  if (journal_file::CreateNew(path, bytes) != journal_file::FileError::kNone) std::abort();
  return path;
}

// The times of single entries. A sync waits for whatever else the machine's disk has to
// write then, so a few entries take far longer than the rest; the median is the figure
// that is compared, the mean is shown beside it.
class EntryTimes {
 public:
  void Time(const std::function<void()>& write) {
    const auto start = std::chrono::steady_clock::now();
    write();
    ms_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  double Median() {
    if (ms_.empty()) return 0;
    std::nth_element(ms_.begin(), ms_.begin() + static_cast<std::ptrdiff_t>(ms_.size() / 2), ms_.end());
    return ms_[ms_.size() / 2];
  }
  double Mean() const {
    return ms_.empty() ? 0 : std::accumulate(ms_.begin(), ms_.end(), 0.0) / static_cast<double>(ms_.size());
  }

 private:
  std::vector<double> ms_;
};

void AddEntry(benchmark::State& state) {
  const std::string path = JournalFileOf(state.range(0));
  RangeParameter parameter;
  JournalOperation operation;
  operation.kind = 1;
  operation.parameterId = 12;
  operation.parameter = &parameter;
  constexpr uint16_t kWrittenAndChanged = 0x1800;
  auto journal = std::make_unique<CChangeJournal>(path, 0);
  if (!journal->IsEnabled()) state.SkipWithError("the journal file cannot be opened");
  EntryTimes times;
  for (auto _ : state) {
    times.Time([&] {
      if (journal->AddEntry(operation, kWrittenAndChanged) != 0) state.SkipWithError("no entry was added");
    });
  }
  journal.reset();
  const double median = times.Median();
  if (state.range(0) == 0) g_emptyMedianMs = median;
  state.counters["median_ms"] = median;
  state.counters["mean_ms"] = times.Mean();
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  if (g_emptyMedianMs > 0) state.counters["ratio_to_empty"] = median / g_emptyMedianMs;
  state.counters["limit_ratio"] = kLimitRatio;
}
BENCHMARK(AddEntry)->ArgName("entries")->Arg(0)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

void WholeRewrite(benchmark::State& state) {
  const std::string path = JournalFileOf(state.range(0));
  CChangeJournal journal;
  std::string bytes;
  if (journal_file::ReadExisting(path, bytes) != journal_file::FileError::kNone) std::abort();
  journal.LoadBytes(bytes);
  EntryTimes times;
  for (auto _ : state) {
    times.Time([&] {
      if (journal_file::ReplaceExisting(path, journal.StoreBytes()) != journal_file::FileError::kNone) {
        state.SkipWithError("the journal file cannot be written");
      }
    });
  }
  state.counters["median_ms"] = times.Median();
  state.counters["mean_ms"] = times.Mean();
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(WholeRewrite)->ArgName("entries")->Arg(0)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const ProgramScratch scratch("kiv_bench_journal");
  if (!scratch.ok()) return 1;
  g_root = scratch.root();

  int status = 0;
  {
    QApplication application(argc, argv);
    // Entries carry the user name of the running program; the splash is skipped, so it
    // opens no live journal of its own.
    CKivApp app;
    if (!app.InitInstance({"kiv", "-Embedding"})) return 1;
    app.settings.userName = "Technician";
    status = RunBenchmarks(argc, argv);
    app.ExitInstance();
  }
  return status;
}
