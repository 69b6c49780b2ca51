/*
 * Turns a field into the Russian page name and caption that messages show for it, and into the
 * location text added to a failed number conversion. The lookups all go through captionOf(), which
 * tries the numbered groups first, then a switch over the single fields, and falls back to the
 * control's name with no page. Group members are matched against the tables of inputFields(),
 * analogFields(), sendFields() and pointFields(), so the number in a caption is the loop's n. No
 * result is cached: a call builds its strings anew.
 */
#include "record/field_captions.h"

#include "record/conversion_error.h"

#include <optional>
#include <utility>

namespace {

const QString kWiFi = QStringLiteral("Настройки  WiFi");
const QString kServer = QStringLiteral("Настройки сервера");
const QString kDevice = QStringLiteral("Настройки устройства");
const QString kDigital = QStringLiteral("Цифровые входы");
const QString kAnalog = QStringLiteral("Аналоговые входы");
const QString kPoints = QStringLiteral("Контрольные точки");
const QString kMore = QStringLiteral("Дополнительно");

// An empty page means the field is shown without one; fieldPageCaption() then leaves out the colon
// too, so SerNum reads just "Номер".
struct Caption {
    QString page;
    QString caption;
};

// The numbered groups, found by their member fields.
std::optional<Caption> inputCaption(Field field) {
    // The loop bounds repeat the sizes of the group tables. A bound set too high stops at the
    // getter's assertion in a debug build; otherwise the getter clamps n and the last group is
    // compared again under a wrong number.
    for (int n = 1; n <= 4; ++n) {
        const InputFields &f = inputFields(n);
        const QString input = QStringLiteral("Вход %1: ").arg(n);
        if (field == f.InputBox)
            return Caption{kDigital, input + QStringLiteral("момент отсылки")};
        if (field == f.GPRS)
            return Caption{kDigital, input + QStringLiteral("отсылать по WiFi")};
        if (field == f.RadioButton)
            return Caption{kDigital, input + QStringLiteral("обычный вход")};
        if (field == f.CheckBox)
            return Caption{kDigital, input + QStringLiteral("накопительный счётчик")};
        if (field == f.TempBox)
            return Caption{kDigital, input + QStringLiteral("периодический счётчик")};
    }
    for (int n = 1; n <= 2; ++n) {
        const AnalogFields &f = analogFields(n);
        const QString input = QStringLiteral("Аналоговый вход %1: ").arg(n);
        if (field == f.AnalogWrite)
            return Caption{kAnalog, input + QStringLiteral("записывать как цифровой")};
        if (field == f.Ain)
            return Caption{kAnalog, input + QStringLiteral("записывать изменение более")};
        if (field == f.Usr)
            return Caption{kAnalog, input + QStringLiteral("период усреднения (сек)")};
    }
    // This OnTime is the sending time's own field, OnTimen. The control point's member of the same
    // name is a different field, edPointnOnTime, and is matched in the loop below.
    for (int n = 1; n <= 3; ++n) {
        const SendFields &f = sendFields(n);
        if (field == f.SendTime)
            return Caption{kDevice, QStringLiteral("Время отправки данных %1").arg(n)};
        if (field == f.OnTime)
            return Caption{kDevice, QStringLiteral("Время включения %1 (мин)").arg(n)};
    }
    for (int n = 1; n <= 3; ++n) {
        const PointFields &f = pointFields(n);
        const QString point = QStringLiteral("Контрольная точка %1: ").arg(n);
        // Rebuilt on each pass because the fields differ per point while the texts do not. For
        // Field::Point2Latm the pass with n = 1 matches nothing, and n = 2 gives the page
        // "Контрольные точки" and the caption "Контрольная точка 2: широта, минуты".
        const std::pair<Field, const char *> parts[] = {
            {f.Latd, "широта, градусы"},
            {f.Latm, "широта, минуты"},
            {f.Latmm, "широта, доли минуты"},
            {f.NS, "широта, полушарие"},
            {f.Lond, "долгота, градусы"},
            {f.Lonm, "долгота, минуты"},
            {f.Lonmm, "долгота, доли минуты"},
            {f.EW, "долгота, полушарие"},
            {f.Rad, "радиус"},
            {f.InOut, "выход 1 при входе"},
            {f.OutOut, "выход 1 при выходе"},
            {f.InGPRS, "начинать передачу при входе"},
            {f.OutGPRS, "начинать передачу при выходе"},
            {f.OnTime, "время включения (мин)"},
        };
        for (const auto &[member, text] : parts)
            if (field == member)
                return Caption{kPoints, point + QString::fromUtf8(text)};
    }
    // Not a failure: the field belongs to no numbered group, and captionOf() goes on to its
    // switch.
    return std::nullopt;
}

Caption captionOf(Field field) {
    if (const auto grouped = inputCaption(field))
        return *grouped;
    switch (field) {
    case Field::rgWiFiType:
        return {kWiFi, QStringLiteral("Тип сети")};
    case Field::WiFiName:
        return {kWiFi, QStringLiteral("Имя сети (SSID)")};
    case Field::NoEncr:
        return {kWiFi, QStringLiteral("Без шифрования")};
    case Field::WEP:
        return {kWiFi, QStringLiteral("Шифрование WEP")};
    case Field::bit64:
        return {kWiFi, QStringLiteral("Ключ 64 битный")};
    case Field::bit128:
        return {kWiFi, QStringLiteral("Ключ 128 битный")};
    case Field::WiFiKey:
        return {kWiFi, QStringLiteral("Ключ сети")};
    case Field::Sert:
        return {kWiFi, QStringLiteral("Проверка подлинности")};
    case Field::AutoIP:
        return {kWiFi, QStringLiteral("Получить IP-адрес автоматически")};
    case Field::RadioButton6:
        return {kWiFi, QStringLiteral("Использовать следующие настройки сети")};
    case Field::DevIP:
        return {kWiFi, QStringLiteral("IP устройства")};
    case Field::Netmask:
        return {kWiFi, QStringLiteral("Маска подсети")};
    case Field::DefGW:
        return {kWiFi, QStringLiteral("Шлюз")};
    case Field::ip:
        return {kServer, QStringLiteral("IP сервера")};
    case Field::port:
        return {kServer, QStringLiteral("Порт сервера")};
    case Field::edPassword:
        return {kServer, QStringLiteral("Пароль сервера")};
    case Field::WriteMethod:
        return {kDevice, QStringLiteral("Способ записи")};
    case Field::Edit1:
        // Seconds or metres, as the recording method decides; the caption names both.
        return {kDevice, QStringLiteral("Период (интервал) записи точек")};
    case Field::cbSendMethod:
        return {kDevice, QStringLiteral("Способ отсылки данных")};
    case Field::Edit2:
        return {kDevice, QStringLiteral("Период отсылки данных (сек)")};
    case Field::CounterTime:
        return {kDigital, QStringLiteral("Период записи показаний счётчиков 1,2 (с)")};
    case Field::CounterTime34:
        return {kDigital, QStringLiteral("Период записи показаний счётчиков 3,4 (с)")};
    case Field::AnalogTime:
        return {kAnalog, QStringLiteral("Период опроса аналоговых входов, с")};
    case Field::AnalogMethod:
        return {kAnalog, QStringLiteral("Адаптивная запись аналоговых данных")};
    case Field::StaticBox:
        return {kMore, QStringLiteral("Статическая обработка данных (без движения)")};
    case Field::WideWrite:
        return {kMore, QStringLiteral("Дополнительная запись с вектором скорости")};
    case Field::UnReadBox:
        return {kMore, QStringLiteral("Не считывать настройки из устройства")};
    case Field::VerifyBox:
        return {kMore, QStringLiteral("Проверять после записи")};
    case Field::StationBox:
        return {kMore, QStringLiteral("Записывать каждое подключённое устройство")};
    case Field::SerNum:
        return {QString(), QStringLiteral("Номер")};
    case Field::Panel16:
        return {kMore, QStringLiteral("Версия прошивки")};
    case Field::MacView:
        return {kMore, QStringLiteral("MAC адрес устройства")};
    default:
        break;
    }
    // Reached only by a field that has neither a group nor a case above. The default label keeps
    // the compiler from reporting a missing case, so a new table row needs its caption added by
    // hand; until then messages show its control name, without a page.
    return {QString(), fieldName(field)};
}

} // namespace

