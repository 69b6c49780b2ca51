// What the command line does with what only POSIX systems have: the station stopped by a signal, a
// link planted at a file's name, a file size limit, the USB bus emulated under umockdev.
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using Result = CliResult;

class CliPosix : public CliTest {
protected:
    static void signal(const QProcess &process, int number) {
        ::kill(static_cast<pid_t>(process.processId()), number);
    }
};

// Two names of one file, one of them a link, are refused as the same file before any unit.
TEST_F(CliPosix, AFileNamedTwiceThroughALinkIsRefusedBeforeAnyUnit) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const QString profile = file("profile.ini"), db = file("fleet.qvx");
    const QByteArray fleet = "Quorvatex database 1.3\r\n1 records\r\n00007:\tPASSWORD=sevenpwd;\r\n";
    writeBytes(db, fleet);
    const QByteArray profileBytes = readBytes(profile);
    ASSERT_TRUE(QFile::link(db, file("link.qvx")));
    ASSERT_TRUE(QFile::link(profile, file("link.ini")));
    const struct {
        QStringList args;
        const char *says;
    } cases[] = {
        {{"station", profile, "--database", db, "--report", file("link.qvx"), "--virtual", "--count", "1"},
         "Один и тот же файл - база устройств и отчёт"},
        {{"write", file("link.ini"), "--database", profile, "--virtual"},
         "Один и тот же файл - файл настроек и база устройств"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result result = run(c.args);
        EXPECT_EQ(result.exit, 2) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
        EXPECT_EQ(readBytes(db), fleet);
        EXPECT_EQ(readBytes(profile), profileBytes);
    }
}

// A link planted where the command line writes a file (a shared folder): refused, naming the file
// and why (the database and the report before any unit is touched); the file it points at stays as
// it was, and none appears where it points.
TEST_F(CliPosix, NoFileIsWrittenThroughALink) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    writeBytes(file("own.txt"), "the user's own bytes\n");
    ASSERT_TRUE(QFile::link(file("own.txt"), file("to-own.qvx")));
    ASSERT_TRUE(QFile::link(file("nowhere/loot"), file("to-nowhere.qvx")));
    for (const QString &link : {file("to-own.qvx"), file("to-nowhere.qvx")}) {
        const struct {
            QStringList args;
            int exit;
        } cases[] = {
            {{"read", "--virtual", "-o", link}, 1},
            {{"dump-log", "--virtual", "-o", link}, 1},
            {{"station", file("profile.ini"), "--database", file("fleet.qvx"), "--report", link, "--virtual",
              "--count", "1"},
             2},
            {{"write", file("profile.ini"), "--database", link, "--virtual"}, 2},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.args.join(' ').toStdString());
            const Result result = run(c.args);
            EXPECT_EQ(result.exit, c.exit) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(link)) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains("символическая ссылка")) << result.err.toStdString();
            EXPECT_FALSE(result.err.contains("Данные успешно записаны в устройство"));
            EXPECT_EQ(readBytes(file("own.txt")), "the user's own bytes\n");
            EXPECT_FALSE(QFileInfo::exists(file("nowhere")));
        }
    }
}

