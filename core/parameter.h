#pragma once
// CParameter: the root of every transmitter parameter class. It keeps the value in four
// typed forms (text, number, choice, flags) with pending copies for writes, the status,
// the read and write states, and gives a default body to every operation a concrete
// class may override.

#include <cstdint>
#include <string>
#include <vector>

#include "core/parameter_types.h"
#include "framework/archive/runtime_class.h"

class CCommObj;
class CDevObj;

// Declares BuildWriteRequestN and ParseWriteReplyN, one pair for each request of a write.
#define KIV_PARM_WRITE_PAIR(n)               \
  virtual DeviceResult BuildWriteRequest##n(); \
  virtual DeviceResult ParseWriteReply##n();

class CParameter : public CObject {
  // Every parameter class shares this runtime class ("CParameter", schema 1); derived
  // classes do not declare their own.
  KIV_DECLARE_SERIAL(CParameter)

 public:
  CParameter();
  virtual ~CParameter();
  CParameter(const CParameter&) = delete;
  CParameter& operator=(const CParameter&) = delete;

  // The parameter's document record: value text, number (single precision), choice,
  // the 73 flag bytes, status. After loading, kinds PARM_STATUS, PARM_COUNT and
  // PARM_COMMAND are unavailable; the change is reported for every kind. A damaged record
  // throws CArchiveException and leaves the parameter as it was.
  void Serialize(CArchive& archive) override;

  // ---- Choice texts and flag names -------------------------------------------------
  // Text of a listed choice value: string (base + value). 0, or 227 when the value is not
  // listed, no value is listed or base is 0 (out unchanged).
  virtual DeviceResult ChoiceToText(std::string& out, uint16_t base, int16_t value);
  // Names of the set flags; the single name "?????" when the unknown marker is set.
  virtual DeviceResult FlagsToNames(std::vector<std::string>& out, const ParmFlags& flags);
  // Choice value whose text equals text exactly. 0, or 227.
  virtual DeviceResult TextToChoice(int16_t& out, uint16_t base, const std::string& text);
  // Flags from names; names not listed are skipped. Answers 0.
  virtual DeviceResult NamesToFlags(const std::vector<std::string>& names, ParmFlags& flags);

  // Copies value text, number, choice and flags, and the status unless the other is a
  // command.
  virtual void CopyValue(const CParameter& other);
  virtual bool CheckText(std::string& text);
  virtual DeviceResult DeriveValue(uint16_t a, uint16_t b, uint16_t c);

  // ---- Get family: mode 0/1 from the object, mode 2 asynchronous read (answers 3). -----
  // Codes: 101 unavailable, 118 unread, 232 not readable, 119 unknown, 230 offline,
  // 102 previous operation not complete, 229 unsupported mode.
  virtual DeviceResult GetFlagNames(std::vector<std::string>& out, uint16_t mode);
  virtual DeviceResult GetFlags(ParmFlags& out, uint16_t mode);
  virtual DeviceResult GetChoice(int16_t& out, uint16_t mode);
  virtual DeviceResult GetNumber(double& out, uint16_t mode);
  // An unavailable parameter gives "" and an unread or unknown one "?????", answering 0.
  virtual DeviceResult GetValueText(std::string& out, uint16_t mode);

  // ---- Set family: mode 0 writes to the device (answers 3), mode 1 commits at once. ----
  // The journal text is recorded before any check. Codes: 101, 102, 232, 229, 103 refused,
  // 230 (a command offline).
  virtual DeviceResult SetCommand(int32_t value, uint16_t mode);
  virtual DeviceResult SetChoice(int16_t value, uint16_t mode);
  virtual DeviceResult SetNumber(double value, uint16_t mode);
  virtual DeviceResult SetValueText(const std::string& value, uint16_t mode);

