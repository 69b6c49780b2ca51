/*
 * Turns the command line into an Options value plus the first error found. One pass over the
 * arguments fills the fields and notes which options were given; a second stage holds those
 * options and the positional arguments against the command's entry in the command table. Parsing
 * goes on after an error, so the options are fit for use only while the error text is empty,
 * except that help and version skip the second stage. The language is looked up separately, ahead
 * of all this.
 */
#include "cli/options.h"

#include "cli/command_table.h"

#include "settings/language.h"

#include <QCoreApplication>
#include <QDate>

namespace {

// A whole number of at least 1, or nothing.
std::optional<int> positiveNumber(const QString &text) {
    // toInt clears ok for text that is no number and for one too large for an int, so "abc", "0"
    // and "99999999999" all give nothing.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

} // namespace

Parsed ParseArguments(const QStringList &arguments) {
    Parsed parsed;
    Options &o = parsed.options;
    // Keeps the first error and drops later ones: a bad value often sets off further complaints,
    // and the first is nearest to the cause.
    const auto fail = [&](const QString &text) {
        if (parsed.error.isEmpty())
            parsed.error = text;
    };
    // Can't be checked on the spot, because the command may stand after its options, as in "--yes
    // clear-log".
    QStringList used; // options given, checked against the command at the end

    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        // Takes the next argument and moves i past it, so the loop doesn't see the value again as
        // an option or a positional. Call it at most once per option. Only a leading "--" is
        // refused: "-o -" takes "-" as its value.
        const auto value = [&]() -> QString {
            // "--report --virtual" is a forgotten value, not a file named "--virtual" (such a file
            // can still be named as ./--virtual).
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--"))) {
                fail(QCoreApplication::translate("CliOptions", "Параметру %1 нужно значение").arg(arg));
                return {};
            }
            return arguments[++i];
        };
        // A lone "-" counts as an argument, not an option, since it stands for standard input. The
        // first such word is the command and the rest are positional: "write a.ini" gives command
        // "write" and positional "a.ini".
        if (arg == "-" || !arg.startsWith('-')) {
            if (o.command.isEmpty())
                o.command = arg;
            else
                o.positional.append(arg);
            continue;
        }
        used.append(arg);
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--unit") {
            // A bad number is still stored below, which does no harm because the error text is set
            // and main stops on it.
            const QString text = value();
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok || n < 1 || n > 99999)
                fail(QCoreApplication::translate("CliOptions",
                                                 "Номер устройства должен быть от 1 до 99999: %1")
                         .arg(text));
            o.unit = n;
        } else if (arg == "--serial") {
            o.serial = value();
        } else if (arg == "--virtual") {
            o.virtualUnit = true;
        } else if (arg == "--firmware") {
            o.firmware = value();
            if (!QStringList{"0.99", "1.01", "1.02"}.contains(o.firmware))
                fail(QCoreApplication::translate("CliOptions",
                                                 "Прошивка виртуального устройства: 0.99, 1.01 или 1.02"));
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--show-secrets") {
            o.showSecrets = true;
        } else if (arg == "--lang") {
            o.language = value();
            if (!ParseLanguage(o.language))
                fail(QCoreApplication::translate("CliOptions", "Язык: ru или en: %1").arg(o.language));
        } else if (arg == "-o" || arg == "--output") {
            o.output = value();
        } else if (arg == "--database") {
            o.database = value();
        } else if (arg == "--yes") {
            o.yes = true;
        } else if (arg == "--full") {
            o.full = true;
        } else if (arg == "--no-verify") {
            o.noVerify = true;
        } else if (arg == "--clamp") {
            o.clamp = true;
        } else if (arg == "--report") {
            o.report = value();
        } else if (arg == "--manifest") {
            o.manifest = value();
        } else if (arg == "--unlisted" || arg.startsWith("--unlisted=")) {
            // Both spellings are noted under the bare name, because the checks below compare whole
            // names: "--unlisted=profile" would not match the command's "--unlisted".
            used.last() = QStringLiteral("--unlisted");
            // The joined form carries its value after the "=", so value() must not be called for
            // it: it would swallow the next argument.
            const QString text = arg == "--unlisted" ? value() : arg.mid(arg.indexOf('=') + 1);
            if (text != "profile")
                fail(QCoreApplication::translate("CliOptions",
                                                 "--unlisted: единственное значение - profile: %1")
                         .arg(text));
            o.unlistedProfile = true;
        } else if (arg == "--first-unit") {
            const QString text = value();
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok || n < 1 || n > 99999)
                fail(QCoreApplication::translate("CliOptions",
                                                 "Номер первого устройства должен быть от 1 до 99999: %1")
                         .arg(text));
            o.firstUnit = n;
        } else if (arg == "--since") {
            const QString text = value();
            QDateTime since = QDateTime::fromString(text, Qt::ISODate);
            if (!since.isValid())
                since = QDate::fromString(text, Qt::ISODate).startOfDay(Qt::UTC);
            if (!since.isValid())
                fail(QCoreApplication::translate("CliOptions",
                                                 "Дата должна быть ГГГГ-ММ-ДД или ГГГГ-ММ-ДДTЧЧ:ММ:СС: %1")
                         .arg(text));
            // A time without a zone is UTC, as the history shows it.
            if (since.timeSpec() == Qt::LocalTime)
                since.setTimeSpec(Qt::UTC);
            // With a zone the moment is converted: 2024-05-01T10:00:00+03:00 becomes 07:00 UTC.
            // Without one the clock reading is kept and just relabelled, so 10:00:00 stays 10:00
            // UTC, whatever zone the computer is in.
            o.since = since.toUTC();
        } else if (arg == "--count" || arg == "--fail-unit" || arg == "--unplug-unit" ||
                   arg == "--wrong-echo-unit") {
            const QString text = value();
            // Zero is refused although it is the default of these fields: there it means "not
            // given", which is said by leaving the option out.
            const std::optional<int> n = positiveNumber(text);
            if (!n)
                fail(QCoreApplication::translate("CliOptions",
                                                 "Параметру %1 нужно целое число больше нуля: %2")
                         .arg(arg, text));
            (arg == "--count"         ? o.count
             : arg == "--fail-unit"   ? o.failUnit
             : arg == "--unplug-unit" ? o.unplugUnit
                                      : o.wrongEchoUnit) = n.value_or(0);
        } else {
            fail(QCoreApplication::translate("CliOptions", "Неизвестный параметр %1").arg(arg));
        }
    }

    // Help and version need no complete command line, so "write --help" is not refused for its
    // missing profile.
    if (o.help || o.version)
        return parsed;
    const Command *command = FindCommand(o.command);
    if (!o.command.isEmpty() && !command)
        fail(QCoreApplication::translate("CliOptions", "Неизвестная команда %1").arg(o.command));
    // An option that belongs to particular commands must be in the list of the command given.
    // Without a command there is no list, so any such option is refused.
    for (const QString &option : used) {
        if (IsOwnOption(option) && !(command && command->options.contains(option)))
            fail(QCoreApplication::translate("CliOptions", "Команда %1 не принимает параметр %2")
                     .arg(o.command, option));
    }
    // A command that doesn't share the common options accepts --json, --lang and its own list,
    // nothing else. --help and --version have already returned above.
    if (command && !command->commonOptions) {
        for (const QString &option : used)
            if (option != "--json" && option != "--lang" && !command->options.contains(option))
                fail(QCoreApplication::translate("CliOptions", "Команда %1 не принимает параметр %2")
                         .arg(o.command, option));
    }
    // The command's own check gets the same fail, so its complaint too counts only when nothing
    // was wrong before.
    if (command && command->check)
        command->check(o, used, fail);
    if (o.unit && o.serial)
        fail(QCoreApplication::translate("CliOptions", "Укажите либо --unit, либо --serial"));
    // Without a command no positional can be there, as the first word would have become the
    // command; None is then the fitting limit.
    const Command::Arguments takes = command ? command->arguments : Command::Arguments::None;
    const qsizetype allowed = takes == Command::Arguments::None ? 0 : 1;
    if (takes == Command::Arguments::Profile && o.positional.isEmpty())
        fail(QCoreApplication::translate("CliOptions",
                                         "Команде %1 нужен профиль (или \"-\" для стандартного ввода)")
                 .arg(o.command));
    // Indexes count from 0, so value(allowed) is the first argument too many: with one allowed and
    // "a b c" given, the message names "b".
    if (o.positional.size() > allowed)
        fail(
            QCoreApplication::translate("CliOptions", "Лишний аргумент %1").arg(o.positional.value(allowed)));
    return parsed;
}

// A later --lang replaces an earlier one, as in the parser: "--lang ru --lang en" gives "en". One
// at the very end has no value and is passed over here; the parser reports it.
QString LanguageArgument(const QStringList &arguments) {
    QString language;
    for (qsizetype i = arguments.indexOf(QStringLiteral("--lang")); i >= 0 && i + 1 < arguments.size();
         i = arguments.indexOf(QStringLiteral("--lang"), i + 1))
        language = arguments[i + 1];
    return language;
}
