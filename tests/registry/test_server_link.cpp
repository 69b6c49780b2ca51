// The link between a store and its server under faults: a cut cable, a server held up by another
// client's lock, a stop request while the store waits, the same server under another spelling.
#include "record/command_info.h"
#include "registry/server_store.h"
#include "tests/registry/registry_fixture.h"
#include "tests/registry/tcp_proxy.h"
#include "tests/support/cli_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

namespace {

// A server of these tests that also listens on 127.0.0.1, so that a proxy can stand in the way.
PostgresServer &loopbackServer() {
    static PostgresServer server;
    static bool tried = false;
    if (!tried) {
        tried = true;
        ::setenv("PGPASSWORD", PostgresServer::kPassword, 1);
        server.listenOnLoopback();
        if (const auto failure = server.start())
            std::fprintf(stderr, "loopback server: %s\n", qPrintable(*failure));
    }
    return server;
}

// The shortest waits the store takes, so that a test of a cut takes about a second.
PgTimeouts shortWaits() {
    PgTimeouts timeouts;
    timeouts.connectMs = 1000;
    timeouts.roundTripMs = 1000;
    timeouts.lockMs = 300;
    timeouts.stopGraceMs = 200;
    return timeouts;
}

HistoryRow stationRow(int unit) {
    HistoryRow row;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.time = QDateTime::currentDateTimeUtc();
    row.unit = unit;
    row.serial = QString::number(unit);
    row.operation = QStringLiteral("station");
    row.ok = true;
    row.status = QStringLiteral("Настройки записаны в устройство");
    row.osUser = QStringLiteral("engineer");
    row.host = QStringLiteral("bench");
    row.version = QStringLiteral("1.0.0");
    return row;
}

StoreOutcome saveUnit(ServerRegisterStore &store, int unit) {
    DeviceRegister units;
    units.PutEntry(unitEntry(unit));
    std::vector<HistoryRow> rows{stationRow(unit)};
    CommandInfo status;
    return store.saveWithHistory(units, rows, QStringLiteral("db"), status);
}

class ServerLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loopbackServer().running()) << "PostgreSQL test server could not be started";
        ASSERT_TRUE(home_.isValid());
        static int counter = 0;
        database_ = QStringLiteral("link%1_%2").arg(::getpid()).arg(++counter);
        ASSERT_FALSE(loopbackServer().createDatabase(database_));
        proxy_ = std::make_unique<TcpProxy>(loopbackServer().loopbackPort());
    }
    // Through the proxy, and straight to the server under another spelling of the same address.
    QString viaProxy() const { return PostgresServer::tcpUri("127.0.0.1", proxy_->port(), database_); }
    QString direct() const {
        return PostgresServer::tcpUri("localhost", loopbackServer().loopbackPort(), database_);
    }
    std::unique_ptr<ServerRegisterStore> store(const QString &uri, PgTimeouts timeouts = shortWaits()) const {
        auto made = std::make_unique<ServerRegisterStore>(uri, PendingRegistry(pendingPath()));
        made->setTimeouts(timeouts);
        return made;
    }
    QString pendingPath() const { return home_.filePath("pending.jsonl"); }
    QString sql(const QString &statement) const {
        return loopbackServer().psql(database_, statement).value_or(QStringLiteral("<failed>")).trimmed();
    }
    // What the next program that reaches the server finds: every unit and row there once, the
    // pending file empty.
    void expectDeliveredOnce(const std::vector<int> &units) {
        auto next = store(direct());
        ASSERT_FALSE(next->connect());
        for (int unit : units) {
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM lumivane.units WHERE number = %1").arg(unit)),
                      "1")
                << unit;
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM lumivane.history WHERE unit = %1").arg(unit)),
                      "1")
                << unit;
        }
        EXPECT_TRUE(PendingRegistry(pendingPath()).all().empty());
    }

    QTemporaryDir home_;
    QString database_;
    std::unique_ptr<TcpProxy> proxy_;
};

// The cable is cut at every point of a unit's transaction: the save ends within its bounds with
// the unit in the pending file (or on the server, when the cut came after it), and the next
// program delivers it once.
TEST_F(ServerLink, ACutAtAnyPointOfTheSaveQueuesTheUnitAndLosesNothing) {
    int unit = 100;
    for (long bytes : {0L, 5L, 30L, 200L, 600L, 1000L, 1400L, 1600L, 1800L, 2200L, 100000L}) {
        proxy_ = std::make_unique<TcpProxy>(loopbackServer().loopbackPort());
        auto station = store(viaProxy());
        ASSERT_FALSE(station->connect());
        proxy_->cutAfter(bytes);
        QElapsedTimer timer;
        timer.start();
        const StoreOutcome outcome = saveUnit(*station, ++unit);
        // Not the kernel's quarter of an hour: the store's own bound (a round trip and a connect).
        EXPECT_LT(timer.elapsed(), 10000) << bytes;
        if (outcome.ok()) {
            EXPECT_GE(bytes, 1000) << "a save cut after " << bytes << " bytes cannot have reached the server";
        } else {
            EXPECT_EQ(outcome.result, StoreOutcome::Result::Queued)
                << bytes << ": " << outcome.text.toStdString();
            EXPECT_EQ(outcome.text, RegistryTexts::unreachable());
        }
        if (!outcome.ok()) {
            const auto waiting = PendingRegistry(pendingPath()).all();
            ASSERT_EQ(waiting.size(), 1u) << bytes;
            EXPECT_EQ(waiting[0].entry->Number, unit);
        }
        proxy_->cut(false);
        expectDeliveredOnce({unit});
    }
}