  // ---- Extended gets: mode 1 current, mode 3 raw (pending while writing), mode 4 re-read.
  virtual DeviceResult GetFlagsEx(ParmFlags& out, uint16_t mode);
  virtual DeviceResult GetChoiceEx(int16_t& out, uint16_t mode);
  virtual DeviceResult GetNumberEx(double& out, uint16_t mode);
  virtual DeviceResult GetValueTextEx(std::string& out, uint16_t mode);

  // ---- Extended sets: mode 1 set validated, mode 2 write to the device, mode 3 set raw.
  virtual DeviceResult SetCommandEx(int32_t value, uint16_t mode);
  virtual DeviceResult SetFlagsEx(const ParmFlags& value, uint16_t mode);
  virtual DeviceResult SetChoiceEx(int16_t value, uint16_t mode);
  virtual DeviceResult SetNumberEx(double value, uint16_t mode);
  virtual DeviceResult SetValueTextEx(const std::string& value, uint16_t mode);

  // ---- Status and operation states --------------------------------------------------
  // The status plus PARM_CHANGED while the changed flag is set; nonzero clear resets it.
  virtual uint16_t GetStatus(int clear);
  virtual uint16_t GetStatusRaw();
  // With reset, a state of 0 or of 100 and above is set back to 1 after it is answered.
  virtual ParmOpState GetReadState(int reset);
  virtual ParmOpState GetWriteState(int reset);
  // Ends a running write from outside the step machine: a code fails it, 0 commits.
  virtual void FinishWrite(DeviceResult code);
  // Ends the running read and write as having got no answer (CDevObj's no-answer bound):
  // each becomes kNoResponse, a write reported as a change. Classes whose operation keeps
  // state of its own end it as their own failures do.
  virtual void EndUnanswered();
  // The step of the running read or write: it moves with every request sent and every
  // reply taken.
  uint16_t StepNumber() const { return m_step; }
  // True while the running operation waits as long as its own rules ask, with nothing due
  // from the transmitter meanwhile (the root: the wait for the interface box to follow a
  // new communication mode, WaitReady): the no-answer bound leaves it, and what waits for
  // the link behind it, alone.
  virtual bool WaitsDeliberately();
  virtual bool GetProgress(unsigned& expectedSeconds, unsigned& elapsedSeconds);
  virtual uint16_t GetAccess();
  // The access the parameter has while it is available (GetAccess answers none while it is
  // not): whether it can be written at all, in use or not.
  uint16_t GetAccessInUse() const { return m_access; }
  virtual uint16_t GetKind();
  virtual uint16_t GetId();
  // Units text from the units parameter's value text, cut before "[". 0, or 234.
  virtual DeviceResult GetUnitsText(std::string& out);
  virtual DeviceResult GetMaxTextLength(uint16_t& length);
  virtual int GetDataLength();
  virtual std::string GetName();
  // True for a class whose GetName answers from other values of its device (a PV's name
  // after the sensor type): its name may change with any write. False (the root's answer)
  // when the name is the one the parameter was built with; a class that overrides GetName
  // so that the name follows values overrides this too, or a name lookup that keeps names
  // (CParameterNameIndex) would miss its new name.
  virtual bool NameFollowsValues();
  // Appends the text of every listed choice value; answers the count.
  virtual int GetChoiceTexts(std::vector<std::string>& out);
  // Replaces out with the class's valid choice values (at most 74); answers the count.
  virtual int GetChoiceValues(std::vector<int16_t>& out);
  virtual int GetLimits(std::vector<double>& out);
  // A value text the parameter takes, for a caller that tries on an offline copy of the
  // device what setting the parameter does to other values (an import naming the value
  // whose lack leaves a range's limits unknown). The root: its first choice text, or for a
  // number with known limits the middle of them; false when it has neither (a free text).
  virtual bool GetTrialText(std::string& out);

  // ---- Step machine ------------------------------------------------------------------
  virtual DeviceResult Step();

