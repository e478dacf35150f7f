// The three magnetic-flow device objects and their parameter tables in construction order.

#include "models/magflow/magflow_device.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "core/device_classes.h"
#include "core/host.h"
#include "models/magflow/magflow_detector_parameters.h"
#include "models/magflow/magflow_digital_io_parameters.h"
#include "models/magflow/magflow_display_parameters.h"
#include "models/magflow/magflow_download.h"
#include "models/magflow/magflow_hardware_parameters.h"
#include "models/magflow/magflow_holvin_pv_parameters.h"
#include "models/magflow/magflow_identity_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "models/magflow/magflow_process_parameters.h"
#include "models/magflow/magflow_units_parameters.h"

// Each of the three device objects the header declares with KIV_DECLARE_SERIAL gets its
// implementing counterpart here, one line per class.
KIV_IMPLEMENT_DEVICE_CLASS(CDevObjFenwa)
KIV_IMPLEMENT_DEVICE_CLASS(CDevObjFenwaSV)
KIV_IMPLEMENT_DEVICE_CLASS(CDevObjFenwaMV)

namespace {

// PV kind codes, used only to fill the kind arrays below that GetPvKinds hands out.
constexpr uint16_t kFlowPv = 5;
constexpr uint16_t kTemperaturePv = 4;
constexpr uint16_t kDensityPv = 6;
// The Fenwa and Garrox meters measure one flow, flagged; the Holvin meter two flows (both
// flagged), a temperature and a density.
constexpr uint16_t kFlowMeterKinds[4] = {kFlowPv, 0, 0, 0};
// Only the first PV is flagged, matching GetFlaggedPvCount of 1 and GetPvCount of 1 for the Fenwa
// and Garrox device objects; the three trailing zeros fill the fixed four-slot array.
constexpr uint32_t kFlowMeterFlags[4] = {1, 0, 0, 0};
constexpr uint16_t kHolvinKinds[4] = {kFlowPv, kFlowPv, kTemperaturePv, kDensityPv};
// Both flow PVs are flagged and the temperature and density are not, matching the Holvin object's
// GetPvCount of 4 and GetFlaggedPvCount of 2.
constexpr uint32_t kHolvinFlags[4] = {1, 1, 0, 0};
// Initial value of most number parameters; a few Holvin-column rows still take kNo rather than
// kNoH (Range Hysteresis, Span 2 PV1, URV 2 PV1), so the two constants are not interchangeable per
// model.
constexpr double kNo = 1.1e38;   // the Fenwa and Garrox files' no-value number
constexpr double kNoH = 1e38;    // the Holvin file's

// Builds one parameter with its initial value of the given kind.
template <class T>
CParameter* Txt(CDevObj* d, CCommObj* l, uint16_t lang, const char* text) {
  // The row's C string becomes a std::string, so an empty row text "" gives an empty initial text.
  return new T(d, l, lang, std::string(text));
}
template <class T>
CParameter* Num(CDevObj* d, CCommObj* l, uint16_t lang, double x) {
  // Number rows pass the value straight through, e.g. kNo, kNoH or 0.0 for the lower range limits.
  return new T(d, l, lang, x);
}
template <class T>
CParameter* Ch(CDevObj* d, CCommObj* l, uint16_t lang, int value) {
  // The row's int is narrowed to int16_t; the row values here are small choice codes such as 72 or
  // 84, well inside that range.
  return new T(d, l, lang, static_cast<int16_t>(value));
}
template <class T>
CParameter* No(CDevObj* d, CCommObj* l, uint16_t lang, int) {
  // A No row still carries a value column, which this builder ignores; the assertion turns a row
  // whose class lacks the three-argument constructor into a compile error instead of a call to
  // some other overload.
  static_assert(std::is_constructible_v<T, CDevObj*, CCommObj*, uint16_t>);
  return new T(d, l, lang);
}

// Rows: (id, class name after the model prefix, initial-value kind, Fenwa, Garrox, Holvin).
// The first part of the shared order, up to Range Function (482).
#define KIV_MAGFLOW_ROWS_A(R)                                                                  \
  R(93, Download, No, 0, 0, 0) R(47, WriteToNonVolatileMemory, No, 0, 0, 0)                    \
  R(18, FirmwareVersion, Txt, "?????", "?????", "?????")                                      \
  R(19, SerialNumber, Txt, "?????", "?????", "?????") R(34, ScratchPad, Txt, "?????", "?????", "?????") \
  R(56, Notes, Txt, "", "", "") R(55, Reference, Txt, "", "", "") R(50, PvType, Ch, 16, 16, 16)  \
  R(101, CommunicationMode, Ch, 2, 2, 2) R(25, TesselMode, Ch, 2, 2, 2)                        \
  R(23, FailsafeLumacMode, Ch, 6, 6, 6) R(13, Damping, Num, kNo, kNo, kNoH)                    \
  R(489, PulseDropoutPercentage, Num, kNo, kNo, kNoH) R(488, PulseWidth, Ch, 0, 0, 0)          \
  R(506, PresetValue, Num, kNo, kNo, kNoH) R(507, RangeHysteresis, Num, kNo, kNo, kNo)         \
  R(479, DopType, Ch, 0, 0, 0) R(480, FlowRateDisplay, Ch, 0, 0, 0)                            \
  R(511, LowFlowCutoffValue, Num, kNo, kNo, kNoH) R(493, ExcitationCurrent, Num, kNo, kNo, kNoH) \
  R(476, ContactType1, Ch, 0, 0, 0) R(508, HighAlarm1Limit, Num, kNo, kNo, kNoH)               \
  R(509, LowAlarm1Limit, Num, kNo, kNo, kNoH)                                                  \
  R(504, FailsafeModeSelectionOutputPulse, Ch, 0, 0, 0)                                        \
  R(505, FailsafeModeSelectionOutputCurrent, Ch, 0, 0, 0)                                      \
  R(474, DigitalInputStatus, Ch, 0, 0, 0) R(475, DigitalOutputStatus, Ch, 0, 0, 0)             \
  R(477, SetDigitalOutputMode, No, 0, 0, 0) R(478, ClearDigitalOutputMode, No, 0, 0, 0)        \
  R(500, SetExcitationCorrectMode, No, 0, 0, 0) R(512, SetGainCorrect, No, 0, 0, 0)            \
  R(513, ClearGainCorrect, No, 0, 0, 0) R(501, ClearExcitationCorrectMode, No, 0, 0, 0)        \
  R(503, ClearExcitationCheckMode, No, 0, 0, 0) R(494, ExcitationLowCorrect, No, 0, 0, 0)      \
  R(495, ExcitationHighCorrect, No, 0, 0, 0) R(502, SetExcitationCheckMode, No, 0, 0, 0)       \
  R(496, IncrementExcitationLow, No, 0, 0, 0) R(497, IncrementExcitationHigh, No, 0, 0, 0)     \
  R(498, DecrementExcitationLow, No, 0, 0, 0) R(499, DecrementExcitationHigh, No, 0, 0, 0)     \
  R(73, CorrectInput, No, 0, 0, 0) R(39, PvInput, Num, kNo, kNo, kNoH)                         \
  R(35, PvOutput, Num, kNo, kNo, kNoH) R(43, Sv, Num, kNo, kNo, kNoH) R(77, SetOutput, No, 0, 0, 0) \
  R(81, ClearOutput, No, 0, 0, 0) R(85, Increment0PctCalibration, No, 0, 0, 0)                 \
  R(86, Increment100PctCalibration, No, 0, 0, 0) R(87, Decrement0PctCalibration, No, 0, 0, 0)  \
  R(88, Decrement100PctCalibration, No, 0, 0, 0) R(48, Correct0PctJumpCalibration, No, 0, 0, 0) \
  R(49, Correct100PctJumpCalibration, No, 0, 0, 0) R(518, ResetTotal, No, 0, 0, 0)             \
  R(490, PulseOutput, Num, kNo, kNo, kNoH) R(491, ActiveRange, Ch, 0, 0, 0)                    \
  R(492, ClearPulseMode, No, 0, 0, 0) R(516, SaveShippingData, No, 0, 0, 0)                    \
  R(515, ShippingDataRecovery, No, 0, 0, 0) R(514, InitialDataRecovery, No, 0, 0, 0)           \
  R(46, GrossStatus, No, 0, 0, 0) R(45, DetailStatus, No, 0, 0, 0)                             \
  R(510, LowFlowCutoffEnable, Ch, 0, 0, 0) R(20, TransmitterType, Ch, 4, 5, 8)                 \
  R(0, TagId, Txt, "?????", "?????", "?????") R(485, DigitalOutputConfiguration, Ch, 0, 0, 4)  \
  R(484, DigitalInputConfiguration, Ch, 0, 0, 5) R(483, TotalizerFunction, Ch, 0, 0, 0)        \
  R(481, CardType, Ch, 0, 0, 0) R(482, RangeFunction, Ch, 0, 0, 0)

// The second part, from Span 2, PV1 (472) to Sensor Type (21).
#define KIV_MAGFLOW_ROWS_B(R)                                                                  \
  R(472, Span2Pv1, Num, kNo, kNo, kNo) R(5, Span, Num, kNo, kNo, kNoH)                         \
  R(473, Urv2Pv1, Num, kNo, kNo, kNo) R(9, UpperRangeValue, Num, kNo, kNo, kNoH)               \
  R(1, LowerRangeValue, Num, kNo, kNo, kNoH) R(30, LowerRangeLimit, Num, 0.0, 0.0, 0.0)        \
  R(26, UpperRangeLimit, Num, kNo, kNo, kNoH) R(114, SvUnits, Ch, 72, 72, 72)                  \
  R(486, PulseEngineeringUnits, Ch, 84, 84, 84) R(487, PulseWeight, Num, kNo, kNo, kNoH)       \
  R(51, EngUnits, Ch, 24, 24, 24) R(471, DetectorDiameterSize, Ch, 0, 0, 5)                    \
  R(470, NumberOfDummies, Ch, 0, 0, 0) R(21, SensorType, Ch, 21, 21, 21)

// The head of the Garrox table (shared with the Holvin table).
#define KIV_MAGFLOW_ROWS_GARROX(R)                                                             \
  R(532, ClearErrorHistory, No, 0, 0, 0) R(531, ErrorHistory, Num, 0, 0.0, 0.0)                \
  R(529, LowAlarm2Limit, Num, 0, kNo, kNoH) R(530, HighAlarm2Limit, Num, 0, kNo, kNoH)         \
  R(528, AnalogOutputSelection528, Ch, 0, 0, 0) R(527, PipeEmptyStatus, Num, 0, 0.0, 0.0)      \
  R(525, MaintenanceMode, Num, 0, 0.0, 0.0) R(524, EngineeringMode, Num, 0, 0.0, 0.0)          \
  R(523, OperatorsMode, Num, 0, 0.0, 0.0) R(522, UserCoefficient, Num, 0, kNo, kNoH)           \
  R(521, RestartValue, Num, 0, kNo, kNoH) R(519, ContactType2, Ch, 0, 0, 0)                   \
  R(520, PulseWidthValue, Num, 0, kNo, kNoH)

// The head of the Holvin table.
#define KIV_MAGFLOW_ROWS_HOLVIN(R)                                                             \
  R(549, SetOutput549, Num, 0, 0, kNoH) R(550, ClearOutput550, No, 0, 0, 0)                    \
  R(551, Correct0PctJumpCalibration551, No, 0, 0, 0)                                           \
  R(552, Correct100PctJumpCalibration552, No, 0, 0, 0)                                         \
  R(66, CorrectLrvPv2, No, 0, 0, 0) R(67, CorrectLrvPv3, No, 0, 0, 0) R(68, CorrectLrvPv4, No, 0, 0, 0) \
  R(70, CorrectSpanPv2, No, 0, 0, 0) R(71, CorrectSpanPv3, No, 0, 0, 0)                        \
  R(72, CorrectSpanPv4, No, 0, 0, 0) R(74, CorrectInputPv2, No, 0, 0, 0)                       \
  R(75, CorrectInputPv3, No, 0, 0, 0) R(76, CorrectInputPv4, No, 0, 0, 0)                      \
  R(78, SetOutputPv2, No, 0, 0, 0) R(79, SetOutputPv3, No, 0, 0, 0) R(80, SetOutputPv4, No, 0, 0, 0) \
  R(82, ClearOutputPv2, No, 0, 0, 0) R(83, ClearOutputPv3, No, 0, 0, 0)                        \
  R(84, ClearOutputPv4, No, 0, 0, 0) R(90, ResetCorrectPv2, No, 0, 0, 0)                       \
  R(91, ResetCorrectPv3, No, 0, 0, 0) R(92, ResetCorrectPv4, No, 0, 0, 0)                      \
  R(36, PvOutputPv2, Num, 0, 0, kNoH) R(37, PvOutputPv3, Num, 0, 0, kNoH)                      \
  R(38, PvOutputPv4, Num, 0, 0, kNoH) R(40, PvInputPv2, Num, 0, 0, kNoH)                       \
  R(41, PvInputPv3, Num, 0, 0, kNoH) R(42, PvInputPv4, Num, 0, 0, kNoH) R(554, Sv554, Num, 0, 0, kNoH) \
  R(555, SvUnits555, Ch, 0, 0, 72) R(2, LowerRangeValuePv2, Num, 0, 0, kNoH)                   \
  R(3, LowerRangeValuePv3, Num, 0, 0, kNoH) R(4, LowerRangeValuePv4, Num, 0, 0, kNoH)          \
  R(6, SpanPv2, Num, 0, 0, kNoH) R(7, SpanPv3, Num, 0, 0, kNoH) R(8, SpanPv4, Num, 0, 0, kNoH) \
  R(10, UpperRangeValuePv2, Num, 0, 0, kNoH) R(11, UpperRangeValuePv3, Num, 0, 0, kNoH)        \
  R(12, UpperRangeValuePv4, Num, 0, 0, kNoH) R(14, DampingPv2, Num, 0, 0, kNoH)                \
  R(27, UpperRangeLimitPv2, Num, 0, 0, kNoH) R(28, UpperRangeLimitPv3, Num, 0, 0, kNoH)        \
  R(29, UpperRangeLimitPv4, Num, 0, 0, kNoH) R(31, LowerRangeLimitPv2, Num, 0, 0, 0.0)         \
  R(32, LowerRangeLimitPv3, Num, 0, 0, 0.0) R(33, LowerRangeLimitPv4, Num, 0, 0, 0.0)          \
  R(52, EngUnitsPv2, Ch, 0, 0, 39) R(53, EngUnitsPv3, Ch, 0, 0, 13) R(54, EngUnitsPv4, Ch, 0, 0, 63) \
  R(543, Iout1Configuration, Ch, 0, 0, 4) R(544, Iout2Configuration, Ch, 0, 0, 4)              \
  R(553, RunRtdCalibration, Ch, 0, 0, 3) R(545, CompensationMode545, Ch, 0, 0, 3)              \
  R(546, Iout2LowFlowCutoffEnable, Ch, 0, 0, 2) R(547, Iout2LowFlowCutoff, Num, 0, 0, kNoH)    \
  R(548, Iout2Failsafe, Ch, 0, 0, 4) R(533, DensityCompensationTemp1, Num, 0, 0, kNoH)         \
  R(534, DensityCompensationTemp2, Num, 0, 0, kNoH) R(535, DensityCompensationTemp3, Num, 0, 0, kNoH) \
  R(536, DensityCompensationDensity1, Num, 0, 0, kNoH)                                         \
  R(537, DensityCompensationDensity2, Num, 0, 0, kNoH)                                         \
  R(538, DensityCompensationDensity3, Num, 0, 0, kNoH) R(539, TempHighAlarm, Num, 0, 0, kNoH)  \
  R(540, TempLowAlarm, Num, 0, 0, kNoH) R(541, TempHighHighAlarm, Num, 0, 0, kNoH)             \
  R(542, TempLowLowAlarm, Num, 0, 0, kNoH)

// Each row expands to one add call with the Fenwa column, e.g. R(20, TransmitterType, Ch, 4, 5, 8)
// becomes add(20, Ch<CFenwaParmTransmitterType>(this, link, lang, 4)); this, link and lang come
// from KIV_MAGFLOW_ADDER, which must precede the rows.
#define KIV_FENWA_ROW(id, Name, Kind, f, g, h) add(id, Kind<CFenwaParm##Name>(this, link, lang, f));
// Same expansion with the Garrox column g; the Fenwa column of the Garrox-head rows (often a plain
// 0) is never read because those rows are expanded only by this macro and the Holvin one.
#define KIV_GARROX_ROW(id, Name, Kind, f, g, h) add(id, Kind<CGarroxParm##Name>(this, link, lang, g));
// Same expansion with the Holvin column h; the Holvin-head rows carry 0 in the other two columns,
// which no expansion reads.
#define KIV_HOLVIN_ROW(id, Name, Kind, f, g, h) add(id, Kind<CHolvinParm##Name>(this, link, lang, h));

}  // namespace

