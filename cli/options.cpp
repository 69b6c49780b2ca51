/*
 * Turns the words of the command line into an Options value and holds the help texts.
 * ParseArguments walks the arguments once, storing values as it meets them, and then checks the
 * whole set against the command, because an option may stand before the command it belongs to.
 * Nothing is printed here: a problem is handed back as the first error text in Parsed, and the
 * caller picks the stream and the exit code. Command names recur in the command list, the option
 * table, the help branches and the final checks, so a new command must be added wherever it
 * applies.
 */
#include "cli/options.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {

// A name missing here is refused by ParseArguments even if CommandHelp describes it. Each name
// listed has its own branch in CommandHelp, which keeps "help COMMAND" working for all of them.
const QStringList kCommands = {"help",      "list",   "read",    "write",   "diff",      "dump-log",
                               "clear-log", "doctor", "station", "history", "export-db", "import-db"};

// Options that only some commands take; the rest are taken by every command.
const QHash<QString, QSet<QString>> kOwnOptions = {
    {"-o", {"read", "dump-log", "export-db"}},
    {"--output", {"read", "dump-log", "export-db"}},
    {"--database", {"write", "station", "read", "clear-log", "history", "export-db", "import-db"}},
    {"--first-unit", {"station"}},
    {"--since", {"history"}},
    {"--no-verify", {"write"}},
    {"--yes", {"clear-log"}},
    {"--full", {"dump-log"}},
    {"--report", {"station"}},
    {"--count", {"station"}},
    {"--fail-unit", {"station"}},
    {"--unplug-unit", {"station"}},
    {"--clamp", {"write", "station", "diff"}},
    {"--wrong-echo-unit", {"station"}},
};

// A whole number of at least 1, or nothing.
std::optional<int> positiveNumber(const QString &text) {
    // toInt clears ok for an empty text, for trailing characters and for a number too large for
    // int, so "", "2x" and "99999999999" are refused here, and "0" and "-3" by the lower limit.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

// Shared by GeneralHelp and CommandHelp, so a new common option is described once. It begins with
// an empty line, which separates it from the text it is appended to.
const char *const kCommon = "\n"
                            "Общие параметры:\n"
                            "  --unit N        устройство с номером N (см. list)\n"
                            "  --serial S      устройство с USB-серийным номером S\n"
                            "  --virtual       встроенное виртуальное устройство вместо USB\n"
                            "  --firmware V    прошивка виртуального устройства: 0.99, 1.01 или 1.02\n"
                            "  --json          результат в формате JSON\n"
                            "  --show-secrets  показывать пароль сервера и ключ WiFi\n";

} // namespace

// The common options are spliced in between the command list and the --version line, so that line
// has to keep the same column layout as kCommon to read as part of the list.
QString GeneralHelp() {
    return QStringLiteral("Использование: lumivane-cli КОМАНДА [ПАРАМЕТРЫ]\n"
                          "\n"
                          "Команды:\n"
                          "  list                 подключённые USB-устройства FTDI\n"
                          "  read [-o ФАЙЛ]       считать настройки устройства в файл настроек\n"
                          "  write ПРОФИЛЬ|-      записать ключи профиля в устройство\n"
                          "  diff ПРОФИЛЬ|-       чем устройство отличается от профиля\n"
                          "  dump-log [-o ФАЙЛ]   скопировать отладочный журнал устройства\n"
                          "  clear-log [--yes]    стереть отладочный журнал устройства\n"
                          "  station ПРОФИЛЬ --database БАЗА [--report ОТЧЁТ.csv] [--count N]\n"
                          "                       записывать каждое подключённое устройство\n"
                          "  history [--database БАЗА] [--unit N] [--since ДАТА]\n"
                          "                       история операций с устройствами\n"
                          "  export-db --database БАЗА -o ФАЙЛ.qvx\n"
                          "                       выгрузить базу устройств в файл .qvx (и -srv.qvx)\n"
                          "  import-db ФАЙЛ.qvx --database БАЗА\n"
                          "                       загрузить файл .qvx в базу на сервере\n"
                          "  doctor               почему не открывается USB-переходник, и что сделать\n"
                          "  help [КОМАНДА]       эта справка или справка по команде\n"
                          "\n"
                          "БАЗА - файл .qvx или база PostgreSQL: postgresql://пользователь@сервер:порт/база\n"
                          "(пароль - из ~/.pgpass, файла служб или PGPASSWORD; программа его не хранит).\n") +
           QString::fromUtf8(kCommon) +
           QStringLiteral("  --version       версия программы\n"
                          "\n"
                          "Коды завершения: 0 выполнено, 1 устройство отказало или ошибка, 2 неверные\n"
                          "параметры или файл настроек, 3 нет устройства, порт не открылся или база\n"
                          "устройств на сервере недоступна.\n");
}

