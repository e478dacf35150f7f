#include "wizard/sensor_table.h"

#include "core/exceptions.h"

KIV_IMPLEMENT_DYNAMIC(CSensorDatabase, CDatabase, 0xFFFF)

namespace {

constexpr unsigned kStrSensorPath = 32083;
constexpr double kLargestValue = 1e38;

// Parser states of the sensor grammar.
enum class SensorState {
  kVersion,
  kName,
  kSensorId,
  kSensorType,
  kSegmentCount,
  kConfiguration,
  kFirstSection,
  kHeader1,
  kHeader2,
  kValue1,
  kValue2,
};

}  // namespace

CSensorDatabase::CSensorDatabase() : CDatabase(Text(kStrSensorPath)) {}

CSensorDatabase::~CSensorDatabase() = default;

void CSensorDatabase::ResetContents() {
  CDatabase::ResetContents();
  m_sensorType.Empty();
  m_sensorId.Empty();
  m_segmentCount.Empty();
  m_configuration.Empty();
}

void CSensorDatabase::ReadTable(CTableReader& reader) {
  SensorState state = SensorState::kVersion;
  std::string sectionName;
  std::unique_ptr<CTableSection> section;
  int columns = 0;
  CTableRow row;

  // The keywords of the header block, each awaited in this order.
  struct Keyword {
    SensorState state;
    const char* text;
    CStringX* value;
    SensorState next;
  };
  const Keyword keywords[] = {
      {SensorState::kVersion, "version:", &m_version, SensorState::kName},
      {SensorState::kName, "name:", &m_name, SensorState::kSensorId},
      {SensorState::kSensorId, "sensor id:", &m_sensorId, SensorState::kSensorType},
      {SensorState::kSensorType, "sensor type:", &m_sensorType, SensorState::kSegmentCount},
      {SensorState::kSegmentCount, "number of segments:", &m_segmentCount,
       SensorState::kConfiguration},
      {SensorState::kConfiguration, "configuration:", &m_configuration, SensorState::kFirstSection},
  };

  const auto beginSection = [&](const std::string& field) {
    if (section) StoreSection(sectionName, std::move(section));
    sectionName = KeywordValue(field);
    section = std::make_unique<CTableSection>();
    columns = 0;
    state = SensorState::kHeader1;
  };
  const auto value = [&](int index, std::string field) {
    CleanField(field);
    row.m_values[index] = field;
    if (columns == index + 1) {
      section->m_rows.push_back(row);
      row = CTableRow();
      state = SensorState::kValue1;
    } else {
      state = SensorState::kValue2;
    }
  };

  std::string field;
  while (reader.ReadField(field)) {
    LowerField(field);
    if (field.empty()) continue;
    const bool hasColon = field.find(':') != std::string::npos;
    bool handled = false;
    for (const Keyword& keyword : keywords) {
      if (state != keyword.state) continue;
      if (field.find(keyword.text) != std::string::npos) {
        *keyword.value = KeywordValue(field);
        state = keyword.next;
      }
      handled = true;
      break;
    }
    if (handled) continue;
    switch (state) {
      case SensorState::kFirstSection:
        if (field.find("property:") != std::string::npos) beginSection(field);
        break;
      case SensorState::kHeader1:
        if (hasColon) {
          section->m_headers[0] = KeywordValue(field);
          columns = 1;
          state = SensorState::kHeader2;
        }
        break;
      case SensorState::kHeader2:
        if (hasColon) {
          section->m_headers[1] = KeywordValue(field);
          columns = 2;
          state = SensorState::kValue1;
        } else {
          value(0, field);
        }
        break;
      case SensorState::kValue1:
        if (field.find("property:") != std::string::npos) {
          beginSection(field);
        } else {
          value(0, field);
        }
        break;
      case SensorState::kValue2:
        value(1, field);
        break;
      default:
        break;
    }
  }
  if (section) StoreSection(sectionName, std::move(section));
}

uint16_t CSensorDatabase::Validate() {
  using namespace table_strings;
  CheckVersionAndName();
  if (GetRowCount(kSensorConfiguration) != kConfigurationRows) {
    throw CDatabaseException(this, m_fileName.Str(), kSensorConfiguration);
  }
  for (uint16_t i = 0; i < kConfigurationRows; ++i) {
    const unsigned labelId = kFirstSensorRowLabel + i;
    CStringX label;
    CStringX cell;
    GetTextPair(kSensorConfiguration, i, label, cell);
    bool ok = label.Str() == Text(labelId) && IsNumber(cell.Str());
    if (ok) {
      const double value = CStringX().Evaluate(cell.Str());
      ok = value >= -kLargestValue && value <= kLargestValue;
    }
    if (!ok) throw CDatabaseException(this, m_fileName.Str(), kSensorConfiguration, labelId, 0);
  }
  return 0;
}

short CSensorDatabase::GetSensorType(CStringX& text) const {
  text = m_sensorType;
  return 0;
}

short CSensorDatabase::GetSensorId(CStringX& text) const {
  text = m_sensorId;
  return 0;
}

short CSensorDatabase::GetSegmentCount(CStringX& text) const {
  text = m_segmentCount;
  return 0;
}

short CSensorDatabase::GetConfiguration(CStringX& text) const {
  text = m_configuration;
  return 0;
}
