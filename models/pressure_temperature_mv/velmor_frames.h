#pragma once
// The Velmor model's request frames and reply handling shared by its parameter classes:
// the additive-checksum frame, the two shared configuration frames (the option byte with
// damping, and the sensor byte with the input gain), and the read and write reply rules
// (device status in reply byte 0, data from reply byte 2).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "models/pressure_temperature_mv/velmor_tamrel_common.h"

class CDevObj;

namespace velmor_frame {
constexpr uint8_t kReadConfiguration = 0x0B;
constexpr uint8_t kReadValue = 0x0C;
constexpr uint8_t kWriteConfiguration = 0x11;
constexpr uint8_t kWriteSegments = 0x12;
constexpr uint8_t kWriteIdentity = 0x13;
constexpr uint8_t kWriteCalibration = 0x15;
constexpr uint8_t kWritePolynomial = 0x17;
constexpr uint8_t kCommand = 0x18;
constexpr uint8_t kOptionAddress = 24;
constexpr uint8_t kSensorAddress = 26;
constexpr int kReplyStatus = 0;
constexpr int kReplyData = 2;
// Reply check results a read accepts as a good reply.
inline bool IsGoodReadResult(DeviceResult r) { return r == 0 || r == 108 || r == 110; }
}  // namespace velmor_frame

// What the writer of a shared frame contributes: its id and its pending value.
struct VelmorOwnValue {
  explicit VelmorOwnValue(uint16_t writer) : id(writer) {}
  uint16_t id;
  double number = 0.0;
  int16_t choice = 0;
  std::string text;
};

// The values each of the two shared frames carries.
inline const std::vector<uint16_t> kVelmorOptionFrameValues = {13, 24, 96};
inline const std::vector<uint16_t> kVelmorSensorFrameValues = {21, 638, 98, 644};

// [11 06 18 d o sum]: d Damping (13) by its EncodeCodedNumber; o the Failsafe Analog
// Direction (24) code OR the Sensor Break Det. (96) code. The writer's own value replaces
// its raw one. 231 for a missing partner, 111 for one that cannot be read raw.
DeviceResult BuildVelmorOptionFrame(ParmFrame& frame, CDevObj* owner, const VelmorOwnValue& own);
// [11 06 1A s g sum]: s the Sensor Type (21) code OR the sensor code of Sensor Type 638's
// text OR the Line Filter (98) code; g the Input Gain (644) code. Same answers.
DeviceResult BuildVelmorSensorFrame(ParmFrame& frame, CDevObj* owner, const VelmorOwnValue& own);

// A model class of the Velmor file: the constructor anatomy plus the reply rules.
template <class Base>
class CVelmorParm : public CTemperatureModelParm<Base> {
 protected:
  CVelmorParm(CDevObj* owner, CCommObj* link, uint16_t languageCode)
      : CTemperatureModelParm<Base>(owner, link, languageCode) {}

  // [function length address ...data... sum] with data bytes given; the checksum sealed.
  void PutFrame(std::initializer_list<uint8_t> bytes) {
    FillFrame(this->m_request, bytes);
    SealChecksumFrame(this->m_request);
  }

  // The shared option and sensor frames, with this parameter's pending value standing in
  // for the value of id.
  DeviceResult OptionFrameAs(uint16_t id) {
    return BuildVelmorOptionFrame(this->m_request, this->m_owner, PendingValueAs(id));
  }
  DeviceResult SensorFrameAs(uint16_t id) {
    return BuildVelmorSensorFrame(this->m_request, this->m_owner, PendingValueAs(id));
  }
  VelmorOwnValue PendingValueAs(uint16_t id) const {
    VelmorOwnValue own(id);
    own.number = this->m_pendingNumber;
    own.choice = this->m_pendingChoice;
    own.text = this->m_pendingText;
    return own;
  }

  // A two-way choice kept in one bit of a frame byte: 1 while the bit is set.
  static int16_t ChoiceOfBit(uint8_t byte, uint8_t mask) { return (byte & mask) ? 1 : 0; }
  static uint8_t BitOfChoice(int16_t value, uint8_t mask) { return value == 1 ? mask : 0; }

  // The write reply: a failing check is answered unchanged; else the pending value becomes
  // current, reply byte 0 goes to Gross Status and the status becomes valid.
  DeviceResult VelmorWriteReply() {
    if (DeviceResult check = this->CheckReplyStatus()) return check;
    switch (this->m_kind) {
      case PARM_NUMERIC: this->m_number = this->m_pendingNumber; break;
      case PARM_TEXT: this->m_valueText = this->m_pendingText; break;
      case PARM_CHOICE: this->m_choice = this->m_pendingChoice; break;
      default: break;
    }
    this->SetDeviceStatusBits(this->m_reply[velmor_frame::kReplyStatus]);
    this->m_status = PARM_VALID;
    return 0;
  }

  // The read reply: a good check (0, 108, 110) decodes the data from reply byte 2 with
  // `decode`; any other makes the value unknown. Then the value goes to the waiting reader.
  template <class Decode>
  DeviceResult VelmorReadReply(Decode decode) {
    const DeviceResult check = this->CheckReplyStatus();
    DeviceResult result = 0;
    if (velmor_frame::IsGoodReadResult(check)) {
      decode(&this->m_reply[velmor_frame::kReplyData]);
      this->SetDeviceStatusBits(this->m_reply[velmor_frame::kReplyStatus]);
      this->m_status = PARM_VALID;
    } else {
      this->m_valueText = kUnknownValueText;
      this->m_number = PARM_NO_VALUE;
      this->m_status = PARM_UNKNOWN;
      this->NotifyChanged();
      result = check;
    }
    switch (this->m_targetKind) {
      case PARM_TARGET_TEXT:
        if (this->m_textTarget != nullptr) {
          if (this->m_kind == PARM_NUMERIC) {
            double display = 0.0;
            if (result != 0 || this->ToDisplay(this->m_number, display) >= 100) {
              *this->m_textTarget = kUnknownValueText;
            } else {
              this->FormatNumber(display, *this->m_textTarget);
            }
          } else {
            *this->m_textTarget = this->m_valueText;
          }
        }
        return result;
      case PARM_TARGET_NUMBER:
        if (this->m_kind != PARM_NUMERIC) return parm_result::kNoSuchStep;
        if (this->m_numberTarget != nullptr && result == 0) {
          this->ToDisplay(this->m_number, *this->m_numberTarget);
        }
        return result;
      case PARM_TARGET_FLAGS:
        if (this->m_flagsTarget != nullptr) *this->m_flagsTarget = this->m_flags;
        return result;
      case PARM_TARGET_NONE:
        return result;
      default:
        return parm_result::kNoSuchStep;
    }
  }
};

// A two-way choice kept in one bit (Bit) of the option byte and written in the option-byte
// frame, where this parameter's pending choice stands in for the value of Id.
template <class Base, uint16_t Id, uint8_t Bit>
class CVelmorOptionBit : public CVelmorParm<Base> {
 public:
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override {
    out = this->ChoiceOfBit(byte, Bit);
    return parm_result::kDone;
  }
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override {
    *destination = this->BitOfChoice(value, Bit);
    return parm_result::kDone;
  }
  DeviceResult BuildWriteRequest1() override { return this->OptionFrameAs(Id); }
  DeviceResult ParseWriteReply1() override { return this->VelmorWriteReply(); }

 protected:
  using CVelmorParm<Base>::CVelmorParm;
};
