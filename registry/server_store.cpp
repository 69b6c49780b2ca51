#include "registry/server_store.h"

#include "record/command_info.h"
#include "registry/file_store_text.h"
#include "registry/store_uri.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <map>

namespace {

// A connection sends what waits in the queue when the queue is free at once or soon: a queue
// another program holds is emptied by a later connection.
constexpr int kQueueLockWaitMs = 200;

// Any constant: the programs that migrate the schema take turns on it.
constexpr qint64 kMigrationLock = 0x4c756d6976616e65; // "Lumivane"

// One entry per migration, in order; migration n brings the schema to version n.
const std::vector<std::vector<const char *>> kMigrations = {
    {
        "CREATE TABLE lumivane.units ("
        " number integer PRIMARY KEY,"
        " place bigint GENERATED ALWAYS AS IDENTITY,"
        " password bytea NOT NULL,"
        " pin bytea NOT NULL DEFAULT ''::bytea,"
        " periodwr integer NOT NULL DEFAULT 0,"
        " periodsend integer NOT NULL DEFAULT 0,"
        " apnapn bytea NOT NULL DEFAULT ''::bytea,"
        " apnusr bytea NOT NULL DEFAULT ''::bytea,"
        " apnpwd bytea NOT NULL DEFAULT ''::bytea,"
        " ip bytea NOT NULL DEFAULT ''::bytea,"
        " port bytea NOT NULL DEFAULT ''::bytea,"
        " telnum bytea NOT NULL DEFAULT ''::bytea,"
        " ussd bytea NOT NULL DEFAULT ''::bytea,"
        " written_at timestamptz NOT NULL)",
        "CREATE INDEX units_place ON lumivane.units (place)",
        "CREATE TABLE lumivane.history ("
        " seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
        " id uuid NOT NULL UNIQUE,"
        " at timestamptz NOT NULL,"
        " unit integer NOT NULL,"
        " serial text NOT NULL,"
        " firmware text NOT NULL,"
        " operation text NOT NULL,"
        " ok boolean NOT NULL,"
        " status text NOT NULL,"
        " settings jsonb,"
        " os_user text NOT NULL,"
        " host text NOT NULL,"
        " version text NOT NULL)",
        "CREATE INDEX history_unit_at ON lumivane.history (unit, at)",
        "CREATE INDEX history_at ON lumivane.history (at)",
    },
};

int schemaVersion(PgConnection &db, QString *error) {
    PgResult exists = db.exec("SELECT pg_catalog.to_regclass('lumivane.migrations') IS NOT NULL");
    if (!exists.ok()) {
        *error = exists.error();
        return -1;
    }
    if (exists.text(0, 0) != QLatin1String("t"))
        return 0;
    PgResult version = db.exec("SELECT coalesce(pg_catalog.max(version), 0) FROM lumivane.migrations");
    if (!version.ok()) {
        *error = version.error();
        return -1;
    }
    return static_cast<int>(version.number(0, 0));
}

// The fields only other tools fill keep what the server has where the new entry has none, as the
// file store keeps them; an entry written earlier than the one the server holds is not taken.
const char *const kUpsert =
    "INSERT INTO lumivane.units AS u (number, password, pin, periodwr, periodsend, apnapn, apnusr, apnpwd,"
    " ip, port, telnum, ussd, written_at)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, pg_catalog.to_timestamp($13::bigint / "
    "1000.0))"
    " ON CONFLICT (number) DO UPDATE SET"
    " password = EXCLUDED.password,"
    " pin = CASE WHEN EXCLUDED.pin = ''::bytea THEN u.pin ELSE EXCLUDED.pin END,"
    " periodwr = EXCLUDED.periodwr, periodsend = EXCLUDED.periodsend,"
    " apnapn = CASE WHEN EXCLUDED.apnapn = ''::bytea THEN u.apnapn ELSE EXCLUDED.apnapn END,"
    " apnusr = CASE WHEN EXCLUDED.apnusr = ''::bytea THEN u.apnusr ELSE EXCLUDED.apnusr END,"
    " apnpwd = CASE WHEN EXCLUDED.apnpwd = ''::bytea THEN u.apnpwd ELSE EXCLUDED.apnpwd END,"
    " ip = EXCLUDED.ip, port = EXCLUDED.port,"
    " telnum = CASE WHEN EXCLUDED.telnum = ''::bytea THEN u.telnum ELSE EXCLUDED.telnum END,"
    " ussd = CASE WHEN EXCLUDED.ussd = ''::bytea THEN u.ussd ELSE EXCLUDED.ussd END,"
    " written_at = EXCLUDED.written_at"
    " WHERE u.written_at <= EXCLUDED.written_at";

const char *const kInsertHistory =
    "INSERT INTO lumivane.history (id, at, unit, serial, firmware, operation, ok, status, settings, os_user,"
    " host, version)"
    " VALUES ($1::uuid, pg_catalog.to_timestamp($2::bigint / 1000.0), $3, $4, $5, $6, $7, $8, $9::jsonb, "
    "$10, $11, $12)"
    " ON CONFLICT (id) DO NOTHING";

std::vector<PgParam> entryParams(const DeviceEntry &e, qint64 writtenAtMs) {
    return {PgParam::number(e.Number),   PgParam::bytes(e.PASSWORD),    PgParam::bytes(e.PIN),
            PgParam::number(e.PERIODWR), PgParam::number(e.PERIODSEND), PgParam::bytes(e.APNAPN),
            PgParam::bytes(e.APNUSR),    PgParam::bytes(e.APNPWD),      PgParam::bytes(e.IP),
            PgParam::bytes(e.PORT),      PgParam::bytes(e.TELNUM),      PgParam::bytes(e.USSD),
            PgParam::number(writtenAtMs)};
}

// jsonb takes no NUL character; such a text cannot be a setting the unit holds anyway.
QString settingsText(const QJsonObject &settings) {
    if (settings.isEmpty())
        return {};
    QString text = QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
    text.replace(QLatin1String("\\u0000"), QLatin1String("?"));
    return text;
}

std::vector<PgParam> historyParams(const HistoryRow &row) {
    const QString settings = settingsText(row.settings);
    PgParam settingsParam = PgParam::text(settings);
    settingsParam.null = settings.isEmpty();
    return {PgParam::text(row.id),
            PgParam::number(row.time.toMSecsSinceEpoch()),
            PgParam::number(row.unit),
            PgParam::text(row.serial),
            PgParam::text(row.firmware),
            PgParam::text(row.operation),
            PgParam::boolean(row.ok),
            PgParam::text(row.status),
            settingsParam,
            PgParam::text(row.osUser),
            PgParam::text(row.host),
            PgParam::text(row.version)};
}

const char *const kSelectUnits = "SELECT number, password, pin, periodwr, periodsend, apnapn, apnusr, apnpwd,"
                                 " ip, port, telnum, ussd FROM lumivane.units";

DeviceEntry entryAt(const PgResult &r, int row) {
    DeviceEntry e;
    e.Number = static_cast<int32_t>(r.number(row, 0));
    e.PASSWORD = r.bytes(row, 1);
    e.PIN = r.bytes(row, 2);
    e.PERIODWR = static_cast<int32_t>(r.number(row, 3));
    e.PERIODSEND = static_cast<int32_t>(r.number(row, 4));
    e.APNAPN = r.bytes(row, 5);
    e.APNUSR = r.bytes(row, 6);
    e.APNPWD = r.bytes(row, 7);
    e.IP = r.bytes(row, 8);
    e.PORT = r.bytes(row, 9);
    e.TELNUM = r.bytes(row, 10);
    e.USSD = r.bytes(row, 11);
    return e;
}

} // namespace

