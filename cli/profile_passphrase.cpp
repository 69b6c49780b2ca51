/*
 * Gets a profile's passphrase from a file or from the terminal and returns it with an error text,
 * at most one of the two filled. The terminal questions go through ReadHiddenLine, whose missing
 * answer and empty answer are treated alike here; what that means depends on whether the profile
 * is being written or opened.
 */
#include "cli/profile_passphrase.h"

#include "cli/hidden_line.h"
#include "settings/profile.h"

#include <QCoreApplication>

PassphraseAnswer PassphraseFromFile(const QString &path) {
    PassphraseAnswer answer;
    QString failure;
    const auto bytes = ReadProfileBytes(path, failure);
    if (!bytes) {
        answer.error = QCoreApplication::translate("ProfilePassphrase", "Не удалось открыть файл пароля %1")
                           .arg(failure);
        return answer;
    }
    // A file written without a line end is a line too.
    const qsizetype end = bytes->indexOf('\n');
    // Only the first line counts, and a Windows line end is dropped with it: "abc\r\nxyz" gives
    // "abc". Spaces are kept as part of the passphrase.
    QByteArray line = end < 0 ? *bytes : bytes->left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        answer.error =
            QCoreApplication::translate("ProfilePassphrase", "Файл пароля %1: первая строка пуста").arg(path);
        return answer;
    }
    answer.passphrase = QString::fromUtf8(line);
    line.fill('\0');
    return answer;
}

PassphraseAnswer AskNewPassphrase() {
    PassphraseAnswer answer;
    const auto first = ReadHiddenLine(QCoreApplication::translate(
        "ProfilePassphrase", "Пароль для профиля (пусто - зашифровать для этой учётной записи): "));
    if (!first || first->isEmpty())
        return answer;
    const auto again = ReadHiddenLine(QCoreApplication::translate("ProfilePassphrase", "Повторите пароль: "));
    // Input that ends before the repeat counts as a mismatch, so a passphrase typed just once is
    // not accepted.
    if (!again || *again != *first) {
        answer.error = QCoreApplication::translate("ProfilePassphrase", "Пароли не совпадают");
        return answer;
    }
    answer.passphrase = first;
    return answer;
}

PassphraseAnswer AskPassphraseFor(const QString &profile) {
    PassphraseAnswer answer;
    const auto typed =
        ReadHiddenLine(QCoreApplication::translate("ProfilePassphrase", "Пароль профиля %1: ").arg(profile));
    if (!typed || typed->isEmpty())
        answer.error = QCoreApplication::translate("ProfilePassphrase", "Пароль профиля не введён");
    else
        answer.passphrase = typed;
    return answer;
}
