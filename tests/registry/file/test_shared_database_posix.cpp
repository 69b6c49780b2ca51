// The device database shared with other writers: the window, the command line, stations, other
// computers, a person with a text editor. A save puts in what this program changed and nothing
// else, inside a lock, and leaves every other byte of the file as it was.
#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "registry/device_register.h"
#include "registry/file_store.h"
#include "registry/file_store_history_lines.h"
#include "registry/file_store_lock.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Entries as the file would show them, in a failure's message.
void PrintTo(const DeviceEntry &entry, std::ostream *out) {
    *out << FormatEntryLine(entry).trimmed().constData();
}

namespace {

const QByteArray kHeader = "Quorvatex database 1.3\r\n";

QByteArray line(int number, const QByteArray &password) {
    DeviceEntry e;
    e.Number = number;
    e.PASSWORD = password;
    return FormatEntryLine(e);
}

// The line a writer below makes for a unit it has just written.
QByteArray written(int number, const QByteArray &password, const QByteArray &mobile = {}) {
    DeviceEntry e;
    e.Number = number;
    e.PASSWORD = password;
    e.PERIODWR = 10;
    e.PERIODSEND = 300;
    e.IP = "10.20.30.40";
    e.PORT = "2225";
    e.TELNUM = mobile;
    return FormatEntryLine(e);
}

// One writer of the database, as the window or one run of the command line is: it opens the
// database, and enters each unit it writes.
struct Writer {
    explicit Writer(const QString &path, DatabaseLock::Timing timing = {}) {
        db.setLockTiming(timing);
        db.setRememberedDatabase(path);
        db.OpenLastClick();
    }
    std::optional<QString> write(int number, const QString &password) {
        record.showUnitNumber(number);
        record.setText(Field::edPassword, password);
        record.setText(Field::Edit1, "10");
        record.setText(Field::Edit2, "300");
        record.setText(Field::ip, "10.20.30.40");
        record.setText(Field::port, "2225");
        return db.recordUnitCallback()();
    }
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    DeviceDatabase db{record, status, prompts};
};

// The files a folder holds, temporary and lock files included.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class SharedDatabaseTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    const QString fleet = path("fleet.qvx");
    const QString companion = path("fleet-srv.qvx");
};

// The window opened the database; the command line gave unit 42 a new password and someone took
// unit 9 out by hand; the window then writes another unit. Neither the old password nor unit 9
// come back, in the database or in the companion the data server reads.
TEST_F(SharedDatabaseTest, ASaveNeverPutsBackAnotherWritersOlderEntries) {
    writeBytes(fleet,
               kHeader + "3 records\r\n" + line(42, "OldPass1") + line(9, "ninenine") + line(7, "sevenpwd"));
    Writer window(fleet);
    ASSERT_EQ(window.db.deviceRegister().count(), 3);

    Writer cli(fleet);
    ASSERT_EQ(cli.write(42, "NewPass9"), std::nullopt);
    QByteArray edited = readBytes(fleet);
    edited.replace(line(9, "ninenine"), "");
    edited.replace("3 records", "2 records");
    writeBytes(fleet, edited);

    ASSERT_EQ(window.write(43, "Pass0043"), std::nullopt);
    EXPECT_EQ(readBytes(fleet), kHeader + "3 records\r\n" + written(42, "NewPass9") + line(7, "sevenpwd") +
                                    written(43, "Pass0043"));
    EXPECT_EQ(readBytes(companion), kHeader + "3 records\r\n"
                                              "00042:\tPASSWORD=NewPass9;\r\n"
                                              "00007:\tPASSWORD=sevenpwd;\r\n"
                                              "00043:\tPASSWORD=Pass0043;\r\n");
    // The window now shows what the file holds.
    const DeviceRegister &shown = window.db.deviceRegister();
    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.at(shown.FindEntry(42)).PASSWORD, "NewPass9");
    EXPECT_EQ(shown.FindEntry(9), -1);
}

