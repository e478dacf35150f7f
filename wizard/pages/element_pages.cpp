#include "wizard/pages/element_pages.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <iterator>

#include "core/dev_obj.h"
#include "core/number_text.h"
#include "core/stringx.h"
#include "framework/text_codec.h"
#include "wizard/pages/parameter_ids.h"
#include "wizard/pages/selection_pages.h"
#include "wizard/property_tables.h"

using namespace wizard;
using namespace wizard::parm;

namespace {
constexpr unsigned kStrCannotLoad = 163;
constexpr unsigned kSectionPipeSchedule = 35003;
constexpr unsigned kStrInch = 32716;

constexpr ParmBindingRow kElementRows[] = {
    {CElement::kElementList, kElementType, 0, BIND_COMBO},
    {CElement::kMaterialList, kElementMaterial, 0, BIND_COMBO},
    {CElement::kExpansion, kElementExpansion, 0, BIND_EDIT},
    {CElement::kBore, kBoreDiameter, 1812, BIND_EDIT},
    {CElement::kTemperature, kFlowingTemperature, 1813, BIND_EDIT},
};
constexpr ParmBindingRow kPipeRows[] = {
    {CPipePage::kScheduleList, kPipeSchedule, 0, BIND_COMBO},
    {CPipePage::kMaterialList, kPipeMaterial, 0, BIND_COMBO},
    {CPipePage::kNominalList, kNominalDiameter, 0, BIND_EDIT},
    {CPipePage::kActualDiameter, kActualPipeDiameter, 1818, BIND_EDIT},
    {CPipePage::kExpansion, kPipeExpansion, 0, BIND_EDIT},
};

// The text of a list's selected item; false when nothing is selected.
bool SelectedText(QComboBox* list, std::string& text) {
  if (!list || list->currentIndex() < 0) return false;
  text = ToWindows1252(list->itemText(list->currentIndex()));
  return true;
}

// Selects the first item that begins with text, ignoring case.
void SelectPrefix(QComboBox* list, const std::string& text) {
  if (!list) return;
  const QString prefix = FromWindows1252(text);
  for (int i = 0; i < list->count(); ++i) {
    if (list->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
      list->setCurrentIndex(i);
      return;
    }
  }
}

std::string Fill(std::string text, const std::string& first, const std::string& second) {
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CElement

CElement::CElement(CDevObj* device, QWidget* parent) : CWizBasePage(page::kElement, device, parent) {
  SetBindings(kElementRows, static_cast<int>(std::size(kElementRows)));
}

bool CElement::OnInitDialog() {
  const bool result = CWizBasePage::OnInitDialog();
  if (auto* list = Control<QComboBox>(kElementList)) {
    connect(list, &QComboBox::activated, this, [this] { OnElementTypeChange(); });
  }
  if (auto* list = Control<QComboBox>(kMaterialList)) {
    connect(list, &QComboBox::activated, this, [this] { OnMaterialChange(); });
  }
  if (QWidget* edit = Control(kTemperature)) edit->installEventFilter(this);
  return result;
}

bool CElement::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && watched == Control(kTemperature)) OnKillFocusTemperature();
  return CWizBasePage::eventFilter(watched, event);
}

bool CElement::OnSetActive() {
  SetWizardButtons(kButtonBack | kButtonNext);
  const bool result = ActivatePage();
  try {
    const std::string element = ReadText(kElementType);
    if (element != Str(str::kUnknown)) UpdateBoreField(element);
  } catch (const CParmException&) {
    // An element that cannot be read leaves the bore field as it is.
  } catch (...) {
    ReportCurrentException();
    return false;
  }
  return result;
}

void CElement::UpdateBoreField(const std::string& elementName) {
  CElemDatabase database;
  database.Load(elementName);
  bool pitot = false;
  database.IsPitot(pitot);
  auto* bore = Control<QLineEdit>(kBore);
  if (!bore) return;
  if (pitot) {
    bore->setEnabled(false);
    bore->clear();
  } else {
    bore->setEnabled(true);
    bore->setText(FromWindows1252(ReadText(kBoreDiameter)));
  }
}

void CElement::UpdateExpansionCoefficient() {
  std::string material;
  if (!SelectedText(Control<QComboBox>(kMaterialList), material)) return;
  const std::string temperatureText = ControlText(kTemperature);
  if (temperatureText == Str(str::kUnknown)) return;
  const double temperature = CStringX(temperatureText).Evaluate();
  CMatDatabase database;
  database.Load(material);
  double coefficient = 0;
  if (database.GetExpansionCoefficient(temperature, coefficient) != 0) return;
  SetControlText(kExpansion, FormatLocal(coefficient, 5, LanguageCode()));
}

void CElement::StoreFluidStates() {
  CElemDatabase database;
  database.Load(ReadText(kElementType));
  uint16_t states = 0;
  database.GetFluidStates(states);
  WriteChoice(kFluidStates, static_cast<int16_t>(states));
}

void CElement::OnElementTypeChange() {
  Guarded([this] {
    std::string element;
    if (SelectedText(Control<QComboBox>(kElementList), element)) UpdateBoreField(element);
    return 0;
  }, 0);
}

void CElement::OnMaterialChange() {
  Guarded([this] {
    UpdateExpansionCoefficient();
    return 0;
  }, 0);
}

void CElement::OnKillFocusTemperature() { OnMaterialChange(); }

