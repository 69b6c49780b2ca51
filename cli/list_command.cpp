// lumivane-cli list: the FTDI devices attached, and which of them are units.
#include "cli/unit_bench.h"
#include "cli/unit_command.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace {

class ListCommand final : public UnitCommand {
public:
    using UnitCommand::UnitCommand;
    int run();
};

// Builds the JSON array and the tab-separated table in one pass over the devices and prints one of
// them at the end, as --json asks.
int ListCommand::run() {
    const auto devices = listDevices(driver_);
    // No list at all is a failure with exit code NoUnit. An empty list is not: it gets a note on
    // standard error, and the run goes on to print an empty table or an empty "devices" array and
    // ends with Done.
    if (!devices)
        return fail(Exit::NoUnit,
                    QCoreApplication::translate("ListCommand", "Не удалось получить список USB-устройств"));
    if (devices->isEmpty())
        Console::err(QCoreApplication::translate("ListCommand", "Устройства FTDI не найдены"));
    QJsonArray array;
    QString table;
    for (const Device &device : *devices) {
        const QString mac = device.unit() ? macOf(device.number) : QString();
        // The keys are the same for each device; one that is not a unit has null for number and
        // mac, where the table shows "-". The strings go in as the device gave them, since JSON
        // output escapes control characters itself.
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
                             device.unit() ? QCoreApplication::translate("ListCommand", "прибор")
                                           : QStringLiteral("-"),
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

} // namespace

int RunList(const Options &options, Bench &bench) {
    return ListCommand(options, bench).run();
}
