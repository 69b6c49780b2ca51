// What the commands on a unit read before they touch it: a profile, a list of units, the files
// named and the database; and the history rows they leave.
#include "cli/unit_command.h"
#include "config/secret_mask.h"
#include "config/validation.h"
#include "io/path_names.h"
#include "io/whole_file.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "registry/device_database.h"
#include "registry/device_register.h"
#include "registry/store_uri.h"
#include "settings/credential_vault.h"
#include "settings/program_settings.h"

#include <QCoreApplication>
#include <QFile>

int UnitCommand::loadProfile(const QString &path) {
    QByteArray bytes;
    const QString shown =
        path == QLatin1String("-") ? QCoreApplication::translate("UnitCommand", "стандартный ввод") : path;
    if (path == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return fail(Exit::Usage,
                        QCoreApplication::translate("UnitCommand", "Не удалось прочитать стандартный ввод"));
        bytes = in.read(kMaxProfileBytes + 1);
    } else {
        QString failure;
        const auto read = ReadProfileBytes(path, failure);
        if (!read)
            return fail(Exit::Usage,
                        QCoreApplication::translate("UnitCommand", "Не удалось открыть файл профиля %1")
                            .arg(failure));
        bytes = *read;
    }

    CredentialVault vault(UserConfigFolder());
    const ProfileRead read = ReadProfile(bytes, shown, vault, o_.clamp);
    QStringList secrets;
    for (const ProfileValue &value : read.profile.values())
        if (isCredential(value.field))
            secrets.append(value.text);
    mask_.setSecrets(secrets);
    if (const int code = tellChecks(read.refusals, read.corrections))
        return code;
    profile_ = read.profile;
    return Exit::Done;
}

int UnitCommand::loadManifest(const QString &path) {
    QString failure;
    const auto bytes = ReadProfileBytes(path, failure);
    if (!bytes)
        return fail(Exit::Usage,
                    QCoreApplication::translate("UnitCommand", "Не удалось открыть список устройств %1")
                        .arg(failure));
    CredentialVault vault(UserConfigFolder());
    const ManifestRead read = ReadManifest(*bytes, path, vault, o_.clamp);
    if (const int code = tellChecks(read.refusals, read.corrections))
        return code;
    manifest_ = read.manifest;
    return Exit::Done;
}

int UnitCommand::tellChecks(const QStringList &refusals, const QStringList &corrections) {
    if (!refusals.isEmpty()) {
        // Every problem on its own line, in the file's order, so one run shows them all.
        for (qsizetype i = 0; i + 1 < refusals.size(); ++i)
            Console::err(mask_.apply(refusals[i]));
        return fail(Exit::Usage, refusals.last());
    }
    for (const QString &correction : corrections)
        Console::err(mask_.apply(correction));
    return Exit::Done;
}

int UnitCommand::applyProfile() {
    profile_.applyTo(record_);
    // Masked by what the write will send, the key's raw bytes included, not only by what was typed.
    mask_.setSecrets(SentSecretTexts(record_));
    // What the profile and the unit make together is checked before anything is sent, so a
    // refusal is told as a bad profile.
    if (const auto refusal = refusalForWrite(record_))
        return fail(Exit::Usage, *refusal);
    return Exit::Done;
}

std::optional<QString> UnitCommand::refusalForWrite(const ConfigRecord &record) {
    // The write's own check on a copy: it corrects values as it goes, the record stays as it is.
    ConfigRecord probe;
    probe.copyValuesFrom(record);
    CommandInfo probeStatus;
    try {
        if (!ValidateForWrite(probe, probeStatus))
            return probeStatus.text();
    } catch (const ConversionError &error) {
        return ConversionErrorKeyText(error);
    }
    return std::nullopt;
}

std::unique_ptr<DeviceDatabase> UnitCommand::readDatabase(CommandInfo &status) {
    auto database = std::make_unique<DeviceDatabase>(record_, status, prompts_);
    database->setRememberedDatabase(o_.database);
    database->OpenLastClick();
    if (database->DatabasePath().isEmpty())
        return nullptr;
    return database;
}

int UnitCommand::openDatabase(std::unique_ptr<DeviceDatabase> &database) {
    database = readDatabase(status_);
    // A server that cannot be reached (or refuses the login) is a link that did not open.
    if (!database)
        return fail(IsServerDatabase(o_.database) ? Exit::NoUnit : Exit::Usage, status_.text(), true);
    return Exit::Done;
}

int UnitCommand::checkFiles() {
    struct Named {
        QString path;
        QString role; // as the refusal names it
        QString what; // the same, as the object of "не записать"
        bool written;
    };
    QList<Named> files;
    const QString settings = o_.positional.value(0);
    if (!settings.isEmpty() && settings != QLatin1String("-"))
        files.append({settings, QCoreApplication::translate("UnitCommand", "файл настроек"), {}, false});
    // A database on a server is no file here.
    if (!o_.database.isEmpty() && !IsServerDatabase(o_.database)) {
        const QString database = WithDatabaseExtension(o_.database);
        // Refused before anything is read or written: the save would fill the companion with whole
        // entries and start a companion of the companion.
        if (const auto owner = DatabaseOfCompanion(database))
            return fail(Exit::Usage, CompanionRefusedText(database, *owner));
        files.append({database, QCoreApplication::translate("UnitCommand", "база устройств"),
                      QCoreApplication::translate("UnitCommand", "Базу устройств"), true});
        files.append({CompanionPath(database),
                      QCoreApplication::translate("UnitCommand", "файл -srv базы устройств"),
                      QCoreApplication::translate("UnitCommand", "Файл -srv базы устройств"), true});
    }
    if (!o_.report.isEmpty())
        files.append({o_.report, QCoreApplication::translate("UnitCommand", "отчёт"),
                      QCoreApplication::translate("UnitCommand", "Отчёт"), true});
    // The same file under two names (a link, another spelling of the path) is caught too.
    for (qsizetype i = 0; i < files.size(); ++i) {
        for (qsizetype j = i + 1; j < files.size(); ++j) {
            if ((files[i].written || files[j].written) && SameFile(files[i].path, files[j].path))
                return fail(Exit::Usage,
                            QCoreApplication::translate("UnitCommand", "Один и тот же файл - %1 и %2: %3")
                                .arg(files[i].role, files[j].role, files[j].path));
        }
    }
    // Found by opening the file as the save will, not by looking at the folder's permissions.
    for (const Named &file : files) {
        if (!file.written)
            continue;
        if (const auto failure = ProbeWritable(file.path))
            return fail(
                Exit::Usage,
                QCoreApplication::translate("UnitCommand", "%1 не записать: %2").arg(file.what, *failure));
    }
    return Exit::Done;
}

void UnitCommand::recordOperation(const QString &operation, bool ok, bool withSettings) {
    if (o_.database.isEmpty())
        return;
    // The status line is the operation's; the database's own texts go to a line of their own.
    CommandInfo databaseStatus;
    const auto database = readDatabase(databaseStatus);
    if (!database) {
        Console::err(
            QCoreApplication::translate("UnitCommand", "История не записана: %1").arg(databaseStatus.text()));
        return;
    }
    database->setUnitSerial(device_.serial);
    if (const auto failure =
            database->recordOperation(operation, ok, mask_.apply(status_.wholeText()), withSettings))
        Console::err(*failure);
}
