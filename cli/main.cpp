// lumivane-cli: the program's operations from a terminal or a script.
#include "app/core_dumps.h"
#include "cli/command_table.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/station_feed.h"
#include "cli/unit_bench.h"
#include "io/path_names.h"
#include "settings/language.h"
#include "settings/program_settings.h"
#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <optional>

// Settles the language first, then parses, answers what needs no device, and opens a bench only
// for commands that work with units. The exit code of the command becomes that of the process.
int main(int argc, char **argv) {
    SuppressCoreDumps();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // --lang, else LUMIVANE_LANG, else the language the window's settings file names.
    const QString window = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumivane"));
    // Has to come before ParseArguments, which translates its error texts while it parses.
    const InstalledLanguage language = InstallLanguage(
        app, ChooseLanguage(LanguageArgument(arguments), qEnvironmentVariable("LUMIVANE_LANG"),
                            SettingsFileLanguage(IniFileName(window, UserConfigFolder()))));
    if (!language.missing.isEmpty())
        Console::err(QStringLiteral("lumivane-cli: %1 not found in %2; the texts stay Russian.")
                         .arg(language.missing, TranslationFolders().join(QStringLiteral(", "))));
    const Parsed parsed = ParseArguments(arguments);
    const Options &options = parsed.options;

    // Looked at before the error, so "--version --bogus" still prints the version and ends with
    // Done. Help comes after the error, so "--help --bogus" ends with Usage.
    if (options.version) {
        Console::out(QStringLiteral("lumivane-cli %1.%2.%3\n")
                         .arg(lumivane::VersionMajor)
                         .arg(lumivane::VersionMinor)
                         .arg(lumivane::VersionRelease));
        return Exit::Done;
    }
    if (!parsed.error.isEmpty()) {
        Console::err(parsed.error);
        Console::err(QCoreApplication::translate("CliMain", "Справка: lumivane-cli help"));
        return Exit::Usage;
    }
    // A bare call is a usage error: the help goes to standard error, leaving standard output empty
    // for a script.
    if (options.command.isEmpty() && !options.help) {
        Console::err(GeneralHelp());
        return Exit::Usage;
    }
    // The parser has refused any command that is not in the table.
    const Command *command = FindCommand(options.command);
    // With --help the parser returns before it checks the command, so command can be null here;
    // RunHelp takes that case too, and below this line the pointer is valid.
    if (options.help || !command)
        return RunHelp(options);
    if (command->works == Command::Works::Alone)
        return command->alone(options);

    // Before any thread of the driver starts: they must all keep Ctrl+C blocked for the station.
    std::optional<StopSignals> stop;
    if (command->works == Command::Works::OnLine)
        stop.emplace();
    // The bench is given a pointer into stop, so stop must outlive it: declared earlier, it is
    // destroyed later. Commands that are not OnLine pass a null pointer.
    const std::unique_ptr<Bench> bench = options.virtualUnit
                                             ? OpenVirtualBench(options, stop ? &*stop : nullptr)
                                             : OpenUsbBench(stop ? &*stop : nullptr);
    if (!bench) {
        Console::err(QCoreApplication::translate(
            "CliMain", "Эта сборка lumivane-cli - без встроенного виртуального устройства: "
                       "--virtual недоступен"));
        return Exit::Usage;
    }
    return command->onUnits(options, *bench);
}
