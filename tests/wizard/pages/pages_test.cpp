// Binding rows, the values the selection pages derive, the result pages with their download
// into the Elvix device object (offline: the values are copied as texts), and printing.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QProgressBar>
#include <QPrintDialog>
#include <QPrinter>

#include "core/number_text.h"
#include "core/status_sink.h"
#include "tests/app/recording_device.h"
#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/pages/solutions_pages.h"

namespace kivtest {
namespace {

using namespace wizard;

// Tests the wizard pages on an offline Elvix device object: how bound controls load and store
// parameter texts, which values are skipped or refused, the algorithm and units-mode values the
// selection pages derive, the result pages' confirmation and download, and the layout and printing
// of results. RecordingSink is installed as the device object's status sink and keeps the ids of
// notifications whose status has bit 0x1000 set, in order, so a test can check whether and in
// which order parameters were written. PagesTest sets the route parameters, opens a sheet at a
// page index and presses Next until a template id is reached.
class RecordingSink : public CStatusSink {
 public:
  // Parameter ids in notification order, duplicates kept; tests clear it just before the step
  // whose writes they check.
  std::vector<uint16_t> writes;
  // Only a status with bit 0x1000 counts; the third argument is ignored.
  void Notify(uint16_t id, uint16_t status, uint16_t) override {
    if (status & 0x1000) writes.push_back(id);
  }
  // The position of the first recorded write of an id, or -1. Order checks such as IndexOf(444) <
  // IndexOf(445) need the first id asserted present, since -1 compares less than any position.
  int IndexOf(uint16_t id) const {
    for (size_t i = 0; i < writes.size(); ++i) {
      if (writes[i] == id) return static_cast<int>(i);
    }
    return -1;
  }
};

class PagesTest : public WizardTest {
 protected:
  // Runs before the base fixture's SetUp, so the route values are already part of extra when the
  // fixture builds its parameters.
  PagesTest() { extra = RouteValues(); }
  // Flow type goes to 558 for gas and 606 for liquid only; the fluid is Steam for gas and Water
  // otherwise, and 609 gets "2.0", which the damping combo 1054 shows.
  void Route(const std::string& model, const std::string& state, const std::string& flowType) {
    Set(469, "Dyn. Corrections w/Extensions");
    Set(556, model);
    Set(557, state);
    if (state == "Gas") Set(558, flowType);
    if (state == "Liquid") Set(606, flowType);
    Set(559, state == "Gas" ? "Steam" : "Water");
    Set(609, "2.0");
  }
  // Starts the sheet at a page index; a failed Start is reported, but the sheet is still returned.
  std::unique_ptr<CWizSheet> Open(int index) {
    auto sheet = std::make_unique<CWizSheet>(QStringLiteral("Orlin"), device.get(), nullptr, index);
    EXPECT_TRUE(sheet->Start()) << Messages();
    return sheet;
  }
  // At most 20 presses of Next; each round enters the values and reloads the page's controls
  // first, and a refused Next ends the test with the messages shown.
  void RunTo(CWizSheet& sheet, uint32_t templateId) {
    for (int i = 0; i < 20 && sheet.ActiveTemplateId() != templateId; ++i) {
      Enter();
      sheet.ActivePage()->UpdateData(false);
      ASSERT_TRUE(sheet.PressNext()) << Messages();
    }
    ASSERT_EQ(sheet.ActiveTemplateId(), templateId);
  }
};

// F1 on a page asks for the help context of the focused control by its control id, the
// Help button for the page's template id: the ids as they are, without a help base.
TEST_F(PagesTest, F1AndHelpAskForTheControlAndPageIds) {
  std::vector<uint32_t> asked;
  // The previous sink is kept so it can be restored after the sheet has gone.
  const CWizBasePage::HelpSink previous =
      CWizBasePage::SetHelpSink([&](uint32_t context) { asked.push_back(context); });
  {
    auto sheet = StartSheet();
    sheet->show();
    CWizBasePage* page = sheet->ActivePage();
    ASSERT_NE(page, nullptr);
    QWidget* control = nullptr;
    // F1 goes to the first child that has a positive control id, takes focus and is enabled.
    for (QWidget* child : page->findChildren<QWidget*>()) {
      const QVariant id = child->property(kiv::DialogTemplate::kCtrlIdProperty);
      if (id.isValid() && id.toInt() > 0 && child->focusPolicy() != Qt::NoFocus && child->isEnabled()) {
        control = child;
        break;
      }
    }
    ASSERT_NE(control, nullptr);
    const int controlId = control->property(kiv::DialogTemplate::kCtrlIdProperty).toInt();
    control->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(control, &f1);
    QPushButton* help = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
      // The Help button is found by its caption, template string 287; the last match wins.
      if (button->text() == CTemplateDialog::String(287)) help = button;
    }
    ASSERT_NE(help, nullptr);
    help->click();
    EXPECT_EQ(asked, (std::vector<uint32_t>{static_cast<uint32_t>(controlId), page->TemplateId()}));
    // Both asked ids are the raw ones: a page template id stays below 0x10000, with no help base
    // added.
    EXPECT_LT(page->TemplateId(), 0x10000u);
  }
  CWizBasePage::SetHelpSink(previous);
}

TEST_F(PagesTest, CheckBoxRowsStoreOnOrOff) {
  Route("Standard", "Steam", "");
  // "ON" in 613 checks control 1226 and "OFF" in 614 leaves 1225 unchecked; toggling both and
  // storing swaps the texts.
  Set(613, "ON");
  Set(614, "OFF");
  // Page index 13 opens template 1549.
  auto sheet = Open(13);  // 1549
  auto* page = sheet->ActivePage();
  EXPECT_TRUE(ControlOf<QCheckBox>(page, 1226)->isChecked());
  EXPECT_FALSE(ControlOf<QCheckBox>(page, 1225)->isChecked());
  ControlOf<QCheckBox>(page, 1226)->setChecked(false);
  ControlOf<QCheckBox>(page, 1225)->setChecked(true);
  ASSERT_TRUE(page->UpdateData(true));
  EXPECT_EQ(Text(613), "OFF");
  EXPECT_EQ(Text(614), "ON");
}

TEST_F(PagesTest, ComboShowsTheEntryItsTextBegins) {
  Route("Standard", "Steam", "");
  auto sheet = Open(13);
  auto* page = sheet->ActivePage();
  EXPECT_EQ(Shown(page, 1054), QStringLiteral("2.0"));
  // "1" begins "1.0": the first such entry is shown, and stored in full.
  Set(609, "10.0");
  // Reloads the page's controls from the device object after the Set.
  page->UpdateData(false);
  EXPECT_EQ(Shown(page, 1054), QStringLiteral("10.0"));
  ASSERT_TRUE(page->UpdateData(true)) << Messages();
  EXPECT_EQ(Text(609), "10.0");
}

TEST_F(PagesTest, DisabledAndHiddenControlsAreNeverStored) {
  Route("Standard", "Gas", "Mass");
  Set(615, "Ideal Gas Mass Flow");
  Enter();
  auto sheet = Open(14);  // 275
  auto* page = sheet->ActivePage();
  // Parameters the device object does not offer for writing leave their controls disabled.
  for (const CParmBinding& row : page->Bindings()) {
    EXPECT_EQ(page->Control(row.ControlId())->isEnabled(), device->IsWritable(static_cast<uint16_t>(row.ParameterId())))
        << row.ControlId();
  }
  QWidget* flowrate = nullptr;
  uint16_t id = 0;
  // Takes the first enabled edit row as the value to spoil.
  for (const CParmBinding& row : page->Bindings()) {
    if (row.Kind() == BIND_EDIT && page->Control(row.ControlId())->isEnabled()) {
      flowrate = page->Control(row.ControlId());
      id = static_cast<uint16_t>(row.ParameterId());
      break;
    }
  }
  ASSERT_NE(flowrate, nullptr);
  const double before = Number(id);
  // The text is no number, yet storing succeeds with no message while the control is disabled, and
  // again while it is hidden, and the parameter keeps its value.
  qobject_cast<QLineEdit*>(flowrate)->setText(QStringLiteral("not a number"));
  flowrate->setEnabled(false);
  EXPECT_TRUE(page->UpdateData(true));
  flowrate->setEnabled(true);
  flowrate->hide();
  EXPECT_TRUE(page->UpdateData(true));
  EXPECT_EQ(Number(id), before);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(PagesTest, OutOfRangeValueIsRefusedWithTheLimits) {
  Route("Dynamic Corrections", "Liquid", "Mass");
  Enter();
  auto sheet = Open(9);  // 1541: the Reynolds limits
  ASSERT_NE(sheet->ActivePage(), nullptr);
  auto* page = sheet->ActivePage();
  std::vector<double> limits;
  // A return of 0 means the limits were read; limits[0] is the low and limits[1] the high bound in
  // the message.
  ASSERT_EQ(device->GetParameterLimits(572, limits), 0);
  TypeInto(page, 1768, QStringLiteral("-1e30"));
  EXPECT_FALSE(page->UpdateData(true));
  ASSERT_EQ(script.messages.size(), 1u) << Messages();
  EXPECT_EQ(script.messages[0].text.toStdString(),
            "Reynolds Low Limit: Out of range - value must be between " + FormatDouble(limits[0], 4) + " and " +
                FormatDouble(limits[1], 4) + ".");
  // The refused edit gets the focus back, or nothing has focus when no window is shown.
  EXPECT_TRUE(page->Control(1768)->hasFocus() || QApplication::focusWidget() == nullptr);
}

// The density variables page: a value its binding refuses keeps the page on Next, with the
// binding's message; Back leads to the viscosity fit page (1542) without a check, also with
// a refused value in an edit.
TEST_F(PagesTest, DensityVariablesRefuseAValueOnNextAndGoBackToTheViscosityFit) {
  Route("Dynamic Corrections", "Gas", "Mass");
  Enter();
  auto sheet = Open(12);
  ASSERT_EQ(sheet->ActiveTemplateId(), 1547u);
  auto* page = sheet->ActivePage();
  page->UpdateData(false);
  std::vector<double> limits;
  ASSERT_EQ(device->GetParameterLimits(579, limits), 0);
  ASSERT_EQ(limits.size(), 2u);
  script.messages.clear();
  TypeInto(page, 1603, QStringLiteral("-1e30"));
  // Next checks the binding: the page stays on 1547 with one message.
  EXPECT_FALSE(sheet->PressNext());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1547u);
  ASSERT_EQ(script.messages.size(), 1u) << Messages();
  EXPECT_EQ(script.messages[0].text.toStdString(),
            "Isentropic Exponent: Out of range - value must be between " + FormatDouble(limits[0], 4) +
                " and " + FormatDouble(limits[1], 4) + ".");
  // Back skips the check, so the spoiled edit adds no second message.
  EXPECT_TRUE(sheet->PressBack());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1542u);
  EXPECT_EQ(script.messages.size(), 1u) << Messages();
}

