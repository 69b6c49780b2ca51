<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CliOptions</name>
    <message>
        <source>Язык: ru или en: %1</source>
        <translation>Language: ru or en: %1</translation>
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
    <name>WindowOperations</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
