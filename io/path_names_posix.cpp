/*
 * Compares files and finds the per-user folder through stat and Qt. SameFile goes by device and
 * inode when both paths exist, and by resolved names only when neither does.
 */
#include "io/path_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {

QString resolvedPlace(const QString &path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, so the plain absolute path
    // stands in. With /link leading to /data, "/link/a.qvx" becomes "/data/a.qvx".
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

bool FolderTakesNewFiles(const QString &folder) {
    return QFileInfo(folder).isWritable();
}
