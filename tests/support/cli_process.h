#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// What a run of lumivane-cli left: its exit code, its standard output as bytes (settings files and
// binary logs come out there) and its standard error as text.
struct CliResult {
    int exit = -1;
    QByteArray out;
    QString err;
};

// lumivane-cli as a script runs it, with a home of its own: the credentials key is the home's own,
// and nothing of the machine's user is touched. The fixture that owns the home says where it is.
class CliProcess {
public:
    virtual ~CliProcess() = default;

protected:
    // The folder given as HOME, under which the configuration lives too, and the working directory.
    virtual QString cliHome() const = 0;
    virtual QProcessEnvironment environment() const;

    // program with args, in the home and its environment; not started.
    void prepareProgram(QProcess &process, const QString &program, const QStringList &args) const;
    // wrapper: a program that runs the command line given after "--" (umockdev-run).
    void prepare(QProcess &process, const QStringList &args, const QString &wrapper = {}) const;
    // Waits up to finishTimeoutMs_ for the end and takes what the process left.
    CliResult finish(QProcess &process) const;
    // Runs to the end with input as the whole of its standard input.
    CliResult run(const QStringList &args, const QByteArray &input = {}, const QString &wrapper = {}) const;
    // A started station that runs until it is stopped: waits for its first unit's line, stops it
    // with stop (a signal, a console event), and finishes; the first line is put back in front of
    // what followed.
    CliResult stopStationAfterFirstLine(QProcess &process, const std::function<void()> &stop) const;

    int finishTimeoutMs_ = 60000;
};

// A test with lumivane-cli in a temporary home of the test's own.
class CliTest : public ::testing::Test, public CliProcess {
protected:
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }
    QString cliHome() const override { return home_.path(); }
    QString file(const QString &name) const { return home_.filePath(name); }
    // A run's standard output as the JSON object it must be.
    static QJsonObject json(const CliResult &result) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
        EXPECT_TRUE(document.isObject());
        return document.object();
    }

    QTemporaryDir home_;
};
