// lumivane-cli's help and its refusals with the English catalogue installed, in this process: the
// texts of the command table are looked up when they are shown, so the language installed at that
// moment is the one they come out in, whatever was shown before.
#include "cli/command_table.h"
#include "cli/options.h"
#include "registry/device_database.h"
#include "registry/history.h"
#include "registry/register_store.h"
#include "settings/credential_vault.h"
#include "settings/manifest.h"
#include "settings/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QStringList kCommands = {"list",    "read",    "write",     "diff",      "dump-log", "clear-log",
                               "station", "history", "export-db", "import-db", "doctor",   "help"};

// The first Cyrillic letter of a text, or nothing: what a text the catalogue missed looks like.
QString cyrillicIn(const QString &text) {
    static const QRegularExpression letter(QStringLiteral("[\\x{0400}-\\x{04FF}]+"));
    return letter.match(text).captured(0);
}

struct Entry {
    QString context;
    QString source;
    QString translation;
};

// An element's text as the catalogue means it: a control character the text holds (the "\r" of a
// two-line caption) stands there as <byte value="xd"/>.
QString textOf(QXmlStreamReader &xml) {
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("byte")) {
                const QString value = xml.attributes().value(QLatin1String("value")).toString();
                bool ok = false;
                const uint code = value.startsWith(u'x') ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok);
                if (ok)
                    text += QChar(static_cast<char16_t>(code));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

std::vector<Entry> catalogueEntries(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<Entry> entries;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            entries.push_back({context, textOf(xml), {}});
        else if (xml.name() == QLatin1String("translation") && !entries.empty())
            entries.back().translation = textOf(xml);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

// The %1, %2 ... a text takes, in their order of number: an English text that lost one drops
// that argument, and one that gained one shows a bare "%3".
QStringList placeholders(const QString &text) {
    static const QRegularExpression mark(QStringLiteral("%\\d"));
    QStringList found;
    for (auto matches = mark.globalMatch(text); matches.hasNext();)
        found.append(matches.next().captured(0));
    found.sort();
    return found;
}

// What a text is joined to others by: the lines of the help follow one another by their newlines,
// and a piece such as " (number %1 not found)" or ": %1 replaced by %2" is glued to a text before it.
QString edges(const QString &text) {
    static const QRegularExpression head(QStringLiteral("^[\\s:;]*")), tail(QStringLiteral("\\s*$"));
    return head.match(text).captured(0) + u'|' + tail.match(text).captured(0);
}

TEST(EnglishCatalogue, EveryTextKeepsItsArgumentsAndTheEdgesItIsJoinedBy) {
    const std::vector<Entry> entries = catalogueEntries(QStringLiteral(LUMIVANE_ENGLISH_CATALOGUE_SOURCE));
    ASSERT_FALSE(entries.empty());
    for (const Entry &entry : entries) {
        SCOPED_TRACE((entry.context + u' ' + entry.source).toStdString());
        ASSERT_FALSE(entry.translation.isEmpty());
        EXPECT_EQ(placeholders(entry.translation).join(u' ').toStdString(),
                  placeholders(entry.source).join(u' ').toStdString());
        EXPECT_EQ(edges(entry.translation).toStdString(), edges(entry.source).toStdString());
    }
}

class CliInEnglish : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(english_.load(QStringLiteral(LUMIVANE_ENGLISH_CATALOGUE)))
            << "catalogue " << LUMIVANE_ENGLISH_CATALOGUE;
    }
    void english() { ASSERT_TRUE(QCoreApplication::installTranslator(&english_)); }
    void russian() { QCoreApplication::removeTranslator(&english_); }

    int argc_ = 1;
    char name_[16] = "tests_cli";
    char *argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
    QTranslator english_;
};

