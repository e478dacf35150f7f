#include "app/download_messages.h"

#include "core/dev_obj.h"
#include "core/host.h"
#include "core/stringx.h"

namespace download_message {
namespace {

constexpr unsigned kStrDownloadDuring = 31068;    // "...Download Failed During the Download of %1."
constexpr unsigned kStrTheDatabase = 36154;
constexpr unsigned kStrDownloadFailureParameter = 56935;  // "Download failure - Parameter"
constexpr unsigned kStrPartWritten = 31121;       // the transmitter may hold part of it
constexpr unsigned kStrNoAnswer = 31300;          // "The transmitter does not answer."
constexpr unsigned kStrNothingWritten = 31301;    // "Nothing was written to the transmitter..."
constexpr uint16_t kResultNoAnswer = 105;
constexpr uint16_t kFirstRowFailure = 125;

std::string Str(unsigned id) { return Host().LoadString(id); }

uint16_t Result(uint16_t status) { return status & op_status::kResultMask; }

// What a failure's message adds: a paragraph of its own, or nothing.
std::string Paragraph(const std::string& text) { return text.empty() ? text : "\n\n" + text; }

}  // namespace

bool WroteToTransmitter(const CDevObj& device) { return device.SentValues(kDownloadId); }

bool RefusedAsTheCheckWould(const CDevObj& device, uint16_t status) {
  const uint16_t code = Result(status);
  return device.TransmitterRead() != nullptr && !WroteToTransmitter(device) &&
         (code == 53 || code == 54 || code == 55 || code == CDevObj::kNoSuchParameter);
}

bool StoppedForValueNotHeld(const CDevObj& device) {
  return !WroteToTransmitter(device) && device.ValueNotHeld(kDownloadId) != parm_id::kNone;
}

std::string PartWritten(const CDevObj& device) {
  if (!WroteToTransmitter(device)) return {};
  return Str(kStrPartWritten) + "\n\n" + device.DescribeCut(kDownloadId);
}

std::string NoAnswer(const CDevObj& device) {
  const std::string written = PartWritten(device);
  return "\n\n" + Str(kStrNoAnswer) + "\n\n" + (written.empty() ? Str(kStrNothingWritten) : written);
}

std::string Failure(const CDevObj& device, uint16_t status, bool generic) {
  const std::string during = FormatText(Str(kStrDownloadDuring), Str(kStrTheDatabase));
  if (generic) {
    // No row failed: the transmitter stopped answering.
    if (Result(status) == kResultNoAnswer) return during + NoAnswer(device);
    // The rows before the failed one went out one request each: those the transmitter took
    // stay written there.
    return Str(kStrDownloadFailureParameter) + std::to_string(static_cast<int>(Result(status)) - kFirstRowFailure) +
           Paragraph(PartWritten(device));
  }
  // The device object's message for the failure gives the code, and for a download refused
  // before its first request the value that could not be sent.
  std::string detail;
  const bool described = device.FormatDeviceError(kDownloadId, status, detail) == 0;
  // Stopped before writing anything for a value the document holds none for: nothing failed
  // on the line, and the message says what did.
  if (described && StoppedForValueNotHeld(device)) return detail;
  std::string text = during;
  if (described) text += "\n" + detail;
  return text + (Result(status) == kResultNoAnswer ? NoAnswer(device) : Paragraph(PartWritten(device)));
}

}  // namespace download_message
