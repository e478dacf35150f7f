#include "tests/sim/plausible_image.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "tests/sim/live_values.h"
#include "tests/sim/sensor_limits.h"

namespace {

using Image = std::array<uint8_t, 512>;

void PutBytes(Image& image, unsigned at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) image[at++] = b;
}

void PutText(Image& image, unsigned at, const char* text, unsigned length) {
  const size_t n = std::strlen(text);
  for (unsigned i = 0; i < length; ++i) image[at + i] = static_cast<uint8_t>(i < n ? text[i] : ' ');
}

// An IEEE single, most significant byte first (the direct interface's numbers).
void PutSingle(Image& image, unsigned at, float x) {
  const uint32_t word = std::bit_cast<uint32_t>(x);
  PutBytes(image, at, {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                       static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)});
}

// A 32-bit count, most significant byte first.
void PutCount(Image& image, unsigned at, uint32_t count) {
  PutBytes(image, at, {static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
                       static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

// Box devices' three-byte numbers: [sign | excess-64 exponent][16-bit fraction, top bit set].
constexpr uint8_t kZero[] = {0x00, 0x00, 0x00};
constexpr uint8_t kQuarter[] = {0x3F, 0x80, 0x00};       // 0.25
constexpr uint8_t kHalf[] = {0x40, 0x80, 0x00};          // 0.5
constexpr uint8_t kMinusQuarter[] = {0xBF, 0x80, 0x00};  // -0.25
constexpr uint8_t kMinusOne[] = {0xC1, 0x80, 0x00};      // -1.0
constexpr uint8_t kThreeQuarters[] = {0x40, 0xC0, 0x00};  // 0.75
constexpr uint8_t k100[] = {0x47, 0xC8, 0x00};
constexpr uint8_t k160[] = {0x48, 0xA0, 0x00};
constexpr uint8_t k2[] = {0x42, 0x80, 0x00};
constexpr uint8_t k400[] = {0x49, 0xC8, 0x00};
// Byte 21 with all of the bits 0x2F set: the upper range limit of PV1 is in bytes 50-52.
constexpr uint8_t kLimitInImage = 0x2F;

void PutNumber(Image& image, unsigned at, const uint8_t (&number)[3]) {
  PutBytes(image, at, {number[0], number[1], number[2]});
}

// Any number as the box devices keep it.
void PutValue(Image& image, unsigned at, double x) {
  const LiveValues::Bytes number = LiveValues::DeviceNumber(x);
  PutBytes(image, at, {number[0], number[1], number[2]});
}

// A temperature sensor of the table (tests/sim/sensor_limits.h): its code in byte 59 and its
// limits where the PV keeps them.
void PutSensor(Image& image, uint8_t code, LimitBytes at) {
  image[kImageSensor] = static_cast<uint8_t>((image[kImageSensor] & ~kSensorCodeMask) | code);
  const std::array<uint8_t, 6> bytes = LimitImageBytes(*TemperatureSensorLimits(code));
  PutBytes(image, at.upper, {bytes[0], bytes[1], bytes[2]});
  PutBytes(image, at.lower, {bytes[3], bytes[4], bytes[5]});
}

// Pressures in the devices' base unit, inH2O at 39 degrees Fahrenheit.
constexpr double kInH2OPerPsi = 1.0 / 0.03612629;
// The multivariable transmitter's PV2 limit, 2000 psia: 55361.5 inH2O, which its number
// keeps to a whole inH2O; 55362 shows as 2000.0 psia (and half of it as 1000.0).
constexpr double kPv2Limit = 55362.0;
// The psi code of the PV2 units byte.
constexpr uint8_t kPsiCode = 3;
// The temperatures the plausible transmitters are ranged to: 0 to 200 degrees Celsius.
constexpr double kTemperatureSpan = 200.0;

constexpr const char* kTags[] = {"PT-101  ", "TT-201  ", "FT-301  ", "FT-401  ",
                                 "FT-501  ", "FT-601  ", "TT-701  "};

// The header every box device answers with: range, damping, revision, serial number,
// status and scratch pad; the caller sets the identification bytes.
void FillBoxHeader(int kind, Image& image) {
  PutText(image, 1, kTags[kind - 1], 8);
  PutNumber(image, 9, kZero);      // LRV: 0 % of the upper range limit
  PutNumber(image, 12, kQuarter);  // span: 25 % of the upper range limit
  image[15] = 12;                  // damping 1 s, linear output
  image[16] = 0x32;                // firmware revision 3.2
  PutBytes(image, 17, {0x52, 0x10, 0x18, 0x07});  // serial number digits
  PutNumber(image, 56, kMinusOne);  // lower range limit: -100 % of the upper range limit
  PutText(image, 80, "Simulated transmitter, area 1", 32);
}

// The meter's settings: 0 to 0.75 of its range, damping code 9, a Garrox board with
// its usual function bytes, totaliser and display settings, specific gravity 1 (water).
void FillMeter(Image& image) {
  const uint8_t bytes[][2] = {
      {12, 0x40},  {13, 0xC0},  {14, 0x00},  {15, 0x09},  {59, 0x22},  {60, 0x08},  {61, 0x40},
      {62, 0x80},  {63, 0x00},  {115, 0x16}, {152, 0x48}, {153, 0x21}, {154, 0x21}, {158, 0x0F},
      {159, 0x41}, {160, 0xC0}, {161, 0x00}, {162, 0x03}, {163, 0x05}, {174, 0x48}, {175, 0xFA},
      {176, 0x00}, {179, 0x01}, {180, 0x12}, {181, 0x64}, {182, 0xF6}, {183, 0x85}, {184, 0x01},
      {188, 0x02},
  };
  for (const auto& b : bytes) image[b[0]] = b[1];
  PutValue(image, 185, 1.0);
}

// Image byte 32 holds the PV type in its low two bits (with the communication and failsafe
// settings above them); 1 is a single range, as a plain transmitter has.
constexpr unsigned kModes = 32;
constexpr uint8_t kSingleRange = 0x01;
// The multivariable devices: both low bits of byte 32 set say byte 33 holds their PV type,
// one bit per active variable (PV1 0x80 ... PV4 0x10, the secondary variable 0x08).
constexpr uint8_t kPvTypeInByte33 = 0x03;
constexpr uint8_t kThreePvs = 0xE0;
constexpr uint8_t kFourPvsAndSv = 0xF8;

// A temperature transmitter with a Pt100 (DIN) resistance thermometer, ranged 0 to 200 of
// -200 to 850 degrees Celsius, as its maker template sets it.
void FillTemperature(Image& image) {
  image[21] = 0xC0 | kLimitInImage;
  PutSensor(image, kPt100Din, kTemperatureLimits);
  PutValue(image, 12, kTemperatureSpan / TemperatureSensorLimits(kPt100Din)->upper);
}

// The multivariable transmitter with the sensors and the PV type of its maker template
// (PV1 to PV3 reported): PV1 differential pressure 0 to 100 of 400 inH2O, PV2 absolute
// pressure 0 to 1000 of 2000 psia, PV3 a Pt100 (DIN) 0 to 200 of -200 to 850 degrees
// Celsius, PV4 flow 0 to 500 of 1000; each PV damped 1 s.
void FillMultivariable(Image& image) {
  image[21] = 0xC0 | kLimitInImage;
  image[kModes] |= kPvTypeInByte33;
  image[33] = kThreePvs;
  PutNumber(image, 50, k400);
  const double pt100Limit = TemperatureSensorLimits(kPt100Din)->upper;
  // Per PV: the image bytes of its lower range value, span, upper and lower range limit
  // and damping code; span and upper limit in the base units (inH2O, degrees Celsius, the
  // flow's).
  struct Pv {
    unsigned lrv, span, url, lrl, damping;
    double spanValue, urlValue;
  };
  const Pv pvs[] = {
      {227, 236, 245, 212, 224, 0.5, kPv2Limit},
      {230, 239, 248, 215, 225, kTemperatureSpan / pt100Limit, pt100Limit},
      {233, 242, 251, 218, 226, 0.5, 1000.0},
  };
  for (const Pv& pv : pvs) {
    PutNumber(image, pv.lrv, kZero);
    PutValue(image, pv.span, pv.spanValue);
    PutValue(image, pv.url, pv.urlValue);
    PutNumber(image, pv.lrl, kZero);
    image[pv.damping] = 12;
  }
  // PV3's lower limit is its sensor's.
  PutSensor(image, kPt100Din, kElvixPv3Limits);
  image[221] = kPsiCode;
}

// The pressure transmitter of extended type 16 (the Brevalt) with its gauge-pressure
// sensor, as its maker template sets it: 0 to 100 of -14.7 to 300 psi.
void FillGaugePressure(Image& image) {
  constexpr uint8_t kGaugeSensor = 0x40;  // sensor type in bits 6-7: 1 gauge pressure
  constexpr double kLimitPsi = 300.0;
  image[21] = kGaugeSensor | kLimitInImage;
  PutValue(image, 50, kLimitPsi * kInH2OPerPsi);
  PutValue(image, 56, -14.7 / kLimitPsi);
  PutValue(image, 12, 100.0 / kLimitPsi);
}

// The multivariable meter: PV1 volume flow as every meter, PV2 mass flow 0 to 3000 of 6000
// kg/h, PV3 temperature 0 to 120 of -40 to 160 degrees Celsius, PV4 density 0.5 to 1.5 of
// 0.5 to 2 kg/l; PV2 damped 2 s; the four PVs and the totaliser reported.
void FillMultivariableMeter(Image& image) {
  image[kModes] |= kPvTypeInByte33;
  image[33] = kFourPvsAndSv;
  struct Pv {
    unsigned lrv, span, url, lrl;
    const uint8_t (&lrvValue)[3];
    const uint8_t (&spanValue)[3];
    const uint8_t (&urlValue)[3];
    const uint8_t (&lrlValue)[3];
  };
  // Device numbers in the base units (kg/min, degrees Celsius, kg/l); range values and
  // lower limits as fractions of the upper range limit.
  const Pv pvs[] = {
      {227, 236, 245, 212, kZero, kHalf, k100, kZero},
      {230, 239, 248, 215, kZero, kThreeQuarters, k160, kMinusQuarter},
      {233, 242, 251, 218, kQuarter, kHalf, k2, kQuarter},
  };
  for (const Pv& pv : pvs) {
    PutNumber(image, pv.lrv, pv.lrvValue);
    PutNumber(image, pv.span, pv.spanValue);
    PutNumber(image, pv.url, pv.urlValue);
    PutNumber(image, pv.lrl, pv.lrlValue);
  }
  image[221] = 15;    // PV2 units kg/h
  image[222] = 32;    // PV3 units degrees Celsius
  image[223] = 0x24;  // PV4 units kg/l
  image[224] = 9;     // PV2 damping 2 s
  // The Holvin's one detector, QEX (device code 7), keeping the board bits above it.
  image[59] = static_cast<uint8_t>((image[59] & 0xF0) | 0x07);
  // Its one B0 25 answer carries bytes 64-71: the detector's full flow (174-176) in 67-69
  // and the detector byte (59) in 70.
  for (unsigned i = 0; i < 3; ++i) image[67 + i] = image[174 + i];
  image[70] = image[59];
}

// A Pt100 temperature transmitter on the direct interface ranged 0 to 200 degrees Celsius,
// with its sensor table, alarm levels, output calibration and last calibration check.
void FillDirect(Image& image) {
  PutText(image, 1, kTags[6], 8);
  image[15] = 2;  // damping 2 s
  image[16] = 0x23;  // firmware revision 2.3
  // Type R (high nibble 0) and the serial number 4 20 31 57 26.
  PutBytes(image, 17, {0x04, 0x20, 0x31, 0x57, 0x26});
  image[48] = 0x00;  // line filter bit clear
  image[59] = 0x21;  // sensor class RTD (bits 5-6), sensor break detection on (bit 0)
  PutSingle(image, 256, 1.03125f);  // over range 103.125 %
  PutSingle(image, 260, -0.0125f);  // under range -1.25 %
  PutSingle(image, 264, 1.0625f);   // failsafe high 106.25 %
  PutSingle(image, 268, -0.025f);   // failsafe low -2.5 %
  PutCount(image, 272, 13107);      // output calibration C0 (4 mA)
  PutCount(image, 276, 65535);      // output calibration C100 (20 mA)
  PutSingle(image, 288, 200.0f);    // URV
  PutSingle(image, 292, 0.0f);      // LRV
  PutSingle(image, 300, 850.0f);    // URL of the Pt100
  PutSingle(image, 304, -200.0f);   // LRL of the Pt100
  image[308] = 0x01;                // sensor code RTD Pt100 (DIN)
  image[309] = 0x00;                // failsafe upscale
  image[310] = 0x20;                // input gain 16
  // Calibration check: measured and applied input at two points of each quantity.
  PutSingle(image, 312, 0.002f);
  PutSingle(image, 316, 49.998f);
  PutSingle(image, 320, 0.0f);
  PutSingle(image, 324, 50.0f);
  PutSingle(image, 328, 100.012f);
  PutSingle(image, 332, 299.985f);
  PutSingle(image, 336, 100.0f);
  PutSingle(image, 340, 300.0f);
  PutSingle(image, 344, 4.0012f);
  PutSingle(image, 348, 19.9985f);
  PutSingle(image, 352, 4.0f);
  PutSingle(image, 356, 20.0f);
  PutSingle(image, 360, 0.15f);  // cold-junction error
  image[364] = 23;               // terminal temperature
  image[365] = 14;               // calibrated on the 14th
  image[366] = 0xF3;             // of March, year 15
}

}  // namespace

const char* PlausibleTag(int kind) { return kind >= 1 && kind <= 7 ? kTags[kind - 1] : ""; }

void FillPlausibleImage(int kind, Image& image, uint8_t extendedType) {
  image.fill(0);
  if (kind == 7) {
    FillDirect(image);
    return;
  }
  if (kind < 1 || kind > 6) return;
  FillBoxHeader(kind, image);
  image[18] = 0x10;
  switch (kind) {
    case 1:
      image[21] = 0x00;  // Arvo: upper range limit code 0 (400), failsafe upscale
      image[kModes] |= kSingleRange;
      if (extendedType == kBrevaltExtendedType) FillGaugePressure(image);
      break;
    case 2: image[49] = 0x00; image[kModes] |= kSingleRange; FillTemperature(image); break;
    case 3: image[49] = 0x06; FillMultivariable(image); break;
    case 4:
      image[21] = 0xC0; image[49] = 0x01; image[kModes] |= kSingleRange; FillMeter(image);
      // The Fenwa's own contacts with range function 2: input configuration 3 (the external
      // range input), output configuration 1.
      image[154] = 0x31;
      break;
    case 5:
      image[21] = 0xC0; image[49] = 0x01; image[18] = 0x77; image[kModes] |= kSingleRange; FillMeter(image);
      // Its board's digital I/O (hardware 3) allows range function 1 with input
      // configuration 0 and output configuration 2.
      image[153] = 0x11; image[154] = 0x02;
      break;
    case 6: image[21] = 0xC0; image[49] = 0x0D; FillMeter(image); FillMultivariableMeter(image); break;
    default: break;
  }
}
