#pragma once
// Where things live on disk: the executable's folder, option.ini, the default output and snapshot
// folders, and the few file-system questions the main window asks. Paths are UTF-8, "/"-separated.
#include <string>

namespace base {

// The folder of the running executable, without a trailing "/".
std::string ExecutableFolder();
// $HOME, or the password database's home folder when HOME is unset; "" when neither is known.
std::string HomeFolder();

// True when a file can be created in the folder.
bool IsWritableFolder(const std::string& folder);

// The user's option.ini: $XDG_CONFIG_HOME/vornel/option.ini, or $HOME/.config/vornel/option.ini when
// XDG_CONFIG_HOME is unset or not absolute. Settings belong to the user, never to the program's folder.
// The arguments make the rule testable; null stands for an unset variable.
std::string OptionIniLocation(const char* xdgConfigHome, const std::string& home);
std::string OptionIniPath();
// A user who has no option.ini yet starts from the one beside the program, when there is one: it is
// copied to userIni. True when it was; the program's file is never written.
bool SeedOptionIni(const std::string& userIni, const std::string& programIni);

// The job list's journal: $XDG_STATE_HOME/vornel/joblist.journal, or
// $HOME/.local/state/vornel/joblist.journal when XDG_STATE_HOME is unset or not absolute.
std::string JobJournalLocation(const char* xdgStateHome, const std::string& home);
std::string JobJournalPath();

// $HOME/Vornel视频软件/输出 and $HOME/Vornel视频软件/快照.
std::string DefaultOutputFolderIn(const std::string& home);
std::string DefaultSnapshotFolderIn(const std::string& home);
std::string DefaultOutputFolder();
std::string DefaultSnapshotFolder();

// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& folder);
// True for an existing entry that is not a folder (a folder of that name does not count).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The part after the last "/" (the whole text when there is none).
std::string ExtractFileName(const std::string& path);
// The extension of the file-name part from its last dot, dot included; "" when it has no dot.
std::string ExtractFileExt(const std::string& path);
// The path with the file-name part's extension replaced by ext (appended when there is none).
std::string ChangeFileExt(const std::string& path, const std::string& ext);

}  // namespace base
