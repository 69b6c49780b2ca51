// The steps the commands on a unit share: the unit picked, read whole, and a failure told.
#include "cli/unit_command.h"
#include "cli/unit_bench.h"
#include "config/read_settings.h"
#include "config/service_commands.h"
#include "device/d2xx.h"
#include "device/detection.h"

#include <QCoreApplication>
#include <QJsonObject>

// Lists the devices the D2XX driver reports, settles on the single unit the options allow and
// reads its settings into the command's record. Selection comes first: it fills device_, puts the
// number and MAC address into record_ and gives link_ its target serial, which the read and the
// JSON description then rely on. A step that goes wrong ends in fail(), which tells the reason and
// hands the exit code back, so callers pass on a nonzero result and carry on at zero.
QString macOf(int number) {
    ConfigRecord record;
    record.ShowDeviceMac(number);
    return ConfigRecord::macText(record.DeviceMac());
}

// Pads with zeros but never cuts: 42 gives "00042", and a six-digit number keeps all its digits.
QString numberText(int number) {
    return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

// Nothing returned means the driver could not count the devices; an empty list means it counted
// none. Callers must keep the two apart.
std::optional<QList<Device>> listDevices(D2xx &driver) {
    FT_DWORD count = 0;
    if (driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return std::nullopt;
    QList<Device> devices;
    for (FT_DWORD i = 0; i < count; ++i) {
        Device device;
        device.index = static_cast<int>(i);
        // A string that cannot be read becomes empty instead of ending the listing, so one bad
        // device does not hide the others.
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

// printer_ is built on status_ and mask_, so both must stay declared before it in the class. The
// options are kept by reference and must outlive the command.
UnitCommand::UnitCommand(const Options &options, Bench &bench)
    : o_(options), driver_(bench.driver()), link_(bench.driver(), bench.clock()), printer_(status_, mask_) {
    mask_.setShowSecrets(o_.showSecrets);
}

// With printed set, only the standard error line is skipped; the JSON object still carries the
// text.
int UnitCommand::fail(int code, const QString &text, bool printed) {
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

int UnitCommand::selectUnit() {
    const auto devices = listDevices(driver_);
    if (!devices)
        return fail(Exit::NoUnit,
                    QCoreApplication::translate("UnitCommand", "Не удалось получить список USB-устройств"));
    QList<Device> units;
    for (const Device &device : *devices) {
        // A serial that is attached but is no recognised unit gets its own message, not the "not
        // found" one below.
        if (o_.serial && device.serial == *o_.serial && !device.unit())
            return fail(Exit::NoUnit,
                        QCoreApplication::translate("UnitCommand", "Устройство %1 не распознано как прибор")
                            .arg(device.serial));
        if (!device.unit())
            continue;
        // Given both --serial and --unit, a device must match both.
        if ((o_.serial && device.serial != *o_.serial) || (o_.unit && device.number != *o_.unit))
            continue;
        units.append(device);
    }
    if (units.isEmpty()) {
        QString text = ServiceTexts::connectUnit();
        if (o_.unit)
            text +=
                QCoreApplication::translate("UnitCommand", " (номер %1 не найден)").arg(numberText(*o_.unit));
        else if (o_.serial)
            text +=
                QCoreApplication::translate("UnitCommand", " (серийный номер %1 не найден)").arg(*o_.serial);
        return fail(Exit::NoUnit, text);
    }
    // Never picks one by itself: with units 7 and 42 attached and no filter, the refusal lists
    // "00007, 00042".
    if (units.size() > 1) {
        QStringList numbers;
        for (const Device &unit : units)
            numbers.append(numberText(unit.number));
        return fail(Exit::Usage,
                    QCoreApplication::translate(
                        "UnitCommand", "Подключено несколько устройств (%1): укажите --unit или --serial")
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

QJsonObject UnitCommand::unitJson() const {
    const int version = record_.FirmwareVersion();
    QJsonObject object{{"unit", device_.number}, {"serial", device_.serial}};
    // The version is held as hundredths: 205 becomes "2.05". Zero or less leaves the key out.
    if (version > 0)
        object.insert("firmware",
                      QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0')));
    object.insert("status", mask_.apply(status_.text()));
    if (!status_.note().isEmpty())
        object.insert("note", mask_.apply(status_.note()));
    return object;
}

int UnitCommand::readUnit() {
    record_.setUtcOffsetMinutes(currentUtcOffsetMinutes());
    Session readSession = session();
    ReadExtent extent = ReadExtent::Whole;
    const ReadOutcome outcome = ReadSettings(readSession, &extent);
    if (outcome == ReadOutcome::LinkNotOpened)
        return fail(Exit::NoUnit, status_.text(), true);
    if (outcome == ReadOutcome::Failed)
        return fail(Exit::Failed, status_.text(), true);
    // A partial read is not reported as Failed, so the extent is checked separately. This text is
    // not in the status line, so fail() prints it.
    if (extent == ReadExtent::Partial)
        return fail(Exit::Failed,
                    QCoreApplication::translate(
                        "UnitCommand",
                        "Настройки устройства считаны не полностью: профиль не с чем объединить, "
                        "ничего не записано"));
    return Exit::Done;
}
