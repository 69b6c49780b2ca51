#include "registry/server_store.h"

#include "record/command_info.h"
#include "registry/file_store_text.h"
#include "registry/store_uri.h"

#include <QJsonDocument>

#include <map>

namespace {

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

std::optional<QString> ServerRegisterStore::connect() {
    sentFromPending_ = 0;
    if (!db_.isOpen()) {
        if (const auto failure = db_.open(uri_))
            return failure;
        if (const auto failure = EnsureRegistrySchema(db_)) {
            db_.close();
            return WithoutUriPassword(*failure, uri_);
        }
    }
    // What could not be sent before goes first, so that the server gets a unit's writes in order.
    if (pending_.hasRecordsFor(identity_)) {
        const auto failure = pending_.flush(
            identity_, [this](const PendingRecord &record) { return send(record); }, &sentFromPending_);
        if (failure)
            return QStringLiteral("очередь неотправленных записей: %1").arg(*failure);
    }
    return std::nullopt;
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
        records.push_back({identity_, change.entry, change.madeAtMs, {}});
    }
    for (const HistoryRow &row : rows) {
        if (const auto found = byUnit.find(row.unit); found != byUnit.end())
            records[found->second].rows.push_back(row);
        else
            records.push_back({identity_, std::nullopt, 0, {row}});
    }
    // The server holds the units: the register keeps none once they are sent.
    const auto emptied = [&] { units.take(DatabaseText::EmptyDatabase(), uri_); };

    QString reason;
    std::optional<QString> unreachable = connect();
    size_t sent = 0;
    const auto sendAll = [&] {
        while (!unreachable && sent < records.size() && send(records[sent], &reason))
            ++sent;
    };
    sendAll();
    // A connection the server dropped since the last save (a restart) is made again once.
    if (!unreachable && sent < records.size() && !db_.isOpen()) {
        unreachable = connect();
        sendAll();
    }
    if (sent == records.size()) {
        emptied();
        rows.clear();
        status.show(QStringLiteral("База %1 обновлена").arg(shownName));
        return StoreOutcome::saved();
    }
    // Nothing is lost: the unit holds its new settings, so its entry must reach the server later.
    const std::vector<PendingRecord> rest(records.begin() + static_cast<std::ptrdiff_t>(sent), records.end());
    const bool lost = unreachable || !db_.isOpen();
    if (const auto failure = toPending(rest)) {
        // Not even the pending file: the changes stay in the register for the next save.
        const QString text = QStringLiteral("не внесено в базу: %1; очередь не записана: %2")
                                 .arg(lost ? QStringLiteral("сервер недоступен") : reason, *failure);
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
    PendingRecord record{identity_, std::nullopt, 0, rows};
    QString reason;
    if (!connect() && send(record, &reason))
        return StoreOutcome::saved();
    if (const auto failure = pending_.add(record))
        return StoreOutcome::failed(StoreOutcome::Result::NotSaved,
                                    QStringLiteral("история не записана: %1").arg(*failure));
    return StoreOutcome::failed(
        StoreOutcome::Result::Queued,
        QStringLiteral("история не внесена в базу: сервер недоступен, запись сохранена и будет отправлена"));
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

std::optional<QList<int32_t>> ServerRegisterStore::importUnits(const std::vector<DeviceEntry> &entries,
                                                               QString *error) {
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = WithoutUriPassword(reason, uri_);
        if (db_.isOpen())
            db_.exec("ROLLBACK");
        return std::nullopt;
    };
    if (const auto failure = connect()) {
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    if (PgResult begin = db_.exec("BEGIN"); !begin.ok())
        return fail(begin.error());
    QList<int32_t> differing;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const DeviceEntry &entry : entries) {
        PgResult held = db_.exec((QByteArray(kSelectUnits) + " WHERE number = $1 FOR UPDATE").constData(),
                                 {PgParam::number(entry.Number)});
        if (!held.ok())
            return fail(held.error());
        // A file's entry is taken whole, the fields other tools fill included.
        if (held.rows() == 1 && entryAt(held, 0) == entry)
            continue;
        differing.append(entry.Number);
        PgResult stored = db_.exec(
            "INSERT INTO lumivane.units (number, password, pin, periodwr, periodsend, apnapn, apnusr, "
            "apnpwd, ip,"
            " port, telnum, ussd, written_at)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, pg_catalog.to_timestamp($13::bigint "
            "/ 1000.0))"
            " ON CONFLICT (number) DO UPDATE SET password = EXCLUDED.password, pin = EXCLUDED.pin,"
            " periodwr = EXCLUDED.periodwr, periodsend = EXCLUDED.periodsend, apnapn = EXCLUDED.apnapn,"
            " apnusr = EXCLUDED.apnusr, apnpwd = EXCLUDED.apnpwd, ip = EXCLUDED.ip, port = EXCLUDED.port,"
            " telnum = EXCLUDED.telnum, ussd = EXCLUDED.ussd, written_at = EXCLUDED.written_at",
            entryParams(entry, now));
        if (!stored.ok())
            return fail(stored.error());
    }
    if (PgResult commit = db_.exec("COMMIT"); !commit.ok())
        return fail(commit.error());
    return differing;
}
