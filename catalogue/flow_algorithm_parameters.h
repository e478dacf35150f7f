#pragma once
// Flow algorithm and failsafe parameters of the multivariable transmitter (ids 103 to
// 109): Algorithm Type, Subtype, Compensation Mode and four failsafe switches. The device
// packs them into two bytes of configuration block 26, so they are written as a group: the
// lowest member being written sends the block with every member's pending or current
// choice, and its reply finishes the higher members. A change of algorithm re-reads the
// affected part of the database image; a change of subtype may lock the Kuser factor.
//
// Base classes: the multivariable model attaches owner, link and language code and sets
// the initial status.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"

// How a member's choice sits in the device bytes.
enum class FlowField : uint8_t { kAlgorithm, kSubtype, kCompensation, kFailsafeBit };

struct FlowMemberLayout {
  uint16_t id;
  uint16_t nameString;
  uint16_t textBase;
  int16_t firstValue;
  int16_t lastValue;
  int16_t unknown;
  int16_t pending;
  uint16_t writeSteps;
  unsigned imageByte;  // 256 or 258
  FlowField field;
  uint8_t bit;  // the failsafe bit
  bool required;  // a failed read of this member stops a block write (111)
};

class CParmFlowMember : public CParmChoiceGroup {
 public:
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Defers while a lower member that has sent nothing yet is writing (its block will carry
  // this one, and its reply finish it); else sends its own block.
  DeviceResult WriteSend() override;
  // A deferred member only waits. A reply that does not come ends the carried members too.
  DeviceResult WriteReceive() override;
  // The block write "00 05 02 B1 1A A B"; the higher members that have sent nothing ride in it.
  DeviceResult BuildWriteRequest1() override;
  // Commits the carrying member and finishes the members its block carried with the result.
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;
  // The carrier's reply: a deferred member stops waiting and commits or takes the failure.
  void FinishWrite(DeviceResult code) override;
  // True while this member is writing, has sent nothing, and rides in no other member's
  // block: it will send a block of its own, which carries the members waiting for it.
  bool SendsItsOwnBlock() const;
  // This member's bits of its image byte as the device object holds them of its own
  // transmitter (CDevObj::HeldImage), whatever choice they decode to; false when it holds no
  // such byte. A request that carries this member without a value for it sends these, so
  // that the transmitter keeps its setting, even one the program cannot name.
  bool HeldCode(uint8_t& code) const;

 protected:
  explicit CParmFlowMember(const FlowMemberLayout& desc);
  // The block's two bytes with this member's pending choice in its place.
  DeviceResult BuildBlock(uint8_t& a, uint8_t& b);
  // The choice of member (described by layout) that the device holds: the one an unavailable
  // member last had, else the one in the database image the device object holds of its own
  // transmitter (CDevObj::HeldImage); false when neither is known.
  bool DeviceHeldChoice(CParameter& member, const FlowMemberLayout& layout, int16_t& out) const;
  // Ends the higher members this member's block carried with `result`; with waitingToo also
  // those deferred behind it that no block carries yet.
  void FinishHigherMembers(DeviceResult result, bool waitingToo);
  // Sends nothing and waits to be finished (from step 1 on to step 6 for the Subtype, 4 for
  // the others).
  void Defer();
  bool IsDeferred() const { return m_deferred; }
  // Choice of another parameter of the owner in mode 1; false when missing or unreadable.
  bool ReadChoice(uint16_t id, int16_t& out) const;

  static constexpr uint16_t kNoCarrier = 0;

  const FlowMemberLayout& m_layout;
  // Sent nothing: waits for a lower member's reply to finish it.
  bool m_deferred = false;
  // The member whose block carries this member's pending choice (kNoCarrier: none yet).
  uint16_t m_carrier = kNoCarrier;
};

class CParmAlgorithmType : public CParmFlowMember {
 public:
  CParmAlgorithmType();

  // 0-2 for Elvix Type 0, 0-4 for Elvix Type 1, else 0-6.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  bool IsValidChoice(int16_t value) override;
  DeviceResult WriteTick() override;
  void NotifyChanged() override;

  void MarkDependentsUnread();
  // 0 while a present dependent is still unread, else 1.
  int AreDependentsRead();

  static constexpr uint16_t kNameString = 36005;
  static constexpr int16_t kUnknownChoice = 7;
  static constexpr short kSequenceModeAlgorithm = 3;
};

class CParmSubtype : public CParmFlowMember {
 public:
  CParmSubtype();

  // Only 0 for Elvix Type 0, only 1 for Elvix Type 1 with algorithm 3, else 0 and 1.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  bool IsValidChoice(int16_t value) override;
  DeviceResult WriteTick() override;
  void NotifyChanged() override;
  // Forces subtype 1 for Elvix Type 1 with algorithm 3.
  DeviceResult Recalc() override;
  // Carried by the Algorithm Type's block: on success the write goes on with the Kuser
  // factor step as if this member had sent the block itself.
  void FinishWrite(DeviceResult code) override;

  static constexpr uint16_t kNameString = 57114;
  static constexpr int16_t kUnknownChoice = 2;

 private:
  // The block went out with the Algorithm Type's write, which holds the link.
  bool m_carried = false;
};

class CParmCompensationMode : public CParmFlowMember {
 public:
  CParmCompensationMode();
  // Available for the ideal-gas algorithms 0, 1, 4 with subtype 0.
  DeviceResult Recalc() override;
  static constexpr uint16_t kNameString = 57135;
};

class CParmDiffPressureFailsafe : public CParmFlowMember {
 public:
  CParmDiffPressureFailsafe();
  // Always unavailable.
  DeviceResult Recalc() override;
  static constexpr uint16_t kNameString = 57116;
};

class CParmAbsPressureFailsafe : public CParmFlowMember {
 public:
  CParmAbsPressureFailsafe();
  static constexpr uint16_t kNameString = 57118;
};

class CParmProcessTempFailsafe : public CParmFlowMember {
 public:
  CParmProcessTempFailsafe();
  static constexpr uint16_t kNameString = 57119;
};

class CParmReynoldsFailsafe : public CParmFlowMember {
 public:
  CParmReynoldsFailsafe();
  // Always unavailable.
  DeviceResult Recalc() override;
  static constexpr uint16_t kNameString = 57117;
};
