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
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/database_image.h"
#include "core/dev_obj_operation.h"
#include "core/link_types.h"
#include "core/parameter_types.h"
#include "core/status_sink.h"
#include "framework/archive/runtime_class.h"

class CArchive;
class CCommObj;
class CCompareRow;
class CParameter;
class CLeftOutValues;
class CParameterNameIndex;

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
// The commands that release what a calibration card left held (HeldMode): Clear Output and
// Clear Input of PV 1 (PV n: the id + n - 1), Clear Digital Output Mode, Clear Excitation
// Correct Mode and Clear Excitation Check Mode.
constexpr uint16_t kClearOutput = 81;
constexpr uint16_t kClearInput = 122;
constexpr uint16_t kClearDigitalOutputMode = 478;
constexpr uint16_t kClearExcitationCorrectMode = 501;
constexpr uint16_t kClearExcitationCheckMode = 503;
// The clear of each excitation mode, by ExcitationMode.
constexpr uint16_t ClearOfExcitation(ExcitationMode mode) {
  return mode == ExcitationMode::kCheck ? kClearExcitationCheckMode : kClearExcitationCorrectMode;
}
constexpr uint16_t kPvRange = 625;
constexpr uint16_t kNone = 705;
constexpr int kTableSize = 706;
}  // namespace parm_id

