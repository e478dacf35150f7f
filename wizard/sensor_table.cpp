/*
 * Loads and checks a custom temperature sensor table. ReadTable fills the version, the name and
 * the four sensor header strings from their keywords, along with the sections. Validate then
 * requires exactly kConfigurationRows rows whose labels match consecutive text ids and whose cells
 * are numbers within +/-1e38. The getters copy the stored header strings and always return 0.
 */
#include "wizard/sensor_table.h"

#include "core/exceptions.h"

KIV_IMPLEMENT_DYNAMIC(CSensorDatabase, CDatabase, 0xFFFF)

namespace {

constexpr unsigned kStrSensorPath = 32083;
constexpr double kLargestValue = 1e38;

}  // namespace

CSensorDatabase::CSensorDatabase() : CDatabase(Text(kStrSensorPath)) {}

CSensorDatabase::~CSensorDatabase() = default;

// Clears the base table, then the four header strings that ReadTable fills.
void CSensorDatabase::ResetContents() {
  CDatabase::ResetContents();
  m_sensorType.Empty();
  m_sensorId.Empty();
  m_segmentCount.Empty();
  m_configuration.Empty();
}

void CSensorDatabase::ReadTable(CTableReader& reader) {
  ReadKeywordsAndSections(reader,
                          {{"version:", &m_version},
                           {"name:", &m_name},
                           {"sensor id:", &m_sensorId},
                           {"sensor type:", &m_sensorType},
                           {"number of segments:", &m_segmentCount},
                           {"configuration:", &m_configuration}},
                          2);
}

uint16_t CSensorDatabase::Validate() {
  using namespace table_strings;
  CheckVersionAndName();
  if (GetRowCount(kSensorConfiguration) != kConfigurationRows) {
    throw CDatabaseException(this, m_fileName.Str(), kSensorConfiguration);
  }
  for (uint16_t i = 0; i < kConfigurationRows; ++i) {
    // Row i must carry the text with id kFirstSensorRowLabel + i, so rows must appear in label
    // order; row 3, for example, must match the fourth label.
    const unsigned labelId = kFirstSensorRowLabel + i;
    CStringX label;
    CStringX cell;
    GetTextPair(kSensorConfiguration, i, label, cell);
    bool ok = label.Str() == Text(labelId) && IsNumber(cell.Str());
    if (ok) {
      // Evaluated only after IsNumber passes; a value such as 2e38 fails the row.
      const double value = CStringX().Evaluate(cell.Str());
      ok = value >= -kLargestValue && value <= kLargestValue;
    }
    // The exception names the section and the label id of the first failing row.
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
