#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>

#include "record/key_filter.h"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>

// The one table of field facts. Every setting of the unit is the value of one window control and
// carries that control's name. The settings file, the window binding, the parameter block and
// the text commands all read this table instead of repeating names, defaults or item lists.
//
// X(name, kind, default, maxLength, items, iniSection, iniKey, page, caption, range, filter, textRead)
//   kind       Text, Choice, Flag or Time
//   default    first-start value as text: the text itself, a choice's item index, "1"/"0" for a
//              flag, "HH:mm" for a time
//   maxLength  most characters the control accepts while typing, 0 for no limit of its own
//              (WiFiKey's limit follows bit64 at run time: ConfigRecord::wiFiKeyMaxLength())
//   items      name of the item list (LUMIVANE_ITEMS_<items>): a choice's items, or the texts a
//              text drop-down offers (the hemispheres)
//   iniSection, iniKey  where the settings file keeps it; "" for fields it does not store (the
//              complement sides of radio pairs are stored through their named side, identity never)
//   page       the page of the extended view that shows the field (WiFi, Server, Device, Digital,
//              Analog, Points, More), NoPage for the identity panel above the pages
//   caption    how every message names the field to the engineer: the window's label beside the
//              control, made unique where one label serves a row or a column of controls; in a
//              numbered group Numbered(text, n), n standing for the text's %1
//   range      the whole numbers a write accepts (Between(min, max), ZeroOrBetween(min, max) where
//              0 switches the setting off, AtLeast(min)), NoRange for a field with none; a write and
//              a profile's clamping both bring a number outside it to the nearest limit
//   filter     the window's rule for typed characters (record/key_filter.h), NoFilter for none
//   textRead   how the text read shows again what the text write sent: AsSent, Unsigned16 and
//              Signed32 for numbers the unit keeps in that many bits, CodePage for texts that
//              travel in code page 1251, WepKey for the key's bytes
//
// The rows are in the order in which resetToDefaults() sets them.

// Item texts.
#define LUMIVANE_ITEMS_None                                                                                  \
    {}
#define LUMIVANE_ITEMS_WiFiType                                                                              \
    {                                                                                                        \
        QT_TRANSLATE_NOOP("Fields", "Сеть \"Прибор - Точка доступа\""),                                      \
            QT_TRANSLATE_NOOP("Fields", "Сеть \"Прибор - Компьютер\"")                                       \
    }
#define LUMIVANE_ITEMS_Sert                                                                                  \
    { QT_TRANSLATE_NOOP("Fields", "Открытая"), QT_TRANSLATE_NOOP("Fields", "Совместная") }
#define LUMIVANE_ITEMS_WriteMethod                                                                           \
    { QT_TRANSLATE_NOOP("Fields", "Запись по времени"), QT_TRANSLATE_NOOP("Fields", "Адаптивная запись") }
#define LUMIVANE_ITEMS_SendMethod                                                                            \
    {                                                                                                        \
        QT_TRANSLATE_NOOP("Fields", "Периодическая отправка"),                                               \
            QT_TRANSLATE_NOOP("Fields", "Отправка по времени"),                                              \
            QT_TRANSLATE_NOOP("Fields", "Совмещенная отправка")                                              \
    }
#define LUMIVANE_ITEMS_InputState                                                                            \
    { QT_TRANSLATE_NOOP("Fields", "Замкнут (0)"), QT_TRANSLATE_NOOP("Fields", "Разомкнут (1)") }
#define LUMIVANE_ITEMS_AnalogMethod                                                                          \
    {                                                                                                        \
        QT_TRANSLATE_NOOP("Fields", "Не чаще, чем период опроса"),                                           \
            QT_TRANSLATE_NOOP("Fields", "Не реже, чем период опроса")                                        \
    }
#define LUMIVANE_ITEMS_NS                                                                                    \
    { "N", "S" }
#define LUMIVANE_ITEMS_EW                                                                                    \
    { "E", "W" }

// The data server a fresh installation points at: none yet ("0.0.0.0", the same text the reset
// button puts there), so nothing is sent anywhere until the engineer types the real address.
#define LUMIVANE_DEFAULT_SERVER_IP "0.0.0.0"
// The maker's web site, which the link under the window's status line opens. Kept beside the
// server address so that the program's two addresses are set in one place.
#define LUMIVANE_MAKER_SITE "https://quorvetex.example/"

