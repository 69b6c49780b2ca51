// diff -o: the differences between a unit and a profile as a profile of their own, which write
// then applies to a unit without touching anything else.
#include "settings/credential_vault.h"
#include "sim/sample_unit.h"
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

class CliDiffProfile : public CliTest {
protected:
    QByteArray readFile() const {
        const CliResult read = run({"read", "--virtual"});
        EXPECT_EQ(read.exit, 0) << read.err.toStdString();
        return read.out;
    }
    // The keys a settings file holds, as "SECTION.Key".
    static QStringList keysOf(const QByteArray &bytes) {
        QStringList keys;
        QString section;
        for (QByteArray line : bytes.split('\n')) {
            line = line.trimmed();
            if (line.startsWith('['))
                section = QString::fromLatin1(line.mid(1, line.indexOf(']') - 1));
            else if (const qsizetype eq = line.indexOf('='); eq > 0)
                keys.append(section + u'.' + QString::fromLatin1(line.left(eq)));
        }
        return keys;
    }
    QStringList diffKeys(const QString &profile, const QString &firmware) const {
        const CliResult json = run({"diff", profile, "--virtual", "--json", "--firmware", firmware});
        QStringList keys;
        for (const QJsonValue &row : QJsonDocument::fromJson(json.out).array())
            keys.append(row.toObject()["key"].toString());
        return keys;
    }
};

TEST_F(CliDiffProfile, TheProfileOfTheDifferencesHoldsThemAloneAndWritesThem) {
    QByteArray whole = readFile();
    ASSERT_TRUE(whole.contains("PeriodDef=30"));
    whole.replace("PeriodDef=30", "PeriodDef=45");
    whole.replace("Port=2224", "Port=2225");
    const struct {
        const char *name;
        QByteArray profile;
        QStringList keys; // what the profile of the differences holds
        QString firmware = QStringLiteral("1.01");
    } cases[] = {
        {"a whole file with two values changed", whole, {"SERVER.Port", "DEVICE.PeriodDef"}},
        {"a secret and a choice",
         "[SERVER]\nServPassDef=Zz9Zz9Zz\n[DEVICE]\nWriteMethod=1\n",
         {"SERVER.ServPassDef", "DEVICE.WriteMethod"}},
        {"a number written as the write corrects it", "[DEVICE]\nPeriodDef=045\n", {"DEVICE.PeriodDef"}},
        {"a network name over the parameter block",
         "[NET]\nWiFiName=yard-9\n",
         {"NET.WiFiName"},
         QStringLiteral("1.02")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file("p.ini"), c.profile);
        const CliResult diff = run({"diff", "p.ini", "-o", "d.ini", "--virtual", "--firmware", c.firmware});
        ASSERT_EQ(diff.exit, 1) << diff.err.toStdString();
        const QByteArray d = readBytes(file("d.ini"));
        QStringList expected = c.keys, held = keysOf(d);
        expected.sort();
        held.sort();
        EXPECT_EQ(held, expected) << d.toStdString();
        EXPECT_EQ(diffKeys("p.ini", c.firmware), keysOf(d)) << "in the order the diff lists them";
        EXPECT_FALSE(d.contains("Zz9Zz9Zz")) << "the password is sealed";
        if (held.contains("SERVER.ServPassDef")) {
            EXPECT_TRUE(d.contains("ServPassDef=" + CredentialVault::kMarker.toLatin1()));
        }
        // Over a unit like the one compared it lists the same differences, and a write of it is
        // proved by the unit's read-back.
        EXPECT_EQ(run({"diff", "d.ini", "--virtual", "--firmware", c.firmware}).out, diff.out);
        const CliResult write = run({"write", "d.ini", "--virtual", "--json", "--firmware", c.firmware});
        EXPECT_EQ(write.exit, 0) << write.err.toStdString();
        EXPECT_TRUE(QJsonDocument::fromJson(write.out).object()["verified"].toBool())
            << write.out.toStdString();
    }
}

// No difference: the file is still written, empty, so that none left from an earlier run passes
// for this one; write refuses it as it refuses any empty profile.
TEST_F(CliDiffProfile, NoDifferenceWritesAnEmptyProfile) {
    writeBytes(file("same.ini"), readFile());
    writeBytes(file("d.ini"), "[DEVICE]\nPeriodDef=45\n");
    const CliResult diff = run({"diff", "same.ini", "-o", "d.ini", "--virtual"});
    EXPECT_EQ(diff.exit, 0) << diff.err.toStdString();
    EXPECT_TRUE(readBytes(file("d.ini")).isEmpty());
    EXPECT_EQ(run({"write", "d.ini", "--virtual"}).exit, 2);
}

// The file is checked before the unit is read: never the profile itself, and one that can be
// written.
TEST_F(CliDiffProfile, AnOutputThatCannotBeWrittenIsRefusedFirst) {
    writeBytes(file("p.ini"), "[DEVICE]\nPeriodDef=45\n");
    const CliResult same = run({"diff", "p.ini", "-o", "p.ini", "--virtual"});
    EXPECT_EQ(same.exit, 2);
    EXPECT_TRUE(same.err.contains("Один и тот же файл")) << same.err.toStdString();
    EXPECT_EQ(readBytes(file("p.ini")), "[DEVICE]\nPeriodDef=45\n");
    const CliResult nowhere = run({"diff", "p.ini", "-o", file("no/such/folder/d.ini"), "--virtual"});
    EXPECT_EQ(nowhere.exit, 2);
    EXPECT_TRUE(nowhere.err.startsWith("Профиль различий не записать: ")) << nowhere.err.toStdString();
}

} // namespace