// Files the parameter under its id and puts it at the head of the list.
#define KIV_MAGFLOW_ADDER                                                          \
  CCommObj* link = m_link;                                                         \
  const auto lang = static_cast<uint16_t>(Host().LanguageCode());                  \
  auto add = [this](uint16_t, CParameter* parameter) { AddParameter(parameter, true); };

// Delegates with the host's language code, though the target constructor leaves that argument
// unnamed and KIV_MAGFLOW_ADDER reads Host().LanguageCode() again.
CDevObjFenwa::CDevObjFenwa(CStatusSink* sink, CCommObj* link, bool keep)
    : CDevObjFenwa(sink, static_cast<uint16_t>(Host().LanguageCode()), link, keep) {}

// Rows A, then rows B, then Specific Gravity (517) and Units Mode (135); since each parameter goes
// to the head of the list, Units Mode ends up first and Download (93) last, so reordering these
// lines reorders the list and a document's records.
CDevObjFenwa::CDevObjFenwa(CStatusSink* sink, uint16_t, CCommObj* commLink, bool keep) : CDevObj(sink, commLink) {
  KIV_MAGFLOW_ADDER
  KIV_MAGFLOW_ROWS_A(KIV_FENWA_ROW)
  KIV_MAGFLOW_ROWS_B(KIV_FENWA_ROW)
  add(517, Num<CFenwaParmSpecificGravity>(this, link, lang, kNo));
  // Units Mode is added last of all, which puts it at the head of the list.
  add(135, Ch<CFenwaParmUnitsMode>(this, link, lang, 0));
  // The link is attached only after every parameter exists; link here is m_link as read by
  // KIV_MAGFLOW_ADDER, so a null commLink leaves the object unattached.
  if (link != nullptr) AttachLink(keep);
}

