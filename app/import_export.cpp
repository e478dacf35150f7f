#include "app/import_export.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>

#include "app/app_messages.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/parameter.h"
#include "core/status_sink.h"
#include "core/stringx.h"
#include "framework/tab_stops.h"
#include "framework/text_codec.h"
#include "platform/system.h"

namespace {

constexpr unsigned kStrWizardImported = 30916;
constexpr unsigned kStrNotImportedPrompt = 30917;
constexpr unsigned kStrNoDeviceKeyword = 30918;
constexpr unsigned kStrImportTitle = 34576;
constexpr unsigned kStrImportedWithRows = 31163;
constexpr unsigned kStrOtherType = 31166;
// The export's file dialog is one for saving (it names the file to be written), with the
// library's export title.
constexpr unsigned kStrExportTitle = 34577;
// The import review's answer when no document took the values: neither completed nor
// cancelled, so the command shows nothing after it.
constexpr int kNotImported = 2;
constexpr unsigned kStrExportFilter = 34578;
constexpr unsigned kStrImportFilter = 34579;
constexpr uint16_t kCallerTag = 3;
constexpr uint16_t kLastId = 704;
const char* const kKeyword = "DEVICE";

std::string Str(unsigned id) { return Host().LoadString(id); }

QMdiArea* Area() {
  CKivApp* app = CKivApp::Instance();
  return app && app->MainFrame() ? app->MainFrame()->MdiArea() : nullptr;
}

QWidget* MainWindow() {
  CKivApp* app = CKivApp::Instance();
  return app ? app->MainFrame() : nullptr;
}

void SetText(CTemplateDialog& dialog, int id, const std::string& text) {
  if (auto* label = dialog.Control<QLabel>(id)) label->setText(FromWindows1252(text));
}

// A path as the file system names it.
void SetPath(CTemplateDialog& dialog, int id, const std::string& path) {
  if (auto* label = dialog.Control<QLabel>(id)) label->setText(file_path::ToQString(path));
}

// An existing file this user may write, or a new name in a folder this user may write.
bool CanWriteFile(const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) return ::access(path.c_str(), W_OK) == 0;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void EnableButton(CTemplateDialog& dialog, int id, bool enable) {
  if (QWidget* button = dialog.Control(id)) button->setEnabled(enable);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tokens

CImportTokenReader::CImportTokenReader(std::string bytes) : bytes_(std::move(bytes)) {}

bool CImportTokenReader::IsTokenByte(unsigned char byte) { return byte >= 0x20 && byte != 0x7F; }

bool CImportTokenReader::NextToken(std::string& token, bool& lineEnded) {
  token.clear();
  lineEnded = false;
  while (position_ < bytes_.size() && !IsTokenByte(static_cast<unsigned char>(bytes_[position_]))) ++position_;
  if (position_ >= bytes_.size()) return false;
  const size_t start = position_++;
  while (position_ < bytes_.size() && IsTokenByte(static_cast<unsigned char>(bytes_[position_]))) ++position_;
  token = bytes_.substr(start, position_ - start);
  // The separators after the token tell whether it ended its line.
  size_t next = position_;
  while (next < bytes_.size() && !IsTokenByte(static_cast<unsigned char>(bytes_[next]))) {
    if (bytes_[next] == '\n') lineEnded = true;
    ++next;
  }
  if (next >= bytes_.size()) lineEnded = true;
  return true;
}

// ---------------------------------------------------------------------------------------
// Export text, review rows and the import passes

namespace import_export {

std::string BuildExportText(CDevObj& device, const std::string& typeName) {
  // With the listed parameters go those the model exports although they are not listed (the
  // magnetic flow meters' units): a reader that does not know such a row skips it.
  const std::vector<uint16_t> unlisted = device.GetExportedUnlisted();
  std::string text = std::string(kKeyword) + "\t" + typeName + "\r\n";
  for (uint16_t id = 0; id <= kLastId; ++id) {
    std::string name;
    if (device.GetParameterName(id, name) != 0) continue;
    if (!device.IsListed(id) && std::find(unlisted.begin(), unlisted.end(), id) == unlisted.end()) continue;
    std::string value;
    if (device.ReadParameterText(id, value, 0, kCallerTag) != 0 || value.empty()) continue;
    text += name + "\t" + value + "\r\n";
  }
  return text;
}

bool ReadReviewRows(const std::string& bytes, std::string& typeName, std::vector<ReviewRow>& rows) {
  rows.clear();
  CImportTokenReader reader(bytes);
  std::string token;
  bool lineEnded = false;
  if (!reader.NextToken(token, lineEnded) || token != kKeyword) return false;
  if (!reader.NextToken(typeName, lineEnded)) return false;
  std::string name;
  while (reader.NextToken(name, lineEnded)) {
    std::string value;
    if (!lineEnded) reader.NextToken(value, lineEnded);
    rows.emplace_back(name, value);
  }
  return true;
}

namespace {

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
constexpr unsigned kStrKeptAs = 31159;
constexpr unsigned kStrTooLong = 31161;
constexpr unsigned kStrRefused = 31162;
constexpr unsigned kStrLimitUnknown = 31164;

// A write that re-derived other parameters ends with this warning; the value was taken.
constexpr DeviceResult kOtherMayHaveChanged = 10;
// How often a device object with a link is polled for the notice of one write.
constexpr int kPollsPerWrite = 10;
// The rounds over the file end when one changes nothing; rows that keep changing each
// other still end the import.
constexpr int kMaxRounds = 50;

// The value text the device object holds for the parameter now: "" when it has none or
// cannot give it. Read from the parameter itself, without an operation record: the import
// looks at every row after every write.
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

// One row of the file: a name that names a parameter of the device, and its value. Its
// place among the file's tokens tells it apart from the other rows in every round.
struct ImportRow {
  size_t token = 0;
  std::string name;
  std::string value;
  uint16_t id = parm_id::kNone;
  bool written = false;      // the file's value went in at its last write
  bool pending = false;      // that write still runs (it goes to a transmitter)
  DeviceResult refusal = 0;  // the code its last write was refused with
  std::string taken;         // the value text right after its last write
  std::string shown;         // the value text when last looked at
  std::string offer;         // what it could take when last looked at
  int changedBy = -1;        // the row whose write changed it after its own
  int settingBy = -1;        // the row whose write last changed what it can take
  // Of a name the file gives more than once: which of its rows this is (0 the first), else
  // -1.
  int occurrence = -1;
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

// The name and value of a row, as a reason names a setting.
std::string Setting(CDevObj& device, const ImportRow& row) {
  std::string name = row.name;
  device.GetParameterName(row.id, name);
  return name + " " + Current(device, row.id);
}

// The parameter of the device whose value is the limit, where one is: a range limit in the
// same units. Its name, or "" when none holds it.
std::string LimitName(CDevObj& device, uint16_t id, double limit) {
  uint16_t units = 0;
  // Without a units parameter a number that merely equals the limit says nothing of it.
  if (device.GetUnitsParameterId(id, units) != 0 || units == 0) return {};
  for (CParameter* parameter : device.Parameters()) {
    if (parameter->GetId() == id || !parameter->IsListed() || parameter->GetKind() != PARM_NUMERIC) continue;
    uint16_t itsUnits = 0;
    if (device.GetUnitsParameterId(parameter->GetId(), itsUnits) != 0 || itsUnits != units) continue;
    double value = 0.0;
    if (parameter->GetNumberEx(value, 1) != parm_result::kDone) continue;
    if (std::fabs(value - limit) > 1e-6 * std::max(1.0, std::fabs(limit))) continue;
    const std::string name = parameter->GetName();
    if (name.find("Limit") != std::string::npos) return name;
  }
  return {};
}

// Why the device refused a row's value.
std::string RefusalReason(CDevObj& device, const ImportRow& row, const std::vector<ImportRow>& rows) {
  const uint16_t id = row.id;
  const ImportRow* setting = row.settingBy >= 0 ? &rows[static_cast<size_t>(row.settingBy)] : nullptr;
  const bool unused = row.refusal == parm_result::kNotAvailable || !InUse(device, id);
  const bool readOnly = row.refusal == parm_result::kAccessDenied || !device.IsWritable(id);
  // Out of use, or read only, since another row's value went in (a contact type under
  // input-only hardware).
  if ((unused || readOnly) && setting != nullptr) return FormatText(Str(kStrNotUsedWith), Setting(device, *setting));
  // A value the document could take but the configuration leaves out of use.
  if (unused && !readOnly) return Str(kStrNotUsed);
  if (readOnly) {
    // What the document holds instead: the transmitter's reading, or what it derives from
    // the values imported (a span from the range).
    const std::string held = Current(device, id);
    return held.empty() ? Str(kStrReadOnly) : FormatText(Str(kStrReadOnlyHolds), held);
  }
  std::vector<std::string> choices;
  if (device.GetParameterChoiceTexts(id, choices) == 0) {
    if (setting != nullptr) return FormatText(Str(kStrNotOfferedWith), Setting(device, *setting));
    std::string offered;
    for (const std::string& choice : choices) offered += (offered.empty() ? "" : ", ") + choice;
    return FormatText(Str(kStrNotOffered), offered);
  }
  std::vector<double> limits;
  double value = 0.0;
  if (AsNumber(row.value, value) && device.GetParameterLimits(id, limits) == 0 && limits.size() >= 2 &&
      (value < limits[0] || value > limits[1])) {
    const double limit = value < limits[0] ? limits[0] : limits[1];
    // A limit that follows a value the device does not know yet is no number.
    if (limit >= kNoNumberThreshold || limit <= -kNoNumberThreshold) return Str(kStrLimitUnknown);
    std::string units;
    device.GetParameterUnitsText(id, units);
    const std::string name = LimitName(device, id, limit);
    std::string text = (name.empty() ? "" : name + " ") + FormatDouble(limit, 4) + (units.empty() ? "" : " " + units);
    return FormatText(Str(value < limits[0] ? kStrBelow : kStrAbove), text);
  }
  uint16_t length = 0;
  if (device.GetParameterMaxTextLength(id, length) == 0 && length > 0 && row.value.size() > length) {
    return FormatText(Str(kStrTooLong), std::to_string(length));
  }
  std::string text;
  if (device.FormatDeviceError(id, row.refusal, text) != 0) text = std::to_string(row.refusal);
  return FormatText(Str(kStrRefused), text);
}

// After a row's write: every other row that shows another value or can take other values
// now owes it to that write.
void Observe(CDevObj& device, std::vector<ImportRow>& rows, size_t writer) {
  for (size_t i = 0; i < rows.size(); ++i) {
    ImportRow& row = rows[i];
    if (row.id == parm_id::kNone) continue;
    const std::string shown = Current(device, row.id);
    if (shown != row.shown) {
      row.shown = shown;
      if (i != writer && row.written && !row.pending) row.changedBy = shown == row.taken ? -1 : static_cast<int>(writer);
    }
    const std::string offer = Offer(device, row.id);
    if (offer != row.offer) {
      row.offer = offer;
      if (i != writer) row.settingBy = static_cast<int>(writer);
    }
  }
}

// Writes a row's value and lets the write finish; what it changed is put down to it.
void WriteRow(CDevObj& device, const CParameterNameIndex& names, ImportNotices& notices, std::vector<ImportRow>& rows,
              size_t index, bool& wizardValue) {
  ImportRow& row = rows[index];
  uint16_t id = row.id;
  DeviceResult answer = 0;
  std::vector<uint16_t> named;
  if (row.occurrence >= 0) device.FindParametersByName(names, row.name, named);
  if (row.occurrence >= 0 && static_cast<size_t>(row.occurrence) < named.size()) {
    // Listed parameters that share a name are exported in the order of their ids: the
    // file's rows of that name go to them in that order (the first in the list would take
    // every row's value in turn, and the others none).
    std::sort(named.begin(), named.end());
    id = named[static_cast<size_t>(row.occurrence)];
    answer = device.WriteParameterText(id, row.value, 0, kCallerTag);
  } else {
    answer = device.WriteParameterTextByName(names, row.name, row.value, 0, kCallerTag, id);
  }
  row.id = id;
  row.pending = false;
  if (answer == 0) {
    const std::optional<uint16_t> status = notices.AwaitWrite(id);
    const DeviceResult result = status ? *status & op_status::kResultMask : 0;
    if (result != 0 && result != kOtherMayHaveChanged) answer = result;
    row.pending = !status;
  }
  row.written = answer == 0;
  row.refusal = answer & op_status::kResultMask;
  if (!row.written && row.occurrence < 0) {
    // Refused by every parameter of the name: the review tells of the one in use.
    device.FindParametersByName(names, row.name, named);
    const auto inUse = std::find_if(named.begin(), named.end(), [&device](uint16_t c) { return InUse(device, c); });
    if (inUse != named.end()) row.id = *inUse;
  }
  if (row.written) {
    row.taken = Current(device, id);
    row.changedBy = -1;
    if (device.IsWizardValue(id)) wizardValue = true;
  }
  Observe(device, rows, index);
}

// Whether a later round writes the row again: it was refused, or another row's write
// changed what it took.
bool WriteAgain(CDevObj& device, const ImportRow& row) {
  if (!row.written) return true;
  return !row.pending && Current(device, row.id) != row.taken;
}

// What the rows hold after a round: two rounds that end alike would go on alike.
std::string RoundState(const std::vector<ImportRow>& rows) {
  std::string state;
  for (const ImportRow& row : rows) state += (row.written ? "+" : "-") + row.shown + "\n";
  return state;
}

// Walks the file's rows as an import meets them: after "DEVICE" and the type, a token that
// names a parameter of the device, as the names stand at that moment, is a name and the
// next token its value; a token that names none is skipped, and the next is a name again; a
// name that ends its line (or the file) has no value, so nothing is visited for it (an empty
// write would wipe the parameter's value, and the next line's name is no value).
// visit(place of the name among the tokens, name, value, first parameter of the name).
template <typename Visit>
void ForEachRow(CDevObj& device, const CParameterNameIndex& names, const std::string& bytes, Visit visit) {
  CImportTokenReader reader(bytes);
  std::string token;
  bool lineEnded = false;
  if (!reader.NextToken(token, lineEnded) || !reader.NextToken(token, lineEnded)) return;
  size_t tokenIndex = 1;
  std::string name;
  while (reader.NextToken(name, lineEnded)) {
    const size_t nameToken = ++tokenIndex;
    uint16_t id = 0;
    if (device.FindParameterId(names, name, id) != 0 || lineEnded) continue;
    std::string value;
    if (!reader.NextToken(value, lineEnded)) return;
    ++tokenIndex;
    visit(nameToken, name, value, id);
  }
}

// The rows of names the file gives more than once, as the first round will meet them: for
// each such row (by the place of its name among the tokens), which of them it is.
std::map<size_t, int> RepeatedNames(CDevObj& device, const CParameterNameIndex& names, const std::string& bytes) {
  std::map<std::string, std::vector<size_t>> rowsOfName;
  ForEachRow(device, names, bytes, [&rowsOfName](size_t nameToken, const std::string& name, const std::string&,
                                                 uint16_t) { rowsOfName[name].push_back(nameToken); });
  std::map<size_t, int> occurrences;
  for (const auto& [repeatedName, tokens] : rowsOfName) {
    if (tokens.size() < 2) continue;
    for (size_t i = 0; i < tokens.size(); ++i) occurrences[tokens[i]] = static_cast<int>(i);
  }
  return occurrences;
}

// A listed text value the file does not give is empty in a new device: the export leaves
// out empty values. One the file gives as unknown stays unknown.
void EmptyTextsNotGiven(CDevObj& device, ImportNotices& notices, const std::vector<ImportRow>& rows,
                        std::set<uint16_t> given) {
  for (const ImportRow& row : rows) given.insert(row.id);
  for (CParameter* parameter : device.Parameters()) {
    const uint16_t id = parameter->GetId();
    uint16_t status = 0;
    if (parameter->GetKind() != PARM_TEXT || given.count(id) != 0 || !device.IsListed(id) || !device.IsWritable(id)) {
      continue;
    }
    if (device.GetParameterStatus(id, status) != 0 || (status & (PARM_UNKNOWN | PARM_UNREAD)) == 0) continue;
    if (device.WriteParameterText(id, "", 0, kCallerTag) == 0) notices.AwaitWrite(id);
  }
}

// The rows the document does not hold as the file gives them, with the reasons.
std::vector<NotImportedRow> NotImported(CDevObj& device, const std::vector<ImportRow>& rows) {
  // In the order of the file: a row first met in a later round (its name followed a value)
  // was added behind the others.
  std::vector<const ImportRow*> order;
  for (const ImportRow& row : rows) order.push_back(&row);
  std::sort(order.begin(), order.end(), [](const ImportRow* a, const ImportRow* b) { return a->token < b->token; });
  std::vector<NotImportedRow> listed;
  for (const ImportRow* listedRow : order) {
    const ImportRow& row = *listedRow;
    if (row.pending || row.id == parm_id::kNone) continue;
    const std::string now = Current(device, row.id);
    if (SameValue(now, row.value)) continue;
    NotImportedRow entry{"Not Imported ->" + row.name, row.value, {}};
    if (row.written) {
      if (row.changedBy >= 0 && now != row.taken) {
        const ImportRow& by = rows[static_cast<size_t>(row.changedBy)];
        entry.reason = FormatText(Str(kStrChangedBy), now, Setting(device, by));
      } else if (now != row.taken) {
        entry.reason = FormatText(Str(kStrChanged), now);
      } else {
        // Taken, yet the document shows none: out of use as it is set up.
        entry.reason = now.empty() ? Str(kStrNotUsed) : FormatText(Str(kStrKeptAs), now);
      }
    } else {
      if (device.IsReadable(row.id) && !device.IsWritable(row.id)) entry.label = "Read Only ->" + row.name;
      entry.reason = RefusalReason(device, row, rows);
    }
    listed.push_back(std::move(entry));
  }
  return listed;
}

}  // namespace

std::string ListText(const NotImportedRow& row) {
  return row.label + "\t" + row.value + (row.reason.empty() ? "" : "   (" + row.reason + ")");
}

ImportResult ImportValues(CDevObj& device, const std::string& bytes, bool newDevice) {
  // One index of the device's names for every round: the names a parameter was built with
  // stay, and the index builds those that follow values at each lookup.
  return ImportValues(device, CParameterNameIndex(device), bytes, newDevice);
}

ImportResult ImportValues(CDevObj& device, const CParameterNameIndex& names, const std::string& bytes,
                          bool newDevice) {
  ImportResult result;
  ImportNotices notices(device);
  std::vector<ImportRow> rows;
  std::set<std::string> endings;
  const std::map<size_t, int> occurrences = RepeatedNames(device, names, bytes);
  // The parameters of the rows that give "?????".
  std::set<uint16_t> unknown;
  for (int round = 0; round < kMaxRounds; ++round) {
    bool wrote = false;
    ForEachRow(device, names, bytes, [&](size_t nameToken, const std::string& name, const std::string& value,
                                         uint16_t id) {
      // Nothing is written for a value the exported document did not know: "?????" is no
      // value (a text parameter would take it as its text).
      if (value == kUnknownValueText) {
        std::vector<uint16_t> ids;
        device.FindParametersByName(names, name, ids);
        unknown.insert(ids.begin(), ids.end());
        return;
      }
      auto row = std::find_if(rows.begin(), rows.end(), [&](const ImportRow& r) { return r.token == nameToken; });
      if (row == rows.end()) {
        ImportRow added;
        added.token = nameToken;
        added.name = name;
        added.value = value;
        added.id = id;
        added.shown = Current(device, id);
        added.offer = Offer(device, id);
        const auto repeated = occurrences.find(nameToken);
        if (repeated != occurrences.end()) added.occurrence = repeated->second;
        rows.push_back(std::move(added));
        row = rows.end() - 1;
      } else if (!WriteAgain(device, *row)) {
        return;
      }
      WriteRow(device, names, notices, rows, static_cast<size_t>(row - rows.begin()), result.wizardValue);
      wrote = wrote || row->written;
    });
    if (!wrote || !endings.insert(RoundState(rows)).second) break;
  }
  if (newDevice) EmptyTextsNotGiven(device, notices, rows, unknown);
  result.rows = static_cast<int>(rows.size());
  result.notImported = NotImported(device, rows);
  return result;
}

std::string DocumentExportText(CKivDoc& document) {
  if (document.Device() == nullptr) return {};
  document.CommitAcceptedValues();
  return BuildExportText(*document.Device(), Str(document.DeviceType()));
}

bool WriteExportFile(const std::string& path, const std::string& text, std::string* error) {
  return !text.empty() && WriteFileAtomically(path, std::string_view(text).substr(0, text.size() - 1), error);
}

bool FileDeviceType(const std::string& bytes, std::string& typeName) {
  CImportTokenReader reader(bytes);
  std::string keyword;
  bool lineEnded = false;
  return reader.NextToken(keyword, lineEnded) && keyword == kKeyword && reader.NextToken(typeName, lineEnded);
}

DocumentImport ImportIntoDocument(CKivDoc& document, const std::string& bytes, bool newDocument) {
  DocumentImport imported;
  std::string type;
  if (!FileDeviceType(bytes, type)) {
    imported.refused = true;
    imported.refusal = Str(kStrNoDeviceKeyword);
    return imported;
  }
  // The rows of one type mean other things in another (an Arvo's range limits in a Tamrel
  // are degrees), and an import has no undo: a file goes only into a document of its type.
  const std::string documentType = Str(document.DeviceType());
  if (document.Device() == nullptr || (!newDocument && type != documentType)) {
    imported.refused = true;
    imported.refusal = FormatText(Str(kStrOtherType), type, documentType);
    return imported;
  }
  imported.result = ImportValues(*document.Device(), bytes, newDocument);
  document.SetModifiedFlag();
  return imported;
}

std::string CompletionText(const ImportResult& result) {
  if (result.notImported.empty()) return "Import Completed.....";
  return FormatText(Str(kStrImportedWithRows), std::to_string(result.notImported.size()),
                    std::to_string(result.rows));
}

}  // namespace import_export

// ---------------------------------------------------------------------------------------
// Review dialogs

CImportExportDlg::CImportExportDlg(uint32_t templateId, std::string path, QWidget* parent)
    : CGenericDialog(templateId, parent), path_(std::move(path)) {}

int CImportExportDlg::FillReviewList(int listId, const std::string& bytes) {
  auto* list = Control<QListWidget>(listId);
  if (list) {
    list->clear();
    tab_stops::Set(list, {150});
  }
  std::vector<ReviewRow> rows;
  std::string type;
  if (!import_export::ReadReviewRows(bytes, type, rows)) {
    Message(kStrNoDeviceKeyword, mb::kOk | mb::kIconError);
    return 0;
  }
  typeText_ = type;
  if (list) {
    for (const ReviewRow& row : rows) list->addItem(FromWindows1252(row.first + "\t" + row.second));
  }
  return static_cast<int>(rows.size());
}

std::vector<std::string> CImportExportDlg::ListRows(int listId) const {
  std::vector<std::string> rows;
  if (auto* list = Control<QListWidget>(listId)) {
    for (int i = 0; i < list->count(); ++i) rows.push_back(ToWindows1252(list->item(i)->text()));
  }
  return rows;
}

void CImportExportDlg::OnCancel() { EndDialog(kCancelled); }

CExportDlg::CExportDlg(std::string path, QWidget* parent) : CImportExportDlg(kTemplateId, std::move(path), parent) {}

bool CExportDlg::OnInitDialog() {
  CImportExportDlg::OnInitDialog();
  // Nothing touches the target before Export; Export is offered only when it can be written.
  const bool writable = CanWriteFile(path_);
  Host().BeginWaitCursor();
  if (CKivDoc* document = device_window::FindDeviceDoc(Area())) text_ = import_export::DocumentExportText(*document);
  Host().EndWaitCursor();
  SetPath(*this, kFileName, path_);
  const int rows = text_.empty() ? 0 : FillReviewList(kList, text_);
  SetText(*this, kDeviceType, typeText_);
  EnableButton(*this, kExport, rows > 0 && writable);
  return true;
}

void CExportDlg::OnButton(int ctrlId) {
  if (ctrlId == kExport) {
    OnExport();
  } else if (ctrlId == kHelp) {
    OnHelp();
  } else {
    CImportExportDlg::OnButton(ctrlId);
  }
}

void CExportDlg::OnExport() {
  if (text_.empty()) return;
  std::string error;
  if (!import_export::WriteExportFile(path_, text_, &error)) {
    Message(FromWindows1252(Str(doc_res::kStrSaveFailed) + "\n\n" + file_path::Text(path_ + ": " + error)),
            mb::kOk | mb::kIconExclamation, doc_res::kStrSaveFailed);
    return;
  }
  EndDialog(kCompleted);
}

CImportDlg::CImportDlg(std::string path, bool newDocument, QWidget* parent)
    : CImportExportDlg(kTemplateId, std::move(path), parent), newDocument_(newDocument) {}

bool CImportDlg::OnInitDialog() {
  CImportExportDlg::OnInitDialog();
  std::string bytes;
  ReadWholeFile(path_, bytes);
  Host().BeginWaitCursor();
  SetPath(*this, kFileName, path_);
  const int rows = FillReviewList(kList, bytes);
  SetText(*this, kDeviceType, typeText_);
  EnableButton(*this, kImport, rows > 0);
  Host().EndWaitCursor();
  return true;
}

void CImportDlg::OnButton(int ctrlId) {
  if (ctrlId == kImport) {
    OnImport();
  } else if (ctrlId == kHelp) {
    OnHelp();
  } else {
    CImportExportDlg::OnButton(ctrlId);
  }
}

void CImportDlg::OnImport() {
  Host().BeginWaitCursor();
  std::string bytes;
  ReadWholeFile(path_, bytes);
  CKivDoc* target = nullptr;
  if (newDocument_) {
    std::string type;
    if (!import_export::FileDeviceType(bytes, type)) {
      Host().EndWaitCursor();
      EndDialog(kCompleted);
      return;
    }
    target = device_window::CreateDocument(Area(), type, false);
  } else {
    target = device_window::FindDeviceDoc(Area());
  }
  if (target == nullptr || target->Device() == nullptr) {
    // No document took the values (a type the program does not know has been reported
    // already): nothing was imported, so the command reports no completion.
    Host().EndWaitCursor();
    EndDialog(kNotImported);
    return;
  }
  const import_export::DocumentImport imported = import_export::ImportIntoDocument(*target, bytes, newDocument_);
  Host().EndWaitCursor();
  if (imported.refused) {
    Message(FromWindows1252(imported.refusal), mb::kOk | mb::kIconExclamation, kStrOtherType);
    EndDialog(kNotImported);
    return;
  }
  const import_export::ImportResult& result = imported.result;
  imported_ = true;
  completion_ = import_export::CompletionText(result);
  if (!result.notImported.empty()) {
    if (auto* list = Control<QListWidget>(kList)) {
      list->clear();
      for (const import_export::NotImportedRow& row : result.notImported) {
        list->addItem(FromWindows1252(import_export::ListText(row)));
      }
    }
    SetText(*this, kPrompt, Str(kStrNotImportedPrompt));
    EnableButton(*this, kImport, false);
  }
  if (result.wizardValue) Message(kStrWizardImported, mb::kOk | mb::kIconExclamation);
  if (result.notImported.empty()) EndDialog(kCompleted);
}

// After an import that listed rows, the document holds the rest of the file: leaving the
// review does not cancel that.
void CImportDlg::OnCancel() { EndDialog(imported_ ? kCompletedWithRows : kCancelled); }

// ---------------------------------------------------------------------------------------
// Commands

void CExportCommand::RunExport() {
  // A dialog for saving: the target is chosen here and written only by the review
  // dialog's Export.
  file_dialog::Options options;
  options.save = true;
  options.title = FromWindows1252(Str(kStrExportTitle));
  options.filter = Str(kStrExportFilter);
  options.folder = SharedDocumentsRoot() + "/Corvane/Kivora";
  const file_dialog::Result chosen = file_dialog::Run(MainWindow(), options);
  if (!chosen.shown) {
    ReportNoMemory(Host());
    return;
  }
  if (!chosen.ok) return;
  std::string path = chosen.path;
  if (FileNameOf(path).find('.') == std::string::npos) path += ".txt";
  if (!IsProcessElevated() && IsProtectedLocation(path)) {
    Host().MessageBox(Str(doc_res::kStrNoPermission), mb::kOk | mb::kIconExclamation, doc_res::kStrNoPermission);
    return;
  }
  CExportDlg dialog(path, MainWindow());
  const int answer = dialog.DoModal();
  if (answer == CImportExportDlg::kCompleted) {
    Host().MessageBox("Export Completed.....", mb::kOk | mb::kIconExclamation, 0);
  } else if (answer == CImportExportDlg::kCancelled) {
    Host().MessageBox("Export Canceled. ....", mb::kOk | mb::kIconExclamation, 0);
  }
}

void CImportCommand::RunImport(bool newDocument) {
  file_dialog::Options options;
  options.title = FromWindows1252(Str(kStrImportTitle));
  options.filter = Str(kStrImportFilter);
  options.mustExist = true;
  const file_dialog::Result chosen = file_dialog::Run(MainWindow(), options);
  if (!chosen.shown) {
    ReportNoMemory(Host());
    return;
  }
  if (!chosen.ok) return;
  CImportDlg dialog(chosen.path, newDocument, MainWindow());
  const int answer = dialog.DoModal();
  if (answer == CImportDlg::kCompletedWithRows) {
    Host().MessageBox(dialog.CompletionText(), mb::kOk | mb::kIconExclamation, 0);
  } else if (answer == CImportExportDlg::kCompleted) {
    Host().MessageBox("Import Completed.....", mb::kOk | mb::kIconExclamation, 0);
  } else if (answer == CImportExportDlg::kCancelled) {
    Host().MessageBox("Import Canceled. ....", mb::kOk | mb::kIconExclamation, 0);
  }
}
