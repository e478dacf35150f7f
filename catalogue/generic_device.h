#pragma once
// CGenDevObj: the generic device (document type 32007). Without a model of the connected
// transmitter it reads and writes device parameters by their numbers: a table of 100 rows
// (number, data type, value text), filled from the device between a starting and an ending
// parameter number (Upload) and written back row by row (Download).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/command_parameters.h"
#include "catalogue/download_parameters.h"
#include "catalogue/generic_entries.h"
#include "catalogue/process_parameters.h"
#include "core/dev_obj.h"

class CCommObj;
class CStatusSink;

// Upload of the generic device (94): reads the rows Starting parameter .. Ending parameter
// from the device, one row read at a time. Write state: 0 done, 231 the Starting parameter
// missing, 112 it has no number, 100 a failure inside a step, or a row read's failure code.
class CGenParmTableUpload : public CParmUpload {
 public:
  CGenParmTableUpload(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  // The command argument is not looked at: the range must be one the table holds.
  bool IsValidCommand(int32_t value) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  // 3 s a row (10 without a range), 0.6 of that through a box in a Tessel mode.
  unsigned GetExpectedSeconds() override;
  DeviceResult WriteTick() override;

  // A range of rows: both bounds read, s <= e <= 2047 and fewer than 100 rows apart.
  bool ReadRange(int16_t& first, int16_t& last);

 private:
  int16_t m_cursor = 0;  // the device parameter number being read
};

// Download of the generic device (93): writes every row whose number is valid, one row
// request at a time, once the request of every such row could be built. Write state: 0
// done, 231 an entry missing, 125 + n row n failed (or could not be sent, and then nothing
// was). Each row the device took stays written when a later one fails: the download's record
// names the rows by their index entries ("Generic Index n"), those the device took, the one
// it was sent without answering, and those not sent.
class CGenParmDownload : public CParmDownload {
 public:
  CGenParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode);

  // 180 through a box in a Tessel mode, else 300.
  unsigned GetExpectedSeconds() override;
  DeviceResult WriteTick() override;
  // Ends as a failed row does, with kNoResponse.
  void EndUnanswered() override;
  // The table is the whole document: every value of the device object.
  std::vector<uint16_t> CarriedValues() const override;
  // The index entries of the rows with a valid number as the download began (a failure
  // marks the table unread), each standing for its row.
  std::vector<uint16_t> PlannedValues() const override;
  // Each row the device takes is its own at once; the download stores nothing.
  bool StoresWhatItWrites() const override { return false; }

  static constexpr DeviceResult kFirstRowFailure = 125;

 private:
  // Builds the request of every row with a valid number from the cursor on, sending
  // nothing; false (the download ended) at the first that cannot be built.
  bool CheckEveryRow();
  // 125 + the row of the cursor.
  DeviceResult RowFailure() const;
  void Fail(DeviceResult code);
  // The row of the cursor ended its write, or the download ended while it ran: the record
  // takes its index entry as sent when its request went out, and as answered when the
  // device took it.
  void NoteRow(CParameter& entry);
  uint16_t m_cursor = 0;  // id of the index entry being written
  std::vector<uint16_t> m_planned;  // PlannedValues
};

class CGenParmWriteToNonVolatileMemory : public CParmWriteToNonVolatileMemory {
 public:
  CGenParmWriteToNonVolatileMemory(CDevObj* owner, CCommObj* link, uint16_t languageCode);
};

class CGenDevObj : public CDevObj {
  KIV_DECLARE_SERIAL(CGenDevObj)

 public:
  // Builds the 100 rows (index, type, value), Starting and Ending parameter, Upload,
  // Download and Write to Non-Volatile Memory, in that order at the tail of the list, then
  // attaches to the link (when one is given) with the keep flag. The language code is the
  // host's.
  explicit CGenDevObj(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);
  ~CGenDevObj() override;

  static constexpr int kParameterCount = 3 * generic_table::kRows + 5;
};

// Marks every table entry (ids 141 to 440) of the device object unread.
void MarkGenericTableUnread(CDevObj& device);

// Enters CGenDevObj in the device-class registry (for programs that link statically)
// and its factory for device type 32007.
bool RegisterGenericDeviceClasses();
