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
// written ($XDG_CONFIG_HOME/lumivane).
QString UserConfigFolder();
