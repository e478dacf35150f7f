// The import of a text file's values into a device object, and the reasons the review gives
// for every row the document does not hold as the file gives it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "app/import_export.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/parameter.h"
#include "core/status_sink.h"
#include "core/stringx.h"

namespace import_export {
namespace {

constexpr uint16_t kCallerTag = 3;

// The reasons the review gives for a row it lists.
constexpr unsigned kStrReadOnly = 31150;
constexpr unsigned kStrReadOnlyHolds = 31165;
constexpr unsigned kStrBelow = 31151;
constexpr unsigned kStrAbove = 31152;
constexpr unsigned kStrNotOfferedWith = 31153;
constexpr unsigned kStrNotOffered = 31154;
constexpr unsigned kStrNotUsedWith = 31155;
constexpr unsigned kStrNotUsed = 31156;
constexpr unsigned kStrChangedBy = 31157;
constexpr unsigned kStrChanged = 31158;
constexpr unsigned kStrTakenAs = 31159;
constexpr unsigned kStrTooLong = 31161;
constexpr unsigned kStrRefused = 31162;
constexpr unsigned kStrLimitUnknown = 31164;
constexpr unsigned kStrNoSuchValue = 31167;
constexpr unsigned kStrUnknownHolds = 31168;
constexpr unsigned kStrNoValueGiven = 31169;
constexpr unsigned kStrNotANumber = 31170;
constexpr unsigned kStrNearestValue = 31171;
constexpr unsigned kStrUnitsNotGiven = 31172;
constexpr unsigned kStrUnitsNotKnown = 31173;
constexpr unsigned kStrReadOnlyWith = 31174;
constexpr unsigned kStrUnknownHoldsEmpty = 31175;
constexpr unsigned kStrImportedLabel = 31176;
constexpr unsigned kStrNotInFileLabel = 31177;
constexpr unsigned kStrTakenAsEmpty = 31179;
constexpr unsigned kStrNoRowHolds = 31180;
constexpr unsigned kStrNoRowUnknown = 31181;
constexpr unsigned kStrNoText = 31183;
constexpr unsigned kStrLimitsFollowNotGiven = 31187;
constexpr unsigned kStrLimitsFollowUnknown = 31188;
constexpr unsigned kStrLimitsFollowNotImported = 31189;
constexpr unsigned kStrNoRowEmptyText = 31190;

const std::string kReadOnlyLabel = "Read Only ->";
const std::string kNotImportedLabel = "Not Imported ->";

// A write that re-derived other parameters ends with this warning; the value was taken.
constexpr DeviceResult kOtherMayHaveChanged = 10;
// How often a device object with a link is polled for the notice of one write.
constexpr int kPollsPerWrite = 10;
// The rounds over the file end when one changes nothing; rows that keep changing each
// other still end the import.
constexpr int kMaxRounds = 50;
// How many writes of one parameter that change its value have every watched parameter
// looked at after them.
constexpr int kObservedWritesPerParameter = 16;

std::string Str(unsigned id) { return Host().LoadString(id); }

// The value text the device object holds for the parameter now: "" when it has none or
// cannot give it. Read from the parameter itself, without an operation record: the import
// looks at the parameters after the writes.
std::string Current(CDevObj& device, uint16_t id) {
  CParameter* parameter = device.GetParameter(id);
  std::string text;
  if (parameter == nullptr || !device.IsReadable(id) || parameter->GetValueText(text, 0) != parm_result::kDone) {
    return {};
  }
  return text;
}

// Whether the parameter is in use: its status does not say it is not available.
bool InUse(CDevObj& device, uint16_t id) {
  uint16_t status = 0;
  return device.GetParameterStatus(id, status) != 0 || (status & PARM_UNAVAILABLE) == 0;
}

// What a parameter may take now: whether it is in use and writable, and its choices.
std::string Offer(CDevObj& device, uint16_t id) {
  std::string offer = InUse(device, id) ? "+" : "-";
  offer += device.IsWritable(id) ? "w" : "r";
  std::vector<std::string> choices;
  if (device.GetParameterChoiceTexts(id, choices) == 0) {
    for (const std::string& choice : choices) offer += "\t" + choice;
  }
  return offer;
}

bool AsNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0' && std::isfinite(value);
}

// The same value written two ways: the same text, or the same number ("50000", "50000.0").
bool SameValue(const std::string& a, const std::string& b) {
  double x = 0.0;
  double y = 0.0;
  return a == b || (AsNumber(a, x) && AsNumber(b, y) && x == y);
}

// A value the document does not know: no text, or the unknown text.
bool NoValue(const std::string& text) { return text.empty() || text == kUnknownValueText; }

// A limit that follows a value the device does not know yet is no number.
bool NoLimit(double limit) { return IsNoNumber(std::fabs(limit)); }

// The limit of the parameter that the number lies beyond: the lower one when it is below
// it, else the upper one when it is above it. False when the parameter has no limits or the
// number is within them.
bool LimitBeyond(CDevObj& device, uint16_t id, double number, double& limit) {
  std::vector<double> limits;
  if (device.GetParameterLimits(id, limits) != 0 || limits.size() < 2) return false;
  if (number < limits[0]) {
    limit = limits[0];
    return true;
  }
  if (number > limits[1]) {
    limit = limits[1];
    return true;
  }
  return false;
}

// Whether both limits of the parameter are numbers.
bool LimitsKnown(CDevObj& device, uint16_t id) {
  std::vector<double> limits;
  return device.GetParameterLimits(id, limits) == 0 && limits.size() >= 2 && !NoLimit(limits[0]) &&
         !NoLimit(limits[1]);
}

// A row of the file that names a parameter of the device, and what its writes did.
struct ImportRow {
  size_t fileRow = 0;  // its place among the file's rows
  uint16_t id = parm_id::kNone;
  bool unknown = false;      // the file gives "?????": nothing is written
  bool written = false;      // the file's value went in at its last write
  bool pending = false;      // that write still runs (it goes to a transmitter)
  bool superseded = false;   // a later row of the file went to the same parameter
  int supersededBy = -1;     // the last such row written
  DeviceResult refusal = 0;  // the code its last write was refused with
  std::string taken;         // the value text right after its last write
  uint64_t writtenAt = 0;    // the import's write count at its last write
  // Of a name the file gives more than once: which of its rows this is (0 the first), else
  // -1.
  int occurrence = -1;
};

// What the import last saw of a parameter that rows of the file name.
struct Seen {
  std::string shown;  // its value text
  std::string offer;  // what it could take
  // The row whose write last changed its value text, and when (the write count).
  int changedBy = -1;
  uint64_t changedAt = 0;
  // The row whose write last changed what it could take (rows of other parameters only).
  int settingBy = -1;
};

// How the file leaves out a value that the document does not hold as a row of it gives it.
enum class Lack { kNone, kNotGiven, kGivenUnknown, kNotImported };

// A value that a refused row's limits follow, and how the file left it out.
struct LimitSource {
  uint16_t id;
  Lack lack;
};

// The device's status sink while an import runs: it keeps the notices of the import's own
// writes that failed or warned (the review lists what went wrong, once, instead of a
// message per notice) and passes on every other notice.
class ImportNotices : public CStatusSink {
 public:
  explicit ImportNotices(CDevObj& device) : device_(device), previous_(device.GetStatusSink()) {
    device_.SetStatusSink(this);
  }
  ~ImportNotices() override { device_.SetStatusSink(previous_); }
  ImportNotices(const ImportNotices&) = delete;
  ImportNotices& operator=(const ImportNotices&) = delete;