// The unit is in the pending file while the store waits for the server, so that a kill then
// loses nothing; a server that answers takes it out again.
TEST_F(ServerLink, TheUnitIsQueuedBeforeItIsSent) {
    auto station = store(viaProxy());
    ASSERT_FALSE(station->connect());
    proxy_->cut(true);
    std::atomic<bool> saved{false};
    std::thread save([&] {
        saveUnit(*station, 7);
        saved = true;
    });
    std::vector<PendingRecord> seen;
    while (!saved && seen.empty()) {
        seen = PendingRegistry(pendingPath()).all();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    save.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].entry->Number, 7);
    EXPECT_EQ(seen[0].rows.size(), 1u);
    proxy_->cut(false);
    expectDeliveredOnce({7});

    // Sent at once: nothing is left in the file.
    auto healthy = store(direct());
    ASSERT_TRUE(saveUnit(*healthy, 8).ok());
    EXPECT_FALSE(QFile::exists(pendingPath()));
}

// Another client holds the units' table: the server refuses after its lock time, or the store
// gives up after its round trip, whichever comes first; the unit waits and goes once the lock is
// let go.
TEST_F(ServerLink, AHeldTableLockQueuesTheUnit) {
    struct Case {
        int lockMs;
        int roundTripMs;
    };
    int unit = 200;
    for (const Case c : {Case{300, 5000}, Case{60000, 500}}) {
        PgTimeouts timeouts = shortWaits();
        timeouts.lockMs = c.lockMs;
        timeouts.roundTripMs = c.roundTripMs;
        auto station = store(direct(), timeouts);
        ASSERT_FALSE(station->connect());
        PgConnection locker;
        ASSERT_FALSE(locker.open(direct()));
        ASSERT_TRUE(locker.exec("BEGIN").ok());
        ASSERT_TRUE(locker.exec("LOCK TABLE lumivane.units IN ACCESS EXCLUSIVE MODE").ok());
        QElapsedTimer timer;
        timer.start();
        const StoreOutcome outcome = saveUnit(*station, ++unit);
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(outcome.result, StoreOutcome::Result::Queued) << outcome.text.toStdString();
        ASSERT_EQ(PendingRegistry(pendingPath()).all().size(), 1u);
        ASSERT_TRUE(locker.exec("ROLLBACK").ok());
        expectDeliveredOnce({unit});
    }
}

// A stop request (the station's Ctrl+C) ends the wait on a cut link at once, whether it comes
// during the wait or came before it; the unit waits in the pending file.
TEST_F(ServerLink, AStopRequestEndsTheWait) {
    int unit = 300;
    for (const bool before : {false, true}) {
        PgTimeouts patient = shortWaits();
        patient.connectMs = 60000;
        patient.roundTripMs = 60000;
        patient.lockMs = 60000;
        auto station = store(viaProxy(), patient);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::atomic<bool> stop{before};
        station->setStop(pipeFds[0], [&stop] { return stop.load(); });
        ASSERT_FALSE(station->connect());
        proxy_->cut(true);
        std::thread stopper;
        if (!before)
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                stop = true;
                EXPECT_EQ(::write(pipeFds[1], "x", 1), 1);
            });
        QElapsedTimer timer;
        timer.start();
        const StoreOutcome outcome = saveUnit(*station, ++unit);
        const qint64 took = timer.elapsed();
        if (stopper.joinable())
            stopper.join();
        // Far below the minute the store would otherwise wait.
        EXPECT_LT(took, 5000) << before;
        EXPECT_EQ(outcome.result, StoreOutcome::Result::Queued) << outcome.text.toStdString();
        ASSERT_EQ(PendingRegistry(pendingPath()).all().size(), 1u);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        proxy_->cut(false);
        expectDeliveredOnce({unit});
    }
}

