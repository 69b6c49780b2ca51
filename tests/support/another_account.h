#pragma once

#include "settings/credential_vault.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <optional>

// Seals secrets as another account of this or another computer would: values this account's vault
// cannot open. On Linux that is another key file (another home). On Windows the system seals for
// the account, and under Wine for no account at all, so one process cannot seal as someone else:
// a sealed value with its last byte changed is what the system refuses in the same way.
class AnotherAccount {
public:
    std::optional<QString> operator()(const QString &plain) {
        std::optional<QString> sealed = vault_.protect(plain);
#ifdef _WIN32
        if (sealed && sealed->startsWith(CredentialVault::kMarker)) {
            QByteArray blob = QByteArray::fromBase64(sealed->mid(CredentialVault::kMarker.size()).toLatin1());
            if (!blob.isEmpty())
                blob[blob.size() - 1] = static_cast<char>(blob.back() ^ 0x5a);
            sealed = CredentialVault::kMarker + QString::fromLatin1(blob.toBase64());
        }
#endif
        return sealed;
    }

private:
    QTemporaryDir home_;
    CredentialVault vault_{home_.path()};
};