  void Notify(uint16_t id, uint16_t status, uint16_t callerTag) override {
    if (callerTag == kCallerTag && (status & op_status::kWrite) != 0) {
      reported_[id] = status;
      if ((status & op_status::kResultMask) != 0) return;
    }
    if (previous_ != nullptr) previous_->Notify(id, status, callerTag);
  }

  // Lets the write of the parameter finish: its status word, or none when it still runs.
  // An offline write finishes in the device object's own steps, taken past the application
  // link's quiet time (which holds an offline object's polls too while another window
  // talks to its transmitter: the rows after it would meet the values before it unset). A
  // write that goes to a transmitter is polled a few times and left to finish after the
  // import, as the cards' writes are.
  std::optional<uint16_t> AwaitWrite(uint16_t id) {
    reported_.erase(id);
    if (device_.GetLink() == nullptr) {
      device_.CompleteOfflineOperations();
    } else {
      for (int poll = 0; poll < kPollsPerWrite && reported_.count(id) == 0; ++poll) device_.Poll();
    }
    const auto found = reported_.find(id);
    if (found == reported_.end()) return std::nullopt;
    return found->second;
  }

 private:
  CDevObj& device_;
  CStatusSink* previous_;
  std::map<uint16_t, uint16_t> reported_;
};

// One import of a file into a device object.
class Import {
 public:
  Import(CDevObj& device, const CParameterNameIndex& names, const std::string& bytes)
      : device_(device), names_(names), notices_(device) {
    // The rows as the review lists them: a name and the token after it on its line (a value
    // token is never empty: a row without one is a name that ended its line).
    ReadReviewRows(bytes, typeName_, fileRows_);
  }

  ImportResult Run(bool newDevice) {
    ImportResult result;
    FindRepeatedNames();
    std::unordered_set<uint64_t> endings;
    for (int round = 0; round < kMaxRounds; ++round) {
      bool wrote = false;
      for (size_t f = 0; f < fileRows_.size(); ++f) wrote = Visit(f, round == 0, result.wizardValue) || wrote;
      MarkSuperseded();
      if (!wrote || !endings.insert(RoundState()).second) break;
    }
    if (newDevice) EmptyTextsNotGiven();
    FindWhatLimitsFollow();
    result.rows = static_cast<int>(fileRows_.size());
    result.notImported = NotImported(result.importedOtherwise);
    if (newDevice) result.notInFile = NotInFile(result.notImported);
    result.writes = writes_;
    result.looks = looks_;
    return result;
  }

