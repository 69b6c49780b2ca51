/*
 * Runs ServerRegisterStore against a live PostgreSQL server and then reads the tables with plain
 * SQL, so a result is checked apart from the code that wrote it. Entries go through a
 * DeviceRegister, whose changes the store sends together with their history rows. What the server
 * does not take waits in the file at pendingPath(), and a later connect or save delivers it. When
 * writes of one unit compete, the time each was made decides which entry stays, not the order of
 * arrival.
 */
#include "record/command_info.h"
#include "registry/file_store.h"
#include "registry/file_store_export.h"
#include "registry/store_uri.h"
#include "tests/registry/registry_fixture.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

HistoryRow historyRow(int unit, const QString &operation) {
    HistoryRow row;
    // A fresh UUID for each row: the server refuses an id that is not one, as
    // EntryAndHistoryRowTravelTogether shows.
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Whole milliseconds in UTC, so that a row read back from the server can equal the one sent.
    row.time = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    row.unit = unit;
    row.serial = QString::number(unit);
    row.firmware = QStringLiteral("1.02");
    row.operation = operation;
    row.ok = true;
    row.status = QStringLiteral("Настройки записаны в устройство");
    row.settings = QJsonObject{{"edPassword", "***"}, {"Edit1", "30"}};
    row.osUser = QStringLiteral("engineer");
    row.host = QStringLiteral("bench");
    row.version = QStringLiteral("1.0.0");
    return row;
}

StoreOutcome saveUnits(ServerRegisterStore &store, const std::vector<DeviceEntry> &entries,
                       std::vector<HistoryRow> rows = {}) {
    // The register starts empty on each call, so the entries given are its only changes and
    // nothing from an earlier save is sent again.
    DeviceRegister units;
    for (const DeviceEntry &entry : entries)
        units.PutEntry(entry);
    CommandInfo status;
    return store.saveWithHistory(units, rows, QStringLiteral("localhost/db"), status);
}

TEST_F(ServerRegistry, SchemaIsMadeOnFirstUseAndVersioned) {
    auto first = store();
    // connect() returns the failure, if there is one, so false means success here and in the tests
    // below.
    ASSERT_FALSE(first->connect());
    // The versions are joined into one text: "1" proves both the number and that it stands there
    // once, where a second migration row would add a comma.
    EXPECT_EQ(sql("SELECT string_agg(version::text, ',') FROM lumivane.migrations"), "1");
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.units"), "0");
    // The next program finds the schema as it is and changes nothing.
    ASSERT_FALSE(store()->connect());
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.migrations"), "1");
}

TEST_F(ServerRegistry, SchemaIsMadeOnceByProgramsStartingTogether) {
    std::vector<std::thread> starters;
    // Sized before the threads start and never resized after, so each thread can write its own
    // slot without a lock.
    std::vector<std::optional<QString>> failures(6);
    for (size_t i = 0; i < failures.size(); ++i)
        starters.emplace_back([&, i] {
            // Each thread opens its own connection, because libpq does not allow one connection to
            // be used by two threads at once.
            PgConnection db;
            failures[i] = db.open(uri());
            if (!failures[i])
                failures[i] = EnsureRegistrySchema(db);
        });
    for (auto &t : starters)
        t.join();
    // The message is evaluated only when the check fails, which is when the optional holds a text,
    // so the dereference never meets an empty one.
    for (const auto &failure : failures)
        EXPECT_FALSE(failure) << failure->toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.migrations"), "1");
}

TEST_F(ServerRegistry, EntryAndHistoryRowTravelTogether) {
    auto server = store();
    ASSERT_TRUE(saveUnits(*server, {unitEntry(42)}, {historyRow(42, "write")}).ok());
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.units WHERE number = 42"), "1");
    EXPECT_EQ(sql("SELECT operation FROM lumivane.history WHERE unit = 42"), "write");
    // A history row the server refuses takes its entry with it: the unit waits in the pending
    // file, whole, instead of standing in the registry without its row.
    HistoryRow broken = historyRow(43, "write");
    // The rest of the row is as valid as the one for unit 42, so the id alone causes the refusal.
    broken.id = QStringLiteral("not-a-uuid");
    const StoreOutcome refused = saveUnits(*server, {unitEntry(43)}, {broken});
    EXPECT_EQ(refused.result, StoreOutcome::Result::Queued);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("запись сохранена и будет отправлена")))
        << refused.text.toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.units WHERE number = 43"), "0");
    // A new PendingRegistry on the same path reads what is in the file, not what the store
    // remembers.
    const auto waiting = PendingRegistry(pendingPath()).all();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].entry->Number, 43);
}