// Units this program changed but could not save yet (the database was busy) meet entries other
// writers made meanwhile, while unrelated saves move the file's time: for each unit the entry of
// the latest change stays, whichever writer made it and in whatever order the saves come. Three
// writers, every order of their changes and saves; the unrelated writer changes unit 43.
TEST_F(SharedDatabaseTest, WaitingChangesAndOtherWritersEntriesTheLatestChangeOfEachUnitStays) {
    const struct {
        const char *name;
        int units[3]; // the unit each writer changes
    } cases[] = {
        {"two writers on one unit, a third saves another", {42, 42, 43}},
        {"three writers on one unit", {42, 42, 42}},
    };
    const QString passwords[3] = {"Writer_A", "Writer_B", "Writer_C"};
    // Every order of the six events in which each writer's change comes before its save:
    // event 2w is writer w's change, 2w + 1 its save.
    std::vector<std::vector<int>> orders;
    std::vector<int> events{0, 1, 2, 3, 4, 5};
    do {
        bool valid = true;
        std::vector<int> at(6);
        for (int i = 0; i < 6; ++i)
            at[static_cast<size_t>(events[static_cast<size_t>(i)])] = i;
        for (int w = 0; w < 3; ++w)
            valid = valid && at[static_cast<size_t>(2 * w)] < at[static_cast<size_t>(2 * w + 1)];
        if (valid)
            orders.push_back(events);
    } while (std::next_permutation(events.begin(), events.end()));
    ASSERT_EQ(orders.size(), 90u);

    for (const auto &c : cases) {
        for (const std::vector<int> &order : orders) {
            QString trace = QString::fromUtf8(c.name) + ":";
            for (const int event : order)
                trace += QStringLiteral(" %1%2").arg(QChar('A' + event / 2), event % 2 ? "save" : "change");
            SCOPED_TRACE(trace.toStdString());
            writeBytes(fleet, kHeader + "2 records\r\n" + line(42, "OldPass1") + line(43, "OldPass3"));
            QFile::remove(path("fleet-history.jsonl"));
            std::vector<std::unique_ptr<Writer>> writers;
            for (int w = 0; w < 3; ++w)
                writers.push_back(std::make_unique<Writer>(fleet, DatabaseLock::Timing{0, 30000}));
            // The writer whose change of each unit came last, and each writer's expected note.
            QHash<int, int> latest;
            std::vector<int> changedAt(3, -1);
            QHash<int, int> savedLatestAt; // unit -> order index of the newest change in the file
            std::vector<bool> expectKept(3, false);
            for (size_t i = 0; i < order.size(); ++i) {
                const int w = order[i] / 2;
                Writer &writer = *writers[static_cast<size_t>(w)];
                const int unit = c.units[w];
                // Changes a few milliseconds apart: the order of the changes is plain in their times.
                QThread::msleep(3);
                if (order[i] % 2 == 0) {
                    DatabaseLock busy(fleet);
                    ASSERT_EQ(busy.acquire(), std::nullopt);
                    ASSERT_TRUE(writer.write(unit, passwords[w]).has_value());
                    latest[unit] = w;
                    changedAt[static_cast<size_t>(w)] = static_cast<int>(i);
                } else {
                    ASSERT_EQ(writer.db.SaveClick(), std::nullopt);
                    const int mine = changedAt[static_cast<size_t>(w)];
                    if (savedLatestAt.value(unit, -1) > mine)
                        expectKept[static_cast<size_t>(w)] = true;
                    else
                        savedLatestAt[unit] = mine;
                    const QString kept =
                        QStringLiteral("В базе оставлены более новые записи другой программы: %1")
                            .arg(unit, 5, 10, QChar('0'));
                    EXPECT_EQ(writer.status.note() == kept, expectKept[static_cast<size_t>(w)])
                        << "writer " << char('A' + w) << ": " << writer.status.note().toStdString();
                }
            }
            const QByteArray file = readBytes(fleet);
            for (const int unit : {42, 43}) {
                const QByteArray expected = latest.contains(unit)
                                                ? written(unit, passwords[latest[unit]].toLatin1())
                                                : line(unit, "OldPass3");
                EXPECT_TRUE(file.contains(expected)) << unit << "\n" << file.constData();
                const QByteArray password =
                    latest.contains(unit) ? passwords[latest[unit]].toLatin1() : "OldPass3";
                EXPECT_TRUE(readBytes(companion).contains(
                    QStringLiteral("%1:\tPASSWORD=").arg(unit, 5, 10, QChar('0')).toLatin1() + password));
            }
        }
    }
}

