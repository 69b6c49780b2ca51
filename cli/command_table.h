#pragma once

#include "cli/options.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Bench;

// Records a parse failure; the first one recorded is the one told.
using ParseFailure = std::function<void(const QString &text)>;

// One subcommand of lumivane-cli: everything the parser, the help and main know of it. The rows
// are in cli/command_table.cpp, in the order the general help lists them.
struct Command {
    // What the command's positional arguments are.
    enum class Arguments {
        None,
        One,     // at most one; the command's own check says when it is missing
        Profile, // exactly one: a profile file, or "-" for standard input
    };
    // What the command works on, which decides what main opens for it before it runs.
    enum class Works {
        Alone,  // no unit: the registry, the help, the USB bus as the doctor looks at it
        OnUnit, // the units on USB or the virtual one: one picked by --unit or --serial, or the list
        OnLine, // unit after unit until Ctrl+C or its count: the station
    };

    QString name;
    // The options only this command takes (with any other command that lists them too); every
    // option that no row lists is one of the common ones.
    QStringList options;
    Arguments arguments = Arguments::None;
    // Its lines in the general help (the Russian source; translated where it is shown).
    const char *summary = nullptr;
    // Its own help, without the common options (they are appended when it takes them).
    const char *help = nullptr;
    Works works = Works::Alone;
    int (*alone)(const Options &options) = nullptr;                 // Works::Alone
    int (*onUnits)(const Options &options, Bench &bench) = nullptr; // Works::OnUnit, Works::OnLine
    // What the command requires of its line beyond its options and arguments (a database, a
    // file), checked after the options are known.
    void (*check)(const Options &options, const QStringList &used, const ParseFailure &fail) = nullptr;
    // False for a command that picks no unit: of the common options it then takes --json alone.
    bool commonOptions = true;
};

// The command of this name, or nothing.
const Command *FindCommand(const QString &name);
// Whether some command lists the option as its own.
bool IsOwnOption(const QString &option);

// The help command, and --help after any command.
int RunHelp(const Options &options);

QString GeneralHelp();
// Nothing when there is no such command.
std::optional<QString> CommandHelp(const QString &command);
