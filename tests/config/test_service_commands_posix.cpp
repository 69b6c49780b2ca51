// The debug-log copy meeting what POSIX systems alone have: a full disk made with the process's file
// size limit, a link planted at the chosen name, the null device under /dev.
#include "tests/config/service_fixture.h"
#include "tests/support/file_bytes.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>

using Icon = Prompts::Icon;

// A disk that fills up while the copy is written (here: the file size limit of the process) is not
// a unit that failed to answer.
TEST_F(ServiceFixture, AFullDiskIsToldAsAFileThatCouldNotBeWritten) {
    unit.debugLog = logBytes(600);
    prompts.saveAnswers = {dump};
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const LogCopyOutcome outcome = commands.ReadDebugLog(false);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(outcome, LogCopyOutcome::WriteFailed);
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_TRUE(
        prompts.messages.back().text.startsWith(QStringLiteral("Не удалось записать файл %1: ").arg(dump)))
        << prompts.messages.back().text.toStdString();
    EXPECT_EQ(prompts.messages.back().icon, Icon::Error);
    EXPECT_FALSE(driver.isOpen(0));
}

// The copy goes only into a regular file reached without a link: a link planted at the chosen name
// is not followed (the file it points at keeps its bytes), nor is a device written.
TEST_F(ServiceFixture, TheCopyIsNotWrittenThroughALinkNorIntoADevice) {
    writeBytes(dir.filePath(QStringLiteral("own.txt")), "the user's own bytes");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("own.txt")), dump));
    unit.debugLog = logBytes(260);
    prompts.saveAnswers = {dump, QStringLiteral("/dev/null")};
    for (int i = 0; i < 2; ++i) {
        commands.ReadDebugLog(false);
        expectLastMessage("Не удалось создать файл", Icon::Error);
        EXPECT_FALSE(driver.isOpen(0));
    }
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("own.txt"))), "the user's own bytes");
    EXPECT_TRUE(status.note().contains(QStringLiteral("/dev/null"))) << status.note().toStdString();
}