const char *UnitUpsertStatement() {
    return kUpsert;
}

const char *HistoryInsertStatement() {
    return kInsertHistory;
}

std::optional<QString> EnsureRegistrySchema(PgConnection &db) {
    QString error;
    // The usual case reads one number and takes no lock.
    int version = schemaVersion(db, &error);
    if (version < 0)
        return error;
    if (version >= kRegistrySchemaVersion)
        return std::nullopt;

    const auto fail = [&db](const PgResult &result) {
        const QString reason = result.error();
        db.exec("ROLLBACK");
        return std::optional<QString>(reason);
    };
    if (PgResult begin = db.exec("BEGIN"); !begin.ok())
        return begin.error();
    if (PgResult lock =
            db.exec("SELECT pg_catalog.pg_advisory_xact_lock($1)", {PgParam::number(kMigrationLock)});
        !lock.ok())
        return fail(lock);
    for (const char *sql : {"CREATE SCHEMA IF NOT EXISTS lumivane",
                            "CREATE TABLE IF NOT EXISTS lumivane.migrations (version integer PRIMARY KEY,"
                            " applied_at timestamptz NOT NULL DEFAULT pg_catalog.now())"})
        if (PgResult result = db.exec(sql); !result.ok())
            return fail(result);
    // Another program may have migrated while this one waited for the lock.
    version = schemaVersion(db, &error);
    if (version < 0) {
        db.exec("ROLLBACK");
        return error;
    }
    for (int next = version + 1; next <= kRegistrySchemaVersion; ++next) {
        for (const char *sql : kMigrations[static_cast<size_t>(next - 1)])
            if (PgResult result = db.exec(sql); !result.ok())
                return fail(result);
        if (PgResult result =
                db.exec("INSERT INTO lumivane.migrations (version) VALUES ($1)", {PgParam::number(next)});
            !result.ok())
            return fail(result);
    }
    if (PgResult commit = db.exec("COMMIT"); !commit.ok())
        return commit.error();
    return std::nullopt;
}