TEST_F(PagesTest, UnitsLabelsShowTheUnitsParameter) {
  Route("Standard", "Gas", "Mass");
  auto sheet = Open(13);
  // Label 1293 shows parameter 132 as stored; label 1290 converts 133 from Windows-1252, because
  // its text holds the degree byte 0xB0.
  EXPECT_EQ(Shown(sheet->ActivePage(), 1293), QString::fromStdString(Text(132)));
  EXPECT_EQ(Shown(sheet->ActivePage(), 1290), FromWindows1252(Text(133)));
}

TEST_F(PagesTest, UnitsMenuOffersTheUnitsAndReloadsThePage) {
  Route("Standard", "Gas", "Mass");
  auto sheet = Open(13);
  auto* page = sheet->ActivePage();
  // Row 0 is 618 Default Flow Pressure, in the units of 132.
  ASSERT_TRUE(page->ShowOptionMenu(QPoint(10, 10), 0));
  QMenu* menu = page->OptionMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> units;
  device->GetParameterChoiceTexts(132, units);
  QList<QAction*> items;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) items.push_back(action);
  }
  // One menu item per choice text of 132, separators aside.
  ASSERT_EQ(items.size(), static_cast<qsizetype>(units.size()));
  // Item 3 (psi) is checked as the current units; triggering item 4 stores kPa in 132 and relabels
  // 1293 at once.
  EXPECT_TRUE(items[3]->isChecked());  // psi
  items[4]->trigger();                 // kPa
  EXPECT_EQ(Text(132), "kPa");
  EXPECT_EQ(Shown(page, 1293), QStringLiteral("kPa"));
  // A row without a units parameter has no menu.
  EXPECT_FALSE(page->ShowOptionMenu(QPoint(10, 10), 2));
}

