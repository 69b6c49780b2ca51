// The table of lumivane-cli's commands. A new command is a row here and a file of its own.
#include "cli/command_table.h"

#include "cli/registry_commands.h"

#include <QCoreApplication>
#include <vector>

// What the rows run; each is defined in its command's own file.
int RunList(const Options &options, Bench &bench);
// A function that takes a Bench belongs to a row marked OnUnit or OnLine and stands after that
// row's nullptr; one that takes the options alone stands one place earlier, in a row marked Alone.
// The parameters must match the definition exactly: a difference still compiles here, as another
// overload, and shows up only when the program is linked.
int RunRead(const Options &options, Bench &bench);
int RunWrite(const Options &options, Bench &bench);
int RunDiff(const Options &options, Bench &bench);
int RunDumpLog(const Options &options, Bench &bench);
int RunClearLog(const Options &options, Bench &bench);
int RunStation(const Options &options, Bench &bench);
// The extra check of the station row. It has the same parameters as checkExportDb and
// checkImportDb below, so one field of the row can hold all three, and it reports through the
// callback because it returns nothing.
void CheckStation(const Options &options, const QStringList &used, const ParseFailure &fail);
// Takes no Bench, so its row puts a nullptr after it for the function with one and another for the
// check; without both, the closing false would not land on commonOptions.
int RunDoctor(const Options &options);