 private:
  // A round's visit of a file row: a row whose name names a parameter now is written the
  // first time it is met, and again when it was refused or another row changed what it
  // took. True when a value went in.
  bool Visit(size_t f, bool firstRound, bool& wizardValue) {
    const ReviewRow& file = fileRows_[f];
    // A name that ends its line gives no value: an empty write would wipe the parameter's
    // value, and the next line's name is no value.
    if (file.second.empty()) return false;
    auto known = rowOf_.find(f);
    if (known == rowOf_.end()) {
      // Names may follow values (a PV's name after its sensor), so a row that names nothing
      // in one round is looked up again in the next.
      uint16_t id = 0;
      if (device_.FindParameterId(names_, file.first, id) != 0) return false;
      ImportRow added;
      added.fileRow = f;
      added.id = id;
      added.unknown = file.second == kUnknownValueText;
      const auto repeated = occurrences_.find(f);
      if (repeated != occurrences_.end()) added.occurrence = repeated->second;
      std::vector<uint16_t> named;
      device_.FindParametersByName(names_, file.first, named);
      const uint16_t target = TargetOf(named, added.occurrence, file.second);
      if (target != parm_id::kNone) added.id = target;
      // Every parameter the row may go to is watched from before its first write.
      for (uint16_t candidate : named) See(candidate);
      See(added.id);
      known = rowOf_.emplace(f, rows_.size()).first;
      rows_.push_back(std::move(added));
    } else if (!firstRound && !WriteAgain(rows_[known->second])) {
      return false;
    }
    ImportRow& row = rows_[known->second];
    // Nothing is written for a value the exported document did not know: "?????" is no
    // value (a text parameter would take it as its text).
    if (row.unknown) return false;
    Write(known->second, wizardValue);
    return row.written;
  }

  // The parameter that takes a row whose name several parameters share (the Velmor's
  // sensor class, 21, and its sensor name, 638, are both "Sensor Type"): of those in use
  // (one out of use gives no row to an export), the only one; else the one whose choices
  // hold the row's value; else, where none does, the one parameter of the name that is no
  // choice (a text takes values beyond the texts it offers); else, for a name the file gives
  // more than once, by the row's place among the file's rows of that name (listed
  // parameters that share a name are exported in the order of their ids). The file order
  // alone would give a file whose rows of the name come the other way round each value to
  // the other parameter. `named`: the parameters of the row's name
  // (CDevObj::FindParametersByName); `occurrence`: the row's (ImportRow::occurrence). The
  // one parameter of a name that has one; none when nothing decides (the write then tries
  // the parameters of the name in turn).
  uint16_t TargetOf(std::vector<uint16_t> named, int occurrence, const std::string& value) const {
    if (named.size() < 2) return named.empty() ? parm_id::kNone : named.front();
    std::sort(named.begin(), named.end());
    std::vector<uint16_t> inUse;
    std::copy_if(named.begin(), named.end(), std::back_inserter(inUse),
                 [this](uint16_t c) { return InUse(device_, c); });
    if (inUse.size() == 1) return inUse.front();
    if (!inUse.empty()) named = inUse;
    std::vector<uint16_t> holding;
    std::vector<uint16_t> open;
    for (uint16_t id : named) {
      std::vector<std::string> choices;
      if (device_.GetParameterChoiceTexts(id, choices) == 0 &&
          std::find(choices.begin(), choices.end(), value) != choices.end()) {
        holding.push_back(id);
      }
      CParameter* parameter = device_.GetParameter(id);
      if (parameter != nullptr && parameter->GetKind() != PARM_CHOICE) open.push_back(id);
    }
    if (holding.size() == 1) return holding.front();
    if (holding.empty() && open.size() == 1) return open.front();
    if (holding.size() > 1) named = holding;
    const auto place = static_cast<size_t>(occurrence);
    if (occurrence >= 0 && place < named.size()) return named[place];
    return parm_id::kNone;
  }

  // Writes a row's value and lets the write finish; what it changed is put down to it.
  void Write(size_t index, bool& wizardValue) {
    ImportRow& row = rows_[index];
    const ReviewRow& file = fileRows_[row.fileRow];
    uint16_t id = row.id;
    DeviceResult answer = 0;
    std::vector<uint16_t> named;
    device_.FindParametersByName(names_, file.first, named);
    const uint16_t target = TargetOf(named, row.occurrence, file.second);
    if (target != parm_id::kNone) {
      id = target;
      answer = device_.WriteParameterText(id, file.second, 0, kCallerTag);
    } else {
      answer = device_.WriteParameterTextByName(names_, file.first, file.second, 0, kCallerTag, id);
    }
    row.id = id;
    row.pending = false;
    if (answer == 0) {
      const std::optional<uint16_t> status = notices_.AwaitWrite(id);
      const DeviceResult result = status ? *status & op_status::kResultMask : 0;
      if (result != 0 && result != kOtherMayHaveChanged) answer = result;
      row.pending = !status;
    }
    row.written = answer == 0;
    row.refusal = answer & op_status::kResultMask;
    ++writes_;
    if (!row.written && target == parm_id::kNone) {
      // Refused by every parameter of the name: the review tells of the one in use.
      device_.FindParametersByName(names_, file.first, named);
      const auto inUse = std::find_if(named.begin(), named.end(), [this](uint16_t c) { return InUse(device_, c); });
      if (inUse != named.end()) row.id = *inUse;
    }
    See(row.id);
    if (!row.written) return;
    row.taken = Current(device_, id);
    row.writtenAt = writes_;
    if (device_.IsWizardValue(id)) wizardValue = true;
    Observe(index);
  }

