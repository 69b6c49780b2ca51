#include "settings/credential_vault.h"
#include "settings/profile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// What both platforms' sealers must agree on: a value goes round whole, and whatever this
// program cannot open (damaged, empty, the other platform's) is refused, never taken as plain.
// Under Wine the Windows sealing is bound to no account, so that another account is kept out is
// not shown there; these cases are what can be.
namespace {

TEST(CredentialSealers, ValuesGoRoundWhole) {
    QTemporaryDir home;
    CredentialVault vault(home.filePath("cfg"));
    for (const QString plain :
         {QStringLiteral("x"), QStringLiteral("Ab;cd-_9"), QStringLiteral("пароль ключ"), QString(300, u'k'),
          QStringLiteral("{lumivane-sealed-")}) {
        const auto sealed = vault.protect(plain);
        ASSERT_TRUE(sealed) << plain.toStdString() << ": " << vault.keyProblem().toStdString();
        EXPECT_TRUE(sealed->startsWith(CredentialVault::kMarker));
        // A short value may turn up in base64 by chance; a longer one never in the clear.
        if (plain.size() >= 6)
            EXPECT_FALSE(sealed->mid(CredentialVault::kMarker.size()).contains(plain));
        CredentialVault again(home.filePath("cfg"));
        EXPECT_EQ(again.unprotect(*sealed), plain);
    }
    EXPECT_EQ(vault.protect(""), "");
    EXPECT_EQ(vault.unprotect(""), "");
    EXPECT_EQ(vault.unprotect("plain-old"), "plain-old");
}

TEST(CredentialSealers, WhatCannotBeOpenedIsRefusedWithItsReason) {
    QTemporaryDir home;
    CredentialVault vault(home.filePath("cfg"));
    const QString sealed = *vault.protect("secret01");
    const QString payload = sealed.mid(CredentialVault::kMarker.size());

    // Every byte of the sealed value changed in turn: none opens to anything but the secret that
    // was sealed. The system's sealed form holds bytes its check does not cover (Windows' header
    // names the provider; Wine checks less than Windows does), so a change there may still open to
    // the same secret; a change of the sealed text itself never opens.
    const QByteArray blob = QByteArray::fromBase64(payload.toLatin1());
    int refused = 0;
    for (qsizetype at = 0; at < blob.size(); ++at) {
        QByteArray damaged = blob;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        const auto opened =
            vault.unprotect(CredentialVault::kMarker + QString::fromLatin1(damaged.toBase64()));
        if (!opened)
            ++refused;
        EXPECT_TRUE(!opened || *opened == "secret01") << "byte " << at;
        if (at >= blob.size() - 16)
            EXPECT_EQ(opened, std::nullopt) << "byte " << at;
    }
    EXPECT_GT(refused, 16);
    // Every cut of it, down to nothing.
    for (qsizetype size = 0; size < blob.size(); ++size)
        EXPECT_EQ(vault.unprotect(CredentialVault::kMarker + QString::fromLatin1(blob.left(size).toBase64())),
                  std::nullopt)
            << "cut to " << size;

    struct Case {
        const char *what;
        QString stored;
        const char *reason;
    };
    const Case cases[] = {
        {"no bytes after the marker", CredentialVault::kMarker, "повреждено"},
        {"not base64", CredentialVault::kMarker + "not base64!", "повреждено"},
        // The other platform's value, with our own bytes or any: never handed out as it stands.
        {"other sealer, our bytes", CredentialVault::kForeignMarker + payload, "здесь его не открыть"},
        {"other sealer, nothing", CredentialVault::kForeignMarker, "здесь его не открыть"},
        {"other sealer, junk", CredentialVault::kForeignMarker + "AAAA", "здесь его не открыть"},
    };
    for (const Case &c : cases) {
        CredentialVault fresh(home.filePath("cfg"));
        EXPECT_EQ(fresh.unprotect(c.stored), std::nullopt) << c.what;
        EXPECT_TRUE(fresh.keyProblem().contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << fresh.keyProblem().toStdString();
    }
}

TEST(CredentialSealers, AProfileWithTheOtherPlatformsSecretIsRefusedByName) {
    QTemporaryDir home;
    CredentialVault vault(home.filePath("cfg"));
    const QString foreign = CredentialVault::kForeignMarker + QStringLiteral("AAAAAAAAAAAAAAAA");
    const ProfileRead read = ReadProfile(QStringLiteral("[SERVER]\nServPassDef=%1\n").arg(foreign).toLatin1(),
                                         "p.ini", vault, false);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.refusals.join('\n').contains("зашифрован для другого пользователя или компьютера"))
        << read.refusals.join('\n').toStdString();
    EXPECT_FALSE(read.profile.holds(Field::edPassword));
}

} // namespace