namespace {

using Arguments = Command::Arguments;
using Works = Command::Works;

// The registry's commands name their database; export-db its file, import-db the file it loads.
void needDatabase(const Options &o, const ParseFailure &fail) {
    // Only an empty value counts as missing; whether it names a file or a server is not looked at.
    // The command's name replaces %1, so one translated sentence serves both callers. The history
    // command also accepts --database but has no such check, as it can do without one: its help
    // promises the database open in the window instead.
    if (o.database.isEmpty())
        fail(QCoreApplication::translate("CliCommands", "Команде %1 нужна база устройств: --database БАЗА")
                 .arg(o.command));
}

// The unnamed list is not needed here; it is kept so that the function fits the same field as
// CheckStation.
void checkExportDb(const Options &o, const QStringList &, const ParseFailure &fail) {
    // The database comes first, so when both options are absent it is the one reported first.
    // Nothing returns after a failure: if the callback comes back, the file is checked as well and
    // a second message follows. Whether the user sees one message or two is therefore up to the
    // callback.
    needDatabase(o, fail);
    // Unlike read and dump-log, whose help sends the result to standard output without -o, an
    // export has no fallback: it makes two files, the .qvx and its -srv.qvx, and needs a name for
    // them.
    if (o.output.isEmpty())
        fail(QCoreApplication::translate("CliCommands", "Команде export-db нужен файл: -o ФАЙЛ.qvx"));
}

// Same order as for the export: the database first, then the file to load, which is a positional
// argument here and not the value of an option.
void checkImportDb(const Options &o, const QStringList &, const ParseFailure &fail) {
    needDatabase(o, fail);
    // Arguments::One in the row does not by itself say that the argument is required, since help
    // has it too and its argument is optional. Its presence is therefore tested here.
    if (o.positional.isEmpty())
        fail(QCoreApplication::translate("CliCommands", "Команде import-db нужен файл .qvx"));
}

// The table is built on the first call and kept until the program ends, so the pointers
// FindCommand hands out stay valid. Its texts are stored untranslated: QT_TRANSLATE_NOOP only
// marks them for the translation files, and the lookup is made each time help is asked for.
// Calling translate() inside the table would freeze the language in force at the first call.
const std::vector<Command> &commands() {
    // Fields go by position: name, accepted options, kind of argument, summary, help, where the
    // command works, function without a Bench, function with one, extra check, and whether the
    // shared options follow its help. Fields at the end may be left off, but a gap in the middle
    // needs its nullptr: export-db has RunExportDb, nullptr, nullptr's neighbour checkExportDb,
    // while station has nullptr, RunStation, CheckStation. An option that a command reads has to
    // be listed in its row as well, or IsOwnOption will not know it.
    static const std::vector<Command> table = {
        {"list",
         {},
         Arguments::None,
         QT_TRANSLATE_NOOP("CliCommands", "  list                 подключённые USB-устройства FTDI\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli list [--json]\n\n"
             "Подключённые USB-устройства FTDI: индекс, описание, серийный номер, распознано ли\n"
             "устройство, его номер и MAC-адрес.\n"),
         Works::OnUnit,
         nullptr,
         RunList},
        {"read",
         {"-o", "--output", "--database"},
         Arguments::None,
         QT_TRANSLATE_NOOP("CliCommands",
                           "  read [-o ФАЙЛ]       считать настройки устройства в файл настроек\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli read [--unit N|--serial S] [-o ФАЙЛ]\n\n"
             "Считывает настройки устройства и пишет их файлом настроек программы (разделы и ключи\n"
             "файла lumivane.ini); без -o - в стандартный вывод. Пароль и ключ в файле хранятся\n"
             "так же, как их хранит окно программы.\n"),
         Works::OnUnit,
         nullptr,
         RunRead},
        {"write",
         {"--database", "--no-verify", "--clamp"},
         Arguments::Profile,
         QT_TRANSLATE_NOOP("CliCommands", "  write ПРОФИЛЬ|-      записать ключи профиля в устройство\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli write [--unit N|--serial S] ПРОФИЛЬ|- [--database БАЗА.qvx]\n"
             "                               [--no-verify] [--clamp]\n\n"
             "Профиль - файл настроек (\"-\" - стандартный ввод) с теми ключами, которые нужно\n"
             "изменить. Считывает устройство, применяет ключи профиля поверх его настроек (всё,\n"
             "чего нет в профиле, остаётся как в устройстве), записывает, считывает обратно и\n"
             "сравнивает с записанным. Неизвестный раздел или ключ, недопустимый символ или\n"
             "число вне диапазона - отказ (код 2) до записи; с --clamp число вне диапазона\n"
             "заменяется границей, и каждая замена печатается. С --database заносит устройство\n"
             "в базу устройств (и её файл -srv.qvx).\n"),
         Works::OnUnit,
         nullptr,
         RunWrite},
        {"diff",
         {"--clamp"},
         Arguments::Profile,
         QT_TRANSLATE_NOOP("CliCommands", "  diff ПРОФИЛЬ|-       чем устройство отличается от профиля\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli diff [--unit N|--serial S] ПРОФИЛЬ|- [--clamp] [--json]\n\n"
             "Считывает устройство и печатает настройки, которые запись профиля изменила бы, по\n"
             "одной в строке: поле (страница окна: подпись), значение в устройстве, значение в\n"
             "профиле, через табуляцию. Пароль и ключ WiFi - только \"изменится\", значения - с\n"
             "--show-secrets. --json: массив объектов key, caption, unit, profile. Код 0, когда\n"
             "различий нет, 1 - когда есть.\n"),
         Works::OnUnit,
         nullptr,
         RunDiff},
        {"dump-log",
         {"-o", "--output", "--full"},
         Arguments::None,
         QT_TRANSLATE_NOOP("CliCommands",
                           "  dump-log [-o ФАЙЛ]   скопировать отладочный журнал устройства\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli dump-log [--unit N|--serial S] [-o ФАЙЛ] [--full]\n\n"
             "Копирует отладочный журнал устройства в файл, без -o - в стандартный вывод. --full\n"
             "копирует все 3999 байт, не спрашивая размер журнала.\n"),
         Works::OnUnit,
         nullptr,
         RunDumpLog},
        {"clear-log",
         {"--database", "--yes"},
         Arguments::None,
         QT_TRANSLATE_NOOP("CliCommands", "  clear-log [--yes]    стереть отладочный журнал устройства\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli clear-log [--unit N|--serial S] [--yes]\n\n"
             "Стирает отладочный журнал устройства. Без --yes спрашивает подтверждение (только в\n"
             "терминале).\n"),
         Works::OnUnit,
         nullptr,
         RunClearLog},
        {"station",
         {"--database", "--first-unit", "--report", "--count", "--manifest", "--unlisted", "--fail-unit",
          "--unplug-unit", "--clamp", "--wrong-echo-unit"},
         Arguments::One,
         QT_TRANSLATE_NOOP("CliCommands",
                           "  station ПРОФИЛЬ --database БАЗА [--report ОТЧЁТ.csv] [--count N]\n"
                           "          [--manifest СПИСОК.csv [--unlisted=profile]]\n"
                           "                       записывать каждое подключённое устройство\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli station ПРОФИЛЬ --database БАЗА [--report ОТЧЁТ.csv]\n"
             "                                 [--count N] [--manifest СПИСОК.csv [--unlisted=profile]]\n"
             "                                 [--virtual [--first-unit N]]\n\n"
             "Станция записи: ждёт подключения устройств и каждое новое, по одному, записывает\n"
             "настройками из файла ПРОФИЛЬ (со своим номером и MAC-адресом), проверяет обратным\n"
             "чтением и заносит в базу устройств (и её файл -srv.qvx). На каждое устройство - одна\n"
             "строка: номер, MAC-адрес, прошивка, результат; в конце - \"Записано: N, ошибок: M,\n"
             "всего: K\".\n"
             "Останавливается после N устройств или по Ctrl+C (текущее устройство, если его\n"
             "запись уже началась, записывается до конца). --report пишет партию в CSV (UTF-8).\n"
             "Код 1, если хоть одно устройство не записано.\n\n"
             "--manifest: список партии, таблица CSV (UTF-8, разделитель \";\" или \",\"): первая строка -\n"
             "заголовок, первый столбец - номер устройства, остальные - ключи РАЗДЕЛ.Ключ (SERVER.Port,\n"
             "NET.IPAddress, NET.WiFiName...) со своими значениями устройства поверх профиля; пустая\n"
             "ячейка - значение профиля. Всё проверяется до первого устройства (ошибка - код 2, с\n"
             "номером строки и столбца). Устройство не из списка не записывается (\"нет в списке\n"
             "партии\", ему ничего не отправляется), с --unlisted=profile - получает один профиль.\n"
             "Без --count станция останавливается, когда записаны все устройства списка; не\n"
             "подключённые к концу - в отчёте \"не подключено\" (код 1).\n\n"
             "БАЗА - файл .qvx или база PostgreSQL (postgresql://...), общая для нескольких станций.\n"
             "Если сервер недоступен, запись устройства сохраняется в очереди и отправляется при\n"
             "следующем соединении; строка устройства говорит об этом, код 1.\n\n"
             "С --virtual подключает виртуальные устройства одно за другим (номера 90042,\n"
             "90043, ...; --first-unit N - начиная с N); для проверки ошибок: --fail-unit K\n"
             "(K-е устройство не отвечает), --unplug-unit K (K-е устройство отключается во\n"
             "время записи), --wrong-echo-unit K (K-е устройство искажает ответ на ключ WiFi;\n"
             "прошивки до 1.02).\n"),
         Works::OnLine,
         nullptr,
         RunStation,
         CheckStation},
        {"history",
         {"--database", "--since"},
         Arguments::None,
         QT_TRANSLATE_NOOP("CliCommands", "  history [--database БАЗА] [--unit N] [--since ДАТА]\n"
                                          "                       история операций с устройствами\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli history [--database БАЗА] [--unit N] [--since ДАТА] [--json]\n\n"
             "История операций с устройствами (чтение, запись, проверка, станция, стирание журнала):\n"
             "время (UTC), номер, серийный номер, прошивка, операция, результат и его текст,\n"
             "пользователь@компьютер, версия программы. ДАТА (UTC): ГГГГ-ММ-ДД или\n"
             "ГГГГ-ММ-ДДTЧЧ:ММ:СС. Без --database - база, открытая в окне программы. Пароль\n"
             "сервера и ключ WiFi в истории хранятся только как хеш с солью.\n"),
         Works::Alone,
         RunHistory},
        {"export-db",
         {"-o", "--output", "--database"},
         Arguments::None,
         QT_TRANSLATE_NOOP("CliCommands",
                           "  export-db --database БАЗА -o ФАЙЛ.qvx\n"
                           "                       выгрузить базу устройств в файл .qvx (и -srv.qvx)\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli export-db --database БАЗА -o ФАЙЛ.qvx\n\n"
             "Пишет все устройства базы в файл .qvx и его файл -srv.qvx, байт в байт так, как их\n"
             "пишет программа.\n"),
         Works::Alone,
         RunExportDb,
         nullptr,
         checkExportDb},
        {"import-db",
         {"--database"},
         Arguments::One,
         QT_TRANSLATE_NOOP("CliCommands", "  import-db ФАЙЛ.qvx --database БАЗА\n"
                                          "                       загрузить файл .qvx в базу на сервере\n"),
         QT_TRANSLATE_NOOP(
             "CliCommands",
             "Использование: lumivane-cli import-db ФАЙЛ.qvx --database postgresql://...\n\n"
             "Загружает устройства файла в базу на сервере и печатает номера тех, чьи записи в\n"
             "базе были другими или которых в ней не было.\n"),
         Works::Alone,
         RunImportDb,
         nullptr,
         checkImportDb},
        // The doctor looks at the real USB bus only: no unit to choose, no virtual unit.
        {"doctor",
         {},
         Arguments::None,
         QT_TRANSLATE_NOOP("CliCommands",
                           "  doctor               почему не открывается USB-переходник, и что сделать\n"),
         QT_TRANSLATE_NOOP("CliCommands",
                           "Использование: lumivane-cli doctor [--json]\n\n"
                           "Проверяет USB-переходники FTDI так, как их открывает программа, и\n"
                           "объясняет, почему переходник не открывается: его нет, нет доступа к\n"
                           "файлу устройства (и команда установки правила udev), его заняла другая\n"
                           "программа, драйвер ядра не отпускает его. Одна фраза - в стандартный\n"
                           "поток ошибок, подробности - в стандартный вывод. Код 0, когда переходник\n"
                           "открывается, иначе 3.\n"),
         Works::Alone,
         RunDoctor,
         nullptr,
         nullptr,
         false},
        {"help",
         {},
         Arguments::One,
         QT_TRANSLATE_NOOP("CliCommands", "  help [КОМАНДА]       эта справка или справка по команде\n"),
         QT_TRANSLATE_NOOP("CliCommands", "Использование: lumivane-cli help [КОМАНДА]\n"),
         Works::Alone,
         RunHelp},
    };
    return table;
}

// Kept apart from the rows because GeneralHelp and CommandHelp both append it. The leading newline
// makes the blank line after whatever text comes before, and the closing one lets GeneralHelp
// continue the list with --version. The context and the text must stay one literal each: the
// lookup goes by the whole string, so a changed letter here needs the translations updated, or the
// Russian text is shown.
const char *const kCommon = QT_TRANSLATE_NOOP(
    "CliCommands", "\n"
                   "Общие параметры:\n"
                   "  --unit N        устройство с номером N (см. list)\n"
                   "  --serial S      устройство с USB-серийным номером S\n"
                   "  --virtual       встроенное виртуальное устройство вместо USB\n"
                   "  --firmware V    прошивка виртуального устройства: 0.99, 1.01 или 1.02\n"
                   "  --json          результат в формате JSON\n"
                   "  --show-secrets  показывать пароль сервера и ключ WiFi\n"
                   "  --lang ru|en    язык текстов (иначе LUMIVANE_LANG, затем файл настроек окна)\n");

} // namespace