// Picks the text by exact command name. The branches fill text and fall through to the end, where
// the common options are added; a branch that must not offer those returns by itself, as doctor
// does. No value means that the command is unknown, which is different from a command with little
// to say.
std::optional<QString> CommandHelp(const QString &command) {
    QString text;
    if (command == "list") {
        text = "Использование: lumivane-cli list [--json]\n\n"
               "Подключённые USB-устройства FTDI: индекс, описание, серийный номер, распознано ли\n"
               "устройство, его номер и MAC-адрес.\n";
    } else if (command == "read") {
        text = "Использование: lumivane-cli read [--unit N|--serial S] [-o ФАЙЛ]\n\n"
               "Считывает настройки устройства и пишет их файлом настроек программы (разделы и ключи\n"
               "файла lumivane.ini); без -o - в стандартный вывод. Пароль и ключ в файле хранятся\n"
               "так же, как их хранит окно программы.\n";
    } else if (command == "write") {
        text = "Использование: lumivane-cli write [--unit N|--serial S] ПРОФИЛЬ|- [--database БАЗА.qvx]\n"
               "                               [--no-verify] [--clamp]\n\n"
               "Профиль - файл настроек (\"-\" - стандартный ввод) с теми ключами, которые нужно\n"
               "изменить. Считывает устройство, применяет ключи профиля поверх его настроек (всё,\n"
               "чего нет в профиле, остаётся как в устройстве), записывает, считывает обратно и\n"
               "сравнивает с записанным. Неизвестный раздел или ключ, недопустимый символ или\n"
               "число вне диапазона - отказ (код 2) до записи; с --clamp число вне диапазона\n"
               "заменяется границей, и каждая замена печатается. С --database заносит устройство\n"
               "в базу устройств (и её файл -srv.qvx).\n";
    } else if (command == "diff") {
        text = "Использование: lumivane-cli diff [--unit N|--serial S] ПРОФИЛЬ|- [--clamp] [--json]\n\n"
               "Считывает устройство и печатает настройки, которые запись профиля изменила бы, по\n"
               "одной в строке: поле (страница окна: подпись), значение в устройстве, значение в\n"
               "профиле, через табуляцию. Пароль и ключ WiFi - только \"изменится\", значения - с\n"
               "--show-secrets. --json: массив объектов key, caption, unit, profile. Код 0, когда\n"
               "различий нет, 1 - когда есть.\n";
    } else if (command == "dump-log") {
        text = "Использование: lumivane-cli dump-log [--unit N|--serial S] [-o ФАЙЛ] [--full]\n\n"
               "Копирует отладочный журнал устройства в файл, без -o - в стандартный вывод. --full\n"
               "копирует все 3999 байт, не спрашивая размер журнала.\n";
    } else if (command == "clear-log") {
        text = "Использование: lumivane-cli clear-log [--unit N|--serial S] [--yes]\n\n"
               "Стирает отладочный журнал устройства. Без --yes спрашивает подтверждение (только в\n"
               "терминале).\n";
    } else if (command == "station") {
        // The first virtual number named here, 90042, comes from main.cpp, which starts the line
        // at 90041 when --first-unit is absent. A change there has to be repeated in this text.
        text = "Использование: lumivane-cli station ПРОФИЛЬ --database БАЗА [--report ОТЧЁТ.csv]\n"
               "                                 [--count N] [--virtual [--first-unit N]]\n\n"
               "Станция записи: ждёт подключения устройств и каждое новое, по одному, записывает\n"
               "настройками из файла ПРОФИЛЬ (со своим номером и MAC-адресом), проверяет обратным\n"
               "чтением и заносит в базу устройств (и её файл -srv.qvx). На каждое устройство - одна\n"
               "строка: номер, MAC-адрес, прошивка, результат; в конце - \"Записано: N, ошибок: M,\n"
               "всего: K\".\n"
               "Останавливается после N устройств или по Ctrl+C (текущее устройство, если его\n"
               "запись уже началась, записывается до конца). --report пишет партию в CSV (UTF-8).\n"
               "Код 1, если хоть одно устройство не записано.\n\n"
               "БАЗА - файл .qvx или база PostgreSQL (postgresql://...), общая для нескольких станций.\n"
               "Если сервер недоступен, запись устройства сохраняется в очереди и отправляется при\n"
               "следующем соединении; строка устройства говорит об этом, код 1.\n\n"
               "С --virtual подключает виртуальные устройства одно за другим (номера 90042,\n"
               "90043, ...; --first-unit N - начиная с N); для проверки ошибок: --fail-unit K\n"
               "(K-е устройство не отвечает), --unplug-unit K (K-е устройство отключается во\n"
               "время записи), --wrong-echo-unit K (K-е устройство искажает ответ на ключ WiFi;\n"
               "прошивки до 1.02).\n";
    } else if (command == "doctor") {
        // The doctor looks at the real USB bus only: no unit to choose, no virtual unit.
        return QStringLiteral("Использование: lumivane-cli doctor [--json]\n\n"
                              "Проверяет USB-переходники FTDI так, как их открывает программа, и\n"
                              "объясняет, почему переходник не открывается: его нет, нет доступа к\n"
                              "файлу устройства (и команда установки правила udev), его заняла другая\n"
                              "программа, драйвер ядра не отпускает его. Одна фраза - в стандартный\n"
                              "поток ошибок, подробности - в стандартный вывод. Код 0, когда переходник\n"
                              "открывается, иначе 3.\n");
    } else if (command == "history") {
        // The dates are described as UTC because the --since branch of ParseArguments reads a time
        // without a zone that way.
        text = "Использование: lumivane-cli history [--database БАЗА] [--unit N] [--since ДАТА] [--json]\n\n"
               "История операций с устройствами (чтение, запись, проверка, станция, стирание журнала):\n"
               "время (UTC), номер, серийный номер, прошивка, операция, результат и его текст,\n"
               "пользователь@компьютер, версия программы. ДАТА (UTC): ГГГГ-ММ-ДД или\n"
               "ГГГГ-ММ-ДДTЧЧ:ММ:СС. Без --database - база, открытая в окне программы. Пароль\n"
               "сервера и ключ WiFi в истории хранятся только как хеш с солью.\n";
    } else if (command == "export-db") {
        text = "Использование: lumivane-cli export-db --database БАЗА -o ФАЙЛ.qvx\n\n"
               "Пишет все устройства базы в файл .qvx и его файл -srv.qvx, байт в байт так, как их\n"
               "пишет программа.\n";
    } else if (command == "import-db") {
        text = "Использование: lumivane-cli import-db ФАЙЛ.qvx --database postgresql://...\n\n"
               "Загружает устройства файла в базу на сервере и печатает номера тех, чьи записи в\n"
               "базе были другими или которых в ней не было.\n";
    } else if (command == "help") {
        text = "Использование: lumivane-cli help [КОМАНДА]\n";
    } else {
        // The caller uses this to report an unknown command and end with the usage code instead of
        // printing an empty help page.
        return std::nullopt;
    }
    return text + QString::fromUtf8(kCommon);
}