  // ---- Decode hooks (reply or database-image bytes to the value); root: 229 ----------
  virtual DeviceResult DecodeChoiceFromCode(const uint8_t* source, int16_t& out);
  virtual DeviceResult DecodeFlagBits(const uint8_t* source, ParmFlags& out);
  virtual DeviceResult DecodeFlagBytesPart(int part, const uint8_t* source, ParmFlags& out);
  virtual DeviceResult DecodeFlagBytes(const uint8_t* source, ParmFlags& out);
  virtual DeviceResult DecodeFloatWord(const uint8_t* source, double& out);
  virtual DeviceResult DecodeText8(int part, const uint8_t* source, std::string& out);
  virtual DeviceResult DecodeVersionText(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                                         std::string& out);
  virtual DeviceResult DecodeRevisionText(uint8_t byte, std::string& out);
  virtual DeviceResult DecodeChoiceWord(uint8_t first, uint8_t second, int16_t& out);
  virtual DeviceResult DecodeChoice(uint8_t byte, int16_t& out);
  virtual DeviceResult DecodeCodedNumber(uint8_t code, double& out);
  virtual DeviceResult DecodeNumber(const uint8_t* source, double& out);
  virtual DeviceResult DecodeText(const uint8_t* source, std::string& out);

  // ---- Encode hooks (value to request bytes); root: 229 -------------------------------
  virtual DeviceResult EncodePackedWord(uint16_t value, uint8_t* destination);
  virtual DeviceResult EncodeWord(uint16_t value, uint8_t* destination);
  virtual DeviceResult EncodeCount(int32_t value, uint8_t* destination);
  virtual DeviceResult EncodeChoice(int16_t value, uint8_t* destination);
  virtual DeviceResult EncodeTextPart(int part, std::string text, uint8_t* destination);
  virtual DeviceResult EncodeCodedNumber(double value, uint8_t* destination);
  virtual DeviceResult EncodeNumber(double value, uint8_t* destination);
  virtual DeviceResult EncodeText(std::string text, uint8_t* destination);

  virtual DeviceResult DecodeUnitsCode(uint8_t code, int16_t& choice);
  // Display units to internal units; root: 229.
  virtual DeviceResult ToInternal(double display, double& internal);
  virtual DeviceResult EncodeUnitsCode(int16_t choice, uint8_t& code);
  // Internal units to display units; root: 229.
  virtual DeviceResult ToDisplay(double internal, double& display);

  virtual DeviceResult NotifyAndRecalc();
  virtual DeviceResult CheckReplyStatus();
  virtual DeviceResult SetPeriod(uint16_t milliseconds);
  virtual DeviceResult ClearPeriod();
  virtual uint16_t GetPeriod();
  virtual uint16_t GetUploadPhase();
  virtual int ClassifyValue(int16_t choice);

  // ---- State and lifecycle ------------------------------------------------------------
  virtual DeviceResult MakeAvailable();
  virtual DeviceResult MakeUnavailable();
  virtual DeviceResult ResetValue();
  virtual DeviceResult MarkUnread();
  virtual double FromBaseUnits(double x);
  virtual double ToBaseUnits(double x);

  // ---- Change-journal text ------------------------------------------------------------
  virtual void RecordCommandText(int32_t value);
  virtual void RecordChoiceText(int16_t value);
  virtual void RecordNumberText(double value);
  virtual void RecordValueText(const std::string& text);
  virtual void GetRecordedText(std::string& out);

  virtual DeviceResult PushToLink();
  // Who holds the value: the transmitter (its database image and its requests); the program
  // for the transmitter, in the link's value cache under its tag (PushToLink), so that no
  // download request carries it and the program shows it for that tag only while it runs;
  // or the document alone (a unit the document shows some of its values in, which neither
  // the transmitter nor the program keeps). Root: the transmitter.
  enum class ValueHolder : uint8_t { kTransmitter, kProgram, kDocument };
  virtual ValueHolder HeldBy() const { return ValueHolder::kTransmitter; }
  // A value the program keeps for the transmitter: takes the value an upload gives it for a
  // transmitter whose tag the program keeps nothing for (another tag, or once the program
  // was closed). Root: nothing.
  virtual void TakeProgramDefault() {}
  virtual DeviceResult SetAuxText(const std::string& text);
  virtual DeviceResult GetAuxText(std::string& out);
  virtual double GetOffset(uint16_t word);
  virtual double GetScale(uint16_t word);

