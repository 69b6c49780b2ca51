// The device database's store and history: the .qvx file or a server, and the rows of every
// operation on a unit.
#include "record/command_info.h"
#include "registry/device_database.h"
#include "registry/file_store.h"
#include "registry/register_store.h"
#include "registry/server_store_pending.h"
#include "registry/store_uri.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>

RegisterStore &DeviceDatabase::store() {
    // One store per database, kept while it is in use: a server store keeps its connection.
    if (!store_ || storeFor_ != databasePath_) {
        store_ = OpenRegisterStore(databasePath_, lockTiming_);
        storeFor_ = databasePath_;
    }
    return *store_;
}

// A server that cannot be reached is not taken as the database in use, as a file that cannot be
// read is not: the engineer would write units that go nowhere.
void DeviceDatabase::openServer(const QString &uri) {
    std::unique_ptr<RegisterStore> server = OpenRegisterStore(uri);
    if (server->load(register_, status_) != DatabaseRead)
        return;
    const int sent = server->sentFromPending();
    use(uri);
    store_ = std::move(server);
    storeFor_ = uri;
    status_.setStandingNote(QString());
    status_.show(QCoreApplication::translate("DeviceDatabase", "База %1 открыта").arg(caption_));
    if (sent > 0)
        status_.showNote(
            QCoreApplication::translate("DeviceDatabase", "Отправлено в базу из очереди: %1").arg(sent));
}

void DeviceDatabase::OpenServerDatabase(const QString &uri) {
    if (IsServerDatabase(uri))
        openServer(uri);
}

std::optional<QString> DeviceDatabase::recordOperation(const QString &operation, bool ok,
                                                       const QString &status, bool withSettings) {
    if (databasePath_.isEmpty())
        return std::nullopt;
    std::vector<HistoryRow> rows = std::move(waitingRows_);
    waitingRows_.clear();
    rows.push_back(MakeHistoryRow(record_, operation, ok, status, withSettings, unitSerial_));
    const StoreOutcome outcome = store().appendHistory(rows);
    // Rows the server queued go with its next connection; those kept nowhere wait for the next save.
    if (outcome.result != StoreOutcome::Result::Saved && outcome.result != StoreOutcome::Result::Queued)
        waitingRows_ = std::move(rows);
    return outcome.failure();
}

std::optional<std::vector<HistoryRow>> DeviceDatabase::history(const HistoryFilter &filter, QString *error) {
    if (databasePath_.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("DeviceDatabase", "База устройств не выбрана");
        return std::nullopt;
    }
    return store().history(filter, error);
}

std::optional<QString> DeviceDatabase::keepUnsaved() {
    // A server's store keeps its own queue.
    if (databasePath_.isEmpty() || IsServerDatabase(databasePath_))
        return std::nullopt;
    const std::vector<EntryChange> &changes = register_.changes();
    if (changes.empty() && waitingRows_.empty())
        return std::nullopt;
    const QString key = DatabaseFileStore::QueueKey(databasePath_);
    std::vector<PendingRecord> records;
    QStringList numbers;
    for (const EntryChange &change : changes) {
        PendingRecord record;
        record.database = key;
        record.server = key;
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.entry = change.entry;
        record.writtenAtMs = change.madeAtMs;
        records.push_back(std::move(record));
        numbers.append(QStringLiteral("%1").arg(change.entry.Number, 5, 10, QLatin1Char('0')));
    }
    for (const HistoryRow &row : waitingRows_) {
        const auto of = std::find_if(records.begin(), records.end(), [&row](const PendingRecord &record) {
            return record.entry && record.entry->Number == row.unit;
        });
        if (of != records.end()) {
            of->rows.push_back(row);
            continue;
        }
        PendingRecord record;
        record.database = key;
        record.server = key;
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.rows.push_back(row);
        records.push_back(std::move(record));
    }
    PendingRegistry queue(DatabaseFileStore::QueuePath());
    // Whole sentences, so that each language can agree its words with units or with the history.
    const QString units = numbers.join(", ");
    for (const PendingRecord &record : records)
        if (const auto failure = queue.add(record))
            return units.isEmpty()
                       ? QCoreApplication::translate(
                             "DeviceDatabase",
                             "История операций не записана в базу %1 и не сохранена в очереди: %2")
                             .arg(caption_, *failure)
                       : QCoreApplication::translate(
                             "DeviceDatabase",
                             "Устройства %1 не внесены в базу %2 и не сохранены в очереди: %3")
                             .arg(units, caption_, *failure);
    waitingRows_.clear();
    return units.isEmpty()
               ? QCoreApplication::translate("DeviceDatabase",
                                             "История операций не записана в базу %1: записи ждут в "
                                             "очереди %2 и будут внесены при следующем сохранении этой базы")
                     .arg(caption_, queue.path())
               : QCoreApplication::translate("DeviceDatabase",
                                             "Устройства %1 не внесены в базу %2: они ждут в очереди %3 "
                                             "и будут внесены при следующем сохранении этой базы")
                     .arg(units, caption_, queue.path());
}