// Compares whole names, so neither a shortened name nor other letter case is found. The result
// points into the table: the caller must not delete it. If two rows had the same name, the later
// one could never be reached from here.
const Command *FindCommand(const QString &name) {
    for (const Command &command : commands())
        if (command.name == name)
            return &command;
    // An unknown name, the empty one included, gives null, which callers have to test before use,
    // as CommandHelp does.
    return nullptr;
}

// Tells whether at least one command lists the option, not which, so true does not mean that the
// command being run accepts it. The whole string is compared: --yes is found through clear-log,
// but --unlisted=profile is not, because station lists plain --unlisted; a value has to be cut off
// beforehand. Shared options such as --unit and --json stand in no row and give false.
bool IsOwnOption(const QString &option) {
    // Each spelling needs an entry of its own, which is why -o and --output stand side by side in
    // the rows.
    for (const Command &command : commands())
        if (command.options.contains(option))
            return true;
    return false;
}

// Puts the page together from pieces that are translated separately, so a new row appears in it
// without a change here, and a row lacking a translation shows its source text while the rest
// stays translated.
QString GeneralHelp() {
    QString summaries;
    // Summaries are joined with nothing between them, in table order, so each must bring its own
    // indent and closing newline; the longer ones, such as that of station, hold several lines.
    for (const Command &command : commands())
        summaries += QCoreApplication::translate("CliCommands", command.summary);
    // The context has to be the same CliCommands that the table's texts are marked with, or the
    // lookup finds nothing. The --version line is added after kCommon and not written into it, so
    // it appears on the general page but not in the help of a single command.
    return QCoreApplication::translate("CliCommands", "Использование: lumivane-cli КОМАНДА [ПАРАМЕТРЫ]\n"
                                                      "\n"
                                                      "Команды:\n") +
           summaries +
           QCoreApplication::translate(
               "CliCommands",
               "\n"
               "БАЗА - файл .qvx или база PostgreSQL: postgresql://пользователь@сервер:порт/база\n"
               "(пароль - из ~/.pgpass, файла служб или PGPASSWORD; программа его не хранит).\n") +
           QCoreApplication::translate("CliCommands", kCommon) +
           QCoreApplication::translate(
               "CliCommands", "  --version       версия программы\n"
                              "\n"
                              "Коды завершения: 0 выполнено, 1 устройство отказало или ошибка, 2 неверные\n"
                              "параметры или файл настроек, 3 нет устройства, порт не открылся или база\n"
                              "устройств на сервере недоступна.\n");
}

// An empty optional means there is no such command, which lets the caller tell a mistyped name
// from a command with a short help text.
std::optional<QString> CommandHelp(const QString &name) {
    const Command *command = FindCommand(name);
    if (!command)
        return std::nullopt;
    const QString help = QCoreApplication::translate("CliCommands", command->help);
    // The doctor row sets commonOptions to false, so its page ends with its own text and names
    // --json in its usage line; adding kCommon would offer it --unit and --virtual, which it has
    // no use for.
    return command->commonOptions ? help + QCoreApplication::translate("CliCommands", kCommon) : help;
}
