<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>ClearLogCommand</name>
    <message>
        <source>Стирание журнала нужно подтвердить: --yes</source>
        <translation>Clearing the log must be confirmed: --yes</translation>
    </message>
    <message>
        <source>Журнал не стёрт</source>
        <translation>Log not cleared</translation>
    </message>
</context>
<context>
    <name>CliCommands</name>
    <message>
        <source>Команде %1 нужна база устройств: --database БАЗА</source>
        <translation>Command %1 needs a device database: --database DATABASE</translation>
    </message>
    <message>
        <source>Команде export-db нужен файл: -o ФАЙЛ.qvx</source>
        <translation>Command export-db needs a file: -o FILE.qvx</translation>
    </message>
    <message>
        <source>Команде import-db нужен файл .qvx</source>
        <translation>Command import-db needs a .qvx file</translation>
    </message>
    <message>
        <source>  list                 подключённые USB-устройства FTDI
</source>
        <translation>  list                 FTDI USB devices plugged in
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli list [--json]

Подключённые USB-устройства FTDI: индекс, описание, серийный номер, распознано ли
устройство, его номер и MAC-адрес.
</source>
        <translation>Usage: lumivane-cli list [--json]

FTDI USB devices plugged in: index, description, serial number, whether the device
is recognised as a unit, its number and MAC address.
</translation>
    </message>
    <message>
        <source>  read [-o ФАЙЛ]       считать настройки устройства в файл настроек
</source>
        <translation>  read [-o FILE]       read the unit&apos;s settings into a settings file
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli read [--unit N|--serial S] [-o ФАЙЛ]

Считывает настройки устройства и пишет их файлом настроек программы (разделы и ключи
файла lumivane.ini); без -o - в стандартный вывод. Пароль и ключ в файле хранятся
так же, как их хранит окно программы.
</source>
        <translation>Usage: lumivane-cli read [--unit N|--serial S] [-o FILE]

Reads the unit&apos;s settings and writes them as the program&apos;s settings file (the sections
and keys of lumivane.ini); without -o to standard output. The password and the key are
stored in the file the same way the program&apos;s window stores them.
</translation>
    </message>
    <message>
        <source>  write ПРОФИЛЬ|-      записать ключи профиля в устройство
</source>
        <translation>  write PROFILE|-      write the profile&apos;s keys to the unit
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli write [--unit N|--serial S] ПРОФИЛЬ|- [--database БАЗА.qvx]
                               [--no-verify] [--clamp]

Профиль - файл настроек (&quot;-&quot; - стандартный ввод) с теми ключами, которые нужно
изменить. Считывает устройство, применяет ключи профиля поверх его настроек (всё,
чего нет в профиле, остаётся как в устройстве), записывает, считывает обратно и
сравнивает с записанным. Неизвестный раздел или ключ, недопустимый символ или
число вне диапазона - отказ (код 2) до записи; с --clamp число вне диапазона
заменяется границей, и каждая замена печатается. С --database заносит устройство
в базу устройств (и её файл -srv.qvx).
</source>
        <translation>Usage: lumivane-cli write [--unit N|--serial S] PROFILE|- [--database DATABASE.qvx]
                               [--no-verify] [--clamp]

A profile is a settings file (&quot;-&quot; for standard input) holding the keys to change.
Reads the unit, applies the profile&apos;s keys over its settings (whatever the profile
does not hold stays as in the unit), writes, reads back and compares with what was
written. An unknown section or key, a character not allowed or a number out of range
is refused (code 2) before the write; with --clamp a number out of range becomes its
limit, and every such change is printed. With --database the unit is entered in the
device database (and its -srv.qvx file).
</translation>
    </message>
    <message>
        <source>  diff ПРОФИЛЬ|-       чем устройство отличается от профиля
</source>
        <translation>  diff PROFILE|-       how the unit differs from the profile
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli diff [--unit N|--serial S] ПРОФИЛЬ|- [--clamp] [--json]

Считывает устройство и печатает настройки, которые запись профиля изменила бы, по
одной в строке: поле (страница окна: подпись), значение в устройстве, значение в
профиле, через табуляцию. Пароль и ключ WiFi - только &quot;изменится&quot;, значения - с
--show-secrets. --json: массив объектов key, caption, unit, profile. Код 0, когда
различий нет, 1 - когда есть.
</source>
        <translation>Usage: lumivane-cli diff [--unit N|--serial S] PROFILE|- [--clamp] [--json]

Reads the unit and prints the settings a write of the profile would change, one per
line: field (window page: caption), value in the unit, value in the profile, separated
by tabs. The password and the WiFi key show only &quot;(changes)&quot;, their values with
--show-secrets. --json: an array of objects key, caption, unit, profile. Code 0 when
nothing differs, 1 when something does.
</translation>
    </message>
    <message>
        <source>  dump-log [-o ФАЙЛ]   скопировать отладочный журнал устройства
</source>
        <translation>  dump-log [-o FILE]   copy the unit&apos;s debug log
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli dump-log [--unit N|--serial S] [-o ФАЙЛ] [--full]

Копирует отладочный журнал устройства в файл, без -o - в стандартный вывод. --full
копирует все 3999 байт, не спрашивая размер журнала.
</source>
        <translation>Usage: lumivane-cli dump-log [--unit N|--serial S] [-o FILE] [--full]

Copies the unit&apos;s debug log to a file, without -o to standard output. --full copies
all 3999 bytes without asking for the log&apos;s size.
</translation>
    </message>
    <message>
        <source>  clear-log [--yes]    стереть отладочный журнал устройства
</source>
        <translation>  clear-log [--yes]    clear the unit&apos;s debug log
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli clear-log [--unit N|--serial S] [--yes]

Стирает отладочный журнал устройства. Без --yes спрашивает подтверждение (только в
терминале).
</source>
        <translation>Usage: lumivane-cli clear-log [--unit N|--serial S] [--yes]

Clears the unit&apos;s debug log. Without --yes it asks for confirmation (in a terminal
only).
</translation>
    </message>
    <message>
        <source>  station ПРОФИЛЬ --database БАЗА [--report ОТЧЁТ.csv] [--count N]
          [--manifest СПИСОК.csv [--unlisted=profile]]
                       записывать каждое подключённое устройство
</source>
        <translation>  station PROFILE --database DATABASE [--report REPORT.csv] [--count N]
          [--manifest LIST.csv [--unlisted=profile]]
                       write every unit plugged in
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli station ПРОФИЛЬ --database БАЗА [--report ОТЧЁТ.csv]
                                 [--count N] [--manifest СПИСОК.csv [--unlisted=profile]]
                                 [--virtual [--first-unit N]]

Станция записи: ждёт подключения устройств и каждое новое, по одному, записывает
настройками из файла ПРОФИЛЬ (со своим номером и MAC-адресом), проверяет обратным
чтением и заносит в базу устройств (и её файл -srv.qvx). На каждое устройство - одна
строка: номер, MAC-адрес, прошивка, результат; в конце - &quot;Записано: N, ошибок: M,
всего: K&quot;.
Останавливается после N устройств или по Ctrl+C (текущее устройство, если его
запись уже началась, записывается до конца). --report пишет партию в CSV (UTF-8).
Код 1, если хоть одно устройство не записано.

--manifest: список партии, таблица CSV (UTF-8, разделитель &quot;;&quot; или &quot;,&quot;): первая строка -
заголовок, первый столбец - номер устройства, остальные - ключи РАЗДЕЛ.Ключ (SERVER.Port,
NET.IPAddress, NET.WiFiName...) со своими значениями устройства поверх профиля; пустая
ячейка - значение профиля. Всё проверяется до первого устройства (ошибка - код 2, с
номером строки и столбца). Устройство не из списка не записывается (&quot;нет в списке
партии&quot;, ему ничего не отправляется), с --unlisted=profile - получает один профиль.
Без --count станция останавливается, когда записаны все устройства списка; не
подключённые к концу - в отчёте &quot;не подключено&quot; (код 1).

