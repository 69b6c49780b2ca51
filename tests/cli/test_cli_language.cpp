// lumivane-cli in either language: --lang beats LUMIVANE_LANG, a bad value is a usage error told
// in the language that is left, and what the command puts out for files and scripts does not change.
#include "settings/credential_vault.h"
#include "tests/support/cli_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The output without the sealed credentials, which differ run by run (each seal takes a new nonce).
QByteArray withoutSeals(const QByteArray &out) {
    QByteArray kept;
    for (const QByteArray &line : out.split('\n'))
        if (!line.contains("=" + CredentialVault::kMarker.toLatin1()))
            kept += line + '\n';
    return kept;
}

class CliLanguage : public CliTest {
protected:
    QProcessEnvironment environment() const override {
        QProcessEnvironment env = CliTest::environment();
        env.remove(QStringLiteral("LUMIVANE_LANG"));
        if (!variable.isEmpty())
            env.insert(QStringLiteral("LUMIVANE_LANG"), variable);
        return env;
    }
    QString variable;
};

TEST_F(CliLanguage, ABadLanguageIsAUsageErrorToldInTheLanguageLeft) {
    struct Case {
        const char *variable;
        QStringList args;
        const char *error;
    };
    const Case cases[] = {
        {"", {"--lang", "de", "list"}, "Язык: ru или en: de"},
        {"en", {"--lang", "de", "list"}, "Language: ru or en: de"},
        {"de", {"--lang", "EN", "list"}, "Язык: ru или en: EN"},
        {"en", {"list", "--lang", "ru", "--lang", "x"}, "Language: ru or en: x"},
        {"", {"list", "--lang"}, "Параметру --lang нужно значение"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        variable = QString::fromLatin1(c.variable);
        const CliResult result = run(c.args);
        EXPECT_EQ(result.exit, 2);
        EXPECT_TRUE(result.err.startsWith(QString::fromUtf8(c.error))) << result.err.toStdString();
    }
}

// Every command takes it, also those that take no other common option.
TEST_F(CliLanguage, EveryCommandTakesTheLanguage) {
    for (const char *command : {"help", "list"}) {
        SCOPED_TRACE(command);
        const CliResult result = run({"--virtual", command, "--lang", "en"});
        EXPECT_NE(result.exit, 2) << result.err.toStdString();
    }
    const CliResult help = run({"help", "--lang", "en"});
    EXPECT_EQ(help.exit, 0) << help.err.toStdString();
}

// A settings file and --json out of a read are the same bytes whichever language speaks.
TEST_F(CliLanguage, ReadOutputIsTheSameBytesInEitherLanguage) {
    for (const QStringList &read :
         {QStringList{"--virtual", "read"}, QStringList{"--virtual", "read", "--json"}}) {
        SCOPED_TRACE(read.join(u' ').toStdString());
        variable.clear();
        const CliResult russian = run(read);
        ASSERT_EQ(russian.exit, 0) << russian.err.toStdString();
        ASSERT_FALSE(russian.out.isEmpty());
        const CliResult option = run(QStringList(read) << "--lang"
                                                       << "en");
        variable = QStringLiteral("en");
        const CliResult environment = run(read);
        for (const CliResult *english : {&option, &environment}) {
            EXPECT_EQ(english->exit, 0) << english->err.toStdString();
            EXPECT_EQ(withoutSeals(english->out), withoutSeals(russian.out));
        }
    }
}

// What differs run by run whatever the language: a row's id, the times, the seals.
QByteArray blanked(const QByteArray &bytes) {
    static const QRegularExpression id(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    static const QRegularExpression time(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?Z?"));
    QString text = QString::fromUtf8(withoutSeals(bytes));
    text.replace(id, QStringLiteral("ID")).replace(time, QStringLiteral("TIME"));
    return text.toUtf8();
}

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a command leaves for machines: its --json and the files it writes.
struct Left {
    CliResult result;
    QByteArray database;
    QByteArray history;
    QList<QByteArray> report;
};

class CliLanguageFiles : public CliLanguage {
protected:
    void SetUp() override {
        CliLanguage::SetUp();
        ASSERT_EQ(run({"--virtual", "read", "-o", file("profile.ini")}).exit, 0);
        // A profile the unit does not hold yet, for the diff.
        QByteArray changed = bytesOf(file("profile.ini"));
        changed.replace("WiFiName=depot-wifi", "WiFiName=yard-wifi");
        ASSERT_TRUE(changed.contains("yard-wifi"));
        QFile out(file("changed.ini"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(changed);
    }
    // The command from a clean start, in the language given, and what it left.
    Left runIn(const QStringList &args, const char *language) {
        for (const char *name : {"fleet.qvx", "fleet-srv.qvx", "fleet-history.jsonl", "r.csv"})
            QFile::remove(file(QString::fromLatin1(name)));
        Left left;
        left.result = run(QStringList(args) << "--lang" << QString::fromLatin1(language));
        left.database = bytesOf(file("fleet.qvx")) + bytesOf(file("fleet-srv.qvx"));
        left.history = bytesOf(file("fleet-history.jsonl"));
        left.report = bytesOf(file("r.csv")).split('\n');
        return left;
    }
};

// --json, the database, its history and the report's values are the program's own texts in
// either language; the terminal's lines and the report's captions follow the language.
TEST_F(CliLanguageFiles, WhatIsKeptIsTheSameBytesInEitherLanguage) {
    struct Case {
        QStringList args;
        int exit;
    };
    const Case cases[] = {
        {{"--virtual", "read", "--json", "--database", "fleet.qvx"}, 0},
        {{"--virtual", "write", "profile.ini", "--json", "--database", "fleet.qvx"}, 0},
        {{"--virtual", "write", "changed.ini", "--json", "--no-verify"}, 0},
        {{"--virtual", "diff", "changed.ini", "--json"}, 1},
        {{"--virtual", "dump-log", "--json"}, 0},
        {{"--virtual", "clear-log", "--yes", "--json", "--database", "fleet.qvx"}, 0},
        {{"--virtual", "clear-log", "--json"}, 2},               // not confirmed
        {{"--virtual", "read", "--unit", "99999", "--json"}, 3}, // no such unit
        {{"--virtual", "station", "profile.ini", "--database", "fleet.qvx", "--report", "r.csv", "--count",
          "1", "--json"},
         0},
        // A unit that does not answer: its failed row, in the report and the history.
        {{"--virtual", "station", "profile.ini", "--database", "fleet.qvx", "--report", "r.csv", "--count",
          "2", "--fail-unit", "2", "--json"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Left russian = runIn(c.args, "ru");
        const Left english = runIn(c.args, "en");
        EXPECT_EQ(russian.result.exit, c.exit) << russian.result.err.toStdString();
        EXPECT_EQ(english.result.exit, c.exit) << english.result.err.toStdString();
        ASSERT_FALSE(russian.result.out.isEmpty());
        EXPECT_EQ(blanked(english.result.out), blanked(russian.result.out));
        EXPECT_EQ(blanked(english.database), blanked(russian.database));
        EXPECT_EQ(blanked(english.history), blanked(russian.history));
        // The person's lines did change language.
        EXPECT_NE(english.result.err, russian.result.err);
        ASSERT_EQ(english.report.size(), russian.report.size());
        if (russian.report.size() > 1) {
            EXPECT_NE(english.report.first(), russian.report.first());
            EXPECT_TRUE(english.report.first().contains("MAC")) << english.report.first().toStdString();
            for (qsizetype i = 1; i < russian.report.size(); ++i)
                EXPECT_EQ(blanked(english.report[i]), blanked(russian.report[i]));
        }
    }
}

// The history keeps the program's own text; a person reads it in the language chosen.
TEST_F(CliLanguageFiles, HistoryShowsAKeptTextInTheLanguageChosen) {
    ASSERT_EQ(runIn({"--virtual", "write", "profile.ini", "--database", "fleet.qvx"}, "en").result.exit, 0);
    const CliResult russian = run({"history", "--database", "fleet.qvx"});
    const CliResult english = run({"history", "--database", "fleet.qvx", "--lang", "en"});
    ASSERT_EQ(russian.exit, 0) << russian.err.toStdString();
    ASSERT_EQ(english.exit, 0) << english.err.toStdString();
    // The write's row and its check's row.
    for (const auto &[kept, shown] :
         {std::pair{"Настройки записаны в устройство", "Settings written to the unit"},
          std::pair{"Данные успешно записаны в устройство", "Data written to the unit"}}) {
        EXPECT_TRUE(QString::fromUtf8(russian.out).contains(QString::fromUtf8(kept)))
            << russian.out.toStdString();
        EXPECT_FALSE(QString::fromUtf8(english.out).contains(QString::fromUtf8(kept)))
            << english.out.toStdString();
        EXPECT_TRUE(english.out.contains(shown)) << english.out.toStdString();
    }
    // The rows are the same but for what a person reads.
    EXPECT_EQ(english.out.count('\n'), russian.out.count('\n'));
}

} // namespace
