#include "settings/credential_vault.h"

#include "io/system_reason.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(crypto_secretbox_KEYBYTES == 32, "key size");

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

namespace {

// Reads exactly one key from an open key file; false for a shorter or longer file.
bool readKey(int fd, unsigned char *key, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, key + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    char extra;
    return ::read(fd, &extra, 1) == 0;
}

} // namespace

// Reads the key; with create, makes one when there is none. A key file is trusted only as a
// regular file of this user's that nobody else can read or write: a link, another user's file (a
// key left by a program run with sudo -E) or a file others may read is refused, not used, and
// never replaced, so the engineer can look at it. A new key is written whole into a private
// temporary file and then linked under its name: a program starting at the same moment finds
// either no key or the whole key, and of two programs making one at once, one key wins for both.
bool CredentialVault::loadKey(bool create) {
    if (key_)
        return true;
    if (!ready_) {
        problem_ = QCoreApplication::translate("CredentialVault", "библиотека шифрования не запустилась");
        return false;
    }
    if (keyFolder_.isEmpty()) {
        problem_ = QCoreApplication::translate("CredentialVault", "нет папки для ключа шифрования");
        return false;
    }
    const QString name = keyFilePath();
    const QByteArray path = QFile::encodeName(name);

    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            struct stat info {};
            const bool statted = ::fstat(fd, &info) == 0;
            if (!statted || !S_ISREG(info.st_mode)) {
                ::close(fd);
                problem_ =
                    QCoreApplication::translate("CredentialVault", "ключ шифрования %1 - не обычный файл")
                        .arg(name);
                return false;
            }
            if (info.st_uid != ::geteuid()) {
                ::close(fd);
                problem_ = QCoreApplication::translate("CredentialVault",
                                                       "ключ шифрования %1 принадлежит другому пользователю")
                               .arg(name);
                return false;
            }
            if ((info.st_mode & 077) != 0) {
                ::close(fd);
                problem_ =
                    QCoreApplication::translate("CredentialVault",
                                                "ключ шифрования %1 доступен не только владельцу (права %2)")
                        .arg(name, QString::number(info.st_mode & 0777, 8));
                return false;
            }
            Key key;
            const bool exact = readKey(fd, key.data(), key.size());
            ::close(fd);
            if (!exact) {
                sodium_memzero(key.data(), key.size());
                problem_ =
                    QCoreApplication::translate("CredentialVault", "ключ шифрования %1 повреждён").arg(name);
                return false; // a damaged key file is left for the user to look at, not replaced
            }
            key_ = key;
            sodium_memzero(key.data(), key.size());
            problem_.clear();
            return true;
        }
        const int error = errno;
        if (error == ELOOP) {
            problem_ =
                QCoreApplication::translate("CredentialVault", "ключ шифрования %1 - символическая ссылка")
                    .arg(name);
            return false;
        }
        if (error != ENOENT) {
            problem_ = QCoreApplication::translate("CredentialVault", "ключ шифрования %1 не прочитан: %2")
                           .arg(name, SystemReason(error));
            return false;
        }
        if (!create) {
            problem_ = QCoreApplication::translate("CredentialVault", "ключа шифрования %1 нет").arg(name);
            return false;
        }

        if (!QDir().exists(keyFolder_)) {
            if (!QDir().mkpath(keyFolder_)) {
                problem_ =
                    QCoreApplication::translate("CredentialVault", "папка %1 не создана").arg(keyFolder_);
                return false;
            }
            ::chmod(QFile::encodeName(keyFolder_).constData(), 0700);
        }
        QByteArray temporary = path + ".XXXXXX";
        const int out = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600, created exclusively
        if (out < 0) {
            // Taken before the text is looked up: a catalogue's look-up may touch errno.
            const int error = errno;
            problem_ = QCoreApplication::translate("CredentialVault", "ключ шифрования %1 не создан: %2")
                           .arg(name, SystemReason(error));
            return false;
        }
        Key key;
        crypto_secretbox_keygen(key.data());
        const bool written =
            ::write(out, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(out) == 0;
        const bool closed = ::close(out) == 0;
        // link() never replaces: the key another program linked first is the one both use.
        const bool placed = written && closed && ::link(temporary.constData(), path.constData()) == 0;
        const int placeError = errno;
        ::unlink(temporary.constData());
        if (!placed) {
            sodium_memzero(key.data(), key.size());
            if (written && closed && placeError == EEXIST)
                continue; // made by another program meanwhile: read that one
            problem_ = QCoreApplication::translate("CredentialVault", "ключ шифрования %1 не создан: %2")
                           .arg(name, SystemReason(written && closed ? placeError : EIO));
            return false;
        }
        key_ = key;
        sodium_memzero(key.data(), key.size());
        problem_.clear();
        return true;
    }
    problem_ = QCoreApplication::translate("CredentialVault", "ключ шифрования %1 не прочитан").arg(name);
    return false;
}

std::optional<QString> CredentialVault::seal(const QString &plain) {
    if (!loadKey(true))
        return std::nullopt;
    QByteArray message = plain.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key_->data());
    // The plain copy made for sealing does not stay behind in freed memory.
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return kMarker + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> CredentialVault::open(const QByteArray &sealed) {
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead) {
        problem_ = QCoreApplication::translate("CredentialVault", "сохранённое значение повреждено");
        return std::nullopt;
    }
    if (!loadKey(false))
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray message(sealed.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size()) - crypto_secretbox_NONCEBYTES, nonce,
            key_->data()) != 0) {
        problem_ = QCoreApplication::translate(
            "CredentialVault", "значения зашифрованы другим ключом (другого пользователя или компьютера)");
        return std::nullopt;
    }
    const QString plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return plain;
}
