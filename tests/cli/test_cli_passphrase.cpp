// Profiles sealed with a passphrase on the command line: made by read, opened by write, diff and
// the station on another account, refused without the passphrase before any unit is touched.
#include "settings/credential_vault.h"
#include "settings/passphrase_seal.h"
#include "sim/sample_unit.h"
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Two accounts: the one that read the unit and another one (another PC, another user) with a
// credentials key of its own.
class CliPassphrase : public CliTest {
protected:
    QString cliHome() const override { return other_ ? otherHome_.path() : home_.path(); }
    CliResult runElsewhere(const QStringList &args, const QByteArray &input = {}) {
        other_ = true;
        const CliResult result = run(args, input);
        other_ = false;
        return result;
    }
    // A passphrase file in both homes.
    void passphraseFile(const QString &name, const QByteArray &bytes) {
        writeBytes(home_.filePath(name), bytes);
        writeBytes(otherHome_.filePath(name), bytes);
    }
    void profileElsewhere(const QString &name, const QByteArray &bytes) {
        writeBytes(otherHome_.filePath(name), bytes);
    }
    static QString valueOf(const QByteArray &bytes, const QByteArray &key) {
        for (const QByteArray &line : bytes.split('\n'))
            if (line.startsWith(key + '='))
                return QString::fromLatin1(line.mid(key.size() + 1)).trimmed();
        return {};
    }

    QTemporaryDir otherHome_;
    bool other_ = false;
};

TEST_F(CliPassphrase, AProfileReadWithAPassphraseIsWrittenOnAnotherAccount) {
    passphraseFile("pass.txt", "depot 7 winter\r\nsecond line is not the passphrase\n");
    const CliResult read = run({"read", "--virtual", "-o", "sealed.ini", "--passphrase-file", "pass.txt"});
    ASSERT_EQ(read.exit, 0) << read.err.toStdString();
    const QByteArray sealed = readBytes(file("sealed.ini"));
    EXPECT_FALSE(sealed.contains(SampleUnit::Password));
    EXPECT_FALSE(sealed.contains(SampleUnit::NetworkKey));
    for (const QByteArray key : {"ServPassDef", "WiFiKey"}) {
        const QString value = valueOf(sealed, key);
        EXPECT_TRUE(PassphraseSeal::isSealed(value)) << value.toStdString();
        // Sealed with the program's own limits: 3 passes over 256 MiB.
        const QByteArray bytes = QByteArray::fromBase64(value.mid(PassphraseSeal::kMarker.size()).toLatin1());
        EXPECT_EQ(bytes.mid(1, 16), QByteArray::fromHex("03000000000000000000001000000000"));
    }

    QByteArray changed = sealed;
    changed.replace("PeriodDef=30", "PeriodDef=45");
    profileElsewhere("sealed.ini", changed);
    const CliResult write =
        runElsewhere({"write", "sealed.ini", "--virtual", "--json", "--passphrase-file", "pass.txt"});
    EXPECT_EQ(write.exit, 0) << write.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(write.out).object()["verified"].toBool()) << write.out.toStdString();

    // Over a fresh unit, the secrets opened are the unit's own: the diff sees only the period.
    const CliResult diff =
        runElsewhere({"diff", "sealed.ini", "--virtual", "--passphrase-file", "pass.txt", "--show-secrets"});
    EXPECT_EQ(diff.exit, 1) << diff.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(diff.out), "Настройки устройства: Период (интервал) записи точек\t30\t45\n");

    const CliResult station = runElsewhere({"station", "sealed.ini", "--database", "fleet.qvx", "--count",
                                            "1", "--virtual", "--passphrase-file", "pass.txt"});
    EXPECT_EQ(station.exit, 0) << station.err.toStdString();
    EXPECT_TRUE(station.out.contains("\tЗаписано и проверено\n")) << station.out.toStdString();
    for (const CliResult *result : {&read, &write, &diff, &station})
        EXPECT_FALSE(result->err.contains("depot 7 winter"));
}

// The secrets a profile holds are the ones opened, not the unit's: the passphrase opens a password
// the unit does not hold.
TEST_F(CliPassphrase, TheOpenedSecretIsTheOneTheProfileHolds) {
    PassphraseSeal::setSealingLimitsForTests(PassphraseSeal::leastLimits());
    PassphraseSeal seal(QStringLiteral("Склад №3"));
    const QByteArray profile =
        "[SERVER]\nServPassDef=" + seal.protect(QStringLiteral("Zz9Zz9Zz"))->toLatin1() + "\nPort=2225\n";
    PassphraseSeal::setSealingLimitsForTests({});
    profileElsewhere("p.ini", profile);
    passphraseFile("pass.txt", "Склад №3");
    const CliResult diff =
        runElsewhere({"diff", "p.ini", "--virtual", "--passphrase-file", "pass.txt", "--show-secrets"});
    EXPECT_EQ(diff.exit, 1) << diff.err.toStdString();
    EXPECT_TRUE(diff.out.contains(QByteArray("Пароль сервера\t") + SampleUnit::Password + "\tZz9Zz9Zz\n"))
        << diff.out.toStdString();
}