QString fieldPage(Field field) {
    return captionOf(field).page;
}

QString fieldCaption(Field field) {
    return captionOf(field).caption;
}

QString fieldPageCaption(Field field) {
    const Caption caption = captionOf(field);
    return caption.page.isEmpty() ? caption.caption : caption.page + QStringLiteral(": ") + caption.caption;
}

QString ConversionErrorKeyText(const ConversionError &error) {
    // Text that came from no field has no key or page to report, and dereferencing the empty
    // optional below would be undefined.
    if (!error.field())
        return error.message();
    const FieldInfo &info = fieldInfo(*error.field());
    // Complement sides such as WEP or bit128 and the identity fields have an empty key and
    // section, so only the screen name is given; the longer form would print blanks in their
    // place.
    if (!info.stored())
        return QStringLiteral("%1 (поле «%2»)").arg(error.message(), fieldPageCaption(info.field));
    // The arguments go in with one arg() call, which replaces them in a single pass, so a "%2"
    // inside the quoted bad text is not taken for a placeholder. "5x" in Edit1 gives "'5x' is not
    // a valid integer value (ключ PeriodDef раздела DEVICE, «Настройки устройства: Период
    // (интервал) записи точек»)".
    return QStringLiteral("%1 (ключ %2 раздела %3, «%4»)")
        .arg(error.message(), info.iniKey, info.iniSection, fieldPageCaption(info.field));
}