  // ---- Number texts ---------------------------------------------------------------------
  // "%.5g", ".0" added to a plain integer, exponent without "+" and leading zeros, and the
  // language's decimal separator. Answers out.
  virtual std::string& FormatNumber(double x, std::string& out) const;
  // Decimal text in either separator to a number; "D" reads like "E"; no number gives 0.
  virtual double ParseNumber(const std::string& text) const;
  // 1 to 20 characters of a number that fits a single-precision value.
  virtual bool IsValidNumberText(const std::string& text) const;

  // ---- Request/reply steps ----------------------------------------------------------
  // The last step of a write that gives the transmitter a new communication mode: waits while
  // the interface box reports another mode (asked when the wait starts and every second while
  // it does), then a second more, and ends the write with success. A box that has not
  // followed after kStateWaitLimitMs is waited for no longer: the transmitter took the whole
  // write all the same, so the write still ends with success, and BoxDidNotFollow says that
  // the box may not talk with it until it is in the new mode.
  virtual DeviceResult WaitReady();
  // The device asked for the request just answered again (a store into non-volatile memory
  // it has not finished): true while the write may send it again, false once the device has
  // asked for it for longer than kStateWaitLimitMs since it first asked in this write. A
  // request the device asks for without end would otherwise be sent without end, each answer
  // keeping the write from the no-answer bound.
  bool MayAskAgain();
  virtual DeviceResult ReadSend();
  virtual DeviceResult ReadReceive();
  virtual DeviceResult WriteSend();
  virtual DeviceResult WriteReceive();
  virtual DeviceResult BuildWriteStep();
  virtual DeviceResult BuildReadStep();
  virtual unsigned GetExpectedSeconds();
  virtual DeviceResult AbortRead();
  // Makes the pending value current; root: answers 0 and does nothing.
  virtual DeviceResult Commit();

  virtual DeviceResult BuildReadRequest1();
  virtual DeviceResult BuildReadRequest2();
  virtual DeviceResult BuildReadRequest3();
  virtual DeviceResult ParseReadReply1();
  virtual DeviceResult ParseReadReply2();
  virtual DeviceResult ParseReadReply3();

