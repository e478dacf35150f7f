#pragma once
// The Edit commands (Undo, Cut, Copy, Paste) of the menus, the toolbar and the keys, on
// the edit field that has the keyboard focus: a line edit, a text edit, the edit part of
// a spin box or of an editable combo box. Without such a field the commands are off.

#include <cstdint>

class QWidget;

namespace kiv::edit {

inline constexpr std::uint32_t kCmdCopy = 57634;
inline constexpr std::uint32_t kCmdCut = 57635;
inline constexpr std::uint32_t kCmdPaste = 57637;
inline constexpr std::uint32_t kCmdUndo = 57643;

bool IsEditCommand(std::uint32_t command);
// Whether the command can act on the focused widget now: Undo with something to undo,
// Cut with a selection in a field that may be changed, Copy with a selection, Paste with
// text on the clipboard and a field that may be changed.
bool IsEnabled(std::uint32_t command, QWidget* focus);
// Runs the command on the focused edit field; false when focus is no edit field or the
// command is not enabled for it.
bool Run(std::uint32_t command, QWidget* focus);

}  // namespace kiv::edit
