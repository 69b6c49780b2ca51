/*
 * Runs a command-line program as a child process: the prepare methods set its environment, folder
 * and arguments, the caller or run starts it, and finish collects what it left.
 */
#include "tests/support/cli_process.h"

#include <QDir>

QProcessEnvironment CliProcess::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", cliHome());
    // Replaces an inherited value, which would otherwise take precedence over HOME and lead
    // outside the test's folder.
    env.insert("XDG_CONFIG_HOME", QDir(cliHome()).filePath("config"));
    return env;
}

void CliProcess::prepareProgram(QProcess &process, const QString &program, const QStringList &args) const {
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(cliHome());
    process.setProgram(program);
    process.setArguments(args);
}

void CliProcess::prepare(QProcess &process, const QStringList &args, const QString &wrapper) const {
    if (wrapper.isEmpty())
        prepareProgram(process, QStringLiteral(LUMIVANE_CLI), args);
    else
        prepareProgram(process, wrapper, QStringList{"--", QStringLiteral(LUMIVANE_CLI)} + args);
}

CliResult CliProcess::finish(QProcess &process) const {
    EXPECT_TRUE(process.waitForFinished(finishTimeoutMs_));
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

CliResult CliProcess::run(const QStringList &args, const QByteArray &input, const QString &wrapper) const {
    QProcess process;
    prepare(process, args, wrapper);
    process.start();
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // Ends the input once the written bytes are out; a program reading to the end of its input
    // would otherwise wait until finish times out.
    process.closeWriteChannel();
    return finish(process);
}

CliResult CliProcess::stopStationAfterFirstLine(QProcess &process, const std::function<void()> &stop) const {
    QByteArray first;
    // The 10 s limit applies to each wait, not the whole loop; on timeout or early exit, stop is
    // still called.
    while (!first.contains('\n') && process.waitForReadyRead(10000))
        first += process.readAllStandardOutput();
    stop();
    CliResult stopped = finish(process);
    // Reading drained these bytes from the process, so finish returns only later ones.
    stopped.out.prepend(first);
    return stopped;
}
