#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>

#include <array>
#include <cstddef>
#include <optional>

// The one table of field facts. Every setting of the unit is the value of one window control and
// carries that control's name. The settings file, the window binding, the parameter block and
// the text commands all read this table instead of repeating names, defaults or item lists.
//
// X(name, kind, default, maxLength, items, iniSection, iniKey)
//   kind       Text, Choice, Flag or Time
//   default    first-start value as text: the text itself, a choice's item index, "1"/"0" for a
//              flag, "HH:mm" for a time
//   maxLength  most characters the control accepts while typing, 0 for no limit of its own
//              (WiFiKey's limit follows bit64 at run time: ConfigRecord::wiFiKeyMaxLength())
//   items      name of the item list (LUMIVANE_ITEMS_<items>): a choice's items, or the texts a
//              text drop-down offers (the hemispheres)
//   iniSection, iniKey  where the settings file keeps it; "" for fields it does not store (the
//              complement sides of radio pairs are stored through their named side, identity never)
//
// The rows are in the order in which resetToDefaults() sets them.

// Item texts.
#define LUMIVANE_ITEMS_None                                                                                  \
    {}
#define LUMIVANE_ITEMS_WiFiType                                                                              \
    { "Сеть \"Прибор - Точка доступа\"", "Сеть \"Прибор - Компьютер\"" }
#define LUMIVANE_ITEMS_Sert                                                                                  \
    { "Открытая", "Совместная" }
#define LUMIVANE_ITEMS_WriteMethod                                                                           \
    { "Запись по времени", "Адаптивная запись" }
#define LUMIVANE_ITEMS_SendMethod                                                                            \
    { "Периодическая отправка", "Отправка по времени", "Совмещенная отправка" }
#define LUMIVANE_ITEMS_InputState                                                                            \
    { "Замкнут (0)", "Разомкнут (1)" }
