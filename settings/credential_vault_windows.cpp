#include "settings/credential_vault.h"

#include "io/system_reason.h"

#include <QByteArray>
#include <QCoreApplication>

#include <windows.h>

#include <dpapi.h>
#include <wincrypt.h>

// The Windows account seals the values (DPAPI): its key follows the account's password and, in a
// domain, its roaming profile, and no other account of the computer opens them. There is no key
// file to keep, so keyFolder is not used.
//
// Under Wine the sealing is bound to no account (Wine keeps no per-user master key): what can be
// checked there is the round trip and the refusals of a damaged value, another sealer's and an
// empty one, not that another account is kept out.

namespace {

// This program's own part of the sealing: another program of the same account that asks the
// system to open our values without it is refused.
const char kEntropy[] = "Lumivane credentials 1";

DATA_BLOB blobOf(const QByteArray &bytes) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(bytes.constData()));
    return blob;
}

DATA_BLOB entropy() {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(sizeof kEntropy - 1);
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(kEntropy));
    return blob;
}

// The system's output, wiped and given back whichever way it is used.
struct SystemBlob {
    DATA_BLOB blob{0, nullptr};
    ~SystemBlob() {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

} // namespace

CredentialVault::CredentialVault(const QString &keyFolder) : keyFolder_(keyFolder) {
    ready_ = true;
}

CredentialVault::~CredentialVault() = default;

QString CredentialVault::keyFilePath() const {
    return {};
}

std::optional<QString> CredentialVault::seal(const QString &plain) {
    QByteArray message = plain.toUtf8();
    DATA_BLOB in = blobOf(message);
    DATA_BLOB extra = entropy();
    SystemBlob out;
    const BOOL sealed =
        CryptProtectData(&in, L"Lumivane", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob);
    const DWORD error = GetLastError();
    // The plain copy made for sealing does not stay behind in freed memory.
    SecureZeroMemory(message.data(), static_cast<SIZE_T>(message.size()));
    if (!sealed) {
        problem_ = QCoreApplication::translate("CredentialVault", "Windows не зашифровал значение: %1")
                       .arg(SystemReason(static_cast<int>(error)));
        return std::nullopt;
    }
    problem_.clear();
    const QByteArray bytes(reinterpret_cast<const char *>(out.blob.pbData),
                           static_cast<qsizetype>(out.blob.cbData));
    return kMarker + QString::fromLatin1(bytes.toBase64());
}

std::optional<QString> CredentialVault::open(const QByteArray &sealed) {
    if (sealed.isEmpty()) {
        problem_ = QCoreApplication::translate("CredentialVault", "сохранённое значение повреждено");
        return std::nullopt;
    }
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB extra = entropy();
    SystemBlob out;
    // A value of another account, another computer or another program, or a damaged one: the
    // system tells them apart from no other.
    if (!CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
        problem_ = QCoreApplication::translate(
            "CredentialVault", "значения зашифрованы другим ключом (другого пользователя или компьютера)");
        return std::nullopt;
    }
    const QString plain = QString::fromUtf8(reinterpret_cast<const char *>(out.blob.pbData),
                                            static_cast<qsizetype>(out.blob.cbData));
    return plain;
}
