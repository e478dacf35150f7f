#pragma once
// The interface box and the transmitter behind it, as the simulator plays them. The box
// reads frames [command][n][n data][XOR] (bytes that cannot start a frame are dropped, so
// the direct-interface probe that comes first on every open is ignored) and answers
// [echo][status][m][m data][XOR]. Box commands 3, 4, 5, 7, 8 and 10 are answered from the
// box's own state; command 1 carries a transmitter request (its bytes plus their XOR),
// answered from a table or a callback, or with "no response from the transmitter". In the
// digital modes the box also sends value messages unasked, and forwards a database stream
// one message at a time, as its loop delivers the items. Named faults make a test read
// like the technician's story: a box that is busy three times, then answers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/sim/sim_transport.h"

class InterfaceBox : public SimResponder {
 public:
  using Bytes = std::vector<uint8_t>;
  enum class Mode : uint8_t { Analog = 1, Tessel4 = 2, Tessel6 = 3 };
  static constexpr int kAlways = -1;

  static uint8_t Xor(const Bytes& bytes);
  // [command][n][data][XOR]: what the program sends.
  static Bytes MakeRequest(uint8_t command, const Bytes& data);
  // [command][status][m][data][XOR]: what the box answers.
  static Bytes MakeResponse(uint8_t command, uint8_t status, const Bytes& data);
  // [00][00][m][data][XOR]: a message the box sends unasked (m = 4 or 6).
  static Bytes MakeUnsolicited(const Bytes& data);

  InterfaceBox();

  // SimResponder.
  Bytes BytesArrived(const Bytes& bytes, SimOutput& line) override;

  // --- The box ---------------------------------------------------------------------------
  // The mode box command 5 reports (1, 2, 3); also the size of value messages (4 or 6).
  void SetMode(Mode mode);
  // The option byte (2 after power-up: the program then initialises the box again).
  void SetOption(uint8_t option);
  uint8_t Option() const;
  void SetVersion(uint8_t major, uint8_t minor);
  void SetStatusWord(uint16_t status);
  // Sends count value messages ([00][00][m][first][value...]) periodMs apart, the first
  // one now; the message size follows the mode.
  void SendValueMessages(SimOutput& line, int count, uint32_t periodMs, uint8_t first,
                         const Bytes& value);

  // --- The transmitter behind the box ----------------------------------------------------
  // The reply data (transmitter status, data, checksum) to one request (its bytes without
  // the XOR the program adds).
  void SetTransmitterReply(const Bytes& request, const Bytes& reply);
  // A callback asked for requests the table does not hold; nullopt: no answer.
  void SetTransmitter(std::function<std::optional<Bytes>(const Bytes&)> transmitter);
  // In the digital modes a database request is answered with an empty transmitter answer
  // followed by a stream of value messages: the callback gives those messages (already
  // framed) for a request, or nothing when the request is no stream request.
  void SetStream(std::function<Bytes(const Bytes&)> stream);
  // The device's own communication mode: once the device has answered the request that
  // ends a change of its mode (B1 0B), the box works in the mode this gives.
  void FollowDeviceMode(std::function<Mode()> deviceMode);

  // --- The database stream in the digital modes -------------------------------------------
  // Each stream message goes out the next gap of the pattern after the one before (the
  // pattern repeats), its bytes spread over the time the 9600-baud line takes for them. The
  // default pattern averages about one message per service tick of the program, some gaps
  // shorter and some longer, so that a read finds none, one or two messages; an empty
  // pattern sends the whole stream at once, behind the answer.
  void PaceStream(std::vector<uint32_t> gapsMs);
  // The default pattern.
  static std::vector<uint32_t> LoopGapsMs();
  // A value message goes out after every `every` stream messages (0: none). In the 4-byte
  // mode it is a 4-data-byte message; in the 6-byte mode every message the box sends
  // carries a database index and value behind the process value, and a value message
  // between stream messages carries those of the stream message before it.
  void ValuesBetweenStreamMessages(int every);
  // The message of this index is lost on the way in the next stream that has one.
  void LoseStreamMessage(uint8_t index);
  // The message of this index comes twice in a row in the next stream that has one.
  void RepeatStreamMessage(uint8_t index);