TEST_F(ServerRegistry, KeepsOtherToolsFieldsAndTheLaterWrite) {
    auto server = store();
    DeviceEntry withApn = unitEntry(7);
    withApn.APNAPN = "internet.example";
    withApn.PIN = "1234";
    ASSERT_TRUE(saveUnits(*server, {withApn}).ok());
    // The program's own entry has no mobile fields: the server keeps them.
    ASSERT_TRUE(saveUnits(*server, {unitEntry(7, "NewPass1")}).ok());
    auto entries = server->units(nullptr);
    ASSERT_TRUE(entries);
    // One entry after two saves: the second save updated unit 7 and did not add another. The size
    // must also be known before at(0) is used below.
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).PASSWORD, "NewPass1");
    EXPECT_EQ(entries->at(0).APNAPN, "internet.example");
    EXPECT_EQ(entries->at(0).PIN, "1234");

    // An entry written earlier that arrives later (from a pending file) does not replace it.
    PendingRegistry pending(pendingPath());
    PendingRecord old;
    // A flush sends only the records of its own database, so the record must carry the identity
    // this store will ask for.
    old.database = ServerIdentity(uri());
    old.entry = unitEntry(7, "OldPass1");
    // One second after the epoch, so older than both saves above whatever the clock says.
    old.writtenAtMs = 1000;
    // The saves above sent no rows, so the count of 1 at the end can only come from this one.
    old.rows = {historyRow(7, "station")};
    ASSERT_FALSE(pending.add(old));
    auto again = store();
    ASSERT_FALSE(again->connect());
    // The record counts as sent although its entry lost to the newer one: it was delivered and
    // must not stay in the file.
    EXPECT_EQ(again->sentFromPending(), 1);
    entries = again->units(nullptr);
    EXPECT_EQ(entries->at(0).PASSWORD, "NewPass1");
    // Its history row is there all the same: it happened.
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.history WHERE unit = 7"), "1");
}

