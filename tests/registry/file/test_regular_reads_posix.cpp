// Every file the program keeps, and every profile or list the engineer names, is read only when a
// regular file stands at its name: a pipe (with or without a writer), a link where none is taken,
// a folder or a device planted there is refused at once, and nothing is written.
#include "io/whole_file.h"
#include "record/command_info.h"
#include "registry/device_register.h"
#include "registry/file_store.h"
#include "registry/file_store_history_lines.h"
#include "registry/server_store_pending.h"
#include "settings/profile.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/planted_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

const QByteArray kFleet = "Quorvatex database 1.3\r\n1 records\r\n00007:\tPASSWORD=sevenpwd;\r\n";

// Runs the read in a child with an alarm: a read that waits ends there, and the test says so.
// What the read told, or "<hung>".
QByteArray inChildWithAlarm(const std::function<QByteArray()> &read) {
    return outputOfChild(read, 5).value_or(QByteArray("<hung>"));
}

// What the folder holds: each name with a regular file's bytes, or what else it is.
QMap<QString, QByteArray> snapshot(const QString &folder) {
    QMap<QString, QByteArray> found;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        const QString at = QDir(folder).filePath(name);
        ::lstat(native(at).constData(), &st);
        found.insert(name, S_ISREG(st.st_mode) ? readBytes(at) : QByteArray::number(st.st_mode, 8));
    }
    return found;
}

bool plant(const QString &at, Planted what, int &writer) {
    return PlantAt(at, what, writer);
}

// The reason io gives for what was planted, for a read that takes no link.
QString refusalOf(Planted what) {
    switch (what) {
    case Planted::LinkToPipe:
        return WholeFileTexts::symbolicLink();
    case Planted::Folder:
        return QStringLiteral("это папка");
    default:
        return WholeFileTexts::notRegular();
    }
}

struct Site {
    const char *name;
    // The name planted at, in the folder.
    const char *planted;
    // Reads and tells the outcome; what it needs beside the planted name is made by `beside`.
    std::function<QByteArray(const QString &dir, const QString &at)> read;
    // The outcome expected for what was planted at `at`.
    std::function<QByteArray(const QString &at, Planted)> expected;
    std::function<void(const QString &dir)> beside = [](const QString &) {};
};