// Always returns a result, even after an error, and the options may then hold rejected or partly
// read values. The caller must therefore look at parsed.error before acting on a command.
Parsed ParseArguments(const QStringList &arguments) {
    Parsed parsed;
    Options &o = parsed.options;
    const auto fail = [&](const QString &text) {
        // Only the first error is kept. Parsing goes on after it, so a later complaint that merely
        // follows from the first cannot replace it: "--unit" without a value also fails the range
        // check, yet the user reads that a value is needed.
        if (parsed.error.isEmpty())
            parsed.error = text;
    };
    QStringList used; // options given, checked against the command at the end

    // Counted by index because value() moves i forward when an option takes the next argument.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        // Must be called at most once per option, since each successful call consumes an argument.
        // Only a leading "--" counts as a forgotten value; a single dash passes, so "--unit -5"
        // hands over "-5" and is then refused by the range check.
        const auto value = [&]() -> QString {
            // "--report --virtual" is a forgotten value, not a file named "--virtual" (such a file
            // can still be named as ./--virtual).
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--"))) {
                fail(QStringLiteral("Параметру %1 нужно значение").arg(arg));
                // i stays where it is, so the next argument is still parsed as an option of its
                // own.
                return {};
            }
            // The increment comes before the read: it fetches the value and also keeps the loop
            // from meeting it again as a separate word.
            return arguments[++i];
        };
        // A lone "-" stands for standard input, so it counts as a word and not as an option. The
        // first word is the command and later ones are positional: "write - --unit 5" gives the
        // command "write" and one positional "-".
        if (arg == "-" || !arg.startsWith('-')) {
            if (o.command.isEmpty())
                o.command = arg;
            else
                o.positional.append(arg);
            continue;
        }
        // Recorded as typed, which is why kOwnOptions lists both -o and --output. Values never get
        // in here, because value() has already stepped past them.
        used.append(arg);
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--unit") {
            const QString text = value();
            bool ok = false;
            const int n = text.toInt(&ok);
            // Five digits at most, matching the width in which import-db prints unit numbers. The
            // number is stored even when refused; the error set here is what stops the command.
            if (!ok || n < 1 || n > 99999)
                fail(QStringLiteral("Номер устройства должен быть от 1 до 99999: %1").arg(text));
            o.unit = n;
        } else if (arg == "--serial") {
            o.serial = value();
        } else if (arg == "--virtual") {
            o.virtualUnit = true;
        } else if (arg == "--firmware") {
            o.firmware = value();
            // Compared as text, not as a number, so "1.1" or "1.010" is refused although it looks
            // close to an accepted version.
            if (!QStringList{"0.99", "1.01", "1.02"}.contains(o.firmware))
                fail(QStringLiteral("Прошивка виртуального устройства: 0.99, 1.01 или 1.02"));
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--show-secrets") {
            o.showSecrets = true;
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
        } else if (arg == "--first-unit") {
            const QString text = value();
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok || n < 1 || n > 99999)
                fail(QStringLiteral("Номер первого устройства должен быть от 1 до 99999: %1").arg(text));
            o.firstUnit = n;
        } else if (arg == "--since") {
            const QString text = value();
            QDateTime since = QDateTime::fromString(text, Qt::ISODate);
            // A text that does not read as a date with time gets a second try as a bare date. That
            // result is already UTC, so the step below leaves it alone; if this fails too, since
            // stays invalid and the error is set.
            if (!since.isValid())
                since = QDate::fromString(text, Qt::ISODate).startOfDay(Qt::UTC);
            if (!since.isValid())
                fail(QStringLiteral("Дата должна быть ГГГГ-ММ-ДД или ГГГГ-ММ-ДДTЧЧ:ММ:СС: %1").arg(text));
            // A time without a zone is UTC, as the history shows it.
            if (since.timeSpec() == Qt::LocalTime)
                since.setTimeSpec(Qt::UTC);
            // Relabelling keeps the clock reading and converting moves it. "2024-05-01T12:00:00"
            // is relabelled above and stays 12:00 UTC on any machine, while
            // "2024-05-01T12:00:00+03:00" carries an offset and becomes 09:00 UTC here.
            o.since = since.toUTC();
        } else if (arg == "--count" || arg == "--fail-unit" || arg == "--unplug-unit" ||
                   arg == "--wrong-echo-unit") {
            const QString text = value();
            const std::optional<int> n = positiveNumber(text);
            // On failure 0 is stored, the value that means "not given" for these four. The chained
            // conditional below selects the member to assign, and its last arm takes whatever was
            // not named before it: an option added to this branch needs its own arm, or it would
            // overwrite wrongEchoUnit.
            if (!n)
                fail(QStringLiteral("Параметру %1 нужно целое число больше нуля: %2").arg(arg, text));
            (arg == "--count"         ? o.count
             : arg == "--fail-unit"   ? o.failUnit
             : arg == "--unplug-unit" ? o.unplugUnit
                                      : o.wrongEchoUnit) = n.value_or(0);
        } else {
            fail(QStringLiteral("Неизвестный параметр %1").arg(arg));
        }
    }

    // The checks below would get in the way of someone asking for help: "station --help" has no
    // profile and no database, yet should show its text. Errors found in the loop are kept, so an
    // unknown option is still recorded next to --help.
    if (o.help || o.version)
        return parsed;
    // An empty command is let through, because the caller answers it with the general help.
    if (!o.command.isEmpty() && !kCommands.contains(o.command))
        fail(QStringLiteral("Неизвестная команда %1").arg(o.command));
    for (const QString &option : used) {
        const auto own = kOwnOptions.constFind(option);
        // An option without an entry in the table is accepted for any command at this point. "read
        // --yes" is refused because the entry for --yes names only clear-log, while "read --json"
        // passes because --json has none.
        if (own != kOwnOptions.constEnd() && !own->contains(o.command))
            fail(QStringLiteral("Команда %1 не принимает параметр %2").arg(o.command, option));
    }
    // The table check lets the common options through, so doctor needs its own list to turn away
    // --unit, --virtual and the like.
    if (o.command == "doctor") {
        for (const QString &option : used)
            if (option != "--json")
                fail(QStringLiteral("Команда doctor не принимает параметр %1").arg(option));
    }
    if (o.command == "station") {
        // The station takes every unit that comes, one after another.
        for (const QString &option : {QStringLiteral("--unit"), QStringLiteral("--serial")})
            if (used.contains(option))
                fail(QStringLiteral("Команда station не принимает параметр %1").arg(option));
        if (o.positional.isEmpty())
            fail(QStringLiteral("Команде station нужен файл настроек (профиль)"));
        if (o.database.isEmpty())
            fail(QStringLiteral("Команде station нужна база устройств: --database БАЗА.qvx"));
        // These numbers start at 1 when given, so a nonzero value shows that the option was used.
        // They steer simulated units only and would have no effect on real ones.
        if ((o.failUnit || o.unplugUnit || o.wrongEchoUnit || o.firstUnit) && !o.virtualUnit)
            fail(QStringLiteral(
                "--fail-unit, --unplug-unit, --wrong-echo-unit и --first-unit - только с --virtual"));
    }
    if (o.command == "export-db" || o.command == "import-db") {
        if (o.database.isEmpty())
            fail(QStringLiteral("Команде %1 нужна база устройств: --database БАЗА").arg(o.command));
        // Only export-db needs an output name; read and dump-log, which also take -o, write to
        // standard output without it.
        if (o.command == "export-db" && o.output.isEmpty())
            fail(QStringLiteral("Команде export-db нужен файл: -o ФАЙЛ.qvx"));
        if (o.command == "import-db" && o.positional.isEmpty())
            fail(QStringLiteral("Команде import-db нужен файл .qvx"));
    }
    if (o.unit && o.serial)
        fail(QStringLiteral("Укажите либо --unit, либо --serial"));
    // The number of words accepted after the command. A command that gains a positional argument
    // has to be added here, or its argument is reported as surplus.
    const qsizetype allowed = o.command == "write" || o.command == "diff" || o.command == "help" ||
                                      o.command == "station" || o.command == "import-db"
                                  ? 1
                                  : 0;
    if ((o.command == "write" || o.command == "diff") && o.positional.isEmpty())
        fail(QStringLiteral("Команде %1 нужен профиль (или \"-\" для стандартного ввода)").arg(o.command));
    // Indexing with the limit names the first word too many: "write a.ini b.ini" has two words
    // against a limit of 1, so value(1) reports b.ini, and for "list x" value(0) reports x.
    if (o.positional.size() > allowed)
        fail(QStringLiteral("Лишний аргумент %1").arg(o.positional.value(allowed)));
    return parsed;
}
