#pragma once
// Velmor Download and Upload. Download sends the whole configuration of its device object
// as 21 Velmor requests in one write (the link held throughout), each built before the first
// goes out, so that one that would end it ends it with nothing written; Upload is the
// catalogue's.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "catalogue/command_parameters.h"
#include "catalogue/download_parameters.h"
#include "models/pressure_temperature_mv/model_download.h"
#include "models/pressure_temperature_mv/velmor_frames.h"

// Every reply is judged by the status check alone.
class CVelmorParmDownload : public CModelDownload<CVelmorParm<CParmDownload>> {
 public:
  CVelmorParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  unsigned GetExpectedSeconds() override;
  // Step 0 commit, odd steps 1-41 send, even steps 2-42 receive, step 43 WaitReady.
  DeviceResult WriteTick() override;
  DeviceResult WriteReceive() override;

  static constexpr uint16_t kWriteSteps = 43;
  static constexpr unsigned kExpectedSeconds = 3;
  static constexpr int kRequestCount = 21;

  // Request k (1-21); 231 a carried parameter missing, 120 a value that cannot be read
  // (the request is skipped), 111 the Tag ID text cannot be read.
  DeviceResult BuildRequest(int k) override;
  // The values of the 21 requests, the span with the range values.
  std::vector<uint16_t> CarriedValues() const override;
  // The Velmor takes each request's values as its own at once: the sequence has no store.
  bool StoresWhatItWrites() const override { return false; }

 private:
  // The write state, the link let go; no change is reported.
  DeviceResult End(DeviceResult result) override;
  // [function length address numbers... sum] with the raw numbers of the given ids; a value
  // that cannot be read leaves the request out, naming the values it carries (LeaveOut).
  DeviceResult NumberFrame(uint8_t function, uint8_t address, std::initializer_list<uint16_t> ids);
  // A frame of the custom-sensor tables (the reverse polynomial, the segment limits and
  // coefficients): as NumberFrame, but the tables characterise a custom sensor only, and the
  // transmitter uses them under no other. A document of another sensor that holds none of
  // them leaves the transmitter's as they are, changing nothing it measures: that request is
  // left out without naming them.
  DeviceResult TableFrame(uint8_t function, uint8_t address, std::initializer_list<uint16_t> ids);
  // The answer of a builder of the frames the Velmor shares with its card writes (the option
  // and the sensor frames) carrying `carried`: a value missing leaves the request out naming
  // them (LeaveOut); a frame built carries them.
  DeviceResult SharedFrame(DeviceResult built, const std::vector<uint16_t>& carried);
  // Whether the document's sensor (Sensor Type 638) is a custom one.
  bool CustomSensor() const;
};

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmUpload, CVelmorParm<CParmUpload>)
