// Compare of a simulated transmitter with its maker template, as a technician meets it: the
// transmitter uploaded into the ONLINE window, the template opened from the template folder,
// and the template's window compared with the ONLINE window (Compare To > Window). The
// compare window lists what the two sides show differently, also where neither side shows a
// value but the texts differ (the Velmor template's Reference and Notes, not known, "?????",
// against the transmitter's, empty), and it opens large enough to read its rows. Time is
// the fake clock; message boxes are scripted, the communication dialogs run on their
// timers.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <string>
#include <vector>

#include "app/compare.h"
#include "cards/device_info_page.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr uint16_t kReference = 55;
constexpr uint16_t kNotes = 56;
constexpr unsigned kReferenceEdit = CDeviceInfoPage::kReferenceControl;

struct CompareCase {
  const char* name;
  int kind;  // 7: the Velmor behind the direct interface; else behind the box
  const char* typeName;
  // Rows that must be listed: the parameter, the template's text, the transmitter's.
  std::vector<std::tuple<uint16_t, std::string, std::string>> rows;
};

std::ostream& operator<<(std::ostream& out, const CompareCase& c) { return out << c.name; }

class CompareTemplateSimTest : public SimAppTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTemplateSimTest, TheWindowListsWhatTheTwoSidesShowDifferentlyAndShowsItsRows) {
  const CompareCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind));
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  // The ONLINE window's first card shows the Reference the transmitter holds, as Compare
  // finds it: never "?????" for a value the device object has.
  Run(5);
  auto* sheet = dynamic_cast<CTabSheet*>(SheetOf(online));
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetActiveIndex(), 0);
  std::string reference;
  ASSERT_EQ(online->Device()->ReadParameterText(kReference, reference, 0, CTabCard::kCallerTag), 0);
  EXPECT_EQ(ControlText(sheet->GetActivePage(), kReferenceEdit), reference);

  CKivDoc* document = OpenTemplate(c.typeName);
  ASSERT_NE(document, nullptr);
  Run(5);
  CompareWithOnlineWindow(*document);
  QMdiSubWindow* frame = nullptr;
  for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
    if (compare_window::ViewOf(open) != nullptr) frame = open;
  }
  ASSERT_NE(frame, nullptr) << Shown();
  CKivViewCompare* view = compare_window::ViewOf(frame);
  const CKivDocCompare* results = view->GetDocument();

  // Every row shows the two sides differently.
  for (int i = 0; i < results->GetLineCount(); ++i) {
    const CCompareRow* row = results->GetRow(i);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->hereText, row->thereText) << results->GetLine(i);
  }
  for (const auto& [id, here, there] : c.rows) {
    std::string name;
    document->Device()->GetParameterName(id, name);
    bool listed = false;
    for (int i = 0; i < results->GetLineCount(); ++i) {
      if (results->GetLine(i) != name) continue;
      listed = true;
      EXPECT_EQ(results->GetRow(i)->hereText, here) << name;
      EXPECT_EQ(results->GetRow(i)->thereText, there) << name;
    }
    EXPECT_TRUE(listed) << name;
  }

  // The window shows the table's three columns whole and its first rows, within the main
  // window's area.
  const QSize shown = view->viewport()->size();
  // (Measured as its first paint measures it, where it has not been painted yet.)
  if (!view->ScreenMetrics().measured) view->Measure(false);
  const CKivViewCompare::Metrics& metrics = view->ScreenMetrics();
  const double scale = view->viewport()->logicalDpiY() / 100.0;
  const int tableWidth =
      view->NameWidth() + view->SourceWidth() + view->DestinationWidth() + 3 * CKivViewCompare::kGap;
  EXPECT_GE(shown.width(), static_cast<int>(tableWidth * scale)) << shown.width() << "x" << shown.height();
  int rows = 0;
  for (size_t i = 0; i < 4 && i < metrics.rowHeights.size(); ++i) rows += metrics.rowHeights[i];
  EXPECT_GE(shown.height(), static_cast<int>(rows * scale)) << shown.width() << "x" << shown.height();
  const QSize room = app->MainFrame()->MdiArea()->viewport()->size();
  EXPECT_LE(frame->width(), room.width());
  EXPECT_LE(frame->height(), room.height());
}

const CompareCase kCases[] = {
    {"Elvix", 3, "Elvix", {}},
    {"Velmor", 7, "Velmor", {{kReference, "?????", ""}, {kNotes, "?????", ""}}},
};

INSTANTIATE_TEST_SUITE_P(Templates, CompareTemplateSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
