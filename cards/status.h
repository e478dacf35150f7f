#pragma once
// CStatus: the binding of one parameter id of the device object to one member of a card
// and to the card's controls that show it. The card (CTabCard) owns its bindings and
// drives them: it reads the parameter into the member, exchanges the member with the
// controls, writes the member when the user changed it, and keeps the controls' enabled
// and read-only state in step with the parameter's access rights.
//
// A binding has one kind, fixed by its constructor, that says what the member is and
// which device-object wrapper reads and writes it:
//   STATUS_KIND_CHOICE      int16_t choice index   ReadParameterChoice / WriteParameterChoice
//   STATUS_KIND_TEXT        std::string (cp1252)   ReadParameterText / WriteParameterText
//   STATUS_KIND_FLAG_NAMES  vector of flag names   ReadParameterFlagNames / never written
// Parameter id 705 binds no parameter: such a binding is never read or written.
//
// A choice binding shown by a radio group checks the button of the member's choice. By
// default button i stands for choice i; a pair whose first button ("Enabled") means the
// parameter's choice 1 says so with SetButtonChoices.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Kinds of binding.
enum StatusKind : uint8_t {
  STATUS_KIND_CHOICE = 1,
  STATUS_KIND_TEXT = 2,
  STATUS_KIND_FLAG_NAMES = 3,
};

// Flag bits of a binding.
enum : uint16_t {
  // The controls show the member; the next text change counts as the user's.
  STATUS_ARMED = 0x0001,
  // The user changed the value; it is written on accept.
  STATUS_DIRTY = 0x0002,
  // The last notice for this parameter reported a failure.
  STATUS_FAILED = 0x0004,
  // The parameter can be written (kept current for managed bindings).
  STATUS_WRITABLE = 0x0008,
  // The parameter can be read; only such bindings are read.
  STATUS_READABLE = 0x0010,
  // The card enables and disables the controls and keeps the access bits current.
  STATUS_MANAGE_ENABLE = 0x0020,
  // Set by some cards' constructors; no effect in the card base.
  STATUS_SPARE_0040 = 0x0040,
  // The parameter is read periodically while the card is the active card.
  STATUS_MONITOR = 0x0080,
  // The first control is read-only unless the parameter is writable, the controls'
  // text length follows the parameter's maximum, and a reload of the focused control
  // keeps a whole-text selection.
  STATUS_MANAGE_READONLY = 0x0200,
  // Set by some cards' constructors; no effect in the card base.
  STATUS_SPARE_0800 = 0x0800,
  STATUS_SPARE_1000 = 0x1000,
  // Every change notification marks the binding dirty, armed or not.
  STATUS_ANY_CHANGE = 0x2000,
};

class CStatus {
 public:
  // The runtime class name of the binding record.
  static constexpr const char* kClassName = "CStatus";
  // The parameter id that stands for no parameter.
  static constexpr uint16_t kNoParameter = 705;

  CStatus(int16_t* member, uint16_t flags, unsigned controlId, uint16_t parameterId);
  CStatus(std::string* member, uint16_t flags, unsigned controlId, uint16_t parameterId);
  CStatus(std::vector<std::string>* member, uint16_t flags, unsigned controlId, uint16_t parameterId);

  uint16_t Flags() const { return flags_; }
  bool Has(uint16_t bits) const { return (flags_ & bits) != 0; }
  void Set(uint16_t bits) { flags_ |= bits; }
  void Clear(uint16_t bits) { flags_ &= static_cast<uint16_t>(~bits); }
  void SetFlags(uint16_t flags) { flags_ = flags; }

  // The controls that show this parameter; the first is given to the constructor.
  const std::vector<unsigned>& ControlIds() const { return controlIds_; }
  unsigned FirstControl() const { return controlIds_.front(); }
  void AddControl(unsigned controlId) { controlIds_.push_back(controlId); }

  // The choice each button of the radio group stands for, in the group's order.
  void SetButtonChoices(std::vector<int16_t> choices) { buttonChoices_ = std::move(choices); }
  // The choice the button at that position stands for.
  int ButtonChoice(size_t button) const;
  // The position of the button that stands for that choice; -1 when none does.
  int ButtonOf(int choice) const;

  uint16_t ParameterId() const { return parameterId_; }
  bool HasParameter() const { return parameterId_ != kNoParameter; }
  StatusKind Kind() const { return kind_; }

  // The member, by kind (nullptr for another kind).
  int16_t* ChoiceMember() const { return kind_ == STATUS_KIND_CHOICE ? static_cast<int16_t*>(member_) : nullptr; }
  std::string* TextMember() const {
    return kind_ == STATUS_KIND_TEXT ? static_cast<std::string*>(member_) : nullptr;
  }
  std::vector<std::string>* FlagNamesMember() const {
    return kind_ == STATUS_KIND_FLAG_NAMES ? static_cast<std::vector<std::string>*>(member_) : nullptr;
  }

 private:
  uint16_t flags_;
  std::vector<unsigned> controlIds_;
  // Empty: every button stands for its own position.
  std::vector<int16_t> buttonChoices_;
  uint16_t parameterId_;
  StatusKind kind_;
  void* member_;
};
