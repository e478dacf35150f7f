#pragma once
// Connects the device documents' compare commands with the compare windows: the Select
// Window dialog lists the device windows of the main frame, and a comparison with
// differences opens a compare window there.

namespace compare_window {
// Installs the device documents' compare hooks and the Select Window dialog's lister.
void InstallDocumentHooks();
}  // namespace compare_window
