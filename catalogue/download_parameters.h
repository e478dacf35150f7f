#pragma once
// Download: the command that sends a whole configuration to the connected transmitter in
// one multi-frame write (range, damping and tag; the scratch pad in four parts; the mode
// byte; a store to non-volatile memory; a final status request), then waits until the
// interface box follows the downloaded communication mode. The final reply also tells the
// device object's poll how long to keep quiet afterwards.
//
// A request left out for a value the document holds none for is recorded with the values it
// carries, and so is a request the transmitter's settings, read during the download, leave
// out or refuse, and a request a model's rules give up when the transmitter did not answer it
// (CLeftOutValues): the download succeeds without them, and its messages and its journal
// entry name them, each with its reason. Each request that goes out is recorded with the
// values it carries, and each answer taken: a download that ends before its end (a failure,
// no answer, Cancel) names what the transmitter took, what it was sent without answering, and
// what it was not sent.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/any_argument_command.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "core/stopping_value.h"

class CParmDownload : public CAnyArgumentCommand, public CLeftOutValues {
 public:
  CParmDownload();

  // A download starts afresh: nothing of it left out, nothing sent.
  DeviceResult Commit() override;
  DeviceResult SetValueText(const std::string& value, uint16_t mode) override;
  const LeftOutRecord& LeftOut() const override { return m_leftOut; }
  // Range, damping, conformity, tag, scratch pad and the mode byte's four values.
  std::vector<uint16_t> CarriedValues() const override;
  // Those of CarriedValues the device object holds: available in its configuration, and
  // readable as a request sends them.
  std::vector<uint16_t> PlannedValues() const override;

  // 42 through a box in a Tessel mode, else 70.
  unsigned GetExpectedSeconds() override;
  // Step 0 commit, step 17 WaitReady, odd steps send, even steps receive.
  DeviceResult WriteTick() override;
  // Builds and sends the step's request; a request whose values are missing is skipped.
  DeviceResult WriteSend() override;

  // Range values, damping byte and tag (ids 1, 9, 13, 17, 0).
  DeviceResult BuildWriteRequest1() override;
  // Scratch Pad parts 0 to 3 (id 34).
  DeviceResult BuildWriteRequest2() override;
  DeviceResult BuildWriteRequest3() override;
  DeviceResult BuildWriteRequest4() override;
  DeviceResult BuildWriteRequest5() override;
  // The mode byte (ids 23, 25, 50, 101).
  DeviceResult BuildWriteRequest6() override;
  // Write to non-volatile memory.
  DeviceResult BuildWriteRequest7() override;
  // The final status request.
  DeviceResult BuildWriteRequest8() override;
  // 2 when the device is still storing or busy behind the box, which ends the download.
  DeviceResult ParseWriteReply7() override;
  // Sets the post-download wait flags, then brings the box's mode in line (0), or 107.
  DeviceResult ParseWriteReply8() override;

  static constexpr uint16_t kNameString = 57032;
  static constexpr uint16_t kWriteSteps = 17;

 protected:
  // tesselSeconds through a box in a Tessel mode, else analogSeconds.
  unsigned SecondsByBox(unsigned tesselSeconds, unsigned analogSeconds) const;
  DeviceResult BuildScratchPadRequest(int part);
  // The link's box mode after a download of the given communication mode.
  void MatchBoxMode();

  // A builder's answer (`answer`, one that leaves its request out) for a request that
  // carries the values `carried` and needs besides them `needed` (a choice that selects its
  // frame), one of which cannot be sent: notes the values the document holds none for among
  // them, with the carried ones, for the send step that leaves the request out
  // (NoteLeftOut). A request whose unsendable values are all not available (no part of the
  // document in its configuration) notes nothing.
  DeviceResult LeaveOut(DeviceResult answer, const std::vector<uint16_t>& carried,
                        const std::vector<uint16_t>& needed = {});
  // A builder's answer (`answer`, one that leaves its request out) for a request that the
  // transmitter's settings, read during the download, do not use: the values it carries that
  // the document holds are noted for the send step that leaves the request out (NoteLeftOut).
  DeviceResult LeaveUnused(DeviceResult answer, const std::vector<uint16_t>& carried);
  // A builder's note that the request it built carries the values `carried`: once it is sent
  // they are no value the download went on without (NoteSent), and once its answer is taken
  // the transmitter holds them (NoteAnswered). A value sent in parts (a scratch pad) is held
  // only once the answer to its last part is taken: the other parts are not `last`.
  void Carrying(const std::vector<uint16_t>& carried, bool last = true) {
    m_leaving.sending = carried;
    m_leaving.lastPart = last;
  }
  // The store into non-volatile memory, as the value its request carries.
  void CarryingStore() { Carrying({parm_id::kWriteNonVolatile}); }
  // The answer to the request sent last was taken as done: the transmitter holds what it
  // carried (a receive step whose reply check passed).
  void NoteAnswered();
  // A receive step (even, past the commit) whose answer passed its check notes the answer.
  DeviceResult BuildWriteStep() override;
  // The send step, before it builds a request: nothing noted.
  void ForgetLeaving() { m_leaving = {}; }
  // The send step leaves the request just built out: what its builder noted (LeaveOut,
  // LeaveUnused) joins the download's record.
  void NoteLeftOut();
  // The send step sent the request just built: the values its builder noted (Carrying) went
  // out with it.
  void NoteSent();
  // The transmitter's settings, read during the download, do not use the values `carried`:
  // the download's branches pass over their request. Those the document holds, and no request
  // sent, join the download's record.
  void NoteNotUsed(const std::vector<uint16_t>& carried);
  // The transmitter refused the request that carried the values `carried` as one whose
  // settings do not use them, and the download goes on: those the document holds join the
  // download's record.
  void NoteRefused(const std::vector<uint16_t>& carried);
  // A download starts: nothing left out, nothing sent, nothing answered.
  void ForgetRecord();
  // Whether the device object holds no value for parameter id that a request could send
  // (it has the parameter, and its value cannot be read raw).
  bool HoldsNoValue(uint16_t id) const;
  // The transmitter did not answer a request that carried the values `carried`, and the
  // download goes on without it: they join the download's record as values the transmitter
  // may not hold.
  void NoteUnanswered(const std::vector<uint16_t>& carried);
  // The same for the store into non-volatile memory.
  void NoteStoreUnanswered() { m_leftOut.storeUnanswered = true; }

 private:
  struct Leaving {
    std::vector<uint16_t> notHeld;
    std::vector<uint16_t> carried;
    std::vector<uint16_t> notUsed;
    std::vector<uint16_t> sending;
    bool lastPart = true;
  };
  // Whether the value of parameter id is one the document holds: available in its
  // configuration, and readable as a request would send it.
  bool DocumentHolds(uint16_t id) const;

  // What the builder of the request being sent noted.
  Leaving m_leaving;
  // The download's record of what it went on without, and of what its requests did.
  LeftOutRecord m_leftOut;
  // Whether the request awaiting its answer carries the last part of its values.
  bool m_awaitingLastPart = true;
};