// Lines the reader does not take (junk, no password, number 0, past the count), line ends other
// than CR LF, a version other than 1.3, a line longer than the reader's piece: a save that changes
// one unit and adds another leaves all of them as they were.
TEST_F(SharedDatabaseTest, EveryLineThisProgramDidNotChangeGoesBackByteForByte) {
    const QByteArray longLine = "00005:\tPASSWORD=fivefive;\tNOTE=" + QByteArray(1100, 'n') + "\r\n";
    const QByteArray l42 = written(42, "NewPass9"), l43 = written(43, "Pass0043");
    const struct {
        const char *name;
        QByteArray before, after;
    } cases[] = {
        {"lines the reader skips",
         kHeader + "5 records\r\njunk\r\n00000:\tPASSWORD=zerozero;\r\n00006:\tIP=1.1.1.1;\r\n" +
             line(42, "OldPass1") + "00008: PASSWORD=;\r\n",
         kHeader + "6 records\r\njunk\r\n00000:\tPASSWORD=zerozero;\r\n00006:\tIP=1.1.1.1;\r\n" + l42 +
             "00008: PASSWORD=;\r\n" + l43},
        {"a count lower than the entries",
         kHeader + "1 records\r\n" + line(42, "OldPass1") + "00009:\tPASSWORD=ninenine;\r\n",
         kHeader + "2 records\r\n" + l42 + l43 + "00009:\tPASSWORD=ninenine;\r\n"},
        {"a count higher than the entries", kHeader + "7 records\r\n" + line(42, "OldPass1"),
         kHeader + "2 records\r\n" + l42 + l43},
        {"no line end at the end of the file",
         kHeader + "2 records\r\n" + line(42, "OldPass1") + "00007: PASSWORD=sevenpwd; PIN=1234",
         kHeader + "3 records\r\n" + l42 + "00007: PASSWORD=sevenpwd; PIN=1234\r\n" + l43},
        {"plain LF lines and another version",
         "Quorvatex database 2.0\n2 records\n00007:\tPASSWORD=sevenpwd;\n" + line(42, "OldPass1"),
         "Quorvatex database 2.0\n3 records\n00007:\tPASSWORD=sevenpwd;\n" + l42 + l43},
        {"count line with words after the number",
         kHeader + " 1 records (edited by hand)\r\n" + line(42, "OldPass1"),
         kHeader + "2 records\r\n" + l42 + l43},
        {"a long line counts as two", kHeader + "3 records\r\n" + longLine + line(42, "OldPass1"),
         kHeader + "4 records\r\n" + longLine + l42 + l43},
        {"a unit twice: both lines changed",
         kHeader + "3 records\r\n" + line(42, "first..1") + "x\r\n" + line(42, "OldPass1"),
         kHeader + "4 records\r\n" + l42 + "x\r\n" + l42 + l43},
        {"only the fields other tools fill survive a change",
         kHeader + "1 records\r\n00042: PASSWORD=OldPass1; TELNUM=+7900; IP=9.9.9.9; NOTE=x\r\n",
         kHeader + "2 records\r\n" + written(42, "NewPass9", "+7900") + l43},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(fleet, c.before);
        Writer writer(fleet);
        ASSERT_EQ(writer.write(42, "NewPass9"), std::nullopt);
        ASSERT_EQ(writer.write(43, "Pass0043"), std::nullopt);
        EXPECT_EQ(readBytes(fleet), c.after);
    }
}

