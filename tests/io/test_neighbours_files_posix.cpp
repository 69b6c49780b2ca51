// Saves into a folder shared with a neighbour: a link swapped in at the name while saves run, files
// the neighbour made at the name beforehand, folders that take no new file. The tests run as root
// and play the neighbour (or the engineer) with uid 65534.
#include "io/append_lines.h"
#include "io/whole_file.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

struct stat lstatOf(const QString &path) {
    struct stat st {};
    st.st_mode = 0;
    ::lstat(native(path).constData(), &st);
    return st;
}

// Runs the function in a child process as the user (root stays root), bounded by an alarm so a
// hang ends the test; the text it returns, or "<ended N>" when the child did not finish.
QString as(uid_t uid, const std::function<QString()> &run) {
    int out[2];
    if (::pipe(out) != 0)
        return "<no pipe>";
    const int code = inChild([&] {
        ::close(out[0]);
        ::alarm(20);
        if (uid != 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0))
            return 10;
        const QByteArray text = run().toUtf8();
        return ::write(out[1], text.constData(), static_cast<size_t>(text.size())) == text.size() ? 0 : 11;
    });
    ::close(out[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(out[0]);
    return code == 0 ? QString::fromUtf8(text) : QStringLiteral("<ended %1>").arg(code);
}

void chownTo(const QString &path, uid_t uid, gid_t gid) {
    ASSERT_EQ(::chown(native(path).constData(), uid, gid), 0) << path.toStdString();
}
void chmodTo(const QString &path, mode_t mode) {
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0) << path.toStdString();
}

// A neighbour who may write into the folder swaps the database's companion, over and over, between
// a file of his own and a link to a file of the engineer's. Saves of every kind run meanwhile: none
// of them writes through the link, and what a save puts there is the engineer's own file for his
// eyes only.
TEST(NeighboursFiles, ALinkSwappedInDuringTheSavesNeverReachesTheFileItPointsAt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a neighbour of another uid";
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString secret = home + "/.bashrc";
    const QString shared = dir.filePath("shared");
    const QString target = shared + "/race-srv.qvx";
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(shared));
    writeBytes(secret, "the engineer's own lines\n");
    chmodTo(secret, 0600);
    chmodTo(dir.path(), 0755);
    chmodTo(home, 0700);
    chmodTo(shared, 0777);
    writeBytes(target, "first\n");
    chmodTo(target, 0600);

    std::fflush(nullptr);
    const pid_t neighbour = ::fork();
    ASSERT_GE(neighbour, 0);
    if (neighbour == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(10);
        const QByteArray link = native(shared + "/.planted-link");
        const QByteArray file = native(shared + "/.planted-file");
        const QByteArray at = native(target);
        const QByteArray to = native(secret);
        for (;;) { // ends when the test kills it
            ::unlink(link.constData());
            if (::symlink(to.constData(), link.constData()) == 0)
                ::rename(link.constData(), at.constData());
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd >= 0) {
                ::fchmod(fd, 0666);
                [[maybe_unused]] const ssize_t n = ::write(fd, "planted\n", 8);
                ::close(fd);
                ::rename(file.constData(), at.constData());
            }
        }
    }
    struct Kind {
        NewFileAccess access;
        LinkRule links;
    };
    const Kind kinds[] = {{NewFileAccess::Default, LinkRule::Refuse},
                          {NewFileAccess::OwnerOnly, LinkRule::Refuse},
                          {NewFileAccess::Default, LinkRule::ThroughOwnLink}};
    int saved = 0;
    int notForHisEyesOnly = 0;
    for (int i = 0; i < 1500; ++i) {
        const Kind &kind = kinds[i % 3];
        const QByteArray bytes = QByteArray("saved ") + QByteArray::number(i) + "\n";
        const auto failure = SaveWholeFile(target, bytes, kind.access, kind.links);
        if (!failure)
            ++saved;
        const struct stat st = lstatOf(target);
        // Ours: just written, and not yet swapped away.
        if (S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & 07777) != 0600)
            ++notForHisEyesOnly;
        if (failure) {
            EXPECT_TRUE(failure->startsWith(target + ": ")) << failure->toStdString();
        }
    }
    ::kill(neighbour, SIGKILL);
    ::waitpid(neighbour, nullptr, 0);

    EXPECT_EQ(readBytes(secret), "the engineer's own lines\n");
    EXPECT_EQ(lstatOf(secret).st_mode & 07777, 0600u);
    EXPECT_TRUE(S_ISREG(lstatOf(secret).st_mode));
    EXPECT_GT(saved, 0);
    EXPECT_EQ(notForHisEyesOnly, 0);
    // No temporary file of a save is left behind.
    QStringList left =
        QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(".planted-link");
    left.removeAll(".planted-file");
    EXPECT_EQ(left, QStringList{"race-srv.qvx"});
}

