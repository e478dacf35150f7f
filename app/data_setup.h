#pragma once
// What an installer does on other systems, done by the program at start-up on Linux:
//
// - the data folders the program owns (the defaults of the path settings, under the
//   shared documents root) are created when they are missing, so that a first start can
//   open its live journal; a folder the user chose in Options is never created here;
// - each default property-table folder that holds no table yet, and the default template
//   folder when it holds no maker template yet, is filled from the data set shipped in
//   the program folder (<program folder>/data/<Fluid|Element|Material|PipeSchedule|
//   Sensor|Templates>/). A file that exists is never replaced, and a folder the user has
//   put tables into is left alone.

#include <array>
#include <string>

namespace data_setup {

// The data folders, in the order of CKivApp::DataFolder.
inline constexpr int kFolderCount = 7;
using Folders = std::array<std::string, kFolderCount>;

// The folder of the shipped data set under a program folder ("<folder>/data/").
std::string ShippedDataFolder(const std::string& programFolder);

// Creates every folder that lies under root (root empty: none). False when one of them
// could not be created.
bool CreateOwnedFolders(const Folders& folders, const std::string& root);

// Copies the shipped files of each kind into its folder when the folder holds no file of
// the kind (tables "*.txt", maker templates "*.mdt", extension case ignored). Only folders
// under root are filled. Answers the number of files copied.
int InstallShippedData(const Folders& folders, const std::string& root, const std::string& programFolder);

}  // namespace data_setup
