#include "io/path_names.h"

#include <algorithm>

namespace {

// Where the file name starts: after the last "/", and on Windows after the last "\\" too, which a
// path typed on its command line uses.
int lastSeparator(const QString &path) {
#ifdef _WIN32
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
#else
    return path.lastIndexOf(u'/');
#endif
}

} // namespace

int FileNameDotIndex(const QString &path) {
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < lastSeparator(path))
        return -1;
    return dot;
}

QString FileNameOf(const QString &path) {
    return path.mid(lastSeparator(path) + 1);
}

QString WithDatabaseExtension(const QString &path) {
    // A path that names a folder ("fleet.qvx/") has no file name to extend: ".qvx" there would
    // make a hidden file inside the folder.
    if (path.isEmpty() || FileNameDotIndex(path) >= 0 || FileNameOf(path).isEmpty())
        return path;
    return path + QStringLiteral(".qvx");
}