std::optional<QString> CheckServerDatabase(const QString &uri) {
    PgConnection db;
    if (const auto failure = db.open(uri))
        return failure;
    if (const auto failure = EnsureRegistrySchema(db))
        return WithoutUriPassword(*failure, uri);
    return std::nullopt;
}

ServerRegisterStore::ServerRegisterStore(QString uri, PendingRegistry pending)
    : uri_(std::move(uri)), identity_(ServerIdentity(uri_)), pending_(std::move(pending)) {}

void ServerRegisterStore::setStop(int stopFd, std::function<bool()> requested) {
    stop_ = PgStop{stopFd, std::move(requested)};
    db_.setStop(stop_);
}

PendingRecord ServerRegisterStore::newRecord() const {
    PendingRecord record;
    record.database = serverKey_.isEmpty() ? identity_ : serverKey_;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.server = identity_;
    return record;
}

bool ServerRegisterStore::isForThisServer(const PendingRecord &record) const {
    return record.database == identity_ || (!serverKey_.isEmpty() && record.database == serverKey_);
}

std::optional<QString> ServerRegisterStore::connect() {
    sentFromPending_ = 0;
    const bool fresh = !db_.isOpen();
    if (fresh) {
        db_.setTimeouts(timeouts_);
        db_.setStop(stop_);
        if (const auto failure = db_.open(uri_))
            return failure;
        if (const auto failure = EnsureRegistrySchema(db_)) {
            db_.close();
            return WithoutUriPassword(*failure, uri_);
        }
        // The same server under another spelling of its address (127.0.0.1, localhost, its name)
        // is the same server: the pending file names it by what the server itself says.
        PgResult who =
            db_.exec("SELECT system_identifier::text, current_database() FROM pg_control_system()");
        if (who.ok() && who.rows() == 1)
            serverKey_ = QStringLiteral("%1/%2").arg(who.text(0, 0), who.text(0, 1));
        else if (!db_.isOpen())
            return WithoutUriPassword(who.error(), uri_);
    }
    // What a program killed in its wait left goes into the queue, and what could not be sent
    // before goes first, so that the server gets a unit's writes in order.
    if (fresh)
        pending_.adoptLeftovers();
    const auto isFor = [this](const PendingRecord &record) { return isForThisServer(record); };
    // A queue that is busy (another program of the user reads it) or cannot be written is no
    // reason to keep this save's records from a server that is up: what waits in it stays there
    // for the next connection, and the server keeps a unit's later write whatever comes after it.
    if (pending_.hasRecordsFor(isFor))
        pending_.flush(
            isFor, [this](const PendingRecord &record) { return send(record); }, &sentFromPending_,
            kQueueLockWaitMs);
    // Records for other databases are told of when the connection is made, so that they are not
    // forgotten there.
    if (!fresh)
        return std::nullopt;
    std::map<QString, int> elsewhere;
    for (const PendingRecord &record : pending_.queued())
        if (!isForThisServer(record))
            ++elsewhere[record.server];
    QStringList named;
    for (const auto &[server, count] : elsewhere)
        named.append(QStringLiteral("%1 (%2)").arg(server).arg(count));
    waitingElsewhere_ =
        named.isEmpty()
            ? QString()
            : QCoreApplication::translate("ServerRegisterStore", "В очереди ждут записи для другой базы: %1")
                  .arg(named.join(QStringLiteral(", ")));
    return std::nullopt;
}

