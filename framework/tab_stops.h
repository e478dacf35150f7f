#pragma once

#include <vector>

class QListWidget;

namespace tab_stops {

// Lays out the TAB-separated columns of a list's rows at tab stops, as a list box with tab
// stops does, but as columns: each column starts at the first stop right of the widest
// text of the column before it in any row, so it lines up in every row; past the last stop,
// a character right of that text (with no stops given, stops every 8 characters). The stops
// are in horizontal dialog units (a quarter of the list font's average character width).
void Set(QListWidget* list, std::vector<int> dialogUnits);

}  // namespace tab_stops