#define LUMIVANE_ITEMS_AnalogMethod                                                                          \
    { "Не чаще, чем период опроса", "Не реже, чем период опроса" }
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
    X(InputBox##n, Choice, "0", 0, InputState, "DEVICE", "InputBox" #n)                                      \
    X(GPRS##n, Flag, "0", 0, None, "DEVICE", "GPRS" #n)                                                      \
    X(RadioButton##n, Flag, "1", 0, None, "", "")                                                            \
    X(CheckBox##n, Flag, "0", 0, None, "DEVICE", "COUNT" #n)                                                 \
    X(TempBox##n, Flag, "0", 0, None, "DEVICE", "TEMP" #n)

#define LUMIVANE_POINT_FIELDS(X, n)                                                                          \
    X(Point##n##Latd, Text, "", 2, None, "POINTS", "p" #n "lad")                                             \
    X(Point##n##Latm, Text, "", 2, None, "POINTS", "p" #n "lam")                                             \
    X(Point##n##Latmm, Text, "", 5, None, "POINTS", "p" #n "lamm")                                           \
    X(Point##n##NS, Text, "N", 1, NS, "POINTS", "p" #n "NS")                                                 \
    X(Point##n##Lond, Text, "", 3, None, "POINTS", "p" #n "lod")                                             \
    X(Point##n##Lonm, Text, "", 2, None, "POINTS", "p" #n "lom")                                             \
    X(Point##n##Lonmm, Text, "", 5, None, "POINTS", "p" #n "lomm")                                           \
    X(Point##n##EW, Text, "E", 1, EW, "POINTS", "p" #n "EW")                                                 \
    X(Point##n##Rad, Text, "50", 0, None, "POINTS", "p" #n "rad")                                            \
    X(Point##n##InOut, Flag, "0", 0, None, "POINTS", "p" #n "inout")                                         \
    X(Point##n##OutOut, Flag, "0", 0, None, "POINTS", "p" #n "outout")                                       \
    X(Point##n##InGPRS, Flag, "0", 0, None, "POINTS", "p" #n "ingprs")                                       \
    X(Point##n##OutGPRS, Flag, "0", 0, None, "POINTS", "p" #n "outgprs")                                     \
    X(edPoint##n##OnTime, Text, "1", 0, None, "POINTS", "p" #n "ontime")

#define LUMIVANE_FIELDS(X)                                                                                   \
    /* WiFi network */                                                                                       \
    X(rgWiFiType, Choice, "0", 0, WiFiType, "NET", "NetType")                                                \
    X(WiFiName, Text, "", 35, None, "NET", "WiFiName")                                                       \
    X(NoEncr, Flag, "1", 0, None, "NET", "NoCrypt")                                                          \
    X(WEP, Flag, "0", 0, None, "", "")                                                                       \
    X(bit64, Flag, "1", 0, None, "NET", "64bit")                                                             \
    X(bit128, Flag, "0", 0, None, "", "")                                                                    \
    X(WiFiKey, Text, "", 26, None, "NET", "WiFiKey")                                                         \
    X(Sert, Choice, "0", 0, Sert, "NET", "Sert")                                                             \
    /* the unit's addressing */                                                                              \
    X(AutoIP, Flag, "1", 0, None, "NET", "AutoIP")                                                           \
    X(RadioButton6, Flag, "0", 0, None, "", "")                                                              \
    X(DevIP, Text, "192.168.0.2", 0, None, "NET", "DevIP")                                                   \
    X(Netmask, Text, "255.255.255.0", 0, None, "NET", "Netmask")                                             \
    X(DefGW, Text, "192.168.0.1", 0, None, "NET", "DefGW")                                                   \
    /* data server */                                                                                        \
    X(ip, Text, LUMIVANE_DEFAULT_SERVER_IP, 0, None, "SERVER", "IP")                                         \
    X(port, Text, "2224", 0, None, "SERVER", "Port")                                                         \
    X(edPassword, Text, "", 8, None, "SERVER", "ServPassDef")                                                \
    /* recording and sending */                                                                              \
    X(WriteMethod, Choice, "1", 0, WriteMethod, "DEVICE", "WriteMethod")                                     \
    X(Edit1, Text, "5", 3, None, "DEVICE", "PeriodDef")                                                      \
    X(cbSendMethod, Choice, "0", 0, SendMethod, "DEVICE", "SendMethod")                                      \
    X(Edit2, Text, "120", 5, None, "DEVICE", "PeriodSendDef")                                                \
    X(SendTime1, Time, "00:00", 0, None, "DEVICE", "OnTime1")                                                \
    X(SendTime2, Time, "00:00", 0, None, "DEVICE", "OnTime2")                                                \
    X(SendTime3, Time, "00:00", 0, None, "DEVICE", "OnTime3")                                                \
    X(OnTime1, Text, "1", 3, None, "DEVICE", "DurationTime1")                                                \
    X(OnTime2, Text, "1", 3, None, "DEVICE", "DurationTime2")                                                \
    X(OnTime3, Text, "1", 3, None, "DEVICE", "DurationTime3")                                                \
    /* digital inputs */                                                                                     \
    LUMIVANE_INPUT_FIELDS(X, 1)                                                                              \
    LUMIVANE_INPUT_FIELDS(X, 2)                                                                              \
    LUMIVANE_INPUT_FIELDS(X, 3)                                                                              \
    LUMIVANE_INPUT_FIELDS(X, 4)                                                                              \
    X(CounterTime, Text, "3600", 0, None, "DEVICE", "CounterTime")                                           \
    X(CounterTime34, Text, "0", 0, None, "DEVICE", "CounterTime34")                                          \
    /* analog inputs */                                                                                      \
    X(AnalogWrite1, Flag, "0", 0, None, "DEVICE", "AnalogWrite1")                                            \
    X(AnalogWrite2, Flag, "0", 0, None, "DEVICE", "AnalogWrite2")                                            \
    X(Ain1, Text, "1023", 4, None, "DEVICE", "Ain1")                                                         \
    X(Ain2, Text, "1023", 4, None, "DEVICE", "Ain2")                                                         \
    X(Usr1, Text, "16", 2, None, "DEVICE", "Usr1")                                                           \
    X(Usr2, Text, "16", 2, None, "DEVICE", "Usr2")                                                           \
    X(AnalogTime, Text, "3600", 0, None, "DEVICE", "AnalogTime")                                             \
    X(AnalogMethod, Choice, "1", 0, AnalogMethod, "DEVICE", "AnalogMethod")                                  \
    /* control points */                                                                                     \
    LUMIVANE_POINT_FIELDS(X, 1)                                                                              \
    LUMIVANE_POINT_FIELDS(X, 2)                                                                              \
    LUMIVANE_POINT_FIELDS(X, 3)                                                                              \
    /* service options */                                                                                    \
    X(StaticBox, Flag, "0", 0, None, "DEVICE", "StaticWrite")                                                \
    X(WideWrite, Flag, "0", 0, None, "DEVICE", "WideWrite")                                                  \
    X(UnReadBox, Flag, "0", 0, None, "MISC", "UnRead")                                                       \
    X(VerifyBox, Flag, "1", 0, None, "MISC", "Verify")                                                       \
    X(StationBox, Flag, "0", 0, None, "MISC", "Station")                                                     \
    /* identity panels: shown, never edited, never stored */                                                 \
    X(SerNum, Text, "Номер", 0, None, "", "")                                                                \
    X(Panel16, Text, "Прошивка", 0, None, "", "")                                                            \
    X(MacView, Text, "00 50 25 00 00 00", 0, None, "", "")

enum class Field {
#define LUMIVANE_FIELD_ENUM(name, kind, def, maxLength, items, section, key) name,
    LUMIVANE_FIELDS(LUMIVANE_FIELD_ENUM)
#undef LUMIVANE_FIELD_ENUM
};

inline constexpr std::size_t kFieldCount = 0
#define LUMIVANE_FIELD_COUNT(name, kind, def, maxLength, items, section, key) +1
    LUMIVANE_FIELDS(LUMIVANE_FIELD_COUNT)
#undef LUMIVANE_FIELD_COUNT
    ;

enum class FieldKind { Text, Choice, Flag, Time };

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