TEST_F(CliInEnglish, TheGeneralHelpAndEveryCommandsOwnFollowTheLanguageInstalledWhenShown) {
    // Russian first, so the table is built before the catalogue comes: a table that kept the text
    // of its first showing would stay Russian below.
    const QString russianHelp = GeneralHelp();
    ASSERT_TRUE(russianHelp.startsWith(QStringLiteral("Использование: lumivane-cli КОМАНДА")));

    english();
    const QString help = GeneralHelp();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: lumivane-cli COMMAND [OPTIONS]\n\nCommands:\n")))
        << help.toStdString();
    EXPECT_EQ(cyrillicIn(help).toStdString(), "") << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("\n  list                 FTDI USB devices plugged in\n")));
    EXPECT_TRUE(help.contains(QStringLiteral("\nCommon options:\n  --unit N ")));
    EXPECT_TRUE(help.contains(QStringLiteral("\nExit codes: 0 done, 1 ")));
    // The same lines in the same order: one summary per command, none lost or doubled.
    EXPECT_EQ(help.count(u'\n'), russianHelp.count(u'\n'));
    for (const QString &command : kCommands) {
        SCOPED_TRACE(command.toStdString());
        EXPECT_TRUE(help.contains(QStringLiteral("\n  ") + command + u' '));
        const QString own = CommandHelp(command).value_or(QString());
        EXPECT_TRUE(own.startsWith(QStringLiteral("Usage: lumivane-cli ") + command)) << own.toStdString();
        EXPECT_EQ(cyrillicIn(own).toStdString(), "") << own.toStdString();
        EXPECT_EQ(own.contains(QStringLiteral("\nCommon options:\n")), command != "doctor");
    }

    russian();
    EXPECT_EQ(GeneralHelp(), russianHelp);
}

TEST_F(CliInEnglish, ARefusalOfEveryKindComesOutEnglish) {
    english();
    QTemporaryDir home;
    CredentialVault vault(home.filePath(QStringLiteral("keys")));
    const auto parseError = [](const QStringList &line) { return ParseArguments(line).error; };
    const auto firstOf = [](const QStringList &lines) { return lines.value(0); };

    struct Case {
        const char *kind;
        QString made;
        QString expected;
    };
    const Case cases[] = {
        {"an option the parser does not know", parseError({"read", "--bogus"}), "Unknown option --bogus"},
        {"an option's value", parseError({"read", "--unit", "0"}),
         "The unit number must be from 1 to 99999: 0"},
        {"an option another command owns", parseError({"list", "--yes"}),
         "Command list does not take option --yes"},
        {"a missing profile", parseError({"write"}),
         "Command write needs a profile (or \"-\" for standard input)"},
        {"what a command requires of its line", parseError({"export-db", "--database", "fleet.qvx"}),
         "Command export-db needs a file: -o FILE.qvx"},
        {"what the station requires of its line", parseError({"station", "p.ini"}),
         "Command station needs a device database: --database DATABASE.qvx"},
        {"an empty profile", firstOf(ReadProfile("", "p.ini", vault, false).refusals),
         "p.ini: The profile file is empty"},
        {"a misspelt key of a profile",
         firstOf(ReadProfile("[DEVICE]\nPeriodDeff=5\n", "p.ini", vault, false).refusals),
         "p.ini:2: PeriodDeff: no such key; did you mean PeriodDef?"},
        {"a list of units",
         firstOf(ReadManifest("\"number;SERVER.Port\n", "units.csv", vault, false).refusals),
         "units.csv: row 1: quote not closed"},
        {"the registry on a server", RegistryTexts::cannotConnect("depot.example/fleet", "timeout"),
         "Device database depot.example/fleet cannot be reached: timeout"},
        {"a companion named as the database", CompanionRefusedText("fleet-srv.qvx", "fleet.qvx"),
         "fleet-srv.qvx is the -srv file of device database fleet.qvx, not a device database: open "
         "fleet.qvx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.made.toStdString(), c.expected.toStdString()) << c.kind;

        // A folder where the encryption key should be: the secrets are not stored, and the reason is
        // told in the language shown. (Windows seals for the account and keeps no key file.)
#ifndef _WIN32
    CredentialVault blocked(home.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(QDir().mkpath(blocked.keyFilePath()));
    EXPECT_FALSE(blocked.protect(QStringLiteral("secret")));
    EXPECT_EQ(
        blocked.keyProblem().toStdString(),
        QStringLiteral("encryption key %1 is not a regular file").arg(blocked.keyFilePath()).toStdString());
#endif
}

// The history's table is for a person: its result column follows the language; what the
// history holds (the operation's name) stays as it was written.
TEST_F(CliInEnglish, TheHistoryTableNamesItsResultsInTheLanguageShown) {
    HistoryRow done;
    done.time = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    done.unit = 42;
    done.operation = HistoryOperation::Write;
    done.ok = true;
    HistoryRow failed = done;
    failed.ok = false;
    const std::vector<HistoryRow> rows{done, failed};
    const QString russianTable = HistoryTable(rows);
    english();
    const QStringList lines = HistoryTable(rows).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].section(u'\t', 4, 5).toStdString(), "write\tok");
    EXPECT_EQ(lines[1].section(u'\t', 4, 5).toStdString(), "write\terror");
    russian();
    EXPECT_EQ(HistoryTable(rows), russianTable);
}

} // namespace