  // Starts watching a parameter that a row names.
  void See(uint16_t id) {
    if (id == parm_id::kNone || seen_.count(id) != 0) return;
    seen_.emplace(id, Seen{Current(device_, id), Offer(device_, id)});
  }

  // After a row's write: every watched parameter that shows another value or can take other
  // values now owes it to that write. A write that left its own parameter's value as it was
  // changed nothing else (what others derive from a value follows the value), so the
  // others are looked at only after a write that changed its own value, and only for the
  // first kObservedWritesPerParameter such writes of each parameter: a file that writes one
  // parameter over and over costs the parameters of the file for a few of its rows, not for
  // every one. Past that, only the parameter written is looked at; what its writes change
  // in others is still found at the end (a value that differs from the one taken is listed
  // as changed), only not put down to the row that changed it.
  void Observe(size_t writer) {
    const uint16_t writerId = rows_[writer].id;
    Seen& own = seen_[writerId];
    const std::string& taken = rows_[writer].taken;
    if (taken == own.shown) return;
    if (++observedWrites_[writerId] > kObservedWritesPerParameter) {
      own.shown = taken;
      own.changedBy = static_cast<int>(writer);
      own.changedAt = writes_;
      return;
    }
    for (auto& [id, seen] : seen_) {
      ++looks_;
      std::string shown = Current(device_, id);
      if (shown != seen.shown) {
        seen.shown = std::move(shown);
        seen.changedBy = static_cast<int>(writer);
        seen.changedAt = writes_;
      }
      std::string offer = Offer(device_, id);
      if (offer != seen.offer) {
        seen.offer = std::move(offer);
        if (id != writerId) seen.settingBy = static_cast<int>(writer);
      }
    }
  }

  // Whether a later round writes the row again: it was refused, or another row's write
  // changed what it took. A row that a later row of its parameter overwrote is left to
  // that row: writing it again would only be overwritten again.
  bool WriteAgain(const ImportRow& row) const {
    if (row.superseded) return false;
    if (!row.written) return true;
    return !row.pending && Current(device_, row.id) != row.taken;
  }

  // After a round: a written row is superseded by the last row of the file written to the
  // same parameter.
  void MarkSuperseded() {
    std::unordered_map<uint16_t, size_t> last;
    for (size_t i = 0; i < rows_.size(); ++i) {
      const ImportRow& row = rows_[i];
      if (!row.written) continue;
      auto [at, added] = last.emplace(row.id, i);
      if (!added && rows_[at->second].fileRow < row.fileRow) at->second = i;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
      const auto at = last.find(rows_[i].id);
      rows_[i].superseded = at != last.end() && at->second != i && rows_[at->second].fileRow > rows_[i].fileRow;
      rows_[i].supersededBy = rows_[i].superseded ? static_cast<int>(at->second) : -1;
    }
  }

  // What the rows hold after a round: two rounds that end alike would go on alike.
  uint64_t RoundState() const {
    std::hash<std::string> hash;
    uint64_t state = rows_.size();
    for (const ImportRow& row : rows_) state = state * 1099511628211ULL + (row.written ? 1 : 2) + row.id * 7ULL;
    for (const auto& [id, seen] : seen_) state = state * 1099511628211ULL + hash(seen.shown) + id;
    return state;
  }

  // The rows of names the file gives more than once, as the first round will meet them:
  // for each such row (by its place among the file's rows), which of them it is.
  void FindRepeatedNames() {
    std::unordered_map<std::string, std::vector<size_t>> rowsOfName;
    for (size_t f = 0; f < fileRows_.size(); ++f) {
      uint16_t id = 0;
      const ReviewRow& file = fileRows_[f];
      if (file.second.empty() || device_.FindParameterId(names_, file.first, id) != 0) continue;
      rowsOfName[file.first].push_back(f);
    }
    for (const auto& [name, rows] : rowsOfName) {
      if (rows.size() < 2) continue;
      for (size_t i = 0; i < rows.size(); ++i) occurrences_[rows[i]] = static_cast<int>(i);
    }
  }