// Without the right passphrase nothing is opened and the unit is not even read: a bad profile.
TEST_F(CliPassphrase, WithoutTheRightPassphraseNothingReachesTheUnit) {
    passphraseFile("pass.txt", "right\n");
    ASSERT_EQ(run({"read", "--virtual", "-o", "sealed.ini", "--passphrase-file", "pass.txt"}).exit, 0);
    profileElsewhere("sealed.ini", readBytes(file("sealed.ini")));
    passphraseFile("wrong.txt", "wrong\n");
    passphraseFile("empty.txt", "\nright\n");
    struct Case {
        const char *name;
        QStringList options;
        QString told;
    };
    const Case cases[] = {
        {"wrong passphrase", {"--passphrase-file", "wrong.txt"}, ": неверный пароль профиля"},
        {"no passphrase and no terminal",
         {},
         "Профиль sealed.ini зашифрован паролем: укажите --passphrase-file ФАЙЛ"},
        {"empty first line",
         {"--passphrase-file", "empty.txt"},
         "Файл пароля empty.txt: первая строка пуста"},
        {"no such file", {"--passphrase-file", "none.txt"}, "Не удалось открыть файл пароля none.txt: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QStringList &command :
             {QStringList{"write", "sealed.ini"}, QStringList{"diff", "sealed.ini"},
              QStringList{"station", "sealed.ini", "--database", "fleet.qvx", "--count", "1"}}) {
            SCOPED_TRACE(command.first().toStdString());
            const CliResult result = runElsewhere(command + QStringList{"--virtual"} + c.options);
            EXPECT_EQ(result.exit, 2);
            EXPECT_TRUE(result.err.contains(c.told)) << result.err.toStdString();
            EXPECT_FALSE(result.err.contains("Данные успешно считаны из устройства"));
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
            EXPECT_FALSE(result.err.contains("wrong\n") || result.err.contains("right"));
        }
    }
    // A profile on standard input cannot be followed by a passphrase typed there.
    const CliResult piped = runElsewhere({"write", "-", "--virtual"}, readBytes(file("sealed.ini")));
    EXPECT_EQ(piped.exit, 2);
    EXPECT_TRUE(piped.err.contains("зашифрован паролем: укажите --passphrase-file"))
        << piped.err.toStdString();
}

// What the account sealing does stays: refused elsewhere, taken at home, nothing asked.
TEST_F(CliPassphrase, AnAccountSealedProfileOpensAtHomeOnly) {
    const CliResult read = run({"read", "--virtual", "-o", "mine.ini"});
    ASSERT_EQ(read.exit, 0) << read.err.toStdString();
    const QByteArray bytes = readBytes(file("mine.ini"));
    EXPECT_TRUE(valueOf(bytes, "ServPassDef").startsWith(CredentialVault::kMarker));
    EXPECT_FALSE(PassphraseSeal::isSealed(valueOf(bytes, "ServPassDef")));
    EXPECT_EQ(run({"diff", "mine.ini", "--virtual"}).exit, 0);

    profileElsewhere("mine.ini", bytes);
    const CliResult elsewhere = runElsewhere({"diff", "mine.ini", "--virtual"});
#ifdef _WIN32
    // Windows seals for the account itself, not for a key file in the home: another home of the
    // same account opens it.
    EXPECT_EQ(elsewhere.exit, 0) << elsewhere.err.toStdString();
#else
    EXPECT_EQ(elsewhere.exit, 2);
    EXPECT_TRUE(elsewhere.err.contains("Пароль сервера): зашифрован для другого пользователя или компьютера"))
        << elsewhere.err.toStdString();
#endif
}

TEST_F(CliPassphrase, PlainSecretsOnlyWhenAskedFor) {
    const CliResult plain = run({"read", "--virtual", "--plain-secrets"});
    ASSERT_EQ(plain.exit, 0) << plain.err.toStdString();
    EXPECT_EQ(valueOf(plain.out, "ServPassDef"), SampleUnit::Password);
    EXPECT_EQ(valueOf(plain.out, "WiFiKey"), SampleUnit::NetworkKey);
    profileElsewhere("plain.ini", plain.out);
    EXPECT_EQ(runElsewhere({"diff", "plain.ini", "--virtual"}).exit, 0);

    writeBytes(file("pass.txt"), "x\n");
    const CliResult both = run({"read", "--virtual", "--plain-secrets", "--passphrase-file", "pass.txt"});
    EXPECT_EQ(both.exit, 2);
    EXPECT_TRUE(both.err.contains("Укажите либо --passphrase-file, либо --plain-secrets"));
    const CliResult onWrite = run({"write", "x.ini", "--virtual", "--plain-secrets"});
    EXPECT_EQ(onWrite.exit, 2);
    EXPECT_TRUE(onWrite.err.contains("Команда write не принимает параметр --plain-secrets"));
}

} // namespace
