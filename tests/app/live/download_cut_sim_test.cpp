// A download cut off: the transmitter takes a write request of the download and is gone before
// it answers (the simulator stopped the moment the request reached it), for every model, from
// the document's window as a technician downloads it, with the device check and the change
// journal on. The download fails, and its end message and its journal entry name by their
// names the values the transmitter took (its answer came), those sent without an answer (it
// may hold them), and those not sent; "Database Written" is nowhere. The transmitter,
// uploaded again once it answers, holds what they say: each value named as written reads back
// as the document's, each value not sent as the transmitter held it before, one sent without
// an answer as either; and every value that reads back changed is named as written or sent.
// Time is the fake clock; message boxes are scripted, the communication dialogs run on their
// timers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/app/live/download_left_out_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kTag = "CUT-1";

struct CutCase {
  const char* name;
  int kind;
  uint8_t extendedType;
  // The write request (1: the first) the transmitter takes and never answers.
  int cutAt;
};

std::ostream& operator<<(std::ostream& out, const CutCase& c) { return out << c.name; }

// The values a paragraph of the end message names ("<opening><names>."), split at ", " and
// joined again where a name holds ", " itself; empty when the message has no such paragraph.
std::vector<std::string> NamesAfter(const std::string& message, const std::string& opening,
                                    const std::set<std::string>& known) {
  const size_t at = message.find(opening);
  if (at == std::string::npos) return {};
  const size_t start = at + opening.size();
  const size_t end = message.find(".\n", start) != std::string::npos ? message.find(".\n", start)
                                                                      : message.rfind('.');
  const std::string list = message.substr(start, end - start);
  std::vector<std::string> names;
  std::string pending;
  for (size_t from = 0; from <= list.size();) {
    const size_t comma = list.find(", ", from);
    const std::string part = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    pending = pending.empty() ? part : pending + ", " + part;
    if (known.count(pending) != 0) {
      names.push_back(pending);
      pending.clear();
    }
    if (comma == std::string::npos) break;
    from = comma + 2;
  }
  EXPECT_TRUE(pending.empty()) << "no value is named \"" << pending << "\"";
  return names;
}

class DownloadCutSimTest : public DownloadLeftOutTest, public ::testing::WithParamInterface<CutCase> {
 protected:
  // Whether a request on the line writes: behind the box its command ends in 1; behind the
  // direct interface the Velmor's write functions (11 to 17).
  bool Writes(const Request& request) const {
    if (!velmor) return IsWriteRequest(request);
    return !request.empty() && request[0] >= 0x11 && request[0] <= 0x17;
  }

  // The text the document took for a number: the value written, or the nearest it holds.
  static std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
  }

  // The value of parameter id as a number, from its text.
  static double NumberOf(CKivDoc* document, uint16_t id) { return std::atof(ValueText(document, id).c_str()); }
};