  // A listed text value the file does not give is empty in a new device: the export leaves
  // out an empty text (and a text it cannot carry, which the review then lists as not in the
  // file with the empty text the new device holds). One the file gives as unknown stays
  // unknown.
  void EmptyTextsNotGiven() {
    std::set<uint16_t> given;
    for (const ImportRow& row : rows_) given.insert(row.id);
    for (CParameter* parameter : device_.Parameters()) {
      const uint16_t id = parameter->GetId();
      uint16_t status = 0;
      if (parameter->GetKind() != PARM_TEXT || given.count(id) != 0 || !device_.IsListed(id) ||
          !device_.IsWritable(id)) {
        continue;
      }
      if (device_.GetParameterStatus(id, status) != 0 || (status & (PARM_UNKNOWN | PARM_UNREAD)) == 0) continue;
      if (device_.WriteParameterText(id, "", 0, kCallerTag) == 0) notices_.AwaitWrite(id);
    }
  }

  // The name and value of a row, as a reason names a setting.
  std::string Setting(int index) const {
    const ImportRow& row = rows_[static_cast<size_t>(index)];
    std::string name = fileRows_[row.fileRow].first;
    device_.GetParameterName(row.id, name);
    return name + " " + Current(device_, row.id);
  }

  // The parameter of the device whose value is the limit, where one is: a range limit in
  // the same units. Its name, or "" when none holds it.
  std::string LimitName(uint16_t id, double limit) const {
    uint16_t units = 0;
    // Without a units parameter a number that merely equals the limit says nothing of it.
    if (device_.GetUnitsParameterId(id, units) != 0 || units == 0) return {};
    for (CParameter* parameter : device_.Parameters()) {
      if (parameter->GetId() == id || !parameter->IsListed() || parameter->GetKind() != PARM_NUMERIC) continue;
      uint16_t itsUnits = 0;
      if (device_.GetUnitsParameterId(parameter->GetId(), itsUnits) != 0 || itsUnits != units) continue;
      double value = 0.0;
      if (parameter->GetNumberEx(value, 1) != parm_result::kDone) continue;
      if (std::fabs(value - limit) > 1e-6 * std::max(1.0, std::fabs(limit))) continue;
      const std::string name = parameter->GetName();
      if (name.find("Limit") != std::string::npos) return name;
    }
    return {};
  }

  // Whether the row's value stayed out of the document: its write was refused, and no later
  // row of its parameter went in instead.
  static bool Refused(const ImportRow& row) {
    return !row.written && !row.pending && !row.unknown && !row.superseded && row.id != parm_id::kNone;
  }

  // Whether a refused row's value lies beyond a limit of its parameter that is no number:
  // the limit follows a value the document does not hold.
  bool WaitsOnLimits(const ImportRow& row) const {
    if (!Refused(row)) return false;
    CParameter* parameter = device_.GetParameter(row.id);
    double number = 0.0;
    double limit = 0.0;
    return parameter != nullptr && parameter->GetKind() == PARM_NUMERIC &&
           AsNumber(fileRows_[row.fileRow].second, number) && LimitBeyond(device_, row.id, number, limit) &&
           NoLimit(limit);
  }

  // How the file leaves out each value it does not give as the document holds it now: a
  // parameter no row gives a value is not given; one whose rows give it only as "?????" is
  // given as unknown; one none of whose rows went in is not imported.
  std::map<uint16_t, Lack> Lacks() const {
    std::map<uint16_t, Lack> lacks;
    for (const ImportRow& row : rows_) {
      Lack& lack = lacks.try_emplace(row.id, Lack::kGivenUnknown).first->second;
      if (row.written || row.pending) {
        lack = Lack::kNone;
      } else if (!row.unknown && lack == Lack::kGivenUnknown) {
        lack = Lack::kNotImported;
      }
    }
    return lacks;
  }

  // For the parameter of each row refused because its limits are not known, the values the
  // file leaves out whose setting makes them known: a range's limits follow its upper range
  // limit, a temperature transmitter's the sensor, a flow meter's the detector. Each value
  // the file leaves out that the device takes now and that offers a value to try
  // (CParameter::GetTrialText) is set on an offline copy of the device, one copy each; the
  // refused rows are written there again in the order of the file, the last of each
  // parameter (a row may have been refused only for want of the value tried: a flow range
  // limit for want of the units mode, whose lack then leaves the range's limits unknown),
  // and the limits are looked at. Nothing is tried when no row was refused so.
  void FindWhatLimitsFollow() {
    std::vector<uint16_t> waiting;
    std::map<uint16_t, const ImportRow*> lastRefused;
    for (const ImportRow& row : rows_) {
      if (WaitsOnLimits(row) && std::find(waiting.begin(), waiting.end(), row.id) == waiting.end()) {
        waiting.push_back(row.id);
      }
      if (!Refused(row)) continue;
      const ImportRow*& last = lastRefused[row.id];
      if (last == nullptr || last->fileRow < row.fileRow) last = &row;
    }
    if (waiting.empty()) return;
    std::vector<const ImportRow*> refused;
    for (const auto& [id, row] : lastRefused) refused.push_back(row);
    std::sort(refused.begin(), refused.end(),
              [](const ImportRow* a, const ImportRow* b) { return a->fileRow < b->fileRow; });
    const std::map<uint16_t, Lack> lacks = Lacks();
    for (CParameter* parameter : device_.Parameters()) {
      const uint16_t id = parameter->GetId();
      const auto given = lacks.find(id);
      const Lack lack = given == lacks.end() ? Lack::kNotGiven : given->second;
      std::string trial;
      if (lack == Lack::kNone || device_.GetParameter(id) != parameter || !device_.IsExported(id) ||
          !device_.IsWritable(id) || std::find(waiting.begin(), waiting.end(), id) != waiting.end() ||
          !parameter->GetTrialText(trial)) {
        continue;
      }
      const std::unique_ptr<CDevObj> copy = device_.CreateOfflineCopy();
      if (!copy) return;
      if (copy->WriteParameterText(id, trial, 0, kCallerTag) != 0) continue;
      copy->CompleteOfflineOperations();
      for (const ImportRow* row : refused) {
        if (row->id != id && copy->WriteParameterText(row->id, fileRows_[row->fileRow].second, 0, kCallerTag) == 0) {
          copy->CompleteOfflineOperations();
        }
      }
      for (uint16_t waits : waiting) {
        if (LimitsKnown(*copy, waits)) limitsFollow_[waits].push_back({id, lack});
      }
    }
  }