// The export is what the file store writes for the same units, byte for byte, both files.
TEST_F(ServerRegistry, ExportEqualsTheFileStoresFiles) {
    auto server = store();
    std::vector<DeviceEntry> entries;
    // Neither sorted nor of equal width, so the byte comparison also covers the order of the units
    // and the way short and long numbers are written.
    for (int n : {5, 99999, 1, 42}) {
        // Unit 5 gets the bytes p, E9, F1, semicolon, 5. The two above 7F would come out changed
        // if either path passed the password through UTF-8.
        DeviceEntry e = unitEntry(n, QByteArray("p\xe9\xf1;") + QByteArray::number(n));
        e.TELNUM = "+79001234567";
        e.USSD = "*100#";
        entries.push_back(e);
    }
    ASSERT_TRUE(saveUnits(*server, entries).ok());
    const auto exported = server->units(nullptr);
    ASSERT_TRUE(exported);
    QByteArray companion;
    const QByteArray database = ExportedDatabase(*exported, &companion);

    // The same entries in the same order go to the file store, so any difference in bytes comes
    // from the way through the server.
    DeviceRegister units;
    for (const DeviceEntry &e : entries)
        units.PutEntry(e);
    CommandInfo status;
    const QString path = home_.filePath("units.qvx");
    ASSERT_TRUE(DatabaseFileStore(path).save(units, QStringLiteral("units.qvx"), status).ok());
    // One save writes both files: the companion stands beside the database with "-srv" added to
    // its name.
    QFile file(path), srv(home_.filePath("units-srv.qvx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly) && srv.open(QIODevice::ReadOnly));
    EXPECT_EQ(database, file.readAll());
    EXPECT_EQ(companion, srv.readAll());
}

TEST_F(ServerRegistry, ImportListsTheUnitsThatDiffer) {
    auto server = store();
    ASSERT_TRUE(saveUnits(*server, {unitEntry(1), unitEntry(2)}).ok());
    DeviceEntry changed = unitEntry(2, "Changed1");
    // Unit 1 is equal on both sides, unit 2 has another password and unit 3 is new, which gives 2
    // and 3.
    const auto differing = server->importUnits({unitEntry(1), changed, unitEntry(3)}, nullptr);
    ASSERT_TRUE(differing);
    EXPECT_EQ(*differing, (QList<int32_t>{2, 3}));
    EXPECT_EQ(sql("SELECT string_agg(number::text, ',' ORDER BY place) FROM lumivane.units"), "1,2,3");
    // The first import applied the differences, so the same list now finds none. The expected
    // value is an empty list, not an empty optional, so a failed import would not pass.
    EXPECT_EQ(server->importUnits({unitEntry(1), changed, unitEntry(3)}, nullptr), QList<int32_t>{});
}

// A station's write made after the import began stays, as a later write does; the file's
// other entries go in.
TEST_F(ServerRegistry, ImportKeepsAStationsLaterWrite) {
    auto server = store();
    DeviceRegister units;
    units.PutEntry(unitEntry(90000, "Station1"));
    // This register is never saved; it only supplies the entry as a change carries it.
    EntryChange later = units.changes().front();
    // As made a moment after the import's start.
    PendingRecord written;
    written.database = ServerIdentity(uri());
    written.entry = later.entry;
    // A minute ahead of the clock, so the import that follows still counts as the earlier write.
    written.writtenAtMs = QDateTime::currentMSecsSinceEpoch() + 60000;
    ASSERT_FALSE(PendingRegistry(pendingPath()).add(written));
    ASSERT_FALSE(server->connect());
    // The station's write must be in the registry before the import runs, or there would be
    // nothing to keep.
    ASSERT_EQ(server->sentFromPending(), 1);

    const auto differing = server->importUnits({unitEntry(90000, "FileOld1"), unitEntry(90001)}, nullptr);
    ASSERT_TRUE(differing);
    // Unit 90000 is listed although its entry is not replaced: the list tells what differs, while
    // the times decide what is written.
    EXPECT_EQ(*differing, (QList<int32_t>{90000, 90001}));
    EXPECT_EQ(sql("SELECT string_agg(number::text || '=' || convert_from(password, 'LATIN1'), ','"
                  " ORDER BY place) FROM lumivane.units"),
              "90000=Station1,90001=Pa55;w0r");
}

// While a large file goes in, a station writing one of its units is not held up until the end
// of the import: the import takes its units batch by batch, each in a short transaction.
TEST_F(ServerRegistry, ImportDoesNotHoldStationsUpToItsEnd) {
    constexpr int kUnits = 40000;
    std::vector<DeviceEntry> file;
    for (int n = 1; n <= kUnits; ++n)
        file.push_back(unitEntry(n, "FilePass"));
    auto importer = store();
    // Both stores connect before the clock matters, so making the schema and logging in take no
    // part in the race below.
    ASSERT_FALSE(importer->connect());
    auto station = store();
    ASSERT_FALSE(station->connect());
    std::atomic<bool> importing{true};
    std::atomic<int> savedDuringImport{0};
    std::thread writer([&] {
        // Gives the import time to begin, so that the station's writes are later than its start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (importing) {
            DeviceRegister units;
            units.PutEntry(unitEntry(1, "Station1"));
            std::vector<HistoryRow> none;
            CommandInfo status;
            EXPECT_TRUE(station->saveWithHistory(units, none, "db", status).ok());
            // The flag is read again after the save, so a save that returned only once the import
            // was over does not count.
            if (importing)
                ++savedDuringImport;
        }
    });
    const auto differing = importer->importUnits(file, nullptr);
    importing = false;
    // Joined before any ASSERT: a failed one leaves the function, and destroying a thread still
    // joinable ends the whole process.
    writer.join();
    ASSERT_TRUE(differing);
    EXPECT_GT(savedDuringImport.load(), 0);
    // The station's saves updated unit 1, one of the 40000, and added no row.
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.units"), QString::number(kUnits));
    // The station wrote unit 1 after the import began: its write stays.
    EXPECT_EQ(sql("SELECT convert_from(password, 'LATIN1') FROM lumivane.units WHERE number = 1"),
              "Station1");
}

TEST_F(ServerRegistry, HistoryIsFilteredByUnitAndTime) {
    auto server = store();
    HistoryRow early = historyRow(1, "read");
    early.time = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    HistoryRow late = historyRow(1, "clear-log");
    late.time = QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(server->appendHistory({early, late, historyRow(2, "read")}).ok());
    HistoryFilter filter;
    filter.unit = 1;
    auto rows = server->history(filter, nullptr);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->at(0), early); // settings, secrets as digests, times to the millisecond
    // The unit filter is still set, so both conditions apply: 1 March drops the row of 1 January
    // and keeps that of 1 June.
    filter.since = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    rows = server->history(filter, nullptr);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->at(0).operation, "clear-log");
}

