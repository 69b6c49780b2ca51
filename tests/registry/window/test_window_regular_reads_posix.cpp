// The window's start with something other than a regular file at the remembered database's name:
// it is refused at once, and the window comes up.
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/ui/window_fixture.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

class WindowStart : public WindowTest {};

TEST_F(WindowStart, APipeAtTheRememberedDatabaseDoesNotHoldIt) {
    struct Case {
        const char *name;
        bool writer; // a writer holds the pipe open and sends nothing
        bool link;   // the name is a link to the pipe
    };
    const Case cases[] = {{"a pipe no one writes", false, false},
                          {"a pipe whose writer sends nothing", true, false},
                          {"a link to a pipe", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString database = dir.filePath(QStringLiteral("fleet.qvx"));
        const QString pipe = c.link ? dir.filePath(QStringLiteral("elsewhere.pipe")) : database;
        QFile::remove(database);
        QFile::remove(pipe);
        ASSERT_EQ(::mkfifo(native(pipe).constData(), 0600), 0);
        if (c.link) {
            ASSERT_EQ(::symlink(native(pipe).constData(), native(database).constData()), 0);
        }
        const int writer = c.writer ? ::open(native(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        writeBytes(iniPath(), "[FILE]\r\nLastBegeDB=" + native(database) + "\r\n");
        const std::optional<QByteArray> text = outputOfChild(
            [&] {
                start();
                return form->commandInfo().wholeText().toUtf8();
            },
            10);
        if (writer >= 0)
            ::close(writer);
        ASSERT_TRUE(text) << "the window's start did not end";
        EXPECT_TRUE(text->contains("Ошибка открытия файла")) << text->toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(native(database).constData(), &st), 0);
        EXPECT_TRUE(c.link ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode));
        ASSERT_EQ(::stat(native(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

} // namespace
