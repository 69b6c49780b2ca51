#include "io/path_names.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

int FileNameDotIndex(const QString &path) {
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return -1;
    return dot;
}

QString FileNameOf(const QString &path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString WithDatabaseExtension(const QString &path) {
    // A path that names a folder ("fleet.qvx/") has no file name to extend: ".qvx" there would
    // make a hidden file inside the folder.
    if (path.isEmpty() || FileNameDotIndex(path) >= 0 || FileNameOf(path).isEmpty())
        return path;
    return path + QStringLiteral(".qvx");
}

namespace {

QString resolvedPlace(const QString &path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
}

} // namespace

bool SameFile(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa {
    }, sb{};
    const bool aExists = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const bool bExists = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    if (aExists && bExists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (aExists != bExists)
        return false;
    return resolvedPlace(a) == resolvedPlace(b);
}

QString UserConfigFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("lumivane"));
}
