#include "files/credential_vault.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(crypto_secretbox_KEYBYTES == 32, "key size");

const QString CredentialVault::kMarker = QStringLiteral("{lumivane-sealed-1}");

namespace {
const char kKeyFileName[] = "credentials.key";
}

CredentialVault::CredentialVault(const QString &keyFolder) : keyFolder_(keyFolder) {
    ready_ = sodium_init() >= 0;
}

CredentialVault::~CredentialVault() {
    if (key_)
        sodium_memzero(key_->data(), key_->size());
}

QString CredentialVault::keyFilePath() const {
    return QDir(keyFolder_).filePath(QString::fromLatin1(kKeyFileName));
}

// Reads the key; with create, makes one when there is none. The file is created with mode 0600
// from the start (never widened afterwards) and exclusively, so two programs starting at once
// end up with the same key.
bool CredentialVault::loadKey(bool create) {
    if (key_)
        return true;
    if (!ready_ || keyFolder_.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(keyFilePath());

    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            Key key;
            const ssize_t got = ::read(fd, key.data(), key.size());
            char extra;
            const bool exact = got == static_cast<ssize_t>(key.size()) && ::read(fd, &extra, 1) == 0;
            ::close(fd);
            if (!exact) {
                sodium_memzero(key.data(), key.size());
                return false; // a damaged key file is left for the user to look at, not replaced
            }
            key_ = key;
            sodium_memzero(key.data(), key.size());
            return true;
        }
        if (errno != ENOENT || !create)
            return false;

        if (!QDir().exists(keyFolder_)) {
            if (!QDir().mkpath(keyFolder_))
                return false;
            ::chmod(QFile::encodeName(keyFolder_).constData(), 0700);
        }
        const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            if (errno == EEXIST)
                continue; // made by another program meanwhile: read that one
            return false;
        }
        Key key;
        crypto_secretbox_keygen(key.data());
        const bool written =
            ::write(out, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(out) == 0;
        const bool closed = ::close(out) == 0;
        if (!written || !closed) {
            ::unlink(path.constData());
            sodium_memzero(key.data(), key.size());
            return false;
        }
        key_ = key;
        sodium_memzero(key.data(), key.size());
        return true;
    }
    return false;
}

std::optional<QString> CredentialVault::protect(const QString &plain) {
    if (plain.isEmpty())
        return QString();
    if (!loadKey(true))
        return std::nullopt;
    const QByteArray message = plain.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key_->data());
    return kMarker + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> CredentialVault::unprotect(const QString &stored) {
    if (!stored.startsWith(kMarker))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() < overhead || !loadKey(false))
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    QByteArray message(decoded.decoded.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(decoded.decoded.size()) - crypto_secretbox_NONCEBYTES, nonce,
            key_->data()) != 0)
        return std::nullopt;
    const QString plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return plain;
}