  // Why a row's limits are not known: the values they follow that the file leaves out, by
  // name and how the file leaves them out; where none was found, that they follow a value
  // the document does not hold.
  std::string LimitsWaitOn(uint16_t id) const {
    const auto found = limitsFollow_.find(id);
    if (found == limitsFollow_.end()) return Str(kStrLimitUnknown);
    const std::pair<Lack, unsigned> kinds[] = {{Lack::kNotGiven, kStrLimitsFollowNotGiven},
                                              {Lack::kGivenUnknown, kStrLimitsFollowUnknown},
                                              {Lack::kNotImported, kStrLimitsFollowNotImported}};
    std::string reason;
    for (const auto& [lack, text] : kinds) {
      std::vector<uint16_t> ids;
      for (const LimitSource& source : found->second) {
        if (source.lack == lack) ids.push_back(source.id);
      }
      if (ids.empty()) continue;
      reason += (reason.empty() ? "" : "; ") + FormatText(Str(text), device_.JoinValueNames(ids));
    }
    return reason;
  }

  // Why the device refused a row's value; readOnly tells whether the reason is that the
  // parameter cannot be written.
  std::string RefusalReason(const ImportRow& row, bool& readOnly) const {
    const uint16_t id = row.id;
    const std::string& value = fileRows_[row.fileRow].second;
    const auto seen = seen_.find(id);
    const int setting = seen == seen_.end() ? -1 : seen->second.settingBy;
    // Out of use as the import left the document: a refusal as out of use (101) in an
    // earlier round says nothing of a parameter in use now, which gives its own reason.
    const bool unused = !InUse(device_, id);
    // A value the document never takes (a transmitter's reading, its serial number) is read
    // only, whether it is in use or not (a reading is not available offline).
    readOnly = (device_.GetAccessInUse(id) & PARM_WRITABLE) == 0;
    // Any other value out of use takes none (a contact type under input-only hardware):
    // out of use, since another row's value went in, or as the configuration stands.
    if (unused && !readOnly) {
      return setting >= 0 ? FormatText(Str(kStrNotUsedWith), Setting(setting)) : Str(kStrNotUsed);
    }
    if (readOnly || row.refusal == parm_result::kAccessDenied || !device_.IsWritable(id)) {
      // One that is written in other configurations: read only since another row's value
      // went in.
      if (!readOnly && setting >= 0) {
        readOnly = true;
        return FormatText(Str(kStrReadOnlyWith), Setting(setting));
      }
      readOnly = true;
      // What the document holds instead: the transmitter's reading, or what it derives
      // from the values imported (a span from the range).
      const std::string held = Current(device_, id);
      return held.empty() ? Str(kStrReadOnly) : FormatText(Str(kStrReadOnlyHolds), held);
    }
    std::vector<std::string> choices;
    if (device_.GetParameterChoiceTexts(id, choices) == 0) {
      if (setting >= 0) return FormatText(Str(kStrNotOfferedWith), Setting(setting));
      std::string offered;
      for (const std::string& choice : choices) offered += (offered.empty() ? "" : ", ") + choice;
      return FormatText(Str(kStrNotOffered), offered);
    }
    double number = 0.0;
    CParameter* parameter = device_.GetParameter(id);
    const bool numeric = parameter != nullptr && parameter->GetKind() == PARM_NUMERIC;
    if (numeric && !AsNumber(value, number)) return Str(kStrNotANumber);
    double limit = 0.0;
    if (numeric && LimitBeyond(device_, id, number, limit)) {
      if (NoLimit(limit)) return LimitsWaitOn(id);
      std::string units;
      device_.GetParameterUnitsText(id, units);
      const std::string name = LimitName(id, limit);
      std::string text =
          (name.empty() ? "" : name + " ") + FormatDouble(limit, 4) + (units.empty() ? "" : " " + units);
      return FormatText(Str(number < limit ? kStrBelow : kStrAbove), text);
    }
    uint16_t length = 0;
    if (device_.GetParameterMaxTextLength(id, length) == 0 && length > 0 && value.size() > length) {
      return FormatText(Str(kStrTooLong), std::to_string(length));
    }
    std::string text;
    if (device_.FormatDeviceError(id, row.refusal, text) != 0) text = std::to_string(row.refusal);
    return FormatText(Str(kStrRefused), text);
  }

