#include "cards/velmor_configure_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/stringx.h"
#include "framework/text_codec.h"
#include "wizard/property_table.h"
#include "wizard/sensor_table.h"

namespace {

constexpr uint16_t kNone = CStatus::kNoParameter;
constexpr unsigned kStrUnknown = 11;
constexpr unsigned kStrNoTableData = 163;       // "Cannot load the table data for the '%1' section ..."
constexpr unsigned kStrCustom = 36354;          // "Custom"
constexpr unsigned kStrCustomRefused = 36376;   // "Cannot select "Custom" sensor. ..."
constexpr unsigned kStrDivisionByZero = 36391;  // "Division by zero, please check sensor parameter values."
constexpr unsigned kStrSensorBreak = 36362;     // "Sensor Break Det."
constexpr unsigned kStrCjtUnits = 33001;
constexpr unsigned kStrSvUnits = 33000;
constexpr unsigned kStrOutput = 57037;
constexpr unsigned kStrThermocouple = 36250;
constexpr unsigned kStrRtd = 36251;
constexpr unsigned kStrOhms = 36252;
constexpr unsigned kStrMillivolts = 36253;
constexpr unsigned kSection = table_strings::kSensorConfiguration;
constexpr unsigned kFirstLabel = table_strings::kFirstSensorRowLabel;
constexpr int kLastSegmentLimitRow = 6;
constexpr int kFirstCoefficientRow = 7;
constexpr int kFirstDlCurveRow = 31;
constexpr int kMaxSegments = 7;
constexpr const char* kCustomConfiguration = "custom";

std::string String(unsigned id) { return Host().LoadString(id); }

double Cubic(double a, double b, double c, double d, double x) { return ((a * x + b) * x + c) * x + d; }

// A quotient whose divisor may be 0: the infinity of the quotient's sign then.
double Quotient(double numerator, double divisor) {
  if (divisor == 0.0) {
    return std::copysign(std::numeric_limits<double>::infinity(), numerator) * std::copysign(1.0, divisor);
  }
  return numerator / divisor;
}

double RowNumber(const CSensorDatabase& table, int row) {
  CStringX label;
  double number = 0.0;
  table.GetValue(kSection, static_cast<uint16_t>(row), label, number);
  return number;
}

void Warn(unsigned id, const std::string& text) {
  Host().Beep();
  Host().MessageBox(text, mb::kOk | mb::kIconExclamation, id);
}

}  // namespace

CVelmorConfigurePage::CVelmorConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseConfigurePage(view, helpId, captionId) {
  conformityLabel_ = String(kStrOutput);
  svUnitsLabel_ = String(kStrSvUnits);
  AddBindings({51, 26, 30, kNone, kNone, kNone, kVelmorSensorType, 96, 9, 1, 5, 13, 114, kNone, kNone},
              &velmorSensor_);
}

bool CVelmorConfigurePage::OnInitDialog() {
  CBaseConfigurePage::OnInitDialog();
  HideControls({kCjGroup, kInternalCj, kExternalCj, kExternalCjEdit, kHighLowGroup, kHighPvLabel, kHighPvEdit,
                kLowPvLabel, kLowPvEdit, kReadHighLow, kConformityLabel, kConformityList});
  SetLabelText(kFaultDetectLabel, String(kStrSensorBreak));
  SetLabelText(kSvUnitsLabel, String(kStrCjtUnits));
  FillCombo(kFaultDetectBinding);
  return true;
}

bool CVelmorConfigurePage::OnSetActive() {
  // The model's range limits load the sensor table of the device's sensor type too, so
  // the reads of the activation can meet the same table failures as the copy.
  try {
    if (!CTabCard::OnSetActive()) return false;
    LoadSensorTable();
  } catch (const std::exception& fault) {
    Report(fault);
  }
  return true;
}

void CVelmorConfigurePage::OnCancel() {
  CTabCard::OnCancel();
  if (!savedLrv_.empty()) PutRangeText(kLrvEdit, kLrvBinding, savedLrv_);
  if (!savedUrv_.empty()) PutRangeText(kUrvEdit, kUrvBinding, savedUrv_);
  rangeFromSensor_ = false;
}