// What stands at the name before the save, made by whom, in what folder; and what becomes of it.
// A file of another user is never written into: it is replaced by the saver's own file for his
// eyes only where the folder lets him, else refused. So is a file of his own that others may read.
// His own file for him and his group is written in place where no new file can take its place.
TEST(NeighboursFiles, AFileOfAnotherUserIsReplacedByOurOwnOrRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs files of another uid";
    enum class Outcome { Replaced, InPlace, Refused };
    struct Case {
        const char *name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
        uid_t saver;
        Outcome outcome;
        mode_t modeAfter; // for a replaced file
        const char *refusal;
    };
    const Case cases[] = {
        {"a neighbour's empty 0666 file in a 2770 group folder", 02770, 0, kNobody, 1, 0666, 0,
         Outcome::Replaced, 0600, nullptr},
        {"pre-made in a sticky folder of the neighbour's", 01777, kNobody, kNobody, kNobody, 0666, 0,
         Outcome::Replaced, 0600, nullptr},
        {"pre-made in a sticky folder, where it cannot be replaced", 01777, 0, 0, 0, 0666, kNobody,
         Outcome::Refused, 0,
         "файл другого пользователя (владелец root, права 0666), в чужой файл программа не записывает"},
        {"another user's writable file in a folder that takes no new file", 0555, 0, 0, 0, 0666, kNobody,
         Outcome::Refused, 0,
         "файл другого пользователя (владелец root, права 0666), в чужой файл программа не записывает"},
        {"our own file in a folder that takes no new file", 0555, 0, kNobody, kNobody, 0660, kNobody,
         Outcome::InPlace, 0, nullptr},
        {"our own file that others may read, in a folder that takes no new file", 0555, 0, kNobody, kNobody,
         0664, kNobody, Outcome::Refused, 0,
         "файл могут читать другие пользователи (владелец nobody, права 0664), в такой файл программа не "
         "записывает"},
        {"our own file of a group we cannot give", 0777, 0, kNobody, 0, 0660, kNobody, Outcome::InPlace, 0,
         nullptr},
        {"our own file of a group we cannot give, that others may read", 0777, 0, kNobody, 0, 0664, kNobody,
         Outcome::Replaced, 0660, nullptr},
        {"our own file open to everyone", 0777, 0, kNobody, kNobody, 0777, kNobody, Outcome::Replaced, 0660,
         nullptr},
    };
    struct Writer {
        const char *name;
        std::function<QString(const QString &)> write;
        QByteArray written;
    };
    const Writer writers[] = {
        {"whole file", [](const QString &at) { return SaveWholeFile(at, "new\n").value_or(QString()); },
         "new\n"},
        {"owner-only whole file",
         [](const QString &at) {
             return SaveWholeFile(at, "new\n", NewFileAccess::OwnerOnly).value_or(QString());
         },
         "new\n"},
        {"probe, then whole file",
         [](const QString &at) {
             if (const auto refusal = ProbeWritable(at))
                 return "probe: " + *refusal;
             return SaveWholeFile(at, "new\n").value_or(QString());
         },
         "new\n"},
        {"piece by piece",
         [](const QString &at) {
             QString failure;
             const int fd = OpenRegularForWriting(at, failure);
             if (fd >= 0) {
                 if (::write(fd, "new\n", 4) != 4)
                     failure = "short write";
                 ::close(fd);
             }
             return failure;
         },
         "new\n"},
    };
    for (const Writer &writer : writers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << writer.name << ": " << c.name);
            QTemporaryDir dir;
            chmodTo(dir.path(), 0755);
            const QString folder = dir.filePath("shared");
            const QString file = folder + "/fleet-srv.qvx";
            ASSERT_TRUE(QDir().mkpath(folder));
            writeBytes(file, "old\n");
            chownTo(file, c.fileOwner, c.fileGroup);
            chmodTo(file, c.fileMode);
            chownTo(folder, c.folderOwner, c.folderOwner == 0 ? 1 : kNobody);
            chmodTo(folder, c.folderMode);
            const struct stat before = lstatOf(file);
            // The neighbour's hold on what was there: still the old bytes afterwards unless written in place.
            const int old = ::open(native(file).constData(), O_RDONLY);
            ASSERT_GE(old, 0);

            const QString failure = as(c.saver, [&] { return writer.write(file); });

            const struct stat after = lstatOf(file);
            char held[8] = {};
            const ssize_t got = ::pread(old, held, sizeof held, 0);
            ::close(old);
            EXPECT_TRUE(S_ISREG(after.st_mode));
            switch (c.outcome) {
            case Outcome::Replaced:
                EXPECT_EQ(failure, QString());
                EXPECT_NE(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_uid, c.saver);
                EXPECT_EQ(after.st_mode & 07777, c.modeAfter);
                EXPECT_EQ(readBytes(file), writer.written);
                EXPECT_EQ(QByteArray(held, int(got)), "old\n");
                break;
            case Outcome::InPlace:
                EXPECT_EQ(failure, QString());
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_gid, before.st_gid);
                EXPECT_EQ(after.st_mode & 07777, c.fileMode);
                EXPECT_EQ(readBytes(file), writer.written);
                break;
            case Outcome::Refused:
                EXPECT_EQ(
                    failure,
                    QStringLiteral("%1%2: %3")
                        .arg(QString::fromLatin1(
                                 std::string_view(writer.name) == "probe, then whole file" ? "probe: " : ""),
                             file, QString::fromUtf8(c.refusal)));
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_EQ(QByteArray(held, int(got)), "old\n");
                break;
            }
            ::chmod(native(folder).constData(), 0755);
            EXPECT_EQ(
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList{"fleet-srv.qvx"});
        }
    }
}

