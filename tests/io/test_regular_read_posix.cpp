// Reading the database, its companion or the settings file: what stands at the name decides
// whether it is read at all, and nothing planted there makes the read wait.
#include "io/whole_file.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The returned array is a temporary whose constData() lasts to the end of the calling expression,
// so it is used inside the system call and not kept.
QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// What the child hands back of the bytes it read: their length and digest, which fit in a pipe.
QByteArray digest(const QByteArray &bytes) {
    // Child and parent both build this text, so digests are compared and not contents: 300000
    // bytes become "300000 " and 64 hex digits, 71 characters in all.
    return QByteArray::number(bytes.size()) + " " +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

TEST(ReadRegularFile, ReadsOnlyARegularFileAndNeverWaits) {
    struct Case {
        const char *name;
        // Runs before the read: dir is the case's own folder, at the name to be read in it. A
        // fatal ASSERT inside leaves just this function, and the read still follows.
        std::function<void(const QString &dir, const QString &at)> plant;
        LinkRule links;
        const char *bytes; // nullptr: refused
        const char *reason;
        bool missing;
    };
    const auto file = [](const QByteArray &bytes) {
        return [bytes](const QString &, const QString &at) { writeBytes(at, bytes); };
    };
    // own.ini is written whatever the target, so a link to it has a file behind it, while a link
    // to missing.ini leads nowhere.
    const auto linkTo = [](const char *target) {
        return [target](const QString &dir, const QString &at) {
            writeBytes(dir + "/own.ini", "own\n");
            ASSERT_EQ(::symlink(native(dir + "/" + target).constData(), native(at).constData()), 0);
        };
    };
    // Must outlive the table, which holds a bare pointer into it. The expected length is found by
    // the terminating zero, so the content may hold no zero byte.
    const QByteArray big(300000, 'x'); // more than one read
    const Case cases[] = {
        {"a regular file", file("[MISC]\r\nA=1\r\n"), LinkRule::Refuse, "[MISC]\r\nA=1\r\n", nullptr, false},
        {"an empty file", file(""), LinkRule::Refuse, "", nullptr, false},
        {"a large file", file(big), LinkRule::Refuse, big.constData(), nullptr, false},
        {"nothing", [](const QString &, const QString &) {}, LinkRule::Refuse, nullptr,
         "нет такого файла или папки", true},
        {"a pipe",
         [](const QString &, const QString &at) { ASSERT_EQ(::mkfifo(native(at).constData(), 0666), 0); },
         LinkRule::Refuse, nullptr, "это не обычный файл (устройство, канал или сокет)", false},
        {"a pipe behind the user's own link",
         [](const QString &dir, const QString &at) {
             // Even where the user's own link is followed, what stands behind it has to be a
             // regular file; the reason expected names the link and not the pipe.
             ASSERT_EQ(::mkfifo(native(dir + "/pipe").constData(), 0666), 0);
             ASSERT_EQ(::symlink(native(dir + "/pipe").constData(), native(at).constData()), 0);
         },
         LinkRule::ThroughOwnLink, nullptr,
         "на месте файла символическая ссылка, через ссылку файл не записывается", false},
        {"a folder", [](const QString &, const QString &at) { ASSERT_TRUE(QDir().mkdir(at)); },
         LinkRule::Refuse, nullptr, "это папка", false},
        {"a link", linkTo("own.ini"), LinkRule::Refuse, nullptr,
         "на месте файла символическая ссылка, через ссылку файл не записывается", false},
        {"the user's own link to his own file", linkTo("own.ini"), LinkRule::ThroughOwnLink, "own\n", nullptr,
         false},
        {"the user's own link to nowhere", linkTo("missing.ini"), LinkRule::ThroughOwnLink, nullptr,
         "на месте файла символическая ссылка, через ссылку файл не записывается", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString at = dir.filePath("fleet.qvx");
        c.plant(dir.path(), at);
        // In a child of its own: a read that waits on a pipe ends there, not here.
        const std::optional<QByteArray> out = outputOfChild(
            [&] {
                const RegularFileRead read = ReadRegularFile(at, c.links);
                // The optional is tested and not the length, so an empty file is told as "bytes:0
                // ..." and not as a failure.
                QByteArray told =
                    read.bytes ? "bytes:" + digest(*read.bytes) : "failure:" + read.failure.toUtf8();
                // The mark goes in front of either outcome, so a pipe or a folder wrongly reported
                // as missing fails the comparison too.
                if (read.missing)
                    told.prepend("missing ");
                return told;
            },
            10);
        // An empty result means that no answer came from the child; the value is dereferenced
        // below, so the test has to stop here.
        ASSERT_TRUE(out) << "the read did not end";
        const QByteArray expected =
            QByteArray(c.missing ? "missing " : "") +
            (c.bytes ? "bytes:" + digest(c.bytes) : "failure:" + (at + ": " + c.reason).toUtf8());
        EXPECT_EQ(*out, expected);
    }
}

} // namespace