#define LUMIVANE_INPUT_FIELDS(X, n)                                                                          \
    X(InputBox##n, Choice, "0", 0, InputState, "DEVICE", "InputBox" #n, Digital,                             \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Вход %1: момент отсылки"), n), NoRange, NoFilter, AsSent)        \
    X(GPRS##n, Flag, "0", 0, None, "DEVICE", "GPRS" #n, Digital,                                             \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Вход %1: отсылать по WiFi"), n), NoRange, NoFilter, AsSent)      \
    X(RadioButton##n, Flag, "1", 0, None, "", "", Digital,                                                   \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Вход %1: обычный вход"), n), NoRange, NoFilter, AsSent)          \
    X(CheckBox##n, Flag, "0", 0, None, "DEVICE", "COUNT" #n, Digital,                                        \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Вход %1: накопительный счётчик"), n), NoRange, NoFilter, AsSent) \
    X(TempBox##n, Flag, "0", 0, None, "DEVICE", "TEMP" #n, Digital,                                          \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Вход %1: периодический счётчик"), n), NoRange, NoFilter, AsSent)

#define LUMIVANE_ANALOG_FIELDS(X, n)                                                                         \
    X(AnalogWrite##n, Flag, "0", 0, None, "DEVICE", "AnalogWrite" #n, Analog,                                \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Аналоговый вход %1: записывать как цифровой"), n), NoRange,      \
      NoFilter, AsSent)

#define LUMIVANE_ANALOG_LEVELS(X, n)                                                                         \
    X(Ain##n, Text, "1023", 4, None, "DEVICE", "Ain" #n, Analog,                                             \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Аналоговый вход %1: записывать изменение более"), n),            \
      Between(3, 1023), EditKeyPress, AsSent)

#define LUMIVANE_ANALOG_AVERAGING(X, n)                                                                      \
    X(Usr##n, Text, "16", 2, None, "DEVICE", "Usr" #n, Analog,                                               \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Аналоговый вход %1: период усреднения (сек)"), n),               \
      Between(1, 60), EditKeyPress, AsSent)

#define LUMIVANE_POINT_FIELDS(X, n)                                                                          \
    X(Point##n##Latd, Text, "", 2, None, "POINTS", "p" #n "lad", Points,                                     \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: широта, градусы"), n), NoRange,            \
      Point1LatdKeyPress, AsSent)                                                                            \
    X(Point##n##Latm, Text, "", 2, None, "POINTS", "p" #n "lam", Points,                                     \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: широта, минуты"), n), NoRange,             \
      Point1LatdKeyPress, AsSent)                                                                            \
    X(Point##n##Latmm, Text, "", 5, None, "POINTS", "p" #n "lamm", Points,                                   \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: широта, доли минуты"), n), NoRange,        \
      Point1LatdKeyPress, AsSent)                                                                            \
    X(Point##n##NS, Text, "N", 1, NS, "POINTS", "p" #n "NS", Points,                                         \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: широта, полушарие"), n), NoRange,          \
      NoFilter, AsSent)                                                                                      \
    X(Point##n##Lond, Text, "", 3, None, "POINTS", "p" #n "lod", Points,                                     \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: долгота, градусы"), n), NoRange,           \
      Point1LatdKeyPress, AsSent)                                                                            \
    X(Point##n##Lonm, Text, "", 2, None, "POINTS", "p" #n "lom", Points,                                     \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: долгота, минуты"), n), NoRange,            \
      Point1LatdKeyPress, AsSent)                                                                            \
    X(Point##n##Lonmm, Text, "", 5, None, "POINTS", "p" #n "lomm", Points,                                   \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: долгота, доли минуты"), n), NoRange,       \
      Point1LatdKeyPress, AsSent)                                                                            \
    X(Point##n##EW, Text, "E", 1, EW, "POINTS", "p" #n "EW", Points,                                         \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: долгота, полушарие"), n), NoRange,         \
      NoFilter, AsSent)                                                                                      \
    X(Point##n##Rad, Text, "50", 0, None, "POINTS", "p" #n "rad", Points,                                    \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: радиус"), n), AtLeast(10),                 \
      Point1LatdKeyPress, AsSent)                                                                            \
    X(Point##n##InOut, Flag, "0", 0, None, "POINTS", "p" #n "inout", Points,                                 \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: выход 1 при входе"), n), NoRange,          \
      NoFilter, AsSent)                                                                                      \
    X(Point##n##OutOut, Flag, "0", 0, None, "POINTS", "p" #n "outout", Points,                               \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: выход 1 при выходе"), n), NoRange,         \
      NoFilter, AsSent)                                                                                      \
    X(Point##n##InGPRS, Flag, "0", 0, None, "POINTS", "p" #n "ingprs", Points,                               \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: начинать передачу при входе"), n),         \
      NoRange, NoFilter, AsSent)                                                                             \
    X(Point##n##OutGPRS, Flag, "0", 0, None, "POINTS", "p" #n "outgprs", Points,                             \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: начинать передачу при выходе"), n),        \
      NoRange, NoFilter, AsSent)                                                                             \
    X(edPoint##n##OnTime, Text, "1", 0, None, "POINTS", "p" #n "ontime", Points,                             \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Контрольная точка %1: время включения (мин)"), n),               \
      Between(0, 60), Point1LatdKeyPress, AsSent)

#define LUMIVANE_SEND_TIME(X, n)                                                                             \
    X(SendTime##n, Time, "00:00", 0, None, "DEVICE", "OnTime" #n, Device,                                    \
      Numbered(QT_TRANSLATE_NOOP("Fields", "Время отправки данных %1"), n), NoRange, NoFilter, AsSent)

#define LUMIVANE_FIELDS(X)                                                                                   \
    /* WiFi network */                                                                                       \
    X(rgWiFiType, Choice, "0", 0, WiFiType, "NET", "NetType", WiFi, QT_TRANSLATE_NOOP("Fields", "Тип сети"), \
      NoRange, NoFilter, AsSent)                                                                             \
    X(WiFiName, Text, "", 35, None, "NET", "WiFiName", WiFi, QT_TRANSLATE_NOOP("Fields", "Имя сети (SSID)"), \
      NoRange, PassEdit, CodePage)                                                                           \
    X(NoEncr, Flag, "1", 0, None, "NET", "NoCrypt", WiFi, QT_TRANSLATE_NOOP("Fields", "Без шифрования"),     \
      NoRange, NoFilter, AsSent)                                                                             \
    X(WEP, Flag, "0", 0, None, "", "", WiFi, QT_TRANSLATE_NOOP("Fields", "Шифрование WEP"), NoRange,         \
      NoFilter, AsSent)                                                                                      \
    X(bit64, Flag, "1", 0, None, "NET", "64bit", WiFi, QT_TRANSLATE_NOOP("Fields", "Ключ 64 битный"),        \
      NoRange, NoFilter, AsSent)                                                                             \
    X(bit128, Flag, "0", 0, None, "", "", WiFi, QT_TRANSLATE_NOOP("Fields", "Ключ 128 битный"), NoRange,     \
      NoFilter, AsSent)                                                                                      \
    X(WiFiKey, Text, "", 26, None, "NET", "WiFiKey", WiFi, QT_TRANSLATE_NOOP("Fields", "Ключ сети"),         \
      NoRange, WiFiKeyKeyPress, WepKey)                                                                      \
    X(Sert, Choice, "0", 0, Sert, "NET", "Sert", WiFi, QT_TRANSLATE_NOOP("Fields", "Проверка подлинности"),  \
      NoRange, NoFilter, AsSent)                                                                             \
    /* the unit's addressing */                                                                              \
    X(AutoIP, Flag, "1", 0, None, "NET", "AutoIP", WiFi,                                                     \
      QT_TRANSLATE_NOOP("Fields", "Получить IP-адрес автоматически"), NoRange, NoFilter, AsSent)             \
    X(RadioButton6, Flag, "0", 0, None, "", "", WiFi,                                                        \
      QT_TRANSLATE_NOOP("Fields", "Использовать следующие настройки сети"), NoRange, NoFilter, AsSent)       \
    X(DevIP, Text, "192.168.0.2", 0, None, "NET", "DevIP", WiFi,                                             \
      QT_TRANSLATE_NOOP("Fields", "IP устройства"), NoRange, ipKeyPress, CodePage)                           \
    X(Netmask, Text, "255.255.255.0", 0, None, "NET", "Netmask", WiFi,                                       \
      QT_TRANSLATE_NOOP("Fields", "Маска подсети"), NoRange, ipKeyPress, CodePage)                           \
    X(DefGW, Text, "192.168.0.1", 0, None, "NET", "DefGW", WiFi, QT_TRANSLATE_NOOP("Fields", "Шлюз"),        \
      NoRange, ipKeyPress, CodePage)                                                                         \
    /* data server */                                                                                        \
    X(ip, Text, LUMIVANE_DEFAULT_SERVER_IP, 0, None, "SERVER", "IP", Server,                                 \
      QT_TRANSLATE_NOOP("Fields", "IP сервера"), NoRange, ipKeyPress, CodePage)                              \
    X(port, Text, "2224", 0, None, "SERVER", "Port", Server, QT_TRANSLATE_NOOP("Fields", "Порт сервера"),    \
      NoRange, EditKeyPress, CodePage)                                                                       \
    X(edPassword, Text, "", 8, None, "SERVER", "ServPassDef", Server,                                        \
      QT_TRANSLATE_NOOP("Fields", "Пароль сервера"), NoRange, PassEdit, CodePage)                            \
    /* recording and sending */                                                                              \
    X(WriteMethod, Choice, "1", 0, WriteMethod, "DEVICE", "WriteMethod", Device,                             \
      QT_TRANSLATE_NOOP("Fields", "Способ записи"), NoRange, NoFilter, AsSent)                               \
    /* seconds or metres, as the recording method decides; the caption names both */                         \
    X(Edit1, Text, "5", 3, None, "DEVICE", "PeriodDef", Device,                                              \
      QT_TRANSLATE_NOOP("Fields", "Период (интервал) записи точек"), Between(1, 600), EditKeyPress,          \
      Unsigned16)                                                                                            \
    X(cbSendMethod, Choice, "0", 0, SendMethod, "DEVICE", "SendMethod", Device,                              \
      QT_TRANSLATE_NOOP("Fields", "Способ отсылки данных"), NoRange, NoFilter, AsSent)                       \
    /* 0 switches periodic sending off */                                                                    \
    X(Edit2, Text, "120", 5, None, "DEVICE", "PeriodSendDef", Device,                                        \
      QT_TRANSLATE_NOOP("Fields", "Период отсылки данных (сек)"), ZeroOrBetween(30, 600), EditKeyPress,      \
      Signed32)                                                                                              \
    LUMIVANE_SEND_TIME(X, 1)                                                                                 \
    LUMIVANE_SEND_TIME(X, 2)                                                                                 \
    LUMIVANE_SEND_TIME(X, 3)                                                                                 \
    /* the first sending time is never off: a negative one becomes 1, while 0 is kept as typed */            \
    X(OnTime1, Text, "1", 3, None, "DEVICE", "DurationTime1", Device,                                        \
      QT_TRANSLATE_NOOP("Fields", "Время включения 1 (мин)"), ZeroOrBetween(1, 180), EditKeyPress, AsSent)   \
    X(OnTime2, Text, "1", 3, None, "DEVICE", "DurationTime2", Device,                                        \
      QT_TRANSLATE_NOOP("Fields", "Время включения 2 (мин)"), Between(0, 180), EditKeyPress, AsSent)         \
    X(OnTime3, Text, "1", 3, None, "DEVICE", "DurationTime3", Device,                                        \
      QT_TRANSLATE_NOOP("Fields", "Время включения 3 (мин)"), Between(0, 180), EditKeyPress, AsSent)         \
    /* digital inputs */                                                                                     \
    LUMIVANE_INPUT_FIELDS(X, 1)                                                                              \
    LUMIVANE_INPUT_FIELDS(X, 2)                                                                              \
    LUMIVANE_INPUT_FIELDS(X, 3)                                                                              \
    LUMIVANE_INPUT_FIELDS(X, 4)                                                                              \
    /* the two counter periods travel as the two 16-bit halves of one number */                              \
    X(CounterTime, Text, "3600", 0, None, "DEVICE", "CounterTime", Digital,                                  \
      QT_TRANSLATE_NOOP("Fields", "Период записи показаний счётчиков 1,2 (с)"), Between(0, 65535),           \
      EditKeyPress, Unsigned16)                                                                              \
    X(CounterTime34, Text, "0", 0, None, "DEVICE", "CounterTime34", Digital,                                 \
      QT_TRANSLATE_NOOP("Fields", "Период записи показаний счётчиков 3,4 (с)"), Between(0, 65535),           \
      EditKeyPress, Unsigned16)                                                                              \
    /* analog inputs */                                                                                      \
    LUMIVANE_ANALOG_FIELDS(X, 1)                                                                             \
    LUMIVANE_ANALOG_FIELDS(X, 2)                                                                             \
    LUMIVANE_ANALOG_LEVELS(X, 1)                                                                             \
    LUMIVANE_ANALOG_LEVELS(X, 2)                                                                             \
    LUMIVANE_ANALOG_AVERAGING(X, 1)                                                                          \
    LUMIVANE_ANALOG_AVERAGING(X, 2)                                                                          \
    X(AnalogTime, Text, "3600", 0, None, "DEVICE", "AnalogTime", Analog,                                     \
      QT_TRANSLATE_NOOP("Fields", "Период опроса аналоговых входов, с"), Between(10, 3600), EditKeyPress,    \
      Unsigned16)                                                                                            \
    X(AnalogMethod, Choice, "1", 0, AnalogMethod, "DEVICE", "AnalogMethod", Analog,                          \
      QT_TRANSLATE_NOOP("Fields", "Адаптивная запись аналоговых данных"), NoRange, NoFilter, AsSent)         \
    /* control points */                                                                                     \
    LUMIVANE_POINT_FIELDS(X, 1)                                                                              \
    LUMIVANE_POINT_FIELDS(X, 2)                                                                              \
    LUMIVANE_POINT_FIELDS(X, 3)                                                                              \
    /* service options */                                                                                    \
    X(StaticBox, Flag, "0", 0, None, "DEVICE", "StaticWrite", More,                                          \
      QT_TRANSLATE_NOOP("Fields", "Статическая обработка данных (без движения)"), NoRange, NoFilter, AsSent) \
    X(WideWrite, Flag, "0", 0, None, "DEVICE", "WideWrite", More,                                            \
      QT_TRANSLATE_NOOP("Fields", "Дополнительная запись с вектором скорости"), NoRange, NoFilter, AsSent)   \
    X(UnReadBox, Flag, "0", 0, None, "MISC", "UnRead", More,                                                 \
      QT_TRANSLATE_NOOP("Fields", "Не считывать настройки из устройства"), NoRange, NoFilter, AsSent)        \
    X(VerifyBox, Flag, "1", 0, None, "MISC", "Verify", More,                                                 \
      QT_TRANSLATE_NOOP("Fields", "Проверять после записи"), NoRange, NoFilter, AsSent)                      \
    X(StationBox, Flag, "0", 0, None, "MISC", "Station", More,                                               \
      QT_TRANSLATE_NOOP("Fields", "Записывать каждое подключённое устройство"), NoRange, NoFilter, AsSent)   \
    /* identity panels: shown, never edited, never stored */                                                 \
    X(SerNum, Text, "Номер", 0, None, "", "", NoPage, QT_TRANSLATE_NOOP("Fields", "Номер"), NoRange,         \
      NoFilter, AsSent)                                                                                      \
    X(Panel16, Text, "Прошивка", 0, None, "", "", More, QT_TRANSLATE_NOOP("Fields", "Версия прошивки"),      \
      NoRange, NoFilter, AsSent)                                                                             \
    X(MacView, Text, "00 50 25 00 00 00", 0, None, "", "", More,                                             \
      QT_TRANSLATE_NOOP("Fields", "MAC адрес устройства"), NoRange, NoFilter, AsSent)

enum class Field {
#define LUMIVANE_FIELD_ENUM(name, ...) name,
    LUMIVANE_FIELDS(LUMIVANE_FIELD_ENUM)
#undef LUMIVANE_FIELD_ENUM
};

inline constexpr std::size_t kFieldCount = 0
#define LUMIVANE_FIELD_COUNT(name, ...) +1
    LUMIVANE_FIELDS(LUMIVANE_FIELD_COUNT)
#undef LUMIVANE_FIELD_COUNT
    ;

enum class FieldKind { Text, Choice, Flag, Time };

// The whole numbers a write accepts for a field; a number outside them becomes the nearest limit.
struct FieldRange {
    int min;
    int max;              // INT_MAX: no upper limit
    bool zeroToo = false; // 0 is taken besides min..max (it switches the setting off)

    bool hasMax() const { return max != std::numeric_limits<int>::max(); }
    bool contains(long long value) const { return (zeroToo && value == 0) || (value >= min && value <= max); }
    // The value itself when the range takes it, else the limit it is brought to.
    long long limited(long long value) const {
        if (contains(value))
            return value;
        return value < min ? min : max;
    }
};

// How the text read shows again what the text write sent.
enum class TextRead {
    AsSent,     // as it was
    Unsigned16, // the low 16 bits of the number, without sign
    Signed32,   // the number as a signed 32-bit one
    CodePage,   // the text through code page 1251 and back
    WepKey,     // the key's bytes: characters when all are printable, else hexadecimal
};

struct FieldInfo {
    Field field;
    QString name; // the control's name, also the field's name everywhere
    FieldKind kind;
    // First-start default; only the member of the field's kind is meaningful.
    QString defaultText;
    int defaultChoice = 0;
    bool defaultFlag = false;
    QTime defaultTime;
    int maxLength = 0;  // 0: no limit of the control's own
    QStringList items;  // choice items, or the texts a text drop-down offers
    QString iniSection; // empty when the settings file does not store the field
    QString iniKey;
    // The page and the caption in Russian, as the table holds them; fieldPage() and fieldCaption()
    // (record/field_captions.h) give them in the program's language.
    QString page;    // the page of the extended view as its tab reads; empty above the pages
    QString caption; // the field as messages name it, unique among the fields
    // The caption as the catalogue knows it: the numbered groups share one text, their number
    // standing for %1 (0: a caption of its own, without one).
    const char *captionSource = "";
    int captionNumber = 0;
    std::optional<FieldRange> range;
    std::optional<KeyFilter> keyFilter;
    TextRead textRead = TextRead::AsSent;

    bool stored() const { return !iniKey.isEmpty(); }
};

// The facts of one field.
const FieldInfo &fieldInfo(Field field);
// Every field in table order.
const std::array<FieldInfo, kFieldCount> &allFields();
// The field of that exact name (case matters), or nothing.
std::optional<Field> fieldByName(QStringView name);
inline QString fieldName(Field field) {
    return fieldInfo(field).name;
}
// The two secrets: the server password and the WiFi key, sealed in files and hidden in output.
inline bool isCredential(Field field) {
    return field == Field::edPassword || field == Field::WiFiKey;
}

// The fields of the numbered groups, so that loops over inputs and points need no name building.
struct InputFields { // digital input n, 1..4
    Field InputBox, GPRS, RadioButton, CheckBox, TempBox;
};
struct AnalogFields { // analog input n, 1..2
    Field AnalogWrite, Ain, Usr;
};
struct SendFields { // sending time n, 1..3
    Field SendTime, OnTime;
};
struct PointFields { // control point n, 1..3
    Field Latd, Latm, Latmm, NS, Lond, Lonm, Lonmm, EW, Rad, InOut, OutOut, InGPRS, OutGPRS, OnTime;
};
const InputFields &inputFields(int n);
const AnalogFields &analogFields(int n);
const SendFields &sendFields(int n);
const PointFields &pointFields(int n);

// The hemisphere rule, the same on every path: "S" or "s" is south, "W" or "w" is west; any other
// text, the empty one included, is north or east.
bool isSouth(QStringView hemisphere);
bool isWest(QStringView hemisphere);
