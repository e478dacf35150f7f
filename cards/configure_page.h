#pragma once
// The Configure card of one process variable (template 230): range values, span, damping,
// engineering and SV units, sensor limits, and for temperature inputs the sensor type,
// the thermocouple fault detection, the cold-junction compensation and the High/Low PV
// readout. CBaseConfigurePage holds the members, the exchange of every control, the
// handlers and the High/Low PV read sequence; each model's class creates the same fifteen
// bindings in the same order with its own parameter ids (705 where the model lacks the
// setting) and hides the controls it lacks.
//
// The exchange of all controls is also the write order on OK: units before the limits and
// the range values, the cold-junction choice before the external temperature.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cards/range_controls.h"
#include "cards/tab_card.h"

class CBaseConfigurePage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 230;
  using enum range_card::Control;
  using enum range_card::ConformityControl;
  enum : unsigned {
    kDampingLabel = 1693,
    kSensorTypeList = 1066,
    kSensorTypeLabel = 1212,
    kFaultDetectList = 1263,
    kFaultDetectLabel = 1267,
    kInternalCj = 1175,
    kExternalCj = 1176,
    kCjGroup = 1265,
    kExternalCjEdit = 1232,
    kExternalCjUnits = 1233,
    kHighPvEdit = 1864,
    kHighPvUnits = 1867,
    kHighPvLabel = 1866,
    kLowPvEdit = 1865,
    kLowPvUnits = 1869,
    kLowPvLabel = 1868,
    kHighLowGroup = 1870,
    kReadHighLow = 1605,
  };
  // Bindings, in creation order.
  enum : int {
    kUnitsBinding,
    kUrlBinding,
    kLrlBinding,
    kCjBinding,
    kExternalCjBinding,
    kConformityBinding,
    kSensorTypeBinding,
    kFaultDetectBinding,
    kUrvBinding,
    kLrvBinding,
    kSpanBinding,
    kDampingBinding,
    kSvUnitsBinding,
    kHighPvBinding,
    kLowPvBinding,
    kBindingCount
  };
  // The parameter ids of the fifteen bindings, in binding order.
  using Ids = std::array<uint16_t, kBindingCount>;
  // The High/Low PV read sequence.
  enum ReadState : int { kIdle = 0, kWaitingHigh = 1, kWaitingLow = 2 };
  // Tamrel Type (633): its choice 1 has no High/Low PV readout.
  static constexpr uint16_t kTamrelType = 633;
  static constexpr int kStandardSensorCount = 13;

  ~CBaseConfigurePage() override;

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;

  // Both cold-junction radios enabled when parameter 95 can be read or written.
  void EnableCjRadios();
  void OnExternalCj();
  void OnInternalCj();
  // "Read H/L": High PV from the transmitter, then Low PV from the device object.
  void OnReadHighLow();

  int HighLowState() const { return readState_; }
  int16_t ColdJunctionIndex() const { return coldJunction_; }
  const std::string& UnitsText() const { return texts_[kUnitsBinding]; }
  const std::string& HighPvText() const { return texts_[kHighPvBinding]; }
  const std::string& LowPvText() const { return texts_[kLowPvBinding]; }
  const std::string& ConformityLabelText() const { return conformityLabel_; }
  const std::string& SvUnitsLabelText() const { return svUnitsLabel_; }
  // The thirteen standard sensor-type names (strings 36341-36353).
  const std::vector<std::string>& StandardSensorNames() const { return standardSensors_; }

 protected:
  CBaseConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId);
  // Creates the fifteen bindings; sensorMember: the member of the sensor-type binding
  // (nullptr: the base's own).
  void AddBindings(const Ids& ids, std::string* sensorMember = nullptr);
  // The selection change of the sensor-type list; the Velmor card proposes a range.
  virtual void OnSensorTypeChanged();
  std::string conformityLabel_;
  std::string svUnitsLabel_;
  // The Velmor card's sensor-type member: compared with "Custom" by the exchange of the
  // sensor-type list; empty on the other cards.
  std::string velmorSensor_;

 private:
  int16_t coldJunction_ = 2;
  // The text members of the bindings, by binding (the cold-junction slot unused).
  std::array<std::string, kBindingCount> texts_;
  int readState_ = kIdle;
  // The transmitter's High PV arrives here, not in the member: the device object keeps
  // the destination of an asynchronous read until it completes, so a card destroyed
  // while the read runs leaves the buffer behind rather than a dangling destination.
  std::unique_ptr<std::string> highPvBuffer_;
  std::vector<std::string> standardSensors_;
};

// Arvo and Zorvik.
class CArvoConfigurePage : public CBaseConfigurePage {
  Q_OBJECT
 public:
  CArvoConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

class CTamrelConfigurePage : public CBaseConfigurePage {
  Q_OBJECT
 public:
  CTamrelConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

// The Elvix card of PV3 (temperature).
class CElvixConfigure3Page : public CBaseConfigurePage {
  Q_OBJECT
 public:
  CElvixConfigure3Page(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};
