#include "cli/commands.h"

#include "cli/console.h"
#include "cli/station_feed.h"
#include "config/read_settings.h"
#include "config/secret_mask.h"
#include "config/service_commands.h"
#include "config/session.h"
#include "config/validation.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "device/d2xx.h"
#include "device/detection.h"
#include "device/device_link.h"
#include "device/doctor.h"
#include "io/path_names.h"
#include "io/whole_file.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "record/operation_steps.h"
#include "registry/device_database.h"
#include "registry/history.h"
#include "registry/store_uri.h"
#include "settings/credential_vault.h"
#include "settings/manifest.h"
#include "settings/profile.h"
#include "settings/program_settings.h"
#include "station/provisioning_station.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct Device {
    int index = 0;
    QString description;
    QString serial;
    int number = 0; // 0 unless the device is a recognised unit with a valid number
    bool unit() const { return number > 0; }
};

QString macOf(int number) {
    ConfigRecord record;
    record.ShowDeviceMac(number);
    return ConfigRecord::macText(record.DeviceMac());
}

QString numberText(int number) {
    return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

// The attached devices, recognised by the same rules as the window's detection.
std::optional<QList<Device>> listDevices(D2xx &driver) {
    DWORD count = 0;
    if (driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return std::nullopt;
    QList<Device> devices;
    for (DWORD i = 0; i < count; ++i) {
        Device device;
        device.index = static_cast<int>(i);
        const QByteArray description =
            ListDeviceString(driver, i, FT_OPEN_BY_DESCRIPTION).value_or(QByteArray());
        const QByteArray serial =
            ListDeviceString(driver, i, FT_OPEN_BY_SERIAL_NUMBER).value_or(QByteArray());
        device.description = QString::fromLatin1(description);
        device.serial = QString::fromLatin1(serial);
        device.number = DeviceDetection::validUnitNumber(description.constData(), serial.constData());
        devices.append(device);
    }
    return devices;
}

class CommandRun {
public:
    CommandRun(const Options &options, D2xx &driver, Clock &clock)
        : o_(options), driver_(driver), link_(driver, clock), printer_(status_, mask_) {
        mask_.setShowSecrets(o_.showSecrets);
    }

    int list();
    int read();
    int write();
    int diff();
    int dumpLog();
    int clearLog();
    int station(UnitFeed &feed, StopSignals &stop);

private:
    Session session() { return Session{record_, link_, status_, prompts_}; }
    // Reports a command that ends without its result: the text on standard error (unless it is
    // the status text just printed), and for --json the same as an object on standard output.
    int fail(int code, const QString &text, bool printed = false);
    // Finds the unit the command is for and points the link and the record at it. Returns 0, or
    // the exit code when there is none.
    int selectUnit();
    QJsonObject unitJson() const;
    // Reads a profile ("-": standard input) and checks every key it holds, before anything
    // reaches a unit; prints what --clamp corrected. Returns 0, or the exit code.
    int loadProfile(const QString &path);
    // Reads the station's list of units and checks every key and value in it, before any unit.
    int loadManifest(const QString &path);
    // A profile's or a list's refusals (usage, the last one the failure) or the corrections --clamp made.
    int tellChecks(const QStringList &refusals, const QStringList &corrections);
    // Why the write would refuse the record (its own check on a copy), or nothing.
    static std::optional<QString> refusalForWrite(const ConfigRecord &record);
    // Reads the selected unit whole into the record (its firmware too). A read that missed a query
    // is refused: a profile applied over it would write defaults where the unit's values belong.
    int readUnit();
    // The profile's keys over what the unit holds, checked as the write will check them.
    int applyProfile();
    // Opens --database as the window opens a remembered one; 0, or the exit code.
    int openDatabase(std::unique_ptr<DeviceDatabase> &database);
    // The database the options name, opened and read, its texts in status; none when it cannot be
    // read (it is never written over then) or reached.
    std::unique_ptr<DeviceDatabase> readDatabase(CommandInfo &status);
    // With --database, a history row of an operation that enters no unit; a row that could not
    // be kept is said on standard error.
    void recordOperation(const QString &operation, bool ok, bool withSettings = false);
    // The files a command reads and writes, checked before any unit is touched: no file written is
    // one that is read or written for another purpose, and every file written can be. 0, or the
    // exit code.
    int checkFiles();

    const Options &o_;
    D2xx &driver_;
    DeviceLink link_;
    ConfigRecord record_;
    CommandInfo status_;
    ConsolePrompts prompts_;
    SecretMask mask_;
    StatusPrinter printer_;
    Device device_;
    Profile profile_;
    std::optional<Manifest> manifest_;
};

int CommandRun::fail(int code, const QString &text, bool printed) {
    if (!printed)
        Console::err(mask_.apply(text));
    if (o_.json) {
        QJsonObject object{{"ok", false}, {"exit", code}, {"error", mask_.apply(text)}};
        if (!status_.note().isEmpty())
            object.insert("note", mask_.apply(status_.note()));
        Console::outJson(object);
    }
    return code;
}

int CommandRun::selectUnit() {
    const auto devices = listDevices(driver_);
    if (!devices)
        return fail(Exit::NoUnit, QStringLiteral("Не удалось получить список USB-устройств"));
    QList<Device> units;
    for (const Device &device : *devices) {
        if (o_.serial && device.serial == *o_.serial && !device.unit())
            return fail(Exit::NoUnit,
                        QStringLiteral("Устройство %1 не распознано как прибор").arg(device.serial));
        if (!device.unit())
            continue;
        if ((o_.serial && device.serial != *o_.serial) || (o_.unit && device.number != *o_.unit))
            continue;
        units.append(device);
    }
    if (units.isEmpty()) {
        QString text = ServiceTexts::connectUnit();
        if (o_.unit)
            text += QStringLiteral(" (номер %1 не найден)").arg(numberText(*o_.unit));
        else if (o_.serial)
            text += QStringLiteral(" (серийный номер %1 не найден)").arg(*o_.serial);
        return fail(Exit::NoUnit, text);
    }
    if (units.size() > 1) {
        QStringList numbers;
        for (const Device &unit : units)
            numbers.append(numberText(unit.number));
        return fail(Exit::Usage,
                    QStringLiteral("Подключено несколько устройств (%1): укажите --unit или --serial")
                        .arg(numbers.join(QStringLiteral(", "))));
    }
    device_ = units.first();
    // The unit's number and MAC address go into the record as detection puts them there: the write
    // sends both and the database files the unit under its number.
    record_.showUnitNumber(device_.number);
    record_.ShowDeviceMac(device_.number);
    link_.setTargetSerial(device_.serial.toLatin1());
    return Exit::Done;
}

QJsonObject CommandRun::unitJson() const {
    const int version = record_.FirmwareVersion();
    QJsonObject object{{"unit", device_.number}, {"serial", device_.serial}};
    if (version > 0)
        object.insert("firmware",
                      QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0')));
    object.insert("status", mask_.apply(status_.text()));
    if (!status_.note().isEmpty())
        object.insert("note", mask_.apply(status_.note()));
    return object;
}

int CommandRun::list() {
    const auto devices = listDevices(driver_);
    if (!devices)
        return fail(Exit::NoUnit, QStringLiteral("Не удалось получить список USB-устройств"));
    if (devices->isEmpty())
        Console::err(QStringLiteral("Устройства FTDI не найдены"));
    QJsonArray array;
    QString table;
    for (const Device &device : *devices) {
        const QString mac = device.unit() ? macOf(device.number) : QString();
        array.append(QJsonObject{{"index", device.index},
                                 {"description", device.description},
                                 {"serial", device.serial},
                                 {"unit", device.unit()},
                                 {"number", device.unit() ? QJsonValue(device.number) : QJsonValue()},
                                 {"mac", device.unit() ? QJsonValue(mac) : QJsonValue()}});
        // USB strings are whatever the device says: a tab or an escape sequence in one must not
        // reach the terminal as such.
        table += QStringList{QString::number(device.index),
                             TerminalSafe(device.description),
                             TerminalSafe(device.serial),
                             device.unit() ? QStringLiteral("прибор") : QStringLiteral("-"),
                             device.unit() ? numberText(device.number) : QStringLiteral("-"),
                             device.unit() ? mac : QStringLiteral("-")}
                     .join(u'\t') +
                 u'\n';
    }
    if (o_.json)
        Console::outJson(QJsonObject{{"devices", array}});
    else
        Console::out(table);
    return Exit::Done;
}

int CommandRun::read() {
    if (const int code = selectUnit())
        return code;
    record_.setUtcOffsetMinutes(currentUtcOffsetMinutes());
    Session readSession = session();
    const ReadOutcome outcome = ReadSettings(readSession);
    if (outcome != ReadOutcome::LinkNotOpened)
        recordOperation(HistoryOperation::Read, outcome == ReadOutcome::Read && status_.note().isEmpty());
    if (outcome == ReadOutcome::LinkNotOpened)
        return fail(Exit::NoUnit, status_.text(), true);
    if (outcome == ReadOutcome::Failed)
        return fail(Exit::Failed, status_.text(), true);

    CredentialVault vault(UserConfigFolder());
    const QByteArray bytes = SettingsFileBytes(record_, vault);
    if (!vault.protect(QStringLiteral("probe")))
        Console::err(QStringLiteral("Ключ шифрования недоступен: пароль и ключ WiFi в файл не записаны"));
    if (!o_.output.isEmpty()) {
        if (const auto failure = SaveWholeFile(o_.output, bytes))
            return fail(Exit::Failed, QStringLiteral("Не удалось сохранить файл %1").arg(*failure));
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
        object.insert("ok", status_.note().isEmpty());
        object.insert("file", o_.output.isEmpty() ? QJsonValue() : QJsonValue(o_.output));
        object.insert("settings", settings);
        Console::outJson(object);
    } else if (o_.output.isEmpty()) {
        Console::outBytes(bytes);
    }
    // Queries that failed left their fields as they were: the file is there, but not the whole unit.
    return status_.note().isEmpty() ? Exit::Done : Exit::Failed;
}

int CommandRun::loadProfile(const QString &path) {
    QByteArray bytes;
    const QString shown = path == QLatin1String("-") ? QStringLiteral("стандартный ввод") : path;
    if (path == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return fail(Exit::Usage, QStringLiteral("Не удалось прочитать стандартный ввод"));
        bytes = in.read(kMaxProfileBytes + 1);
    } else {
        QString failure;
        const auto read = ReadProfileBytes(path, failure);
        if (!read)
            return fail(Exit::Usage, QStringLiteral("Не удалось открыть файл профиля %1").arg(failure));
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

int CommandRun::loadManifest(const QString &path) {
    QString failure;
    const auto bytes = ReadProfileBytes(path, failure);
    if (!bytes)
        return fail(Exit::Usage, QStringLiteral("Не удалось открыть список устройств %1").arg(failure));
    CredentialVault vault(UserConfigFolder());
    const ManifestRead read = ReadManifest(*bytes, path, vault, o_.clamp);
    if (const int code = tellChecks(read.refusals, read.corrections))
        return code;
    manifest_ = read.manifest;
    return Exit::Done;
}

int CommandRun::tellChecks(const QStringList &refusals, const QStringList &corrections) {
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

int CommandRun::readUnit() {
    record_.setUtcOffsetMinutes(currentUtcOffsetMinutes());
    Session readSession = session();
    const ReadOutcome outcome = ReadSettings(readSession);
    if (outcome == ReadOutcome::LinkNotOpened)
        return fail(Exit::NoUnit, status_.text(), true);
    if (outcome == ReadOutcome::Failed)
        return fail(Exit::Failed, status_.text(), true);
    if (!status_.note().isEmpty())
        return fail(Exit::Failed,
                    QStringLiteral("Настройки устройства считаны не полностью: профиль не с чем объединить, "
                                   "ничего не записано"));
    return Exit::Done;
}

int CommandRun::applyProfile() {
    profile_.applyTo(record_);
    // Masked by what the write will send, the key's raw bytes included, not only by what was typed.
    mask_.setSecrets(SentSecretTexts(record_));
    // What the profile and the unit make together is checked before anything is sent, so a
    // refusal is told as a bad profile.
    if (const auto refusal = refusalForWrite(record_))
        return fail(Exit::Usage, *refusal);
    return Exit::Done;
}

std::optional<QString> CommandRun::refusalForWrite(const ConfigRecord &record) {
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

std::unique_ptr<DeviceDatabase> CommandRun::readDatabase(CommandInfo &status) {
    auto database = std::make_unique<DeviceDatabase>(record_, status, prompts_);
    database->setRememberedDatabase(o_.database);
    database->OpenLastClick();
    if (database->DatabasePath().isEmpty())
        return nullptr;
    return database;
}

int CommandRun::openDatabase(std::unique_ptr<DeviceDatabase> &database) {
    database = readDatabase(status_);
    // A server that cannot be reached (or refuses the login) is a link that did not open.
    if (!database)
        return fail(IsServerDatabase(o_.database) ? Exit::NoUnit : Exit::Usage, status_.text(), true);
    return Exit::Done;
}

int CommandRun::checkFiles() {
    struct Named {
        QString path;
        QString role; // as the refusal names it
        QString what; // the same, as the object of "не записать"
        bool written;
    };
    QList<Named> files;
    const QString settings = o_.positional.value(0);
    if (!settings.isEmpty() && settings != QLatin1String("-"))
        files.append({settings, QStringLiteral("файл настроек"), {}, false});
    // A database on a server is no file here.
    if (!o_.database.isEmpty() && !IsServerDatabase(o_.database)) {
        const QString database = WithDatabaseExtension(o_.database);
        files.append({database, QStringLiteral("база устройств"), QStringLiteral("Базу устройств"), true});
        files.append({CompanionPath(database), QStringLiteral("файл -srv базы устройств"),
                      QStringLiteral("Файл -srv базы устройств"), true});
    }
    if (!o_.report.isEmpty())
        files.append({o_.report, QStringLiteral("отчёт"), QStringLiteral("Отчёт"), true});
    // The same file under two names (a link, another spelling of the path) is caught too.
    for (qsizetype i = 0; i < files.size(); ++i) {
        for (qsizetype j = i + 1; j < files.size(); ++j) {
            if ((files[i].written || files[j].written) && SameFile(files[i].path, files[j].path))
                return fail(Exit::Usage, QStringLiteral("Один и тот же файл - %1 и %2: %3")
                                             .arg(files[i].role, files[j].role, files[j].path));
        }
    }
    // Found by opening the file as the save will, not by looking at the folder's permissions.
    for (const Named &file : files) {
        if (!file.written)
            continue;
        if (const auto failure = ProbeWritable(file.path))
            return fail(Exit::Usage, QStringLiteral("%1 не записать: %2").arg(file.what, *failure));
    }
    return Exit::Done;
}

void CommandRun::recordOperation(const QString &operation, bool ok, bool withSettings) {
    if (o_.database.isEmpty())
        return;
    // The status line is the operation's; the database's own texts go to a line of their own.
    CommandInfo databaseStatus;
    const auto database = readDatabase(databaseStatus);
    if (!database) {
        Console::err(QStringLiteral("История не записана: %1").arg(databaseStatus.text()));
        return;
    }
    database->setUnitSerial(device_.serial);
    if (const auto failure =
            database->recordOperation(operation, ok, mask_.apply(status_.wholeText()), withSettings))
        Console::err(*failure);
}

int CommandRun::write() {
    if (const int code = checkFiles())
        return code;
    if (const int code = loadProfile(o_.positional.value(0)))
        return code;

    // The database is opened before the unit is touched: one that cannot be read is told first.
    std::unique_ptr<DeviceDatabase> database;
    std::optional<QString> databaseFailure;
    RecordUnitCallback recordUnit;
    if (!o_.database.isEmpty()) {
        if (const int code = openDatabase(database))
            return code;
        recordUnit = [&] {
            databaseFailure = database->recordUnitCallback()();
            return databaseFailure;
        };
    }

    if (const int code = selectUnit())
        return code;
    if (database)
        database->setUnitSerial(device_.serial);
    if (const int code = readUnit())
        return code;
    if (const int code = applyProfile())
        return code;

    Session writeSession = session();
    WriteCheck check;
    try {
        check = VerifiedWrite(writeSession, recordUnit, !o_.noVerify);
    } catch (const ConversionError &error) {
        return fail(Exit::Usage, ConversionErrorKeyText(error));
    }

    int code = Exit::Done;
    if (check.outcome == WriteCheck::Outcome::NotWritten)
        code = status_.text() == WriteTexts::openFailed() ? Exit::NoUnit : Exit::Failed;
    else if (!check.ok() || databaseFailure)
        code = Exit::Failed;
    // The unit's entry went with its "write" row; a write that failed, and the check, add theirs.
    if (database) {
        const QString text = mask_.apply(status_.wholeText());
        std::optional<QString> failure;
        if (check.outcome == WriteCheck::Outcome::NotWritten)
            failure = database->recordOperation(HistoryOperation::Write, false, text, true);
        else if (!o_.noVerify)
            failure = database->recordOperation(HistoryOperation::Verify, check.ok(), text);
        if (failure)
            Console::err(*failure);
    }

    if (o_.json) {
        QJsonObject object = unitJson();
        object.insert("ok", code == Exit::Done);
        object.insert("exit", code);
        object.insert("written", check.outcome != WriteCheck::Outcome::NotWritten);
        object.insert("verified", check.outcome == WriteCheck::Outcome::Verified);
        object.insert("differing", QJsonArray::fromStringList(check.differing()));
        QStringList keys;
        for (const Field field : check.fields)
            keys.append(ProfileKeyName(field));
        object.insert("differingKeys", QJsonArray::fromStringList(keys));
        if (database)
            object.insert("database", MaskedUri(database->DatabasePath()));
        if (databaseFailure)
            object.insert("databaseError", *databaseFailure);
        Console::outJson(object);
    } else {
        // The status line names three fields at most; the whole list is the result.
        for (const QString &field : check.differing())
            Console::out(field + u'\n');
    }
    return code;
}

int CommandRun::diff() {
    if (const int code = loadProfile(o_.positional.value(0)))
        return code;
    if (const int code = selectUnit())
        return code;
    if (const int code = readUnit())
        return code;
    ConfigRecord unit;
    unit.copyValuesFrom(record_);
    profile_.applyTo(record_);
    // Compared as the unit would show the profile once written (a key in hexadecimal or as
    // characters, a number with a leading zero), so a unit that took the profile shows no difference.
    ConfigRecord expected;
    expected.copyValuesFrom(record_);
    try {
        ExpectReadBack(expected);
    } catch (const ConversionError &error) {
        return fail(Exit::Usage, ConversionErrorKeyText(error));
    }
    const QList<Field> fields = DifferingFields(unit, expected);

    QJsonArray array;
    QString lines;
    for (const Field field : fields) {
        const bool hidden = isCredential(field) && !o_.showSecrets;
        if (o_.json) {
            QJsonObject object{{"key", ProfileKeyName(field)}, {"caption", fieldPageCaption(field)}};
            object.insert("unit", hidden ? QJsonValue() : SettingJson(unit, fieldInfo(field)));
            object.insert("profile", hidden ? QJsonValue() : SettingJson(record_, fieldInfo(field)));
            if (hidden)
                object.insert("secret", QStringLiteral("changed"));
            array.append(object);
        } else {
            const QString before = hidden ? QStringLiteral("(скрыт)") : fieldShownValue(unit, field);
            const QString after = hidden ? QStringLiteral("(изменится)") : fieldShownValue(record_, field);
            lines += QStringList{fieldPageCaption(field), before, after}.join(u'\t') + u'\n';
        }
    }
    if (o_.json)
        Console::outBytes(QJsonDocument(array).toJson(QJsonDocument::Indented));
    else
        Console::out(lines);
    return fields.isEmpty() ? Exit::Done : Exit::Failed;
}

int CommandRun::dumpLog() {
    if (const int code = selectUnit())
        return code;
    ServiceCommands commands(session());
    // The copy goes through a temporary file: standard output gets the log only once it was
    // copied whole, and a file named with -o is written whole, or stays as it was when it cannot be.
    QTemporaryFile temporary;
    if (!temporary.open())
        return fail(Exit::Failed, ServiceTexts::createFailed());
    temporary.close();
    const QString path = temporary.fileName();
    prompts_.saveAnswer = path;
    commands.ReadDebugLog(o_.full);

    QString told = prompts_.lastText;
    int code = Exit::Failed;
    if (told == ServiceTexts::connectUnit())
        code = Exit::NoUnit;
    else if (told == ServiceTexts::readDone() || told == ServiceTexts::logEmpty())
        code = Exit::Done;
    QByteArray log;
    if (told == ServiceTexts::readDone()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            log = file.readAll();
        if (!o_.output.isEmpty()) {
            if (const auto failure = SaveWholeFile(o_.output, log)) {
                code = Exit::Failed;
                told = QStringLiteral("Не удалось сохранить файл %1").arg(*failure);
                Console::err(told);
            }
        }
    }
    if (o_.json) {
        QJsonObject object{{"ok", code == Exit::Done},
                           {"exit", code},
                           {"unit", device_.number},
                           {"status", told},
                           {"bytes", log.size()}};
        if (!o_.output.isEmpty())
            object.insert("file", o_.output);
        else
            object.insert("base64", QString::fromLatin1(log.toBase64()));
        Console::outJson(object);
    } else if (o_.output.isEmpty()) {
        Console::outBytes(log);
    }
    return code;
}

int CommandRun::clearLog() {
    // Asked before the unit is touched: a script without --yes must not hang on a question.
    if (!o_.yes && !Console::stdinIsTerminal())
        return fail(Exit::Usage, QStringLiteral("Стирание журнала нужно подтвердить: --yes"));
    if (const int code = selectUnit())
        return code;
    prompts_.assumeYes = o_.yes;
    using Outcome = ServiceCommands::ClearOutcome;
    const Outcome outcome = ServiceCommands(session()).ClearDebugLog();

    const QString &told = prompts_.lastText;
    int code = outcome == Outcome::Cleared  ? Exit::Done
               : outcome == Outcome::NoUnit ? Exit::NoUnit
                                            : Exit::Failed;
    QString status = told;
    if (outcome == Outcome::Declined) {
        status = QStringLiteral("Журнал не стёрт");
        Console::err(status);
    } else if (outcome != Outcome::NoUnit) {
        status_.show(told);
        recordOperation(HistoryOperation::ClearLog, outcome == Outcome::Cleared);
    }
    if (o_.json)
        Console::outJson(QJsonObject{
            {"ok", code == Exit::Done}, {"exit", code}, {"unit", device_.number}, {"status", status}});
    return code;
}

// Ctrl+C stops a unit's identification or write at its next step, as the window's cancel does,
// until the write has sent its first setting: from there on the unit is written to its end and
// proved, and the station stops after it.
class StationSteps final : public OperationSteps {
public:
    explicit StationSteps(StopSignals &stop) : stop_(stop) {}
    void plan(int) override {}
    bool stepDone() override { return committed_ || !stop_.requested(); }
    void committed() override { committed_ = true; }
    void begin() override { committed_ = false; }

private:
    StopSignals &stop_;
    bool committed_ = false;
};

int CommandRun::station(UnitFeed &feed, StopSignals &stop) {
    if (const int code = checkFiles())
        return code;
    if (const int code = loadProfile(o_.positional.value(0)))
        return code;
    if (!o_.manifest.isEmpty())
        if (const int code = loadManifest(o_.manifest))
            return code;
    std::unique_ptr<DeviceDatabase> database;
    if (const int code = openDatabase(database))
        return code;
    // Stations side by side on one shared file take turns on its lock after every unit; an
    // unattended station rather waits its turn than reports a unit unrecorded.
    database->setLockTiming({30000, DatabaseLock::Timing{}.staleMs});

    ProvisioningStation station(driver_);
    if (manifest_)
        station.setManifest(manifest_, o_.unlistedProfile);
    // Each unit keeps what the profile does not name; a unit whose own values and the profile
    // together cannot be written is a failed row, and the station goes on.
    station.setSettingsOverUnit(
        [&](ConfigRecord &record, const ManifestRow *listed) -> std::optional<QString> {
            if (listed)
                Manifest::valuesFor(profile_, *listed).applyTo(record);
            else
                profile_.applyTo(record);
            mask_.setSecrets(SentSecretTexts(record));
            return refusalForWrite(record);
        });
    const auto writeReport = [&]() -> std::optional<QString> {
        if (o_.report.isEmpty())
            return std::nullopt;
        // Each row's text is masked by the station with what its unit was sent.
        return WriteBatchReport(station.batch(), o_.report);
    };
    // The report is there from the start (a header only), so a place it cannot be written to is
    // told before the first unit; after each unit it is written again, whole.
    if (const auto failure = writeReport())
        return fail(Exit::Usage, *failure);

    StationSteps steps(stop);
    Session stationSession{record_, link_, status_, prompts_, &steps};
    // Whether the unit being handled was entered (with its "station" row): its check, or the
    // failure of a unit that never got that far, adds a row of its own.
    bool entered = false;
    const RecordUnitCallback enter = database->recordUnitCallback(HistoryOperation::Station);
    const RecordUnitCallback recordUnit = [&] {
        entered = true;
        return enter();
    };
    // With a list the station ends when every listed unit is done (or at its count, if sooner).
    const auto counted = [&] {
        return (o_.count > 0 && station.batch().rows().size() >= o_.count) ||
               (manifest_ && station.batch().listedLeft().isEmpty());
    };
    station.setStopBefore([&] { return stop.requested() || counted(); });

    QJsonArray units;
    std::optional<QString> reportFailure;
    const auto unitEnded = [&](const BatchRow &row) {
        // The history names the list's row the unit got, beside the result.
        const QString masked = mask_.apply(row.result);
        const QString told =
            row.listRow.isEmpty() ? masked : masked + QStringLiteral("\nСписок партии: ") + row.listRow;
        if (const auto failure = database->recordOperation(
                entered ? HistoryOperation::Verify : HistoryOperation::Station, row.ok, told))
            Console::err(*failure);
        entered = false;
        // One line per unit: number, MAC, firmware and the result; a red second line of the
        // status text goes after a semicolon.
        const QString result = QString(masked).replace(u'\n', QStringLiteral("; "));
        if (o_.json) {
            QJsonObject object{{"unit", row.unitNumber},
                               {"serial", row.serial},
                               {"mac", row.mac},
                               {"firmware", row.firmware},
                               {"ok", row.ok},
                               {"result", result},
                               {"time", row.time.toString(Qt::ISODate)}};
            if (manifest_)
                object.insert("listRow", row.listRow.isEmpty() ? QJsonValue() : QJsonValue(row.listRow));
            units.append(object);
        } else {
            QStringList fields{numberText(row.unitNumber), row.mac,
                               row.firmware.isEmpty() ? QStringLiteral("-") : row.firmware, result};
            if (!row.listRow.isEmpty())
                fields.append(row.listRow);
            Console::out(fields.join(u'\t') + u'\n');
        }
        reportFailure = writeReport();
        if (reportFailure)
            Console::err(*reportFailure);
    };

    constexpr int RetryMs = 1000;
    // Passes in a row that found a unit whose bridge would not open: then the doctor says why.
    constexpr int StuckPasses = 3;
    int stuck = 0;
    qsizetype rows = -1;
    while (!stop.requested() && !counted()) {
        if (station.batch().rows().size() != rows) {
            rows = station.batch().rows().size();
            Console::err(StationTexts::modeOn());
        }
        const bool again = station.RunPass(stationSession, recordUnit, unitEnded);
        if (stop.requested() || counted())
            break;
        stuck = again ? stuck + 1 : 0;
        if (stuck == StuckPasses && !o_.virtualUnit)
            Console::err(Diagnose(ProbeBridges()).sentence);
        feed.wait(again ? RetryMs : feed.idleMs());
    }
    link_.Close();
    if (stop.requested())
        Console::err(QStringLiteral("Станция остановлена"));

    if (const auto failure = writeReport())
        reportFailure = failure;
    const ProvisioningBatch &batch = station.batch();
    // A listed unit that never came leaves the batch short of what the list asked for.
    QStringList notCome;
    for (const ListedUnit &unit : batch.notConnected())
        notCome.append(numberText(unit.unitNumber));
    if (!notCome.isEmpty())
        Console::err(
            QStringLiteral("Не подключены устройства из списка: %1").arg(notCome.join(QStringLiteral(", "))));
    const int code =
        batch.failedCount() > 0 || reportFailure || !notCome.isEmpty() ? Exit::Failed : Exit::Done;
    if (o_.json) {
        QJsonObject object{{"ok", code == Exit::Done},
                           {"exit", code},
                           {"done", batch.doneCount()},
                           {"failed", batch.failedCount()},
                           {"summary", batch.summary()},
                           {"units", units},
                           {"database", MaskedUri(database->DatabasePath())}};
        object.insert("report", o_.report.isEmpty() ? QJsonValue() : QJsonValue(o_.report));
        if (manifest_)
            object.insert("notConnected", QJsonArray::fromStringList(notCome));
        if (reportFailure)
            object.insert("reportError", *reportFailure);
        Console::outJson(object);
    } else if (stop.outputGone()) {
        Console::err(batch.summary());
    } else {
        Console::out(batch.summary() + u'\n');
    }
    return code;
}

} // namespace

int RunCommand(const Options &options, D2xx &driver, Clock &clock, UnitFeed *feed, StopSignals *stop) {
    CommandRun run(options, driver, clock);
    if (options.command == QLatin1String("station") && feed && stop)
        return run.station(*feed, *stop);
    if (options.command == QLatin1String("list"))
        return run.list();
    if (options.command == QLatin1String("read"))
        return run.read();
    if (options.command == QLatin1String("write"))
        return run.write();
    if (options.command == QLatin1String("diff"))
        return run.diff();
    if (options.command == QLatin1String("dump-log"))
        return run.dumpLog();
    if (options.command == QLatin1String("clear-log"))
        return run.clearLog();
    return Exit::Usage;
}

namespace {

// The finding as a script tests it in --json.
QString findingName(Finding finding) {
    switch (finding) {
    case Finding::NoBridge:
        return QStringLiteral("no-bridge");
    case Finding::NotAccessible:
        return QStringLiteral("not-accessible");
    case Finding::Busy:
        return QStringLiteral("busy");
    case Finding::DriverNotDetachable:
        return QStringLiteral("driver-not-detachable");
    case Finding::UsbError:
        return QStringLiteral("usb-error");
    case Finding::Opens:
        break;
    }
    return QStringLiteral("opens");
}

} // namespace

int RunDoctor(const Options &options) {
    const Diagnosis diagnosis = Diagnose(ProbeBridges());
    // Only a bridge that opens now is a success: every other finding is what a failed open of the
    // other commands would meet (exit 3).
    const int code = diagnosis.finding == Finding::Opens ? Exit::Done : Exit::NoUnit;
    Console::err(diagnosis.sentence);
    if (options.json) {
        Console::outJson(QJsonObject{{"ok", code == Exit::Done},
                                     {"exit", code},
                                     {"finding", findingName(diagnosis.finding)},
                                     {"sentence", diagnosis.sentence},
                                     {"details", diagnosis.details}});
    } else {
        // Standard error already has the sentence; the details go on from where it ends.
        QString details = diagnosis.details;
        if (details.startsWith(diagnosis.sentence + QStringLiteral("\n\n")))
            details.remove(0, diagnosis.sentence.size() + 2);
        Console::out(details + u'\n');
    }
    return code;
}