  // The units of a value that the file does not give: the units parameter of a parameter
  // whose value is in units, when no row of the file gives its units a value. Its id, or
  // none.
  uint16_t UnitsNotGiven(uint16_t id, const std::set<uint16_t>& given) const {
    uint16_t units = 0;
    if (device_.GetUnitsParameterId(id, units) != 0 || units == 0 || units == id || !device_.IsExported(units)) {
      return parm_id::kNone;
    }
    return given.count(units) != 0 ? parm_id::kNone : units;
  }

  // Whether the parameter is a text that holds an empty text as its value (in use, known).
  bool HoldsEmptyText(uint16_t id) const {
    CParameter* parameter = device_.GetParameter(id);
    uint16_t status = 0;
    return parameter != nullptr && parameter->GetKind() == PARM_TEXT && device_.GetParameterStatus(id, status) == 0 &&
           (status & (PARM_UNAVAILABLE | PARM_UNKNOWN | PARM_UNREAD)) == 0;
  }

  // Why a written row's parameter holds another value than the file gives now.
  std::string WrittenReason(size_t index, const std::string& now) const {
    const ImportRow& row = rows_[index];
    const auto seen = seen_.find(row.id);
    if (now != row.taken) {
      if (seen != seen_.end() && seen->second.changedBy >= 0 && seen->second.changedAt > row.writtenAt &&
          static_cast<size_t>(seen->second.changedBy) != index) {
        return FormatText(Str(kStrChangedBy), now, Setting(seen->second.changedBy));
      }
      return FormatText(Str(kStrChanged), now);
    }
    // Taken, yet the document shows none: an empty text where the parameter kept none of
    // the file's characters (a tag of signs the meter does not hold), else out of use as it
    // is set up.
    if (now.empty()) return HoldsEmptyText(row.id) ? Str(kStrTakenAsEmpty) : Str(kStrNotUsed);
    // Taken as another number: the nearest one the parameter can hold (damping steps).
    double file = 0.0;
    double held = 0.0;
    if (AsNumber(fileRows_[row.fileRow].second, file) && AsNumber(now, held)) {
      return FormatText(Str(kStrNearestValue), now);
    }
    return FormatText(Str(kStrTakenAs), now);
  }

  // The rows the document does not hold as the file gives them, with the reasons, in the
  // order of the file; `imported`: how many of them went in and are held otherwise.
  std::vector<NotImportedRow> NotImported(int& imported) const {
    std::vector<NotImportedRow> listed;
    // A reason is worked out once for rows alike (a file may repeat a row many times).
    std::map<std::tuple<uint16_t, std::string, DeviceResult>, std::pair<std::string, bool>> refusals;
    // The parameters the file gives a value.
    std::set<uint16_t> given;
    for (const ImportRow& row : rows_) {
      if (!row.unknown) given.insert(row.id);
    }
    const std::string importedLabel = Str(kStrImportedLabel);
    imported = 0;
    for (size_t f = 0; f < fileRows_.size(); ++f) {
      const ReviewRow& file = fileRows_[f];
      NotImportedRow entry{kNotImportedLabel + file.first, file.second, {}};
      const auto known = rowOf_.find(f);
      uint16_t id = 0;
      if (known == rowOf_.end() && device_.FindParameterId(names_, file.first, id) != 0) {
        entry.reason = FormatText(Str(kStrNoSuchValue), typeName_);
      } else if (file.second.empty()) {
        entry.reason = Str(kStrNoValueGiven);
      } else {
        const ImportRow& row = rows_[known->second];
        if (row.pending || row.id == parm_id::kNone) continue;
        const std::string now = Current(device_, row.id);
        if (row.unknown) {
          // The file gives no value: listed where the document holds one all the same.
          // An empty text the parameter holds as its value (a new Velmor's sensor name) is
          // one: a download sends it.
          if (now == kUnknownValueText || (now.empty() && !HoldsEmptyText(row.id))) continue;
          entry.reason = now.empty() ? Str(kStrUnknownHoldsEmpty) : FormatText(Str(kStrUnknownHolds), now);
        } else if (SameValue(now, file.second)) {
          const uint16_t units = UnitsNotGiven(row.id, given);
          if (units == parm_id::kNone) continue;
          std::string unitsName;
          std::string unitsText;
          device_.GetParameterName(units, unitsName);
          device_.GetParameterUnitsText(row.id, unitsText);
          entry.reason = NoValue(unitsText) ? FormatText(Str(kStrUnitsNotKnown), unitsName)
                                            : FormatText(Str(kStrUnitsNotGiven), unitsName, unitsText);
          if (row.written) entry.label = importedLabel + file.first;
        } else if (row.written) {
          entry.reason = WrittenReason(known->second, now);
          entry.label = importedLabel + file.first;
        } else if (row.supersededBy >= 0) {
          // Refused, and left to a later row of its parameter that went in: what the
          // document holds is that row's doing, whatever refused this one before it.
          entry.reason = FormatText(Str(kStrChangedBy), now, Setting(row.supersededBy));
        } else {
          auto [at, added] = refusals.try_emplace({row.id, file.second, row.refusal});
          if (added) at->second.first = RefusalReason(row, at->second.second);
          entry.reason = at->second.first;
          // "Read Only" only where the reason is that the parameter cannot be written and the
          // document shows it.
          if (at->second.second && (device_.GetAccessInUse(row.id) & PARM_READABLE) != 0) {
            entry.label = kReadOnlyLabel + file.first;
          }
        }
      }
      if (entry.label.starts_with(importedLabel)) ++imported;
      listed.push_back(std::move(entry));
    }
    return listed;
  }

