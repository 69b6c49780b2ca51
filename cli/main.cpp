// lumivane-cli: the program's operations from a terminal or a script.
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/registry_commands.h"
#include "cli/station_feed.h"
#include "device/ftdi_d2xx.h"
#include "app/core_dumps.h"
#include "sim/sample_unit.h"
#include "sim/virtual_d2xx.h"
#include "version.h"

#include <QCoreApplication>
#include <optional>

namespace {

// What the virtual unit's debug log holds, so that dump-log has something to copy.
const QByteArray kVirtualLog = "00:00:01 boot WIFI\r\n"
                               "00:00:02 gps fix 3D\r\n"
                               "00:05:00 server 203.0.113.25:2224 connected\r\n";

int help(const Options &options) {
    const QString topic =
        options.command == QLatin1String("help") ? options.positional.value(0) : options.command;
    if (topic.isEmpty() || topic == QLatin1String("help")) {
        Console::out(topic.isEmpty() ? GeneralHelp() : *CommandHelp(topic));
        return Exit::Done;
    }
    const auto text = CommandHelp(topic);
    if (!text) {
        Console::err(QStringLiteral("Неизвестная команда %1").arg(topic));
        return Exit::Usage;
    }
    Console::out(*text);
    return Exit::Done;
}

} // namespace

int main(int argc, char **argv) {
    SuppressCoreDumps();
    QCoreApplication app(argc, argv);
    const Parsed parsed = ParseArguments(QCoreApplication::arguments().mid(1));
    const Options &options = parsed.options;

    if (options.version) {
        Console::out(QStringLiteral("lumivane-cli %1.%2.%3\n")
                         .arg(lumivane::VersionMajor)
                         .arg(lumivane::VersionMinor)
                         .arg(lumivane::VersionRelease));
        return Exit::Done;
    }
    if (!parsed.error.isEmpty()) {
        Console::err(parsed.error);
        Console::err(QStringLiteral("Справка: lumivane-cli help"));
        return Exit::Usage;
    }
    if (options.command.isEmpty() && !options.help) {
        Console::err(GeneralHelp());
        return Exit::Usage;
    }
    if (options.help || options.command == QLatin1String("help"))
        return help(options);

    if (options.command == QLatin1String("doctor"))
        return RunDoctor(options);
    // The registry's own commands touch no unit.
    if (options.command == QLatin1String("history"))
        return RunHistory(options);
    if (options.command == QLatin1String("export-db"))
        return RunExportDb(options);
    if (options.command == QLatin1String("import-db"))
        return RunImportDb(options);

    // Before any thread of the driver starts: they must all keep Ctrl+C blocked for the station.
    std::optional<StopSignals> stop;
    if (options.command == QLatin1String("station"))
        stop.emplace();

    if (options.virtualUnit && stop) {
        // The line starts one number below the units of the other commands: the first unit it
        // plugs is 90042, or --first-unit.
        VirtualClock clock;
        VirtualD2xx driver(clock);
        driver.addDevice("Quorvatex", QByteArray::number(options.firstUnit ? options.firstUnit - 1 : 90041));
        driver.setPlugged(0, false);
        VirtualLine line(driver, clock, *stop, options.count == 0, options.firmware.toLatin1(),
                         {options.failUnit, options.unplugUnit, options.wrongEchoUnit});
        return RunCommand(options, driver, clock, &line, &*stop);
    }
    if (options.virtualUnit) {
        // Virtual time: the unit's time-outs cost nothing, so a trial run is instant.
        VirtualClock clock;
        VirtualD2xx driver(clock);
        VirtualUnit &unit = driver.addDevice("Quorvatex", "90042");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = options.firmware.toLatin1();
        unit.debugLog = kVirtualLog;
        return RunCommand(options, driver, clock);
    }
    RealClock clock;
    FtdiD2xx driver(clock);
    if (stop) {
        UsbFeed feed(*stop);
        return RunCommand(options, driver, clock, &feed, &*stop);
    }
    return RunCommand(options, driver, clock);
}