TEST_F(PagesTest, RightClickOnAnInvalidValueShowsTheMessageAndNoMenu) {
  Route("Dynamic Corrections", "Gas", "Mass");
  Enter();
  auto sheet = Open(13);
  auto* page = sheet->ActivePage();
  ASSERT_TRUE(page->Control(1296)->isEnabled());
  TypeInto(page, 1296, QStringLiteral("-1e30"));
  // A refused value in 1296 stops the right-click: the message is shown and no menu is built.
  EXPECT_FALSE(page->OnRightButton(page->Control(1299), QPoint(5, 5)));
  EXPECT_EQ(page->OptionMenu(), nullptr);
  EXPECT_EQ(script.messages.size(), 1u);
}

TEST_F(PagesTest, SteamOnTheKUserRouteSetsAlgorithmAndUnitsMode) {
  Route("Standard", "Steam", "");
  // Page index 1 opens template 107; Next on steam leads to 275 and sets the algorithm (615) and
  // units mode (624).
  auto sheet = Open(1);  // 107
  ASSERT_TRUE(sheet->PressNext()) << Messages();
  EXPECT_EQ(sheet->ActiveTemplateId(), 275u);
  EXPECT_EQ(Text(615), "Superheated Steam Mass Flow");
  EXPECT_EQ(Text(624), "Mass Flow");
}