// Records queued through 127.0.0.1 are sent by a program that names the server localhost (and
// another port, through no proxy): the queue knows the server by its system identifier. Records
// for another database are told of.
TEST_F(ServerLink, TheQueueKnowsTheServerWhateverItsSpelling) {
    auto station = store(viaProxy());
    ASSERT_FALSE(station->connect());
    proxy_->cut(true);
    ASSERT_EQ(saveUnit(*station, 9).result, StoreOutcome::Result::Queued);

    PendingRecord elsewhere;
    elsewhere.database = QStringLiteral("12345/otherdb");
    elsewhere.server = QStringLiteral("lumivane@depot:5432/otherdb");
    elsewhere.rows.push_back(stationRow(10));
    ASSERT_FALSE(PendingRegistry(pendingPath()).add(elsewhere));

    auto other = store(direct());
    ASSERT_FALSE(other->connect());
    EXPECT_EQ(other->sentFromPending(), 1);
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.units WHERE number = 9"), "1");
    EXPECT_EQ(other->waitingElsewhere(),
              QStringLiteral("В очереди ждут записи для другой базы: lumivane@depot:5432/otherdb (1)"));
    EXPECT_EQ(PendingRegistry(pendingPath()).all().size(), 1u);
}

class StationOnALink : public CliOnServer<ServerLink> {};

// The link is cut while a station runs; the station stuck on its unit's save is stopped with
// Ctrl+C (it ends within seconds) or killed. Every unit it wrote reaches the registry with its row
// through the next program, the one it was sending included.
TEST_F(StationOnALink, ACutStationStopsAtOnceAndLosesNothing) {
    const QString profile = home_.filePath("profile.ini");
    ASSERT_EQ(run({"read", "--virtual", "-o", profile}).exit, 0);
    int first = 700;
    for (const int signal : {SIGINT, SIGKILL}) {
        proxy_ = std::make_unique<TcpProxy>(loopbackServer().loopbackPort());
        QProcess station;
        prepare(station, {"station", profile, "--database", viaProxy(), "--virtual", "--first-unit",
                          QString::number(first += 100)});
        station.start();
        ASSERT_TRUE(station.waitForStarted());
        QByteArray out;
        while (out.count('\n') < 2 && station.state() == QProcess::Running) {
            station.waitForReadyRead(20000);
            out += station.readAllStandardOutput();
        }
        ASSERT_GE(out.count('\n'), 2) << station.readAllStandardError().toStdString();
        proxy_->cut(true);
        // The station writes its next unit and waits for the server with it written down.
        std::vector<PendingRecord> sending;
        QElapsedTimer waited;
        waited.start();
        while (sending.empty() && waited.elapsed() < 20000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const PendingRecord &record : PendingRegistry(cliQueue()).all())
                if (record.entry)
                    sending.push_back(record);
        }
        ASSERT_FALSE(sending.empty());
        QElapsedTimer stopping;
        stopping.start();
        ::kill(static_cast<pid_t>(station.processId()), signal);
        ASSERT_TRUE(station.waitForFinished(30000));
        if (signal == SIGINT) {
            EXPECT_LT(stopping.elapsed(), 5000);
            EXPECT_EQ(station.exitCode(), 1);
        }
        out += station.readAllStandardOutput();

        std::set<int> written;
        for (const QByteArray &line : out.split('\n'))
            if (line.split('\t').size() >= 4)
                written.insert(line.split('\t')[0].toInt());
        for (const PendingRecord &record : sending)
            written.insert(record.entry->Number);
        proxy_->cut(false);
        auto next = std::make_unique<ServerRegisterStore>(direct(), PendingRegistry(cliQueue()));
        ASSERT_FALSE(next->connect());
        for (int unit : written) {
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM lumivane.units WHERE number = %1").arg(unit)),
                      "1")
                << unit << " after signal " << signal;
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM lumivane.history WHERE unit = %1 AND"
                                         " operation = 'station'")
                              .arg(unit)),
                      "1")
                << unit << " after signal " << signal;
        }
        EXPECT_TRUE(PendingRegistry(cliQueue()).queued().empty());
    }
}

// Records that wait for another database are told when the station starts, not left without a
// word; the station's own work is not held up by them.
TEST_F(StationOnALink, RecordsForAnotherDatabaseAreTold) {
    const QString profile = home_.filePath("profile.ini");
    ASSERT_EQ(run({"read", "--virtual", "-o", profile}).exit, 0);
    PendingRecord elsewhere;
    elsewhere.database = QStringLiteral("12345/otherdb");
    elsewhere.server = QStringLiteral("lumivane@depot:5432/otherdb");
    elsewhere.rows.push_back(stationRow(10));
    ASSERT_FALSE(PendingRegistry(cliQueue()).add(elsewhere));
    const CliResult station = run({"station", profile, "--database", direct(), "--virtual", "--count", "1"});
    EXPECT_EQ(station.exit, 0) << station.err.toStdString();
    EXPECT_TRUE(station.err.contains(
        QStringLiteral("В очереди ждут записи для другой базы: lumivane@depot:5432/otherdb (1)")))
        << station.err.toStdString();
    EXPECT_EQ(PendingRegistry(cliQueue()).queued().size(), 1u);
}

} // namespace