size_t ServerRegisterStore::sendThroughPending(const std::vector<PendingRecord> &records, QString *reason,
                                               bool *unreachable, std::optional<QString> *queueFailure) {
    // Written down before the first byte goes to the server: a program killed while it waits for
    // the server leaves the records for the next one.
    const bool begun = !pending_.beginSending(records);
    std::optional<QString> failure = connect();
    size_t sent = 0;
    const auto sendAll = [&] {
        while (!failure && sent < records.size() && send(records[sent], reason))
            ++sent;
    };
    sendAll();
    // A connection the server dropped since the last save (a restart) is made again once; one
    // given up (no answer in time, or a stop) is not waited for again.
    if (!failure && sent < records.size() && !db_.isOpen() && !db_.gaveUp()) {
        failure = connect();
        sendAll();
    }
    *unreachable = failure.has_value() || !db_.isOpen();
    if (begun) {
        *queueFailure = pending_.endSending(sent);
    } else if (sent < records.size()) {
        const std::vector<PendingRecord> rest(records.begin() + static_cast<std::ptrdiff_t>(sent),
                                              records.end());
        *queueFailure = toPending(rest);
    } else {
        *queueFailure = std::nullopt;
    }
    return sent;
}

bool ServerRegisterStore::send(const PendingRecord &record, QString *reason) {
    const auto fail = [&](const PgResult &result) {
        if (reason)
            *reason = WithoutUriPassword(result.error(), uri_);
        if (db_.isOpen())
            db_.exec("ROLLBACK");
        return false;
    };
    if (PgResult begin = db_.exec("BEGIN"); !begin.ok())
        return fail(begin);
    if (record.entry)
        if (PgResult result = db_.exec(kUpsert, entryParams(*record.entry, record.writtenAtMs)); !result.ok())
            return fail(result);
    for (const HistoryRow &row : record.rows)
        if (PgResult result = db_.exec(kInsertHistory, historyParams(row)); !result.ok())
            return fail(result);
    if (PgResult commit = db_.exec("COMMIT"); !commit.ok())
        return fail(commit);
    return true;
}

std::optional<QString> ServerRegisterStore::toPending(const std::vector<PendingRecord> &records) {
    for (const PendingRecord &record : records)
        if (const auto failure = pending_.add(record))
            return failure;
    return std::nullopt;
}

