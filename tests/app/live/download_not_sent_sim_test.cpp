// A download that leaves values of the document out of the transmitter, from the document's
// window as a technician downloads it, with the device check (the transmitter uploaded
// first) and the change journal on: the transmitter's settings do not use some requests
// (a flow meter without a preset or second alarm, a pressure transmitter without the meter
// block), refuse others (a temperature transmitter without the latching), no request carries
// some values (the meter's digital I/O hardware, its lower range limit), the program keeps
// others for the transmitter (units), and a value the document lacks takes others of its
// request with it. The end message and the journal's Download entry name each value once with
// its reason, and the transmitter uploaded again holds what they say: every value the
// document holds reads back as the document's but those named, which read back as the
// transmitter held them before (or not available, where it does not use them); the units
// the program keeps read back as the document's until the program is started afresh, and
// then as the program's own. Time is the fake clock; message boxes are scripted, the
// communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/live/download_left_out_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kTag = "TT-760";

// How the transmitter and the document are made.
enum class Transmitter {
  // A FENWA Plus meter with digital inputs only and neither preset nor restart value in its
  // functions (as the seeded simulator's meter 4 has them), the maker template's document.
  kFenwaPlusWithoutPreset,
  // A Tamrel's own configuration, without line filter and damping.
  kTamrelWithoutLineFilter,
  // A Tamrel that refuses the latching, its own configuration.
  kTamrelRefusingLatching,
  // A Brevalt's sensor and limits in the maker template, which shows its values in psi.
  kBrevaltInPsi,
  // The multivariable and the direct-interface temperature transmitter, each its own
  // configuration with a new tag.
  kElvixOwn,
  kVelmorOwn,
};

struct NotSentCase {
  const char* name;
  Transmitter setup;
  // The end message (none: empty) and the value of the journal's Download entry.
  const char* message;
  const char* journalValue;
  // The values that read back as the transmitter held them before the download, those that
  // read back not available, and the units the program keeps (read back as the document's,
  // and, after a fresh start of the program, as these texts).
  std::vector<uint16_t> kept;
  std::vector<uint16_t> unused;
  std::map<uint16_t, std::string> programDefaults;
};

std::ostream& operator<<(std::ostream& out, const NotSentCase& c) { return out << c.name; }

class DownloadNotSentSimTest : public DownloadLeftOutTest, public ::testing::WithParamInterface<NotSentCase> {
 protected:
  // The transmitter of the setup on the line, and the document to download into it; nullptr
  // on failure.
  CKivDoc* Prepare(Transmitter setup) {
    switch (setup) {
      case Transmitter::kFenwaPlusWithoutPreset: {
        if (!StartWith(5)) return nullptr;
        image->SetByte(59, 0x20);  // the template's tube: QAX, 50 mm
        image->SetByte(60, 0x06);
        image->SetByte(115, static_cast<uint8_t>((image->Byte(115) & ~0x0C) | 0x08));  // DIDI
        // The functions of block 0x23 (image byte 153): no preset among them. The meter's own
        // preset and restart values (ten BCD digits each), other than the template's 0.
        image->SetByte(153, static_cast<uint8_t>(image->Byte(153) & 0xF0));
        for (const auto& [at, digits] : {std::pair{125u, 0x00}, {126u, 0x00}, {155u, 0x01}, {156u, 0x23}, {157u, 0x45},
                                         {128u, 0x00}, {129u, 0x00}, {130u, 0x06}, {131u, 0x78}, {132u, 0x90}}) {
          image->SetByte(at, static_cast<uint8_t>(digits));
        }
        return TemplateWithTag("FENWA Plus");
      }
      case Transmitter::kTamrelWithoutLineFilter:
      case Transmitter::kTamrelRefusingLatching: {
        if (!StartWith(2)) return nullptr;
        // A latching transmitter (the simulated image's byte is no latching letter).
        image->SetByte(64, 'f');
        if (setup == Transmitter::kTamrelRefusingLatching) {
          for (uint8_t letter : {uint8_t{'f'}, uint8_t{'g'}}) {
            transmitter.Tamrel()->StatusTimes({letter}, DeviceImage::kStatusNotValid, -1);
          }
        }
        CKivDoc* document = SavedUpload();
        if (document == nullptr) return nullptr;
        Write(document, 0, kTag);
        if (setup == Transmitter::kTamrelWithoutLineFilter) {
          // A value that travels with the line filter, changed: it stays as the transmitter
          // holds it.
          Write(document, 96, OtherChoice(document, 96));
          for (uint16_t id : {98, 13}) document->Device()->GetParameter(id)->ResetValue();
        } else {
          Write(document, 628, OtherChoice(document, 628));
        }
        return document;
      }
      case Transmitter::kBrevaltInPsi: {
        if (!StartWith(1, 16)) return nullptr;
        CKivDoc* online = Upload();
        if (online == nullptr) return nullptr;
        Run(20);
        CKivDoc* document = TemplateWithTag("Brevalt Pressure Transmitter");
        if (document == nullptr) return nullptr;
        // The transmitter's sensor, limits and display (the download takes no other sensor
        // and does not change the transmitter's hardware), in its units; then the template's
        // units again.
        const std::string psi = ValueText(document, 51);
        for (uint16_t id : {51, 21, 26, 30, 136}) Write(document, id, ValueText(online, id));
        Write(document, 51, psi);
        return document;
      }
      case Transmitter::kElvixOwn:
      case Transmitter::kVelmorOwn: {
        if (!StartWith(setup == Transmitter::kElvixOwn ? 3 : 7)) return nullptr;
        CKivDoc* document = SavedUpload();
        if (document != nullptr) Write(document, 0, kTag);
        return document;
      }
    }
    return nullptr;
  }