// Every prefix of a database (a file cut anywhere, or written by hand up to any point) that still
// has its two first lines: a save that changes unit 42 and adds unit 43 gives a file that reads as
// the prefix read with those two changes, and keeps every line of the prefix that it did not change.
TEST_F(SharedDatabaseTest, EveryCutOfTheFileTakesTheChangesAndKeepsTheRest) {
    const QByteArray whole = kHeader + "4 records\r\n" + line(7, "sevenpwd") + "junk line\r\n" +
                             "00042: PASSWORD=OldPass1; PIN=12\r\n" + "00009:\tPASSWORD=nine";
    CommandInfo status;
    for (qsizetype cut = kHeader.size() + 1; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const QByteArray before = whole.left(cut);
        writeBytes(fleet, before);
        DeviceRegister expected;
        ASSERT_EQ(expected.ReadDatabase(fleet, status), DatabaseRead);
        DeviceEntry e42 = expected.FindEntry(42) >= 0 ? expected.at(expected.FindEntry(42)) : DeviceEntry{};
        e42.Number = 42;
        e42.PASSWORD = "NewPass9";
        DeviceEntry e43;
        e43.Number = 43;
        e43.PASSWORD = "Pass0043";

        DeviceRegister units;
        ASSERT_EQ(units.ReadDatabase(fleet, status), DatabaseRead);
        units.PutEntry(e42);
        units.PutEntry(e43);
        ASSERT_EQ(units.WriteDatabase(fleet, "fleet.qvx", status), std::nullopt);
        expected.PutEntry(e42);
        expected.PutEntry(e43);

        const QByteArray after = readBytes(fleet);
        DeviceRegister back;
        ASSERT_EQ(back.ReadDatabase(fleet, status), DatabaseRead) << after.constData();
        EXPECT_EQ(back.entries(), expected.entries()) << after.constData();
        const qsizetype countEnd = before.indexOf('\n', kHeader.size());
        if (countEnd < 0)
            continue;
        for (const QByteArray &kept : before.mid(countEnd + 1).split('\n')) {
            if (!kept.contains("00042") && !kept.isEmpty()) {
                EXPECT_TRUE(after.contains(kept)) << kept.constData();
            }
        }
    }
}

// Writers in separate processes, each entering its own units one run after another, all at once:
// every unit reaches the database, the companion holds the same units, and every writer was told
// the truth (a save it was told had worked holds its unit).
TEST_F(SharedDatabaseTest, ManyProcessesWritingAtOnceLoseNoUnit) {
    constexpr int kWriters = 4, kUnits = 12;
    writeBytes(fleet, kHeader + "0 records\r\n");
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            for (int u = 0; u < kUnits; ++u) {
                Writer run(fleet, {20000, 30000}); // a run of the command line: open, write one unit
                const int number = 1000 * (w + 1) + u;
                if (const auto failure = run.write(number, QStringLiteral("pw%1").arg(number))) {
                    std::fprintf(stderr, "unit %d: %s\n", number, failure->toUtf8().constData());
                    ++failed;
                }
            }
            ::_exit(failed);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer was refused";
    }

    CommandInfo status;
    DeviceRegister units;
    ASSERT_EQ(units.ReadDatabase(fleet, status), DatabaseRead);
    EXPECT_EQ(units.count(), kWriters * kUnits);
    for (int w = 0; w < kWriters; ++w)
        for (int u = 0; u < kUnits; ++u)
            EXPECT_GE(units.FindEntry(1000 * (w + 1) + u), 0) << 1000 * (w + 1) + u;
    EXPECT_TRUE(readBytes(fleet).contains(QByteArray::number(kWriters * kUnits) + " records\r\n"));
    EXPECT_EQ(readBytes(companion), units.CompanionBytes());
    // Beside the two files only the history of the writes, appended under the same lock.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"fleet-history.jsonl", "fleet-srv.qvx", "fleet.qvx"}));
    EXPECT_EQ(readBytes(dir.filePath("fleet-history.jsonl")).count('\n'), kWriters * kUnits);
}

