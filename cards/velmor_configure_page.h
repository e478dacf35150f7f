#pragma once
// The Velmor Configure card: the configure card of template 230 with the Velmor's sensor
// type (638). A pick in the sensor list proposes the range of that sensor (in the card's
// engineering units); Cancel puts back the range shown before the pick. Each time the
// card becomes active, and when the user accepts a new pick, the chosen sensor table is
// copied into the device object's linearisation parameters (645-679) with set-and-commit
// writes, so that the Velmor download carries them to the transmitter; the accept also
// writes the sensor type (21), the sensor configuration (682) and the input gain (644).

#include <string>

#include "cards/configure_page.h"

class CSensorDatabase;

class CVelmorConfigurePage : public CBaseConfigurePage {
  Q_OBJECT

 public:
  // Parameters the sensor table goes to.
  static constexpr uint16_t kFirstSegmentLimit = 645;  // row r -> 645 + r
  static constexpr uint16_t kSensorTypeText = 21;
  static constexpr uint16_t kInputGain = 644;
  static constexpr uint16_t kSensorConfiguration = 682;
  static constexpr uint16_t kVelmorSensorType = 638;
  // Limits written where a custom sensor has no segment, and below its first one.
  static constexpr double kNoSegmentLimit = 100000.0;
  static constexpr double kFirstLimitOnAccept = -50000.0;

  CVelmorConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  // The accept hook: run by the sheet's OK on this card when modified, before the
  // confirmation and the writes of the bindings. A table that cannot be loaded or fails
  // its checks throws CDatabaseException; the sheet reports it and ends the accept.
  void OnOK() override;
  void OnCancel() override;
  bool OnSetActive() override;

  // Copies the table of the device's sensor type into the device object.
  void LoadSensorTable();
  // The range a custom sensor's table covers (its first segment's cubic at the first
  // limit, its last segment's cubic at the limit above it). Throw CDatabaseException
  // for a table that cannot be loaded or whose segment count is outside 0..7.
  double GetCustomSensorLow(const std::string& tableName);
  double GetCustomSensorHigh(const std::string& tableName);

  // "%.5g", ".0" added to a whole number, the exponent without '+' and leading zeros.
  static std::string FormatRangeValue(double value);
  // The default range in degrees Celsius of a standard sensor name; false for another.
  bool StandardRange(const std::string& name, double& low, double& high) const;

  const std::string& SensorTypeText() const { return velmorSensor_; }
  bool RangeFromSensor() const { return rangeFromSensor_; }
  const std::string& SavedLrv() const { return savedLrv_; }
  const std::string& SavedUrv() const { return savedUrv_; }
  const std::string& AcceptedSensor() const { return acceptedSensor_; }
  const std::string& TableSensorType() const { return tableSensorType_; }

 protected:
  void OnSensorTypeChanged() override;

 private:
  // Writes the number of table row r to 645 + r when its label is the row's own label;
  // gives the row's label and number.
  void CopyRow(const CSensorDatabase& table, int row, std::string* label = nullptr, double* number = nullptr);
  // Message 163 when the table's sensor configuration has no rows.
  void CheckRowCount(const CSensorDatabase& table, const std::string& tableName);
  // The segment count of a custom table; throws when it is outside 0..7.
  int SegmentCount(const CSensorDatabase& table, const std::string& tableName) const;
  // Puts a text into one of the range edits as the edit's own change would.
  void PutRangeText(unsigned editId, int binding, const std::string& text);
  std::string EditText(unsigned editId) const;
  // Shows a table failure (its own message); the caller's remaining steps do not run.
  static void Report(const std::exception& fault);

  std::string acceptedSensor_;
  std::string tableSensorType_;
  std::string savedLrv_;
  std::string savedUrv_;
  bool rangeFromSensor_ = false;
};
