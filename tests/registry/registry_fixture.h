#pragma once

#include "registry/server_store.h"
#include "registry/server_store_pending.h"
#include "tests/support/cli_process.h"
#include "tests/support/postgres_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each test on a database of its own on the executable's one server, with a pending file of its
// own.
class ServerRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_SERVER();
        ASSERT_TRUE(home_.isValid());
        static int counter = 0;
        database_ = QStringLiteral("t%1_%2").arg(::getpid()).arg(++counter);
        const auto failure = PostgresServer::shared().createDatabase(database_);
        ASSERT_FALSE(failure) << failure->toStdString();
    }
    // The server may have been stopped by a test: it is there again for the next one.
    void TearDown() override {
        if (!PostgresServer::shared().running() && PostgresServer::sharedFailure().isEmpty())
            PostgresServer::shared().start();
    }
    QString uri() const { return PostgresServer::shared().uri(database_); }
    QString pendingPath() const { return home_.filePath("pending.jsonl"); }
    std::unique_ptr<ServerRegisterStore> store() const {
        return std::make_unique<ServerRegisterStore>(uri(), PendingRegistry(pendingPath()));
    }
    QString sql(const QString &statement) const {
        return PostgresServer::shared()
            .psql(database_, statement)
            .value_or(QStringLiteral("<failed>"))
            .trimmed();
    }

    QTemporaryDir home_;
    QString database_;
};

inline DeviceEntry unitEntry(int number, const QByteArray &password = "Pa55;w0r") {
    DeviceEntry entry;
    entry.Number = number;
    entry.PASSWORD = password;
    entry.PERIODWR = 30;
    entry.PERIODSEND = 60;
    entry.IP = "203.0.113.25";
    entry.PORT = "2224";
    return entry;
}

// lumivane-cli run in a server fixture's home: the server's password from the environment, the
// queue where the program keeps it for that home.
template <class Fixture> class CliOnServer : public Fixture, public CliProcess {
protected:
    QString cliHome() const override { return this->home_.path(); }
    QProcessEnvironment environment() const override {
        QProcessEnvironment env = CliProcess::environment();
        env.insert("PGPASSWORD", PostgresServer::kPassword);
        return env;
    }
    QString cliQueue() const { return this->home_.filePath("config/lumivane/registry-pending.jsonl"); }
};