  KIV_PARM_WRITE_PAIR(1) KIV_PARM_WRITE_PAIR(2) KIV_PARM_WRITE_PAIR(3) KIV_PARM_WRITE_PAIR(4)
  KIV_PARM_WRITE_PAIR(5) KIV_PARM_WRITE_PAIR(6) KIV_PARM_WRITE_PAIR(7) KIV_PARM_WRITE_PAIR(8)
  KIV_PARM_WRITE_PAIR(9) KIV_PARM_WRITE_PAIR(10) KIV_PARM_WRITE_PAIR(11) KIV_PARM_WRITE_PAIR(12)
  KIV_PARM_WRITE_PAIR(13) KIV_PARM_WRITE_PAIR(14) KIV_PARM_WRITE_PAIR(15) KIV_PARM_WRITE_PAIR(16)
  KIV_PARM_WRITE_PAIR(17) KIV_PARM_WRITE_PAIR(18) KIV_PARM_WRITE_PAIR(19) KIV_PARM_WRITE_PAIR(20)
  KIV_PARM_WRITE_PAIR(21) KIV_PARM_WRITE_PAIR(22) KIV_PARM_WRITE_PAIR(23) KIV_PARM_WRITE_PAIR(24)
  KIV_PARM_WRITE_PAIR(25) KIV_PARM_WRITE_PAIR(26) KIV_PARM_WRITE_PAIR(27) KIV_PARM_WRITE_PAIR(28)
  KIV_PARM_WRITE_PAIR(29) KIV_PARM_WRITE_PAIR(30) KIV_PARM_WRITE_PAIR(31) KIV_PARM_WRITE_PAIR(32)
  KIV_PARM_WRITE_PAIR(33) KIV_PARM_WRITE_PAIR(34) KIV_PARM_WRITE_PAIR(35) KIV_PARM_WRITE_PAIR(36)
  KIV_PARM_WRITE_PAIR(37) KIV_PARM_WRITE_PAIR(38) KIV_PARM_WRITE_PAIR(39) KIV_PARM_WRITE_PAIR(40)
  KIV_PARM_WRITE_PAIR(41) KIV_PARM_WRITE_PAIR(42) KIV_PARM_WRITE_PAIR(43) KIV_PARM_WRITE_PAIR(44)
  KIV_PARM_WRITE_PAIR(45) KIV_PARM_WRITE_PAIR(46) KIV_PARM_WRITE_PAIR(47) KIV_PARM_WRITE_PAIR(48)
  KIV_PARM_WRITE_PAIR(49) KIV_PARM_WRITE_PAIR(50) KIV_PARM_WRITE_PAIR(51) KIV_PARM_WRITE_PAIR(52)
  KIV_PARM_WRITE_PAIR(53) KIV_PARM_WRITE_PAIR(54) KIV_PARM_WRITE_PAIR(55) KIV_PARM_WRITE_PAIR(56)
  KIV_PARM_WRITE_PAIR(57) KIV_PARM_WRITE_PAIR(58) KIV_PARM_WRITE_PAIR(59) KIV_PARM_WRITE_PAIR(60)
  KIV_PARM_WRITE_PAIR(61) KIV_PARM_WRITE_PAIR(62) KIV_PARM_WRITE_PAIR(63) KIV_PARM_WRITE_PAIR(64)
  KIV_PARM_WRITE_PAIR(65) KIV_PARM_WRITE_PAIR(66) KIV_PARM_WRITE_PAIR(67)

  // Sets the changed flag; classes add side effects (dependent parameters, link cache).
  virtual void NotifyChanged();
  // The value as text; root: "?????", 0.
  virtual DeviceResult FormatValueText(std::string& out);
  // Parses a text into the pending value; root: 0.
  virtual DeviceResult ParseValueText(const std::string& text);

  // Validity checks; the root refuses every value.
  virtual bool IsValidCommand(int32_t value);
  virtual bool IsValidFlags(const ParmFlags& flags);
  virtual bool IsValidChoice(int16_t value);
  virtual bool IsValidNumber(double& value);
  virtual bool IsValidText(std::string& text);

  virtual DeviceResult DecodeFromUpload();
  virtual DeviceResult Recalc();
  virtual DeviceResult ReadTick();
  virtual DeviceResult WriteTick();
  virtual void SetDeviceStatusBits(uint8_t statusByte);
  virtual void UpdateStatusIndicators(DeviceResult result, double number, int pvIndex);
  virtual void UpdateStatusIndicator1(uint8_t statusByte);

  // ---- Non-virtual members --------------------------------------------------------------
  bool GetCompareFlag() const { return m_compareFlag; }
  bool IsListed() const { return m_listedFlag; }
  bool IsWizardValue() const { return m_wizardValueFlag; }
  // Same value: texts, choices and flags equal, numbers within 2^-12 relative (a missing
  // number on either side counts as equal).
  bool IsEqual(const CParameter& other) const;
  // Whether the write under way, or the last one, sent a request to the device: a write
  // the program only keeps (a value that travels with another parameter's request) sends
  // none. Cleared when the device object starts a write.
  bool SentWriteRequest() const { return m_writeSent; }
  void ClearSentWriteRequest() { m_writeSent = false; }
  // Whether the last write ended its wait for the interface box (WaitReady) with the box
  // still in another mode than the transmitter's new communication mode. Cleared when a
  // write starts.
  bool BoxDidNotFollow() const { return m_boxNotFollowed; }