TEST_P(DownloadCutSimTest, NamesWhatTheTransmitterTookWasSentAndWasNotAndReadsBackSo) {
  const CutCase& c = GetParam();
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(StartWith(c.kind, c.extendedType));
  CKivDoc* document = SavedUpload();
  ASSERT_NE(document, nullptr) << Shown();
  // What the transmitter holds, then the document changed: its tag, its upper range value and
  // its damping.
  const std::unique_ptr<CDevObj> before = document->Device()->CreateOfflineCopy();
  ASSERT_NE(before, nullptr);
  Write(document, 0, kTag);
  Write(document, 9, Number((NumberOf(document, 1) + NumberOf(document, 9)) / 2));
  if (document->Device()->GetParameter(13) != nullptr && ValueText(document, 13) != "?????") {
    Write(document, 13, Number(NumberOf(document, 13) + 2));
  }
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();

  // The transmitter takes the cutAt-th write request and is gone.
  auto writes = std::make_shared<std::atomic<int>>(0);
  const auto taken = [this, writes, cut = c.cutAt](const Request& request) {
    return Writes(request) && ++*writes == cut;
  };
  if (velmor) {
    velmor->GoesSilentAfter(taken);
  } else {
    box.GoesSilentAfter(taken);
  }
  // The download ends, and the transmitter runs again: the ONLINE window's upload after the
  // download reads what it holds.
  EXPECT_EQ(DownloadFromWindow(document,
                               [this] {
                                 if (velmor) {
                                   velmor->ClearFaults();
                                 } else {
                                   box.ClearFaults();
                                 }
                               }),
            dlg::kIdCancel)
      << Shown();
  std::string message;
  for (const QString& shown : script->MessageTexts()) {
    if (shown.startsWith(QStringLiteral("Communication Error: Download Failed"))) message = shown.toStdString();
  }
  ASSERT_FALSE(message.empty()) << Shown();
  EXPECT_EQ(message.find("Database Written"), std::string::npos) << message;
  EXPECT_NE(message.find("The transmitter may hold part of the new configuration"), std::string::npos) << message;
  const std::vector<std::string> entries = DownloadEntries(*journal, entriesBefore);
  ASSERT_EQ(entries.size(), 1u) << ::testing::PrintToString(entries);

  // The names of the document's values, and what the message and the journal say of them.
  std::set<std::string> known;
  for (CParameter* parameter : document->Device()->Parameters()) {
    known.insert(document->Device()->ValueName(parameter->GetId()));
  }
  const std::vector<std::string> written =
      NamesAfter(message, "Written to the transmitter, which took them: ", known);
  const std::vector<std::string> unconfirmed =
      NamesAfter(message, "Sent, but the transmitter did not confirm them, so it may or may not hold them: ", known);
  const std::vector<std::string> notSent = NamesAfter(message, "Not sent, so the transmitter keeps its own: ", known);
  EXPECT_FALSE(written.empty()) << message;
  EXPECT_FALSE(unconfirmed.empty()) << message;
  EXPECT_FALSE(notSent.empty()) << message;
  const auto join = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
  };
  for (const auto& [names, part] :
       {std::pair{&written, std::string("; Written: ")},
        std::pair{&unconfirmed, std::string("; Sent, not confirmed, the transmitter may hold: ")},
        std::pair{&notSent, std::string("; Not sent: ")}}) {
    EXPECT_NE(entries.front().find(part + join(*names)), std::string::npos) << entries.front();
  }

  CKivDoc* again = OnlineDocument();
  ASSERT_NE(again, nullptr) << Shown();
  const auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  int changed = 0;
  for (uint16_t id : HeldValues(document)) {
    // The configuration: what the technician sets, not what the transmitter measures.
    CParameter* held = before->GetParameter(id);
    if (held == nullptr || held->GetStatusRaw() != PARM_VALID || !document->Device()->IsWritable(id)) continue;
    const std::string name = document->Device()->ValueName(id);
    std::string old;
    held->GetValueText(old, 0);
    const std::string wanted = ValueText(document, id);
    const std::string now = ValueText(again, id);
    SCOPED_TRACE(name + ": was " + old + ", the document's " + wanted + ", now " + now);
    if (has(written, name)) {
      EXPECT_EQ(now, wanted);
    } else if (has(notSent, name)) {
      EXPECT_EQ(now, old);
    } else if (has(unconfirmed, name)) {
      EXPECT_TRUE(now == old || now == wanted);
    } else {
      EXPECT_EQ(now, old) << "changed, and not named";
    }
    if (now != old) ++changed;
  }
  // The cut came after the transmitter took something of the document.
  EXPECT_GT(changed, 0);
}

// The transmitter takes a write request after one that carried a changed value (the tag, or
// the range): the requests before it were answered, the rest not sent. The Elvix writes its
// modes, configuration and fourth PV's limit first, then its tag, then its range.
const CutCase kCases[] = {
    {"Arvo", 1, 0, 2},        {"Brevalt", 1, 16, 2},  {"Tamrel", 2, 0, 2},    {"Elvix", 3, 0, 5},
    {"Fenwa3000", 4, 0, 2},   {"FenwaPlus", 5, 0, 2}, {"Velmor", 7, 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Models, DownloadCutSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
