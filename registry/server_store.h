#pragma once

#include "registry/device_register.h"
#include "registry/register_store.h"
#include "registry/server_store_connection.h"
#include "registry/server_store_pending.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// The schema version this program brings the database to.
constexpr int kRegistrySchemaVersion = 1;
// Creates the registry's tables on first use and brings an older schema up to date, one
// migration at a time, each recorded in lumivane.migrations. Programs starting at once wait for
// each other (an advisory lock) rather than creating the tables twice. Nothing, or the reason.
std::optional<QString> EnsureRegistrySchema(PgConnection &db);

// The two statements of a unit's save, $1.. as the store binds them (the unit's columns, then the
// time in milliseconds; the history row's id, time in milliseconds, then its columns), for a
// benchmark that runs the same transaction beside the store.
const char *UnitUpsertStatement();
const char *HistoryInsertStatement();

// The device register on a PostgreSQL server: the server holds the units and their history, and
// every station writes to it directly. The register in memory only carries the changes of this
// program to the next save: a save sends each changed unit's entry with its history rows in one
// transaction, and the later write of a unit wins, whichever station's transaction ends last.
//
// A save that cannot reach the server puts the entries and rows into the pending file; every
// later connection sends what waits there first.
class ServerRegisterStore : public RegisterStore {
public:
    explicit ServerRegisterStore(QString uri, PendingRegistry pending = PendingRegistry());

    // Connects unless connected, brings the schema up to date and sends what waits in the pending
    // file for this database.
    std::optional<QString> connect() override;
    int sentFromPending() const override { return sentFromPending_; }
    QString waitingElsewhere() const override { return waitingElsewhere_; }
    void setStop(int stopFd, std::function<bool()> requested) override;
    // How long a round trip may keep the program waiting (tests make them short); for the next
    // connection.
    void setTimeouts(const PgTimeouts &timeouts) { timeouts_ = timeouts; }
    const QString &uri() const { return uri_; }
    // What the pending file names this server's database by once it was reached: its system
    // identifier and the database's name, however the URI spells the host.
    const QString &serverKey() const { return serverKey_; }

    ReadDatabaseResult load(DeviceRegister &units, CommandInfo &status) override;
    StoreOutcome save(DeviceRegister &units, const QString &shownName, CommandInfo &status) override;
    StoreOutcome saveWithHistory(DeviceRegister &units, std::vector<HistoryRow> &rows,
                                 const QString &shownName, CommandInfo &status) override;
    StoreOutcome appendHistory(const std::vector<HistoryRow> &rows) override;
    std::optional<std::vector<HistoryRow>> history(const HistoryFilter &filter, QString *error) override;

    std::optional<std::vector<DeviceEntry>> units(QString *error) override;
    // In batches of their own transactions, each short enough not to hold a station up; an entry
    // a station wrote after the import began stays, as a later write does.
    std::optional<QList<int32_t>> importUnits(const std::vector<DeviceEntry> &entries,
                                              QString *error) override;

private:
    // One unit's entry and its rows in one transaction. False when the server did not take them.
    bool send(const PendingRecord &record, QString *reason = nullptr);
    std::optional<QString> toPending(const std::vector<PendingRecord> &records);
    // A record of this program for the database, with an id of its own.
    PendingRecord newRecord() const;
    // Whether a record in the pending file is for this server's database.
    bool isForThisServer(const PendingRecord &record) const;
    // Writes the records down before they are sent, sends them, and queues those the server did
    // not take. How many were sent, in order; the failure of the pending file in *queueFailure.
    size_t sendThroughPending(const std::vector<PendingRecord> &records, QString *reason, bool *unreachable,
                              std::optional<QString> *queueFailure);

    QString uri_;
    QString identity_;
    QString serverKey_;
    PendingRegistry pending_;
    PgConnection db_;
    PgTimeouts timeouts_;
    PgStop stop_;
    int sentFromPending_ = 0;
    QString waitingElsewhere_;
};
