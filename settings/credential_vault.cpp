#include "settings/credential_vault.h"

#include <QByteArray>
#include <QCoreApplication>

std::optional<QString> CredentialVault::protect(const QString &plain) {
    if (plain.isEmpty())
        return QString();
    return seal(plain);
}

std::optional<QString> CredentialVault::unprotect(const QString &stored) {
    // The other platform's sealed value is no plain one: taken as it stands it would go to the
    // unit or the server as the secret, and be shown in the window.
    if (stored.startsWith(kForeignMarker)) {
        problem_ = kForeignMarker == kAccountSealedMarker
                       ? QCoreApplication::translate(
                             "CredentialVault",
                             "значение зашифровано в Windows, здесь его не открыть; введите его заново")
                       : QCoreApplication::translate(
                             "CredentialVault",
                             "значение зашифровано в Linux, здесь его не открыть; введите его заново");
        return std::nullopt;
    }
    if (!stored.startsWith(kMarker))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        problem_ = QCoreApplication::translate("CredentialVault", "сохранённое значение повреждено");
        return std::nullopt;
    }
    return open(decoded.decoded);
}
