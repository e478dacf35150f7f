// Menus, accelerator tables and toolbars of the program, by resource id.
#include <iterator>

#include "language/language.h"

namespace {

using K = KivMenuItemKind;
constexpr K C = kKivMenuCommand;
constexpr K P = kKivMenuPopup;
constexpr K S = kKivMenuSeparator;

// Command ids used below.
enum : std::uint32_t {
  kDiagnostics = 8,
  kDelete = 32788,
  kTagId = 32789,
  kOptions = 32790,
  kDownload = 32792,
  kUser = 32793,
  kDebuggingAid = 32794,
  kSummaryInfo = 32795,
  kWriteNvm = 32796,
  kUpload = 32797,
  kCompareWindow = 32799,
  kCompareFile = 32800,
  kUserManual = 32801,
  kPvMonitor = 32802,
  kChangeJournal = 32806,
  kMonitorOptions = 32809,
  kOperatorManual = 32813,
  kGenericDevice = 32814,
  kExport = 32815,
  kImportNew = 32816,
  kImportExisting = 32817,
  kModemDiagnostics = 32819,
  kAboutModem = 32820,
  kFileNew = 57600,
  kFileOpen = 57601,
  kFileClose = 57602,
  kFileSave = 57603,
  kFileSaveAs = 57604,
  kPrintSetup = 57606,
  kPrint = 57607,
  kPrintPreview = 57609,
  kRecentFile = 57616,
  kCopy = 57634,
  kCut = 57635,
  kPaste = 57637,
  kUndo = 57643,
  kNewWindow = 57648,
  kCascade = 57650,
  kTile = 57651,
  kArrange = 57649,
  kAbout = 57664,
  kExit = 57665,
  kContextHelp = 57669,
  kHelpTopics = 57667,
  kToolBarToggle = 59392,
  kStatusBarToggle = 59393,
};

// Main frame menu (also shown for change-journal and compare windows).
constexpr KivMenuItem kMenu128[] = {
    {0, P, 0, "&File"},
    // The debugging aid has no text of its own: a blank first item of File that does nothing.
    {1, C, kDebuggingAid, ""},
    {1, C, kFileNew, "&New...\tCtrl+N"},
    {1, C, kFileOpen, "&Open...\tCtrl+O"},
    {1, C, kDelete, "&Delete..."},
    {1, S, 0, ""},
    {1, C, kChangeJournal, "&Change Journal..."},
    {1, P, 0, "&Import to"},
    {2, C, kImportNew, "&New Device..."},
    {2, C, kImportExisting, "&Existing Device..."},
    {1, C, kExport, "&Export..."},
    {1, S, 0, ""},
    {1, C, kPrintSetup, "P&rint Setup..."},
    {1, S, 0, ""},
    {1, C, kRecentFile, "Recent File"},
    {1, S, 0, ""},
    {1, C, kExit, "E&xit"},
    {0, P, 0, "&Device"},
    {1, C, kUpload, "&Upload"},
    {1, C, kTagId, "Tag &ID"},
    {1, C, kGenericDevice, "&Generic Device"},
    {1, S, 0, ""},
    {1, C, kModemDiagnostics, "&Modem Diagnostics..."},
    {1, C, kAboutModem, "About M&odem..."},
    {0, P, 0, "&Tools"},
    {1, C, kUser, "&User..."},
    {1, C, kOptions, "&Options..."},
    {0, P, 0, "&View"},
    {1, C, kToolBarToggle, "&Toolbar"},
    {1, C, kStatusBarToggle, "&Status Bar"},
    {0, P, 0, "&Window"},
    {1, C, kNewWindow, "&New Window"},
    {1, C, kCascade, "&Cascade"},
    {1, C, kTile, "&Tile"},
    {1, C, kArrange, "&Arrange Icons"},
    {0, P, 0, "&Help"},
    {1, C, kHelpTopics, "&Help Topics"},
    {1, C, kUserManual, "User &Manual"},
    {1, C, kOperatorManual, "Velmor &Operator Manual"},
    {1, S, 0, ""},
    {1, C, kAbout, "&About Kivora..."},
};

// Frame menu of device-document windows.
constexpr KivMenuItem kMenu3[] = {
    {0, P, 0, "&File"},
    {1, C, kFileNew, "&New...\tCtrl+N"},
    {1, C, kFileOpen, "&Open...\tCtrl+O"},
    {1, C, kFileClose, "&Close"},
    {1, C, kFileSave, "&Save\tCtrl+S"},
    {1, C, kFileSaveAs, "Save &As..."},
    {1, C, kDelete, "&Delete..."},
    {1, S, 0, ""},
    {1, C, kSummaryInfo, "Summary &Info..."},
    {1, C, kChangeJournal, "&Change Journal..."},
    {1, P, 0, "&Import to"},
    {2, C, kImportNew, "&New Device..."},
    {2, C, kImportExisting, "&Existing Device..."},
    {1, C, kExport, "&Export..."},
    {1, S, 0, ""},
    {1, C, kPrint, "&Print...\tCtrl+P"},
    {1, C, kPrintPreview, "Print Pre&view"},
    {1, C, kPrintSetup, "P&rint Setup..."},
    {1, S, 0, ""},
    {1, C, kRecentFile, "Recent File"},
    {1, S, 0, ""},
    {1, C, kExit, "E&xit"},
    {0, P, 0, "&Edit"},
    // Undo shows no key: the keys of the device windows have none for it.
    {1, C, kUndo, "&Undo"},
    {1, S, 0, ""},
    {1, C, kCut, "Cu&t\tCtrl+X"},
    {1, C, kCopy, "&Copy\tCtrl+C"},
    {1, C, kPaste, "&Paste\tCtrl+V"},
    {0, P, 0, "&Device"},
    {1, C, kUpload, "&Upload"},
    {1, C, kDownload, "Down&load"},
    {1, C, kWriteNvm, "Write &NVM"},
    {1, C, kTagId, "Tag &ID"},
    {1, C, kGenericDevice, "&Generic Device"},
    {1, S, 0, ""},
    {1, C, kPvMonitor, "&PV Monitor"},
    {1, P, 0, "Compare &To"},
    {2, C, kCompareWindow, "&Window..."},
    {2, C, kCompareFile, "&File..."},
    {1, S, 0, ""},
    {1, C, kModemDiagnostics, "&Modem Diagnostics..."},
    {1, C, kAboutModem, "About M&odem..."},
    {0, P, 0, "&Tools"},
    {1, C, kUser, "&User..."},
    {1, C, kOptions, "&Options..."},
    {0, P, 0, "&View"},
    {1, C, kToolBarToggle, "&Toolbar"},
    {1, C, kStatusBarToggle, "&Status Bar"},
    {0, P, 0, "&Window"},
    {1, C, kNewWindow, "&New Window"},
    {1, C, kCascade, "&Cascade"},
    {1, C, kTile, "&Tile"},
    {1, C, kArrange, "&Arrange Icons"},
    {0, P, 0, "&Help"},
    {1, C, kHelpTopics, "&Help Topics"},
    {1, C, kUserManual, "User &Manual"},
    {1, C, kOperatorManual, "Velmor &Operator Manual"},
    {1, S, 0, ""},
    {1, C, kAbout, "&About Kivora..."},
};

// In-place editing of an embedded item.
constexpr KivMenuItem kMenu7[] = {
    {0, P, 0, "&File"},
    {1, C, kFileNew, "&New...\tCtrl+N"},
    {1, C, kFileOpen, "&Open...\tCtrl+O"},
    {1, C, kFileClose, "&Close"},
    {1, C, kFileSave, "&Save\tCtrl+S"},
    {1, C, kFileSaveAs, "Save &As..."},
    {1, S, 0, ""},
    {1, C, kPrint, "&Print...\tCtrl+P"},
    {1, C, kPrintPreview, "Print Pre&view"},
    {1, C, kPrintSetup, "P&rint Setup..."},
    {1, S, 0, ""},
    {1, C, kExit, "E&xit"},
    {0, P, 0, "&Window"},
    {1, C, kNewWindow, "&New Window"},
    {1, C, kCascade, "&Cascade"},
    {1, C, kTile, "&Tile"},
    {1, C, kArrange, "&Arrange Icons"},
    {0, P, 0, "&Help"},
    {1, C, kHelpTopics, "&Help Topics"},
    {1, C, kAbout, "&About Kivora..."},
};

// A menu that no window uses.
constexpr KivMenuItem kMenu14[] = {
    {0, P, 0, "&File"},
    {1, C, kPrint, "&Print...\tCtrl+P"},
    {1, C, kMonitorOptions, "&Options..."},
    {0, P, 0, "&View"},
    {1, C, kToolBarToggle, "&Toolbar"},
    {1, C, kStatusBarToggle, "&Status Bar"},
    {0, P, 0, "&Window"},
    {1, C, kNewWindow, "&New Window"},
    {1, C, kCascade, "&Cascade"},
    {1, C, kTile, "&Tile"},
    {1, C, kArrange, "&Arrange Icons"},
    {0, P, 0, "&Help"},
    {1, C, kHelpTopics, "&Help Topics"},
    {1, C, kAbout, "&About Kivora..."},
};

// Edit popup.
constexpr KivMenuItem kMenu342[] = {
    {0, P, 0, "The Caption"},
    {1, C, kCut, "Cu&t"},
    {1, C, kCopy, "&Copy"},
    {1, C, kPaste, "&Paste"},
};

// Choice popup: the items are added at run time in place of the one empty item.
constexpr KivMenuItem kMenu365[] = {
    {0, P, 0, "The Caption"},
    {1, S, 0, ""},
};

// Device-sheet context menu.
constexpr KivMenuItem kMenu366[] = {
    {0, P, 0, "The Caption"},
    {1, C, kFileClose, "&Close"},
    {1, C, kFileSave, "&Save"},
    {1, C, kFileSaveAs, "Save &As..."},
    {1, C, kPrint, "&Print..."},
    {1, S, 0, ""},
    {1, C, kPvMonitor, "&PV Monitor"},
    {1, C, kDownload, "Down&load"},
    {1, C, kWriteNvm, "Write &NVM"},
    {1, P, 0, "Compare &To"},
    {2, C, kCompareWindow, "&Window..."},
    {2, C, kCompareFile, "&File..."},
    {1, S, 0, ""},
    {1, C, kOptions, "&Options..."},
};

// Main-frame context menu.
constexpr KivMenuItem kMenu367[] = {
    {0, P, 0, "The Caption"},
    {1, C, kFileNew, "&New..."},
    {1, C, kFileOpen, "&Open..."},
    {1, C, kUpload, "&Upload"},
    {1, S, 0, ""},
    {1, C, kUser, "&User..."},
    {1, P, 0, "&Import to"},
    {2, C, kImportNew, "&New Device..."},
    {2, C, kImportExisting, "&Existing Device..."},
    {1, C, kExport, "&Export..."},
    {1, S, 0, ""},
    {1, C, kOptions, "&Options..."},
};

// PV-monitor context menu.
constexpr KivMenuItem kMenu369[] = {
    {0, P, 0, "The Caption"},
    {1, C, kPrint, "&Print..."},
    {1, C, kPrintSetup, "P&rint Setup..."},
    {1, C, kPrintPreview, "Print Pre&view"},
    {1, C, kMonitorOptions, "&Options..."},
};

#define KIV_MENU(id, items) KivMenu{id, items, std::size(items)}
const KivMenu kMenus[] = {
    KIV_MENU(3, kMenu3),     KIV_MENU(7, kMenu7),     KIV_MENU(14, kMenu14),
    KIV_MENU(128, kMenu128), KIV_MENU(342, kMenu342), KIV_MENU(365, kMenu365),
    KIV_MENU(366, kMenu366), KIV_MENU(367, kMenu367), KIV_MENU(369, kMenu369),
};
#undef KIV_MENU

constexpr std::uint32_t kNoHandler = 32818;  // Esc in document windows: nothing handles it
constexpr std::uint32_t kCancelEdit = 32791;

constexpr KivAccelerator kAccel128[] = {
    {"Ctrl+N", kFileNew},        {"Ctrl+O", kFileOpen},      {"Ctrl+S", kFileSave},
    {"Ctrl+P", kPrint},          {"Ctrl+Z", kUndo},          {"Ctrl+X", kCut},
    {"Ctrl+C", kCopy},           {"Ctrl+V", kPaste},         {"Alt+Backspace", kUndo},
    {"Shift+Del", kCut},         {"Ctrl+Ins", kCopy},        {"Shift+Ins", kPaste},
    {"F6", 57680},               {"Shift+F6", 57681},        {"Shift+F1", kContextHelp},
    {"F1", 57670},               {"Esc", kCancelEdit},
};

constexpr KivAccelerator kAccel3[] = {
    {"Ctrl+C", kCopy},      {"Ctrl+N", kFileNew},    {"Ctrl+O", kFileOpen},
    {"Ctrl+P", kPrint},     {"Ctrl+S", kFileSave},   {"Ctrl+V", kPaste},
    {"Shift+Del", kCut},    {"Esc", kNoHandler},     {"F1", 57670},
    {"Shift+F1", kContextHelp}, {"F6", 57680},       {"Shift+F6", 57681},
    {"Ctrl+Ins", kCopy},    {"Shift+Ins", kPaste},   {"Ctrl+X", kCut},
};

constexpr KivAccelerator kAccel4[] = {
    {"Ctrl+N", kFileNew}, {"Ctrl+O", kFileOpen},        {"Ctrl+P", kPrint},
    {"Esc", kNoHandler},  {"F1", 57670},                {"Shift+F1", kContextHelp},
    {"F6", 57680},        {"Shift+F6", 57681},
};

constexpr KivAccelerator kAccel7[] = {
    {"Ctrl+N", kFileNew}, {"Ctrl+O", kFileOpen},  {"Ctrl+S", kFileSave},
    {"Ctrl+P", kPrint},   {"F6", 57680},          {"Shift+F6", 57681},
    {"Shift+F1", kContextHelp}, {"F1", 57670},    {"Esc", kCancelEdit},
};

constexpr KivAccelerator kAccel30997[] = {
    {"PgDown", 58114},
    {"PgUp", 58115},
    {"Esc", 58112},
};

// Edit and file keys of an in-place server (no window uses these two tables).
constexpr KivAccelerator kAccel5[] = {
    {"Ctrl+Z", kUndo},   {"Ctrl+X", kCut},        {"Ctrl+C", kCopy},
    {"Ctrl+V", kPaste},  {"Alt+Backspace", kUndo}, {"Shift+Del", kCut},
    {"Ctrl+Ins", kCopy}, {"Shift+Ins", kPaste},   {"F1", 57670},
    {"Shift+F1", kContextHelp},
};

constexpr KivAccelerator kAccel6[] = {
    {"Ctrl+Z", kUndo},   {"Ctrl+X", kCut},        {"Ctrl+C", kCopy},
    {"Ctrl+V", kPaste},  {"Alt+Backspace", kUndo}, {"Shift+Del", kCut},
    {"Ctrl+Ins", kCopy}, {"Shift+Ins", kPaste},   {"F1", 57670},
    {"Shift+F1", kContextHelp}, {"Ctrl+S", 57610}, {"Esc", kNoHandler},
};

#define KIV_ACCEL(id, entries) KivAcceleratorTable{id, entries, std::size(entries)}
const KivAcceleratorTable kAcceleratorTables[] = {
    KIV_ACCEL(128, kAccel128), KIV_ACCEL(3, kAccel3),   KIV_ACCEL(4, kAccel4),
    KIV_ACCEL(7, kAccel7),     KIV_ACCEL(30997, kAccel30997), KIV_ACCEL(5, kAccel5),
    KIV_ACCEL(6, kAccel6),
};
#undef KIV_ACCEL

// The 18 items of every main toolbar; 0 is a separator.
constexpr std::uint32_t kToolBarCommands[] = {
    kFileNew, kFileOpen, kFileSave, 0, kPrint, 0, kCut, kCopy, kPaste, 0,
    kTagId,   kUpload,   kDownload, 0, kAbout, kContextHelp, 0, kDiagnostics,
};

const KivToolBar kToolBars[] = {
    {128, 30, 30, kToolBarCommands, std::size(kToolBarCommands)},
    {133, 30, 30, kToolBarCommands, std::size(kToolBarCommands)},
    {134, 30, 30, kToolBarCommands, std::size(kToolBarCommands)},
    {136, 30, 30, kToolBarCommands, std::size(kToolBarCommands)},
    {141, 30, 30, kToolBarCommands, std::size(kToolBarCommands)},
};

template <typename T, std::size_t N>
const T* FindById(const T (&table)[N], std::uint32_t id) {
  for (const auto& entry : table) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

extern "C" {

const KivMenu* KivGetMenu(std::uint32_t id) { return FindById(kMenus, id); }

const KivAcceleratorTable* KivGetAccelerators(std::uint32_t id) {
  return FindById(kAcceleratorTables, id);
}

const KivToolBar* KivGetToolBar(std::uint32_t id) { return FindById(kToolBars, id); }
}
