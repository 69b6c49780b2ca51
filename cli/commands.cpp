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
#include "files/credential_vault.h"
#include "files/device_database.h"
#include "files/path_names.h"
#include "files/program_settings.h"
#include "files/whole_file.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "record/operation_steps.h"
#include "station/provisioning_station.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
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

QJsonValue fieldJson(const ConfigRecord &record, const FieldInfo &info) {
    switch (info.kind) {
    case FieldKind::Text:
        return record.text(info.field);
    case FieldKind::Choice:
        return record.choice(info.field);
    case FieldKind::Flag:
        return record.flag(info.field);
    case FieldKind::Time:
        return record.time(info.field).toString(QStringLiteral("HH:mm"));
    }
    return {};
}

bool isCredential(Field field) {
    return field == Field::edPassword || field == Field::WiFiKey;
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
    // The version the write chooses its protocol by, asked from the unit as the read asks it.
    int askFirmware();
    // Reads a settings file ("-": standard input) into the record and checks it as the write
    // will, before anything reaches a unit. Returns 0, or the exit code.
    int loadSettings(const QString &path);
    // Opens --database as the window opens a remembered one; 0, or the exit code.
    int openDatabase(std::unique_ptr<DeviceDatabase> &database);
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
    const ReadOutcome outcome = Button1ClickOutcome(readSession);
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
            section.insert(info.iniKey, hidden ? QJsonValue() : fieldJson(record_, info));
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

int CommandRun::askFirmware() {
    ConfigRecord probe;
    probe.setFlag(Field::UnReadBox, true);
    CommandInfo probeStatus;
    Session probeSession{probe, link_, probeStatus, prompts_};
    const ReadOutcome outcome = Button1ClickOutcome(probeSession);
    if (outcome == ReadOutcome::LinkNotOpened)
        return fail(Exit::NoUnit, probeStatus.text());
    if (outcome == ReadOutcome::Failed)
        return fail(Exit::Failed, probeStatus.text());
    const int version = probe.FirmwareVersion();
    record_.setFirmwareVersion(version / 100, version % 100);
    return Exit::Done;
}

int CommandRun::loadSettings(const QString &path) {
    QByteArray bytes;
    if (path == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return fail(Exit::Usage, QStringLiteral("Не удалось прочитать стандартный ввод"));
        bytes = in.readAll();
    } else {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return fail(Exit::Usage, QStringLiteral("Не удалось открыть файл настроек %1").arg(path));
        bytes = in.readAll();
    }

    CredentialVault vault(UserConfigFolder());
    const SettingsFileContent content = ReadSettingsFile(bytes, record_, vault);
    // Masked by what the write will send, the key's raw bytes included, not only by what was typed.
    mask_.setSecrets(SentSecretTexts(record_));
    if (!content.unreadableSecrets.isEmpty()) {
        const bool password = content.unreadableSecrets.contains(Field::edPassword);
        const QString problem = vault.keyProblem().isEmpty()
                                    ? QStringLiteral("зашифрован для другого пользователя или компьютера")
                                    : vault.keyProblem();
        return fail(
            Exit::Usage,
            QStringLiteral("Пароль сервера и ключ сети не открыты: %1 в файле настроек - %2")
                .arg(password ? QStringLiteral("пароль сервера") : QStringLiteral("ключ WiFi"), problem));
    }

    // The file is checked before anything reaches the unit, so a refusal is told as a bad file.
    {
        ConfigRecord probe;
        probe.copyValuesFrom(record_);
        CommandInfo probeStatus;
        try {
            if (!ValidateForWrite(probe, probeStatus))
                return fail(Exit::Usage, probeStatus.text());
        } catch (const ConversionError &error) {
            return fail(Exit::Usage, error.message());
        }
    }
    return Exit::Done;
}

int CommandRun::openDatabase(std::unique_ptr<DeviceDatabase> &database) {
    database = std::make_unique<DeviceDatabase>(record_, status_, prompts_);
    database->setRememberedDatabase(o_.database);
    database->OpenLastClick();
    // A database that cannot be read is never written over.
    const QString path = database->DatabasePath();
    if (path.isEmpty())
        return fail(Exit::Usage, status_.text(), true);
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
    if (!o_.database.isEmpty()) {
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

int CommandRun::write() {
    if (const int code = checkFiles())
        return code;
    if (const int code = loadSettings(o_.positional.value(0)))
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
    if (const int code = askFirmware())
        return code;

    Session writeSession = session();
    WriteCheck check;
    try {
        check = VerifiedWrite(writeSession, recordUnit, !o_.noVerify);
    } catch (const ConversionError &error) {
        return fail(Exit::Usage, error.message());
    }

    int code = Exit::Done;
    if (check.outcome == WriteCheck::Outcome::NotWritten)
        code = status_.text() == WriteTexts::openFailed() ? Exit::NoUnit : Exit::Failed;
    else if (!check.ok() || databaseFailure)
        code = Exit::Failed;

    if (o_.json) {
        QJsonObject object = unitJson();
        object.insert("ok", code == Exit::Done);
        object.insert("exit", code);
        object.insert("written", check.outcome != WriteCheck::Outcome::NotWritten);
        object.insert("verified", check.outcome == WriteCheck::Outcome::Verified);
        object.insert("differing", QJsonArray::fromStringList(check.differing));
        if (database)
            object.insert("database", database->DatabasePath());
        if (databaseFailure)
            object.insert("databaseError", *databaseFailure);
        Console::outJson(object);
    } else {
        // The status line names three fields at most; the whole list is the result.
        for (const QString &field : check.differing)
            Console::out(field + u'\n');
    }
    return code;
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
    ServiceCommands commands(session());
    commands.ClearDebugLog();

    const QString &told = prompts_.lastText;
    int code = Exit::Failed;
    QString status = told;
    if (prompts_.declined) {
        status = QStringLiteral("Журнал не стёрт");
        Console::err(status);
    } else if (told == ServiceTexts::connectUnit()) {
        code = Exit::NoUnit;
    } else if (told == ServiceTexts::cleared()) {
        code = Exit::Done;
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
    void nextUnit() { committed_ = false; }

private:
    StopSignals &stop_;
    bool committed_ = false;
};

int CommandRun::station(UnitFeed &feed, StopSignals &stop) {
    if (const int code = checkFiles())
        return code;
    if (const int code = loadSettings(o_.positional.value(0)))
        return code;
    std::unique_ptr<DeviceDatabase> database;
    if (const int code = openDatabase(database))
        return code;

    ProvisioningStation station(driver_);
    const auto writeReport = [&]() -> std::optional<QString> {
        if (o_.report.isEmpty())
            return std::nullopt;
        return WriteBatchReport(station.batch(), o_.report);
    };
    // The report is there from the start (a header only), so a place it cannot be written to is
    // told before the first unit; after each unit it is written again, whole.
    if (const auto failure = writeReport())
        return fail(Exit::Usage, *failure);

    StationSteps steps(stop);
    Session stationSession{record_, link_, status_, prompts_, &steps};
    const RecordUnitCallback recordUnit = database->recordUnitCallback();
    const auto counted = [&] { return o_.count > 0 && station.batch().rows().size() >= o_.count; };
    station.setStopBefore([&] { return stop.requested() || counted(); });

    QJsonArray units;
    std::optional<QString> reportFailure;
    const auto unitEnded = [&](const BatchRow &row) {
        steps.nextUnit();
        // One line per unit: number, MAC, firmware and the result; a red second line of the
        // status text goes after a semicolon.
        const QString result = mask_.apply(row.result).replace(u'\n', QStringLiteral("; "));
        if (o_.json)
            units.append(QJsonObject{{"unit", row.unitNumber},
                                     {"serial", row.serial},
                                     {"mac", row.mac},
                                     {"firmware", row.firmware},
                                     {"ok", row.ok},
                                     {"result", result},
                                     {"time", row.time.toString(Qt::ISODate)}});
        else
            Console::out(QStringList{numberText(row.unitNumber), row.mac,
                                     row.firmware.isEmpty() ? QStringLiteral("-") : row.firmware, result}
                             .join(u'\t') +
                         u'\n');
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
    const int code = batch.failedCount() > 0 || reportFailure ? Exit::Failed : Exit::Done;
    if (o_.json) {
        QJsonObject object{{"ok", code == Exit::Done},
                           {"exit", code},
                           {"done", batch.doneCount()},
                           {"failed", batch.failedCount()},
                           {"summary", batch.summary()},
                           {"units", units},
                           {"database", database->DatabasePath()}};
        object.insert("report", o_.report.isEmpty() ? QJsonValue() : QJsonValue(o_.report));
        if (reportFailure)
            object.insert("reportError", *reportFailure);
        Console::outJson(object);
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