// Delegates like the Fenwa constructor; the language argument is again not used by the target.
CDevObjFenwaSV::CDevObjFenwaSV(CStatusSink* sink, CCommObj* link, bool keep)
    : CDevObjFenwaSV(sink, static_cast<uint16_t>(Host().LanguageCode()), link, keep) {}

// Garrox order: its own head rows, rows A, Hardware DIDO Config (526) between Range Function and
// Span 2 PV1, rows B, then Specific Gravity and Units Mode, giving the list the reverse of that.
CDevObjFenwaSV::CDevObjFenwaSV(CStatusSink* sink, uint16_t, CCommObj* commLink, bool keep)
    : CDevObj(sink, commLink) {
  KIV_MAGFLOW_ADDER
  KIV_MAGFLOW_ROWS_GARROX(KIV_GARROX_ROW)
  KIV_MAGFLOW_ROWS_A(KIV_GARROX_ROW)
  add(526, Ch<CGarroxParmHardwareDidoConfig>(this, link, lang, 0));
  // Rows B follow Hardware DIDO Config, so in the finished list 526 sits just below Span 2 PV1 and
  // above Range Function.
  KIV_MAGFLOW_ROWS_B(KIV_GARROX_ROW)
  add(517, Num<CGarroxParmSpecificGravity>(this, link, lang, kNo));
  // Added last, Units Mode heads the Garrox list too.
  add(135, Ch<CGarroxParmUnitsMode>(this, link, lang, 0));
  // Attached only when a link was given, after the whole table is built.
  if (link != nullptr) AttachLink(keep);
}

