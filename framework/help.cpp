#include "framework/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QWidget>
#include <iterator>
#include <utility>

namespace kiv::help {
namespace {

UrlOpener& CurrentOpener() {
  static UrlOpener opener;
  return opener;
}

HelpRequest& CurrentHelpRequest() {
  static HelpRequest request;
  return request;
}

struct ContextEntry {
  uint16_t key;      // low 16 bits of the help id
  uint32_t context;  // the anchor number on the help page
};

// The help table: commands (help id 0x10000 + command) and the frame and dialogs (help id
// 0x20000 + resource id). The help page carries one anchor per context.
constexpr ContextEntry kContextTable[] = {
    // Toolbar and menu commands.
    {8, 65544},        // Display transmitter diagnostics
    {32789, 98308},    // Tag ID
    {32797, 98322},    // Upload
    {32792, 98309},    // Download
    {32788, 98310},    // Delete
    {32790, 98311},    // Options
    {32793, 98312},    // User
    {32795, 98313},    // Summary Info
    {32796, 98314},    // Write non-volatile memory
    {32799, 98315},    // Compare window
    {32800, 98316},    // Compare file
    {32801, 98317},    // User Manual
    {32802, 98318},    // PV monitor
    {32806, 98319},    // Change journal
    {32809, 98320},    // Monitor options
    {32813, 98321},    // Operator manual
    {32814, 98323},    // Generic device
    {32815, 98324},    // Export
    {32816, 98325},    // Import to a new device
    {32817, 98326},    // Import to an existing device
    {32819, 98327},    // Interface box diagnostics
    {32820, 98328},    // About the interface box
    {57600, 123136},   // New
    {57601, 123137},   // Open
    {57602, 123138},   // Close
    {57603, 123139},   // Save
    {57604, 123140},   // Save As
    {57606, 123142},   // Print Setup
    {57607, 123143},   // Print
    {57609, 123145},   // Print Preview
    {57634, 123170},   // Copy
    {57635, 123171},   // Cut
    {57637, 123173},   // Paste
    {57648, 123184},   // New Window
    {57649, 123185},   // Arrange Icons
    {57650, 123186},   // Cascade
    {57651, 123187},   // Tile
    {57664, 123200},   // About
    {57665, 123201},   // Exit
    {57667, 123203},   // Help Topics
    {59392, 124928},   // Toolbar
    {59393, 124929},   // Status Bar
    // The main frame and the dialogs.
    {128, 131200},     // main window
    {99, 131171},
    {102, 131174},
    {281, 131353},
    {1309, 1309},
};

}  // namespace

UrlOpener SetUrlOpener(UrlOpener opener) { return std::exchange(CurrentOpener(), std::move(opener)); }

HelpRequest SetHelpRequest(HelpRequest request) {
  return std::exchange(CurrentHelpRequest(), std::move(request));
}

void RequestHelp(uint32_t helpId) {
  if (const HelpRequest& request = CurrentHelpRequest()) request(helpId);
}

bool OpenUrl(const QUrl& url) {
  if (const UrlOpener& opener = CurrentOpener()) return opener(url);
  // The desktop would start a viewer for a missing file and report success.
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
  return QDesktopServices::openUrl(url);
}

CHelpTarget* FindHelpTarget(QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (auto* target = dynamic_cast<CHelpTarget*>(widget)) return target;
  }
  return nullptr;
}

std::string JoinProgramPath(const std::string& folder, const std::string& fileName) {
  if (folder.empty()) return fileName;
  if (folder.back() == '/') return folder + fileName;
  return folder + '/' + fileName;
}

const char* OperatorManualName(int languageCode) {
  if (languageCode >= 16 && languageCode <= 20) return "manfr.doc";
  if (languageCode >= 21 && languageCode <= 25) return "mange.doc";
  if (languageCode >= 28 && languageCode <= 29) return "manit.doc";
  if (languageCode >= 34 && languageCode <= 48) return "mansp.doc";
  return "manuel.doc";
}

std::string HtmlPageName(const std::string& helpFileName) {
  const size_t dot = helpFileName.rfind('.');
  const size_t slash = helpFileName.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return helpFileName + ".html";
  }
  return helpFileName.substr(0, dot) + ".html";
}

bool LookUpContext(uint32_t helpId, uint32_t& context) {
  const uint16_t key = static_cast<uint16_t>(helpId & 0xFFFF);
  for (const ContextEntry& entry : kContextTable) {
    if (entry.key == key) {
      context = entry.context;
      return true;
    }
  }
  return false;
}

std::size_t ContextTableSize() { return std::size(kContextTable); }

QUrl HelpUrl(const std::string& pagePath, int command, uint32_t context) {
  QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(pagePath.c_str()));
  if (command == kHelpContext) url.setFragment(QStringLiteral("context-%1").arg(context));
  return url;
}

}  // namespace kiv::help
