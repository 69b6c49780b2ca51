/*
 * Builds the texts for refused targets and offers the one-call save, which takes a StagedFile
 * through stage and commit. Callers needing time between the two steps use StagedFile themselves.
 */
#include "io/whole_file.h"

#include <QCoreApplication>

#include <utility>

namespace WholeFileTexts {
QString symbolicLink() {
    return QCoreApplication::translate(
        "WholeFileTexts", "на месте файла символическая ссылка, через ссылку файл не записывается");
}
QString notRegular() {
    return QCoreApplication::translate("WholeFileTexts", "это не обычный файл (устройство, канал или сокет)");
}
// Both values go in with one arg call, which replaces the markers in a single pass, so a "%2"
// inside an owner's name stays as it is.
QString anotherUsersFile(const QString &owner, const QString &mode) {
    return QCoreApplication::translate(
               "WholeFileTexts",
               "файл другого пользователя (владелец %1, права %2), в чужой файл программа не "
               "записывает")
        .arg(owner, mode);
}
QString readableByOthers(const QString &owner, const QString &mode) {
    return QCoreApplication::translate(
               "WholeFileTexts",
               "файл могут читать другие пользователи (владелец %1, права %2), в такой файл "
               "программа не записывает")
        .arg(owner, mode);
}
QString anotherAccountsFile(const QString &owner) {
    return QCoreApplication::translate(
               "WholeFileTexts",
               "файл другой учетной записи (владелец %1), в чужой файл программа не записывает")
        .arg(owner);
}
} // namespace WholeFileTexts

std::optional<QString> SaveWholeFile(const QString &path, const QByteArray &bytes, NewFileAccess access,
                                     LinkRule links) {
    StagedFile file(path, access, links);
    // The order matters: commit has content to place only after stage succeeded, and && skips it
    // otherwise. Whichever step fails, its reason is read from the same failure().
    if (file.stage(bytes) && file.commit())
        return std::nullopt;
    return file.failure();
}
