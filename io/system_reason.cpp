/*
 * Words an errno value as the short Russian reason that callers put after a path. Codes a user
 * would act on alike share one text, and the Windows translation of error codes ends in this
 * switch too, so both platforms read the same.
 */
#include "io/system_reason.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

// The code comes in as an argument and errno itself is not read here, so a caller must save errno
// before any cleanup call that may change it, as AppendLines does before close.
QString SystemReason(int error) {
    switch (error) {
    case ENOSPC:
        return QCoreApplication::translate("SystemReason", "нет места на диске");
#ifdef EDQUOT
    // Guarded because not every platform defines this code.
    case EDQUOT:
        return QCoreApplication::translate("SystemReason", "превышена дисковая квота");
#endif
    case EFBIG:
        return QCoreApplication::translate("SystemReason", "файл больше, чем разрешено");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("SystemReason", "нет прав доступа");
    case EROFS:
        return QCoreApplication::translate("SystemReason", "диск только для чтения");
    case ENOENT:
        return QCoreApplication::translate("SystemReason", "нет такого файла или папки");
    case ENOTDIR:
        return QCoreApplication::translate("SystemReason", "часть пути - не папка");
    case EISDIR:
        return QCoreApplication::translate("SystemReason", "это папка");
    case EIO:
        return QCoreApplication::translate("SystemReason", "ошибка ввода-вывода");
    case ENAMETOOLONG:
        return QCoreApplication::translate("SystemReason", "слишком длинное имя");
    case ELOOP:
        return QCoreApplication::translate("SystemReason", "слишком много символических ссылок");
    case EBUSY:
    case ETXTBSY:
        return QCoreApplication::translate("SystemReason", "файл занят");
    case EMFILE:
    case ENFILE:
        return QCoreApplication::translate("SystemReason", "открыто слишком много файлов");
#ifdef ESTALE
    case ESTALE:
        return QCoreApplication::translate("SystemReason", "файл на сетевом диске больше недоступен");
#endif
    // strerror would word 0 as a success, which makes no sense inside a failure message.
    case 0:
        return QCoreApplication::translate("SystemReason", "неизвестная ошибка");
    // On Linux EPIPE, 32, gives "ошибка 32 (Broken pipe)". strerror answers in the locale's
    // encoding, hence fromLocal8Bit.
    default:
        // A reason without a Russian text of its own is still named, in the system's words.
        return QCoreApplication::translate("SystemReason", "ошибка %1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}
