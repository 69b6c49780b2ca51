// lumivane-cli read: the unit's settings as a settings file.
#include "cli/unit_bench.h"
#include "cli/unit_command.h"
#include "config/read_settings.h"
#include "io/path_names.h"
#include "io/whole_file.h"
#include "record/fields.h"
#include "registry/history.h"
#include "settings/credential_vault.h"
#include "settings/program_settings.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

class ReadCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run();
};

// Reads the unit into record_, then writes that record out as settings file bytes, as JSON, or
// both. A partial read still yields its output, but with a failing exit code.
int ReadCommand::run() {
    if (const int code = selectUnit())
        return code;
    record_.setUtcOffsetMinutes(currentUtcOffsetMinutes());
    Session readSession = session();
    ReadExtent extent = ReadExtent::Whole;
    // The outcome says whether the read ran at all, the extent whether each query was answered;
    // both are needed to call the result whole.
    const ReadOutcome outcome = ReadSettings(readSession, &extent);
    // Queries that failed left their fields as they were: the file is there, but not the whole unit.
    const bool whole = outcome == ReadOutcome::Read && extent != ReadExtent::Partial;
    // A failed or partial read is recorded too, marked as not whole. Without an open link nothing
    // was asked of the unit, so there is nothing to record.
    if (outcome != ReadOutcome::LinkNotOpened)
        recordOperation(HistoryOperation::Read, whole);
    if (outcome == ReadOutcome::LinkNotOpened)
        return fail(Exit::NoUnit, status_.text(), true);
    if (outcome == ReadOutcome::Failed)
        return fail(Exit::Failed, status_.text(), true);

    CredentialVault vault(UserConfigFolder());
    const QByteArray bytes = SettingsFileBytes(record_, vault);
    // A trial encryption: when it yields nothing, the user is told that the credentials are left
    // out of the file.
    if (!vault.protect(QStringLiteral("probe")))
        Console::err(QCoreApplication::translate(
            "ReadCommand", "Ключ шифрования недоступен: пароль и ключ WiFi в файл не записаны"));
    if (!o_.output.isEmpty()) {
        // Saved before anything is printed, so a failed save doesn't leave a settings object on
        // standard output that looks like success.
        if (const auto failure = SaveWholeFile(o_.output, bytes))
            return fail(
                Exit::Failed,
                QCoreApplication::translate("ReadCommand", "Не удалось сохранить файл %1").arg(*failure));
    }
    if (o_.json) {
        QJsonObject settings;
        for (const FieldInfo &info : allFields()) {
            if (!info.stored())
                continue;
            // toObject() gives a copy, so the section has to be inserted again after each key;
            // otherwise the added key would be lost.
            QJsonObject section = settings.value(info.iniSection).toObject();
            // A hidden credential stays in the object as null, so a script can tell the key exists
            // without seeing its value.
            const bool hidden = isCredential(info.field) && !o_.showSecrets;
            section.insert(info.iniKey, hidden ? QJsonValue() : SettingJson(record_, info));
            settings.insert(info.iniSection, section);
        }
        QJsonObject object = unitJson();
        object.insert("ok", whole);
        object.insert("file", o_.output.isEmpty() ? QJsonValue() : QJsonValue(o_.output));
        object.insert("settings", settings);
        Console::outJson(object);
    } else if (o_.output.isEmpty()) {
        Console::outBytes(bytes);
    }
    // A script must test this code even when the file is there: fields whose queries failed are in
    // it without having been read from the unit.
    return whole ? Exit::Done : Exit::Failed;
}

} // namespace

int RunRead(const Options &options, Bench &bench) {
    return ReadCommand(options, bench).run();
}