TEST(RegularReads, EveryReadSiteRefusesWhatIsNotARegularFileAndNeverWaits) {
    const auto told = [](const QString &at, Planted what) {
        return (at + QStringLiteral(": ") + refusalOf(what)).toUtf8();
    };
    const Site sites[] = {
        // The database the window opens at its start, and the one export-db copies.
        {"the device database", "fleet.qvx",
         [](const QString &, const QString &at) {
             DeviceRegister units;
             CommandInfo status;
             const ReadDatabaseResult result = units.ReadDatabase(at, status);
             return QByteArray::number(result) + " " + status.text().toUtf8();
         },
         [](const QString &, Planted) {
             return QByteArray::number(DatabaseCannotOpen) + " " + QByteArray("Ошибка открытия файла");
         }},
        // The companion, compared with the database as it is opened: it is left as it stands.
        {"the companion at the opening", "fleet-srv.qvx",
         [](const QString &dir, const QString &) {
             DeviceRegister units;
             CommandInfo status;
             return QByteArray::number(DatabaseFileStore(dir + "/fleet.qvx").load(units, status));
         },
         [](const QString &, Planted) { return QByteArray::number(DatabaseRead); },
         [](const QString &dir) { writeBytes(dir + "/fleet.qvx", kFleet); }},
        {"the history", "fleet-history.jsonl",
         [](const QString &, const QString &at) {
             QString error;
             const auto rows = ReadHistoryFile(at, HistoryFilter(), &error);
             return rows ? QByteArray("rows") : error.toUtf8();
         },
         told},
        // Looked at inside a save, under the lock.
        {"the history's newest writes", "fleet-history.jsonl",
         [](const QString &, const QString &at) {
             return QByteArray::number(NewestWrites(at, {7}, QDateTime::currentMSecsSinceEpoch()).size());
         },
         [](const QString &, Planted) { return QByteArray("0"); }},
        {"the queue of records for the server", "pending.jsonl",
         [](const QString &, const QString &at) {
             return PendingRegistry(at).remove({QStringLiteral("some-id")}).value_or("removed").toUtf8();
         },
         told},
        // A profile or a list the engineer names: his link is followed, what it leads to is not read.
        {"a profile or a list of units", "profile.ini",
         [](const QString &, const QString &at) {
             QString failure;
             return ReadProfileBytes(at, failure) ? QByteArray("read") : failure.toUtf8();
         },
         [](const QString &at, Planted what) {
             return (at + QStringLiteral(": ") +
                     (what == Planted::Folder ? QStringLiteral("это папка") : WholeFileTexts::notRegular()))
                 .toUtf8();
         }},
    };
    for (const Site &site : sites) {
        for (const Plant &p : kPlants) {
            SCOPED_TRACE(testing::Message() << site.name << ", " << p.name);
            QTemporaryDir dir;
            const QString at = dir.filePath(QString::fromLatin1(site.planted));
            int writer = -1;
            if (!plant(at, p.what, writer)) {
                ADD_FAILURE() << "could not plant it: " << std::strerror(errno);
                continue;
            }
            site.beside(dir.path());
            const QMap<QString, QByteArray> before = snapshot(dir.path());
            const QByteArray out = inChildWithAlarm([&] { return site.read(dir.path(), at); });
            if (writer >= 0)
                ::close(writer);
            EXPECT_EQ(out, site.expected(at, p.what));
            struct stat st {};
            ASSERT_EQ(::lstat(native(at).constData(), &st), 0);
            EXPECT_EQ(p.what == Planted::LinkToPipe   ? S_ISLNK(st.st_mode)
                      : p.what == Planted::Folder     ? S_ISDIR(st.st_mode)
                      : p.what == Planted::NullDevice ? S_ISCHR(st.st_mode)
                                                      : S_ISFIFO(st.st_mode),
                      true)
                << "what was planted was replaced";
            EXPECT_EQ(snapshot(dir.path()), before);
        }
    }
}

// A save looks at what stands at the database's name before it reads it; a pipe swapped in
// between the look and the read is refused by the read too. Saves run while the name is swapped
// between the database and a pipe: every one ends, and none wrote through the pipe.
TEST(RegularReads, APipeSwappedInDuringASaveDoesNotHoldIt) {
    QTemporaryDir dir;
    const QString database = dir.filePath("fleet.qvx");
    const QString fileKept = dir.filePath("kept.qvx"), pipeKept = dir.filePath("kept.pipe");
    writeBytes(fileKept, kFleet);
    ASSERT_EQ(::mkfifo(native(pipeKept).constData(), 0600), 0);
    writeBytes(database, kFleet);
    const QByteArray out = inChildWithAlarm([&] {
        ::alarm(30);
        DeviceRegister units;
        CommandInfo status;
        if (units.ReadDatabase(database, status) != DatabaseRead)
            return QByteArray("not read");
        std::atomic<bool> stop{false};
        // Each swap puts a new name of one of the two in place with one rename.
        std::thread swapper([&] {
            const QByteArray swap = native(dir.filePath("swap"));
            for (bool pipe = true; !stop; pipe = !pipe) {
                if (::link(native(pipe ? pipeKept : fileKept).constData(), swap.constData()) == 0)
                    ::rename(swap.constData(), native(database).constData());
            }
        });
        int saved = 0, refused = 0;
        for (int i = 0; i < 300; ++i) {
            DeviceEntry entry;
            entry.Number = 7;
            entry.PASSWORD = "pwd" + QByteArray::number(i);
            units.PutEntry(entry);
            (units.WriteDatabase(database, QStringLiteral("fleet.qvx"), status) ? refused : saved)++;
        }
        stop = true;
        swapper.join();
        return QByteArray(saved + refused == 300 ? "ended" : "lost count");
    });
    EXPECT_EQ(out, "ended");
    EXPECT_EQ(readBytes(fileKept), kFleet);
    struct stat st {};
    ASSERT_EQ(::lstat(native(pipeKept).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
