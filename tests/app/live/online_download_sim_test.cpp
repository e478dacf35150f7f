// A download while the ONLINE window shows a range card, as a technician meets it: the
// application started on the simulator's terminal with a transmitter behind it, the
// device uploaded into its ONLINE window, that window turned to the card of the range,
// limits and units; then a document of the same type opened from the maker template,
// given a tag and an upper range value, and downloaded. The ONLINE window is uploaded
// again on the card it showed, and that card shows what the transmitter now holds: the
// range downloaded, the limits of its sensor and the units beside them, never "?????" or
// blank, as when the technician turns to the card later. Each model with a maker template
// and a simulated transmitter: the Velmor behind the direct interface, the others behind
// the interface box. Time is the fake clock; message boxes are scripted, the
// communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/range_controls.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

using namespace range_card;

// One model: the kind of simulated transmitter, its type name, the index of its range card,
// the upper range value downloaded and, for kind 1, the extended device type (16 for the
// Brevalt).
struct ModelCase {
  const char* name;
  int kind;  // 7: the Velmor behind the direct interface; else behind the box
  const char* typeName;
  int rangeCard;
  const char* urv;
  uint8_t extendedType = 0;
  // The simulated meter's tube (100 mm QCX) is not the maker template's (50 mm QAX): the
  // download asks first, and the technician answers Yes.
  bool otherTube = false;
};

std::ostream& operator<<(std::ostream& out, const ModelCase& model) { return out << model.name; }

// The range card's edits and their units labels.
constexpr unsigned kRangeEdits[] = {kUrlEdit, kLrlEdit, kLrvEdit, kUrvEdit, kSpanEdit};
constexpr unsigned kRangeUnits[] = {kUrlUnits, kLrlUnits, kLrvUnits, kUrvUnits, kSpanUnits};

class OnlineDownloadSimTest : public SimAppTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(OnlineDownloadSimTest, RangeCardShowsTheDownloadedValuesAfterTheRefresh) {
  const ModelCase& model = GetParam();
  ASSERT_TRUE(StartWith(model.kind, model.extendedType));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  SheetOf(online)->ActivateCard(model.rangeCard);
  Run(20);

  CKivDoc* document = OpenTemplate(model.typeName);
  ASSERT_NE(document, nullptr);
  std::string tag = "TT-750";
  std::string urv = model.urv;
  ASSERT_EQ(document->Device()->WriteParameterText(0, tag, 0, CTabCard::kCallerTag), 0);
  if (model.extendedType == 16) {
    // The Brevalt takes no download for another sensor or upper range limit: the document
    // gets the transmitter's sensor, units and limits.
    for (uint16_t id : {21, 51, 26, 30}) {
      std::string value;
      ASSERT_EQ(online->Device()->ReadParameterText(id, value, 0, CTabCard::kCallerTag), 0);
      ASSERT_EQ(document->Device()->WriteParameterText(id, value, 0, CTabCard::kCallerTag), 0) << id;
      for (int i = 0; i < 4; ++i) document->PollDevice();
    }
  }
  ASSERT_EQ(document->Device()->WriteParameterText(9, urv, 0, CTabCard::kCallerTag), 0);
  for (int i = 0; i < 4; ++i) document->PollDevice();

  // Download from the document's window: Yes to the question (and to the one about the
  // meter's tube), the dialogs run.
  script->answers = {mb::kIdYes, mb::kIdOk, mb::kIdOk, mb::kIdOk};
  if (model.otherTube) script->answers.insert(script->answers.begin() + 1, mb::kIdYes);
  for (int i = 0; i < 3; ++i) script->steps.push_back(DriveStep());
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  Run(40);

  // The ONLINE window, uploaded again, on its range card.
  ASSERT_EQ(device_window::FindOnlineDoc(app->MainFrame()->MdiArea()), online) << Shown();
  auto* sheet = dynamic_cast<CTabSheet*>(SheetOf(online));
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetActiveIndex(), model.rangeCard);
  std::string tagNow;
  ASSERT_EQ(online->Device()->ReadParameterText(0, tagNow, 0, CTabCard::kCallerTag), 0);
  EXPECT_EQ(tagNow, tag) << "the transmitter was not downloaded:" << Shown();
  CTabCard* card = sheet->GetActivePage();
  ASSERT_NE(card, nullptr);
  std::vector<std::string> shown;
  for (unsigned id : kRangeEdits) shown.push_back(ControlText(card, id));
  for (unsigned id : kRangeUnits) shown.push_back(ControlText(card, id));
  // The upper range value the transmitter holds now, as the card must show it.
  std::string urvNow;
  ASSERT_EQ(online->Device()->ReadParameterText(9, urvNow, 0, CTabCard::kCallerTag), 0);
  EXPECT_EQ(ControlText(card, kUrvEdit), urvNow);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NE(shown[i], "?????") << "control " << (i < 5 ? kRangeEdits[i] : kRangeUnits[i - 5]);
    EXPECT_FALSE(shown[i].empty()) << "control " << (i < 5 ? kRangeEdits[i] : kRangeUnits[i - 5]);
  }
  // What the card shows is what it shows when the technician turns to it now.
  sheet->ActivateCard(0);
  sheet->ActivateCard(model.rangeCard);
  card = sheet->GetActivePage();
  std::vector<std::string> again;
  for (unsigned id : kRangeEdits) again.push_back(ControlText(card, id));
  for (unsigned id : kRangeUnits) again.push_back(ControlText(card, id));
  EXPECT_EQ(shown, again);
}

// The factory range of each maker template is 0 to 100 % of a span inside the limits; the
// download moves its upper end.
const std::vector<ModelCase> kModels = {
    {"Arvo", 1, "Arvo", 2, "50"},
    {"Brevalt", 1, "Brevalt Pressure Transmitter", 2, "50", 16},
    {"Tamrel", 2, "Tamrel", 2, "150"},
    {"Elvix", 3, "Elvix", 2, "50"},
    {"Fenwa3000", 4, "FENWA 3000", 2, "4", 0, true},
    {"FenwaPlus", 5, "FENWA Plus", 2, "4", 0, true},
    {"Velmor", 7, "Velmor", 2, "150"},
};

INSTANTIATE_TEST_SUITE_P(Models, OnlineDownloadSimTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