// A lock held by a live writer is waited for, then the save is refused, naming who holds it; the
// unit waits in the register. A lock left by a writer that died is taken over.
TEST_F(SharedDatabaseTest, ABusyDatabaseIsRefusedAndAnAbandonedLockTakenOver) {
    writeBytes(fleet, kHeader + "1 records\r\n" + line(7, "sevenpwd"));
    const QByteArray before = readBytes(fleet);
    Writer window(fleet, {200, 30000});
    {
        QLockFile held(fleet + ".lock");
        ASSERT_TRUE(held.tryLock(0));
        const auto refusal = window.write(43, "Pass0043");
        ASSERT_TRUE(refusal.has_value());
        EXPECT_TRUE(refusal->startsWith(QStringLiteral("База устройств занята: "))) << refusal->toStdString();
        EXPECT_TRUE(refusal->contains(QStringLiteral("(процесс %1, компьютер ").arg(::getpid())))
            << refusal->toStdString();
        EXPECT_TRUE(
            refusal->contains(QStringLiteral(", с ") + QDateTime::currentDateTime().toString("dd.MM.yyyy")))
            << refusal->toStdString();
        EXPECT_EQ(window.status.text(), *refusal);
        EXPECT_EQ(readBytes(fleet), before);
    }

    // A writer that died holding the lock.
    ASSERT_EQ(inChild([&] {
                  QLockFile *left = new QLockFile(fleet + ".lock");
                  return left->tryLock(0) ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(QFile::exists(fleet + ".lock"));
    ASSERT_EQ(window.write(44, "Pass0044"), std::nullopt);
    EXPECT_EQ(readBytes(fleet), kHeader + "3 records\r\n" + line(7, "sevenpwd") + written(43, "Pass0043") +
                                    written(44, "Pass0044"));
    EXPECT_FALSE(QFile::exists(fleet + ".lock"));
}

// New files holding every unit's password are the owner's alone; a file that is rewritten keeps
// its mode and its group.
TEST_F(SharedDatabaseTest, NewFilesAreTheOwnersAndRewrittenOnesKeepModeAndGroup) {
    const mode_t mask = ::umask(022);
    Writer window(fleet);
    ASSERT_EQ(window.write(43, "Pass0043"), std::nullopt);
    const auto modeOf = [](const QString &file) {
        struct stat st {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return st;
    };
    EXPECT_EQ(modeOf(fleet).st_mode & 07777, 0600u);
    EXPECT_EQ(modeOf(companion).st_mode & 07777, 0600u);

    // Shared with a group: another group than this program's own, where it may give one.
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        if (const struct group *daemon = ::getgrnam("daemon"))
            group = daemon->gr_gid;
    }
    for (const QString &file : {fleet, companion}) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), static_cast<uid_t>(-1), group), 0);
    }
    ASSERT_EQ(window.write(44, "Pass0044"), std::nullopt);
    for (const QString &file : {fleet, companion}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(modeOf(file).st_mode & 07777, 0640u);
        EXPECT_EQ(modeOf(file).st_gid, group);
    }
    EXPECT_TRUE(readBytes(fleet).contains(written(44, "Pass0044")));
    ::umask(mask);
}

