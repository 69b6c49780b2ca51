// lumivane-cli history: what was done to which unit, when, by whom.
#include "cli/console.h"
#include "cli/registry_commands.h"
#include "io/whole_file.h"
#include "record/config_record.h"
#include "registry/register_store.h"
#include "settings/program_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

namespace {

// The database the window has in use, from its settings file.
QString windowDatabase() {
    const QString window = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumivane"));
    // Read as the window reads it: the user's own link is followed, a pipe is not waited on.
    const RegularFileRead read =
        ReadRegularFile(IniFileName(window, UserConfigFolder()), LinkRule::ThroughOwnLink);
    if (!read.bytes)
        return {};
    ConfigRecord record;
    CredentialVault vault(UserConfigFolder());
    return ReadSettingsFile(*read.bytes, record, vault).database;
}

} // namespace

int RunHistory(const Options &options) {
    const QString database = options.database.isEmpty() ? windowDatabase() : options.database;
    if (database.isEmpty())
        return RegistryFailure(
            options, Exit::Usage,
            QCoreApplication::translate("HistoryCommand", "База устройств не выбрана: --database БАЗА"));
    QString error;
    int code = Exit::Failed;
    const auto store = OpenRegistryStore(database, &error, &code);
    if (!store)
        return RegistryFailure(options, code, error);
    HistoryFilter filter;
    filter.unit = options.unit;
    filter.since = options.since;
    const auto rows = store->history(filter, &error);
    if (!rows)
        return RegistryFailure(
            options, Exit::Failed,
            QCoreApplication::translate("HistoryCommand", "История не прочитана: %1").arg(error));
    if (options.json) {
        QJsonArray array;
        for (const HistoryRow &row : *rows)
            array.append(row.toJson());
        Console::outJson(QJsonObject{{"ok", true}, {"exit", Exit::Done}, {"history", array}});
    } else {
        Console::out(HistoryTable(*rows));
    }
    return Exit::Done;
}
