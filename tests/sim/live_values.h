#pragma once
// What a simulated transmitter answers to the reads of its live values, so that a monitor
// and the cards' Read buttons show values that move as a real transmitter's do, and the
// generic device's table of device parameters by number.
//
// Through the interface box (kinds 1 to 6), as three-byte device numbers:
//   80, F0 21-23   PV1-PV4 Output: a fraction of the span
//   70, F0 1D-1F   PV1-PV4 Input: a fraction of the upper range limit (PV1 within the range
//                  the image holds, LRV + output x span; on the multivariable meter, kind 6,
//                  PV2-PV4 too, each within its own range: 0-3000 kg/h, 0-120 degC and
//                  0.5-1.5 kg/l in the plausible image; elsewhere PV2-PV4 output / 2)
//   B0 00, F0 51   the sensor temperature, degrees Celsius
//   B0 0A          the highest and the lowest PV seen (PV1 input +/- 15 % of the span)
// and as packed-decimal counts the totalizer (B0 29 six digits, B0 31 ten digits), which
// counts up. A0 reads and A1 writes a row of the generic table; a number the table does
// not hold is answered "not valid", but a table read the device's identification sequence
// makes (the latching and similar items) is left to the image.
// Through the direct interface (kind 7), as singles high byte first, the 4-byte value reads
// [0C][05][address][04]: 0 PV Input (degrees, within the image's LRV and URV), 4 the
// cold-junction temperature, 8 PV Output (a fraction of the span), 12 the output current
// (milliamperes).
//
// Every read of a value takes its ramp one step on: 2 % of the span, from 20 % up to 80 %
// and down again, so the first read of a PV Output shows 20 %, the next 22 %.
//
// A loop test holds an output through the box: Set Output (86 and a three-byte number for
// PV1, F6 21-23 and the number for PV2-PV4) is answered with the status alone, and the PV's
// Output reads answer that fraction from then on, its ramp standing still, until Clear
// Output (87, F7 21-23) lets it go.
//
// With the output held at 4 mA or 20 mA the technician trims the output stage at that
// point: C2 and C3 step the 0 % point's trim one step up and down, D2 and D3 the 100 %
// point's, C1 and D1 and a count (sign and magnitude, -127 to 127) jump it by that many
// steps. Each is answered with the status alone; the trims only move the loop current, which
// no read through the box reports, so they are kept for a test to look at.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tests/sim/device_image.h"

class LiveValues {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint8_t kStatusNotValid = 0x20;

  explicit LiveValues(DeviceImage& image) : image_(image) {}

  // The transmitter's reply ([status][data][checksum]) to a live read, a generic-row
  // request or a loop test's command (Set and Clear Output, the output trims) through the
  // box; nothing for any other request.
  std::optional<Bytes> BoxReply(const Bytes& request);
  // The four data bytes a direct value read of this address answers; nothing for an
  // address that holds no live value.
  std::optional<Bytes> DirectValue(uint8_t address);

  // A device parameter of the generic table: type and value bytes.
  void SetGeneric(uint16_t number, uint8_t type, const Bytes& value);
  std::optional<std::pair<uint8_t, Bytes>> Generic(uint16_t number) const;
  // Parameters 0 to 12 of the generic table, one of each data type 0 to 12.
  void FillGenericExamples();
  // The fraction the output of PV pv (1-4) is held at; nothing while it follows the PV.
  std::optional<double> HeldOutput(unsigned pv) const;
  // The output trim of the 0 % point (point 0) or of the 100 % point (point 1), in steps.
  int OutputTrim(unsigned point) const;

  // The ramp's fraction at a step (0.2, 0.22, ... 0.8, 0.78, ... 0.2, ...).
  static double RampAt(unsigned step);
  // A box device's three-byte number: [sign | excess-64 exponent][16-bit fraction].
  static Bytes DeviceNumber(double x);

 private:
  // The ramp's fraction for this read of a value, and the ramp one step on.
  double Next(unsigned channel);
  // PV1's LRV and span in the image (fractions of the upper range limit).
  double Pv1Lrv() const;
  double Pv1Span() const;
  // The multivariable meter's LRV and span of PV2-PV4 (pv 1-3) in the image (fractions of
  // that PV's upper range limit); nothing on any other kind.
  std::optional<std::pair<double, double>> PvRange(unsigned pv) const;
  std::optional<Bytes> GenericReply(const Bytes& request);
  // The reply to Set Output or Clear Output of a PV; nothing for any other request.
  std::optional<Bytes> OutputCommandReply(const Bytes& request);
  // The reply to a step or jump of an output trim; nothing for any other request.
  std::optional<Bytes> TrimCommandReply(const Bytes& request);
  // The PV Output read's value of PV index pv (0-3): the held fraction, or the ramp's next.
  double OutputValue(unsigned pv);
  // The transmitter's status byte, data and checksum.
  static Bytes Reply(Bytes data);

  DeviceImage& image_;
  mutable std::mutex mutex_;
  std::map<unsigned, unsigned> steps_;
  uint64_t total_ = 12345;
  std::map<uint16_t, std::pair<uint8_t, Bytes>> generic_;
  std::array<std::optional<double>, 4> held_;  // by PV index 0-3
  std::array<int, 2> trims_{};                  // the 0 % and the 100 % point's, in steps
};