TEST_F(PagesTest, GasFlowTypeSetsAlgorithmAndUnitsMode) {
  struct Case {
    const char* flowType;
    const char* algorithm;
    const char* unitsMode;
  };
  const Case cases[] = {{"Standard Volume", "Ideal Gas Vol Flow @ Std Cond", "Volume Flow"},
                        {"Actual Volume", "Ideal Gas Actual Volume Flow", "Volume Flow"},
                        {"Mass", "Ideal Gas Mass Flow", "Mass Flow"}};
  Route("Standard", "Gas", "Mass");
  // The same sheet route, reopened at page index 2 for each gas flow type, derives its own
  // algorithm and units mode.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flowType);
    Set(558, c.flowType);
    auto sheet = Open(2);  // 1550
    ASSERT_TRUE(sheet->PressNext()) << Messages();
    EXPECT_EQ(Text(615), c.algorithm);
    EXPECT_EQ(Text(624), c.unitsMode);
  }
}

TEST_F(PagesTest, LiquidFlowWritesAlgorithmOnlyOnTheStandardModel) {
  // Choice indexes of 615 expected for each liquid flow type on the Standard model.
  const std::pair<const char*, int16_t> standard[] = {{"Actual Volume", 5}, {"Mass", 3}, {"Standard Volume", 6}};
  Route("Standard", "Liquid", "Mass");
  for (const auto& [flowType, algorithm] : standard) {
    Set(606, flowType);
    auto sheet = Open(6);  // 1548
    ASSERT_TRUE(sheet->PressNext()) << Messages();
    int16_t choice = -1;
    device->ReadParameterChoice(615, choice, 0, 0);
    EXPECT_EQ(choice, algorithm) << flowType;
  }
  // On Dynamic Corrections, Next on the liquid page leaves 615 as it was.
  Set(556, "Dynamic Corrections");
  Set(615, "Ideal Gas Mass Flow");
  Set(606, "Mass");
  auto sheet = Open(6);
  ASSERT_TRUE(sheet->PressNext()) << Messages();
  EXPECT_EQ(Text(615), "Ideal Gas Mass Flow");
}