// A shared folder where only the files are writable: the database and its companion are written
// in place, after the lock on the database file itself; a companion that does not exist there
// cannot be made, and the save says so, as it does of the history (a new file there too). A writer
// in such a folder and one that can make the lock file still exclude each other.
TEST_F(SharedDatabaseTest, AWritableDatabaseInAReadOnlyFolderIsWrittenInPlace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to write as another user: a folder's owner passes its permissions";
    constexpr uid_t kNobody = 65534;
    const QString folder = path("shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString database = folder + "/fleet.qvx";
    writeBytes(database, kHeader + "1 records\r\n" + line(7, "sevenpwd"));
    writeBytes(folder + "/fleet-srv.qvx", kHeader + "1 records\r\n00007:\tPASSWORD=sevenpwd;\r\n");
    // The writer's own files, for him and his group: a file of another user's, or one that others
    // may read, is never written in place.
    for (const QString &file : {database, folder + "/fleet-srv.qvx"}) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    struct stat was {};
    ::stat(QFile::encodeName(database).constData(), &was);

    // The other writer holds the database: the one in the read-only folder waits, then is refused.
    {
        DatabaseLock other(database);
        ASSERT_EQ(other.acquire(), std::nullopt);
        EXPECT_EQ(inChild([&] {
                      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                          return 10;
                      Writer writer(database, {200, 30000});
                      const auto refusal = writer.write(43, "Pass0043");
                      return refusal && refusal->startsWith("База устройств занята: ") ? 0 : 1;
                  }),
                  0);
    }
    EXPECT_EQ(inChild([&] {
                  if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                      return 10;
                  Writer writer(database);
                  // The history cannot be made in such a folder: the save says so, the unit is in.
                  const auto failure = writer.write(43, "Pass0043");
                  const QString expected =
                      "История не записана: " + folder + "/fleet-history.jsonl: нет прав доступа";
                  if (failure != expected)
                      std::fprintf(stderr, "%s\n", failure.value_or("saved").toUtf8().constData());
                  return failure == expected ? 0 : 1;
              }),
              0);
    EXPECT_EQ(readBytes(database), kHeader + "2 records\r\n" + line(7, "sevenpwd") + written(43, "Pass0043"));
    EXPECT_EQ(readBytes(folder + "/fleet-srv.qvx"),
              kHeader + "2 records\r\n00007:\tPASSWORD=sevenpwd;\r\n00043:\tPASSWORD=Pass0043;\r\n");
    struct stat is {};
    ::stat(QFile::encodeName(database).constData(), &is);
    EXPECT_EQ(is.st_ino, was.st_ino) << "written in place";
    EXPECT_EQ(is.st_uid, was.st_uid);
    EXPECT_EQ(filesIn(folder), (QStringList{"fleet-srv.qvx", "fleet.qvx"}));

    // No companion, and no way to make one.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QFile::remove(folder + "/fleet-srv.qvx");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    EXPECT_EQ(inChild([&] {
                  if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                      return 10;
                  Writer writer(database);
                  const auto failure = writer.write(44, "Pass0044");
                  const QString expected = "Ошибка сохранения файла srv fleet-srv.qvx: нет прав доступа";
                  if (failure != expected)
                      std::fprintf(stderr, "%s\n", failure.value_or("saved").toUtf8().constData());
                  return failure == expected ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(readBytes(database).contains(written(44, "Pass0044")));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// A disk that fills up during a save (here: the file size limit of the process): the save says
// which file and why, and both files stay as they were, whether the file is replaced or written in
// place.
TEST_F(SharedDatabaseTest, AFullDiskLeavesThePreviousFilesWhole) {
    const QByteArray before = kHeader + "1 records\r\n" + line(7, "sevenpwd");
    const QByteArray companionBefore = kHeader + "1 records\r\n00007:\tPASSWORD=sevenpwd;\r\n";
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "in place" : "replaced");
        if (readOnlyFolder && ::geteuid() != 0)
            continue;
        const QString folder = path(readOnlyFolder ? "shared" : "own");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString database = folder + "/fleet.qvx";
        writeBytes(database, before);
        writeBytes(folder + "/fleet-srv.qvx", companionBefore);
        if (readOnlyFolder) {
            for (const QString &file : {database, folder + "/fleet-srv.qvx"}) {
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
                ::chmod(QFile::encodeName(file).constData(), 0660);
            }
            ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
            ::chmod(QFile::encodeName(folder).constData(), 0555);
        }
        EXPECT_EQ(inChild([&] {
                      if (readOnlyFolder && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                          return 10;
                      CommandInfo status;
                      DeviceRegister units;
                      if (units.ReadDatabase(database, status) != DatabaseRead)
                          return 11;
                      for (int n = 100; n < 150; ++n) {
                          DeviceEntry e;
                          e.Number = n;
                          e.PASSWORD = "password";
                          units.PutEntry(e);
                      }
                      ::signal(SIGXFSZ, SIG_IGN);
                      const rlimit limit{rlim_t(before.size() + 200), rlim_t(before.size() + 200)};
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                      const auto failure = units.WriteDatabase(database, "fleet.qvx", status);
                      const QString expected =
                          "Ошибка сохранения файла fleet.qvx: файл больше, чем разрешено";
                      if (failure != expected)
                          std::fprintf(stderr, "%s\n", failure.value_or("saved").toUtf8().constData());
                      return failure == expected && units.changes().size() == 50 ? 0 : 1;
                  }),
                  0);
        EXPECT_EQ(readBytes(database), before);
        EXPECT_EQ(readBytes(folder + "/fleet-srv.qvx"), companionBefore);
        EXPECT_EQ(filesIn(folder), (QStringList{"fleet-srv.qvx", "fleet.qvx"}));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

} // namespace

namespace {

// A lock taken by someone who may only read the database (a read lock on the byte writers lock)
// keeps no writer out: the unit is saved, with its companion.
TEST_F(SharedDatabaseTest, AReadersLockKeepsNoWriterOut) {
    writeBytes(fleet, kHeader + "1 records\r\n" + line(7, "sevenpwd"));
    for (const off_t length : {off_t(1), off_t(0)}) { // the byte alone, or the whole file and beyond
        SCOPED_TRACE(length ? "the byte" : "the whole file");
        const int reader = ::open(QFile::encodeName(fleet).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = length ? off_t(1) << 40 : 0;
        lock.l_len = length;
        ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &lock), 0);
        Writer window(fleet, {300, 30000});
        const int unit = length ? 43 : 44;
        EXPECT_EQ(window.write(unit, "Pass0043"), std::nullopt);
        EXPECT_TRUE(readBytes(fleet).contains(written(unit, "Pass0043")));
        EXPECT_TRUE(
            readBytes(companion).contains(QStringLiteral("000%1:\tPASSWORD=Pass0043;").arg(unit).toLatin1()));
        ::close(reader);
    }
}

// Writers in other processes, each holding the lock a while and letting go in its own way: the
// waiter gets the lock only once the holder is done, and gets it then, whether the holder let go,
// died holding it, or is an older copy of the program that holds the lock file alone.
TEST_F(SharedDatabaseTest, AWaiterGetsTheLockOnlyWhenTheHolderIsDone) {
    writeBytes(fleet, kHeader + "0 records\r\n");
    enum class Holder { Releases, Killed, LockFileOnly, LockFileOnlyKilled, ByteOnly };
    const struct {
        const char *name;
        Holder holder;
    } cases[] = {
        {"ends, the lock with it", Holder::Releases},
        {"killed holding it", Holder::Killed},
        {"an older copy: the lock file alone", Holder::LockFileOnly},
        {"an older copy killed holding the lock file", Holder::LockFileOnlyKilled},
        {"a folder without lock files: the byte alone", Holder::ByteOnly},
    };
    const QString done = path("holder-done");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(done);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(ready[0]);
            std::unique_ptr<DatabaseLock> lock;
            std::unique_ptr<QLockFile> lockFile;
            int fd = -1;
            if (c.holder == Holder::LockFileOnly || c.holder == Holder::LockFileOnlyKilled) {
                lockFile = std::make_unique<QLockFile>(fleet + ".lock");
                if (!lockFile->tryLock(0))
                    ::_exit(2);
            } else if (c.holder == Holder::ByteOnly) {
                fd = ::open(QFile::encodeName(fleet).constData(), O_RDWR | O_CLOEXEC);
                struct flock byte {};
                byte.l_type = F_WRLCK;
                byte.l_whence = SEEK_SET;
                byte.l_start = off_t(1) << 40;
                byte.l_len = 1;
                if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &byte) != 0)
                    ::_exit(2);
            } else {
                lock = std::make_unique<DatabaseLock>(fleet);
                if (lock->acquire())
                    ::_exit(2);
            }
            (void)!::write(ready[1], "r", 1);
            ::usleep(300 * 1000);
            if (c.holder == Holder::Killed || c.holder == Holder::LockFileOnlyKilled)
                ::raise(SIGKILL);
            writeBytes(done, "done");
            ::_exit(0); // the lock goes with the process, as a program's does when it ends
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        DatabaseLock waiter(fleet, {10000, 30000});
        EXPECT_EQ(waiter.acquire(), std::nullopt);
        int status = 0;
        // The holder is gone by now: it was done (or died) before the waiter got the lock.
        EXPECT_EQ(::waitpid(holder, &status, WNOHANG), holder);
        if (c.holder != Holder::Killed && c.holder != Holder::LockFileOnlyKilled) {
            EXPECT_TRUE(QFile::exists(done));
        }
        waiter.release();
        if (::waitpid(holder, &status, WNOHANG) == 0)
            ::waitpid(holder, &status, 0);
    }
}

} // namespace

