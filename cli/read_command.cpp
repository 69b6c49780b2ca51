// lumivane-cli read: the unit's settings as a settings file.
#include "cli/profile_passphrase.h"
#include "cli/unit_bench.h"
#include "cli/unit_command.h"
#include "config/read_settings.h"
#include "io/path_names.h"
#include "io/whole_file.h"
#include "record/fields.h"
#include "registry/history.h"
#include "settings/credential_vault.h"
#include "settings/passphrase_seal.h"
#include "settings/program_settings.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

class ReadCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run();
};

int ReadCommand::run() {
    // Asked before the unit is read: a mistyped repeat ends the command before anything happens.
    std::optional<QString> passphrase;
    if (!o_.passphraseFile.isEmpty()) {
        const PassphraseAnswer answer = PassphraseFromFile(o_.passphraseFile);
        if (!answer.passphrase)
            return fail(Exit::Usage, answer.error);
        passphrase = answer.passphrase;
    } else if (!o_.plainSecrets && !o_.output.isEmpty() && Console::stdinIsTerminal()) {
        const PassphraseAnswer answer = AskNewPassphrase();
        if (!answer.error.isEmpty())
            return fail(Exit::Usage, answer.error);
        passphrase = answer.passphrase;
    }
    if (const int code = selectUnit())
        return code;
    record_.setUtcOffsetMinutes(currentUtcOffsetMinutes());
    Session readSession = session();
    ReadExtent extent = ReadExtent::Whole;
    const ReadOutcome outcome = ReadSettings(readSession, &extent);
    // Queries that failed left their fields as they were: the file is there, but not the whole unit.
    const bool whole = outcome == ReadOutcome::Read && extent != ReadExtent::Partial;
    if (outcome != ReadOutcome::LinkNotOpened)
        recordOperation(HistoryOperation::Read, whole);
    if (outcome == ReadOutcome::LinkNotOpened)
        return fail(Exit::NoUnit, statusText(), true);
    if (outcome == ReadOutcome::Failed)
        return fail(Exit::Failed, statusText(), true);

    QByteArray bytes;
    if (o_.plainSecrets) {
        bytes =
            SettingsFileBytes(record_, [](const QString &plain) { return std::optional<QString>(plain); });
    } else if (passphrase) {
        PassphraseSeal seal(*passphrase);
        bool sealed = true;
        bytes = SettingsFileBytes(record_, [&](const QString &plain) {
            const auto value = seal.protect(plain);
            sealed = sealed && value;
            return value;
        });
        if (!sealed)
            Console::err(QCoreApplication::translate(
                "ReadCommand", "Ключ из пароля не получен: пароль и ключ WiFi в файл не записаны"));
    } else {
        CredentialVault vault(UserConfigFolder());
        bytes = SettingsFileBytes(record_, vault);
        if (!vault.protect(QStringLiteral("probe")))
            Console::err(QCoreApplication::translate(
                "ReadCommand", "Ключ шифрования недоступен: пароль и ключ WiFi в файл не записаны"));
    }
    if (!o_.output.isEmpty()) {
        if (const auto failure = SaveWholeFile(o_.output, bytes))
            return fail(Exit::Failed, [&failure] {
                return QCoreApplication::translate("ReadCommand", "Не удалось сохранить файл %1")
                    .arg(*failure);
            });
    }
    if (o_.json) {
        QJsonObject settings;
        for (const FieldInfo &info : allFields()) {
            if (!info.stored())
                continue;
            QJsonObject section = settings.value(info.iniSection).toObject();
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
    return whole ? Exit::Done : Exit::Failed;
}

} // namespace

int RunRead(const Options &options, Bench &bench) {
    return ReadCommand(options, bench).run();
}
