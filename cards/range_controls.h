#pragma once
// The controls that the range cards' templates (the Configure card 230, the Elvix
// configure card 238, the magnetic-flow configure card 246) give the same ids: the range
// and limit values with their units labels, damping, and the units lists. Each card's
// class brings them into its own scope (using enum), beside its own controls.

namespace range_card {

enum Control : unsigned {
  kLrlEdit = 1062,
  kLrlUnits = 1195,
  kUrlEdit = 1061,
  kUrlUnits = 1194,
  kLrvEdit = 1052,
  kLrvUnits = 1189,
  kUrvEdit = 1053,
  kUrvUnits = 1191,
  kSpanEdit = 1055,
  kSpanUnits = 1190,
  kDampingEdit = 1054,
  kDampingUnits = 1220,
  kUnitsList = 1065,
  kSvUnitsList = 1248,
};

// The conformity list and the SV units label of the Configure and Elvix configure cards.
enum ConformityControl : unsigned {
  kSvUnitsLabel = 1287,
  kConformityList = 1056,
  kConformityLabel = 1213,
};

}  // namespace range_card