namespace {

// The history beside the database cannot take the unit's row (a folder stands at its name; the
// disk is full, here the file size limit of the process): the save says so and fails, the unit is
// in the database and its companion, and the row waits for the next save, which writes it.
TEST_F(SharedDatabaseTest, AHistoryRowNotWrittenFailsTheSaveAndWaitsForTheNext) {
    const QString history = path("fleet-history.jsonl");
    enum class Cause { Folder, FullDisk };
    for (const Cause cause : {Cause::Folder, Cause::FullDisk}) {
        SCOPED_TRACE(cause == Cause::Folder ? "a folder at the history's name" : "a full disk");
        writeBytes(fleet, kHeader + "1 records\r\n" + line(7, "sevenpwd"));
        QFile::remove(history);
        QDir(history).removeRecursively();
        // Lines the reader skips, longer than the size limit below.
        if (cause == Cause::FullDisk)
            writeBytes(history, QByteArray(20000, '#') + "\n");
        else
            ASSERT_TRUE(QDir().mkpath(history));
        EXPECT_EQ(inChild([&] {
                      Writer window(fleet);
                      ::signal(SIGXFSZ, SIG_IGN);
                      rlimit limit{};
                      ::getrlimit(RLIMIT_FSIZE, &limit);
                      const rlimit was = limit;
                      if (cause == Cause::FullDisk) {
                          limit.rlim_cur = 10000; // the database fits, the history does not
                          ::setrlimit(RLIMIT_FSIZE, &limit);
                      }
                      const auto failure = window.write(43, "Pass0043");
                      if (!failure ||
                          !failure->startsWith(QStringLiteral("История не записана: ") + history)) {
                          std::fprintf(stderr, "%s\n", failure.value_or("saved").toUtf8().constData());
                          return 1;
                      }
                      if (!readBytes(fleet).contains(written(43, "Pass0043")) ||
                          !readBytes(companion).contains("00043:\tPASSWORD=Pass0043;"))
                          return 2;
                      if (window.status.note() != *failure)
                          return 3;
                      // The history can be written again.
                      ::setrlimit(RLIMIT_FSIZE, &was);
                      if (cause == Cause::Folder)
                          QDir(history).removeRecursively();
                      if (const auto again = window.write(44, "Pass0044")) {
                          std::fprintf(stderr, "%s\n", again->toUtf8().constData());
                          return 4;
                      }
                      return 0;
                  }),
                  0);
        const auto rows = ReadHistoryFile(history, {});
        ASSERT_TRUE(rows);
        std::vector<int> units;
        for (const HistoryRow &row : *rows)
            units.push_back(row.unit);
        EXPECT_EQ(units, (std::vector<int>{43, 44}));
    }
}

} // namespace
