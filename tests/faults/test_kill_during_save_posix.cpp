// A process saving the device database (with its companion) and the settings file over and over
// is killed at random moments. Whatever moment it died at, each file is one whole version that a
// save wrote, and the companion belongs to the database's save or, for the instant between the
// two renames, the one before.
#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "registry/device_register.h"
#include "registry/file_store.h"
#include "settings/program_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The register of save number v: the same units every time (a save puts its units into the file
// and keeps the others), but their size changes from save to save, so a file cut short or written
// over a longer one shows; the first entry's password and period carry v.
DeviceRegister registerOf(int v) {
    DeviceRegister units;
    for (int i = 0; i < 40; ++i) {
        DeviceEntry e;
        e.Number = i + 1;
        e.PASSWORD =
            i == 0 ? QByteArray::number(v).rightJustified(8, '0') : QByteArray("pw") + QByteArray::number(i);
        e.PERIODWR = v;
        e.TELNUM = QByteArray(i % 20, '7');
        e.IP = QByteArray((v + i) % 21, '1');
        units.PutEntry(e);
    }
    return units;
}

struct Files {
    explicit Files(const QString &folder)
        : database(folder + "/units.qvx"), companion(folder + "/units-srv.qvx"),
          settings(folder + "/lumivane.ini"), keys(folder + "/keys") {}
    QString database, companion, settings, keys;
};

// What one save of version v writes into the settings file (the network name carries v; the
// secrets are left empty, so the file holds nothing sealed with a random nonce).
void saveSettings(const QString &settingsFile, const Files &files, int v) {
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    DeviceDatabase database(record, status, prompts);
    database.setRememberedDatabase(files.database);
    record.setText(Field::WiFiName, QStringLiteral("version-%1").arg(v));
    record.setText(Field::Edit2, QString::number(v % 1000));
    ProgramSettings(settingsFile, files.keys).SaveProgramSettings(record, database, prompts);
}

// Saves versions v, v + 1, ... until killed; says on `ready` when the first save is done.
[[noreturn]] void saveForever(const Files &files, int v, int ready) {
    CommandInfo status;
    for (bool first = true;; ++v, first = false) {
        registerOf(v).WriteDatabase(files.database, "units.qvx", status);
        saveSettings(files.settings, files, v);
        if (first && ::write(ready, "!", 1) != 1)
            ::_exit(1);
    }
}

int versionOfSettings(const QByteArray &bytes) {
    const int at = bytes.indexOf("WiFiName=version-");
    if (at < 0)
        return -1;
    return bytes.mid(at + 17, bytes.indexOf('\n', at) - at - 17).trimmed().toInt();
}

TEST(KillDuringSave, EveryFileIsAlwaysOneWholeVersion) {
    QTemporaryDir dir, scratch;
    const Files files(dir.path()), expected(scratch.path());
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayUs(0, 6000);
    // A few hundred kills, but on a machine busy with other work (or under the sanitizers) no more
    // than some seconds' worth once the fewest that still say something are done.
    constexpr int kKills = 300, kFewest = 50;
    const auto started = std::chrono::steady_clock::now();
    const auto enough = started + std::chrono::seconds(10);
    int next = 0, kills = 0, companionBehind = 0;

    for (; kills < kKills && (kills < kFewest || std::chrono::steady_clock::now() < enough); ++kills) {
        SCOPED_TRACE(kills);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            saveForever(files, next, ready[1]);
        }
        ::close(ready[1]);
        // The kill lands somewhere in the saves after the first one.
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const QByteArray database = readBytes(files.database);
        DeviceRegister read;
        CommandInfo status2;
        ASSERT_EQ(read.ReadDatabase(files.database, status2), DatabaseRead) << database.left(200).constData();
        ASSERT_GT(read.count(), 0);
        const int v = read.at(0).PERIODWR;
        ASSERT_EQ(database, registerOf(v).DatabaseBytes()) << "database of save " << v << " is not whole";

        const QByteArray companion = readBytes(files.companion);
        const int cv = companion.mid(companion.indexOf("PASSWORD=") + 9, 8).toInt();
        ASSERT_TRUE(cv == v || cv == v - 1) << "companion of save " << cv << " beside database of save " << v;
        ASSERT_EQ(companion, registerOf(cv).CompanionBytes())
            << "companion of save " << cv << " is not whole";
        companionBehind += cv != v;

        const QByteArray settings = readBytes(files.settings);
        if (!settings.isEmpty()) {
            const int sv = versionOfSettings(settings);
            ASSERT_GE(sv, 0) << settings.constData();
            QFile::remove(expected.settings);
            saveSettings(expected.settings, files, sv);
            ASSERT_EQ(settings, readBytes(expected.settings))
                << "settings of save " << sv << " are not whole";
        }
        next = v + 1;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d kills in %.1f s; %d left the companion one save behind the database\n", kills, seconds,
                companionBehind);
}

} // namespace

namespace {

// What a killed save leaves: the companion one save behind the database, and temporary copies of
// the files (every unit's password in them). The next program that opens the database makes the
// companion again and removes those copies; files that are not this program's temporaries stay:
// another name, another owner, a link.
TEST(KillDuringSave, TheNextOpenMendsTheCompanionAndRemovesOnlyOurLeftovers) {
    QTemporaryDir dir;
    const Files files(dir.path());
    const DeviceRegister now = registerOf(7);
    writeBytes(files.database, now.DatabaseBytes());
    writeBytes(files.companion, registerOf(6).CompanionBytes());
    const struct {
        const char *name;
        bool ours;
        uid_t owner;
    } leftovers[] = {
        {"units.qvx.lumivane-k3j9x0", true, 0},   {"units-srv.qvx.lumivane-1zz", true, 0},
        {"units.qvx.lumivane-", false, 0},        // no random part
        {"units.qvx.lumivane-Backup", false, 0},  // not a name this program makes
        {"units.qvx.backup", false, 0},           // the user's own copy
        {"units.qvx.lumivane-abc", false, 65534}, // another user's
        {"other.qvx.lumivane-abc", false, 0},     // another database's
    };
    for (const auto &leftover : leftovers) {
        const QString path = dir.filePath(leftover.name);
        writeBytes(path, now.DatabaseBytes());
        ::chmod(QFile::encodeName(path).constData(), 0600);
        if (leftover.owner != 0 && ::geteuid() == 0)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), leftover.owner, leftover.owner), 0);
    }

    DeviceRegister units;
    CommandInfo status;
    ASSERT_EQ(DatabaseFileStore(files.database).load(units, status), DatabaseRead);
    EXPECT_EQ(readBytes(files.companion), now.CompanionBytes());
    EXPECT_EQ(readBytes(files.database), now.DatabaseBytes());
    for (const auto &leftover : leftovers) {
        if (leftover.owner != 0 && ::geteuid() != 0)
            continue;
        EXPECT_EQ(QFile::exists(dir.filePath(leftover.name)), !leftover.ours) << leftover.name;
    }
    // A companion that matches is not written again.
    struct stat before {
    }, after{};
    ::stat(QFile::encodeName(files.companion).constData(), &before);
    ASSERT_EQ(DatabaseFileStore(files.database).load(units, status), DatabaseRead);
    ::stat(QFile::encodeName(files.companion).constData(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

} // namespace