// Delegates like the other two; the language code passed on is not used by the target.
CDevObjFenwaMV::CDevObjFenwaMV(CStatusSink* sink, CCommObj* link, bool keep)
    : CDevObjFenwaMV(sink, static_cast<uint16_t>(Host().LanguageCode()), link, keep) {}

// Holvin order: Holvin head, Garrox head, rows A, 526, rows B, Units Mode; unlike the other two
// there is no Specific Gravity (517) row.
CDevObjFenwaMV::CDevObjFenwaMV(CStatusSink* sink, uint16_t, CCommObj* commLink, bool keep)
    : CDevObj(sink, commLink) {
  // KIV_MAGFLOW_ADDER must come first: it defines the link, lang and add that every row expansion
  // below uses.
  KIV_MAGFLOW_ADDER
  KIV_MAGFLOW_ROWS_HOLVIN(KIV_HOLVIN_ROW)
  KIV_MAGFLOW_ROWS_GARROX(KIV_HOLVIN_ROW)
  KIV_MAGFLOW_ROWS_A(KIV_HOLVIN_ROW)
  add(526, Ch<CHolvinParmHardwareDidoConfig>(this, link, lang, 0));
  // The Holvin column of rows B gives Detector Diameter Size the initial code 5, the first size
  // SetModelSizes admits for this model.
  KIV_MAGFLOW_ROWS_B(KIV_HOLVIN_ROW)
  add(135, Ch<CHolvinParmUnitsMode>(this, link, lang, 0));
  // Attached only when a link was given, after all rows are in.
  if (link != nullptr) AttachLink(keep);
}