TEST_F(ServerRegistry, ServerDownQueuesTheUnitAndTheNextConnectionSendsIt) {
    auto server = store();
    ASSERT_FALSE(server->connect());
    // The server is shared, so it must run again before the test ends. The checks up to the
    // restart are EXPECT, which carry on after a failure, where an ASSERT would leave it stopped.
    ASSERT_FALSE(PostgresServer::shared().stop());
    const StoreOutcome saved = saveUnits(*server, {unitEntry(11)}, {historyRow(11, "station")});
    EXPECT_EQ(saved.result, StoreOutcome::Result::Queued);
    EXPECT_EQ(saved.text, "не внесено в базу: сервер недоступен, запись сохранена и будет отправлена");
    // A history row without an entry is queued as a record of its own, which makes two records
    // with the unit saved above.
    EXPECT_EQ(server->appendHistory({historyRow(11, "verify")}).result, StoreOutcome::Result::Queued);
    EXPECT_EQ(PendingRegistry(pendingPath()).all().size(), 2u);
    ASSERT_FALSE(PostgresServer::shared().start());

    // The same store recovers without a call to connect(): this save first delivers the queue and
    // then its own unit, hence 11 before 12 and "station,verify" before the last "station".
    ASSERT_TRUE(saveUnits(*server, {unitEntry(12)}, {historyRow(12, "station")}).ok());
    EXPECT_EQ(sql("SELECT string_agg(number::text, ',' ORDER BY place) FROM lumivane.units"), "11,12");
    EXPECT_EQ(sql("SELECT string_agg(operation, ',' ORDER BY seq) FROM lumivane.history"),
              "station,verify,station");
    EXPECT_FALSE(QFile::exists(pendingPath()));
}

TEST_F(ServerRegistry, WrongPasswordIsToldWithoutThePassword) {
    const QString wrong = QStringLiteral("postgresql://%1:Wr0ngSecret@/%2?host=%3")
                              .arg(PostgresServer::kUser, database_, PostgresServer::shared().socketFolder());
    ServerRegisterStore server(wrong, PendingRegistry(pendingPath()));
    const auto failure = server.connect();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QLatin1String("password authentication failed"))) << failure->toStdString();
    EXPECT_FALSE(failure->contains(QLatin1String("Wr0ngSecret")));
    DeviceRegister units;
    CommandInfo status;
    // load() reports the failed login by its result code and puts the text for the user into the
    // status, so the password is looked for there as well.
    EXPECT_EQ(server.load(units, status), DatabaseCannotOpen);
    EXPECT_FALSE(status.text().contains(QLatin1String("Wr0ngSecret")));
    EXPECT_TRUE(
        status.text().startsWith(QStringLiteral("База устройств localhost/%1 недоступна").arg(database_)));
}

} // namespace

namespace {

// Two stations writing the same unit again and again at once: every write is in the history, the
// unit is in the registry once, with the entry of the write made last.
TEST_F(ServerRegistry, TwoWritersOfOneUnitKeepEveryRowAndTheLaterEntry) {
    constexpr int kWrites = 20;
    // What a writer noted of one save: the time of the change and the password that identifies it.
    struct Made {
        qint64 ms;
        QByteArray password;
    };
    std::vector<Made> made[2];
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            // Each writer has its own store and pending file, so neither can deliver a record the
            // other queued.
            ServerRegisterStore server(uri(),
                                       PendingRegistry(home_.filePath(QStringLiteral("p%1.jsonl").arg(w))));
            for (int i = 0; i < kWrites; ++i) {
                // Unique for each write and eight characters long: the first writer's fourth is
                // A0000003, the second's is B0000003.
                const QByteArray password =
                    QByteArray(w ? "B" : "A") + QByteArray::number(i).rightJustified(7, '0');
                DeviceRegister units;
                units.PutEntry(unitEntry(5, password));
                // Noted from the change itself, since that is the time the entry carries to the
                // server; a clock read here could differ. Each thread fills only its own vector,
                // which is read after the joins.
                made[w].push_back({units.changes().front().madeAtMs, password});
                std::vector<HistoryRow> rows{historyRow(5, "station")};
                CommandInfo status;
                EXPECT_TRUE(server.saveWithHistory(units, rows, "db", status).ok());
            }
        });
    for (auto &t : writers)
        t.join();
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.units"), "1");
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.history WHERE unit = 5"), QString::number(2 * kWrites));
    qint64 latest = 0;
    for (const auto &writes : made)
        for (const Made &m : writes)
            latest = std::max(latest, m.ms);
    const QByteArray kept = store()->units(nullptr)->front().PASSWORD;
    // Two writes may share the latest millisecond. If A0000019 and B0000019 were both made then,
    // either may stand in the registry, so the kept password has to match just one of the writes
    // with that time.
    bool isALatest = false;
    for (const auto &writes : made)
        for (const Made &m : writes)
            isALatest = isALatest || (m.ms == latest && m.password == kept);
    EXPECT_TRUE(isALatest) << kept.toStdString();
}

} // namespace
