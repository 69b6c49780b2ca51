// Profiles whose secrets are sealed with a passphrase: they open wherever the passphrase is known,
// and nowhere else.
#include "record/config_record.h"
#include "settings/credential_vault.h"
#include "settings/passphrase_seal.h"
#include "settings/profile.h"
#include "settings/program_settings.h"
#include "tests/support/another_account.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Failure = PassphraseSeal::Failure;

class PassphraseSealing : public ::testing::Test {
protected:
    void SetUp() override { PassphraseSeal::setSealingLimitsForTests(PassphraseSeal::leastLimits()); }
    void TearDown() override { PassphraseSeal::setSealingLimitsForTests({}); }

    // The values a depot shares: the two secrets and an ordinary setting.
    static void fillDepotRecord(ConfigRecord &record) {
        record.setText(Field::edPassword, QStringLiteral("Gate_7x9"));
        record.setText(Field::WiFiKey, QStringLiteral("yard-key-2024"));
        record.setText(Field::WiFiName, QStringLiteral("depot"));
    }
    static QByteArray sealedProfile(const QString &passphrase) {
        PassphraseSeal seal(passphrase);
        ConfigRecord record;
        fillDepotRecord(record);
        return SettingsFileBytes(record, [&](const QString &plain) { return seal.protect(plain); });
    }
    // The line of a key, and the value it holds.
    static QString valueOf(const QByteArray &bytes, const QByteArray &key) {
        for (const QByteArray &line : bytes.split('\n'))
            if (line.startsWith(key + '='))
                return QString::fromLatin1(line.mid(key.size() + 1)).trimmed();
        return {};
    }

    QTemporaryDir home;
    CredentialVault mine{home.filePath("mine")};
    CredentialVault theirs{home.filePath("theirs")};
};

TEST_F(PassphraseSealing, AProfileSealedWithAPassphraseOpensOnAnyAccountWithIt) {
    const QByteArray bytes = sealedProfile(QStringLiteral("Склад №3, зима"));
    EXPECT_FALSE(bytes.contains("Gate_7x9"));
    EXPECT_FALSE(bytes.contains("yard-key"));
    EXPECT_TRUE(ProfileNeedsPassphrase(bytes));
    const QString password = valueOf(bytes, "ServPassDef");
    ASSERT_TRUE(PassphraseSeal::isSealed(password)) << password.toStdString();
    // Read by an older program, the value is one sealed for an account and damaged: refused, not
    // taken as a password that begins with a brace.
    EXPECT_TRUE(password.startsWith(CredentialVault::kMarker));
    EXPECT_EQ(mine.unprotect(password), std::nullopt);

    for (CredentialVault *vault : {&mine, &theirs}) {
        PassphraseSeal seal(QStringLiteral("Склад №3, зима"));
        const ProfileRead read = ReadProfile(bytes, "p.ini", *vault, false, &seal);
        ASSERT_TRUE(read.ok()) << read.refusals.join('\n').toStdString();
        ConfigRecord record;
        read.profile.applyTo(record);
        EXPECT_EQ(record.text(Field::edPassword), "Gate_7x9");
        EXPECT_EQ(record.text(Field::WiFiKey), "yard-key-2024");
        EXPECT_EQ(record.text(Field::WiFiName), "depot");
    }
}

TEST_F(PassphraseSealing, AnAccountSealedProfileIsRefusedOnAnotherAccount) {
    ConfigRecord record;
    fillDepotRecord(record);
    const QByteArray ours = SettingsFileBytes(record, mine);
    EXPECT_FALSE(ProfileNeedsPassphrase(ours));
    EXPECT_TRUE(ReadProfile(ours, "p.ini", mine, false).ok());
    AnotherAccount another;
    const QByteArray bytes = SettingsFileBytes(record, [&](const QString &plain) { return another(plain); });
    EXPECT_FALSE(ProfileNeedsPassphrase(bytes));
    const ProfileRead read = ReadProfile(bytes, "p.ini", mine, false);
    ASSERT_EQ(read.refusals.size(), 2);
    for (const QString &refusal : read.refusals)
        EXPECT_TRUE(refusal.endsWith(": зашифрован для другого пользователя или компьютера"))
            << refusal.toStdString();
}

