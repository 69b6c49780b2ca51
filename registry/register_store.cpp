/*
 * Turns a database name into the matching RegisterStore, and supplies the shared wording for saves
 * a server did not take and for connections that failed.
 */
#include "registry/register_store.h"

#include "registry/file_store.h"
#include "registry/server_store.h"
#include "registry/store_uri.h"

#include <QCoreApplication>

std::optional<QString> StoreOutcome::failure() const {
    // Queued yields its text here too, although its records still wait to be sent: only Saved
    // gives nothing.
    if (ok())
        return std::nullopt;
    return text;
}

// The one place that knows which stores there are: everything else holds a RegisterStore.
std::unique_ptr<RegisterStore> OpenRegisterStore(const QString &database, DatabaseLock::Timing lockTiming) {
    if (IsServerDatabase(database))
        return std::make_unique<ServerRegisterStore>(database);
    return std::make_unique<DatabaseFileStore>(database, lockTiming);
}

namespace RegistryTexts {
QString unreachable() {
    return QCoreApplication::translate(
        "RegistryTexts", "не внесено в базу: сервер недоступен, запись сохранена и будет отправлена");
}
QString refused(const QString &reason) {
    return QCoreApplication::translate("RegistryTexts",
                                       "не внесено в базу: %1; запись сохранена и будет отправлена")
        .arg(reason);
}
QString cannotConnect(const QString &shownName, const QString &reason) {
    // Both values go in with one call, so a "%2" inside shownName stays literal instead of being
    // replaced by the reason.
    return QCoreApplication::translate("RegistryTexts", "База устройств %1 недоступна: %2")
        .arg(shownName, reason);
}
} // namespace RegistryTexts
