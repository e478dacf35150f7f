#pragma once
// The end messages of a download that did not complete, as the download dialogs show them
// and the command-line download prints them: what ended it, and what it left in the
// transmitter, by the names of the values (CDevObj::DescribeCut). Windows-1252 texts from the
// string source; paragraphs are separated by blank lines.

#include <cstdint>
#include <string>

class CDevObj;

namespace download_message {

// The Download command's parameter id.
inline constexpr uint16_t kDownloadId = 93;

// Whether a request of the download run by `device` that changes the transmitter went out:
// the read-backs before its first write (a magnetic flow meter's), and a download stopped
// before its first request, wrote nothing.
bool WroteToTransmitter(const CDevObj& device);

// Whether the download of `device` stopped before its first request that changes the
// transmitter for a value the document holds none for (CDevObj::ValueNotHeld): nothing failed
// on the line, and the device object's text for the failure says what did.
bool StoppedForValueNotHeld(const CDevObj& device);

// After a download stopped once it wrote (a failure, no answer, Cancel): that the
// transmitter may hold part of the new configuration, and what the download left there (the
// values it took, those sent without an answer, those refused, those not sent), paragraphs
// separated by blank lines. Empty when nothing was written.
std::string PartWritten(const CDevObj& device);

// After a download that ended because nothing came from the transmitter: that the
// transmitter does not answer, and what was written (PartWritten) or that nothing was.
std::string NoAnswer(const CDevObj& device);

// Whether the download of `device` that ended with `status` refused the connected transmitter
// as the device check would (53, 54, 55, or 51 when its type could not be read), from its own
// read of the transmitter before its first write: its message is the device check's, with the
// value that differs (CDevObj::TransmitterRead, DescribeDeviceMismatch).
bool RefusedAsTheCheckWould(const CDevObj& device, uint16_t status);

// The message of a download of `device` that ended with the failure `status` (the notice's
// status word): "Communication Error: Download Failed During the Download of the Database."
// with the device object's text for the failure, then what was written; for a download
// that stopped before writing anything for a value the document holds none for, the device
// object's text alone. For the generic device (`generic`), a row's failure is "Download
// failure - Parameter" and the row's number.
std::string Failure(const CDevObj& device, uint16_t status, bool generic = false);

}  // namespace download_message
