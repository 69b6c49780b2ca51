#include "cli/console.h"
#include "cli/registry_commands.h"
#include "io/path_names.h"
#include "registry/file_store.h"
#include "registry/server_store.h"
#include "registry/store_uri.h"

#include <QJsonObject>

std::unique_ptr<RegisterStore> OpenRegistryStore(const QString &database, QString *error, int *code) {
    if (!IsServerDatabase(database))
        return std::make_unique<DatabaseFileStore>(WithDatabaseExtension(database));
    auto server = std::make_unique<ServerRegisterStore>(database);
    if (const auto failure = server->connect()) {
        *error = RegistryTexts::cannotConnect(ServerShownName(database), *failure);
        // As a unit's link that did not open: the registry is not there.
        *code = Exit::NoUnit;
        return nullptr;
    }
    if (server->sentFromPending() > 0)
        Console::err(QStringLiteral("Отправлено в базу из очереди: %1").arg(server->sentFromPending()));
    return server;
}

int RegistryFailure(const Options &options, int code, const QString &text) {
    Console::err(text);
    if (options.json)
        Console::outJson(QJsonObject{{"ok", false}, {"exit", code}, {"error", text}});
    return code;
}
