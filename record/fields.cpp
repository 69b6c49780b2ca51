#include "record/fields.h"

#include <QHash>

#include <initializer_list>

namespace {

QStringList itemList(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// A caption of the table: its text and, in a numbered group, the number its %1 stands for.
struct Caption {
    Caption(const char *text) : text(text) {} // implicit: a plain caption stands in the table as its text
    Caption(const char *text, int number) : text(text), number(number) {}
    const char *text;
    int number = 0;
};
Caption Numbered(const char *text, int number) {
    return {text, number};
}

// The words of the table's last columns.
namespace row {
const char *const WiFi = QT_TRANSLATE_NOOP("Fields", "Настройки  WiFi");
const char *const Server = QT_TRANSLATE_NOOP("Fields", "Настройки сервера");
const char *const Device = QT_TRANSLATE_NOOP("Fields", "Настройки устройства");
const char *const Digital = QT_TRANSLATE_NOOP("Fields", "Цифровые входы");
const char *const Analog = QT_TRANSLATE_NOOP("Fields", "Аналоговые входы");
const char *const Points = QT_TRANSLATE_NOOP("Fields", "Контрольные точки");
const char *const More = QT_TRANSLATE_NOOP("Fields", "Дополнительно");
const char *const NoPage = "";

constexpr std::optional<FieldRange> NoRange;
constexpr std::optional<FieldRange> Between(int min, int max) {
    return FieldRange{min, max};
}
constexpr std::optional<FieldRange> ZeroOrBetween(int min, int max) {
    return FieldRange{min, max, true};
}
constexpr std::optional<FieldRange> AtLeast(int min) {
    return FieldRange{min, std::numeric_limits<int>::max()};
}

constexpr std::optional<KeyFilter> NoFilter;
constexpr std::optional<KeyFilter> EditKeyPress = KeyFilter::EditKeyPress;
constexpr std::optional<KeyFilter> ipKeyPress = KeyFilter::ipKeyPress;
constexpr std::optional<KeyFilter> PassEdit = KeyFilter::PassEdit;
constexpr std::optional<KeyFilter> Point1LatdKeyPress = KeyFilter::Point1LatdKeyPress;
constexpr std::optional<KeyFilter> WiFiKeyKeyPress = KeyFilter::WiFiKeyKeyPress;

constexpr TextRead AsSent = TextRead::AsSent;
constexpr TextRead Unsigned16 = TextRead::Unsigned16;
constexpr TextRead Signed32 = TextRead::Signed32;
constexpr TextRead CodePage = TextRead::CodePage;
constexpr TextRead WepKey = TextRead::WepKey;
} // namespace row

FieldInfo makeInfo(Field field, const char *name, FieldKind kind, const char *def, int maxLength,
                   QStringList items, const char *section, const char *key, const char *page, Caption caption,
                   std::optional<FieldRange> range, std::optional<KeyFilter> filter, TextRead textRead) {
    FieldInfo info;
    info.field = field;
    info.name = QString::fromUtf8(name);
    info.kind = kind;
    const QString text = QString::fromUtf8(def);
    switch (kind) {
    case FieldKind::Text:
        info.defaultText = text;
        break;
    case FieldKind::Choice:
        info.defaultChoice = text.toInt();
        break;
    case FieldKind::Flag:
        info.defaultFlag = text == QLatin1String("1");
        break;
    case FieldKind::Time:
        info.defaultTime = QTime::fromString(text, QStringLiteral("HH:mm"));
        break;
    }
    info.maxLength = maxLength;
    info.items = std::move(items);
    info.iniSection = QString::fromUtf8(section);
    info.iniKey = QString::fromUtf8(key);
    info.page = QString::fromUtf8(page);
    info.captionSource = caption.text;
    info.captionNumber = caption.number;
    info.caption = QString::fromUtf8(caption.text);
    if (caption.number > 0)
        info.caption = info.caption.arg(caption.number);
    info.range = range;
    info.keyFilter = filter;
    info.textRead = textRead;
    return info;
}

const std::array<FieldInfo, kFieldCount> &table() {
    static const std::array<FieldInfo, kFieldCount> fields{{
#define LUMIVANE_FIELD_INFO(name, kind, def, maxLength, items, section, key, page, caption, range, filter,   \
                            textRead)                                                                        \
    makeInfo(Field::name, #name, FieldKind::kind, def, maxLength, itemList(LUMIVANE_ITEMS_##items), section, \
             key, row::page, caption, row::range, row::filter, row::textRead),
        LUMIVANE_FIELDS(LUMIVANE_FIELD_INFO)
#undef LUMIVANE_FIELD_INFO
    }};
    return fields;
}

// The group number n counts from 1. Out of range it trips the assertion in a debug build;
// otherwise it is clamped, so with four inputs 0 gives the first and 5 the last, and the index
// stays inside the array.
template <typename T, std::size_t N> const T &pick(const std::array<T, N> &list, int n) {
    Q_ASSERT(n >= 1 && n <= static_cast<int>(N));
    return list[static_cast<std::size_t>(qBound(1, n, static_cast<int>(N)) - 1)];
}

// The letter must be passed in upper case, since only its lower-case form is added. The size test
// comes first so that text[0] is not read from an empty view; "South" or "S " does not match.
bool isLetter(QStringView text, char16_t letter) {
    return text.size() == 1 && (text[0] == QChar(letter) || text[0] == QChar(letter).toLower());
}

} // namespace

