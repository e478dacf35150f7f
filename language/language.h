#pragma once
// The exports of libLanguage.so: the whole user interface of the program in one language.
//
// Every export has C linkage so that the program finds it by name with dlsym (see
// framework/language_library.h). A translation is another build of this library with the
// same ids. Strings are Windows-1252 bytes; menu, toolbar and accelerator texts are UTF-8.

#include <cstddef>
#include <cstdint>

class QImage;

extern "C" {

// Menu item kinds.
enum KivMenuItemKind : std::uint8_t {
  kKivMenuCommand = 0,
  kKivMenuPopup = 1,      // the items that follow with level + 1 belong to it
  kKivMenuSeparator = 2,
};

// One item of a menu, in a flat list: an item's level is its depth below the menu bar
// (0 = top level). A popup's children follow it directly with its level + 1.
struct KivMenuItem {
  std::uint8_t level;
  KivMenuItemKind kind;
  std::uint32_t command;  // 0 for popups and separators
  const char* text;       // UTF-8, '&' marks the mnemonic; "" for separators
};

struct KivMenu {
  std::uint32_t id;
  const KivMenuItem* items;
  std::size_t count;
};

// One accelerator: a key sequence in Qt's portable text form ("Ctrl+N", "Shift+Del",
// "Alt+Backspace", "F6", "Esc", "PgDown") and the command it sends.
struct KivAccelerator {
  const char* keys;
  std::uint32_t command;
};

struct KivAcceleratorTable {
  std::uint32_t id;
  const KivAccelerator* entries;
  std::size_t count;
};

// A toolbar: button commands in order, 0 for a separator. The button images are the
// picture with the toolbar's bitmap id, one button_width x button_height cell per
// non-separator item, left to right.
struct KivToolBar {
  std::uint32_t id;
  std::uint32_t button_width;
  std::uint32_t button_height;
  const std::uint32_t* commands;
  std::size_t count;
};

// Language code of the texts: 14 ("enu").
std::uint32_t GetLanguage();
// Version of the library's interface: 2.
std::uint32_t GetVersionNumber();

// String id -> Windows-1252 text; "" for an id the library does not hold. The text lives
// as long as the library is loaded.
const char* KivLoadString(std::uint32_t id);
// The same with its length in bytes (a text may hold any byte but NUL).
std::size_t KivStringLength(std::uint32_t id);
// Number of strings and the id of the i-th (ascending); 0 when i is out of range.
std::size_t KivStringCount();
std::uint32_t KivStringIdAt(std::size_t index);

// Menus, accelerator tables and toolbars by resource id; nullptr when there is none.
const KivMenu* KivGetMenu(std::uint32_t id);
const KivAcceleratorTable* KivGetAccelerators(std::uint32_t id);
const KivToolBar* KivGetToolBar(std::uint32_t id);

// Pictures drawn on request. Returns false (and leaves *out alone) for an unknown id.
bool KivLoadBitmap(std::uint32_t id, QImage* out);
bool KivLoadIcon(std::uint32_t id, QImage* out);
// Cursors: the picture (transparent where the screen shows through) and its hot spot.
// Returns false (and leaves the outputs alone) for an unknown id.
bool KivLoadCursor(std::uint32_t id, QImage* out, int* hotX, int* hotY);

// Qt resource path of a dialog template (":/dialogs/<id>.ui"), nullptr when the library
// has no template of that id.
const char* KivDialogTemplate(std::uint32_t id);
}