  // In a new device: every value a download sends (an exported parameter the document
  // writes, in use) that no row of the file names, each with what the document holds (its
  // starting value, or one the values imported derived), added to `listed` in the order of
  // the ids. A text is among them: the export leaves out an empty text and one it cannot
  // carry, so the lack of its row does not say which it was (the new device holds an empty
  // text for a listed one, EmptyTextsNotGiven). The number added.
  int NotInFile(std::vector<NotImportedRow>& listed) const {
    std::set<uint16_t> named;
    for (const ImportRow& row : rows_) named.insert(row.id);
    const std::string label = Str(kStrNotInFileLabel);
    int added = 0;
    for (uint16_t id = 0; id < parm_id::kNone; ++id) {
      CParameter* parameter = device_.GetParameter(id);
      if (parameter == nullptr || named.count(id) != 0) continue;
      const uint16_t kind = parameter->GetKind();
      const bool value = kind == PARM_NUMERIC || kind == PARM_CHOICE || kind == PARM_TEXT;
      if (!value || !device_.IsExported(id) || !device_.IsWritable(id) || !InUse(device_, id)) continue;
      // The name messages give it: the file's row of a name it shares (the Velmor's sensor
      // class and sensor name) is another value's.
      const std::string name = device_.ValueName(id);
      const std::string now = Current(device_, id);
      uint16_t status = 0;
      const bool known = device_.GetParameterStatus(id, status) == 0 && (status & (PARM_UNKNOWN | PARM_UNREAD)) == 0;
      std::string reason = FormatText(Str(kStrNoRowHolds), now);
      if (!known || now == kUnknownValueText) {
        reason = Str(kStrNoRowUnknown);
      } else if (now.empty()) {
        reason = Str(kind == PARM_TEXT ? kStrNoRowEmptyText : kStrNoText);
      }
      listed.push_back({label + name, {}, reason});
      ++added;
    }
    return added;
  }

  CDevObj& device_;
  const CParameterNameIndex& names_;
  ImportNotices notices_;
  std::string typeName_;
  std::vector<ReviewRow> fileRows_;
  std::vector<ImportRow> rows_;
  // The row of each file row that named a parameter.
  std::unordered_map<size_t, size_t> rowOf_;
  std::unordered_map<size_t, int> occurrences_;
  std::map<uint16_t, Seen> seen_;
  // For each parameter whose limits are not known, the values they follow (FindWhatLimitsFollow).
  std::map<uint16_t, std::vector<LimitSource>> limitsFollow_;
  // Per parameter, its writes that had the watched parameters looked at.
  std::unordered_map<uint16_t, int> observedWrites_;
  uint64_t writes_ = 0;
  // How often a watched parameter was looked at after a write (Observe).
  uint64_t looks_ = 0;
};

}  // namespace

std::string Visible(const std::string& text) {
  static const char* const kNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
                                       "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      shown += std::string("<") + kNames[byte] + ">";
    } else if (byte == 0x7F) {
      shown += "<DEL>";
    } else if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
      static const char kDigits[] = "0123456789ABCDEF";
      shown += std::string("<0x") + kDigits[byte >> 4] + kDigits[byte & 0xF] + ">";
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string ListText(const NotImportedRow& row) {
  return Visible(row.label) + "\t" + Visible(row.value) +
         (row.reason.empty() ? "" : "   (" + Visible(row.reason) + ")");
}

ImportResult ImportValues(CDevObj& device, const std::string& bytes, bool newDevice) {
  // One index of the device's names for every round: the names a parameter was built with
  // stay, and the index builds those that follow values at each lookup.
  return ImportValues(device, CParameterNameIndex(device), bytes, newDevice);
}

ImportResult ImportValues(CDevObj& device, const CParameterNameIndex& names, const std::string& bytes,
                          bool newDevice) {
  return Import(device, names, bytes).Run(newDevice);
}

}  // namespace import_export