  // --- Named faults (each applies to the next `times` answers; kAlways: until cleared) ----
  void Silent(bool silent);                       // frames recorded, never answered
  // The first transmitter request (command-1 payload, XOR stripped) for which `taken`
  // answers true reaches the transmitter, which acts on it (a write changes its image), but
  // its answer never comes, and from then on the box is silent (Silent(true)): a simulator
  // stopped the moment the transmitter took the request. Silent(false) or ClearFaults ends
  // the silence; `taken` is asked on the simulator thread.
  void GoesSilentAfter(std::function<bool(const Bytes&)> taken);
  void WrongXor(int times = 1);                   // the answer's XOR byte is off
  void WrongEcho(int times = 1);                  // the answer echoes another command
  void BusyTimes(int times);                      // status 7
  // Any status (5 carries data0 as its one data byte; others no data).
  void StatusFault(uint8_t status, uint8_t data0 = 0, int times = 1);
  void UnknownCommandByte(int times = 1);         // the answer starts with command 9
  void LeadingGarbage(const Bytes& garbage, int times = 1);
  // count value messages go out just before the answer.
  void UnsolicitedBeforeReply(int count, int times = 1);
  // The answer never comes; count value messages come instead.
  void ValueMessagesInsteadOfAnswer(int count, int times = 1);
  // The answer's first `length` bytes come, the rest never does.
  void TruncatedReply(size_t length, int times = 1);
  // Answers to transmitter requests (command 1) go out delayMs after the request, as over a
  // real loop; 0: at once.
  void LateTransmitterReplies(uint32_t delayMs);
  // The next `times` answers of any kind go out delayMs late (a box, or a simulator, that
  // the machine keeps waiting).
  void LateAnswers(uint32_t delayMs, int times = 1);
  void ClearFaults();

  // --- What happened ---------------------------------------------------------------------
  std::vector<Bytes> Frames() const;                 // every frame with a correct XOR
  std::vector<Bytes> XorMismatches() const;          // frames whose XOR was wrong
  std::vector<Bytes> TransmitterRequests() const;    // command-1 payloads, XOR stripped
  std::vector<Bytes> TransmitterXorMismatches() const;
  std::vector<uint8_t> Commands() const;             // the command of every frame, in order
  size_t DroppedBytes() const;
  void ClearRecord();

 private:
  struct Fault {
    int times = 0;
    bool Take() {
      if (times == 0) return false;
      if (times > 0) --times;
      return true;
    }
  };
  Bytes Answer(const Bytes& frame);
  Bytes ValueMessage(uint8_t first, const Bytes& value) const;
  // The stream's messages as the box sends them: losses, repeats and value messages applied.
  std::vector<Bytes> StreamMessages(const Bytes& stream);
  // Puts the messages on the line one after another, each after the next gap.
  void SendPaced(const std::vector<Bytes>& messages, SimOutput& line);

  mutable std::mutex mutex_;
  Bytes pending_;
  Mode mode_ = Mode::Analog;
  uint8_t option_ = 2;
  uint8_t version_[2] = {0x01, 0x0A};
  uint16_t status_ = 0;
  std::map<Bytes, Bytes> transmitterReplies_;
  std::function<std::optional<Bytes>(const Bytes&)> transmitter_;
  std::function<Bytes(const Bytes&)> stream_;
  std::function<Mode()> deviceMode_;
  std::vector<uint32_t> streamGapsMs_;
  int valuesEvery_ = 0;
  std::optional<uint8_t> loseIndex_;
  std::optional<uint8_t> repeatIndex_;
  // The paced stream of the request just answered, sent once the answer is on its way.
  std::vector<Bytes> pacedStream_;
  // Counts the frames the box took in: a stream still being sent when the host sends
  // another frame is dropped (the box serves one request at a time).
  std::shared_ptr<std::atomic<uint64_t>> framesTaken_ = std::make_shared<std::atomic<uint64_t>>(0);

  bool silent_ = false;
  std::function<bool(const Bytes&)> silentAfter_;
  Fault wrongXor_, wrongEcho_, busy_, statusFault_, unknownCommand_, garbage_, unsolicited_,
      insteadOf_, truncated_, late_;
  uint8_t faultStatus_ = 0;
  uint8_t faultData0_ = 0;
  Bytes garbageBytes_;
  int unsolicitedCount_ = 0;
  int insteadCount_ = 0;
  size_t truncatedLength_ = 0;
  uint32_t transmitterDelayMs_ = 0;
  uint32_t lateMs_ = 0;

  std::vector<Bytes> frames_;
  std::vector<Bytes> mismatches_;
  std::vector<Bytes> transmitterRequests_;
  std::vector<Bytes> transmitterMismatches_;
  size_t dropped_ = 0;
};
