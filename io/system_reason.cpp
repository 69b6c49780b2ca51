#include "io/system_reason.h"

#include <cerrno>
#include <cstring>

QString SystemReason(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("нет места на диске");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
#endif
    case EFBIG:
        return QStringLiteral("файл больше, чем разрешено");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EROFS:
        return QStringLiteral("диск только для чтения");
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case ENOTDIR:
        return QStringLiteral("часть пути - не папка");
    case EISDIR:
        return QStringLiteral("это папка");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
#ifdef ESTALE
    case ESTALE:
        return QStringLiteral("файл на сетевом диске больше недоступен");
#endif
    case 0:
        return QStringLiteral("неизвестная ошибка");
    default:
        // A reason without a Russian text of its own is still named, in the system's words.
        return QStringLiteral("ошибка %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}
