#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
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
