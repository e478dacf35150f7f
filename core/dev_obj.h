#pragma once
// CDevObj: one transmitter as the program sees it. It owns a parameter object for every
// parameter of its device type and finds each by its id, keeps the reads and writes it has
// started as pending operations, and on every poll paces the traffic, reports each
// finished operation (to its status sink and, when online, to the change journal) and
// gives every parameter one step of its request/reply machine.
//
// Derived device classes create their parameters in their constructors (AddParameter) and,
// when they were given a link, attach to it (AttachLink).

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "core/dev_obj_operation.h"
#include "core/parameter_types.h"
#include "core/status_sink.h"
#include "framework/archive/runtime_class.h"

class CCommObj;
class CParameter;

// Bits of the status word that a finished operation is reported with. The low byte is the
// result: 0 success, else the code the operation's read or write state ended with (a code
// above 255 also shows in the high byte).
namespace op_status {
constexpr uint16_t kResultMask = 0x00FF;
constexpr uint16_t kNonCritical = 0x0100;  // Gross Status "Non-Critical Status"
constexpr uint16_t kCritical = 0x0200;     // "Critical Status" or "No Response from Device"
constexpr uint16_t kInvalidDatabase = 0x0400;
constexpr uint16_t kChanged = 0x0800;  // in a notice; in a wrapper's answer: failed at once
constexpr uint16_t kWrite = 0x1000;
constexpr uint16_t kUnknown = 0x2000;
constexpr uint16_t kUnavailable = 0x4000;
constexpr uint16_t kUnread = 0x8000;
}  // namespace op_status

// Ids the device object itself knows.
namespace parm_id {
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kWriteNonVolatile = 47;
constexpr uint16_t kUpload = 94;
constexpr uint16_t kCommunicationMode = 101;
constexpr uint16_t kPvRange = 625;
constexpr uint16_t kNone = 705;
constexpr int kTableSize = 706;
}  // namespace parm_id

class CDevObj : public CObject {
  KIV_DECLARE_DYNAMIC(CDevObj)

 public:
  // Answers of the poll and of the id-based operations.
  static constexpr DeviceResult kNoSuchParameter = 51;
  static constexpr DeviceResult kParameterBusy = 50;      // the parameter answered 2
  static constexpr DeviceResult kParameterNotReady = 52;  // the parameter answered 1

  // Passes of CDevObj::WaitForParameter before it gives up, and the pause of one pass.
  static constexpr int kWaitPasses = 4000;
  static constexpr uint32_t kWaitPassMs = 150;

  CDevObj(CStatusSink* sink, CCommObj* link);
  ~CDevObj() override;
  CDevObj(const CDevObj&) = delete;
  CDevObj& operator=(const CDevObj&) = delete;

  // The link every device object's poll consults for the quiet-time gate: the
  // application's. Offline device objects have no link of their own but are paced by it
  // too. nullptr (the default): each device object uses its own link.
  static void SetApplicationLink(CCommObj* link);
  static CCommObj* ApplicationLink();

  // Deletes every parameter and every pending record.
  void FreeAll();

  // The parameter with that id, or nullptr (none, or the id outside 0..705).
  CParameter* GetParameter(uint16_t id) const;
  // The parameter's display name. 0, or 51 when the device has no such parameter.
  int GetParameterName(uint16_t id, std::string& name) const;

  CCommObj* GetLink() const { return m_link; }
  CStatusSink* GetStatusSink() const { return m_statusSink; }
  void SetStatusSink(CStatusSink* sink) { m_statusSink = sink; }

  // Starts an operation the way every id-based read and write does: a record (kind, id,
  // caller tag, mode word) goes to the head of the pending list and call runs on the
  // parameter with the low byte of the mode word. Answers: 51 no such parameter; 0 when the
  // call answered 0 or 3 (the record stays and a later poll reports it); 52 and 50 for the
  // call's 1 and 2; any other answer with bit 0x0800 set, handed to the change journal
  // (no notice). An exception from call removes the record and passes on.
  DeviceResult StartOperation(int16_t kind, uint16_t id, uint16_t modeWord, uint16_t callerTag,
                              const std::function<DeviceResult(CParameter&, uint16_t)>& call);

  // One communication tick: 2200 while the quiet-time gate holds, else flushes finished
  // writes, then reads, steps every parameter and answers 0.
  DeviceResult Poll();
  DeviceResult FlushCompletedWrites();
  DeviceResult FlushCompletedReads();
  DeviceResult StepParameters();

  // Fills the flag bits of a finished operation's status word; 0, or 51 (offline, or no
  // usable Gross Status).
  DeviceResult BuildOperationStatus(const CDevObjOperation& operation, uint16_t& status);
  DeviceResult UpdateModified(const CDevObjOperation& operation, uint16_t status);
  bool IsModified() const { return m_modified; }
  // Hands a finished operation to the change journal (online device objects only);
  // answers status unchanged.
  uint16_t ReportOperation(const CDevObjOperation& operation, uint16_t status);

  // What the link is busy with: 0 nothing (or offline), 1 an upload or a read, 2 a write.
  int GetActivity() const;
  // Sums of expected and elapsed seconds of the running operations that report progress;
  // false when none does.
  bool GetProgress(unsigned& expectedSeconds, unsigned& elapsedSeconds) const;

  // Polls (and services the link) until the operation on that parameter is reported.
  // Throws CParmException when the device has no such parameter, when the reported
  // operation failed and when the wait runs out of passes. Pumps the host's messages and
  // sleeps between passes.
  void WaitForParameter(uint16_t id);

  // The quiet time of the poll gate, in milliseconds, for a box in modemMode with the
  // link's quiet-asked and extra flags; 0 when the gate does not apply.
  static uint32_t QuietLimit(short modemMode, bool quietAsked, bool extra2000, bool extra10000);

  // Read access for the model classes and for tests.
  const std::list<CParameter*>& Parameters() const { return m_parameters; }
  const std::list<CDevObjOperation*>& PendingOperations() const { return m_pending; }
  bool OperationFinished() const { return m_operationFinished; }
  uint16_t LastStatus() const { return m_lastStatus; }

 protected:
  // Takes ownership of a parameter and enters it in the table under its id (a second
  // parameter with the same id, or one outside 0..705, is owned but not found by id).
  // atHead: the list order of the transmitter models (reverse of construction).
  void AddParameter(CParameter* parameter, bool atHead);
  // Announces the device object to its link (derived constructors, after their
  // parameters). Answers the link's answer, or 1 without a link.
  short AttachLink(bool keep);

  bool m_operationFinished = false;
  uint16_t m_lastStatus = 0;
  CCommObj* m_link = nullptr;
  CStatusSink* m_statusSink = nullptr;
  std::list<CDevObjOperation*> m_pending;  // newest at the head; owned
  std::list<CParameter*> m_parameters;     // owned
  std::array<CParameter*, parm_id::kTableSize> m_table{};
  bool m_readFlushGuard = false;
  bool m_writeFlushGuard = false;
  bool m_modified = false;

 private:
  DeviceResult FlushCompleted(int16_t kind, bool& guard);
  // The link whose flags the poll gate reads.
  CCommObj* GateLink() const;
  // 2200 while the gate holds, else 0.
  DeviceResult CheckGate();
  // Four polls and one service of the link.
  void PollRound();
};