// The detector tube the electronics sit on and how the meter talks to the loop: a
// technician may have moved the electronics to another tube, or wired the loop for another
// mode, and a download of a document made for other hardware would set the meter to a tube
// or a mode it does not have (it then measures wrong, or no longer answers as the loop
// expects). The sensor type and the number of dummies with the diameter fix the meter's
// upper range limit. The tube goes out in the detector request (with the excitation
// current), the modes and the PV type (what a Tessel host reads) in the mode block (with
// the failsafe mode), which is left out when one of its values cannot be read.
// The dummies the meter keeps under a sensor that does not show them, as the detector
// request sends them when the document does not set them.
static bool HeldDummiesText(CParameter& there, std::string& text) {
  // A parameter of any other class yields no text rather than a wrong count.
  auto* dummies = dynamic_cast<CParmNumberOfDummies*>(&there);
  int16_t held = 0;
  // False whenever the dummies are shown (the sensor is "QCX") or their hidden count was never
  // learned, so no held text is offered.
  if (dummies == nullptr || !dummies->LastHiddenChoice(held)) return false;
  // A held count of 3 becomes the text "3".
  text = std::to_string(held);
  return true;
}

// Each entry pairs a hardware parameter id with the ids that are written in the same group; the
// three detector entries share one list and the three mode entries another.
static std::vector<CDevObj::HardwareValue> MagflowHardwareValues() {
  namespace id = magflow_id;
  // The detector group list holds the excitation current, the sensor type and the diameter; the
  // number of dummies is not in it but uses the same list.
  const std::vector<uint16_t> detector = {id::kExcitationCurrent, id::kSensorType, id::kDetectorDiameterSize};
  // The mode list includes the failsafe mode, although the failsafe mode has no entry of its own
  // below.
  const std::vector<uint16_t> modes = {id::kFailsafeLumacMode, id::kTesselMode, id::kPvType, id::kCommunicationMode};
  // Only the Number of Dummies entry carries the extra 0 and HeldDummiesText, which supplies the
  // count the meter keeps while the sensor hides it.
  return {{id::kDetectorDiameterSize, detector}, {id::kSensorType, detector}, {id::kNumberOfDummies, detector, 0, &HeldDummiesText},
          {id::kCommunicationMode, modes},       {id::kTesselMode, modes}, {id::kPvType, modes}};
}

