/*
 * Words a Windows error code by mapping the common ones to errno values and letting SystemReason
 * supply the text. A code outside the switch is looked up with FormatMessageW, and if Windows has
 * no text for it the bare number is reported.
 */
#include "io/system_reason.h"

#include <QCoreApplication>

#include <cerrno>
#include <windows.h>

QString WindowsErrorReason(unsigned long code) {
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return SystemReason(ENOSPC);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return SystemReason(EACCES);
    case ERROR_WRITE_PROTECT:
        return SystemReason(EROFS);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return SystemReason(ENOENT);
    case ERROR_DIRECTORY:
        return SystemReason(ENOTDIR);
    case ERROR_FILENAME_EXCED_RANGE:
        return SystemReason(ENAMETOOLONG);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return SystemReason(EBUSY);
    case ERROR_TOO_MANY_OPEN_FILES:
        return SystemReason(EMFILE);
    case ERROR_CANT_RESOLVE_FILENAME:
        return SystemReason(ELOOP);
    // Worded here directly because SystemReason has this text only where ESTALE is defined.
    // Context and source string match the ones there, so one translation serves both.
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
        return QCoreApplication::translate("SystemReason", "файл на сетевом диске больше недоступен");
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
        return SystemReason(EIO);
    case ERROR_SUCCESS:
        return SystemReason(0);
    default:
        break;
    }
    // In the user's own language, as Windows names it; the line end it adds is not part of it.
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the function stores the address of a buffer it allocates in text, which
    // is why a pointer to the pointer is cast. IGNORE_INSERTS is needed because no arguments are
    // passed for placeholders in the message.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString words =
        length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed() : QString();
    // words already holds its own copy, so the system's buffer can go.
    if (text)
        LocalFree(text);
    if (words.isEmpty())
        return QCoreApplication::translate("SystemReason", "ошибка %1").arg(code);
    // The system's words go in last: a message may itself contain "%1", as the one for code 193
    // does, and an arg call after it would fill that in.
    return QCoreApplication::translate("SystemReason", "ошибка %1 (%2)").arg(code).arg(words);
}