// A write of many requests whose first requests only read the device back and change
// nothing in it (the magnetic flow meters' download reads which blocks the meter has before
// it writes).
class CReadBackFirst {
 public:
  virtual ~CReadBackFirst() = default;
  // True while no request of the running write that changes the device has gone out: only
  // read-backs so far, or nothing.
  virtual bool OnlyReadBackSent() const = 0;
};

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
  // Copies the parameter values of another device object of the same class
  // (CopyValuesFrom); the objects themselves (link, sink, pending operations) stay apart.
  CDevObj& operator=(const CDevObj& other);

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
  // writes, then reads, steps every parameter and answers 0. A read or write of this object
  // that has run for longer than kNoAnswerMs while the link carried nothing (no request
  // sent, no reply taken, no byte received, the identification sequence at the same step)
  // and the operations made no step ends first, as getting no answer (kNoResponse): the
  // quiet times the device asks for (the gate) and held requests do not count, for nothing
  // is due from the device meanwhile.
  DeviceResult Poll();
  // The longest the device object waits for a sign of the transmitter: the longest quiet
  // time a device asks for, the wait after a download.
  static constexpr uint32_t kNoAnswerMs = 15000;
  // Offline: polls past the quiet-time gate until every operation is reported (at most
  // three rounds of the parameters' step phases), so that an accepted write is committed
  // and its notice given now, not at a poll that the application link's quiet time still
  // holds back; an offline device object sends nothing, so there is nothing to pace.
  // Nothing with a link: those operations end with the transmitter's replies. Answers
  // whether no operation is pending afterwards.
  bool CompleteOfflineOperations();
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
  // Whether the running write of parameter id has sent only requests that read the device
  // back so far (CReadBackFirst); false for a parameter whose every request may change the
  // device, and without such a parameter.
  bool OnlyReadBackSent(uint16_t id) const;
  // Whether the last write of parameter id started here sent a request to the transmitter
  // (CParameter::SentWriteRequest); false without such a parameter.
  bool SentWriteRequest(uint16_t id) const;
  // The new communication mode (this object's Communication Mode as its text) that the
  // interface box had not followed when the last write of parameter id gave up waiting for
  // it (CParameter::BoxDidNotFollow); empty when the box followed, or no wait was needed.
  std::string BoxNotFollowingMode(uint16_t id) const;
  // What that means for the technician: the box did not follow the transmitter's new mode
  // within the wait, may not talk with it until it is in that mode, and what to do. Empty
  // when the box followed.
  std::string DescribeBoxNotFollowing(uint16_t id) const;
  // Names joined as every message and journal entry about the parts of a write names them:
  // separated by ", ", a name given twice only once.
  static std::string JoinNames(const std::vector<std::string>& names);
  // The name messages give the value of parameter id: the display name, or, where the model
  // names one of its hardware values otherwise because another has the same display name
  // (HardwareValue::nameString), that name. Empty when the device has no such parameter.
  std::string ValueName(uint16_t id) const;
  // The names (ValueName) of the values of the ids, joined by JoinNames; an id the device
  // has no parameter for is left out.
  std::string JoinValueNames(const std::vector<uint16_t>& ids) const;
  // What a write of many requests went on without (LeftOutRecord), and the values of this
  // object (the document's, for a download) the device does not take from it, named: each
  // list of values joined by JoinNames, empty where there is none. A value is named under one
  // reason only, the first of these that holds for it.
  struct LeftOutNames {
    std::string notHeld;      // the values the document holds none for
    std::string notSent;      // every value the requests left out for them carried
    // Where the requests left out lacked different values: for each that carried others
    // besides them, those others and the lacking values they went with.
    struct Riders {
      std::string riders;
      std::string with;
    };
    std::vector<Riders> riders;
    std::string notUsed;      // values not sent because the device's settings do not use them
    std::string unanswered;   // the values of requests the device did not answer
    bool storeUnanswered = false;  // the store into non-volatile memory was not answered
    // Values no request carries (CLeftOutValues::CarriedValues): the device's own, uploaded
    // before the write (KeepUploadedValues), differing from this object's (none without that
    // upload: nothing is known of them); and the values the program keeps for the device
    // (CParameter::HeldBy) other than those it shows for a device it keeps nothing for
    // (CParameter::TakeProgramDefault).
    std::string notCarried;
    std::string heldByProgram;
    // Values the write sent that the device refused, as one whose settings do not use them,
    // and, after the upload, those that the device, with the values it keeps (those above),
    // does not use: available here, not available there.
    std::string sentUnused;
    // The new communication mode the interface box did not follow (BoxNotFollowingMode):
    // everything was written, but the box may not talk with the device.
    std::string boxNotFollowing;
    bool Any() const {
      return !notHeld.empty() || !notUsed.empty() || !unanswered.empty() || storeUnanswered || !notCarried.empty() ||
             !heldByProgram.empty() || !sentUnused.empty() || !boxNotFollowing.empty();
    }
  };
  // What the write of parameter id (a write of many requests, CLeftOutValues) went on
  // without, and the values of this object it leaves the device holding otherwise; nothing
  // for any other parameter.
  LeftOutNames NamesLeftOut(uint16_t id) const;
  // The message of a write of parameter id that succeeded without some of its requests, or
  // that leaves the device holding values of its own, each kind with its reason: "Database
  // Written, except ..." for values not sent (the document holds none for them, the device's
  // settings do not use them, no request carries them, the program keeps them); the values
  // sent that the device does not use; the values whose write the device did not answer,
  // which it may not hold; the store it did not answer, after which the configuration may
  // not survive a power loss; an interface box that did not follow the device's new
  // communication mode (DescribeBoxNotFollowing). "Database Written." opens it only when
  // every value went out. Empty when there is nothing to say.
  std::string DescribeLeftOut(uint16_t id) const;
  // What the write of parameter id (a write of many requests, CLeftOutValues) that ended
  // before its end (a failure, no answer, Cancel) left in the device, named: the values of
  // the requests the device answered (it took them), of a request it was sent and did not
  // answer, or answered only in part (it may hold them), of the requests it refused as not
  // used with its settings, and the values the write would have sent that no request sent
  // (it keeps its own). Each list joined by JoinNames, empty where there is none; a value is
  // named once, under the first of these that holds for it.
  struct CutNames {
    std::string written;
    std::string unconfirmed;
    std::string refused;
    std::string notSent;
    // As for a write that completed (LeftOutNames): values no request carries whose device's
    // own differ. (Whether the program keeps its values for the device after a write that
    // failed is not said: it takes them only from a write that completed.)
    std::string notCarried;
    // The device took values, and the store into its non-volatile memory, which the write
    // ends with, was not answered: they may not survive a power loss.
    bool notStored = false;
    // Whether a request that changes the device went out: none did when nothing is named.
    bool AnySent() const { return !written.empty() || !unconfirmed.empty() || !refused.empty(); }
  };
  CutNames NamesCut(uint16_t id) const;
  // Whether a request of the write of parameter id (a write of many requests) that carried
  // values went out: the device may hold part of what the write sends. The read-backs before
  // a write's first request that changes the device (CReadBackFirst) do not count.
  bool SentValues(uint16_t id) const;
  // Those names as the end message of such a write says them, one sentence a kind, separated
  // by blank lines; empty when no request that changes the device went out.
  std::string DescribeCut(uint16_t id) const;
  // The value the write of parameter id stopped at, before its first request that changes
  // the device, because the document holds no value for it (CStoppingValue::
  // StoppedWithoutValue); 705 for any other ending. Its failure text
  // (FormatDeviceError) then says so, and that nothing was written.
  uint16_t ValueNotHeld(uint16_t id) const;
  // Whether a download's request builder can read the value as it sends it (raw, mode 3).
  static bool CanBeSent(CParameter& parameter);
  // Sums of expected and elapsed seconds of the running operations that report progress;
  // false when none does.
  bool GetProgress(unsigned& expectedSeconds, unsigned& elapsedSeconds) const;

  // Polls (and services the link) until the operation on that parameter is reported.
  // Throws CParmException when the device has no such parameter, when the reported
  // operation failed and when the wait runs out of passes. Pumps the host's messages and
  // sleeps between passes.
  void WaitForParameter(uint16_t id);

  // The commands that release what the link reports this object's transmitter holding in
  // that mode, as the calibration cards' Clear buttons write them: Clear Output of each PV
  // in output mode, Clear Input of each PV in input mode, Clear Digital Output Mode while
  // the digital output is forced, Clear Excitation Check or Correct Mode while the meter is
  // in that mode. While the meter's status alone says that it is in an excitation mode
  // (kExcitationEither), the clear of each mode it is perhaps in: both when nothing more is
  // known. The status cannot tell which mode it is, and the one left unwritten might be the
  // one the meter stays in; the card's Clear Mode buttons write a Clear whether or not the
  // meter is in that mode, so one for a mode it is not in is nothing new to it. Only those
  // this object has. None without a link.
  std::vector<uint16_t> ReleasesOfHeld(HeldMode mode) const;

  // ---- Id-based reads and writes ------------------------------------------------------
  // Each starts the parameter's get or set with the low byte of the mode word as its mode
  // (StartOperation). Answers: 0 done or queued (a notice follows on a later poll), 51 no
  // such parameter, 52 and 50 for the parameter's 1 and 2, a failure code with bit 0x0800
  // set when the start failed at once (no notice). A destination given to an
  // asynchronous read (mode 2) must outlive the operation.
  DeviceResult ReadParameterText(uint16_t id, std::string& destination, uint16_t modeWord,
                                 uint16_t callerTag);
  DeviceResult ReadParameterNumber(uint16_t id, double& destination, uint16_t modeWord,
                                   uint16_t callerTag);
  DeviceResult ReadParameterChoice(uint16_t id, int16_t& destination, uint16_t modeWord,
                                   uint16_t callerTag);
  DeviceResult ReadParameterFlagNames(uint16_t id, std::vector<std::string>& destination,
                                      uint16_t modeWord, uint16_t callerTag);
  DeviceResult WriteParameterText(uint16_t id, const std::string& value, uint16_t modeWord,
                                  uint16_t callerTag);
  // The choice, number and command writes show an exception of the parameter in a message
  // box and answer kStartThrew.
  DeviceResult WriteParameterChoice(uint16_t id, int16_t value, uint16_t modeWord,
                                    uint16_t callerTag);
  DeviceResult WriteParameterNumber(uint16_t id, double value, uint16_t modeWord,
                                    uint16_t callerTag);
  DeviceResult WriteParameterCommand(uint16_t id, int32_t argument, uint16_t modeWord,
                                     uint16_t callerTag);
  // Answer of a write whose parameter threw: "failed" marked as failed at once.
  static constexpr DeviceResult kStartThrew = 100 | op_status::kChanged;

  // The parameters a file's row of that display name is for (looked up in an index of this
  // object's names), in list order: those of the name, only the listed ones where one of
  // them is listed.
  void FindParametersByName(const CParameterNameIndex& names, const std::string& name,
                            std::vector<uint16_t>& ids) const;
  // The value text written (WriteParameterText) to the parameter whose display name is
  // `name`: the first of FindParametersByName, and when it refuses the value, the next one
  // of that name, until one takes it.
  // id: the parameter that took the value, or the first of that name when all refused. 51
  // when no parameter has that name; otherwise the answer of the write that took the value,
  // or of the first when all refused.
  DeviceResult WriteParameterTextByName(const CParameterNameIndex& names, const std::string& name,
                                        const std::string& value, uint16_t modeWord,
                                        uint16_t callerTag, uint16_t& id);

  // ---- Direct queries (51 when the device has no parameter with that id) ---------------
  // The first parameter in list order whose display name equals name exactly.
  int FindParameterId(const std::string& name, uint16_t& id) const;
  // The same, with the name looked up in an index of this object's names.
  int FindParameterId(const CParameterNameIndex& names, const std::string& name, uint16_t& id) const;
  // The status with PARM_CHANGED while the changed flag is set (the flag stays).
  int GetParameterStatus(uint16_t id, uint16_t& status) const;
  // 51 also when the parameter has no choice texts or no limits.
  int GetParameterChoiceTexts(uint16_t id, std::vector<std::string>& texts) const;
  int GetParameterLimits(uint16_t id, std::vector<double>& limits) const;
  // Id of the parameter that gives its units (0: none).
  int GetUnitsParameterId(uint16_t id, uint16_t& unitsId) const;
  DeviceResult GetParameterMaxTextLength(uint16_t id, uint16_t& length) const;
  DeviceResult GetParameterUnitsText(uint16_t id, std::string& text) const;
  DeviceResult SetParameterPeriod(uint16_t id, uint16_t milliseconds);
  DeviceResult ClearParameterPeriod(uint16_t id);
  int GetParameterPeriod(uint16_t id, uint16_t& milliseconds) const;
  // on: a period of kPeriodicReadMs; off: no period.
  DeviceResult SetPeriodicRead(uint16_t id, bool on);
  static constexpr uint16_t kPeriodicReadMs = 12000;
  // Access bits and flags; false when the device has no such parameter.
  bool IsReadable(uint16_t id) const;
  bool IsWritable(uint16_t id) const;
  bool IsListed(uint16_t id) const;
  // The access bits of the parameter while it is in use (IsReadable and IsWritable answer
  // for now: none while it is not available); 0 when the device has no such parameter.
  uint16_t GetAccessInUse(uint16_t id) const;
  // Whether a text export carries the parameter: listed, or one of GetExportedUnlisted.
  bool IsExported(uint16_t id) const;
  bool IsWizardValue(uint16_t id) const;
  // A status with none of PARM_UNAVAILABLE, PARM_UNKNOWN, PARM_UNREAD (nullptr: false).
  static bool IsValueValid(CParameter* parameter);

  // ---- Synchronous access --------------------------------------------------------------
  // Start the operation, then WaitForParameter. units 0: in the current units; otherwise
  // the units parameter is switched to that choice for the value step and switched back
  // afterwards (also when the value step fails, as far as the device lets it). Every
  // failure throws CParmException naming this device object and the failing id.
  void ReadThroughRelated(uint16_t id, std::string& destination, uint16_t callerTag,
                          int16_t units);
  // The value text with ',' read as '.', evaluated as an arithmetic expression (0 when it
  // is none).
  void ReadNumberThroughRelated(uint16_t id, double& destination, uint16_t callerTag,
                                int16_t units);
  void ReadChoiceThroughRelated(uint16_t id, int16_t& destination, uint16_t callerTag,
                                int16_t units);
  void WriteTextThroughRelated(uint16_t id, const std::string& value, uint16_t callerTag,
                               int16_t units);
  void WriteNumberThroughRelated(uint16_t id, double value, uint16_t callerTag, int16_t units);
  void WriteChoiceThroughRelated(uint16_t id, int16_t value, uint16_t callerTag, int16_t units);

  // The value text equals the text of string resource stringId; false when it cannot be
  // read.
  bool ValueTextEquals(uint16_t id, unsigned stringId);
  // Languages that write numbers with a decimal point.
  static bool UsesDotDecimal(int languageCode);
  // The message for a failed operation on parameter id with result code: 0, or 51 (no such
  // parameter, or a code whose low byte is 0; the destination is then left alone).
  int FormatDeviceError(uint16_t id, uint16_t resultCode, std::string& destination) const;

  // ---- Identity, comparison and copy ---------------------------------------------------
  // 0 the same device kind, 51 a parameter missing or unreadable, 53 another transmitter
  // type, 54 another upper range limit, 55 another sensor type (pressure transmitters);
  // for the temperature and multivariable transmitters 54 another upper range limit that a
  // download cannot change (one of a sensor the download does not write).
  int CheckSameDevice(CDevObj& other);
  // CheckSameDevice's answer, with the id of the value that differs for 54 and 55 (705
  // otherwise).
  int CheckSameDevice(CDevObj& other, uint16_t& differing);
  // Whether two known values of one id are the same setting for the technician, where a
  // download's check compares them and where Compare compares what its rows cannot show as
  // numbers (CompareDevices): a number as kept, to the precision the device keeps
  // (CParameter::IsEqual); any other value by the text it shows, as a compare row shows it.
  // A text or a choice also keeps fields its kind does not use (a text value's choice field,
  // which another program's file may fill otherwise than this program's), which nobody sees
  // and the download does not send as part of the value.
  static bool IsSameSetting(CParameter& here, CParameter& there);
  // The ids whose values differ, ascending; true when there are none.
  bool CompareDevices(CDevObj& other, std::vector<uint16_t>& ids) const;
  bool HasSameValues(CDevObj& other);
  // 1 no difference, 0 rows built (one per id), 51 a parameter missing on one side.
  int BuildCompareRows(CDevObj& other, std::vector<uint16_t>& ids,
                       std::vector<std::unique_ptr<CCompareRow>>& rows);
  // Copies the values pair by pair along both parameter lists.
  void CopyValuesFrom(const CDevObj& other);
  // A new object of this object's class, offline (no sink, no link, so it sends nothing
  // and reports to nobody), holding this object's values: what a write would make of
  // them can be tried on it first. nullptr when the class cannot be made or the new
  // object's parameters are not this one's, id for id.
  std::unique_ptr<CDevObj> CreateOfflineCopy() const;

  // ---- Process variables and model services (overridden by the device models) ---------
  // The number of process variables, and of those the flags mark; the root answers 0.
  virtual short GetPvCount();
  virtual short GetFlaggedPvCount();
  // Kind codes of PV1-PV4 (0 none, 1 DP, 2 AP, 3 GP, 4 temperature, 5 flow, 6 density)
  // and the four PV flags; the root writes nothing. A model may throw CParmException.
  virtual void GetPvKinds(uint16_t kinds[4]);
  virtual void GetPvFlags(uint32_t flags[4]);
  // 51 when CheckSameDevice finds a parameter missing or unreadable, else 0.
  virtual int IsComparable(CDevObj& other);
  // CopyValuesFrom, then this object.
  virtual CDevObj* CopyFrom(const CDevObj& other);
  virtual CDevObj* CopyFromDevice(const CDevObj& other);
  // A value a download sends that sets the transmitter's hardware or the loop it answers on
  // rather than its configuration (the sensor it measures with, the communication mode and
  // message length, a magnetic flow meter's detector tube), with the values its request
  // carries: a request goes out only when each of them can be read, so the value is sent
  // only then.
  struct HardwareValue {
    uint16_t id;
    std::vector<uint16_t> request;
    // The string that names the value in the question where another hardware value of the
    // model has the same display name (0: the display name).
    unsigned nameString = 0;
    // The text of the value the device holds but does not show (it keeps it under other
    // hardware, as a magnetic flow meter keeps its dummies under every sensor), which the
    // download would overwrite; false when there is none. Null: a value not shown is not
    // held.
    bool (*heldText)(CParameter& there, std::string& text) = nullptr;
  };
  // The hardware values this model's download sends; the root: none.
  virtual std::vector<HardwareValue> GetHardwareValues() const;
  // Parameters a text export carries although they are not listed (prints and compares
  // leave them out): those without which the file could not say what its other values
  // mean. The root: none.
  virtual std::vector<uint16_t> GetExportedUnlisted() const;
  // Where a download of this object's values would set the connected device (`device`, as
  // uploaded) to other hardware than it reports: one line for each hardware value the
  // download sends (the document knows it and its whole request can be read) and the device
  // reports another value of (IsSameSetting), "<name>: <value> in the document, <value> in
  // the transmitter" (texts with their units). A value the device does not report is not
  // listed: nothing says it differs. Empty when there is none.
  std::string DescribeHardwareChanges(CDevObj& device) const;
  // Why CheckSameDevice refused the connected device (`device`, as uploaded) with 54 or 55,
  // and the way on: the differing value's line as DescribeHardwareChanges writes it, a blank
  // line, then what the technician can do. Empty for any other answer.
  std::string DescribeDeviceMismatch(CDevObj& device);

  // ---- A download into a transmitter nobody uploaded --------------------------------------
  // Whether this object's range values are kept against values of the transmitter that its
  // download does not write, so that a download into a transmitter this object holds no
  // upload of must read them first (CheckSameDeviceAsRead): the pressure transmitters' upper
  // range limit and sensor type, the temperature and multivariable transmitters' kept limits
  // (those CheckSameDevice compares). The range values travel as fractions of the limit: a
  // document ranged 0 to 100 of 400 would land at 0 to 37.5 in a transmitter of 150.
  bool KeepsRangeAgainstTransmitter();
  // After the link's read of the connected transmitter's identification and range limits
  // (sequence mode device_kinds::kSequenceModeLimits): CheckSameDevice's answer for this
  // object against the transmitter read, with the differing id. The transmitter is a device
  // object of this one's class holding this one's values, but for the values the check
  // compares, which it takes from the read as an upload's object would (so a limit of the
  // transmitter shows in this object's units). It stays, for the message, until the next
  // check (TransmitterRead); none where this object's class cannot be made (answer 0).
  int CheckSameDeviceAsRead(uint16_t& differing);
  CDevObj* TransmitterRead() const { return m_transmitterRead.get(); }

  // ---- What the transmitter held before a download ---------------------------------------
  // Before a download takes a document's values into this object, made for the connected
  // transmitter after its upload and polled (its values are the transmitter's): keeps an
  // offline copy of them (CreateOfflineCopy), against which the download's messages tell
  // which values it leaves the transmitter holding otherwise than the document
  // (NamesLeftOut). A value still waiting for the one it follows (the program's units for
  // the tag) takes its value from the upload first. Copying values into this object leaves
  // the copy as it is.
  void KeepUploadedValues();

  // The parameters' records in list order. Loading follows the older-file rules of the
  // document being read (device_document::LoadingFormat). Any exception deletes every
  // parameter and pending record and passes on: such an object is only destroyed.
  void Serialize(CArchive& archive) override;

  // The quiet time of the poll gate, in milliseconds, for a box in modemMode with the
  // link's quiet-asked and extra flags; 0 when the gate does not apply.
  static uint32_t QuietLimit(short modemMode, bool quietAsked, bool extra2000, bool extra10000);

  // --- What this object holds of its own transmitter's database image ------------------
  // A value the program keeps "as the device holds it" (one it cannot read from this
  // object's parameters, sent back unchanged in a request that carries it beside others) is
  // taken from here and from nowhere else. It holds the image of the upload that preceded
  // the object's making when the object was made for that transmitter (attached to its link
  // with keep while the link's image was loaded), refreshed by the re-reads the object's own
  // commands start, and what the object's own reads add (a download reads before its first
  // write what it must send as the meter holds it). It never holds another transmitter's
  // bytes: an object made for a document written into whatever transmitter is connected
  // drops it (ForgetHeldImage), and copying values between objects leaves it as it is.
  const DatabaseImage& HeldImage() const { return m_heldImage; }
  DatabaseImage& HeldImage() { return m_heldImage; }
  void ForgetHeldImage() { m_heldImage.Clear(); }
  // After a re-read of part of the image for this object (a command of its own asked the
  // link's sequence for it): the bytes the link's image now holds replace the held ones.
  void RenewHeldImage();
  // The bits `mask` of byte n of the held image; false when the object holds no such byte.
  bool HeldBits(unsigned n, uint8_t mask, uint8_t& out) const;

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
  // parameters). Answers the link's answer, or 1 without a link. With keep the object is
  // made for the transmitter the link's loaded image was read from, and takes that image as
  // its held image; without, the link's image is no longer loaded and the object holds none.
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
  DatabaseImage m_heldImage;
  std::unique_ptr<CDevObj> m_transmitterRead;
  std::unique_ptr<CDevObj> m_uploadedValues;
  // Lives as long as this object: CDevObjHandle holds it weakly.
  std::shared_ptr<const char> m_lifetime = std::make_shared<const char>('\0');
  friend class CDevObjHandle;

  // The values of this object no request of `write` carries that NamesLeftOut names, by
  // reason (LeftOutNames), leaving out those in `named`.
  struct Uncarried {
    std::vector<uint16_t> differing;
    std::vector<uint16_t> program;
  };
  Uncarried FindUncarried(const CLeftOutValues& write, const std::vector<uint16_t>& named) const;
  // The values the write sent that the transmitter, with its own values where the write did
  // not send this object's (`kept`, and every value no request carries), does not use:
  // available here, not available in a copy of this object holding the transmitter's values
  // there. Leaves out those in `named`; none without KeepUploadedValues' copy.
  std::vector<uint16_t> FindSentUnused(const CLeftOutValues& write, const std::vector<uint16_t>& kept,
                                       const std::vector<uint16_t>& named) const;

  // What the link and this object's running operations showed at a poll.
  struct Activity {
    uint32_t traffic = 0;
    short transaction = 0;
    uint32_t received = 0;
    short sequenceStep = 0;
    std::vector<std::pair<const CParameter*, uint16_t>> steps;  // the running operations
    bool operator==(const Activity&) const = default;
  };
  Activity m_activity;
  // Since when m_activity has not changed while operations ran; 0 while none runs.
  uint32_t m_quietSince = 0;
  // The no-answer bound (Poll).
  void EndUnansweredOperations();

  DeviceResult FlushCompleted(int16_t kind, bool& guard);
  // The link whose flags the poll gate reads.
  CCommObj* GateLink() const;
  // 2200 while the gate holds, else 0.
  DeviceResult CheckGate();
  // The poll's work once the gate let it pass: flushes, then the parameters' steps.
  DeviceResult PollPastGate();
  // Four polls and one service of the link.
  void PollRound();
};