void CVelmorConfigurePage::Report(const std::exception& fault) {
  if (const auto* known = dynamic_cast<const CExceptionBase*>(&fault)) {
    known->ReportError();
  } else {
    Host().MessageBox(fault.what(), mb::kOk | mb::kIconExclamation, 0);
  }
}

// ---------------------------------------------------------------------------------------
// Default range of a sensor pick

bool CVelmorConfigurePage::StandardRange(const std::string& name, double& low, double& high) const {
  // Rows of the thirteen standard names, in name order.
  static constexpr double kRanges[kStandardSensorCount][2] = {
      {-200, 450}, {-200, 450}, {-200, 450}, {0, 1820},   {0, 1000},  {0, 800},  {-120, 1370},
      {0, 1300},   {0, 1760},   {0, 1760},   {-100, 400}, {-20, 120}, {0, 2000},
  };
  const std::vector<std::string>& names = StandardSensorNames();
  for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kStandardSensorCount); ++i) {
    if (names[i] == name) {
      low = kRanges[i][0];
      high = kRanges[i][1];
      return true;
    }
  }
  return false;
}

std::string CVelmorConfigurePage::FormatRangeValue(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.5g", value);
  std::string text = buffer;
  if (text.find('e') == std::string::npos && text.find('.') == std::string::npos) text += ".0";
  std::string out;
  bool dropping = false;
  for (char c : text) {
    if (dropping) {
      if (c == '+' || c == '0') continue;
      if (c != '-') dropping = false;
    } else if (c == 'e') {
      dropping = true;
    }
    out += c;
  }
  if (!CDevObj::UsesDotDecimal(Host().LanguageCode())) std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string CVelmorConfigurePage::EditText(unsigned editId) const {
  auto* edit = Control<QLineEdit>(static_cast<int>(editId));
  return edit != nullptr ? ToWindows1252(edit->text()) : std::string();
}

void CVelmorConfigurePage::PutRangeText(unsigned editId, int binding, const std::string& text) {
  auto* edit = Control<QLineEdit>(static_cast<int>(editId));
  if (edit == nullptr) return;
  const QString shown = FromWindows1252(text);
  if (edit->text() == shown) return;
  {
    const QSignalBlocker blocker(edit);
    edit->setText(shown);
  }
  // The edit's own change notification, as for a program's text.
  OnBindingChanged(binding);
}

void CVelmorConfigurePage::OnSensorTypeChanged() {
  OnChoiceChanged(kSensorTypeBinding);
  auto* sensors = Control<QComboBox>(kSensorTypeList);
  if (sensors == nullptr || sensors->currentIndex() < 0) return;
  const std::string name = ToWindows1252(sensors->currentText());
  double low = 0.0;
  double high = 0.0;
  if (!StandardRange(name, low, high)) {
    try {
      low = GetCustomSensorLow(name);
      high = GetCustomSensorHigh(name);
    } catch (const std::exception& fault) {
      Report(fault);
      return;
    }
  }
  // The units last read or accepted (a pick not yet accepted does not count).
  const std::string& units = UnitsText();
  auto convert = [&units](double x) {
    if (units == "\xB0" "F") return x * 1.8 + 32.0;
    if (units == "K") return x + 273.14844;
    if (units == "R") return x * 1.8 + 491.67188;
    return x;
  };
  const std::string lrv = FormatRangeValue(convert(low));
  const std::string urv = FormatRangeValue(convert(high));
  savedLrv_ = EditText(kLrvEdit);
  savedUrv_ = EditText(kUrvEdit);
  PutRangeText(kLrvEdit, kLrvBinding, lrv);
  PutRangeText(kUrvEdit, kUrvBinding, urv);
  rangeFromSensor_ = true;
}

// ---------------------------------------------------------------------------------------
// Sensor tables

void CVelmorConfigurePage::CheckRowCount(const CSensorDatabase& table, const std::string& tableName) {
  if (table.GetRowCount(kSection) >= 1) return;
  CStringX text(String(kStrNoTableData));
  text.Replace("%1", String(kSection));
  text.Replace("%2", tableName);
  Warn(kStrNoTableData, text.Str());
}

int CVelmorConfigurePage::SegmentCount(const CSensorDatabase& table, const std::string& tableName) const {
  CStringX count;
  table.GetSegmentCount(count);
  const int n = std::atoi(count.Str().c_str());
  // Row n and the coefficient rows of segment n must lie in the 35 rows.
  if (n < 0 || n > kMaxSegments) {
    throw CDatabaseException(ExceptionSource::Named(metaObject()->className()), tableName, kSection);
  }
  return n;
}

double CVelmorConfigurePage::GetCustomSensorLow(const std::string& tableName) {
  CSensorDatabase table;
  table.Load(tableName);
  CheckRowCount(table, tableName);
  const double x = RowNumber(table, 0);
  return Cubic(RowNumber(table, 7), RowNumber(table, 8), RowNumber(table, 9), RowNumber(table, 10), x);
}

double CVelmorConfigurePage::GetCustomSensorHigh(const std::string& tableName) {
  CSensorDatabase table;
  table.Load(tableName);
  CheckRowCount(table, tableName);
  const int n = SegmentCount(table, tableName);
  const double x = RowNumber(table, n);
  return Cubic(RowNumber(table, 4 * n + 3), RowNumber(table, 4 * n + 4), RowNumber(table, 4 * n + 5),
               RowNumber(table, 4 * n + 6), x);
}

void CVelmorConfigurePage::CopyRow(const CSensorDatabase& table, int row, std::string* label, double* number) {
  CStringX text;
  double value = 0.0;
  table.GetValue(kSection, static_cast<uint16_t>(row), text, value);
  if (label != nullptr) *label = text.Str();
  if (number != nullptr) *number = value;
  if (text.Str() != String(kFirstLabel + static_cast<unsigned>(row))) return;
  WriteNumber(static_cast<uint16_t>(kFirstSegmentLimit + row), value, 1);
}

void CVelmorConfigurePage::LoadSensorTable() {
  const std::string custom = String(kStrCustom);
  const std::string& sensor = velmorSensor_;
  if (sensor == custom) {
    if (auto* sensors = Control<QComboBox>(kSensorTypeList)) {
      const QString item = FromWindows1252(custom);
      const QSignalBlocker blocker(sensors);
      if (sensors->findText(item, Qt::MatchStartsWith) < 0) sensors->addItem(item);
      sensors->setCurrentIndex(sensors->findText(item, Qt::MatchStartsWith));
    }
    return;
  }
  if (sensor.empty() || sensor == String(kStrUnknown)) return;
  const std::string name = sensor;
  CSensorDatabase table;
  table.Load(name);
  CStringX configuration;
  table.GetConfiguration(configuration);
  const bool isCustom = configuration.Str() == kCustomConfiguration;
  // A custom table's segment count is checked before anything is written.
  const int n = isCustom ? SegmentCount(table, name) : 0;
  WriteText(kSensorConfiguration, configuration.Str(), 1);
  CheckRowCount(table, name);
  const int last = static_cast<int>(table.GetRowCount(kSection)) - 1;
  if (!isCustom) {
    for (int row = 0; row <= last; ++row) CopyRow(table, row);
    return;
  }
  for (int row = 0; row < n; ++row) CopyRow(table, row);
  for (int row = n; row <= kLastSegmentLimitRow; ++row) {
    CStringX label;
    double unused = 0.0;
    table.GetValue(kSection, static_cast<uint16_t>(row), label, unused);
    if (label.Str() == String(kFirstLabel + static_cast<unsigned>(row))) {
      WriteNumber(static_cast<uint16_t>(kFirstSegmentLimit + row), kNoSegmentLimit, 1);
    }
  }
  for (int row = kFirstCoefficientRow; row <= last; ++row) CopyRow(table, row);
}

void CVelmorConfigurePage::OnOK() {
  savedLrv_.clear();
  savedUrv_.clear();
  auto* sensors = Control<QComboBox>(kSensorTypeList);
  if (sensors == nullptr || sensors->currentIndex() < 0) return;
  acceptedSensor_ = ToWindows1252(sensors->currentText());
  if (acceptedSensor_ == String(kStrCustom)) {
    Warn(kStrCustomRefused, String(kStrCustomRefused));
    return;
  }
  if (!rangeFromSensor_) return;
  // A table failure throws out of here: the sheet reports it and ends the accept.
  const std::string name = acceptedSensor_;
  CSensorDatabase table;
  table.Load(name);
  CStringX sensorType;
  table.GetSensorType(sensorType);
  tableSensorType_ = sensorType.Str();
  CStringX configuration;
  table.GetConfiguration(configuration);
  const bool isCustom = configuration.Str() == kCustomConfiguration;
  const int n = isCustom ? SegmentCount(table, name) : 0;
  WriteText(kSensorTypeText, tableSensorType_, 1);
  WriteText(kSensorConfiguration, configuration.Str(), 1);
  CheckRowCount(table, name);
  const int last = static_cast<int>(table.GetRowCount(kSection)) - 1;
  if (!isCustom) {
    for (int row = 0; row <= last; ++row) CopyRow(table, row);
  } else {
    const double lo = RowNumber(table, 0);
    const double hi = RowNumber(table, n);
    for (int k = n; k <= kLastSegmentLimitRow; ++k) {
      WriteNumber(static_cast<uint16_t>(kFirstSegmentLimit + k), kNoSegmentLimit, 1);
    }
    for (int row = 1; row < n; ++row) CopyRow(table, row);
    WriteNumber(kFirstSegmentLimit, kFirstLimitOnAccept, 1);
    // The dl curve D(x) = a x^3 + b x^2 + c x + d from the rows so labelled.
    double dl[4] = {0.0, 0.0, 0.0, 0.0};
    for (int row = kFirstCoefficientRow; row <= last; ++row) {
      std::string label;
      double number = 0.0;
      CopyRow(table, row, &label, &number);
      for (int i = 0; i < 4; ++i) {
        if (label == String(kFirstLabel + static_cast<unsigned>(kFirstDlCurveRow + i))) dl[i] = number;
      }
    }
    auto curve = [&dl](double x) { return Cubic(dl[0], dl[1], dl[2], dl[3], x); };
    const std::string& type = tableSensorType_;
    const bool thermocouple = type == String(kStrThermocouple);
    const bool resistive = type == String(kStrRtd) || type == String(kStrOhms);
    const bool millivolts = type == String(kStrMillivolts);
    double gain = 0.0;
    if (thermocouple) {
      const double low = lo + curve(100.0);
      const double high = hi - curve(-50.0);
      if (low == 0.0 || high == 0.0) Warn(kStrDivisionByZero, String(kStrDivisionByZero));
      gain = std::max(Quotient(1225.0, low), Quotient(1225.0, high));
    } else if (resistive) {
      if (hi == 0.0) Warn(kStrDivisionByZero, String(kStrDivisionByZero));
      gain = Quotient(6190.0, hi) + 1.0;
    } else {
      if (lo == 0.0 || hi == 0.0) Warn(kStrDivisionByZero, String(kStrDivisionByZero));
      gain = std::max(Quotient(1225.0, lo), Quotient(1225.0, hi));
    }
    // A sensor type without a gain rule leaves the input gain as it is.
    if (thermocouple || millivolts) {
      WriteChoice(kInputGain, static_cast<int16_t>(gain < 16.0 ? 8 : gain < 32.0 ? 16 : 32), 1);
    } else if (resistive) {
      WriteChoice(kInputGain, static_cast<int16_t>(gain < 8.0 ? 4 : gain < 16.0 ? 8 : 16), 1);
    }
  }
  rangeFromSensor_ = false;
}
