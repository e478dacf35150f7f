#pragma once
// The flow wizard's selections: the equation model, fluid state and gas flow type (fixed
// lists that narrow with other settings), the fluid, pipe schedule, pipe material, element
// type and element material (the table files of a property-table folder) and the pipe's
// nominal diameter (free text). All are wizard-held (catalogue/wizard_held.h).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/wizard_held.h"

// A wizard-held choice whose list narrows with other settings: the class's GetChoiceValues
// gives the list of the moment.
class CWizardNarrowingChoice : public CWizardHeldChoice {
 public:
  using CWizardHeldChoice::CWizardHeldChoice;
  // The list lives in the class; the device object's limit query gets none (count 0).
  int GetLimits(std::vector<double>& out) override;
  // Exactly the current values.
  bool IsValidChoice(int16_t value) override;
};

class CParmEquationModel : public CWizardNarrowingChoice {
 public:
  CParmEquationModel();
  // [0] when the Elvix Type reads 0, else [0, 1].
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Elvix Type unreadable: nothing; Elvix Type 0: only 0; otherwise 0 and 1.
  bool IsValidChoice(int16_t value) override;

  static constexpr uint16_t kNameString = 34750;
  static constexpr uint16_t kTextBase = 34751;
};

class CParmFluidState : public CWizardNarrowingChoice {
 public:
  CParmFluidState();
  // By the Equation Model, the Elvix Type and the Fluid States set, in list order (Gas,
  // Liquid, Steam).
  int GetChoiceValues(std::vector<int16_t>& out) override;

  static constexpr uint16_t kNameString = 34753;
  static constexpr uint16_t kTextBase = 34754;
};

class CParmGasFlowType : public CWizardNarrowingChoice {
 public:
  CParmGasFlowType();
  // [0, 1] when the Elvix Type and the Equation Model both read 0, else [0, 1, 2].
  int GetChoiceValues(std::vector<int16_t>& out) override;

  static constexpr uint16_t kNameString = 34757;
  static constexpr uint16_t kTextBase = 34758;
};

// The property-table folder a table-list parameter lists.
enum class PropertyTableKind { kFluid, kPipe, kMaterial, kElement };

// A choice among the table files of a property-table folder. The value is the index of the
// table's name in the folder listing; the name is not stored, so the text always shows the
// name at that index in the listing of the moment. No choice number is valid by itself:
// the parameter is set by its text (or raw, SetChoiceEx mode 3).
class CWizardTableList : public CRelatedParameter {
 public:
  CWizardTableList(uint16_t id, uint16_t nameString, PropertyTableKind table,
                   Availability availability);

  // The folder's table names ("*.txt", extension cut), read afresh; answers their number,
  // 0 when there are none (folder missing or empty).
  int GetChoiceTexts(std::vector<std::string>& out) override;
  DeviceResult Commit() override;
  // The name at the stored index; 112 (text unchanged) when there is none.
  DeviceResult FormatValueText(std::string& out) override;
  // The index of the name that equals the text exactly (the last such name); 112 when the
  // listing is empty. A text that matches nothing leaves the pending index and answers 0.
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  DeviceResult WriteTick() override;
  DeviceResult Recalc() override;

 protected:
  PropertyTableKind m_table;
  Availability m_availability;
};

class CParmFluid : public CWizardTableList {
 public:
  CParmFluid();
  static constexpr uint16_t kNameString = 34761;
};

class CParmPipeSchedule : public CWizardTableList {
 public:
  CParmPipeSchedule();
  static constexpr uint16_t kNameString = 34860;
};

class CParmPipeMaterial : public CWizardTableList {
 public:
  CParmPipeMaterial();
  static constexpr uint16_t kNameString = 34766;
};

class CParmElementType : public CWizardTableList {
 public:
  CParmElementType();
  static constexpr uint16_t kNameString = 34788;
};

class CParmElementMaterial : public CWizardTableList {
 public:
  CParmElementMaterial();
  static constexpr uint16_t kNameString = 34850;
};

// The pipe's nominal diameter as the user names it: 0 to 64 characters.
class CParmPipeNominalDiameter : public CRelatedParameter {
 public:
  CParmPipeNominalDiameter();

  DeviceResult Commit() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  DeviceResult WriteTick() override;
  DeviceResult Recalc() override;

  static constexpr uint16_t kNameString = 34781;
  static constexpr size_t kMaxLength = 64;
};
