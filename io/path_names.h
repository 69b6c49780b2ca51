#pragma once

#include <QString>

// Path helpers that look at the file name only, so a "." in a folder name (/data/my.units/fleet)
// is never taken for the start of an extension.

// Index in path of the last "." of its file name, or -1 when the file name has none.
int FileNameDotIndex(const QString &path);

// The file name of the path, without its folder.
QString FileNameOf(const QString &path);

// The path with ".qvx" appended when its file name has no ".".
QString WithDatabaseExtension(const QString &path);

// Whether two paths name the same file: the same device and inode where both exist (symbolic
// links followed), otherwise the same place once folders are resolved.
bool SameFile(const QString &a, const QString &b);

// The per-user folder for what the program keeps of its own: the credentials key, the queue of
// registry records not yet sent, and the settings file when the program's folder cannot be
// written ($XDG_CONFIG_HOME/lumivane). On Windows everything of the program's own stays beside
// the settings file: in the program's folder where that takes new files (a copy run from a stick
// or a folder of the engineer's), otherwise %APPDATA%\Lumivane.
QString UserConfigFolder();

// Whether a new file can be made in the folder, as the settings file's place needs.
bool FolderTakesNewFiles(const QString &folder);

#ifdef _WIN32
// The rule behind UserConfigFolder: programFolder where it takes new files, otherwise the folder
// Lumivane in roamingFolder (the user's %APPDATA%).
QString OwnFilesFolder(const QString &programFolder, const QString &roamingFolder);
#endif