// A disk that is full (here: the file size limit of the process) while a file is written: the
// command names the file and the reason, does not exit 0, and the previous file stays whole.
TEST_F(CliPosix, AFullDiskLeavesThePreviousFileWholeAndIsNoSuccess) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const QByteArray previous = "previous content\n";
    const struct {
        QStringList args;
        QString target;
        int exit;
        bool namesTheFile = true;
    } cases[] = {
        {{"read", "--virtual", "-o", file("out.ini")}, file("out.ini"), 1},
        // The log is copied into a temporary file first, which meets the limit there.
        {{"dump-log", "--virtual", "-o", file("log.bin")}, file("log.bin"), 1, false},
        // The report is written first, a header only, before any unit: a usage mistake.
        {{"station", file("profile.ini"), "--database", file("fleet.qvx"), "--report", file("r.csv"),
          "--virtual", "--count", "1"},
         file("r.csv"),
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        writeBytes(c.target, previous);
        QProcess process;
        prepare(process, c.args);
        process.setChildProcessModifier([] {
            // A write past the limit then fails with EFBIG, as one onto a full disk fails with ENOSPC.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{24, 24};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start();
        const Result result = finish(process);
        EXPECT_EQ(result.exit, c.exit) << result.err.toStdString();
        if (c.namesTheFile) {
            EXPECT_TRUE(result.err.contains(c.target + ": файл больше, чем разрешено"))
                << result.err.toStdString();
        }
        EXPECT_EQ(readBytes(c.target), previous);
        EXPECT_EQ(
            QDir(home_.path()).entryList({QFileInfo(c.target).fileName() + "*"}, QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(c.target).fileName()});
    }
}

TEST_F(CliPosix, DoctorOnABusWithoutBridgesSaysSoAndExitsThree) {
#ifndef UMOCKDEV_RUN
    GTEST_SKIP() << "umockdev-run is not installed";
#else
    const QString sentence = "USB-переходник FTDI не найден: подключите устройство кабелем USB.";
    const Result text = run({"doctor"}, {}, UMOCKDEV_RUN);
    EXPECT_EQ(text.exit, 3);
    // The sentence alone on standard error; the facts behind it on standard output.
    EXPECT_EQ(text.err, sentence + "\n");
    EXPECT_TRUE(QString::fromUtf8(text.out).contains("Переходников FTDI (0403) на шине USB нет."))
        << text.out.toStdString();
    EXPECT_FALSE(QString::fromUtf8(text.out).contains(sentence));

    const Result json = run({"doctor", "--json"}, {}, UMOCKDEV_RUN);
    EXPECT_EQ(json.exit, 3);
    const QJsonObject object = CliTest::json(json);
    EXPECT_FALSE(object["ok"].toBool());
    EXPECT_EQ(object["exit"].toInt(), 3);
    EXPECT_EQ(object["finding"].toString(), "no-bridge");
    EXPECT_EQ(object["sentence"].toString(), sentence);
#endif
}

TEST_F(CliPosix, ListOnABusWithoutBridgesSaysSo) {
#ifndef UMOCKDEV_RUN
    GTEST_SKIP() << "umockdev-run is not installed";
#else
    // Nothing printed at all looked like a hang or a fault; an empty bus is not an error, though.
    for (const QStringList &args : {QStringList{"list"}, QStringList{"list", "--json"}}) {
        const Result result = run(args, {}, UMOCKDEV_RUN);
        EXPECT_EQ(result.exit, 0) << args.join(' ').toStdString();
        EXPECT_EQ(result.err, "Устройства FTDI не найдены\n") << args.join(' ').toStdString();
    }
    EXPECT_TRUE(run({"list"}, {}, UMOCKDEV_RUN).out.isEmpty());
    EXPECT_EQ(json(run({"list", "--json"}, {}, UMOCKDEV_RUN))["devices"].toArray().size(), 0);
#endif
}

// A station stopped by a dropped session or by a reader that went away ends as Ctrl+C ends it:
// the unit in hand finished, the report and the database whole and in step, the summary said.
TEST_F(CliPosix, HangUpStopsTheStationCleanly) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    QProcess process;
    prepare(process, {"station", "profile.ini", "--database", "fleet.qvx", "--report", "r.csv", "--virtual"});
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    const Result stopped = stopStationAfterFirstLine(process, [&] { signal(process, SIGHUP); });
    ASSERT_TRUE(stopped.out.startsWith("90042\t")) << stopped.out.toStdString();

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(stopped.exit, 0) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.err.endsWith("Станция остановлена\n")) << stopped.err.toStdString();
    const qsizetype units = stopped.out.count('\n') - 1; // the summary
    ASSERT_GE(units, 1);
    EXPECT_TRUE(stopped.out.endsWith(QString("Записано: %1, ошибок: 0, всего: %1\n").arg(units).toUtf8()));
    EXPECT_EQ(readBytes(file("r.csv")).count('\n'), units + 1);
    EXPECT_TRUE(readBytes(file("fleet.qvx")).contains(QString("\r\n%1 records\r\n").arg(units).toUtf8()));
}

TEST_F(CliPosix, AReaderThatGoesAwayStopsTheStationCleanly) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    QProcess shell;
    // The station's own exit code and its standard error, behind "| head -1".
    prepareProgram(
        shell, QStringLiteral("/bin/bash"),
        {"-c",
         QStringLiteral("'%1' station profile.ini --database fleet.qvx --report r.csv --virtual 2>err.txt "
                        "| head -1; echo ${PIPESTATUS[0]} >code.txt")
             .arg(QStringLiteral(LUMIVANE_CLI))});
    shell.start();
    const Result pipeline = finish(shell);
    EXPECT_TRUE(pipeline.out.startsWith("90042\t")) << pipeline.out.toStdString();
    EXPECT_EQ(readBytes(file("code.txt")), "0\n") << readBytes(file("err.txt")).toStdString();
    const QString err = QString::fromUtf8(readBytes(file("err.txt")));
    EXPECT_TRUE(err.contains("Станция остановлена\n")) << err.toStdString();
    const QRegularExpressionMatch summary =
        QRegularExpression("Записано: (\\d+), ошибок: 0, всего: \\d+\n$").match(err);
    ASSERT_TRUE(summary.hasMatch()) << err.toStdString();
    const int units = summary.captured(1).toInt();
    ASSERT_GE(units, 1);
    EXPECT_EQ(readBytes(file("r.csv")).count('\n'), units + 1) << "the report is not a unit behind";
    EXPECT_TRUE(readBytes(file("fleet.qvx")).contains(QString("\r\n%1 records\r\n").arg(units).toUtf8()));
}

} // namespace
