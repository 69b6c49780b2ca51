#include "io/whole_file.h"

#include <utility>

namespace WholeFileTexts {
QString symbolicLink() {
    return QStringLiteral("на месте файла символическая ссылка, через ссылку файл не записывается");
}
QString notRegular() {
    return QStringLiteral("это не обычный файл (устройство, канал или сокет)");
}
QString anotherUsersFile(const QString &owner, const QString &mode) {
    return QStringLiteral("файл другого пользователя (владелец %1, права %2), в чужой файл программа не "
                          "записывает")
        .arg(owner, mode);
}
QString readableByOthers(const QString &owner, const QString &mode) {
    return QStringLiteral("файл могут читать другие пользователи (владелец %1, права %2), в такой файл "
                          "программа не записывает")
        .arg(owner, mode);
}
QString anotherAccountsFile(const QString &owner) {
    return QStringLiteral("файл другой учетной записи (владелец %1), в чужой файл программа не записывает")
        .arg(owner);
}
} // namespace WholeFileTexts

std::optional<QString> SaveWholeFile(const QString &path, const QByteArray &bytes, NewFileAccess access,
                                     LinkRule links) {
    StagedFile file(path, access, links);
    if (file.stage(bytes) && file.commit())
        return std::nullopt;
    return file.failure();
}
