// The passphrase typed at a terminal: asked on standard error, never echoed, asked twice for a new
// profile, and the terminal's echo back on afterwards.
#include "settings/passphrase_seal.h"
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// lumivane-cli with a terminal for its standard input and both its outputs.
class TerminalRun {
public:
    TerminalRun(const QString &home, const QStringList &args) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (::chdir(QFile::encodeName(home).constData()) != 0)
                ::_exit(126);
            ::setenv("HOME", QFile::encodeName(home).constData(), 1);
            ::setenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(home).filePath("config")).constData(), 1);
            std::vector<QByteArray> held{QByteArray(LUMIVANE_CLI)};
            for (const QString &arg : args)
                held.push_back(arg.toUtf8());
            std::vector<char *> argv;
            for (QByteArray &arg : held)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~TerminalRun() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }
    bool started() const { return pid_ > 0; }
    // What the terminal showed until text appeared (or 20 s passed).
    bool waitFor(const QString &text) {
        const QByteArray wanted = text.toUtf8();
        for (int round = 0; round < 200 && !shown_.contains(wanted); ++round)
            readSome(100);
        return shown_.contains(wanted);
    }
    void type(const QByteArray &keys) {
        ASSERT_EQ(::write(master_, keys.constData(), keys.size()), keys.size());
    }
    // Whether the terminal echoes now, as the program left it.
    bool echoes() const {
        struct termios now {};
        return ::tcgetattr(master_, &now) == 0 && (now.c_lflag & ECHO) != 0;
    }
    // The exit code, or -2 when the program has not ended within 60 s. Counted in time, not in
    // rounds: once the program has closed its end of the terminal, poll returns at once, while a
    // sanitized build may take a second more to exit.
    int finish() {
        int status = 0;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            readSome(50);
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                readSome(50);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -2;
    }
    const QByteArray &shown() const { return shown_; }

private:
    void readSome(int ms) {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, ms) <= 0)
            return;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0)
            shown_.append(buffer, int(n));
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    QByteArray shown_;
};

class CliPassphraseTerminal : public CliTest {};

TEST_F(CliPassphraseTerminal, TheTypedPassphraseIsNeverShownAndOpensTheProfile) {
    {
        TerminalRun read(home_.path(), {"read", "--virtual", "-o", "sealed.ini"});
        ASSERT_TRUE(read.started());
        ASSERT_TRUE(read.waitFor("Пароль для профиля (пусто - зашифровать для этой учётной записи): "))
            << read.shown().toStdString();
        read.type("depot-pass\n");
        ASSERT_TRUE(read.waitFor("Повторите пароль: ")) << read.shown().toStdString();
        EXPECT_FALSE(read.echoes());
        read.type("depot-pass\n");
        EXPECT_EQ(read.finish(), 0) << read.shown().toStdString();
        EXPECT_FALSE(read.shown().contains("depot-pass")) << read.shown().toStdString();
        EXPECT_TRUE(read.echoes()) << "the echo is back";
    }
    const QByteArray sealed = readBytes(file("sealed.ini"));
    ASSERT_TRUE(sealed.contains("ServPassDef=" + PassphraseSeal::kMarker.toLatin1()));

    struct Case {
        const char *name;
        QByteArray typed;
        int exit;
        const char *told;
    };
    const Case cases[] = {
        {"right", "depot-pass\n", 0, "Данные успешно считаны из устройства"},
        {"wrong", "depot-pas\n", 2, "неверный пароль профиля"},
        {"left empty", "\n", 2, "Пароль профиля не введён"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRun diff(home_.path(), {"diff", "sealed.ini", "--virtual"});
        ASSERT_TRUE(diff.waitFor("Пароль профиля sealed.ini: ")) << diff.shown().toStdString();
        diff.type(c.typed);
        EXPECT_EQ(diff.finish(), c.exit) << diff.shown().toStdString();
        EXPECT_TRUE(diff.shown().contains(c.told)) << diff.shown().toStdString();
        EXPECT_FALSE(diff.shown().contains("depot-pas")) << diff.shown().toStdString();
    }

    // Two entries that differ: nothing is read, nothing written.
    TerminalRun mistyped(home_.path(), {"read", "--virtual", "-o", "other.ini"});
    ASSERT_TRUE(mistyped.waitFor("учётной записи): "));
    mistyped.type("one\n");
    ASSERT_TRUE(mistyped.waitFor("Повторите пароль: "));
    mistyped.type("two\n");
    EXPECT_EQ(mistyped.finish(), 2);
    EXPECT_TRUE(mistyped.shown().contains("Пароли не совпадают"));
    EXPECT_FALSE(QFile::exists(file("other.ini")));

    // Left empty, the profile is sealed for this account, as without a terminal.
    TerminalRun account(home_.path(), {"read", "--virtual", "-o", "mine.ini"});
    ASSERT_TRUE(account.waitFor("учётной записи): "));
    account.type("\n");
    EXPECT_EQ(account.finish(), 0) << account.shown().toStdString();
    const QByteArray mine = readBytes(file("mine.ini"));
    EXPECT_TRUE(mine.contains("ServPassDef={lumivane-sealed-1}"));
    EXPECT_FALSE(mine.contains(PassphraseSeal::kMarker.toLatin1()));
}

} // namespace