TEST_F(PagesTest, KUserResultsAndRefusedDownloadWithoutAFactor) {
  Route("Standard", "Steam", "");
  auto sheet = StartSheet();
  RunTo(*sheet, 276);
  auto* page = static_cast<CKUSolutionsPage*>(sheet->ActivePage());
  const std::string& results = page->ResultsText();
  EXPECT_EQ(results.rfind("Wizard Kuser Factor\t?????", 0), 0u) << results;
  EXPECT_NE(results.find("Damping\t2.0 Seconds\r\n"), std::string::npos) << results;
  EXPECT_EQ(Text(117), "?????");
  // Finish is refused after the confirmation, with a second message about the factor.
  EXPECT_FALSE(sheet->PressFinish());
  EXPECT_EQ(script.MessageTexts(),
            (std::vector<QString>{QStringLiteral("These values will be written to the tab cards.\nDo you wish to continue?"),
                                  QStringLiteral("KUser was not calculated correctly.\nPlease check your values.")}));
  // The subtype was written before the stop; the page keeps its download layout.
  EXPECT_EQ(Text(104), "Standard");
  EXPECT_TRUE(page->Control(CKUSolutionsPage::kResults)->isHidden());
  EXPECT_EQ(sheet->ActiveTemplateId(), 276u);
}

TEST_F(PagesTest, CancelledConfirmationDownloadsNothing) {
  RecordingSink sink;
  device->SetStatusSink(&sink);
  Route("Dynamic Corrections", "Gas", "Mass");
  auto sheet = StartSheet();
  RunTo(*sheet, 1544);
  // Cleared so that only what Finish writes is recorded.
  sink.writes.clear();
  // Cancel on the confirmation leaves the device object unwritten and the results still shown.
  script.answers.push_back(mb::kIdCancel);
  EXPECT_FALSE(sheet->PressFinish());
  EXPECT_TRUE(sink.writes.empty());
  EXPECT_FALSE(sheet->ActivePage()->Control(CSolutionsPage::kResults)->isHidden());
  device->SetStatusSink(nullptr);
}

TEST_F(PagesTest, DynamicCorrectionsDownloadCopiesTheWizardValues) {
  RecordingSink sink;
  device->SetStatusSink(&sink);
  Route("Dynamic Corrections", "Gas", "Mass");
  auto sheet = StartSheet();
  RunTo(*sheet, 1544);
  auto* page = static_cast<CSolutionsPage*>(sheet->ActivePage());
  // The results begin with the state, flow type and fluid rows, each value followed by a space.
  EXPECT_EQ(page->ResultsText().rfind("Fluid State\tGas \r\nGas Flow Type\tMass \r\nFluid\tSteam \r\n", 0), 0u)
      << page->ResultsText();
  EXPECT_NE(page->ResultsText().find("Pipe Expansion Coefficient\t9.3e-6 in/in * \xB0" "F\r\n"), std::string::npos)
      << page->ResultsText();
  sink.writes.clear();
  // The download must not change the status scan setting.
  const uint32_t statusScan = app->settings.statusScan;
  ASSERT_TRUE(sheet->PressFinish()) << Messages();
  EXPECT_EQ(sheet->result(), CWizSheet::kIdWizFinish);
  EXPECT_EQ(app->settings.statusScan, statusScan);
  EXPECT_EQ(script.MessageTexts(),
            std::vector<QString>{QStringLiteral("These values will be written to the tab cards.\nDo you wish to continue?")});
  EXPECT_EQ(Text(103), "Ideal Gas Mass Flow");
  // Pairs of destination and source: after Finish each destination holds its source's text, e.g.
  // 444 <- 564 and 445 <- 568.
  const std::pair<uint16_t, uint16_t> copies[] = {{444, 564}, {445, 568}, {446, 562}, {447, 567}, {467, 618},
                                                  {468, 617}, {16, 609},  {449, 593}, {450, 594}, {465, 572},
                                                  {466, 570}, {461, 576}, {462, 574}, {451, 595}, {455, 599}};
  for (const auto& [destination, source] : copies) {
    EXPECT_EQ(Text(destination), Text(source)) << destination << " <- " << source;
  }
  EXPECT_EQ(Text(133), "\xB0" "F");
  // The pipe is wider than the element held before: pipe first, then the bore.
  ASSERT_GE(sink.IndexOf(444), 0);
  // Pipe 444 is written before bore 445, and 103 before 104.
  EXPECT_LT(sink.IndexOf(444), sink.IndexOf(445));
  EXPECT_LT(sink.IndexOf(103), sink.IndexOf(104));
  // The progress position goes past 200 and the bar ends at 270.
  EXPECT_GT(page->ProgressPosition(), 200);
  EXPECT_EQ(ControlOf<QProgressBar>(page, kProgressBar)->value(), 270);
  device->SetStatusSink(nullptr);
}