const FieldInfo &fieldInfo(Field field) {
    return table()[static_cast<std::size_t>(field)];
}

const std::array<FieldInfo, kFieldCount> &allFields() {
    return table();
}

std::optional<Field> fieldByName(QStringView name) {
    // Keyed by control name, not by settings file key: "edPassword" is found, "ServPassDef" is
    // not. Names cannot collide, because each is also an enumerator of Field.
    static const QHash<QString, Field> byName = [] {
        QHash<QString, Field> hash;
        for (const FieldInfo &info : table())
            hash.insert(info.name, info.field);
        return hash;
    }();
    const auto it = byName.constFind(name.toString());
    if (it == byName.constEnd())
        return std::nullopt;
    return *it;
}

const InputFields &inputFields(int n) {
    static const std::array<InputFields, 4> inputs{{
        {Field::InputBox1, Field::GPRS1, Field::RadioButton1, Field::CheckBox1, Field::TempBox1},
        {Field::InputBox2, Field::GPRS2, Field::RadioButton2, Field::CheckBox2, Field::TempBox2},
        {Field::InputBox3, Field::GPRS3, Field::RadioButton3, Field::CheckBox3, Field::TempBox3},
        {Field::InputBox4, Field::GPRS4, Field::RadioButton4, Field::CheckBox4, Field::TempBox4},
    }};
    return pick(inputs, n);
}

const AnalogFields &analogFields(int n) {
    static const std::array<AnalogFields, 2> inputs{{
        {Field::AnalogWrite1, Field::Ain1, Field::Usr1},
        {Field::AnalogWrite2, Field::Ain2, Field::Usr2},
    }};
    return pick(inputs, n);
}

const SendFields &sendFields(int n) {
    static const std::array<SendFields, 3> times{{
        {Field::SendTime1, Field::OnTime1},
        {Field::SendTime2, Field::OnTime2},
        {Field::SendTime3, Field::OnTime3},
    }};
    return pick(times, n);
}

const PointFields &pointFields(int n) {
// The values are assigned by position and share one type, so they must follow the member order of
// PointFields; two swapped entries would still compile. The last name differs in form,
// edPointnOnTime.
#define LUMIVANE_POINT(n)                                                                                    \
    {                                                                                                        \
        Field::Point##n##Latd, Field::Point##n##Latm, Field::Point##n##Latmm, Field::Point##n##NS,           \
            Field::Point##n##Lond, Field::Point##n##Lonm, Field::Point##n##Lonmm, Field::Point##n##EW,       \
            Field::Point##n##Rad, Field::Point##n##InOut, Field::Point##n##OutOut, Field::Point##n##InGPRS,  \
            Field::Point##n##OutGPRS, Field::edPoint##n##OnTime                                              \
    }
    static const std::array<PointFields, 3> points{{LUMIVANE_POINT(1), LUMIVANE_POINT(2), LUMIVANE_POINT(3)}};
#undef LUMIVANE_POINT
    return pick(points, n);
}

bool isSouth(QStringView hemisphere) {
    return isLetter(hemisphere, u'S');
}

bool isWest(QStringView hemisphere) {
    return isLetter(hemisphere, u'W');
}