  // A choice of the parameter other than the one the document holds.
  static std::string OtherChoice(CKivDoc* document, uint16_t id) {
    std::vector<std::string> texts;
    EXPECT_EQ(document->Device()->GetParameterChoiceTexts(id, texts), 0) << id;
    const std::string held = ValueText(document, id);
    for (const std::string& text : texts) {
      if (text != held) return text;
    }
    ADD_FAILURE() << "no other choice of " << id;
    return held;
  }

  CKivDoc* TemplateWithTag(const std::string& typeName) {
    CKivDoc* document = OpenTemplate(typeName);
    if (document != nullptr) Write(document, 0, kTag);
    return document;
  }

  // Every window closed, the program started afresh on the same line: it keeps nothing of
  // the transmitter.
  bool StartAfresh() {
    for (CKivDoc* open : device_window::Documents(app->MainFrame()->MdiArea())) device_window::Close(open);
    QCoreApplication::processEvents();
    return StartWithTemplates();
  }
};

TEST_P(DownloadNotSentSimTest, NamesWhatTheTransmitterDoesNotTakeAndReadsBackSo) {
  const NotSentCase& c = GetParam();
  ASSERT_TRUE(folder.isValid());
  CKivDoc* document = Prepare(c.setup);
  ASSERT_NE(document, nullptr) << Shown();
  // What the transmitter holds before the download, as its ONLINE window shows it.
  CKivDoc* before = OnlineDocument() != nullptr ? OnlineDocument() : Upload();
  ASSERT_NE(before, nullptr);
  Run(20);
  const std::unique_ptr<CDevObj> held = before->Device()->CreateOfflineCopy();
  ASSERT_NE(held, nullptr);
  CChangeJournal* journal = OpenJournal();
  ASSERT_NE(journal, nullptr);
  const uint32_t entriesBefore = journal->GetCount();

  const int endCode = DownloadFromWindow(document);
  EXPECT_EQ(endCode, dlg::kIdOk) << Shown();
  const auto shown = script->MessageTexts();
  ASSERT_FALSE(shown.empty());
  // Without an end message the last one shown is the question before the download.
  EXPECT_EQ(shown.back().toStdString(),
            *c.message != '\0' ? std::string(c.message) : "Are you sure you want to download this device?");
  EXPECT_EQ(DownloadEntries(*journal, entriesBefore), (std::vector<std::string>{std::string("Download OK | ") +
                                                                                c.journalValue}));

  // Values are compared as kept, not as shown: a limit the transmitter held in its units
  // and the document shows in others is the same setting.
  CKivDoc* again = UploadAgain();
  ASSERT_NE(again, nullptr);
  for (uint16_t id : HeldValues(document)) {
    CParameter* readBack = again->Device()->GetParameter(id);
    ASSERT_NE(readBack, nullptr) << id;
    const auto among = [id](const std::vector<uint16_t>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (among(c.kept)) {
      EXPECT_TRUE(CDevObj::IsSameSetting(*readBack, *held->GetParameter(id)))
          << "not sent, but read back as " << ValueText(again, id) << ": " << id;
    } else if (among(c.unused)) {
      EXPECT_NE(readBack->GetStatusRaw() & PARM_UNAVAILABLE, 0) << "not used, but read back available: " << id;
    } else {
      EXPECT_TRUE(readBack->GetStatusRaw() == PARM_VALID &&
                  CDevObj::IsSameSetting(*readBack, *document->Device()->GetParameter(id)))
          << "read back as " << ValueText(again, id) << ", the document holds " << ValueText(document, id) << ": "
          << id;
    }
  }
  if (c.programDefaults.empty()) return;
  // The program keeps those units only while it runs.
  ASSERT_TRUE(StartAfresh());
  CKivDoc* afresh = Upload();
  ASSERT_NE(afresh, nullptr);
  Run(20);
  for (const auto& [id, text] : c.programDefaults) EXPECT_EQ(ValueText(afresh, id), text) << id;
}

const std::vector<NotSentCase> kCases = {
    // The meter's preset and restart values, and the second alarm limits the template's
    // digital output does not use, stay the meter's; so do its lower range limit and its
    // digital I/O hardware, which no request carries; with digital inputs only it has no use
    // for the contact types the download sends; the SV units are the program's.
    {"FenwaPlusWithoutPreset", Transmitter::kFenwaPlusWithoutPreset,
     "Database Written, except Scratch Pad, for which the document holds no value: the transmitter keeps its "
     "own.\n\nPreset Value, Restart Value, High Alarm 2 Limit, Low Alarm 2 Limit not sent: not used with the "
     "transmitter's settings; it keeps its own.\n\nLower Range Limit, Hardware DIDO Config not sent: no request of "
     "the download carries them; the transmitter keeps its own, which differ from the document's.\n\nSV Units "
     "not sent: the transmitter does not store these. This program shows the document's for the transmitter until "
     "the program is closed; an upload after that shows the program's defaults.\n\nContact Type 1, Contact Type 2 "
     "sent, but not used with the transmitter's "
     "settings, which the download leaves as they are.",
     "Not sent, the document holds no value for Scratch Pad: Scratch Pad; Not sent, not used with the transmitter's "
     "settings: Preset Value, Restart Value, High Alarm 2 Limit, Low Alarm 2 Limit; Not sent, carried by no request, "
     "the transmitter's own differ: Lower Range Limit, Hardware DIDO Config; Not sent, held by the program, not the "
     "transmitter: SV Units; Sent, not used with the transmitter's settings: Contact Type 1, Contact Type 2",
     {506, 521, 530, 529, 30, 526},
     {476, 519},
     {{114, "liters"}}},
    // The line filter and the damping the document lacks: their requests stay unsent, and the
    // four values that travel with the line filter (one of them changed in the document)
    // stay the transmitter's.
    {"TamrelWithoutLineFilter", Transmitter::kTamrelWithoutLineFilter,
     "Database Written, except Line Filter, Cold Junction Compensation Selection, T/C Fault Detect, Output, Sensor "
     "Type, Damping: the document holds no value for Line Filter, Damping, so these were not sent and the "
     "transmitter keeps its own.\n\nCold Junction Compensation Selection, T/C Fault Detect, Output, Sensor Type: not "
     "sent either, as the download sends them in one request with Line Filter.",
     "Not sent, the document holds no value for Line Filter, Damping: Line Filter, Cold Junction Compensation "
     "Selection, T/C Fault Detect, Output, Sensor Type, Damping; Not sent with Line Filter: Cold Junction "
     "Compensation Selection, T/C Fault Detect, Output, Sensor Type",
     {95, 96, 97, 21},
     {},
     {}},
    // The transmitter refuses the document's latching (the download goes on) and keeps its
    // own.
    {"TamrelRefusingLatching", Transmitter::kTamrelRefusingLatching,
     "Database Written.\n\nCritical Status Latching sent, but not used with the transmitter's settings, which the "
     "download leaves as they are.",
     "Sent, not used with the transmitter's settings: Critical Status Latching",
     {628},
     {},
     {}},
    // The template's psi: the transmitter holds no units; the program shows psi for it until
    // it is started afresh, and then its own units.
    {"BrevaltInPsi", Transmitter::kBrevaltInPsi,
     "Database Written, except Scratch Pad, for which the document holds no value: the transmitter keeps its "
     "own.\n\nEngineering Units PV1 not sent: the transmitter does not store these. This program shows the "
     "document's for the transmitter until the program is closed; an upload after that shows the program's "
     "defaults.",
     "Not sent, the document holds no value for Scratch Pad: Scratch Pad; Not sent, held by the program, not the "
     "transmitter: Engineering Units PV1",
     {},
     {},
     {{51, "inH2O @ 39F"}}},
    // Everything went out: no end message, and the transmitter holds the document.
    {"ElvixOwnConfiguration", Transmitter::kElvixOwn, "", "", {}, {}, {}},
    {"VelmorOwnConfiguration", Transmitter::kVelmorOwn, "", "", {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Models, DownloadNotSentSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NotSentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