  // How long a write waits for a state the interface box or the device must bring about,
  // with the device answering all the while (the box taking a new communication mode,
  // WaitReady; a store into non-volatile memory the device has not finished, MayAskAgain),
  // before it gives up.
  static constexpr uint32_t kStateWaitLimitMs = 60000;

  // Number texts in the parameter's language.
  std::string NormalizeNumberText(const std::string& text) const;
  void ToDotDecimal(const std::string& text, std::string& out) const;
  void ToLocalDecimal(const std::string& text, std::string& out) const;
  static bool UsesDotDecimal(uint16_t languageCode);
  static void StripUnitsSuffix(std::string& text);

  // Device numbers. The three-byte device float travels in a 32-bit word: bits 8-15 hold
  // byte 0 (sign and excess-64 exponent), bits 16-23 byte 1, bits 24-31 byte 2.
  static uint32_t EncodeDeviceFloat(double x);
  static double DecodeDeviceFloat(uint32_t word);
  // Packed BCD of n digits (n/2 bytes), most significant pair first.
  static double DecodeBcd(const uint8_t* bytes, int digits);
  static bool EncodeBcd(double x, uint8_t* out, int digits);
  static int BcdByteToInt(uint8_t byte);
  static uint8_t IntToBcdByte(int value);
  static uint8_t EncodeSignedByte(int value);
  static char NibbleToHexChar(int value);
  static int HexCharToNibble(char c);
  static bool IsPrintableChar(char c);
  static bool IsHexText(const std::string& text);
  static bool IsIntegerText(const std::string& text);
  static bool IsUnsignedText(const std::string& text);
  static uint32_t TextToUnsigned(const std::string& text);
  static int32_t TextToLong(const std::string& text);
  static void UnsignedToText(uint32_t value, std::string& out);
  static void LongToText(int32_t value, std::string& out);
  static uint32_t ParseHex(const std::string& text);
  static void FormatHex(uint32_t value, std::string& out, int byteCount);
  // Sum of request bytes 0 to len - 2.
  int RequestChecksum(int len) const;

  // Takes the value an upload gives it from the image the link holds now, as at the first
  // poll of an object made after an upload, while the link is lent to it; its own link (none,
  // for the offline object a download's check fills this way) is back before it returns.
  void DecodeFromImageOf(CCommObj* link);

  // Read access for the device object and for tests.
  CDevObj* GetOwner() const { return m_owner; }
  CCommObj* GetLink() const { return m_link; }
  uint16_t GetLanguageCode() const { return m_languageCode; }

