#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

// Seals a profile's two secrets (the server password and the WiFi key) under a passphrase the
// engineer chooses, so that the profile opens on any PC for whoever knows it, unlike the sealing
// for this account, which another user or PC can never open. The key comes from the passphrase
// through Argon2id; the salt and the limits it was made with travel inside each value, so a
// program with other limits still opens it. The sealed form starts with the account sealing's
// marker followed by one of its own: a program that knows only the account sealing takes such a
// value as sealed and damaged, and refuses it, instead of taking it as a plain password. The
// passphrase is never stored, logged or shown; it and the keys made from it are wiped when the
// seal goes.
class PassphraseSeal {
public:
    static const QString kMarker;

    // How hard a key is to make: Argon2id's operations and memory in bytes.
    struct Limits {
        unsigned long long operations = 0;
        std::size_t memory = 0;
        bool operator==(const Limits &other) const {
            return operations == other.operations && memory == other.memory;
        }
    };
    // What the program seals with: libsodium's "moderate" limits (3 passes over 256 MiB, about half
    // a second once per file). A profile travels on sticks and in mail, where anyone may try
    // passphrases against it offline for as long as he likes; the engineer waits once per save or
    // load, and one key serves all of a file's values.
    static Limits programLimits();
    // The least libsodium allows, for the tests alone: the limits of every seal made afterwards in
    // this process. Opening always takes the limits the value names.
    static void setSealingLimitsForTests(const Limits &limits);
    static Limits leastLimits();

    enum class Failure {
        Damaged,         // not a value this program seals, cut short, or limits no seal uses
        WrongPassphrase, // well formed, but the passphrase does not open it
        NoKey,           // the cryptography library did not start, or had no memory for the key
    };

    explicit PassphraseSeal(const QString &passphrase);
    ~PassphraseSeal();
    PassphraseSeal(const PassphraseSeal &) = delete;
    PassphraseSeal &operator=(const PassphraseSeal &) = delete;

    // Whether a stored value is sealed with a passphrase.
    static bool isSealed(QStringView stored);

    // The sealed form of a secret; the empty text stays empty. Nothing when no key could be made.
    std::optional<QString> protect(const QString &plain);
    // The secret from a value sealed with a passphrase; nothing, and why, when it does not open.
    std::optional<QString> unprotect(const QString &stored, Failure *failure = nullptr);

private:
    using Key = std::array<unsigned char, 32>;
    using Salt = std::array<unsigned char, 16>;
    struct Made {
        Salt salt;
        Limits limits;
        Key key;
    };
    const Key *keyFor(const Salt &salt, const Limits &limits);

    QByteArray passphrase_;
    bool ready_ = false;
    Limits sealing_;
    std::optional<Salt> sealingSalt_; // one salt, and so one key, for every value this seal makes
    QList<Made> made_;
};

// Texts on the seal's failures, for the profile's refusals and the dialogs.
namespace PassphraseTexts {
QString wrongPassphrase(); // "неверный пароль профиля"
QString damaged(); // "значение, зашифрованное паролем, повреждено"
QString noKey();   // "ключ из пароля профиля не получен"
QString needed();  // "профиль зашифрован паролем; пароль не задан"
QString of(PassphraseSeal::Failure failure);
} // namespace PassphraseTexts
