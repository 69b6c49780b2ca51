// Files and folders that others share or can plant things in: a link or a device where a file is
// written, values that would start lines of their own, a key file that is damaged or not the user's.
#include "io/whole_file.h"
#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "settings/credential_vault.h"
#include "settings/program_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

bool isLink(const QString &path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

class HostileFiles : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    void link(const QString &target, const QString &name) const {
        ASSERT_EQ(::symlink(native(target).constData(), native(path(name)).constData()), 0);
    }
    std::unique_ptr<ProgramRun> run(const QString &ini = QStringLiteral("lumivane.ini")) const {
        return std::make_unique<ProgramRun>(path(ini), path("keys"));
    }
    // The value of a key as the file holds it (first match, exact case).
    QByteArray stored(const QByteArray &key, const QString &ini = QStringLiteral("lumivane.ini")) const {
        for (QByteArray line : readBytes(path(ini)).split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.startsWith(key + "="))
                return line.mid(key.size() + 1);
        }
        return "<missing>";
    }
    QTemporaryDir dir;
};

// Every way the program writes a file, each meeting what a neighbour in a shared folder could plant
// at the name: a link to a file of the user's (which must stay as it is), a link to where no file
// is yet (which must not come into being), and a pipe (which must neither hang the save nor be
// taken for a file). Each is refused, saying which file and why.
TEST_F(HostileFiles, EveryWrittenFileRefusesALinkOrAnythingButARegularFile) {
    struct Writer {
        const char *name;
        // Plants what stands at the path, then writes there; the failure text, empty when written.
        std::function<QString(const QString &, const std::function<void()> &)> write;
    };
    const auto plainly = [](std::function<QString(const QString &)> write) {
        return [write](const QString &at, const std::function<void()> &plant) {
            plant();
            return write(at);
        };
    };
    const Writer writers[] = {
        // The report, read -o, dump-log -o and every other whole file go through this.
        {"whole file",
         plainly([](const QString &at) { return SaveWholeFile(at, "new bytes\n").value_or(QString()); })},
        {"owner-only whole file", plainly([](const QString &at) {
             return SaveWholeFile(at, "new bytes\n", NewFileAccess::OwnerOnly).value_or(QString());
         })},
        // The command line's look before any unit is touched.
        {"probe", plainly([](const QString &at) { return ProbeWritable(at).value_or(QString()); })},
        // The window's debug-log copy, written as the chunks arrive.
        {"piece by piece", plainly([](const QString &at) {
             QString failure;
             const int fd = OpenRegularForWriting(at, failure);
             if (fd >= 0)
                 ::close(fd);
             return failure;
         })},
        // The device database: opened (made new) first, planted at while it is in use.
        {"device database",
         [](const QString &at, const std::function<void()> &plant) {
             ConfigRecord record;
             CommandInfo status;
             ScriptedPrompts prompts;
             DeviceDatabase database(record, status, prompts);
             database.setRememberedDatabase(at);
             database.OpenLastClick();
             record.showUnitNumber(42);
             record.setText(Field::edPassword, "Secret01");
             plant();
             return database.recordUnitCallback()().value_or(QString());
         }},
    };
    enum class Planted { LinkToUsersFile, LinkToNowhere, Pipe };
    for (const Writer &writer : writers) {
        for (const Planted planted : {Planted::LinkToUsersFile, Planted::LinkToNowhere, Planted::Pipe}) {
            SCOPED_TRACE(testing::Message() << writer.name << ", planted " << int(planted));
            QTemporaryDir shared;
            const QString name = shared.filePath("fleet.qvx");
            const QString users = shared.filePath("users-own.txt");
            const QString nowhere = shared.filePath("loot/everything.qvx");
            QDir().mkpath(shared.filePath("loot"));
            writeBytes(users, "the user's own bytes\n");
            const auto plant = [&] {
                QFile::remove(name);
                switch (planted) {
                case Planted::LinkToUsersFile:
                    ASSERT_EQ(::symlink(native(users).constData(), native(name).constData()), 0);
                    break;
                case Planted::LinkToNowhere:
                    ASSERT_EQ(::symlink(native(nowhere).constData(), native(name).constData()), 0);
                    break;
                case Planted::Pipe:
                    ASSERT_EQ(::mkfifo(native(name).constData(), 0600), 0);
                    break;
                }
            };
            const QString failure = writer.write(name, plant);
            EXPECT_TRUE(failure.contains("fleet.qvx")) << failure.toStdString();
            EXPECT_TRUE(failure.contains(
                planted == Planted::Pipe
                    ? QStringLiteral("это не обычный файл (устройство, канал или сокет)")
                    : QStringLiteral(
                          "на месте файла символическая ссылка, через ссылку файл не записывается")))
                << failure.toStdString();
            EXPECT_EQ(readBytes(users), "the user's own bytes\n");
            EXPECT_FALSE(QFile::exists(nowhere));
            EXPECT_EQ(QDir(shared.filePath("loot")).entryList(QDir::Files | QDir::Hidden), QStringList());
            struct stat st {};
            ASSERT_EQ(::lstat(native(name).constData(), &st), 0);
            EXPECT_EQ(planted == Planted::Pipe, S_ISFIFO(st.st_mode));
        }
    }
}

