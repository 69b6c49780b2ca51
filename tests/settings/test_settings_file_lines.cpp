#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "settings/program_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The lines of a file with their own ends.
QList<QByteArray> linesOf(const QByteArray &file) {
    QList<QByteArray> lines;
    for (qsizetype start = 0; start < file.size();) {
        const qsizetype newline = file.indexOf('\n', start);
        const qsizetype end = newline < 0 ? file.size() : newline + 1;
        lines.append(file.mid(start, end - start));
        start = end;
    }
    return lines;
}

// A hand-edited settings file goes through the program's start and end: every line it does not own
// stays byte for byte, with its own end, and a second run changes nothing more.
TEST(SettingsFileLines, LinesTheProgramDoesNotOwnStayAsTheyWere) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lumivane.ini"));
    struct Case {
        const char *name;
        QByteArray file;
        QList<QByteArray> kept; // lines (with their ends) the saved file must hold once each
        QByteArray lineEnd;     // every line of the saved file ends so
    };
    const Case cases[] = {
        {"a section line without its bracket",
         "[MISC]\nUnRead=1\n[broken\nkey after broken=5\n",
         {"[broken\n", "key after broken=5\n", "UnRead=1\n"},
         "\n"},
        {"lines without an equals sign",
         "[NET]\nplain words\nWiFiName=yard\n  indented note\n[MISC]\n=no key\n",
         {"plain words\n", "  indented note\n", "=no key\n", "WiFiName=yard\n"},
         "\n"},
        {"CR LF with a byte order mark",
         "\xEF\xBB\xBF[SERVER]\r\nPort=2224\r\nnote line\r\n; comment\r\n\r\n[Other]\r\nx=1\r\n",
         {"\xEF\xBB\xBF[SERVER]\r\n", "Port=2224\r\n", "note line\r\n", "; comment\r\n", "[Other]\r\n",
          "x=1\r\n"},
         "\r\n"},
        {"CR LF without an end on the last line",
         "[DEVICE]\r\nPeriodDef=9\r\nlast words",
         {"[DEVICE]\r\n", "PeriodDef=9\r\n", "last words\r\n"},
         "\r\n"},
        {"a key spelt with blanks and another case",
         "[device]\nperioddef = 9\n",
         {"[device]\n", "perioddef = 9\n"},
         "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(ini, c.file);
        QByteArray afterFirst;
        for (int run = 0; run < 3; ++run) {
            ProgramRun program(ini, dir.filePath(QStringLiteral("keys")));
            program.load();
            ASSERT_TRUE(program.save());
            if (run == 0)
                afterFirst = readBytes(ini);
        }
        const QByteArray saved = readBytes(ini);
        EXPECT_EQ(saved, afterFirst) << "the file grows or changes at every start";
        const QList<QByteArray> lines = linesOf(saved);
        for (const QByteArray &line : c.kept)
            EXPECT_EQ(lines.count(line), 1) << line.constData();
        for (const QByteArray &line : lines) {
            EXPECT_TRUE(line.endsWith(c.lineEnd)) << line.constData();
            if (c.lineEnd == "\n") {
                EXPECT_FALSE(line.endsWith("\r\n")) << line.constData();
            }
        }
        if (c.file.startsWith("\xEF\xBB\xBF")) {
            EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF[SERVER]"));
        }
    }
}

// Values the record holds come back from the file as they were saved: load, save and load again is
// a fixed point whatever bytes a value holds.
TEST(SettingsFileLines, EveryValueComesBackAsItWasSaved) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lumivane.ini"));
    const QString values[] = {
        QStringLiteral("a\x01z"),      QStringLiteral("tab\there"),      QStringLiteral("cr\rlf\n"),
        QStringLiteral("typed \\x01"), QStringLiteral("C:\\x64\\units"), QStringLiteral("  blanks  "),
        QStringLiteral("\\"),          QStringLiteral("\\x5C"),          QStringLiteral("[NET]"),
        QStringLiteral("k=v"),         QStringLiteral("сеть"),           QString(QChar(0)),
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        QFile::remove(ini);
        {
            ProgramRun first(ini, dir.filePath(QStringLiteral("keys")));
            first.load();
            first.record.setText(Field::WiFiName, value);
            ASSERT_TRUE(first.save());
        }
        ProgramRun second(ini, dir.filePath(QStringLiteral("keys")));
        second.load();
        EXPECT_EQ(second.record.text(Field::WiFiName), value);
    }
}

// A file that holds a raw control byte in a value (a hand edit, another tool) reads the same after
// the program saved it.
TEST(SettingsFileLines, ARawControlByteReadsTheSameAfterASave) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lumivane.ini"));
    for (const QByteArray &file :
         {QByteArray("[NET]\nWiFiName=a\x01z\n"), QByteArray("[NET]\nWiFiName=a\\x01z\n"),
          QByteArray("[NET]\nWiFiName=a\\x5cx01z\n"), QByteArray("[SERVER]\nIP=1.2.3.4\x7f\n")}) {
        SCOPED_TRACE(file.toStdString());
        writeBytes(ini, file);
        ProgramRun first(ini, dir.filePath(QStringLiteral("keys")));
        first.load();
        ASSERT_TRUE(first.save());
        ProgramRun second(ini, dir.filePath(QStringLiteral("keys")));
        second.load();
        EXPECT_EQ(second.record.text(Field::WiFiName), first.record.text(Field::WiFiName));
        EXPECT_EQ(second.record.text(Field::ip), first.record.text(Field::ip));
    }
}

} // namespace