ReadDatabaseResult ServerRegisterStore::load(DeviceRegister &units, CommandInfo &status) {
    if (const auto failure = connect()) {
        status.show(RegistryTexts::cannotConnect(ServerShownName(uri_), *failure));
        return DatabaseCannotOpen;
    }
    units.take(DatabaseText::EmptyDatabase(), uri_);
    return DatabaseRead;
}

StoreOutcome ServerRegisterStore::save(DeviceRegister &units, const QString &shownName, CommandInfo &status) {
    std::vector<HistoryRow> none;
    return saveWithHistory(units, none, shownName, status);
}

StoreOutcome ServerRegisterStore::saveWithHistory(DeviceRegister &units, std::vector<HistoryRow> &rows,
                                                  const QString &shownName, CommandInfo &status) {
    // Each changed unit with the rows about it; rows about no changed unit travel on their own.
    std::vector<PendingRecord> records;
    std::map<int32_t, size_t> byUnit;
    for (const EntryChange &change : units.changes()) {
        byUnit[change.entry.Number] = records.size();
        PendingRecord record = newRecord();
        record.entry = change.entry;
        record.writtenAtMs = change.madeAtMs;
        records.push_back(std::move(record));
    }
    for (const HistoryRow &row : rows) {
        if (const auto found = byUnit.find(row.unit); found != byUnit.end()) {
            records[found->second].rows.push_back(row);
        } else {
            PendingRecord record = newRecord();
            record.rows.push_back(row);
            records.push_back(std::move(record));
        }
    }
    // The server holds the units: the register keeps none once they are sent.
    const auto emptied = [&] { units.take(DatabaseText::EmptyDatabase(), uri_); };

    QString reason;
    bool lost = false;
    std::optional<QString> queueFailure;
    const size_t sent = sendThroughPending(records, &reason, &lost, &queueFailure);
    if (sent == records.size()) {
        emptied();
        rows.clear();
        status.show(QCoreApplication::translate("ServerRegisterStore", "База %1 обновлена").arg(shownName));
        return StoreOutcome::saved();
    }
    // Nothing is lost: the unit holds its new settings, so its entry must reach the server later.
    if (queueFailure) {
        // Not even the pending file: the changes stay in the register for the next save.
        const QString text =
            QCoreApplication::translate("ServerRegisterStore",
                                        "не внесено в базу: %1; очередь не записана: %2")
                .arg(lost ? QCoreApplication::translate("ServerRegisterStore", "сервер недоступен") : reason,
                     *queueFailure);
        status.show(text);
        return StoreOutcome::failed(StoreOutcome::Result::NotSaved, text);
    }
    emptied();
    rows.clear();
    const QString text = lost ? RegistryTexts::unreachable() : RegistryTexts::refused(reason);
    status.show(text);
    return StoreOutcome::failed(StoreOutcome::Result::Queued, text);
}

StoreOutcome ServerRegisterStore::appendHistory(const std::vector<HistoryRow> &rows) {
    if (rows.empty())
        return StoreOutcome::saved();
    PendingRecord record = newRecord();
    record.rows = rows;
    QString reason;
    bool lost = false;
    std::optional<QString> queueFailure;
    if (sendThroughPending({record}, &reason, &lost, &queueFailure) == 1)
        return StoreOutcome::saved();
    if (queueFailure)
        return StoreOutcome::failed(
            StoreOutcome::Result::NotSaved,
            QCoreApplication::translate("ServerRegisterStore", "история не записана: %1").arg(*queueFailure));
    return StoreOutcome::failed(
        StoreOutcome::Result::Queued,
        QCoreApplication::translate(
            "ServerRegisterStore",
            "история не внесена в базу: сервер недоступен, запись сохранена и будет отправлена"));
}

