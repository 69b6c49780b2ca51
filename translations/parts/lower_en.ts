<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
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
