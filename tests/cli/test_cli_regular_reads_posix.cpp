// The command line reads a database, a profile, a list of units or the window's settings only
// when a regular file stands at the name: anything else planted there is refused at once, and
// nothing is written.
#include "io/whole_file.h"
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/planted_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

class CliRegularReads : public CliTest {
protected:
    // A read that waits shows here as a run that did not end.
    CliRegularReads() { finishTimeoutMs_ = 10000; }
    void TearDown() override {
        if (writer_ >= 0)
            ::close(writer_);
    }

    // Plants at the path; false when it could not be made here.
    bool plant(const QString &at, Planted what) { return PlantAt(at, what, writer_); }
    QStringList names() const {
        return QDir(home_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    int writer_ = -1;
};

// A profile or a list is the engineer's choice: his link is followed to what it leads to.
QString chosenFileRefusal(Planted what) {
    return what == Planted::Folder ? QStringLiteral("это папка") : WholeFileTexts::notRegular();
}

TEST_F(CliRegularReads, WhatIsNotARegularFileIsRefusedAtOnce) {
    struct Command {
        const char *name;
        const char *planted;
        QStringList args;
        int exit;
        // The standard error expected, for what was planted at the path.
        std::function<QString(const QString &at, Planted)> err;
        // The command's own copy of the program, so that the window's settings beside it are the
        // planted name.
        bool ownCopy = false;
    };
    const Command commands[] = {
        {"export-db",
         "fleet.qvx",
         {"export-db", "--database", file("fleet.qvx"), "-o", file("out.qvx")},
         1,
         [](const QString &at, Planted) {
             return QStringLiteral("База не выгружена: %1: Ошибка открытия файла").arg(at);
         }},
        {"write with a profile",
         "profile.ini",
         {"write", file("profile.ini"), "--virtual"},
         2,
         [](const QString &at, Planted what) {
             return QStringLiteral("Не удалось открыть файл профиля %1: %2").arg(at, chosenFileRefusal(what));
         }},
        {"station with a list of units",
         "units.csv",
         {"station", file("good.ini"), "--database", file("fleet.qvx"), "--manifest", file("units.csv"),
          "--virtual", "--count", "1"},
         2,
         [](const QString &at, Planted what) {
             return QStringLiteral("Не удалось открыть список устройств %1: %2")
                 .arg(at, chosenFileRefusal(what));
         }},
        {"history with the window's settings",
         "lumivane.ini",
         {"history"},
         2,
         [](const QString &, Planted) {
             return QStringLiteral("База устройств не выбрана: --database БАЗА");
         },
         true},
    };
    for (const Command &c : commands) {
        for (const Plant &p : kPlants) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << p.name);
            for (const QString &name : names())
                ASSERT_TRUE(QFileInfo(file(name)).isDir() && !QFileInfo(file(name)).isSymLink()
                                ? QDir(file(name)).removeRecursively()
                                : QFile::remove(file(name)));
            if (writer_ >= 0)
                ::close(writer_);
            writer_ = -1;
            writeBytes(file("good.ini"), "[NET]\nWiFiName=yard\n");
            if (c.ownCopy) {
                ASSERT_TRUE(QFile::copy(QStringLiteral(LUMIVANE_CLI), file("lumivane-cli")));
            }
            const QString at = file(QString::fromLatin1(c.planted));
            ASSERT_TRUE(plant(at, p.what)) << std::strerror(errno);
            const QStringList before = names();
            QProcess process;
            if (c.ownCopy)
                prepareProgram(process, file("lumivane-cli"), c.args);
            else
                prepare(process, c.args);
            process.start();
            ASSERT_TRUE(process.waitForStarted());
            process.closeWriteChannel();
            const CliResult result = finish(process);
            EXPECT_EQ(result.exit, c.exit);
            EXPECT_EQ(result.err.trimmed(), c.err(at, p.what));
            EXPECT_EQ(names(), before) << "a file was written";
        }
    }
}

} // namespace