std::optional<std::vector<HistoryRow>> ServerRegisterStore::history(const HistoryFilter &filter,
                                                                    QString *error) {
    if (const auto failure = connect()) {
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    PgParam unit = PgParam::number(filter.unit.value_or(0));
    unit.null = !filter.unit;
    PgParam since = PgParam::number(filter.since ? filter.since->toMSecsSinceEpoch() : 0);
    since.null = !filter.since;
    PgResult result = db_.exec(
        "SELECT id::text, (extract(epoch FROM at) * 1000)::bigint, unit, serial, firmware, operation, ok,"
        " status, settings::text, os_user, host, version FROM lumivane.history"
        " WHERE ($1::integer IS NULL OR unit = $1) AND ($2::bigint IS NULL OR at >= "
        "pg_catalog.to_timestamp($2 / "
        "1000.0))"
        " ORDER BY at, seq",
        {unit, since});
    if (!result.ok()) {
        if (error)
            *error = WithoutUriPassword(result.error(), uri_);
        return std::nullopt;
    }
    std::vector<HistoryRow> rows;
    rows.reserve(static_cast<size_t>(result.rows()));
    for (int i = 0; i < result.rows(); ++i) {
        HistoryRow row;
        row.id = result.text(i, 0);
        row.time = QDateTime::fromMSecsSinceEpoch(result.number(i, 1), Qt::UTC);
        row.unit = static_cast<int>(result.number(i, 2));
        row.serial = result.text(i, 3);
        row.firmware = result.text(i, 4);
        row.operation = result.text(i, 5);
        row.ok = result.text(i, 6) == QLatin1String("t");
        row.status = result.text(i, 7);
        if (!result.isNull(i, 8))
            row.settings = QJsonDocument::fromJson(result.text(i, 8).toUtf8()).object();
        row.osUser = result.text(i, 9);
        row.host = result.text(i, 10);
        row.version = result.text(i, 11);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::vector<DeviceEntry>> ServerRegisterStore::units(QString *error) {
    if (const auto failure = connect()) {
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    PgResult result = db_.exec((QByteArray(kSelectUnits) + " ORDER BY place").constData());
    if (!result.ok()) {
        if (error)
            *error = WithoutUriPassword(result.error(), uri_);
        return std::nullopt;
    }
    std::vector<DeviceEntry> entries;
    entries.reserve(static_cast<size_t>(result.rows()));
    for (int i = 0; i < result.rows(); ++i)
        entries.push_back(entryAt(result, i));
    return entries;
}

namespace {

// A batch of the import: each entry as a row of arrays; the entries that differ from what the
// server holds (or that it does not hold) come back in the batch's order, and those of them are
// stored whose unit no station wrote after the import began. The many-array unnest is the parser's
// own form and is only known unqualified; the pinned search path finds it in pg_catalog.
const char *const kImportBatch =
    "WITH incoming AS (SELECT * FROM unnest($1::integer[], $2::bytea[], $3::bytea[], $4::integer[],"
    " $5::integer[], $6::bytea[], $7::bytea[], $8::bytea[], $9::bytea[], $10::bytea[], $11::bytea[],"
    " $12::bytea[]) WITH ORDINALITY"
    " AS i(number, password, pin, periodwr, periodsend, apnapn, apnusr, apnpwd, ip, port, telnum, ussd, "
    "ord)),"
    " differing AS (SELECT i.* FROM incoming i LEFT JOIN lumivane.units u ON u.number = i.number"
    " WHERE u.number IS NULL OR (u.password, u.pin, u.periodwr, u.periodsend, u.apnapn, u.apnusr, u.apnpwd,"
    " u.ip, u.port, u.telnum, u.ussd) IS DISTINCT FROM (i.password, i.pin, i.periodwr, i.periodsend,"
    " i.apnapn, i.apnusr, i.apnpwd, i.ip, i.port, i.telnum, i.ussd)),"
    " stored AS (INSERT INTO lumivane.units AS u (number, password, pin, periodwr, periodsend, apnapn, "
    "apnusr,"
    " apnpwd, ip, port, telnum, ussd, written_at)"
    " SELECT number, password, pin, periodwr, periodsend, apnapn, apnusr, apnpwd, ip, port, telnum, ussd,"
    " pg_catalog.to_timestamp($13::bigint / 1000.0) FROM differing ORDER BY ord"
    " ON CONFLICT (number) DO UPDATE SET password = EXCLUDED.password, pin = EXCLUDED.pin,"
    " periodwr = EXCLUDED.periodwr, periodsend = EXCLUDED.periodsend, apnapn = EXCLUDED.apnapn,"
    " apnusr = EXCLUDED.apnusr, apnpwd = EXCLUDED.apnpwd, ip = EXCLUDED.ip, port = EXCLUDED.port,"
    " telnum = EXCLUDED.telnum, ussd = EXCLUDED.ussd, written_at = EXCLUDED.written_at"
    " WHERE u.written_at <= EXCLUDED.written_at)"
    " SELECT number FROM differing ORDER BY ord";

// Small enough that a batch holds its rows for a few milliseconds only.
constexpr size_t kImportBatchSize = 2000;

// The columns of a batch as array texts ("{...}"), bytea as hex, in the order of kImportBatch.
class ImportColumns {
public:
    void add(const DeviceEntry &e) {
        number(0, e.Number);
        bytes(1, e.PASSWORD);
        bytes(2, e.PIN);
        number(3, e.PERIODWR);
        number(4, e.PERIODSEND);
        bytes(5, e.APNAPN);
        bytes(6, e.APNUSR);
        bytes(7, e.APNPWD);
        bytes(8, e.IP);
        bytes(9, e.PORT);
        bytes(10, e.TELNUM);
        bytes(11, e.USSD);
    }
    std::vector<PgParam> params(qint64 writtenAtMs) const {
        std::vector<PgParam> out;
        for (const QByteArray &column : columns_)
            out.push_back(PgParam{QByteArray("{") + column + '}', false, false});
        out.push_back(PgParam::number(writtenAtMs));
        return out;
    }

private:
    void separate(int column) {
        if (!columns_[column].isEmpty())
            columns_[column] += ',';
    }
    void number(int column, qint64 value) {
        separate(column);
        columns_[column] += QByteArray::number(value);
    }
    void bytes(int column, const QByteArray &value) {
        separate(column);
        // "\\x..." inside the array's quotes is the bytea text \x... .
        columns_[column] += "\"\\\\x" + value.toHex() + '"';
    }
    QByteArray columns_[12];
};

} // namespace

std::optional<QList<int32_t>> ServerRegisterStore::importUnits(const std::vector<DeviceEntry> &entries,
                                                               QString *error) {
    if (const auto failure = connect()) {
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    // The import is as of its start: a unit a station writes while it runs keeps that write.
    const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    QList<int32_t> differing;
    size_t next = 0;
    while (next < entries.size()) {
        // A number twice in one file goes in a later batch: its later entry is the one kept.
        ImportColumns batch;
        QSet<int32_t> numbers;
        while (next < entries.size() && numbers.size() < static_cast<qsizetype>(kImportBatchSize) &&
               !numbers.contains(entries[next].Number)) {
            numbers.insert(entries[next].Number);
            batch.add(entries[next++]);
        }
        const size_t before = next - static_cast<size_t>(numbers.size());
        PgResult result = db_.exec(kImportBatch, batch.params(startedMs));
        if (!result.ok()) {
            // The batches before this one are stored; the import may be run again.
            if (error)
                *error =
                    QCoreApplication::translate("ServerRegisterStore", "%1; загружено до ошибки: %2 из %3")
                        .arg(WithoutUriPassword(result.error(), uri_))
                        .arg(before)
                        .arg(entries.size());
            return std::nullopt;
        }
        for (int i = 0; i < result.rows(); ++i)
            differing.append(static_cast<int32_t>(result.number(i, 0)));
    }
    return differing;
}
