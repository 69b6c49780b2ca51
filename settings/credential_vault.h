#pragma once

#include <QString>
#include <array>
#include <optional>

// Keeps the two secrets of the settings file (the server password and the WiFi key) out of it in
// plain text. On Linux a value is sealed with a random key of this user's own, kept in a file
// readable by the user alone in the user's config folder (never beside the program, never in the
// settings file). The key file is taken only when it is a regular file (no link), the user's own
// and readable by him alone, and it is created whole, so that no program ever reads half a key. On
// Windows the system seals it for the Windows account (DPAPI), with no key file at all.
//
// The sealed form starts with a marker that names its sealer and that no typed password or key
// plausibly starts with; a value without any marker is an old plain value and is taken as it is. A
// value sealed by the other platform's sealer cannot be opened here and is refused, never taken
// for a plain one. Neither the secrets nor the key are ever printed or logged.
class CredentialVault {
public:
    // The marker of the values this program seals, and that of the other platform's. Inline, so
    // that they stand before any constant of another file that is made from them (the passphrase
    // seal's marker begins with kMarker): defined out of line, the order of the two files'
    // constants is the linker's, and the other could be made from an empty text.
    static inline const QString kAccountSealedMarker = QStringLiteral("{lumivane-dpapi-1}");
    static inline const QString kKeyFileSealedMarker = QStringLiteral("{lumivane-sealed-1}");
#ifdef _WIN32
    static inline const QString kMarker = kAccountSealedMarker;
    static inline const QString kForeignMarker = kKeyFileSealedMarker;
#else
    static inline const QString kMarker = kKeyFileSealedMarker;
    static inline const QString kForeignMarker = kAccountSealedMarker;
#endif

    // keyFolder: where the key file lives (created on first use). Tests pass a temporary folder.
    explicit CredentialVault(const QString &keyFolder);
    ~CredentialVault();
    CredentialVault(const CredentialVault &) = delete;
    CredentialVault &operator=(const CredentialVault &) = delete;

    // The sealed form of a secret; the empty text stays empty. Nothing when no key can be had,
    // in which case the caller must not store the secret at all.
    std::optional<QString> protect(const QString &plain);
    // The secret from a stored value: a plain value as it is, a sealed value opened. Nothing when
    // a sealed value cannot be opened (another user's, a lost key, another PC's).
    std::optional<QString> unprotect(const QString &stored);

    // The key file (empty on Windows, where the account's own key seals).
    QString keyFilePath() const;
    // Why the key could not be had, in words for the engineer (empty when nothing failed yet).
    const QString &keyProblem() const {
        return problem_;
    }

private:
    using Key = std::array<unsigned char, 32>;
    bool loadKey(bool create);
    // The platform's sealing of a non-empty secret, and the opening of a sealed value's bytes (the
    // marker and the base64 already taken off).
    std::optional<QString> seal(const QString &plain);
    std::optional<QString> open(const QByteArray &sealed);

    QString keyFolder_;
    std::optional<Key> key_;
    bool ready_ = false;
    QString problem_;
};