// Names one device object for as long as it lives. A device object made after another's end
// may take the address the other had, so an address kept from before says nothing of which
// object is at it now; a handle never names another object, and tells whether its own lives.
class CDevObjHandle {
 public:
  CDevObjHandle() = default;
  explicit CDevObjHandle(const CDevObj* device)
      : m_device(device), m_lifetime(device != nullptr ? device->m_lifetime : nullptr) {}
  // Whether the object named still lives (false for a handle of none).
  bool Alive() const { return !m_lifetime.expired(); }
  // Whether `device` is the object named, and that object still lives.
  bool Names(const CDevObj* device) const { return device != nullptr && device == m_device && Alive(); }

 private:
  const CDevObj* m_device = nullptr;
  std::weak_ptr<const char> m_lifetime;
};

// The display names of one device object's parameters, for a caller that looks up many
// names one after another (the import looks up every name of a file, and a file names
// most of the device's hundreds of parameters). Walking the list and building every
// parameter's name for each lookup is what such a caller would otherwise pay.
//
// A lookup answers exactly what a walk over the list at that moment would: a name that the
// parameter was built with is indexed once, and the few names that follow values of the
// device (NameFollowsValues: a PV's name after the Sensor Type) are built again at every
// lookup, so that a value written just before is seen at once. The index is for the
// object's parameters as they are when it is made: an object whose list or language
// changes needs a new index (the import makes one per file).
class CParameterNameIndex {
 public:
  explicit CParameterNameIndex(const CDevObj& device);

  // The ids of the parameters whose display name equals name now, in list order (empty
  // when there is none).
  void Find(const std::string& name, std::vector<uint16_t>& ids) const;

 private:
  // A parameter by its place in the list and its id.
  struct Entry {
    size_t position;
    uint16_t id;
  };
  std::unordered_map<std::string, std::vector<Entry>> m_fixed;
  std::vector<std::pair<Entry, CParameter*>> m_live;
};