// Lines appended to the history or the queue never go into a file of another user's: it cannot be
// replaced without losing its lines, so it is refused. One of the user's own that others may read
// loses their rights before it takes the lines.
TEST(NeighboursFiles, LinesAreAppendedOnlyToOurOwnFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs files of another uid";
    struct Case {
        const char *name;
        uid_t owner;
        mode_t mode;
        const char *refusal; // nullptr: appended
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"a neighbour's file", 0, 0666,
         "файл другого пользователя (владелец root, права 0666), в чужой файл программа не записывает", 0666},
        {"our own file that others may read", kNobody, 0644, nullptr, 0640},
        {"our own file open to everyone", kNobody, 0777, nullptr, 0660},
        {"our own file", kNobody, 0660, nullptr, 0660},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        chmodTo(dir.path(), 0777);
        const QString file = dir.filePath("fleet.history.jsonl");
        writeBytes(file, "{}\n");
        chownTo(file, c.owner, c.owner);
        chmodTo(file, c.mode);
        const QString failure =
            as(kNobody, [&] { return AppendLines(file, "{\"n\":1}\n").value_or(QString()); });
        if (c.refusal) {
            EXPECT_EQ(failure, file + ": " + QString::fromUtf8(c.refusal));
            EXPECT_EQ(readBytes(file), "{}\n");
        } else {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(readBytes(file), "{}\n{\"n\":1}\n");
        }
        EXPECT_EQ(lstatOf(file).st_mode & 07777, c.modeAfter);
    }
}

// A pipe at the name of a file that is appended to is refused at once, as at any other write.
TEST(NeighboursFiles, APipeAtAnAppendedFileIsRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath("fleet.history.jsonl");
    ASSERT_EQ(::mkfifo(native(file).constData(), 0600), 0);
    const QString failure = as(0, [&] { return AppendLines(file, "{}\n").value_or(QString()); });
    EXPECT_EQ(failure, file + ": это не обычный файл (устройство, канал или сокет)");
}

// A save whose mode comes from the file it replaces never takes more than read and write for the
// owner and his group, and a new file is never for others to read.
TEST(NeighboursFiles, AReplacedFileGetsAtMostReadAndWriteForOwnerAndGroup) {
    const mode_t mask = ::umask(022);
    const struct {
        mode_t before;
        mode_t after;
    } cases[] = {{0777, 0660}, {04755, 0640}, {0644, 0640}, {0600, 0600}, {0640, 0640}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        QTemporaryDir dir;
        const QString file = dir.filePath("report.csv");
        writeBytes(file, "old\n");
        chmodTo(file, c.before);
        EXPECT_EQ(SaveWholeFile(file, "new\n"), std::nullopt);
        EXPECT_EQ(lstatOf(file).st_mode & 07777, c.after);
    }
    QTemporaryDir dir;
    EXPECT_EQ(SaveWholeFile(dir.filePath("new.txt"), "new\n"), std::nullopt);
    EXPECT_EQ(lstatOf(dir.filePath("new.txt")).st_mode & 07777, 0640u);
    EXPECT_EQ(SaveWholeFile(dir.filePath("new.qvx"), "new\n", NewFileAccess::OwnerOnly), std::nullopt);
    EXPECT_EQ(lstatOf(dir.filePath("new.qvx")).st_mode & 07777, 0600u);
    ::umask(mask);
}

} // namespace