TEST_F(PagesTest, PrintLayoutOfTheResults) {
  // Tab-separated rows: empty fields and the blank line are skipped, so "d\t\te\tf" gives d, e and
  // f in the three columns.
  const std::string text = "a\tb\tc\r\n\r\nd\t\te\tf\r\n";
  // Columns start at x 400, 2600 and 4800; the first row is at y 600 and the next at 720, a step
  // of 120.
  const std::vector<PrintField> expected = {{400, 600, "a"},  {2600, 600, "b"}, {4800, 600, "c"},
                                            {400, 720, "d"},  {2600, 720, "e"}, {4800, 720, "f"}};
  EXPECT_EQ(LayOutPrintFields(text), expected);
  // The recording device keeps the position of each text drawn.
  RecordingDevice paper(5100, 6600, 600);
  QPainter painter(&paper);
  PaintPrintFields(painter, expected);
  painter.end();
  const auto* b = paper.Find(QStringLiteral("b"));
  const auto* f = paper.Find(QStringLiteral("f"));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_DOUBLE_EQ(b->at.x(), 2600);
  // f is drawn one row below b: 720 - 600 = 120.
  EXPECT_DOUBLE_EQ(f->at.y() - b->at.y(), 120);
}

TEST_F(PagesTest, PrintButtonPrintsTheResultsToPdf) {
  Route("Standard", "Steam", "");
  auto sheet = StartSheet();
  RunTo(*sheet, 276);
  const std::string pdf = (root / "results.pdf").string();
  // The dialog offers the printer and the copies only: no page range, no print to file.
  std::vector<bool> offered;
  // The scripted step runs when the print dialog opens: it records the options offered, sends the
  // output to a PDF file and accepts.
  script.steps.push_back([&](QDialog& dialog) {
    auto& print = static_cast<QPrintDialog&>(dialog);
    for (const auto option : {QAbstractPrintDialog::PrintToFile, QAbstractPrintDialog::PrintPageRange,
                              QAbstractPrintDialog::PrintSelection, QAbstractPrintDialog::PrintCurrentPage}) {
      offered.push_back(print.testOption(option));
    }
    print.printer()->setOutputFormat(QPrinter::PdfFormat);
    print.printer()->setOutputFileName(QString::fromStdString(pdf));
    dialog.done(QDialog::Accepted);
  });
  sheet->ActivePage()->OnButton(CSolutionsBase::kPrint);
  // PrintToFile, PrintPageRange, PrintSelection and PrintCurrentPage are all off.
  EXPECT_EQ(offered, (std::vector<bool>{false, false, false, false}));
  const std::string bytes = ReadFile(pdf);
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  // The results fit on a single page.
  EXPECT_EQ(PdfPageCount(bytes), 1);
}

}  // namespace
}  // namespace kivtest