int CElement::OnWizardNext() {
  return Guarded([this]() -> int {
    UpdateExpansionCoefficient();
    if (!UpdateData(true)) return -1;
    StoreFluidStates();
    return 0;
  }, -1);
}

int CElement::OnWizardBack() {
  return SkipThen([] { return static_cast<int>(page::kEqModel); });
}

// ---------------------------------------------------------------------------------------
// CPipePage

CPipePage::CPipePage(CDevObj* device, QWidget* parent) : CWizBasePage(page::kPipe, device, parent) {
  SetBindings(kPipeRows, static_cast<int>(std::size(kPipeRows)));
}

CPipePage::~CPipePage() = default;

bool CPipePage::OnInitDialog() {
  const bool result = CWizBasePage::OnInitDialog();
  if (auto* list = Control<QComboBox>(kScheduleList)) {
    connect(list, &QComboBox::activated, this, [this] { OnScheduleChange(); });
  }
  if (auto* list = Control<QComboBox>(kNominalList)) {
    connect(list, &QComboBox::activated, this, [this] { OnNominalDiameterChange(); });
  }
  if (auto* list = Control<QComboBox>(kMaterialList)) {
    connect(list, &QComboBox::activated, this, [this] { OnMaterialChange(); });
  }
  return result;
}

bool CPipePage::OnSetActive() {
  SetWizardButtons(kButtonBack | kButtonNext);
  try {
    const std::string schedule = ReadText(kPipeSchedule);
    if (schedule != Str(str::kUnknown)) LoadSchedule(schedule);
  } catch (const CParmException&) {
    // A schedule that cannot be read leaves the list as it is.
  } catch (...) {
    ReportCurrentException();
    return false;
  }
  return ActivatePage();
}

void CPipePage::LoadSchedule(const std::string& scheduleName) {
  CPipeDatabase database;
  database.Load(scheduleName);
  const int rows = database.GetRowCount(kSectionPipeSchedule);
  if (rows < 1) {
    Message(FromWindows1252(Fill(Str(kStrCannotLoad), Str(kSectionPipeSchedule), scheduleName)), mb::kOk,
            kStrCannotLoad);
    throw CDatabaseException(ExceptionSource::Named("CPipeDatabase"), database.GetFileName(), kSectionPipeSchedule);
  }
  auto data = std::make_unique<Matrix>(1, rows, 1, 2);
  auto* nominalList = Control<QComboBox>(kNominalList);
  if (nominalList) nominalList->clear();
  CStringX nominalUnits, actualUnits;
  database.GetUnits(kSectionPipeSchedule, nominalUnits, actualUnits);
  SetControlText(kNominalUnits, nominalUnits.Str());
  for (int i = 1; i <= rows; ++i) {
    double nominal = 0, actual = 0;
    database.GetNumberPair(kSectionPipeSchedule, static_cast<uint16_t>(i - 1), nominal, actual);
    (*data)(i, 1) = nominal;
    (*data)(i, 2) = ConvertLengthToInches(actualUnits.Str(), actual);
    if (nominalList) nominalList->addItem(FromWindows1252(FormatDouble(nominal, 4)));
  }
  schedule_ = std::move(data);
  SelectPrefix(nominalList, ReadText(kNominalDiameter));
}

void CPipePage::ShowActualDiameter(int row) {
  if (!schedule_) return;
  const double inches = (*schedule_)(row, 2);
  const double shown = ConvertLength(kStrInch, GetUnitsText(kActualPipeDiameter), inches);
  SetControlText(kActualDiameter, FormatLocal(shown, 4, LanguageCode()));
}

void CPipePage::OnNominalDiameterChange() {
  Guarded([this] {
    auto* list = Control<QComboBox>(kNominalList);
    if (list && list->currentIndex() >= 0 && schedule_) ShowActualDiameter(list->currentIndex() + 1);
    return 0;
  }, 0);
}

void CPipePage::OnScheduleChange() {
  Guarded([this] {
    std::string schedule;
    if (!SelectedText(Control<QComboBox>(kScheduleList), schedule)) return 0;
    LoadSchedule(schedule);
    SelectPrefix(Control<QComboBox>(kNominalList), FormatDouble((*schedule_)(1, 1), 4));
    ShowActualDiameter(1);
    return 0;
  }, 0);
}

void CPipePage::OnMaterialChange() {
  Guarded([this] {
    std::string material;
    if (!SelectedText(Control<QComboBox>(kMaterialList), material)) return 0;
    CMatDatabase database;
    database.Load(material);
    const double temperature = ReadNumber(kFlowingTemperature);
    double coefficient = 0;
    if (database.GetExpansionCoefficient(temperature, coefficient) == 0) {
      SetControlText(kExpansion, FormatLocal(coefficient, 5, LanguageCode()));
    }
    return 0;
  }, 0);
}

void CPipePage::CopyPitotBore() {
  CElemDatabase database;
  database.Load(ReadText(kElementType));
  bool pitot = false;
  database.IsPitot(pitot);
  if (pitot) WriteText(kBoreDiameter, ControlText(kActualDiameter));
}

int CPipePage::OnWizardNext() {
  return Guarded([this]() -> int {
    CopyPitotBore();
    return UpdateData(true) ? 0 : -1;
  }, -1);
}

int CPipePage::OnWizardBack() {
  return SkipThen([this] { return static_cast<int>(Is(parm::kFluidState, str::kSteam) ? page::kFluidState : page::kFluid); });
}
