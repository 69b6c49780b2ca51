#include "files/path_names.h"

int FileNameDotIndex(const QString &path) {
    const int dot = path.lastIndexOf(u'.');
    // In /data/my.units/fleet the last dot is at 8 and the last slash at 14, so the dot belongs to
    // a folder.
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return -1;
    return dot;
}

QString FileNameOf(const QString &path) {
    // Without a slash lastIndexOf gives -1, and the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString WithDatabaseExtension(const QString &path) {
    if (path.isEmpty() || FileNameDotIndex(path) >= 0)
        return path;
    return path + QStringLiteral(".qvx");
}
