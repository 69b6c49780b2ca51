#pragma once

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

// Runs the function in a child process, for what must not happen to the test itself (a size
// limit, a crash, a lock held by another process); its exit code, or 128 + the signal that ended
// it, or -1 when there was no child.
inline int inChild(const std::function<int()> &run) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    EXPECT_GE(child, 0) << "no child process";
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(run());
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What a function run in a child process told, for a call that may never return (a read that waits
// on a pipe): the child is ended after `seconds`, and then there is nothing.
inline std::optional<QByteArray> outputOfChild(const std::function<QByteArray()> &run, unsigned seconds) {
    int result[2];
    EXPECT_EQ(::pipe(result), 0);
    const int code = inChild([&] {
        ::alarm(seconds);
        const QByteArray out = run();
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = ::write(result[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                return 1;
            done += n;
        }
        return 0;
    });
    ::close(result[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(result[0]);
    if (code != 0)
        return std::nullopt;
    return out;
}
