/*
 * Checks how secrets are sealed with a key file in the vault's folder. Sealing makes the key when
 * there is none, and another vault over the same folder opens the value with it. Opening with no
 * key, the wrong bytes or a damaged key file gives nullopt, while plain and empty values pass
 * through.
 */
#include "settings/credential_vault.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(CredentialVault, SealsWithAPrivateKeyAndOpensWithItOnly) {
    QTemporaryDir home;
    // Neither level of this folder exists yet, so sealing has to create both.
    const QString folder = home.filePath("config/lumivane");
    CredentialVault vault(folder);
    const auto sealed = vault.protect("Ab;cd-_9");
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(sealed->startsWith(CredentialVault::kMarker));
    EXPECT_FALSE(sealed->contains("Ab;cd-_9"));
    EXPECT_NE(vault.protect("Ab;cd-_9"), sealed); // a fresh nonce every time

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(vault.keyFilePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QFile(vault.keyFilePath()).size(), 32);

    // Another program of the same user reads the same key.
    CredentialVault again(folder);
    EXPECT_EQ(again.unprotect(*sealed), "Ab;cd-_9");
    EXPECT_EQ(again.unprotect("plain-old"), "plain-old");
    EXPECT_EQ(again.unprotect(""), "");
    EXPECT_EQ(vault.protect(""), "");
}

TEST(CredentialVault, WhatCannotBeOpenedGivesNothing) {
    QTemporaryDir home;
    CredentialVault mine(home.filePath("mine"));
    const QString sealed = *mine.protect("secret01");

    CredentialVault otherUser(home.filePath("theirs"));
    EXPECT_EQ(otherUser.unprotect(sealed), std::nullopt);
    EXPECT_FALSE(QFile::exists(otherUser.keyFilePath())); // reading never makes a key

    QString tampered = sealed;
    // Base64 ends in at most two padding signs, so the third character from the end carries data.
    // Choosing between A and B guarantees a real change.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == u'A' ? u'B' : u'A';
    EXPECT_EQ(mine.unprotect(tampered), std::nullopt);
    EXPECT_EQ(mine.unprotect(CredentialVault::kMarker + "not base64!"), std::nullopt);
    EXPECT_EQ(mine.unprotect(CredentialVault::kMarker + "AAAA"), std::nullopt);
}

TEST(CredentialVault, ADamagedKeyFileIsNeitherUsedNorReplaced) {
    QTemporaryDir home;
    QDir().mkpath(home.filePath("cfg"));
    QFile key(home.filePath("cfg/credentials.key"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("short");
    key.close();

    CredentialVault vault(home.filePath("cfg"));
    EXPECT_EQ(vault.protect("secret01"), std::nullopt);
    // Still the five bytes of "short": a new key written here would make values sealed with the
    // old one impossible to open.
    EXPECT_EQ(QFile(vault.keyFilePath()).size(), 5);
}

} // namespace
