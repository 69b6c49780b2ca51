#pragma once

#include "config/operation_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <gtest/gtest.h>

// Operations run through the worker thread in a test without a window: a core application for the
// events the worker posts, and a wait that keeps answering them until the operation has ended.
inline void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Starts work on the runner and waits (in real time, at most 30 s) until it has ended; an
// exception it threw is thrown here, as a direct call would throw it.
inline void runAndWait(OperationRunner &runner, const OperationRunner::Work &work) {
    std::exception_ptr error;
    QEventLoop loop;
    QObject::connect(&runner, &OperationRunner::finished, &loop, &QEventLoop::quit);
    const bool started = runner.start(work, [&](std::exception_ptr e) { error = e; });
    EXPECT_TRUE(started);
    if (!started)
        return;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (runner.isRunning())
        loop.exec();
    EXPECT_FALSE(runner.isRunning()) << "the operation did not end";
    if (error)
        std::rethrow_exception(error);
}
