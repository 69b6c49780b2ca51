// The debug-log copy meeting a full disk, made with the process's file size limit (POSIX's own).
#include "tests/config/service_fixture.h"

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
