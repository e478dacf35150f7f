#pragma once
// Help and manuals: where the program's HTML help, the user manual and the operator
// manuals lie, which help page a help id opens, and the one place that hands a file to
// the desktop (replaceable, so that tests see what would be opened).
//
// The help file and the user manual keep their resource names ("KIV.CHM", "KIVMAN.CHM");
// on this system each is shipped as an HTML page of the same base name in the program
// folder ("KIV.html"). A help context becomes the page anchor "#context-<n>".

#include <QPoint>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kiv::help {

// HTML help commands, as the help calls name them.
constexpr int kHelpTopic = 0;      // the default topic of the file
constexpr int kHelpContents = 1;   // the contents page
constexpr int kHelpContext = 15;   // a topic by context number
// Help request kinds of CMainFrame::WinHelp; only the context request is answered.
constexpr int kWinHelpContext = 1;

// Opens a URL on the desktop; true when the desktop accepted it.
using UrlOpener = std::function<bool(const QUrl&)>;
// Replaces the opener (nullptr restores the desktop's opener, which refuses a local file
// that is not there and hands anything else to QDesktopServices::openUrl). Answers the
// previous one.
UrlOpener SetUrlOpener(UrlOpener opener);
bool OpenUrl(const QUrl& url);

// The program's help for a help id (the main window's help table decides the page). The
// program sets it at start-up; without one a help request does nothing. Answers the
// previous one.
using HelpRequest = std::function<void(uint32_t helpId)>;
HelpRequest SetHelpRequest(HelpRequest request);
void RequestHelp(uint32_t helpId);

// A window that answers help questions about itself (the device cards): help mode
// (Shift+F1, then a click) and the help command (F1 where the window does not take the
// key itself) ask the nearest such window around the widget before the main window.
class CHelpTarget {
 public:
  virtual ~CHelpTarget() = default;
  // Help mode clicked at a global position: true when help was shown.
  virtual bool HelpAtPoint(const QPoint& globalPos) = 0;
  // The help command with the id asked for: true when it was answered.
  virtual bool CommandHelp(uint32_t requestId) = 0;
};
// The widget itself or its nearest ancestor that is a help target; nullptr when none.
CHelpTarget* FindHelpTarget(QWidget* widget);

// The folder and the file name joined by exactly one '/': one is added when the folder
// does not end with one; an empty folder gives the file name alone.
std::string JoinProgramPath(const std::string& folder, const std::string& fileName);

// The operator manual's file name for a language code: 16-20 "manfr.doc", 21-25
// "mange.doc", 28-29 "manit.doc", 34-48 "mansp.doc", any other code "manuel.doc".
const char* OperatorManualName(int languageCode);

// The HTML page that stands for a help file name: its extension replaced by ".html"
// ("KIV.CHM" -> "KIV.html"); a name without extension gets ".html" appended.
std::string HtmlPageName(const std::string& helpFileName);

// The help context of a help id (its low 16 bits are the key), from the help table; the
// first entry with the key wins. False when the table has no entry for it.
bool LookUpContext(uint32_t helpId, uint32_t& context);
// Number of entries in the help table.
std::size_t ContextTableSize();

// The URL that a help call opens on a help page: contents and topic open the page itself,
// a context its anchor.
QUrl HelpUrl(const std::string& pagePath, int command, uint32_t context = 0);

}  // namespace kiv::help
