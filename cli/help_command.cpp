// lumivane-cli help, and --help after any command: the general help or a command's own.
#include "cli/command_table.h"
#include "cli/console.h"

#include <QCoreApplication>

int RunHelp(const Options &options) {
    const QString topic =
        options.command == QLatin1String("help") ? options.positional.value(0) : options.command;
    if (topic.isEmpty() || topic == QLatin1String("help")) {
        Console::out(topic.isEmpty() ? GeneralHelp() : *CommandHelp(topic));
        return Exit::Done;
    }
    const auto text = CommandHelp(topic);
    if (!text) {
        Console::err(QCoreApplication::translate("CliCommands", "Неизвестная команда %1").arg(topic));
        return Exit::Usage;
    }
    Console::out(*text);
    return Exit::Done;
}
