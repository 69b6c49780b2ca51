#include "io/path_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

QString resolvedPlace(const QString &path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
}

// The volume and file index of what the path leads to (links followed), as the system names a
// file whatever path reaches it.
bool identityOf(const QString &path, BY_HANDLE_FILE_INFORMATION &info) {
    const HANDLE h = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return known;
}

QString roamingAppData() {
    wchar_t *folder = nullptr;
    QString path;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK)
        path = QDir::fromNativeSeparators(QString::fromWCharArray(folder));
    CoTaskMemFree(folder);
    return path;
}

} // namespace

bool SameFile(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    const bool aExists = identityOf(a, ia);
    const bool bExists = identityOf(b, ib);
    if (aExists && bExists)
        return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
    if (aExists != bExists)
        return false;
    // Names differing only in case are one file to Windows.
    return resolvedPlace(a).compare(resolvedPlace(b), Qt::CaseInsensitive) == 0;
}

bool FolderTakesNewFiles(const QString &folder) {
    // Asked of the folder itself: a folder's read-only flag means nothing to Windows, and its
    // access list is only known for sure by trying. The probe goes when its handle closes.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString probe = QDir(folder).filePath(
            QStringLiteral(".lumivane-probe-%1").arg(QRandomGenerator::global()->generate(), 0, 36));
        const HANDLE h = CreateFileW(
            QDir::toNativeSeparators(probe).toStdWString().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

QString OwnFilesFolder(const QString &programFolder, const QString &roamingFolder) {
    if (!programFolder.isEmpty() && FolderTakesNewFiles(programFolder))
        return QDir::cleanPath(programFolder);
    return QDir(roamingFolder).filePath(QStringLiteral("Lumivane"));
}

QString UserConfigFolder() {
    return OwnFilesFolder(QCoreApplication::applicationDirPath(), roamingAppData());
}