БАЗА - файл .qvx или база PostgreSQL (postgresql://...), общая для нескольких станций.
Если сервер недоступен, запись устройства сохраняется в очереди и отправляется при
следующем соединении; строка устройства говорит об этом, код 1.

С --virtual подключает виртуальные устройства одно за другим (номера 90042,
90043, ...; --first-unit N - начиная с N); для проверки ошибок: --fail-unit K
(K-е устройство не отвечает), --unplug-unit K (K-е устройство отключается во
время записи), --wrong-echo-unit K (K-е устройство искажает ответ на ключ WiFi;
прошивки до 1.02).
</source>
        <translation>Usage: lumivane-cli station PROFILE --database DATABASE [--report REPORT.csv]
                                 [--count N] [--manifest LIST.csv [--unlisted=profile]]
                                 [--virtual [--first-unit N]]

Writing station: waits for units to be plugged in and writes each new one, one at a
time, with the settings of the file PROFILE (with its own number and MAC address),
checks it by reading back and enters it in the device database (and its -srv.qvx
file). One line per unit: number, MAC address, firmware, result; at the end the
summary of units written, errors and the total.
Stops after N units or on Ctrl+C (the current unit, if its write has begun, is
written to the end). --report writes the batch to CSV (UTF-8).
Code 1 if any unit was not written.

--manifest: the batch list, a CSV table (UTF-8, separator &quot;;&quot; or &quot;,&quot;): the first row
is the header, the first column the unit number, the others keys SECTION.Key
(SERVER.Port, NET.IPAddress, NET.WiFiName...) with each unit&apos;s own values over the
profile; an empty cell keeps the profile&apos;s value. Everything is checked before the
first unit (an error is code 2, with its row and column). A unit not on the list is
not written (it is reported as not on the batch list and nothing is sent to it); with
--unlisted=profile it gets the profile alone. Without --count the station stops when
every unit on the list is written; those not plugged in by the end are reported as
not connected (code 1).

DATABASE is a .qvx file or a PostgreSQL database (postgresql://...), shared by
several stations. If the server cannot be reached, the unit&apos;s record is kept in a
queue and sent on the next connection; the unit&apos;s line says so, code 1.

With --virtual, virtual units are plugged in one after another (numbers 90042,
90043, ...; --first-unit N starts at N); to try the failures: --fail-unit K (the
K-th unit does not answer), --unplug-unit K (the K-th unit is unplugged during its
write), --wrong-echo-unit K (the K-th unit garbles its echo of the WiFi key;
firmware before 1.02).
</translation>
    </message>
    <message>
        <source>  history [--database БАЗА] [--unit N] [--since ДАТА]
                       история операций с устройствами
</source>
        <translation>  history [--database DATABASE] [--unit N] [--since DATE]
                       history of operations on units
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli history [--database БАЗА] [--unit N] [--since ДАТА] [--json]

История операций с устройствами (чтение, запись, проверка, станция, стирание журнала):
время (UTC), номер, серийный номер, прошивка, операция, результат и его текст,
пользователь@компьютер, версия программы. ДАТА (UTC): ГГГГ-ММ-ДД или
ГГГГ-ММ-ДДTЧЧ:ММ:СС. Без --database - база, открытая в окне программы. Пароль
сервера и ключ WiFi в истории хранятся только как хеш с солью.
</source>
        <translation>Usage: lumivane-cli history [--database DATABASE] [--unit N] [--since DATE] [--json]

History of operations on units (read, write, check, station, log clearing): time
(UTC), number, serial number, firmware, operation, result and its text, user@computer,
program version. DATE (UTC): YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS. Without --database,
the database open in the program&apos;s window. The server password and the WiFi key are
kept in the history only as a salted hash.
</translation>
    </message>
    <message>
        <source>  export-db --database БАЗА -o ФАЙЛ.qvx
                       выгрузить базу устройств в файл .qvx (и -srv.qvx)
</source>
        <translation>  export-db --database DATABASE -o FILE.qvx
                       export the device database to a .qvx file (and -srv.qvx)
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli export-db --database БАЗА -o ФАЙЛ.qvx

Пишет все устройства базы в файл .qvx и его файл -srv.qvx, байт в байт так, как их
пишет программа.
</source>
        <translation>Usage: lumivane-cli export-db --database DATABASE -o FILE.qvx

Writes every unit of the database to a .qvx file and its -srv.qvx file, byte for
byte as the program writes them.
</translation>
    </message>
    <message>
        <source>  import-db ФАЙЛ.qvx --database БАЗА
                       загрузить файл .qvx в базу на сервере
</source>
        <translation>  import-db FILE.qvx --database DATABASE
                       load a .qvx file into the database on a server
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli import-db ФАЙЛ.qvx --database postgresql://...

Загружает устройства файла в базу на сервере и печатает номера тех, чьи записи в
базе были другими или которых в ней не было.
</source>
        <translation>Usage: lumivane-cli import-db FILE.qvx --database postgresql://...

Loads the file&apos;s units into the database on a server and prints the numbers of those
whose records in the database were different or missing.
</translation>
    </message>
    <message>
        <source>  doctor               почему не открывается USB-переходник, и что сделать
</source>
        <translation>  doctor               why the USB bridge does not open, and what to do
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli doctor [--json]

Проверяет USB-переходники FTDI так, как их открывает программа, и
объясняет, почему переходник не открывается: его нет, нет доступа к
файлу устройства (и команда установки правила udev), его заняла другая
программа, драйвер ядра не отпускает его. Одна фраза - в стандартный
поток ошибок, подробности - в стандартный вывод. Код 0, когда переходник
открывается, иначе 3.
</source>
        <translation>Usage: lumivane-cli doctor [--json]

Checks the FTDI USB bridges the way the program opens them, and
explains why a bridge does not open: there is none, no access to the
device file (and the command that installs the udev rule), another
program holds it, the kernel driver does not let it go. One sentence
goes to standard error, the details to standard output. Code 0 when
the bridge opens, otherwise 3.
</translation>
    </message>
    <message>
        <source>  help [КОМАНДА]       эта справка или справка по команде
</source>
        <translation>  help [COMMAND]       this help or the help of a command
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli help [КОМАНДА]
</source>
        <translation>Usage: lumivane-cli help [COMMAND]
</translation>
    </message>
    <message>
        <source>
Общие параметры:
  --unit N        устройство с номером N (см. list)
  --serial S      устройство с USB-серийным номером S
  --virtual       встроенное виртуальное устройство вместо USB
  --firmware V    прошивка виртуального устройства: 0.99, 1.01 или 1.02
  --json          результат в формате JSON
  --show-secrets  показывать пароль сервера и ключ WiFi
  --lang ru|en    язык текстов (иначе LUMIVANE_LANG, затем файл настроек окна)
</source>
        <translation>
Common options:
  --unit N        the unit with number N (see list)
  --serial S      the unit with USB serial number S
  --virtual       the built-in virtual unit instead of USB
  --firmware V    firmware of the virtual unit: 0.99, 1.01 or 1.02
  --json          result as JSON
  --show-secrets  show the server password and the WiFi key
  --lang ru|en    language of the texts (else LUMIVANE_LANG, then the window&apos;s settings file)
</translation>
    </message>
    <message>
        <source>Использование: lumivane-cli КОМАНДА [ПАРАМЕТРЫ]

Команды:
</source>
        <translation>Usage: lumivane-cli COMMAND [OPTIONS]

Commands:
</translation>
    </message>
    <message>
        <source>
БАЗА - файл .qvx или база PostgreSQL: postgresql://пользователь@сервер:порт/база
(пароль - из ~/.pgpass, файла служб или PGPASSWORD; программа его не хранит).
</source>
        <translation>
DATABASE is a .qvx file or a PostgreSQL database: postgresql://user@server:port/dbname
(password from ~/.pgpass, a service file or PGPASSWORD; the program does not keep it).
</translation>
    </message>
    <message>
        <source>  --version       версия программы

Коды завершения: 0 выполнено, 1 устройство отказало или ошибка, 2 неверные
параметры или файл настроек, 3 нет устройства, порт не открылся или база
устройств на сервере недоступна.
</source>
        <translation>  --version       program version

Exit codes: 0 done, 1 the unit refused or an error, 2 bad options or settings
file, 3 no unit, the port did not open or the device database on the server
cannot be reached.
</translation>
    </message>
    <message>
        <source>Неизвестная команда %1</source>
        <translation>Unknown command %1</translation>
    </message>
</context>
<context>
    <name>CliMain</name>
    <message>
        <source>Справка: lumivane-cli help</source>
        <translation>Help: lumivane-cli help</translation>
    </message>
    <message>
        <source>Эта сборка lumivane-cli - без встроенного виртуального устройства: --virtual недоступен</source>
        <translation>This build of lumivane-cli has no built-in virtual unit: --virtual is not available</translation>
    </message>
</context>
<context>
    <name>CliOptions</name>
    <message>
        <source>Язык: ru или en: %1</source>
        <translation>Language: ru or en: %1</translation>
    </message>
    <message>
        <source>Параметру %1 нужно значение</source>
        <translation>Option %1 needs a value</translation>
    </message>
    <message>
        <source>Номер устройства должен быть от 1 до 99999: %1</source>
        <translation>The unit number must be from 1 to 99999: %1</translation>
    </message>
    <message>
        <source>Прошивка виртуального устройства: 0.99, 1.01 или 1.02</source>
        <translation>Firmware of the virtual unit: 0.99, 1.01 or 1.02</translation>
    </message>
    <message>
        <source>--unlisted: единственное значение - profile: %1</source>
        <translation>--unlisted: the only value is profile: %1</translation>
    </message>
    <message>
        <source>Номер первого устройства должен быть от 1 до 99999: %1</source>
        <translation>The first unit number must be from 1 to 99999: %1</translation>
    </message>
    <message>
        <source>Дата должна быть ГГГГ-ММ-ДД или ГГГГ-ММ-ДДTЧЧ:ММ:СС: %1</source>
        <translation>The date must be YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS: %1</translation>
    </message>
    <message>
        <source>Параметру %1 нужно целое число больше нуля: %2</source>
        <translation>Option %1 needs a whole number greater than zero: %2</translation>
    </message>
    <message>
        <source>Неизвестный параметр %1</source>
        <translation>Unknown option %1</translation>
    </message>
    <message>
        <source>Неизвестная команда %1</source>
        <translation>Unknown command %1</translation>
    </message>
    <message>
        <source>Команда %1 не принимает параметр %2</source>
        <translation>Command %1 does not take option %2</translation>
    </message>
    <message>
        <source>Укажите либо --unit, либо --serial</source>
        <translation>Give either --unit or --serial</translation>
    </message>
    <message>
        <source>Команде %1 нужен профиль (или &quot;-&quot; для стандартного ввода)</source>
        <translation>Command %1 needs a profile (or &quot;-&quot; for standard input)</translation>
    </message>
    <message>
        <source>Лишний аргумент %1</source>
        <translation>Extra argument %1</translation>
    </message>
</context>
<context>
    <name>ConfigRecord</name>
    <message>
        <source>Ключ сети (5 ASCII или<byte value="xd"/>
10 HEX символов)</source>
        <translation>Network key (5 ASCII or<byte value="xd"/>
10 HEX characters)</translation>
    </message>
    <message>
        <source>Ключ сети (13 ASCII или<byte value="xd"/>
26 HEX символов)</source>
        <translation>Network key (13 ASCII or<byte value="xd"/>
26 HEX characters)</translation>
    </message>
    <message>
        <source>Период записи точек (сек):</source>
        <translation>Point record period (s):</translation>
    </message>
    <message>
        <source>Интервал записи точек (м):</source>
        <translation>Point record interval (m):</translation>
    </message>
    <message>
        <source>Период записи - интервал времени, с которым в память прибора будут добавляться записи о текущем местоположении</source>
        <translation>Recording period - the time between the records of the current position added to the unit&apos;s memory</translation>
    </message>
    <message>
        <source>Интервал записи - минимальное расстояние, через которое при движении будут добавляться записи</source>
        <translation>Recording interval - the least distance travelled between two records</translation>
    </message>
</context>
<context>
    <name>CredentialVault</name>
    <message>
        <source>библиотека шифрования не запустилась</source>
        <translation>the encryption library did not start</translation>
    </message>
    <message>
        <source>нет папки для ключа шифрования</source>
        <translation>no folder for the encryption key</translation>
    </message>
    <message>
        <source>ключ шифрования %1 - не обычный файл</source>
        <translation>encryption key %1 is not a regular file</translation>
    </message>
    <message>
        <source>ключ шифрования %1 принадлежит другому пользователю</source>
        <translation>encryption key %1 belongs to another user</translation>
    </message>
    <message>
        <source>ключ шифрования %1 доступен не только владельцу (права %2)</source>
        <translation>encryption key %1 is open to others than its owner (mode %2)</translation>
    </message>
    <message>
        <source>ключ шифрования %1 повреждён</source>
        <translation>encryption key %1 is damaged</translation>
    </message>
    <message>
        <source>ключ шифрования %1 - символическая ссылка</source>
        <translation>encryption key %1 is a symbolic link</translation>
    </message>
    <message>
        <source>ключ шифрования %1 не прочитан: %2</source>
        <translation>encryption key %1 not read: %2</translation>
    </message>
    <message>
        <source>ключа шифрования %1 нет</source>
        <translation>encryption key %1 does not exist</translation>
    </message>
    <message>
        <source>папка %1 не создана</source>
        <translation>folder %1 not created</translation>
    </message>
    <message>
        <source>ключ шифрования %1 не создан: %2</source>
        <translation>encryption key %1 not created: %2</translation>
    </message>
    <message>
        <source>ключ шифрования %1 не прочитан</source>
        <translation>encryption key %1 not read</translation>
    </message>
    <message>
        <source>сохранённое значение повреждено</source>
        <translation>the stored value is damaged</translation>
    </message>
    <message>
        <source>значения зашифрованы другим ключом (другого пользователя или компьютера)</source>
        <translation>the values are encrypted with another key (of another user or computer)</translation>
    </message>
    <message>
        <source>значение зашифровано в Windows, здесь его не открыть; введите его заново</source>
        <translation>the value was sealed on Windows and cannot be opened here; enter it again</translation>
    </message>
    <message>
        <source>значение зашифровано в Linux, здесь его не открыть; введите его заново</source>
        <translation>the value was sealed on Linux and cannot be opened here; enter it again</translation>
    </message>
    <message>
        <source>Windows не зашифровал значение: %1</source>
        <translation>Windows did not seal the value: %1</translation>
    </message>
</context>
<context>
    <name>DatabaseFileStore</name>
    <message>
        <source>Файл srv не сохранён</source>
        <translation>The srv file was not saved</translation>
    </message>
    <message>
        <source>Ошибка сохранения файла</source>
        <translation>Error saving the file</translation>
    </message>
    <message>
        <source>Ошибка сохранения файла %1</source>
        <translation>Error saving file %1</translation>
    </message>
    <message>
        <source>Файл %1 не сохранён: Ошибка открытия файла (%2)</source>
        <translation>File %1 not saved: Error opening the file (%2)</translation>
    </message>
    <message>
        <source>Файл %1 не сохранён: %2</source>
        <translation>File %1 not saved: %2</translation>
    </message>
    <message>
        <source>Ошибка чтения заголовка</source>
        <translation>Error reading the header</translation>
    </message>
    <message>
        <source>Ошибка считывания числа записей</source>
        <translation>Error reading the number of records</translation>
    </message>
    <message>
        <source>Ошибка сохранения файла srv %1</source>
        <translation>Error saving srv file %1</translation>
    </message>
    <message>
        <source>Файл %1 успешно сохранён</source>
        <translation>File %1 saved</translation>
    </message>
    <message>
        <source>История не записана: %1</source>
        <translation>History not written: %1</translation>
    </message>
    <message>
        <source>В базе оставлены более новые записи другой программы: %1</source>
        <translation>Newer records of another program were kept in the database: %1</translation>
    </message>
    <message>
        <source>История не записана: база устройств не выбрана</source>
        <translation>History not written: no device database chosen</translation>
    </message>
</context>
<context>
    <name>DatabaseLock</name>
    <message>
        <source>База устройств занята: %1, %2</source>
        <translation>Device database in use: %1, %2</translation>
    </message>
    <message>
        <source>другая программа (блокировка файла)</source>
        <translation>another program (file lock)</translation>
    </message>
    <message>
        <source>время неизвестно</source>
        <translation>time unknown</translation>
    </message>
    <message>
        <source>Ошибка сохранения файла %1: %2</source>
        <translation>Error saving file %1: %2</translation>
    </message>
    <message>
        <source>неизвестно кто</source>
        <translation>someone unknown</translation>
    </message>
    <message>
        <source>%1 (процесс %2, компьютер %3)</source>
        <translation>%1 (process %2, computer %3)</translation>
    </message>
    <message>
        <source>программа</source>
        <translation>a program</translation>
    </message>
    <message>
        <source>неизвестен</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>с %1</source>
        <translation>since %1</translation>
    </message>
</context>
<context>
    <name>DemoPanel</name>
    <message>
        <source>Виртуальное устройство</source>
        <translation>Virtual unit</translation>
    </message>
    <message>
        <source>Следующее устройство</source>
        <translation>Next unit</translation>
    </message>
    <message>
        <source>Отключить устройство и подключить другое, со следующим номером</source>
        <translation>Unplug the unit and plug in another one with the next number</translation>
    </message>
    <message>
        <source>Не отвечает на часть команд</source>
        <translation>Ignores some commands</translation>
    </message>
    <message>
        <source>Не принимает период записи</source>
        <translation>Refuses the record period</translation>
    </message>
    <message>
        <source>Отвечает, что принял период записи точек, но оставляет прежний: измените период и нажмите «Установить»</source>
        <translation>Says it took the record period but keeps the old one: change the period and press &quot;Write&quot;</translation>
    </message>
    <message>
        <source>Прошивка:</source>
        <translation>Firmware:</translation>
    </message>
    <message>
        <source>Устройство %1 подключено</source>
        <translation>Unit %1 plugged in</translation>
    </message>
    <message>
        <source>Устройство %1 отключено</source>
        <translation>Unit %1 unplugged</translation>
    </message>
    <message>
        <source>Отключить</source>
        <translation>Unplug</translation>
    </message>
    <message>
        <source>Подключить</source>
        <translation>Plug in</translation>
    </message>
</context>
<context>
    <name>DeviceDatabase</name>
    <message>
        <source>%1 - файл -srv базы устройств %2, а не база устройств: откройте %2</source>
        <translation>%1 is the -srv file of device database %2, not a device database: open %2</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>%1 - это папка, а не файл базы устройств</source>
        <translation>%1 is a folder, not a device database file</translation>
    </message>
    <message>
        <source>Папка %1 не найдена: база устройств не создана</source>
        <translation>Folder %1 not found: device database not created</translation>
    </message>
    <message>
        <source>Создан новый файл</source>
        <translation>New file created</translation>
    </message>
    <message>
        <source>Файл %1 открыт</source>
        <translation>File %1 opened</translation>
    </message>
    <message>
        <source>Файл %1 не открыт: %2</source>
        <translation>File %1 not opened: %2</translation>
    </message>
    <message>
        <source>База %1 открыта</source>
        <translation>Database %1 opened</translation>
    </message>
    <message>
        <source>Отправлено в базу из очереди: %1</source>
        <translation>Sent to the database from the queue: %1</translation>
    </message>
    <message>
        <source>База устройств не выбрана</source>
        <translation>No device database chosen</translation>
    </message>
    <message>
        <source>История операций не записана в базу %1 и не сохранена в очереди: %2</source>
        <translation>Operation history not written to database %1 and not kept in the queue: %2</translation>
    </message>
    <message>
        <source>Устройства %1 не внесены в базу %2 и не сохранены в очереди: %3</source>
        <translation>Units %1 not entered in database %2 and not kept in the queue: %3</translation>
    </message>
    <message>
        <source>История операций не записана в базу %1: записи ждут в очереди %2 и будут внесены при следующем сохранении этой базы</source>
        <translation>Operation history not written to database %1: the records wait in queue %2 and will be entered when this database is next saved</translation>
    </message>
    <message>
        <source>Устройства %1 не внесены в базу %2: они ждут в очереди %3 и будут внесены при следующем сохранении этой базы</source>
        <translation>Units %1 not entered in database %2: they wait in queue %3 and will be entered when this database is next saved</translation>
    </message>
</context>
<context>
    <name>DeviceRegister</name>
    <message>
        <source>Файл не открыт</source>
        <translation>File not opened</translation>
    </message>
    <message>
        <source>Ошибка открытия файла</source>
        <translation>Error opening the file</translation>
    </message>
    <message>
        <source>Ошибка чтения заголовка</source>
        <translation>Error reading the header</translation>
    </message>
    <message>
        <source>Ошибка считывания числа записей</source>
        <translation>Error reading the number of records</translation>
    </message>
</context>
<context>
    <name>DiffCommand</name>
    <message>
        <source>(скрыт)</source>
        <translation>(hidden)</translation>
    </message>
    <message>
        <source>(изменится)</source>
        <translation>(changes)</translation>
    </message>
</context>
<context>
    <name>Doctor</name>
    <message>
        <source>узел не найден</source>
        <translation>node not found</translation>
    </message>
    <message>
        <source>владелец %1:%2, права %3</source>
        <translation>owner %1:%2, mode %3</translation>
    </message>
    <message>
        <source>Пользователь: %1</source>
        <translation>User: %1</translation>
    </message>
    <message>
        <source>Правило udev: %1</source>
        <translation>udev rule: %1</translation>
    </message>
    <message>
        <source>не установлено</source>
        <translation>not installed</translation>
    </message>
    <message>
        <source>Переходников FTDI (0403) на шине USB нет.</source>
        <translation>No FTDI bridges (0403) on the USB bus.</translation>
    </message>
    <message>
        <source>Переходник %1:%2, шина %3, адрес %4</source>
        <translation>Bridge %1:%2, bus %3, address %4</translation>
    </message>
    <message>
        <source>Узел: %1, %2</source>
        <translation>Node: %1, %2</translation>
    </message>
    <message>
        <source>успешно</source>
        <translation>succeeded</translation>
    </message>
    <message>
        <source>Последовательный порт открыт в программах: %1; переходник не трогали.</source>
        <translation>Serial port open in programs: %1; the bridge was left alone.</translation>
    </message>
    <message>
        <source>Драйвер ядра: %1</source>
        <translation>Kernel driver: %1</translation>
    </message>
    <message>
        <source>есть</source>
        <translation>present</translation>
    </message>
    <message>
        <source>Открыт в программах: %1</source>
        <translation>Open in programs: %1</translation>
    </message>
    <message>
        <source>Нет доступа к %1 (%2): установите правило udev командой из «Подробнее...» и переподключите устройство.</source>
        <translation>No access to %1 (%2): install the udev rule with the command under &quot;Details...&quot; and reconnect the unit.</translation>
    </message>
    <message>
        <source>Правило udev даёт пользователю за этим компьютером доступ к переходникам FTDI устройств Quorvatex и OBSIDIBOX (и только к ним). Установите его командой:

%1

и переподключите устройство.</source>
        <translation>The udev rule gives the user at this computer access to the FTDI bridges of Quorvatex and OBSIDIBOX units (and to nothing else). Install it with the command:

%1

and reconnect the unit.</translation>
    </message>
    <message>
        <source>Нет доступа к %1 (%2), хотя правило udev установлено: переподключите устройство.</source>
        <translation>No access to %1 (%2), although the udev rule is installed: reconnect the unit.</translation>
    </message>
    <message>
        <source>Правило %1 установлено, но к этому переходнику ещё не применено. Переподключите устройство или выполните:

sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger

Доступ даётся пользователю, который сидит за этим компьютером; вход по сети (ssh) его не получает.</source>
        <translation>The rule %1 is installed but not yet applied to this bridge. Reconnect the unit or run:

sudo udevadm control --reload-rules &amp;&amp; sudo udevadm trigger

Access is given to the user sitting at this computer; a login over the network (ssh) does not get it.</translation>
    </message>
    <message>
        <source>Ошибка USB при открытии %1: %2; переподключите устройство.</source>
        <translation>USB error opening %1: %2; reconnect the unit.</translation>
    </message>
    <message>
        <source>Последовательный порт USB-переходника открыт в программе %1: закройте её и повторите.</source>
        <translation>The USB bridge&apos;s serial port is open in %1: close it and try again.</translation>
    </message>
    <message>
        <source>Драйвер ядра не отпускает USB-переходник (%1): переподключите устройство.</source>
        <translation>The kernel driver does not release the USB bridge (%1): reconnect the unit.</translation>
    </message>
    <message>
        <source>Драйвер ядра %1 не отпускает USB-переходник: выполните «sudo modprobe -r %1» и повторите.</source>
        <translation>The kernel driver %1 does not release the USB bridge: run &quot;sudo modprobe -r %1&quot; and try again.</translation>
    </message>
    <message>
        <source>Драйвер можно выгрузить командой:

sudo modprobe -r %1

Последовательные порты других переходников FTDI пропадут до их переподключения.</source>
        <translation>The driver can be unloaded with:

sudo modprobe -r %1

The serial ports of other FTDI bridges disappear until they are reconnected.</translation>
    </message>
    <message>
        <source>USB-переходник занят другой программой: закройте её и повторите.</source>
        <translation>The USB bridge is held by another program: close it and try again.</translation>
    </message>
    <message>
        <source>Программа, которая держит %1, не видна этому пользователю в /proc.</source>
        <translation>The program holding %1 is not visible to this user in /proc.</translation>
    </message>
    <message>
        <source>USB-переходник занят программой %1: закройте её и повторите.</source>
        <translation>The USB bridge is held by %1: close it and try again.</translation>
    </message>
    <message>
        <source>Ошибка USB при захвате %1: %2; переподключите устройство.</source>
        <translation>USB error claiming %1: %2; reconnect the unit.</translation>
    </message>
    <message>
        <source>libusb не может опросить шину USB: %1.</source>
        <translation>libusb cannot scan the USB bus: %1.</translation>
    </message>
    <message>
        <source>USB-переходник FTDI не найден: подключите устройство кабелем USB.</source>
        <translation>No FTDI USB bridge found: connect the unit with a USB cable.</translation>
    </message>
    <message>
        <source>USB-переходник сейчас открывается: повторите операцию.</source>
        <translation>The USB bridge opens now: repeat the operation.</translation>
    </message>
</context>
<context>
    <name>DriverDoctor</name>
    <message>
        <source>Библиотека %1: не загружена: %2 (код %3)</source>
        <translation>Library %1: not loaded: %2 (code %3)</translation>
    </message>
    <message>
        <source>Библиотека %1: %2</source>
        <translation>Library %1: %2</translation>
    </message>
    <message>
        <source>Нет функций: %1</source>
        <translation>Missing calls: %1</translation>
    </message>
    <message>
        <source>Устройств FTDI в списке драйвера: %1</source>
        <translation>FTDI devices listed by the driver: %1</translation>
    </message>
    <message>
        <source>Устройство %1: описание и серийный номер не получены</source>
        <translation>Device %1: no description or serial number received</translation>
    </message>
    <message>
        <source>Устройство %1: %2, серийный номер %3; открытие: %4</source>
        <translation>Device %1: %2, serial number %3; open: %4</translation>
    </message>
    <message>
        <source>успешно</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>Не найдена библиотека %1: установите драйвер FTDI D2XX (CDM) с сайта ftdichip.com и переподключите устройство.</source>
        <translation>Library %1 not found: install the FTDI D2XX (CDM) driver from ftdichip.com and reconnect the unit.</translation>
    </message>
    <message>
        <source>Программа работает с USB-переходником через библиотеку %1, которую устанавливает драйвер FTDI D2XX (пакет CDM). Библиотеку ищут только в папке программы и в системной папке Windows.

Скачайте установщик драйвера CDM для Windows на %2, установите его и переподключите устройство.</source>
        <translation>The program talks to the USB bridge through the library %1, which the FTDI D2XX driver (the CDM package) installs. The library is looked for only in the program&apos;s folder and in the Windows system folder.

Download the CDM driver installer for Windows from %2, install it and reconnect the unit.</translation>
    </message>
    <message>
        <source>В библиотеке %1 нет функции %2: установите драйвер FTDI D2XX (CDM) заново с сайта ftdichip.com.</source>
        <translation>The library %1 lacks the call %2: reinstall the FTDI D2XX (CDM) driver from ftdichip.com.</translation>
    </message>
    <message>
        <source>В библиотеке %1 нет функций %2: установите драйвер FTDI D2XX (CDM) заново с сайта ftdichip.com.</source>
        <translation>The library %1 lacks the calls %2: reinstall the FTDI D2XX (CDM) driver from ftdichip.com.</translation>
    </message>
    <message>
        <source>Эта библиотека %1 не от драйвера FTDI D2XX или от слишком старого. Скачайте установщик драйвера CDM для Windows на %2 и установите его; другую библиотеку с этим именем в папке программы удалите.</source>
        <translation>This library %1 is not from the FTDI D2XX driver, or from one too old. Download the CDM driver installer for Windows from %2 and install it; remove any other library of this name from the program&apos;s folder.</translation>
    </message>
    <message>
        <source>Драйвер FTDI не выдал список USB-устройств (%1): переподключите устройство.</source>
        <translation>The FTDI driver gave no list of USB devices (%1): reconnect the unit.</translation>
    </message>
    <message>
        <source>USB-переходник FTDI не найден: подключите устройство кабелем USB.</source>
        <translation>No FTDI USB bridge found: connect the unit with a USB cable.</translation>
    </message>
    <message>
        <source>Драйвер FTDI не выдал описание устройства %1: переподключите устройство.</source>
        <translation>The FTDI driver gave no description of device %1: reconnect the unit.</translation>
    </message>
    <message>
        <source>USB-переходник %1 занят другой программой: закройте её и повторите.</source>
        <translation>USB bridge %1 is in use by another program: close it and try again.</translation>
    </message>
    <message>
        <source>Драйвер FTDI не открыл USB-переходник %1 (%2): переподключите устройство.</source>
        <translation>The FTDI driver did not open USB bridge %1 (%2): reconnect the unit.</translation>
    </message>
    <message>
        <source>USB-переходник сейчас открывается: повторите операцию.</source>
        <translation>The USB bridge is being opened: try again.</translation>
    </message>
    <message>
        <source>код %1</source>
        <translation>code %1</translation>
    </message>
</context>
<context>
    <name>DumpLogCommand</name>
    <message>
        <source>Не удалось сохранить файл %1</source>
        <translation>Could not save file %1</translation>
    </message>
</context>
<context>
    <name>ExportDbCommand</name>
    <message>
        <source>База не выгружена: %1</source>
        <translation>Database not exported: %1</translation>
    </message>
    <message>
        <source>Ошибка сохранения файла %1</source>
        <translation>Error saving file %1</translation>
    </message>
    <message>
        <source>Ошибка сохранения файла srv %1</source>
        <translation>Error saving srv file %1</translation>
    </message>
    <message>
        <source>Выгружено устройств: %1 в %2</source>
        <translation>Units exported: %1 to %2</translation>
    </message>
</context>
<context>
    <name>FieldCaptions</name>
    <message>
        <source>%1 (поле «%2»)</source>
        <translation>%1 (field &quot;%2&quot;)</translation>
    </message>
    <message>
        <source>%1 (ключ %2 раздела %3, «%4»)</source>
        <translation>%1 (key %2 of section %3, &quot;%4&quot;)</translation>
    </message>
    <message>
        <source>да</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>no</translation>
    </message>
</context>
<context>
    <name>Fields</name>
    <message>
        <source>Настройки  WiFi</source>
        <translation>WiFi  settings</translation>
    </message>
    <message>
        <source>Настройки сервера</source>
        <translation>Server settings</translation>
    </message>
    <message>
        <source>Настройки устройства</source>
        <translation>Unit settings</translation>
    </message>
    <message>
        <source>Цифровые входы</source>
        <translation>Digital inputs</translation>
    </message>
    <message>
        <source>Аналоговые входы</source>
        <translation>Analog inputs</translation>
    </message>
    <message>
        <source>Контрольные точки</source>
        <translation>Control points</translation>
    </message>
    <message>
        <source>Дополнительно</source>
        <translation>More</translation>
    </message>
    <message>
        <source>Сеть &quot;Прибор - Точка доступа&quot;</source>
        <translation>Network &quot;Unit - access point&quot;</translation>
    </message>
    <message>
        <source>Сеть &quot;Прибор - Компьютер&quot;</source>
        <translation>Network &quot;Unit - computer&quot;</translation>
    </message>
    <message>
        <source>Открытая</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Совместная</source>
        <translation>Shared</translation>
    </message>
    <message>
        <source>Запись по времени</source>
        <translation>By time</translation>
    </message>
    <message>
        <source>Адаптивная запись</source>
        <translation>Adaptive</translation>
    </message>
    <message>
        <source>Периодическая отправка</source>
        <translation>Periodic</translation>
    </message>
    <message>
        <source>Отправка по времени</source>
        <translation>At set times</translation>
    </message>
    <message>
        <source>Совмещенная отправка</source>
        <translation>Combined</translation>
    </message>
    <message>
        <source>Замкнут (0)</source>
        <translation>Closed (0)</translation>
    </message>
    <message>
        <source>Разомкнут (1)</source>
        <translation>Open (1)</translation>
    </message>
    <message>
        <source>Не чаще, чем период опроса</source>
        <translation>At most once a poll period</translation>
    </message>
    <message>
        <source>Не реже, чем период опроса</source>
        <translation>At least once a poll period</translation>
    </message>
    <message>
        <source>Вход %1: момент отсылки</source>
        <translation>Input %1: when to send</translation>
    </message>
    <message>
        <source>Вход %1: отсылать по WiFi</source>
        <translation>Input %1: send over WiFi</translation>
    </message>
    <message>
        <source>Вход %1: обычный вход</source>
        <translation>Input %1: plain input</translation>
    </message>
    <message>
        <source>Вход %1: накопительный счётчик</source>
        <translation>Input %1: totalling counter</translation>
    </message>
    <message>
        <source>Вход %1: периодический счётчик</source>
        <translation>Input %1: periodic counter</translation>
    </message>
    <message>
        <source>Аналоговый вход %1: записывать как цифровой</source>
        <translation>Analog input %1: record as digital</translation>
    </message>
    <message>
        <source>Аналоговый вход %1: записывать изменение более</source>
        <translation>Analog input %1: record a change over</translation>
    </message>
    <message>
        <source>Аналоговый вход %1: период усреднения (сек)</source>
        <translation>Analog input %1: averaging period (s)</translation>
    </message>
    <message>
        <source>Контрольная точка %1: широта, градусы</source>
        <translation>Control point %1: latitude, degrees</translation>
    </message>
    <message>
        <source>Контрольная точка %1: широта, минуты</source>
        <translation>Control point %1: latitude, minutes</translation>
    </message>
    <message>
        <source>Контрольная точка %1: широта, доли минуты</source>
        <translation>Control point %1: latitude, minute fraction</translation>
    </message>
    <message>
        <source>Контрольная точка %1: широта, полушарие</source>
        <translation>Control point %1: latitude, hemisphere</translation>
    </message>
    <message>
        <source>Контрольная точка %1: долгота, градусы</source>
        <translation>Control point %1: longitude, degrees</translation>
    </message>
    <message>
        <source>Контрольная точка %1: долгота, минуты</source>
        <translation>Control point %1: longitude, minutes</translation>
    </message>
    <message>
        <source>Контрольная точка %1: долгота, доли минуты</source>
        <translation>Control point %1: longitude, minute fraction</translation>
    </message>
    <message>
        <source>Контрольная точка %1: долгота, полушарие</source>
        <translation>Control point %1: longitude, hemisphere</translation>
    </message>
    <message>
        <source>Контрольная точка %1: радиус</source>
        <translation>Control point %1: radius</translation>
    </message>
    <message>
        <source>Контрольная точка %1: выход 1 при входе</source>
        <translation>Control point %1: output 1 on entry</translation>
    </message>
    <message>
        <source>Контрольная точка %1: выход 1 при выходе</source>
        <translation>Control point %1: output 1 on exit</translation>
    </message>
    <message>
        <source>Контрольная точка %1: начинать передачу при входе</source>
        <translation>Control point %1: start sending on entry</translation>
    </message>
    <message>
        <source>Контрольная точка %1: начинать передачу при выходе</source>
        <translation>Control point %1: start sending on exit</translation>
    </message>
    <message>
        <source>Контрольная точка %1: время включения (мин)</source>
        <translation>Control point %1: on time (min)</translation>
    </message>
    <message>
        <source>Время отправки данных %1</source>
        <translation>Data send time %1</translation>
    </message>
    <message>
        <source>Тип сети</source>
        <translation>Network type</translation>
    </message>
    <message>
        <source>Имя сети (SSID)</source>
        <translation>Network name (SSID)</translation>
    </message>
    <message>
        <source>Без шифрования</source>
        <translation>No encryption</translation>
    </message>
    <message>
        <source>Шифрование WEP</source>
        <translation>WEP encryption</translation>
    </message>
    <message>
        <source>Ключ 64 битный</source>
        <translation>64-bit key</translation>
    </message>
    <message>
        <source>Ключ 128 битный</source>
        <translation>128-bit key</translation>
    </message>
    <message>
        <source>Ключ сети</source>
        <translation>Network key</translation>
    </message>
    <message>
        <source>Проверка подлинности</source>
        <translation>Authentication</translation>
    </message>
    <message>
        <source>Получить IP-адрес автоматически</source>
        <translation>Obtain an IP address automatically</translation>
    </message>
    <message>
        <source>Использовать следующие настройки сети</source>
        <translation>Use these network settings</translation>
    </message>
    <message>
        <source>IP устройства</source>
        <translation>Unit IP</translation>
    </message>
    <message>
        <source>Маска подсети</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>Шлюз</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>IP сервера</source>
        <translation>Server IP</translation>
    </message>
    <message>
        <source>Порт сервера</source>
        <translation>Server port</translation>
    </message>
    <message>
        <source>Пароль сервера</source>
        <translation>Server password</translation>
    </message>
    <message>
        <source>Способ записи</source>
        <translation>Record mode</translation>
    </message>
    <message>
        <source>Период (интервал) записи точек</source>
        <translation>Point record period (interval)</translation>
    </message>
    <message>
        <source>Способ отсылки данных</source>
        <translation>Send mode</translation>
    </message>
    <message>
        <source>Период отсылки данных (сек)</source>
        <translation>Send period (s)</translation>
    </message>
    <message>
        <source>Время включения 1 (мин)</source>
        <translation>On time 1 (min)</translation>
    </message>
    <message>
        <source>Время включения 2 (мин)</source>
        <translation>On time 2 (min)</translation>
    </message>
    <message>
        <source>Время включения 3 (мин)</source>
        <translation>On time 3 (min)</translation>
    </message>
    <message>
        <source>Период записи показаний счётчиков 1,2 (с)</source>
        <translation>Counters 1,2 record period (s)</translation>
    </message>
    <message>
        <source>Период записи показаний счётчиков 3,4 (с)</source>
        <translation>Counters 3,4 record period (s)</translation>
    </message>
    <message>
        <source>Период опроса аналоговых входов, с</source>
        <translation>Analog input poll period, s</translation>
    </message>
    <message>
        <source>Адаптивная запись аналоговых данных</source>
        <translation>Adaptive analog recording</translation>
    </message>
    <message>
        <source>Статическая обработка данных (без движения)</source>
        <translation>Static data processing (no movement)</translation>
    </message>
    <message>
        <source>Дополнительная запись с вектором скорости</source>
        <translation>Extra record with the velocity vector</translation>
    </message>
    <message>
        <source>Не считывать настройки из устройства</source>
        <translation>Do not read the settings from the unit</translation>
    </message>
    <message>
        <source>Проверять после записи</source>
        <translation>Verify after writing</translation>
    </message>
    <message>
        <source>Записывать каждое подключённое устройство</source>
        <translation>Write every unit plugged in</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>MAC адрес устройства</source>
        <translation>Unit MAC address</translation>
    </message>
</context>
<context>
    <name>FrameTexts</name>
    <message>
        <source>Ошибка при считывании параметров.</source>
        <translation>Error reading the parameters.</translation>
    </message>
    <message>
        <source>Неверный ответ прибора.</source>
        <translation>Invalid reply from the unit.</translation>
    </message>
    <message>
        <source>Ошибка длинны</source>
        <translation>Length error</translation>
    </message>
    <message>
        <source>Ошибка в заголовке</source>
        <translation>Header error</translation>
    </message>
    <message>
        <source>Внутренняя ошибка</source>
        <translation>Internal error</translation>
    </message>
    <message>
        <source>Ошибка CRC</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>Ошибка при сохранении параметров</source>
        <translation>Error saving the parameters</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>успешно</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>ошибка</source>
        <translation>error</translation>
    </message>
</context>
<context>
    <name>HistoryCommand</name>
    <message>
        <source>База устройств не выбрана: --database БАЗА</source>
        <translation>No device database chosen: --database DATABASE</translation>
    </message>
    <message>
        <source>История не прочитана: %1</source>
        <translation>History not read: %1</translation>
    </message>
</context>
<context>
    <name>ImportDbCommand</name>
    <message>
        <source>import-db загружает файл в базу на сервере: --database postgresql://...</source>
        <translation>import-db loads a file into a database on a server: --database postgresql://...</translation>
    </message>
    <message>
        <source>Файл не загружен: %1</source>
        <translation>File not loaded: %1</translation>
    </message>
    <message>
        <source>Загружено устройств: %1, записи отличались или были новыми: %2</source>
        <translation>Units loaded: %1, records that differed or were new: %2</translation>
    </message>
</context>
<context>
    <name>LanguageChoice</name>
    <message>
        <source>Язык сменится при следующем запуске программы</source>
        <translation>The language changes at the next start of the program</translation>
    </message>
    <message>
        <source>Язык остаётся прежним</source>
        <translation>The language stays as it is</translation>
    </message>
</context>
<context>
    <name>Libpq</name>
    <message>
        <source>в %1 нет функции %2</source>
        <translation>%1 has no function %2</translation>
    </message>
    <message>
        <source>не удалось загрузить библиотеку PostgreSQL %1: %2</source>
        <translation>could not load the PostgreSQL library %1: %2</translation>
    </message>
    <message>
        <source>не удалось загрузить библиотеку PostgreSQL %1: %2. Она ставится вместе с программой в её папку: установите Lumivane заново</source>
        <translation>could not load the PostgreSQL library %1: %2. It is installed with the program in its folder: reinstall Lumivane</translation>
    </message>
</context>
<context>
    <name>ListCommand</name>
    <message>
        <source>Не удалось получить список USB-устройств</source>
        <translation>Could not get the list of USB devices</translation>
    </message>
    <message>
        <source>Устройства FTDI не найдены</source>
        <translation>No FTDI devices found</translation>
    </message>
    <message>
        <source>прибор</source>
        <translation>unit</translation>
    </message>
</context>
<context>
    <name>LumivaneApplication</name>
    <message>
        <source>Lumivane: не удалось загрузить русские тексты Qt (qtbase_ru.qm в %1): стандартные кнопки и диалоги будут на английском. Установите пакет qt6-translations-l10n.
</source>
        <translation>Lumivane: could not load Qt&apos;s Russian texts (qtbase_ru.qm in %1): standard buttons and dialogs will be in English. Install the package qt6-translations-l10n.
</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>Простой вид</source>
        <translation>Simple view</translation>
    </message>
    <message>
        <source>Настройки устройства</source>
        <translation>Unit settings</translation>
    </message>
    <message>
        <source>Настройки WiFi</source>
        <translation>WiFi settings</translation>
    </message>
    <message>
        <source>Настройки записи и передачи данных</source>
        <translation>Recording and sending</translation>
    </message>
    <message>
        <source>Настройки сервера</source>
        <translation>Server settings</translation>
    </message>
    <message>
        <source>Настройки входов</source>
        <translation>Input settings</translation>
    </message>
    <message>
        <source>Период опроса аналоговых входов, с</source>
        <translation>Analog input poll period, s</translation>
    </message>
    <message>
        <source>A    Обычный вход (концевики, кнопки, датчик давления масла...) </source>
        <translation>A    Plain input (limit switches, buttons, oil pressure...) </translation>
    </message>
    <message>
        <source>B    Накопительный счётчик (ДРТ, VZO, пассажиропоток...)</source>
        <translation>B    Totalling counter (fuel flow, VZO, passengers...)</translation>
    </message>
    <message>
        <source>C    Периодический счётчик (датчики производства Велтарис)</source>
        <translation>C    Periodic counter (Veltaris sensors)</translation>
    </message>
    <message>
        <source>Расширенный вид</source>
        <translation>Extended view</translation>
    </message>
    <message>
        <source>Настройки  WiFi</source>
        <translation>WiFi  settings</translation>
    </message>
    <message>
        <source>Получить IP-адрес автоматически</source>
        <translation>Obtain an IP address automatically</translation>
    </message>
    <message>
        <source>Использовать следующие настройки сети:</source>
        <translation>Use these network settings:</translation>
    </message>
    <message>
        <source>IP устройства</source>
        <translation>Unit IP</translation>
    </message>
    <message>
        <source>Маска подсети</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>Шлюз</source>
        <translation>Gate</translation>
    </message>
    <message>
        <source>Дополнительные настройки сети</source>
        <translation>More network settings</translation>
    </message>
    <message>
        <source>Тип сети</source>
        <translation>Network type</translation>
    </message>
    <message>
        <source>Сеть &quot;Прибор - Точка доступа&quot;</source>
        <translation>Network &quot;Unit - access point&quot;</translation>
    </message>
    <message>
        <source>Сеть &quot;Прибор - Компьютер&quot;</source>
        <translation>Network &quot;Unit - computer&quot;</translation>
    </message>
    <message>
        <source>Ключ сети (5 ASCII или     10 HEX символов)</source>
        <translation>Network key (5 ASCII or     10 HEX characters)</translation>
    </message>
    <message>
        <source>Без шифрования</source>
        <translation>No encryption</translation>
    </message>
    <message>
        <source>Шифрование WEP</source>
        <translation>WEP encryption</translation>
    </message>
    <message>
        <source>64 битный</source>
        <translation>64 bit</translation>
    </message>
    <message>
        <source>128 битный</source>
        <translation>128 bit</translation>
    </message>
    <message>
        <source>Имя сети (SSID)</source>
        <translation>Name (SSID)</translation>
    </message>
    <message>
        <source>Проверка подлинности</source>
        <translation>Authentication</translation>
    </message>
    <message>
        <source>Открытая</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Совместная</source>
        <translation>Shared</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Пароль:</source>
        <translation>Passw.:</translation>
    </message>
    <message>
        <source>Необходимо ввести IP-адрес и порт того сервера, на который будут передаваться данные о маршруте транспортного средства.</source>
        <translation>Enter the IP address and port of the server that is to receive the vehicle&apos;s route data.</translation>
    </message>
    <message>
        <source>Пароль необходим для защиты данных на сервере: не зная его, диспетчерская программа не сможет забирать данные с сервера. Пароль должен состоять из РОВНО 8 печатных символов. </source>
        <translation>The password protects the data on the server: without it the dispatch program cannot fetch the data from the server. The password must be EXACTLY 8 printable characters. </translation>
    </message>
    <message>
        <source>Этот же пароль необходим для управления устройством с помощью команд, передаваемых по SMS.</source>
        <translation>The same password is needed to control the unit by SMS commands.</translation>
    </message>
    <message>
        <source>Способ записи:</source>
        <translation>Record mode:</translation>
    </message>
    <message>
        <source>Запись по времени</source>
        <translation>By time</translation>
    </message>
    <message>
        <source>Адаптивная запись</source>
        <translation>Adaptive</translation>
    </message>
    <message>
        <source>Период записи точек (сек):</source>
        <translation>Point record period (s):</translation>
    </message>
    <message>
        <source>Способ отсылки данных:</source>
        <translation>Send mode:</translation>
    </message>
    <message>
        <source>Периодическая отправка</source>
        <translation>Periodic</translation>
    </message>
    <message>
        <source>Отправка по времени</source>
        <translation>At set times</translation>
    </message>
    <message>
        <source>Совмещенная отправка</source>
        <translation>Combined</translation>
    </message>
    <message>
        <source>Период отсылки данных (сек):</source>
        <translation>Send period (s):</translation>
    </message>
    <message>
        <source>Время отправки данных:</source>
        <translation>Send times:</translation>
    </message>
    <message>
        <source>Время включения (мин)</source>
        <translation>On time (min)</translation>
    </message>
    <message>
        <source>При способе записи &quot;по времени&quot; запись в память прибора производится через равные промежутки времени независимо от состояния входов и характера движения.</source>
        <translation>In the record mode &quot;by time&quot; the unit records at equal intervals whatever its inputs and the vehicle&apos;s movement.</translation>
    </message>
    <message>
        <source>При адаптивном свособе записи прибор анализирует характер движения, состояния входов и  принимает решение, делать запись в память или нет. Таким образом экономится передаваемая информация.</source>
        <translation>In the adaptive mode the unit looks at the movement and the inputs and decides whether to record. This saves data to send.</translation>
    </message>
    <message>
        <source>Период записи - интервал времени, с которым в память прибора будут добавляться записи о текущем местоположении</source>
        <translation>Record period: the interval at which the unit records its current position</translation>
    </message>
    <message>
        <source>Цифровые входы</source>
        <translation>Digital inputs</translation>
    </message>
    <message>
        <source>Вх</source>
        <translation>In</translation>
    </message>
    <message>
        <source>Момент отсылки</source>
        <translation>Send when</translation>
    </message>
    <message>
        <source>Замкнут (0)</source>
        <translation>Closed (0)</translation>
    </message>
    <message>
        <source>Разомкнут (1)</source>
        <translation>Open (1)</translation>
    </message>
    <message>
        <source>Отсылать по</source>
        <translation>Send on</translation>
    </message>
    <message>
        <source>Использовать цифровые входы как:</source>
        <translation>Use the digital inputs as:</translation>
    </message>
    <message>
        <source>A    Обычный вход</source>
        <translation>A    Plain input</translation>
    </message>
    <message>
        <source>B    Накопительный счётчик</source>
        <translation>B    Totalling counter</translation>
    </message>
    <message>
        <source>C    Периодический счётчик</source>
        <translation>C    Periodic counter</translation>
    </message>
    <message>
        <source>Период записи показаний счётчиков (0 - отключено), с</source>
        <translation>Counter record period (0 - off), s</translation>
    </message>
    <message>
        <source>Установить настройки цифровых входов по умолчанию</source>
        <translation>Default digital input settings</translation>
    </message>
    <message>
        <source>Аналоговые входы</source>
        <translation>Analog inputs</translation>
    </message>
    <message>
        <source>Записывать как цифровые (5,6)</source>
        <translation>Record as digital (5,6)</translation>
    </message>
    <message>
        <source>Записывать изменение более   (адаптивный режим записи)</source>
        <translation>Record a change over   (adaptive record mode)</translation>
    </message>
    <message>
        <source>Период усреднения аналоговых данных (1..60 сек)</source>
        <translation>Analog averaging period (1..60 s)</translation>
    </message>
    <message>
        <source>Адаптивная запись аналоговых данных:</source>
        <translation>Adaptive analog recording:</translation>
    </message>
    <message>
        <source>Не чаще, чем период опроса</source>
        <translation>At most once a poll period</translation>
    </message>
    <message>
        <source>Не реже, чем период опроса</source>
        <translation>At least once a poll period</translation>
    </message>
    <message>
        <source>Установить настройки аналоговых входов по умолчанию</source>
        <translation>Default analog input settings</translation>
    </message>
    <message>
        <source>Контрольные точки</source>
        <translation>Control points</translation>
    </message>
    <message>
        <source>Контрольная точка 1</source>
        <translation>Control point 1</translation>
    </message>
    <message>
        <source>Координаты контрольной точки</source>
        <translation>Control point coordinates</translation>
    </message>
    <message>
        <source>Рад</source>
        <translation>Rad</translation>
    </message>
    <message>
        <source>Радиус контрольной точки</source>
        <translation>Control point radius</translation>
    </message>
    <message>
        <source>Действие                       Вх.Вых.</source>
        <translation>Action                           In  Out</translation>
    </message>
    <message>
        <source>Выход1</source>
        <translation>Out1</translation>
    </message>
    <message>
        <source>Начинать передачу</source>
        <translation>Start sending</translation>
    </message>
    <message>
        <source>Начинать передачу данных при входе в контрольную точку</source>
        <translation>Start sending data on entering the control point</translation>
    </message>
    <message>
        <source>Начинать передачу данных при выходе из контрольной точки</source>
        <translation>Start sending data on leaving the control point</translation>
    </message>
    <message>
        <source>Время включения (мин):</source>
        <translation>On time (min):</translation>
    </message>
    <message>
        <source>Время, в течение которого прибор будет пытаться отправить данные.</source>
        <translation>How long the unit keeps trying to send the data.</translation>
    </message>
    <message>
        <source>Контрольная точка 2</source>
        <translation>Control point 2</translation>
    </message>
    <message>
        <source>Контрольная точка 3</source>
        <translation>Control point 3</translation>
    </message>
    <message>
        <source>Вх. - событие входа в контрольную точку, Вых. - событие выхода</source>
        <translation>In - entering the control point, Out - leaving it</translation>
    </message>
    <message>
        <source>Дополнительно</source>
        <translation>More</translation>
    </message>
    <message>
        <source>Об устройстве</source>
        <translation>About the unit</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Прошивка</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>MAC адрес устройства</source>
        <translation>Unit MAC address</translation>
    </message>
    <message>
        <source>База устройств на сервере...</source>
        <translation>Database on a server...</translation>
    </message>
    <message>
        <source>Список устройств...</source>
        <translation>Unit list...</translation>
    </message>
    <message>
        <source>Статическая обработка данных (без движения)</source>
        <translation>Static data processing (no movement)</translation>
    </message>
    <message>
        <source>Дополнительная запись с вектором скорости</source>
        <translation>Extra record with the velocity vector</translation>
    </message>
    <message>
        <source>Проверять после записи</source>
        <translation>Verify after writing</translation>
    </message>
    <message>
        <source>Не считывать настройки из устройства</source>
        <translation>Do not read the settings from the unit</translation>
    </message>
    <message>
        <source>Записывать каждое подключённое устройство</source>
        <translation>Write every unit plugged in</translation>
    </message>
    <message>
        <source>Применяется, когда необходимо в несколько устройств прошить одни и те же настройки</source>
        <translation>For writing the same settings into several units</translation>
    </message>
    <message>
        <source>Очистить настройки (в программе)</source>
        <translation>Clear the settings (in the program)</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Установить</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Файл с настройками:</source>
        <translation>Settings file:</translation>
    </message>
    <message>
        <source>Открыть...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Считать настройки</source>
        <translation>Read settings</translation>
    </message>
</context>
<context>
    <name>Manifest</name>
    <message>
        <source>%1: строка %2: %3</source>
        <translation>%1: row %2: %3</translation>
    </message>
    <message>
        <source>%1: строка %2, столбец %3 (%4): %5</source>
        <translation>%1: row %2, column %3 (%4): %5</translation>
    </message>
    <message>
        <source>список устройств пуст</source>
        <translation>the unit list is empty</translation>
    </message>
    <message>
        <source>не является таблицей CSV</source>
        <translation>is not a CSV table</translation>
    </message>
    <message>
        <source>текст не в кодировке UTF-8</source>
        <translation>text not in UTF-8</translation>
    </message>
    <message>
        <source>кавычка не закрыта</source>
        <translation>quote not closed</translation>
    </message>
    <message>
        <source>нужен ключ вида РАЗДЕЛ.Ключ, например SERVER.Port</source>
        <translation>a key of the form SECTION.Key is needed, e.g. SERVER.Port</translation>
    </message>
    <message>
        <source>ключ не относится к устройству</source>
        <translation>the key is not one of the unit&apos;s</translation>
    </message>
    <message>
        <source>ключ уже задан в столбце %1</source>
        <translation>the key is already given in column %1</translation>
    </message>
    <message>
        <source>нет ни одного столбца с ключом</source>
        <translation>no column with a key</translation>
    </message>
    <message>
        <source>номер устройства должен быть от 1 до %1: «%2»</source>
        <translation>the unit number must be from 1 to %1: &quot;%2&quot;</translation>
    </message>
    <message>
        <source>без заголовка</source>
        <translation>no header</translation>
    </message>
    <message>
        <source>ячейка вне таблицы</source>
        <translation>cell outside the table</translation>
    </message>
    <message>
        <source>зашифрован для другого пользователя или компьютера</source>
        <translation>encrypted for another user or computer</translation>
    </message>
    <message>
        <source>%1: строка %2, столбец %3: %4</source>
        <translation>%1: row %2, column %3: %4</translation>
    </message>
    <message>
        <source>устройство %1 уже есть в строке %2</source>
        <translation>unit %1 is already in row %2</translation>
    </message>
    <message>
        <source>в списке нет ни одного устройства</source>
        <translation>the list holds no unit</translation>
    </message>
</context>
<context>
    <name>OperationTexts</name>
    <message>
        <source>Операция отменена</source>
        <translation>Operation cancelled</translation>
    </message>
</context>
<context>
    <name>ParameterTexts</name>
    <message>
        <source>Неверный IP адрес прибора</source>
        <translation>Invalid unit IP address</translation>
    </message>
    <message>
        <source>Неверная IP маска прибора</source>
        <translation>Invalid unit IP mask</translation>
    </message>
    <message>
        <source>Неверный адрес шлюза прибора</source>
        <translation>Invalid unit gateway address</translation>
    </message>
    <message>
        <source>Неверный IP адрес сервера</source>
        <translation>Invalid server IP address</translation>
    </message>
    <message>
        <source>Неверная широта контрольной точки %1</source>
        <translation>Invalid latitude of control point %1</translation>
    </message>
    <message>
        <source>Неверная долгота контрольной точки %1</source>
        <translation>Invalid longitude of control point %1</translation>
    </message>
</context>
<context>
    <name>PendingRegistry</name>
    <message>
        <source>%1: файл занят другой программой</source>
        <translation>%1: the file is in use by another program</translation>
    </message>
</context>
<context>
    <name>PgConnection</name>
    <message>
        <source>Пароль базы записан в адресе %1: пока программа работает, его видят все пользователи этого компьютера (ps), и он остаётся в истории команд. Храните пароль в ~/.pgpass (права 0600) или в файле служб ~/.pg_service.conf, а в адресе оставьте пользователя, сервер и базу.</source>
        <translation>The database password is written in the address %1: while the program runs, every user of this computer can see it (ps), and it stays in the command history. Keep the password in ~/.pgpass (mode 0600) or in the service file ~/.pg_service.conf, and leave the user, the server and the database in the address.</translation>
    </message>
    <message>
        <source>нет ответа сервера</source>
        <translation>no answer from the server</translation>
    </message>
    <message>
        <source>сервер не ответил за %1 с</source>
        <translation>the server did not answer within %1 s</translation>
    </message>
    <message>
        <source>ожидание сервера прервано остановкой</source>
        <translation>waiting for the server cut short by a stop</translation>
    </message>
    <message>
        <source>нет памяти для соединения</source>
        <translation>no memory for the connection</translation>
    </message>
    <message>
        <source>нет соединения</source>
        <translation>no connection</translation>
    </message>
    <message>
        <source>Пароль базы записан в адресе %1: пока программа работает, его видят все пользователи этого компьютера, и он остаётся в истории команд. Храните пароль в %APPDATA%\postgresql\pgpass.conf или в файле служб %APPDATA%\postgresql\.pg_service.conf, а в адресе оставьте пользователя, сервер и базу.</source>
        <translation>The database password is written in the address %1: while the program runs every user of this computer can see it, and it stays in the command history. Keep the password in %APPDATA%\postgresql\pgpass.conf or in the service file %APPDATA%\postgresql\.pg_service.conf, and leave the user, server and database in the address.</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>допустимы только цифры</source>
        <translation>only digits are allowed</translation>
    </message>
    <message>
        <source>допустимы только цифры и точка</source>
        <translation>only digits and the dot are allowed</translation>
    </message>
    <message>
        <source>допустимы символы от «0» до «z», «-» и «_»</source>
        <translation>characters from &quot;0&quot; to &quot;z&quot;, &quot;-&quot; and &quot;_&quot; are allowed</translation>
    </message>
    <message>
        <source>символ «;» недопустим</source>
        <translation>the character &quot;;&quot; is not allowed</translation>
    </message>
    <message>
        <source>не менее %1</source>
        <translation>at least %1</translation>
    </message>
    <message>
        <source>0 или %1</source>
        <translation>0 or %1</translation>
    </message>
    <message>
        <source>в позиции %1</source>
        <translation>at position %1</translation>
    </message>
    <message>
        <source>байт без символа в кодировке 1251 %1</source>
        <translation>a byte with no character in code page 1251 %1</translation>
    </message>
    <message>
        <source>управляющий символ (код %1) %2</source>
        <translation>control character (code %1) %2</translation>
    </message>
    <message>
        <source>недопустимый символ %1</source>
        <translation>character not allowed %1</translation>
    </message>
    <message>
        <source>недопустимый символ «%1» %2</source>
        <translation>character &quot;%1&quot; not allowed %2</translation>
    </message>
    <message>
        <source>пусто; нужно %1</source>
        <translation>empty; needs %1</translation>
    </message>
    <message>
        <source>не целое число; нужно %1</source>
        <translation>not a whole number; needs %1</translation>
    </message>
    <message>
        <source>%1 вне диапазона %2</source>
        <translation>%1 out of range %2</translation>
    </message>
    <message>
        <source>: %1 заменено на %2 (диапазон %3)</source>
        <translation>: %1 replaced by %2 (range %3)</translation>
    </message>
    <message>
        <source>время суток: часы × 256 + минуты (00:00..23:59 - 0..5947)</source>
        <translation>time of day: hours × 256 + minutes (00:00..23:59 is 0..5947)</translation>
    </message>
    <message>
        <source>%1 - не %2</source>
        <translation>%1 is not a %2</translation>
    </message>
    <message>
        <source>: %1 заменено на %2 (%3)</source>
        <translation>: %1 replaced by %2 (%3)</translation>
    </message>
    <message>
        <source>%1 символов, допустимо не более %2</source>
        <translation>%1 characters, at most %2 allowed</translation>
    </message>
    <message>
        <source>пусто; нужно число %1</source>
        <translation>empty; needs a number %1</translation>
    </message>
    <message>
        <source>%1: нет такого ключа; может быть, %2?</source>
        <translation>%1: no such key; did you mean %2?</translation>
    </message>
    <message>
        <source>%1: нет такого ключа в разделе %2; он в разделе %3</source>
        <translation>%1: no such key in section %2; it is in section %3</translation>
    </message>
    <message>
        <source>%1: нет такого ключа в разделе %2</source>
        <translation>%1: no such key in section %2</translation>
    </message>
    <message>
        <source>%1: нет такого раздела; может быть, %2?</source>
        <translation>%1: no such section; did you mean %2?</translation>
    </message>
    <message>
        <source>%1: нет такого раздела</source>
        <translation>%1: no such section</translation>
    </message>
    <message>
        <source>номер пункта 0..%1</source>
        <translation>item number 0..%1</translation>
    </message>
    <message>
        <source>1 (да) или 0 (нет)</source>
        <translation>1 (yes) or 0 (no)</translation>
    </message>
    <message>
        <source>: в нём нет ни одного раздела</source>
        <translation>: it holds no section</translation>
    </message>
    <message>
        <source>строка не является ни разделом, ни ключом</source>
        <translation>the line is neither a section nor a key</translation>
    </message>
    <message>
        <source>%1: ключ стоит до первого раздела</source>
        <translation>%1: the key stands before the first section</translation>
    </message>
    <message>
        <source>%1: ключ уже задан в строке %2</source>
        <translation>%1: the key is already given in line %2</translation>
    </message>
    <message>
        <source>: зашифрован для другого пользователя или компьютера</source>
        <translation>: encrypted for another user or computer</translation>
    </message>
    <message>
        <source>: в нём нет ни одного ключа</source>
        <translation>: it holds no key</translation>
    </message>
</context>
<context>
    <name>ProfileButtons</name>
    <message>
        <source>Профиль настроек (*.ini);;Все файлы (*)</source>
        <translation>Settings profile (*.ini);;All files (*)</translation>
    </message>
    <message>
        <source>Сохранить профиль...</source>
        <translation>Save profile...</translation>
    </message>
    <message>
        <source>Загрузить профиль...</source>
        <translation>Load profile...</translation>
    </message>
    <message>
        <source>Сравнить с устройством</source>
        <translation>Compare with the unit</translation>
    </message>
    <message>
        <source>Сохранить профиль</source>
        <translation>Save profile</translation>
    </message>
    <message>
        <source>Не удалось сохранить профиль %1</source>
        <translation>Could not save the profile %1</translation>
    </message>
    <message>
        <source>Профиль сохранён: %1</source>
        <translation>Profile saved: %1</translation>
    </message>
    <message>
        <source>Ключ шифрования недоступен: пароль и ключ WiFi в профиль не записаны</source>
        <translation>The encryption key is not available: the password and the WiFi key were not saved in the profile</translation>
    </message>
    <message>
        <source>Загрузить профиль</source>
        <translation>Load profile</translation>
    </message>
    <message>
        <source>Не удалось открыть файл профиля %1</source>
        <translation>Could not open the profile file %1</translation>
    </message>
    <message>
        <source> (и ещё ошибок: %1)</source>
        <translation> (and %1 more errors)</translation>
    </message>
    <message>
        <source>Профиль не загружен: </source>
        <translation>Profile not loaded: </translation>
    </message>
    <message>
        <source>Профиль загружен: %1, ключей: %2 (в устройство ничего не записано)</source>
        <translation>Profile loaded: %1, keys: %2 (nothing written to the unit)</translation>
    </message>
    <message>
        <source>Неизвестные ключи не применены: </source>
        <translation>Unknown keys not applied: </translation>
    </message>
    <message>
        <source>Настройки устройства считаны для сравнения</source>
        <translation>Unit settings read for the comparison</translation>
    </message>
</context>
<context>
    <name>ProfileCompare</name>
    <message>
        <source>(скрыт)</source>
        <translation>(hidden)</translation>
    </message>
    <message>
        <source>Сравнение с устройством</source>
        <translation>Comparison with the unit</translation>
    </message>
    <message>
        <source>Настройка</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>В устройстве</source>
        <translation>In the unit</translation>
    </message>
    <message>
        <source>В окне</source>
        <translation>In the window</translation>
    </message>
    <message>
        <source>(изменится)</source>
        <translation>(will change)</translation>
    </message>
    <message>
        <source>Устройство хранит то же, что показывает окно</source>
        <translation>The unit holds what the window shows</translation>
    </message>
    <message>
        <source>Запись изменит в устройстве настроек: %1</source>
        <translation>A write will change settings in the unit: %1</translation>
    </message>
</context>
<context>
    <name>ProfileTexts</name>
    <message>
        <source>Файл профиля пуст</source>
        <translation>The profile file is empty</translation>
    </message>
    <message>
        <source>не является файлом настроек</source>
        <translation>is not a settings file</translation>
    </message>
</context>
<context>
    <name>ProgramSettings</name>
    <message>
        <source>Не удалось сохранить файл настроек %1</source>
        <translation>Could not save the settings file %1</translation>
    </message>
    <message>
        <source>ключ шифрования не подходит</source>
        <translation>the encryption key does not fit</translation>
    </message>
    <message>
        <source>Пароль сервера и ключ сети не открыты: %1. Сохранённые значения останутся в файле настроек, пока не будут введены новые</source>
        <translation>The server password and the network key were not opened: %1. The stored values stay in the settings file until new ones are entered</translation>
    </message>
</context>
<context>
    <name>ReadCommand</name>
    <message>
        <source>Ключ шифрования недоступен: пароль и ключ WiFi в файл не записаны</source>
        <translation>The encryption key is not available: the password and the WiFi key were not written to the file</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл %1</source>
        <translation>Could not save file %1</translation>
    </message>
</context>
<context>
    <name>ReadTexts</name>
    <message>
        <source>Ошибка при открытии порта USB</source>
        <translation>Error opening the USB port</translation>
    </message>
    <message>
        <source>Ошибка чтения версии устройства</source>
        <translation>Error reading the unit version</translation>
    </message>
    <message>
        <source>Неизвестная версия</source>
        <translation>Unknown version</translation>
    </message>
    <message>
        <source>Параметры не были считаны</source>
        <translation>Parameters were not read</translation>
    </message>
    <message>
        <source>Данные успешно считаны из устройства</source>
        <translation>Data read from the unit</translation>
    </message>
    <message>
        <source>Устройство не настроено. Заполните пустые поля и нажмите кнопку &quot;Установить&quot;</source>
        <translation>The unit is not configured. Fill in the empty fields and press &quot;Write&quot;</translation>
    </message>
    <message>
        <source>Ошибка чтения периода записи</source>
        <translation>Error reading the recording period</translation>
    </message>
    <message>
        <source>Ошибка чтения периода отправки</source>
        <translation>Error reading the sending period</translation>
    </message>
    <message>
        <source>Ошибка чтения периода записи аналоговых входов</source>
        <translation>Error reading the analog inputs recording period</translation>
    </message>
    <message>
        <source>Ошибка чтения периода записи счётчиков</source>
        <translation>Error reading the counters recording period</translation>
    </message>
    <message>
        <source>Ошибка чтения пароля</source>
        <translation>Error reading the password</translation>
    </message>
    <message>
        <source>Ошибка чтения способа записи</source>
        <translation>Error reading the recording method</translation>
    </message>
    <message>
        <source>Ошибка чтения режима работы</source>
        <translation>Error reading the operating mode</translation>
    </message>
    <message>
        <source>Ошибка чтения способа записи 2</source>
        <translation>Error reading the recording method 2</translation>
    </message>
    <message>
        <source>Ошибка чтения способа записи 3</source>
        <translation>Error reading the recording method 3</translation>
    </message>
    <message>
        <source>Ошибка чтения способа записи 4</source>
        <translation>Error reading the recording method 4</translation>
    </message>
    <message>
        <source>Ошибка чтения первой контрольной точки</source>
        <translation>Error reading the first control point</translation>
    </message>
    <message>
        <source>Ошибка чтения второй контрольной точки</source>
        <translation>Error reading the second control point</translation>
    </message>
    <message>
        <source>Ошибка чтения третьей контрольной точки</source>
        <translation>Error reading the third control point</translation>
    </message>
    <message>
        <source>Ошибка чтения DHCP</source>
        <translation>Error reading DHCP</translation>
    </message>
    <message>
        <source>Ошибка чтения типа авторизации</source>
        <translation>Error reading the authentication type</translation>
    </message>
    <message>
        <source>Ошибка чтения IP сервера</source>
        <translation>Error reading the server IP</translation>
    </message>
    <message>
        <source>Ошибка чтения SERPORT</source>
        <translation>Error reading SERPORT</translation>
    </message>
    <message>
        <source>Ошибка чтения DEVIP</source>
        <translation>Error reading DEVIP</translation>
    </message>
    <message>
        <source>Ошибка чтения NETMASK</source>
        <translation>Error reading NETMASK</translation>
    </message>
    <message>
        <source>Ошибка чтения DEFGW</source>
        <translation>Error reading DEFGW</translation>
    </message>
    <message>
        <source>Ошибка чтения WKEY</source>
        <translation>Error reading WKEY</translation>
    </message>
    <message>
        <source>Ошибка чтения WFPOINT</source>
        <translation>Error reading WFPOINT</translation>
    </message>
</context>
<context>
    <name>RegistryCommands</name>
    <message>
        <source>Отправлено в базу из очереди: %1</source>
        <translation>Sent to the database from the queue: %1</translation>
    </message>
</context>
<context>
    <name>RegistryTexts</name>
    <message>
        <source>не внесено в базу: сервер недоступен, запись сохранена и будет отправлена</source>
        <translation>not entered in the database: the server cannot be reached, the record is kept and will be sent</translation>
    </message>
    <message>
        <source>не внесено в базу: %1; запись сохранена и будет отправлена</source>
        <translation>not entered in the database: %1; the record is kept and will be sent</translation>
    </message>
    <message>
        <source>База устройств %1 недоступна: %2</source>
        <translation>Device database %1 cannot be reached: %2</translation>
    </message>
</context>
<context>
    <name>ServerDatabaseDialog</name>
    <message>
        <source>База устройств на сервере</source>
        <translation>Device database on a server</translation>
    </message>
    <message>
        <source>Адрес базы PostgreSQL:</source>
        <translation>PostgreSQL database address:</translation>
    </message>
    <message>
        <source>postgresql://пользователь@сервер:5432/база</source>
        <translation>postgresql://user@server:5432/database</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Пароль программа не хранит: он берётся из ~/.pgpass, файла служб PostgreSQL или переменной PGPASSWORD.</source>
        <translation>The program does not store the password: it comes from ~/.pgpass, the PostgreSQL service file or the variable PGPASSWORD.</translation>
    </message>
    <message>
        <source>Адрес должен начинаться с postgresql://</source>
        <translation>The address must start with postgresql://</translation>
    </message>
    <message>
        <source>Соединение...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>База %1 доступна</source>
        <translation>Database %1 is reachable</translation>
    </message>
</context>
<context>
    <name>ServerRegisterStore</name>
    <message>
        <source>В очереди ждут записи для другой базы: %1</source>
        <translation>Records for another database wait in the queue: %1</translation>
    </message>
    <message>
        <source>База %1 обновлена</source>
        <translation>Database %1 updated</translation>
    </message>
    <message>
        <source>не внесено в базу: %1; очередь не записана: %2</source>
        <translation>not entered in the database: %1; the queue was not written: %2</translation>
    </message>
    <message>
        <source>сервер недоступен</source>
        <translation>the server cannot be reached</translation>
    </message>
    <message>
        <source>история не записана: %1</source>
        <translation>history not written: %1</translation>
    </message>
    <message>
        <source>история не внесена в базу: сервер недоступен, запись сохранена и будет отправлена</source>
        <translation>history not entered in the database: the server cannot be reached, the record is kept and will be sent</translation>
    </message>
    <message>
        <source>%1; загружено до ошибки: %2 из %3</source>
        <translation>%1; loaded before the error: %2 of %3</translation>
    </message>
</context>
<context>
    <name>ServiceTexts</name>
    <message>
        <source>Подключите устройство &quot;Кворватекс WiFi&quot;</source>
        <translation>Connect a &quot;Quorvatex WiFi&quot; unit</translation>
    </message>
    <message>
        <source>Вы действительно хотите стереть отладочный журнал?</source>
        <translation>Do you really want to erase the debug log?</translation>
    </message>
    <message>
        <source>Отладочный журнал стерт</source>
        <translation>Debug log erased</translation>
    </message>
    <message>
        <source>Ошибка при стирании отладочного журнала</source>
        <translation>Error erasing the debug log</translation>
    </message>
    <message>
        <source>Ошибка при чтении отладочного журнала</source>
        <translation>Error reading the debug log</translation>
    </message>
    <message>
        <source>Отладочный журнал не содержит записей</source>
        <translation>The debug log holds no records</translation>
    </message>
    <message>
        <source>Не удалось создать файл</source>
        <translation>Could not create the file</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1: %2</source>
        <translation>Could not write the file %1: %2</translation>
    </message>
    <message>
        <source>Отладочный журнал успешно считан.</source>
        <translation>Debug log read.</translation>
    </message>
</context>
<context>
    <name>StationCommand</name>
    <message>
        <source>
Список партии: </source>
        <translation>
Batch list: </translation>
    </message>
    <message>
        <source>Станция остановлена</source>
        <translation>Station stopped</translation>
    </message>
    <message>
        <source>Не подключены устройства из списка: %1</source>
        <translation>Units on the list not plugged in: %1</translation>
    </message>
    <message>
        <source>Команда station не принимает параметр %1</source>
        <translation>Command station does not take option %1</translation>
    </message>
    <message>
        <source>Команде station нужен файл настроек (профиль)</source>
        <translation>Command station needs a settings file (profile)</translation>
    </message>
    <message>
        <source>Команде station нужна база устройств: --database БАЗА.qvx</source>
        <translation>Command station needs a device database: --database DATABASE.qvx</translation>
    </message>
    <message>
        <source>--unlisted - только с --manifest</source>
        <translation>--unlisted only with --manifest</translation>
    </message>
    <message>
        <source>--fail-unit, --unplug-unit, --wrong-echo-unit и --first-unit - только с --virtual</source>
        <translation>--fail-unit, --unplug-unit, --wrong-echo-unit and --first-unit only with --virtual</translation>
    </message>
</context>
<context>
    <name>StationTexts</name>
    <message>
        <source>Записано и проверено</source>
        <translation>Written and verified</translation>
    </message>
    <message>
        <source>Записано: %1, ошибок: %2, всего: %3</source>
        <translation>Written: %1, failed: %2, total: %3</translation>
    </message>
    <message>
        <source>устройство отключено во время записи</source>
        <translation>unit unplugged during the write</translation>
    </message>
    <message>
        <source>Сначала выберите базу устройств: каждое записанное устройство заносится в неё</source>
        <translation>Choose the unit database first: every unit written is entered into it</translation>
    </message>
    <message>
        <source>Устройство %1 уже записано в этой партии. Записать его снова?</source>
        <translation>Unit %1 is already written in this batch. Write it again?</translation>
    </message>
    <message>
        <source>Подключите следующее устройство</source>
        <translation>Connect the next unit</translation>
    </message>
    <message>
        <source>Устройство %1 пропущено</source>
        <translation>Unit %1 skipped</translation>
    </message>
    <message>
        <source>Занесено в базу устройств: устройство получило новый пароль</source>
        <translation>Entered into the unit database: the unit got a new password</translation>
    </message>
    <message>
        <source>Режим записи каждого подключённого устройства был включён. Продолжить?</source>
        <translation>Writing every connected unit was on. Go on?</translation>
    </message>
    <message>
        <source>Отчёт о прежней партии (устройств: %1) не сохранён. Начать новую партию без него?</source>
        <translation>The report of the previous batch (units: %1) is not saved. Start a new batch without it?</translation>
    </message>
    <message>
        <source>нет в списке партии</source>
        <translation>not in the batch list</translation>
    </message>
    <message>
        <source>не подключено</source>
        <translation>not connected</translation>
    </message>
    <message>
        <source>не записано</source>
        <translation>not written</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>MAC-адрес</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>Прошивка</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Строка списка</source>
        <translation>List row</translation>
    </message>
    <message>
        <source>Не удалось записать отчёт %1</source>
        <translation>Could not write the report %1</translation>
    </message>
</context>
<context>
    <name>StationWindow</name>
    <message>
        <source>Партия устройств</source>
        <translation>Batch of units</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>MAC-адрес</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Сохранить отчёт...</source>
        <translation>Save report...</translation>
    </message>
    <message>
        <source>Сохранить отчёт о партии</source>
        <translation>Save the batch report</translation>
    </message>
    <message>
        <source>Отчёт CSV (*.csv);;Все файлы (*)</source>
        <translation>CSV report (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>партия-%1.csv</source>
        <translation>batch-%1.csv</translation>
    </message>
    <message>
        <source>Отчёт о партии сохранён: %1</source>
        <translation>Batch report saved: %1</translation>
    </message>
</context>
<context>
    <name>SystemReason</name>
    <message>
        <source>нет места на диске</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>превышена дисковая квота</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>файл больше, чем разрешено</source>
        <translation>file larger than allowed</translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>диск только для чтения</source>
        <translation>read-only disk</translation>
    </message>
    <message>
        <source>нет такого файла или папки</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>часть пути - не папка</source>
        <translation>part of the path is not a folder</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>слишком длинное имя</source>
        <translation>name too long</translation>
    </message>
    <message>
        <source>слишком много символических ссылок</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>файл занят</source>
        <translation>file busy</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>файл на сетевом диске больше недоступен</source>
        <translation>the file on the network drive is no longer available</translation>
    </message>
    <message>
        <source>неизвестная ошибка</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>ошибка %1 (%2)</source>
        <translation>error %1 (%2)</translation>
    </message>
    <message>
        <source>ошибка %1</source>
        <translation>error %1</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source> &lt;a href=&quot;#diagnosis&quot;&gt;Подробнее...&lt;/a&gt;</source>
        <translation> &lt;a href=&quot;#diagnosis&quot;&gt;Details...&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Выберите файл базы устройств для устройства %1</source>
        <translation>Choose the device database file for unit %1</translation>
    </message>
    <message>
        <source>Окно закроется после проверки записанного (Esc - остановить проверку)</source>
        <translation>The window closes once the write is verified (Esc - stop the check)</translation>
    </message>
    <message>
        <source>Окно закроется, когда запись и её проверка закончатся</source>
        <translation>The window closes when the write and its check end</translation>
    </message>
    <message>
        <source>Список устройств меняется, когда запись каждого подключённого устройства выключена</source>
        <translation>The unit list can be changed while writing every plugged-in unit is off</translation>
    </message>
    <message>
        <source>Список устройств партии</source>
        <translation>Unit list of the batch</translation>
    </message>
    <message>
        <source>Таблица CSV (*.csv);;Все файлы (*)</source>
        <translation>CSV table (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Не удалось открыть список устройств %1</source>
        <translation>Could not open the unit list %1</translation>
    </message>
    <message>
        <source>Список устройств не принят:
</source>
        <translation>Unit list refused:
</translation>
    </message>
    <message>
        <source>Список устройств: %1, устройств: %2</source>
        <translation>Unit list: %1, units: %2</translation>
    </message>
</context>
<context>
    <name>UnitCommand</name>
    <message>
        <source>Не удалось получить список USB-устройств</source>
        <translation>Could not get the list of USB devices</translation>
    </message>
    <message>
        <source>Устройство %1 не распознано как прибор</source>
        <translation>Device %1 is not recognised as a unit</translation>
    </message>
    <message>
        <source> (номер %1 не найден)</source>
        <translation> (number %1 not found)</translation>
    </message>
    <message>
        <source> (серийный номер %1 не найден)</source>
        <translation> (serial number %1 not found)</translation>
    </message>
    <message>
        <source>Подключено несколько устройств (%1): укажите --unit или --serial</source>
        <translation>Several units are plugged in (%1): give --unit or --serial</translation>
    </message>
    <message>
        <source>Настройки устройства считаны не полностью: профиль не с чем объединить, ничего не записано</source>
        <translation>The unit&apos;s settings were not read in full: nothing to merge the profile with, nothing written</translation>
    </message>
    <message>
        <source>стандартный ввод</source>
        <translation>standard input</translation>
    </message>
    <message>
        <source>Не удалось прочитать стандартный ввод</source>
        <translation>Could not read standard input</translation>
    </message>
    <message>
        <source>Не удалось открыть файл профиля %1</source>
        <translation>Could not open the profile file %1</translation>
    </message>
    <message>
        <source>Не удалось открыть список устройств %1</source>
        <translation>Could not open the unit list %1</translation>
    </message>
    <message>
        <source>файл настроек</source>
        <translation>settings file</translation>
    </message>
    <message>
        <source>база устройств</source>
        <translation>device database</translation>
    </message>
    <message>
        <source>Базу устройств</source>
        <translation>The device database</translation>
    </message>
    <message>
        <source>файл -srv базы устройств</source>
        <translation>-srv file of the device database</translation>
    </message>
    <message>
        <source>Файл -srv базы устройств</source>
        <translation>The -srv file of the device database</translation>
    </message>
    <message>
        <source>отчёт</source>
        <translation>report</translation>
    </message>
    <message>
        <source>Отчёт</source>
        <translation>The report</translation>
    </message>
    <message>
        <source>Один и тот же файл - %1 и %2: %3</source>
        <translation>The same file is %1 and %2: %3</translation>
    </message>
    <message>
        <source>%1 не записать: %2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>История не записана: %1</source>
        <translation>History not written: %1</translation>
    </message>
</context>
<context>
    <name>ValidationTexts</name>
    <message>
        <source>Пароль должем иметь 8 символов</source>
        <translation>The password must have 8 characters</translation>
    </message>
    <message>
        <source>Ключ сети должем иметь 5 ASCII или 10 HEX символов</source>
        <translation>The network key must have 5 ASCII or 10 HEX characters</translation>
    </message>
    <message>
        <source>Ключ сети должем иметь 13 ASCII или 26 HEX символов</source>
        <translation>The network key must have 13 ASCII or 26 HEX characters</translation>
    </message>
    <message>
        <source>Не корректный ключ сети</source>
        <translation>Invalid network key</translation>
    </message>
    <message>
        <source>Не корректный ключ сети (недопустимый символ  &quot;00&quot;)</source>
        <translation>Invalid network key (character &quot;00&quot; not allowed)</translation>
    </message>
    <message>
        <source>Неверный IP адрес сервера</source>
        <translation>Invalid server IP address</translation>
    </message>
    <message>
        <source>Неверный IP адрес прибора</source>
        <translation>Invalid unit IP address</translation>
    </message>
    <message>
        <source>Неверная IP маска прибора</source>
        <translation>Invalid unit IP mask</translation>
    </message>
    <message>
        <source>Неверный адрес шлюза прибора</source>
        <translation>Invalid unit gateway address</translation>
    </message>
    <message>
        <source>Неверный порт сервера</source>
        <translation>Invalid server port</translation>
    </message>
    <message>
        <source>Имя сети (SSID): недопустимый символ</source>
        <translation>Network name (SSID): character not allowed</translation>
    </message>
    <message>
        <source>%1: недопустимый символ &quot;$&quot;</source>
        <translation>%1: character &quot;$&quot; not allowed</translation>
    </message>
    <message>
        <source>%1: недопустимый управляющий символ</source>
        <translation>%1: control character not allowed</translation>
    </message>
    <message>
        <source>Не корректный ключ сети (недопустимый символ  &quot;24&quot; - знак &quot;$&quot;)</source>
        <translation>Invalid network key (character &quot;24&quot;, the sign &quot;$&quot;, not allowed)</translation>
    </message>
</context>
<context>
    <name>VerifyTexts</name>
    <message>
        <source>Проверка записанного...</source>
        <translation>Verifying the write...</translation>
    </message>
    <message>
        <source>Данные записаны, проверка остановлена</source>
        <translation>Data written, verification stopped</translation>
    </message>
    <message>
        <source>Занесено в базу устройств то, что хранит устройство</source>
        <translation>What the unit holds was entered into the unit database</translation>
    </message>
    <message>
        <source>Устройство хранит не то, что записано: %1</source>
        <translation>The unit does not hold what was written: %1</translation>
    </message>
    <message>
        <source>Данные записаны, но не проверены: %1</source>
        <translation>Data written but not verified: %1</translation>
    </message>
</context>
<context>
    <name>WholeFileTexts</name>
    <message>
        <source>на месте файла символическая ссылка, через ссылку файл не записывается</source>
        <translation>a symbolic link stands in the file&apos;s place; no file is written through a link</translation>
    </message>
    <message>
        <source>это не обычный файл (устройство, канал или сокет)</source>
        <translation>not a regular file (a device, pipe or socket)</translation>
    </message>
    <message>
        <source>файл другого пользователя (владелец %1, права %2), в чужой файл программа не записывает</source>
        <translation>another user&apos;s file (owner %1, mode %2); the program does not write into another user&apos;s file</translation>
    </message>
    <message>
        <source>файл могут читать другие пользователи (владелец %1, права %2), в такой файл программа не записывает</source>
        <translation>other users can read the file (owner %1, mode %2); the program does not write into such a file</translation>
    </message>
    <message>
        <source>файл другой учетной записи (владелец %1), в чужой файл программа не записывает</source>
        <translation>another account&apos;s file (owner %1); the program does not write into another account&apos;s file</translation>
    </message>
</context>
<context>
    <name>WindowOperations</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WriteTexts</name>
    <message>
        <source>Ошибка при открытии USB</source>
        <translation>Error opening USB</translation>
    </message>
    <message>
        <source>Ошибка при очистке debug лога</source>
        <translation>Error clearing the debug log</translation>
    </message>
    <message>
        <source>Ошибка отправки данных устройству</source>
        <translation>Error sending data to the unit</translation>
    </message>
    <message>
        <source>Данные успешно записаны в устройство</source>
        <translation>Data written to the unit</translation>
    </message>
    <message>
        <source>Версия прошивки устройства не известна: сначала считайте настройки, ничего не записано</source>
        <translation>The unit&apos;s firmware version is unknown: read the settings first; nothing was written</translation>
    </message>
    <message>
        <source>Настройки устройства считаны не полностью: %1. Записать всё равно?</source>
        <translation>The unit&apos;s settings were not read in full: %1. Write anyway?</translation>
    </message>
    <message>
        <source>Ошибка задания DHCP: </source>
        <translation>Error setting DHCP: </translation>
    </message>
    <message>
        <source>Ошибка задания DHCP</source>
        <translation>Error setting DHCP</translation>
    </message>
    <message>
        <source>Ошибка задания проверки подлинности: </source>
        <translation>Error setting authentication: </translation>
    </message>
    <message>
        <source>Ошибка задания проверки подлинности</source>
        <translation>Error setting authentication</translation>
    </message>
    <message>
        <source>Ошибка настройки точки доступа</source>
        <translation>Error setting the access point</translation>
    </message>
    <message>
        <source>Ошибка настройки IP устройства</source>
        <translation>Error setting the unit IP</translation>
    </message>
    <message>
        <source>Ошибка настройки маски сети</source>
        <translation>Error setting the network mask</translation>
    </message>
    <message>
        <source>Ошибка настройки шлюза</source>
        <translation>Error setting the gateway</translation>
    </message>
    <message>
        <source>Ошибка MAC адреса устройства:</source>
        <translation>Unit MAC address error:</translation>
    </message>
    <message>
        <source>Ошибка MAC адреса устройства</source>
        <translation>Unit MAC address error</translation>
    </message>
    <message>
        <source>Ошибка настройки порта:</source>
        <translation>Error setting the port:</translation>
    </message>
    <message>
        <source>Ошибка настройки порта</source>
        <translation>Error setting the port</translation>
    </message>
    <message>
        <source>Ошибка настройки IP сервера:</source>
        <translation>Error setting the server IP:</translation>
    </message>
    <message>
        <source>Ошибка настройки IP сервера</source>
        <translation>Error setting the server IP</translation>
    </message>
    <message>
        <source>Ошибка установки режима работы</source>
        <translation>Error setting the operating mode</translation>
    </message>
    <message>
        <source>Ошибка установки первой контрольной точки</source>
        <translation>Error setting the first control point</translation>
    </message>
    <message>
        <source>Ошибка установки второй контрольной точки</source>
        <translation>Error setting the second control point</translation>
    </message>
    <message>
        <source>Ошибка установки третьей контрольной точки</source>
        <translation>Error setting the third control point</translation>
    </message>
    <message>
        <source>Ошибка установки периода записи аналоговых данных</source>
        <translation>Error setting the analog data recording period</translation>
    </message>
    <message>
        <source>Ошибка установки периода записи счётчиков</source>
        <translation>Error setting the counters recording period</translation>
    </message>
    <message>
        <source>Ошибка настройки шифрования</source>
        <translation>Error setting encryption</translation>
    </message>
</context>
</TS>
