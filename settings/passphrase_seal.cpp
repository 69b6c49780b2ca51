/*
 * Seals short secrets with a key made from a passphrase and opens them again. protect draws a salt
 * once per object, gets the key from keyFor and packs the salt, the limits, a new nonce and the
 * encrypted text into base64 after the marker. unprotect unpacks the same layout, refuses
 * malformed values before the costly key derivation, and asks keyFor for the key that the value's
 * own salt and limits name. Both share made_, where keyFor keeps the keys already derived.
 */
#include "settings/passphrase_seal.h"

#include "settings/credential_vault.h"

#include <QCoreApplication>
#include <sodium.h>

// Key and Salt have these sizes written as plain numbers in the header, which does not include
// sodium.h; a mismatch stops the build here.
static_assert(crypto_secretbox_KEYBYTES == 32, "key size");
static_assert(crypto_pwhash_SALTBYTES == 16, "salt size");

// After the account sealing's marker, so that a program knowing only that one refuses the value.
const QString PassphraseSeal::kMarker = CredentialVault::kMarker + QStringLiteral("{passphrase-1}");

namespace {

// The value after the marker, base64: the algorithm (1 byte), the operations and the memory
// (8 bytes each, little-endian), the salt, the nonce, then the secretbox (its tag and the text).
constexpr int kLimitsAt = 1;
constexpr int kSaltAt = kLimitsAt + 16;
constexpr int kNonceAt = kSaltAt + crypto_pwhash_SALTBYTES;
constexpr int kBoxAt = kNonceAt + crypto_secretbox_NONCEBYTES;
// With libsodium's 24-byte nonce and 16-byte tag the parts start at 1, 17, 33 and 57, and the
// overhead is 73 bytes: a 10-byte secret makes 83. Values already stored depend on this layout.
constexpr int kOverhead = kBoxAt + crypto_secretbox_MACBYTES;

PassphraseSeal::Limits testLimits; // empty: the program's own

void putNumber(QByteArray &bytes, unsigned long long number) {
    // Shifting fixes the byte order whatever the processor's: 256 MiB, 0x10000000, is written as
    // 00 00 00 10 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        bytes.append(char((number >> (8 * i)) & 0xFF));
}

// Reads 8 bytes without a range check, so the caller makes sure of the length first. The unsigned
// cast keeps a byte of 0x80 or more from being sign-extended over the rest.
unsigned long long numberAt(const QByteArray &bytes, int at) {
    unsigned long long number = 0;
    for (int i = 7; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(bytes[at + i]);
    return number;
}

// Limits a seal may name: a value naming more would make the program take a gigabyte or hours
// before it could say the passphrase is wrong. The memory is whole kibibytes, the unit Argon2
// counts in: any other number would name the same key as its kibibytes do, so that a changed
// value still opened.
bool plausible(const PassphraseSeal::Limits &limits) {
    // Below the library's minimum crypto_pwhash would fail, and the value would be reported as
    // NoKey instead of Damaged.
    return limits.operations >= crypto_pwhash_OPSLIMIT_MIN &&
           limits.operations <= crypto_pwhash_OPSLIMIT_SENSITIVE &&
           limits.memory >= crypto_pwhash_MEMLIMIT_MIN && limits.memory <= crypto_pwhash_MEMLIMIT_SENSITIVE &&
           limits.memory % 1024 == 0;
}

} // namespace

PassphraseSeal::Limits PassphraseSeal::programLimits() {
    // Limits chosen here must also pass plausible, or unprotect would refuse what protect has just
    // sealed.
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

PassphraseSeal::Limits PassphraseSeal::leastLimits() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void PassphraseSeal::setSealingLimitsForTests(const Limits &limits) {
    // Seals that exist already keep the limits they copied when constructed. Passing an empty
    // Limits brings back the program's own.
    testLimits = limits;
}

PassphraseSeal::PassphraseSeal(const QString &passphrase)
    // One spelling of each letter: "й" typed as one character or as "и" and a breve is one
    // passphrase on every PC.
    : passphrase_(passphrase.normalized(QString::NormalizationForm_C).toUtf8()),
      sealing_(testLimits.operations ? testLimits : programLimits()) {
    // sodium_init returns 1 when it has already run, which is success too; only a negative result
    // is a failure.
    ready_ = sodium_init() >= 0;
}

PassphraseSeal::~PassphraseSeal() {
    // Unlike a plain memset before memory is freed, sodium_memzero is not optimised away.
    sodium_memzero(passphrase_.data(), static_cast<size_t>(passphrase_.size()));
    for (Made &made : made_)
        sodium_memzero(made.key.data(), made.key.size());
}

bool PassphraseSeal::isSealed(QStringView stored) {
    return stored.startsWith(kMarker);
}

// The pointer leads into made_, and a later call that appends may move the list, so use the key
// before asking for another.
const PassphraseSeal::Key *PassphraseSeal::keyFor(const Salt &salt, const Limits &limits) {
    for (const Made &made : made_)
        if (made.salt == salt && made.limits == limits)
            return &made.key;
    if (!ready_)
        return nullptr;
    Made made{salt, limits, {}};
    if (crypto_pwhash(made.key.data(), made.key.size(), passphrase_.constData(),
                      static_cast<unsigned long long>(passphrase_.size()), salt.data(), limits.operations,
                      limits.memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return nullptr; // out of memory
    made_.append(made);
    // The list holds its own copy; this wipes the one on the stack.
    sodium_memzero(made.key.data(), made.key.size());
    return &made_.last().key;
}

std::optional<QString> PassphraseSeal::protect(const QString &plain) {
    // An optional holding an empty text, which the caller can tell from the nullopt of a failure.
    if (plain.isEmpty())
        return QString();
    if (!ready_)
        return std::nullopt;
    if (!sealingSalt_) {
        Salt salt;
        randombytes_buf(salt.data(), salt.size());
        sealingSalt_ = salt;
    }
    const Key *key = keyFor(*sealingSalt_, sealing_);
    if (!key)
        return std::nullopt;
    QByteArray message = plain.toUtf8();
    QByteArray sealed;
    sealed.append(char(crypto_pwhash_ALG_ARGON2ID13));
    putNumber(sealed, sealing_.operations);
    putNumber(sealed, sealing_.memory);
    sealed.append(reinterpret_cast<const char *>(sealingSalt_->data()), int(sealingSalt_->size()));
    // Must come before the data pointer is taken, since growing may move the buffer. The 33 bytes
    // written so far stay in front.
    sealed.resize(kOverhead + message.size());
    auto *bytes = reinterpret_cast<unsigned char *>(sealed.data());
    // The values of one seal share a key, so each needs its own nonce: a repeated one would expose
    // how two texts relate.
    randombytes_buf(bytes + kNonceAt, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + kBoxAt, reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), bytes + kNonceAt, key->data());
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return kMarker + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> PassphraseSeal::unprotect(const QString &stored, Failure *failure) {
    const auto fail = [&](Failure why) -> std::optional<QString> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    if (!isSealed(stored))
        return fail(Failure::Damaged);
    // Stray characters make the decoding fail instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < kOverhead)
        return fail(Failure::Damaged);
    const QByteArray &bytes = decoded.decoded;
    const Limits limits{numberAt(bytes, kLimitsAt), static_cast<std::size_t>(numberAt(bytes, kLimitsAt + 8))};
    // Where size_t has 32 bits the cast above drops the upper half of the memory number, so the
    // full 64-bit number is compared as well.
    if (static_cast<unsigned char>(bytes[0]) != crypto_pwhash_ALG_ARGON2ID13 || !plausible(limits) ||
        numberAt(bytes, kLimitsAt + 8) > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return fail(Failure::Damaged);
    Salt salt;
    std::copy(bytes.constData() + kSaltAt, bytes.constData() + kNonceAt, salt.begin());
    const Key *key = keyFor(salt, limits);
    if (!key)
        return fail(Failure::NoKey);
    const auto *raw = reinterpret_cast<const unsigned char *>(bytes.constData());
    // The box is 16 bytes longer than its text because of the tag: of 83 bytes, 26 are the box and
    // 10 the secret.
    QByteArray message(bytes.size() - kOverhead, '\0');
    // The tag is checked before anything is decrypted. Changed bytes in the box fail just as a
    // wrong passphrase does, so both are reported as WrongPassphrase.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), raw + kBoxAt,
                                   static_cast<unsigned long long>(bytes.size() - kBoxAt), raw + kNonceAt,
                                   key->data()) != 0)
        return fail(Failure::WrongPassphrase);
    const QString plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return plain;
}

namespace PassphraseTexts {
QString wrongPassphrase() {
    return QCoreApplication::translate("PassphraseTexts", "неверный пароль профиля");
}
QString damaged() {
    return QCoreApplication::translate("PassphraseTexts", "значение, зашифрованное паролем, повреждено");
}
QString noKey() {
    return QCoreApplication::translate("PassphraseTexts", "ключ из пароля профиля не получен");
}
QString needed() {
    return QCoreApplication::translate("PassphraseTexts", "профиль зашифрован паролем; пароль не задан");
}
QString of(PassphraseSeal::Failure failure) {
    // No default case, so a compiler can warn when a new Failure is not handled; a number outside
    // the enum falls through to the last return.
    switch (failure) {
    case PassphraseSeal::Failure::Damaged:
        return damaged();
    case PassphraseSeal::Failure::WrongPassphrase:
        return wrongPassphrase();
    case PassphraseSeal::Failure::NoKey:
        return noKey();
    }
    return damaged();
}
} // namespace PassphraseTexts