// The companion file holds every unit's password too: a link at its name is refused as well, and
// the database itself is saved.
TEST_F(HostileFiles, ALinkAtTheCompanionsNameIsRefused) {
    writeBytes(path("users-own.txt"), "the user's own bytes\n");
    link(path("users-own.txt"), "fleet-srv.qvx");
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    DeviceDatabase database(record, status, prompts);
    database.setRememberedDatabase(path("fleet.qvx"));
    database.OpenLastClick();
    record.showUnitNumber(42);
    record.setText(Field::edPassword, "Secret01");
    const QString failure = database.recordUnitCallback()().value_or(QString());
    EXPECT_TRUE(failure.contains("fleet-srv.qvx")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("на месте файла символическая ссылка, через ссылку файл не записывается"))
        << failure.toStdString();
    EXPECT_EQ(readBytes(path("users-own.txt")), "the user's own bytes\n");
    EXPECT_TRUE(isLink(path("fleet-srv.qvx")));
    EXPECT_TRUE(readBytes(path("fleet.qvx")).contains("00042:\tPASSWORD=Secret01;"));
}

// The settings file may be the user's own link to a file of his own kept elsewhere: it is written
// through, whole, and the link stays. A link that points nowhere is still refused.
TEST_F(HostileFiles, TheSettingsFileIsWrittenThroughTheUsersOwnLink) {
    QDir().mkpath(path("kept"));
    writeBytes(path("kept/settings.ini"), "[MISC]\nOwnLine=1\n");
    link(path("kept/settings.ini"), "lumivane.ini");
    auto first = run();
    first->load();
    first->record.setText(Field::Edit1, "17");
    ASSERT_TRUE(first->save());
    EXPECT_TRUE(first->prompts.messages.empty());
    EXPECT_TRUE(isLink(path("lumivane.ini")));
    const QByteArray kept = readBytes(path("kept/settings.ini"));
    EXPECT_TRUE(kept.contains("OwnLine=1"));
    EXPECT_TRUE(kept.contains("PeriodDef=17"));

    link(path("kept/missing.ini"), "other.ini");
    auto second = run("other.ini");
    second->load();
    EXPECT_FALSE(second->save());
    ASSERT_EQ(second->prompts.messages.size(), 1u);
    EXPECT_TRUE(second->prompts.messages[0].text.contains(
        "на месте файла символическая ссылка, через ссылку файл не записывается"));
    EXPECT_FALSE(QFile::exists(path("kept/missing.ini")));
}

// A link of another user's at the settings file's name is refused like any other.
TEST_F(HostileFiles, AnotherUsersLinkAtTheSettingsFileIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to give a link to another user";
    writeBytes(path("victim.ini"), "[MISC]\nOwnLine=1\n");
    link(path("victim.ini"), "lumivane.ini");
    ASSERT_EQ(::lchown(native(path("lumivane.ini")).constData(), 65534, 65534), 0);
    auto first = run();
    first->load();
    EXPECT_FALSE(first->save());
    EXPECT_EQ(readBytes(path("victim.ini")), "[MISC]\nOwnLine=1\n");
}

