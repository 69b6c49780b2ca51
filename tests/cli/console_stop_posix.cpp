/*
 * Sends SIGINT to a process that must be running: id 0 would signal the caller's own group.
 */
#include "tests/cli/console_stop.h"

#include <QProcess>
#include <csignal>

void PressCtrlC(const QProcess &process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
}