 protected:
  // Sets owner, link and language code (concrete constructors).
  void AttachTo(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  // The record of Serialize, for classes that replace what loading does with the status.
  // The number is a 4-byte float, or an 8-byte double for a class with m_doubleRecord.
  // LoadRecord reads every field before it changes any member and sets the status as
  // stored (see StoredStatus); it does not report the change.
  void StoreRecord(CArchive& archive) const;
  void LoadRecord(CArchive& archive);
  // The device object's parameter with this id, or nullptr (no owner, or no such id).
  CParameter* FindParameter(uint16_t id) const;
  // The pending number, for a write request that carries it: 0 with it in out, or 119 when
  // it holds no number (no text or number operation gave one since the parameter was built,
  // or the one given converted to none), so that the builder stops and nothing is sent.
  DeviceResult PendingNumberToSend(double& out) const;
  // The current millisecond tick.
  static uint32_t NowTick();
  // Replaces the flags of Gross Status (when it exists and answers) by "No Response from
  // Device" alone; the reply-status check does this for a reply that never came.
  void SetNoResponseFlag();
  // The interface box's check of its last response (echo, XOR, box status): 0 or a code.
  DeviceResult CheckBoxResponse();
  // The first half of a receive step: collects the reply to the request just sent into
  // m_reply. True when it is there to be parsed. Otherwise false, with `answer` set to what
  // the step returns: 1 while no reply has come; kDone when there is no link (`state` set
  // to kOffline) or when the link's receive failed (`state` set to its code, the link let
  // go).
  bool CollectReply(ParmOpState& state, DeviceResult& answer);
  // The end of a flag group's read: hands m_flags to the reader's target (their names or
  // the flags) and answers result; kNotListed when a set flag has no name, kNoSuchStep for
  // a target of any other kind.
  DeviceResult DeliverFlags(DeviceResult result);

  std::string m_auxText;
  std::string m_valueText;
  std::string m_pendingText;
  std::string* m_textTarget = nullptr;
  std::vector<std::string>* m_namesTarget = nullptr;
  double m_number = PARM_NO_VALUE;
  double m_pendingNumber = PARM_NO_VALUE;
  double* m_numberTarget = nullptr;
  int16_t m_choice = 0;
  int16_t m_pendingChoice = 0;
  int16_t* m_choiceTarget = nullptr;
  ParmFlags m_flags{};
  ParmFlags m_pendingFlags{};
  ParmFlags* m_flagsTarget = nullptr;
  int32_t m_commandArgument = 0;
  uint16_t m_unitsParameterId = 0;
  uint16_t m_status = PARM_UNKNOWN;
  ParmOpState m_writeState = PARM_OP_IDLE;
  ParmOpState m_readState = PARM_OP_IDLE;
  uint16_t m_access = 0;
  uint16_t m_kind = PARM_NUMERIC;
  uint16_t m_id = 0;
  std::string m_name;
  bool m_compareFlag = true;
  bool m_listedFlag = true;
  bool m_wizardValueFlag = false;
  uint16_t m_languageCode = 14;
  CDevObj* m_owner = nullptr;
  CCommObj* m_link = nullptr;
  uint16_t m_stepPhase = 0;
  ParmFrame m_request{};
  ParmFrame m_reply{};
  uint16_t m_choiceTextBase = 0;
  uint16_t m_unitsTextBase = 32656;
  uint16_t m_targetKind = PARM_TARGET_NONE;
  bool m_changed = true;
  uint16_t m_period = 0;
  uint16_t m_uploadPhase = 0;
  uint32_t m_waitTick = 0;
  std::string m_journalText;
  uint16_t m_step = 0;
  uint16_t m_readStepCount = 2;
  uint16_t m_writeStepCount = 2;
  uint32_t m_startTick = 0;
  bool m_doubleRecord = false;  // the document record keeps the number as an 8-byte double
  bool m_writeSent = false;     // SentWriteRequest
  uint16_t m_readyWaitStep = 0;  // the step WaitReady waits at, 0 when it does not
  bool m_readyWaitStarted = false;  // WaitReady has begun waiting in the running write
  uint32_t m_readyWaitStart = 0;    // since when, while it has
  uint32_t m_readyAskTick = 0;      // when it last asked the box for its mode
  bool m_boxNotFollowed = false;    // BoxDidNotFollow
  bool m_askedAgain = false;        // MayAskAgain: the device has asked again in the running write
  uint32_t m_askedAgainSince = 0;   // since when, while it has
  // A write starts: nothing of its waits (WaitReady, MayAskAgain) begun, the box followed.
  void ForgetWriteWaits();

 private:
  // Shared checks of the get families: 101, 118, 232 or 0.
  DeviceResult CheckReadable();
  // Starts an asynchronous read (mode 2) or a re-read (extended mode 4).
  DeviceResult StartRead(uint16_t targetKind);
  // Shared checks of the set family before validation: 101, 102, 232, 229 or 0.
  DeviceResult CheckWritable(uint16_t mode);
  // Ends a staged set: mode 1 commits (0), mode 0 starts the write (3).
  DeviceResult FinishSet(uint16_t mode);
  // Shared checks of the extended sets: 101, 102 or 0.
  DeviceResult CheckExtendedSet();
  // Starts a device write of a staged extended set: step 1, write state 3, answers 3.
  DeviceResult StartDeviceWrite();
  // Status valid and the change reported, after an extended set in mode 1 or 3.
  void SetValid();
};

#undef KIV_PARM_WRITE_PAIR
