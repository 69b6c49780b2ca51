// The device database's store and history: the .qvx file or a server, and the rows of every
// operation on a unit.
#include "record/command_info.h"
#include "registry/device_database.h"
#include "registry/register_store.h"
#include "registry/store_uri.h"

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
    status_.show(QStringLiteral("База %1 открыта").arg(caption_));
    if (sent > 0)
        status_.showNote(QStringLiteral("Отправлено в базу из очереди: %1").arg(sent));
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
            *error = QStringLiteral("База устройств не выбрана");
        return std::nullopt;
    }
    return store().history(filter, error);
}
