// The .qvx file behind the store interface, as the command line and the window hold it: its units,
// an import into it, and how each save ends.
#include "record/command_info.h"
#include "registry/device_register.h"
#include "registry/file_store_lock.h"
#include "registry/register_store.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kHeader = "Quorvatex database 1.3\r\n";

DeviceEntry entry(int number, const QByteArray &password) {
    DeviceEntry e;
    e.Number = number;
    e.PASSWORD = password;
    return e;
}

QByteArray line(int number, const QByteArray &password) {
    return FormatEntryLine(entry(number, password));
}

class FileStoreInterface : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir_.filePath(name); }
    std::unique_ptr<RegisterStore> store(const QString &name) const {
        // A short wait: a test that meets a held lock should not stand still for seconds.
        return OpenRegisterStore(path(name), DatabaseLock::Timing{100, 30000});
    }

    QTemporaryDir dir_;
};

TEST_F(FileStoreInterface, ConnectsToNothingAndSendsNoQueue) {
    const auto file = store("units.qvx");
    EXPECT_EQ(file->connect(), std::nullopt);
    EXPECT_EQ(file->sentFromPending(), 0);
    EXPECT_FALSE(QFile::exists(path("units.qvx")));
}

TEST_F(FileStoreInterface, UnitsAreTheFilesInItsOrderOrTheReadsReason) {
    writeBytes(path("fleet.qvx"),
               kHeader + "3 records\r\n" + line(9, "Pass0009") + line(7, "Pass0007") + line(8, "Pass0008"));
    const auto units = store("fleet.qvx")->units(nullptr);
    ASSERT_TRUE(units);
    std::vector<int32_t> numbers;
    for (const DeviceEntry &e : *units)
        numbers.push_back(e.Number);
    EXPECT_EQ(numbers, (std::vector<int32_t>{9, 7, 8}));
    EXPECT_EQ(units->at(1), entry(7, "Pass0007"));

    writeBytes(path("junk.qvx"), "not a database\r\n");
    writeBytes(path("uncounted.qvx"), kHeader + "many records\r\n");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.qvx"));
    const struct {
        const char *name;
        QString reason;
    } cases[] = {
        {"missing.qvx", QStringLiteral("Ошибка открытия файла")},
        {"folder.qvx", QStringLiteral("Ошибка открытия файла")},
        {"junk.qvx", QStringLiteral("Ошибка чтения заголовка")},
        {"uncounted.qvx", QStringLiteral("Ошибка считывания числа записей")},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(store(c.name)->units(&error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

TEST_F(FileStoreInterface, ImportListsWhatDifferedAndLeavesEveryOtherLineAsItWas) {
    // A line written by another tool, with fields this program does not fill, goes back untouched.
    const QByteArray foreign = "00002:\tPASSWORD=Pass0002;\tPIN=1234;\tTELNUM=+79001234567;\r\n";
    writeBytes(path("fleet.qvx"), kHeader + "2 records\r\n" + line(1, "Pass0001") + foreign);
    const auto file = store("fleet.qvx");
    DeviceEntry second = *ParseEntryLine(foreign);

    const auto differing = file->importUnits({entry(1, "Changed1"), second, entry(3, "Pass0003")}, nullptr);
    ASSERT_TRUE(differing);
    EXPECT_EQ(*differing, (QList<int32_t>{1, 3}));
    const QByteArray after = readBytes(path("fleet.qvx"));
    EXPECT_EQ(after, kHeader + "3 records\r\n" + line(1, "Changed1") + foreign + line(3, "Pass0003"));
    EXPECT_TRUE(readBytes(path("fleet-srv.qvx")).contains("00003:\tPASSWORD=Pass0003;\r\n"));

    // The same import again finds nothing to change and writes nothing.
    ASSERT_TRUE(QFile::remove(path("fleet-srv.qvx")));
    EXPECT_EQ(file->importUnits({entry(1, "Changed1"), second, entry(3, "Pass0003")}, nullptr),
              QList<int32_t>{});
    EXPECT_EQ(readBytes(path("fleet.qvx")), after);
    EXPECT_FALSE(QFile::exists(path("fleet-srv.qvx")));
}

TEST_F(FileStoreInterface, ImportMakesAMissingFileAndNeverWritesOverOneItCannotRead) {
    const auto fresh = store("new.qvx");
    EXPECT_EQ(fresh->importUnits({entry(5, "Pass0005")}, nullptr), QList<int32_t>{5});
    EXPECT_EQ(readBytes(path("new.qvx")), kHeader + "1 records\r\n" + line(5, "Pass0005"));

    writeBytes(path("junk.qvx"), "not a database\r\n");
    QString error;
    EXPECT_FALSE(store("junk.qvx")->importUnits({entry(5, "Pass0005")}, &error));
    EXPECT_EQ(error, QStringLiteral("Ошибка чтения заголовка"));
    EXPECT_EQ(readBytes(path("junk.qvx")), QByteArray("not a database\r\n"));

    // Another writer's lock refuses the import as it refuses a save.
    DatabaseLock busy(path("new.qvx"));
    ASSERT_EQ(busy.acquire(), std::nullopt);
    EXPECT_FALSE(fresh->importUnits({entry(6, "Pass0006")}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("База устройств занята: "))) << error.toStdString();
    EXPECT_EQ(readBytes(path("new.qvx")), kHeader + "1 records\r\n" + line(5, "Pass0005"));
}

// Each way a save of the file ends, as the outcome tells it and the status line shows it.
TEST_F(FileStoreInterface, ASaveTellsHowItEnded) {
    writeBytes(path("junk.qvx"), "not a database\r\n");
    writeBytes(path("held.qvx"), kHeader + "0 records\r\n");
    writeBytes(path("pair.qvx"), kHeader + "0 records\r\n");
    // A folder where the companion should be: the database is written, its companion is not.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("pair-srv.qvx"));
    DatabaseLock busy(path("held.qvx"));
    ASSERT_EQ(busy.acquire(), std::nullopt);

    using Result = StoreOutcome::Result;
    const struct {
        const char *name;
        const char *shownName;
        Result result;
        QString text; // the status text; empty for a save that went through
    } cases[] = {
        {"units.qvx", "units.qvx", Result::Saved, {}},
        {"units.qvx", "", Result::NotSaved, QStringLiteral("Файл srv не сохранён")},
        {"junk.qvx", "junk.qvx", Result::Unreadable,
         QStringLiteral("Файл junk.qvx не сохранён: Ошибка чтения заголовка")},
        {"held.qvx", "held.qvx", Result::NotLocked, QStringLiteral("База устройств занята: ")},
        {"pair.qvx", "pair.qvx", Result::CompanionNotSaved,
         QStringLiteral("Ошибка сохранения файла srv pair-srv.qvx")},
    };
    for (const auto &c : cases) {
        DeviceRegister units;
        units.PutEntry(entry(11, "Pass0011"));
        CommandInfo status;
        const StoreOutcome outcome = store(c.name)->save(units, QString::fromLatin1(c.shownName), status);
        EXPECT_EQ(outcome.result, c.result) << c.name << " " << c.shownName;
        if (c.text.isEmpty()) {
            EXPECT_EQ(outcome.failure(), std::nullopt) << c.name;
            EXPECT_EQ(status.text(), QStringLiteral("Файл %1 успешно сохранён").arg(c.shownName));
        } else {
            EXPECT_EQ(outcome.failure(), outcome.text) << c.name;
            EXPECT_EQ(outcome.text, status.text()) << c.name;
            EXPECT_TRUE(outcome.text.startsWith(c.text)) << outcome.text.toStdString();
        }
        // Only a save that wrote the database leaves the register without changes.
        const bool written = c.result == Result::Saved || c.result == Result::CompanionNotSaved;
        EXPECT_EQ(units.changes().empty(), written) << c.name;
    }
    EXPECT_TRUE(readBytes(path("pair.qvx")).contains(line(11, "Pass0011")));
    EXPECT_EQ(readBytes(path("junk.qvx")), QByteArray("not a database\r\n"));
}

} // namespace