// All three device objects return the same table, built fresh on each call.
std::vector<CDevObj::HardwareValue> CDevObjFenwa::GetHardwareValues() const { return MagflowHardwareValues(); }
std::vector<CDevObj::HardwareValue> CDevObjFenwaSV::GetHardwareValues() const { return MagflowHardwareValues(); }
std::vector<CDevObj::HardwareValue> CDevObjFenwaMV::GetHardwareValues() const { return MagflowHardwareValues(); }

// Units Mode and Engineering Units PV1 are exported even though they are kept out of the list.
static std::vector<uint16_t> MagflowExportedUnlisted() { return {magflow_id::kUnitsMode, magflow_id::kEngUnitsPv1}; }
std::vector<uint16_t> CDevObjFenwa::GetExportedUnlisted() const { return MagflowExportedUnlisted(); }
std::vector<uint16_t> CDevObjFenwaSV::GetExportedUnlisted() const { return MagflowExportedUnlisted(); }
std::vector<uint16_t> CDevObjFenwaMV::GetExportedUnlisted() const { return MagflowExportedUnlisted(); }

// copy_n writes exactly four entries, so the caller's array must hold at least four.
void CDevObjFenwa::GetPvKinds(uint16_t kinds[4]) { std::copy_n(kFlowMeterKinds, 4, kinds); }
void CDevObjFenwa::GetPvFlags(uint32_t flags[4]) { std::copy_n(kFlowMeterFlags, 4, flags); }
void CDevObjFenwaSV::GetPvKinds(uint16_t kinds[4]) { std::copy_n(kFlowMeterKinds, 4, kinds); }
void CDevObjFenwaSV::GetPvFlags(uint32_t flags[4]) { std::copy_n(kFlowMeterFlags, 4, flags); }
// The Holvin arrays fill all four slots with real kinds, matching its GetPvCount of 4.
void CDevObjFenwaMV::GetPvKinds(uint16_t kinds[4]) { std::copy_n(kHolvinKinds, 4, kinds); }
void CDevObjFenwaMV::GetPvFlags(uint32_t flags[4]) { std::copy_n(kHolvinFlags, 4, flags); }

// Each registration result is placed before && all, so every call still runs after an earlier one
// fails, and the result is true only if all three succeed.
bool RegisterMagflowDeviceClasses() {
  bool all = RegisterDeviceType<CDevObjFenwa>(device_document::kTypeFenwa);
  all = RegisterDeviceType<CDevObjFenwaSV>(device_document::kTypeFenwaSV) && all;
  // The Holvin object enters the class registry only; no document type factory is registered for
  // it.
  all = RegisterDeviceClass(CDevObjFenwaMV::kRuntimeClass) && all;
  return all;
}