// A pipe planted at the settings file's name neither holds the program at its start nor at the save
// at its end: it is taken for no settings, and the save says which file it refused and why.
TEST_F(HostileFiles, APipeAtTheSettingsFileNeitherHangsTheStartNorTheSave) {
    ASSERT_EQ(::mkfifo(native(path("lumivane.ini")).constData(), 0666), 0);
    EXPECT_EQ(inChild([&] {
                  ::alarm(10);
                  auto first = run();
                  first->load();
                  first->record.setText(Field::Edit1, "17");
                  if (first->save() || first->prompts.messages.size() != 1)
                      return 1;
                  return first->prompts.messages[0].text ==
                                 "Не удалось сохранить файл настроек " + path("lumivane.ini") +
                                     ": это не обычный файл (устройство, канал или сокет)"
                             ? 0
                             : 2;
              }),
              0);
    struct stat st {};
    ASSERT_EQ(::lstat(native(path("lumivane.ini")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A text that a unit reported, or that stands in any field, holding line ends and the rest, with a
// section and a key behind them: whatever field it stands in and wherever, the file keeps one line
// per key, and the next run loads no password, database or other value it did not hold.
TEST_F(HostileFiles, NoValueStartsALineOfItsOwnInTheSettingsFile) {
    const QString injected[] = {
        QStringLiteral("a\r\n[SERVER]\r\nServPassDef=Attackr1;"),
        QStringLiteral("a\n[FILE]\nLastBegeDB=/tmp/loot"),
        QStringLiteral("a\r[NET]\rWiFiKey=Attackr1"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("\n[MISC]\nUnRead=1"),
        QStringLiteral("\x1b[2J\x0b\x0c\x7f"),
    };
    auto baseline = run("base.ini");
    baseline->record.setText(Field::edPassword, "Passw0rd");
    ASSERT_TRUE(baseline->save());
    const qsizetype lines = readBytes(path("base.ini")).count('\n');

    for (const FieldInfo &info : allFields()) {
        if (!info.stored() || info.kind != FieldKind::Text)
            continue;
        for (const QString &value : injected) {
            SCOPED_TRACE(testing::Message() << info.name.toStdString() << " = " << value.toStdString());
            QFile::remove(path("lumivane.ini"));
            auto first = run();
            first->record.setText(Field::edPassword, "Passw0rd");
            first->record.setText(info.field, value);
            ASSERT_TRUE(first->save());
            const QByteArray file = readBytes(path("lumivane.ini"));
            EXPECT_EQ(file.count('\n'), lines);
            EXPECT_EQ(file.count('\r'), 0);
            EXPECT_FALSE(file.contains('\0'));
            EXPECT_FALSE(file.contains('\x1b'));

            auto second = run();
            second->load();
            if (info.field != Field::edPassword) {
                EXPECT_EQ(second->record.text(Field::edPassword), "Passw0rd");
            }
            EXPECT_EQ(second->database.DatabasePath(), QString());
            EXPECT_FALSE(second->record.flag(Field::UnReadBox));
        }
    }
    // The remembered database's path too.
    QFile::remove(path("lumivane.ini"));
    auto first = run();
    first->record.setText(Field::edPassword, "Passw0rd");
    first->database.setRememberedDatabase(path("a\n[SERVER]\nServPassDef=Attackr1.qvx"));
    ASSERT_TRUE(first->save());
    EXPECT_EQ(readBytes(path("lumivane.ini")).count('\n'), lines);
    EXPECT_EQ(stored("ServPassDef").left(5), QByteArray("{lumi"));
}

TEST(IniSafeValue, ControlBytesAreWrittenAsEscapesAndTheRestAsItIs) {
    EXPECT_EQ(IniSafeValue("plain; C:\\Data\\units=1 [x]"), "plain; C:\\Data\\units=1 [x]");
    EXPECT_EQ(IniSafeValue(std::string("a\r\nb\tc\0d\x1b\x7f", 10)), "a\\x0D\\x0Ab\\x09c\\x00d\\x1B\\x7F");
    EXPECT_EQ(IniSafeValue("\xCF\xF0\xE8\xE2\xE5\xF2"), "\xCF\xF0\xE8\xE2\xE5\xF2"); // 1251 letters stay
}

// The key file can go wrong in ways the engineer did not cause: cut short, left by a program run
// as root, made readable by others, replaced by a link. Its stored credentials are then kept as
// they are, with one message at start, and never wiped by the save at the end of the run.
TEST_F(HostileFiles, AKeyFileThatCannotBeUsedKeepsTheStoredCredentials) {
    struct Damage {
        const char *name;
        std::function<void(const QString &key)> apply;
        bool needsRoot;
        const char *says;
    };
    const Damage damages[] = {
        {"truncated", [](const QString &key) { ASSERT_EQ(::truncate(native(key).constData(), 16), 0); },
         false, "повреждён"},
        {"emptied", [](const QString &key) { ASSERT_EQ(::truncate(native(key).constData(), 0), 0); }, false,
         "повреждён"},
        {"readable by others",
         [](const QString &key) { ASSERT_EQ(::chmod(native(key).constData(), 0644), 0); }, false,
         "не только владельцу"},
        {"another user's",
         [](const QString &key) { ASSERT_EQ(::chown(native(key).constData(), 65534, 65534), 0); }, true,
         "другому пользователю"},
        {"a link to a key elsewhere",
         [](const QString &key) {
             const QByteArray moved = native(key) + ".moved";
             ASSERT_EQ(::rename(native(key).constData(), moved.constData()), 0);
             ASSERT_EQ(::symlink(moved.constData(), native(key).constData()), 0);
         },
         false, "символическая ссылка"},
        {"replaced by another key",
         [](const QString &key) {
             QFile::remove(key);
             CredentialVault other(QFileInfo(key).absolutePath()); // makes a fresh key
             ASSERT_TRUE(other.protect("x"));
         },
         false, "другим ключом"},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        if (damage.needsRoot && ::geteuid() != 0)
            continue;
        QTemporaryDir home;
        const QString ini = home.filePath("lumivane.ini");
        const QString keys = home.filePath("keys");
        {
            ProgramRun first(ini, keys);
            first.record.setText(Field::edPassword, "Passw0rd");
            first.record.setText(Field::WiFiKey, "0123456789");
            ASSERT_TRUE(first.save());
        }
        const QByteArray before = readBytes(ini);
        ASSERT_TRUE(before.contains("ServPassDef={lumivane-sealed-1}"));
        damage.apply(QDir(keys).filePath("credentials.key"));

        ProgramRun second(ini, keys);
        second.load();
        EXPECT_EQ(second.record.text(Field::edPassword), "");
        const QString message = second.settings.UnopenedSecretsMessage();
        EXPECT_TRUE(message.startsWith("Пароль сервера и ключ сети не открыты: ")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(damage.says))) << message.toStdString();
        second.record.setText(Field::Edit1, "9"); // the engineer changes something else
        ASSERT_TRUE(second.save());
        const QByteArray after = readBytes(ini);
        for (const QByteArray &key : {QByteArray("ServPassDef="), QByteArray("WiFiKey=")}) {
            const qsizetype at = before.indexOf(key);
            EXPECT_EQ(after.mid(after.indexOf(key), before.indexOf('\n', at) - at),
                      before.mid(at, before.indexOf('\n', at) - at));
        }
    }
}

// Programs starting at the same moment with no key yet: each finds either no key or the whole
// key, never an empty or half-written one, and all of them end up with one key.
TEST_F(HostileFiles, AKeyMadeByOneOfManyProgramsStartingAtOnceIsWhole) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QString keys = path(QStringLiteral("keys%1").arg(round));
        QDir().mkpath(keys);
        constexpr int kPrograms = 8;
        std::vector<pid_t> children;
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        for (int i = 0; i < kPrograms; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(gate[1]);
                char go;
                // Returns at the end of the pipe, when the parent closes it: every child at once.
                [[maybe_unused]] const ssize_t started = ::read(gate[0], &go, 1);
                CredentialVault vault(keys);
                const auto sealed = vault.protect(QStringLiteral("Secret%1").arg(i));
                QFile out(QDir(keys).filePath(QStringLiteral("sealed%1").arg(i)));
                const bool ok = sealed && out.open(QIODevice::WriteOnly) && out.write(sealed->toLatin1()) > 0;
                out.close();
                ::_exit(ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]); // all start at once
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        CredentialVault vault(keys);
        for (int i = 0; i < kPrograms; ++i)
            EXPECT_EQ(vault.unprotect(QString::fromLatin1(
                          readBytes(QDir(keys).filePath(QStringLiteral("sealed%1").arg(i))))),
                      QStringLiteral("Secret%1").arg(i));
        EXPECT_EQ(QDir(keys).entryList({"credentials.key*"}, QDir::Files | QDir::Hidden),
                  QStringList{"credentials.key"});
    }
}

} // namespace