// A wrong passphrase, or none, opens nothing; the refusal names each secret and says why.
TEST_F(PassphraseSealing, AWrongOrMissingPassphraseIsRefusedForEachSecret) {
    const QByteArray bytes = sealedProfile(QStringLiteral("right one"));
    struct Case {
        const char *name;
        std::optional<QString> passphrase;
        const char *why;
    };
    const Case cases[] = {
        {"wrong", QStringLiteral("right on"), "неверный пароль профиля"},
        {"another letter case", QStringLiteral("Right one"), "неверный пароль профиля"},
        {"empty", QString(), "неверный пароль профиля"},
        {"none given", std::nullopt, "профиль зашифрован паролем; пароль не задан"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PassphraseSeal> seal;
        if (c.passphrase)
            seal.emplace(*c.passphrase);
        const ProfileRead read = ReadProfile(bytes, "p.ini", mine, false, seal ? &*seal : nullptr);
        ASSERT_EQ(read.refusals.size(), 2) << read.refusals.join('\n').toStdString();
        EXPECT_TRUE(read.refusals[0].contains("ServPassDef (")) << read.refusals[0].toStdString();
        EXPECT_TRUE(read.refusals[1].contains("WiFiKey (")) << read.refusals[1].toStdString();
        for (const QString &refusal : read.refusals)
            EXPECT_TRUE(refusal.endsWith(QStringLiteral(": ") + c.why)) << refusal.toStdString();
        EXPECT_FALSE(read.profile.holds(Field::edPassword));
        EXPECT_FALSE(read.profile.holds(Field::WiFiKey));
    }
}

// A passphrase typed with a letter composed of two code points is the same passphrase.
TEST_F(PassphraseSealing, ALetterTypedInEitherFormIsOnePassphrase) {
    const QString composed = QStringLiteral("ключ й");
    const QString decomposed = QStringLiteral("ключ и\u0306");
    PassphraseSeal sealing(composed);
    const QString sealed = *sealing.protect("Gate_7x9");
    PassphraseSeal opening(decomposed);
    EXPECT_EQ(opening.unprotect(sealed), "Gate_7x9");
}

// Every value cut short is refused, whatever point it is cut at, and so is every changed byte.
TEST_F(PassphraseSealing, EveryTruncationAndEveryChangedCharacterIsRefused) {
    PassphraseSeal seal(QStringLiteral("cut me"));
    const QString sealed = *seal.protect(QStringLiteral("Gate_7x9"));
    ASSERT_EQ(seal.unprotect(sealed), "Gate_7x9");
    for (qsizetype length = 0; length < sealed.size(); ++length) {
        SCOPED_TRACE(length);
        Failure failure = Failure::NoKey;
        EXPECT_EQ(seal.unprotect(sealed.left(length), &failure), std::nullopt);
        EXPECT_NE(failure, Failure::NoKey);
        // In a profile, from the marker on (shorter, the value is no passphrase seal at all).
        if (length < PassphraseSeal::kMarker.size())
            continue;
        const QByteArray bytes = "[SERVER]\nServPassDef=" + sealed.left(length).toLatin1() + "\n";
        const ProfileRead read = ReadProfile(bytes, "p.ini", mine, false, &seal);
        EXPECT_EQ(read.refusals.size(), 1);
        EXPECT_TRUE(read.profile.isEmpty());
    }
    const QString base64 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (qsizetype at = PassphraseSeal::kMarker.size(); at < sealed.size(); ++at) {
        if (sealed[at] == u'=')
            continue; // padding
        QString changed = sealed;
        changed[at] = base64[(base64.indexOf(sealed[at]) + 1) % base64.size()];
        EXPECT_EQ(seal.unprotect(changed), std::nullopt) << at;
    }
}

// A value names the limits its key was made with. One that names limits beyond any seal's (a
// gigabyte and more, or no passes) is refused as damaged at once, before any key is made.
TEST_F(PassphraseSealing, OpeningTakesTheLimitsTheValueNamesWithinBounds) {
    PassphraseSeal seal(QStringLiteral("limits"));
    const QString sealed = *seal.protect(QStringLiteral("Gate_7x9"));
    QByteArray bytes = QByteArray::fromBase64(sealed.mid(PassphraseSeal::kMarker.size()).toLatin1());
    const auto numberAt = [&](int at) {
        unsigned long long n = 0;
        for (int i = 7; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(bytes[at + i]);
        return n;
    };
    EXPECT_EQ(numberAt(1), PassphraseSeal::leastLimits().operations);
    EXPECT_EQ(numberAt(9), PassphraseSeal::leastLimits().memory);

    // Sealed at other limits than the opener's own: it still opens.
    PassphraseSeal::setSealingLimitsForTests({});
    PassphraseSeal opener(QStringLiteral("limits"));
    EXPECT_EQ(opener.unprotect(sealed), "Gate_7x9");

    const auto withByte = [&](int at, char value) {
        QByteArray changed = bytes;
        changed[at] = value;
        return PassphraseSeal::kMarker + QString::fromLatin1(changed.toBase64());
    };
    struct Case {
        const char *name;
        int at;
        char value;
    };
    const Case cases[] = {
        {"another algorithm", 0, 1},        {"no passes", 1, 0},
        {"passes beyond any seal's", 1, 5}, {"memory beyond a gigabyte", 13, 1},
        {"memory below the least", 10, 0},  {"memory not in whole kibibytes", 9, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Failure failure = Failure::NoKey;
        EXPECT_EQ(opener.unprotect(withByte(c.at, c.value), &failure), std::nullopt);
        EXPECT_EQ(failure, Failure::Damaged);
    }
}

// The program itself seals with the moderate limits; the least ones are for the tests alone.
TEST_F(PassphraseSealing, TheProgramSealsWithItsOwnLimits) {
    PassphraseSeal::setSealingLimitsForTests({});
    EXPECT_EQ(PassphraseSeal::programLimits().operations, 3u);
    EXPECT_EQ(PassphraseSeal::programLimits().memory, std::size_t(256) << 20);
    PassphraseSeal seal(QStringLiteral("real"));
    const QString sealed = *seal.protect(QStringLiteral("Gate_7x9"));
    const QByteArray bytes = QByteArray::fromBase64(sealed.mid(PassphraseSeal::kMarker.size()).toLatin1());
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 3);
    EXPECT_EQ(bytes.mid(9, 8), QByteArray::fromHex("0000001000000000"));
    // Both secrets of one file share one salt, so one key opens the file.
    const QString second = *seal.protect(QStringLiteral("yard-key-2024"));
    EXPECT_EQ(QByteArray::fromBase64(second.mid(PassphraseSeal::kMarker.size()).toLatin1()).mid(17, 16),
              bytes.mid(17, 16));
    EXPECT_NE(second, sealed);
}

} // namespace
