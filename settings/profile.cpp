#include "settings/profile.h"

#include "io/system_reason.h"
#include "io/whole_file.h"
#include "record/code_page.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"
#include "record/key_filter.h"
#include "settings/credential_vault.h"
#include "settings/language.h"
#include "settings/program_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <vector>

namespace ProfileTexts {
QString empty() {
    return QCoreApplication::translate("ProfileTexts", "Файл профиля пуст");
}
QString notSettings() {
    return QCoreApplication::translate("ProfileTexts", "не является файлом настроек");
}
} // namespace ProfileTexts

namespace {

// The sections the settings file has, as the program spells them.
const QStringList kSections = {"APN", "SERVER", "DEVICE", "FILE", "MISC", "NET", "POINTS"};
const QStringList kApnKeys = {"ApnDef", "UserDef", "PasswordDef"};
const QString kFileKey = QStringLiteral("LastBegeDB");

// The key names of a section, as the program spells them.
QStringList keysOf(const QString &section) {
    QStringList keys;
    if (section == QLatin1String("APN"))
        return kApnKeys;
    if (section == QLatin1String("FILE"))
        return {kFileKey};
    for (const FieldInfo &info : allFields())
        if (info.stored() && info.iniSection == section)
            keys.append(info.iniKey);
    return keys;
}

std::optional<QString> knownSection(QStringView section) {
    for (const QString &known : kSections)
        if (section.compare(known, Qt::CaseInsensitive) == 0)
            return known;
    return std::nullopt;
}

int editDistance(QStringView a, QStringView b) {
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            const bool same = a[i - 1].toCaseFolded() == b[j - 1].toCaseFolded();
            row[std::size_t(j)] =
                std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The closest of the names when it is close enough to be a slip of the keyboard.
std::optional<QString> nearest(QStringView name, const QStringList &names) {
    std::optional<QString> best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const QString &candidate : names) {
        const int distance = editDistance(name, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    const int allowed = std::max<int>(1, int(name.size()) / 3);
    if (!best || bestDistance > allowed)
        return std::nullopt;
    return best;
}

// How a refusal describes what the field's window filter lets through.
QString allowedText(KeyFilter filter) {
    switch (filter) {
    case KeyFilter::EditKeyPress:
    case KeyFilter::Point1LatdKeyPress:
        return QCoreApplication::translate("Profile", "допустимы только цифры");
    case KeyFilter::ipKeyPress:
        return QCoreApplication::translate("Profile", "допустимы только цифры и точка");
    case KeyFilter::PassEdit:
        return QCoreApplication::translate("Profile", "допустимы символы от «0» до «z», «-» и «_»");
    case KeyFilter::WiFiKeyKeyPress:
        return QCoreApplication::translate("Profile", "символ «;» недопустим");
    }
    return {};
}

// How a refusal tells the range a write accepts (the field table's).
QString rangeText(const FieldRange &range) {
    QString text = !range.hasMax() ? QCoreApplication::translate("Profile", "не менее %1").arg(range.min)
                                   : QStringLiteral("%1..%2").arg(range.min).arg(range.max);
    return range.zeroToo ? QCoreApplication::translate("Profile", "0 или %1").arg(text) : text;
}

// A whole number as the settings file writes one: decimal with an optional sign, or "0x" and
// hexadecimal digits. Values beyond 32 bits are kept as they are, so that the range can name them.
std::optional<long long> parseNumber(const QString &text) {
    // At most 18 digits after the sign or "0x", leading zeros included.
    const bool hex = text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
    const bool sign = !hex && (text.startsWith(u'-') || text.startsWith(u'+'));
    if (text.size() - (hex ? 2 : sign ? 1 : 0) > 18)
        return std::nullopt;
    return ParseWholeNumber(text, NumberForms::DecimalOrHex);
}

// How a message names the field: its key and the window's caption.
QString named(Field field) {
    const FieldInfo &info = fieldInfo(field);
    return QStringLiteral("%1 (%2)").arg(info.iniKey, fieldPageCaption(field));
}

// Control characters, and the one byte of code page 1251 that stands for no character (it comes
// out of the decoder as a replacement character and could never be written back as it was).
bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0) ||
           c == QChar::ReplacementCharacter;
}

// Where a character stands, and which one it is unless the value is a secret.
QString characterText(Field field, const QString &text, qsizetype index) {
    const QChar c = text[index];
    const QString position = QCoreApplication::translate("Profile", "в позиции %1").arg(index + 1);
    if (c == QChar::ReplacementCharacter)
        return QCoreApplication::translate("Profile", "байт без символа в кодировке 1251 %1").arg(position);
    if (isControl(c))
        return QCoreApplication::translate("Profile", "управляющий символ (код %1) %2")
            .arg(c.unicode())
            .arg(position);
    if (isCredential(field))
        return QCoreApplication::translate("Profile", "недопустимый символ %1").arg(position);
    return QCoreApplication::translate("Profile", "недопустимый символ «%1» %2").arg(c).arg(position);
}

ValueCheck refuse(Field field, const QString &why) {
    ValueCheck check;
    check.refusal = named(field) + QStringLiteral(": ") + why;
    return check;
}

ValueCheck checkNumber(Field field, const QString &text, bool clamp, int min, int max, const QString &what) {
    const auto number = parseNumber(text);
    if (!number)
        return refuse(field,
                      (text.isEmpty() ? QCoreApplication::translate("Profile", "пусто; нужно %1")
                                      : QCoreApplication::translate("Profile", "не целое число; нужно %1"))
                          .arg(what));
    ValueCheck check;
    long long value = *number;
    if (value < min || value > max) {
        const QString range = QStringLiteral("%1..%2").arg(min).arg(max);
        if (!clamp)
            return refuse(field,
                          QCoreApplication::translate("Profile", "%1 вне диапазона %2").arg(text, range));
        value = std::clamp<long long>(value, min, max);
        check.correction =
            named(field) + QCoreApplication::translate("Profile", ": %1 заменено на %2 (диапазон %3)")
                               .arg(text)
                               .arg(value)
                               .arg(range);
    }
    check.value = ProfileValue{field, {}, int(value)};
    return check;
}

ValueCheck checkTime(Field field, const QString &text, bool clamp) {
    const QString what =
        QCoreApplication::translate("Profile", "время суток: часы × 256 + минуты (00:00..23:59 - 0..5947)");
    const auto number = parseNumber(text);
    if (!number)
        return refuse(field, QCoreApplication::translate("Profile", "не целое число; нужно %1").arg(what));
    const long long value = *number;
    const long long hour = value >> 8;
    const long long minute = value & 255;
    ValueCheck check;
    if (value >= 0 && hour <= 23 && minute <= 59) {
        check.value = ProfileValue{field, {}, int(value)};
        return check;
    }
    if (!clamp)
        return refuse(field, QCoreApplication::translate("Profile", "%1 - не %2").arg(text, what));
    const int fixed =
        value < 0 ? 0 : int(std::min<long long>(hour, 23) * 256 + std::min<long long>(minute, 59));
    check.value = ProfileValue{field, {}, fixed};
    check.correction =
        named(field) + QCoreApplication::translate("Profile", ": %1 заменено на %2 (%3)")
                           .arg(text)
                           .arg(fixed)
                           .arg(QTime(fixed >> 8, fixed & 255).toString(QStringLiteral("HH:mm")));
    return check;
}

// A whole decimal number with an optional minus, the only form a number outside its range can be
// told in (the filters take no sign, but "-5" is a number out of range, not a stray character).
std::optional<long long> signedDecimal(const QString &text) {
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (text.startsWith(u'+') || text.size() - start > 18)
        return std::nullopt;
    return ParseWholeNumber(text);
}

ValueCheck checkText(Field field, const QString &text, bool clamp) {
    const FieldInfo &info = fieldInfo(field);
    // The window's own filter for the field. The codes it lets through besides its characters
    // (Backspace, Ctrl+V) are control characters, which CheckProfileValue refuses before this.
    const std::optional<KeyFilter> &filter = info.keyFilter;
    const std::optional<FieldRange> &range = info.range;

    ValueCheck check;
    QString value = text;
    // A number outside its range is told as such first, and with clamping becomes its limit.
    if (const auto number = range ? signedDecimal(text) : std::nullopt) {
        if (!range->contains(*number)) {
            if (!clamp)
                return refuse(field, QCoreApplication::translate("Profile", "%1 вне диапазона %2")
                                         .arg(text, rangeText(*range)));
            value = QString::number(range->limited(*number));
            check.correction =
                named(field) + QCoreApplication::translate("Profile", ": %1 заменено на %2 (диапазон %3)")
                                   .arg(text, value, rangeText(*range));
        }
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (filter && !KeyFilterAccepts(*filter, CharCode(value[i])))
            return refuse(field,
                          characterText(field, value, i) + QStringLiteral("; ") + allowedText(*filter));
    }
    if (info.maxLength > 0 && value.size() > info.maxLength)
        return refuse(field, QCoreApplication::translate("Profile", "%1 символов, допустимо не более %2")
                                 .arg(value.size())
                                 .arg(info.maxLength));
    if (range && value.isEmpty())
        return refuse(field,
                      QCoreApplication::translate("Profile", "пусто; нужно число %1").arg(rangeText(*range)));
    check.value = ProfileValue{field, value};
    return check;
}

} // namespace

bool IsKnownSection(QStringView section) {
    return knownSection(section).has_value();
}

bool IsProgramOnlyKey(QStringView section, QStringView key) {
    const auto known = knownSection(section);
    if (!known)
        return false;
    if (*known == QLatin1String("APN"))
        return std::any_of(kApnKeys.begin(), kApnKeys.end(),
                           [&](const QString &k) { return key.compare(k, Qt::CaseInsensitive) == 0; });
    if (*known == QLatin1String("FILE"))
        return key.compare(kFileKey, Qt::CaseInsensitive) == 0;
    if (*known == QLatin1String("MISC"))
        return ProfileField(section, key).has_value() ||
               key.compare(QLatin1String(kLanguageKey), Qt::CaseInsensitive) == 0;
    return false;
}

std::optional<Field> ProfileField(QStringView section, QStringView key) {
    for (const FieldInfo &info : allFields())
        if (info.stored() && section.compare(info.iniSection, Qt::CaseInsensitive) == 0 &&
            key.compare(info.iniKey, Qt::CaseInsensitive) == 0)
            return info.field;
    return std::nullopt;
}

QString ProfileKeyName(Field field) {
    const FieldInfo &info = fieldInfo(field);
    return info.iniSection + u'.' + info.iniKey;
}

QString UnknownKeyText(QStringView section, QStringView key) {
    const QString name = key.toString();
    const auto known = knownSection(section);
    if (known) {
        if (const auto close = nearest(key, keysOf(*known)))
            return QCoreApplication::translate("Profile", "%1: нет такого ключа; может быть, %2?")
                .arg(name, *close);
    }
    // The right key in the wrong section.
    for (const QString &other : kSections)
        for (const QString &candidate : keysOf(other))
            if (key.compare(candidate, Qt::CaseInsensitive) == 0)
                return QCoreApplication::translate("Profile",
                                                   "%1: нет такого ключа в разделе %2; он в разделе %3")
                    .arg(name, known.value_or(section.toString()), other);
    return QCoreApplication::translate("Profile", "%1: нет такого ключа в разделе %2")
        .arg(name, known.value_or(section.toString()));
}

QString UnknownSectionText(QStringView section) {
    const QString name = QStringLiteral("[%1]").arg(section);
    if (const auto close = nearest(section, kSections))
        return QCoreApplication::translate("Profile", "%1: нет такого раздела; может быть, %2?")
            .arg(name, *close);
    return QCoreApplication::translate("Profile", "%1: нет такого раздела").arg(name);
}

ValueCheck CheckProfileValue(Field field, const QString &text, bool clamp) {
    const FieldInfo &info = fieldInfo(field);
    // A control character is refused whatever the field: in a text it would reach the unit or a
    // file line, and in a number it is no number.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isControl(text[i]))
            return refuse(field, characterText(field, text, i));
    switch (info.kind) {
    case FieldKind::Text:
        return checkText(field, text, clamp);
    case FieldKind::Choice:
        return checkNumber(
            field, text, clamp, 0, int(info.items.size()) - 1,
            QCoreApplication::translate("Profile", "номер пункта 0..%1").arg(info.items.size() - 1));
    case FieldKind::Flag:
        return checkNumber(field, text, clamp, 0, 1,
                           QCoreApplication::translate("Profile", "1 (да) или 0 (нет)"));
    case FieldKind::Time:
        return checkTime(field, text, clamp);
    }
    return refuse(field, ProfileTexts::notSettings());
}

void ApplyProfileValue(ConfigRecord &record, const ProfileValue &value) {
    switch (fieldInfo(value.field).kind) {
    case FieldKind::Text:
        record.setText(value.field, value.text);
        break;
    case FieldKind::Choice:
        record.setChoice(value.field, value.number);
        break;
    case FieldKind::Flag:
        // The record keeps a radio pair's other side in step, as a click on it would.
        record.setFlag(value.field, value.number != 0);
        break;
    case FieldKind::Time:
        record.setTime(value.field, QTime((value.number >> 8) & 255, value.number & 255));
        break;
    }
}

ProfileValue ProfileValueOf(const ConfigRecord &record, Field field) {
    ProfileValue value{field, {}, 0, 0};
    switch (fieldInfo(field).kind) {
    case FieldKind::Text:
        value.text = record.text(field);
        break;
    case FieldKind::Choice:
        value.number = record.choice(field);
        break;
    case FieldKind::Flag:
        value.number = record.flag(field) ? 1 : 0;
        break;
    case FieldKind::Time: {
        const QTime time = record.time(field);
        value.number = time.hour() * 256 + time.minute();
        break;
    }
    }
    return value;
}

void Profile::set(const ProfileValue &value) {
    for (ProfileValue &held : values_) {
        if (held.field == value.field) {
            held = value;
            return;
        }
    }
    values_.append(value);
}

bool Profile::holds(Field field) const {
    return std::any_of(values_.begin(), values_.end(),
                       [&](const ProfileValue &v) { return v.field == field; });
}

void Profile::applyTo(ConfigRecord &record) const {
    for (Field field : SettingsLoadOrder())
        for (const ProfileValue &value : values_)
            if (value.field == field)
                ApplyProfileValue(record, value);
}

namespace {

struct Line {
    int number;
    QString text;
};

// The file cut into lines (LF or CR LF), a UTF-8 byte order mark dropped.
QList<Line> linesOf(const QByteArray &bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QList<Line> lines;
    int number = 0;
    for (QByteArray line : data.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append({number, Decode1251(line)});
    }
    return lines;
}

QString trimmedBlanks(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

ProfileRead ReadProfile(const QByteArray &bytes, const QString &fileName, CredentialVault &vault,
                        bool clamp) {
    ProfileRead read;
    const auto refuseFile = [&](const QString &why) {
        read.refusals.append(fileName + QStringLiteral(": ") + why);
    };
    const auto refuseLine = [&](int line, const QString &why) {
        read.refusals.append(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(why));
    };

    if (bytes.trimmed().isEmpty()) {
        refuseFile(ProfileTexts::empty());
        return read;
    }
    // UTF-16 text and binary data hold zero bytes; a settings file never does.
    if (bytes.contains('\0') || bytes.size() > kMaxProfileBytes) {
        refuseFile(ProfileTexts::notSettings());
        return read;
    }

    const QList<Line> lines = linesOf(bytes);
    const bool anySection = std::any_of(lines.begin(), lines.end(), [](const Line &line) {
        const QString text = line.text.trimmed();
        return text.startsWith(u'[') && text.endsWith(u']');
    });
    if (!anySection) {
        refuseFile(ProfileTexts::notSettings() +
                   QCoreApplication::translate("Profile", ": в нём нет ни одного раздела"));
        return read;
    }

    std::optional<QString> section; // nothing before the first section line
    bool sectionKnown = false;
    QHash<Field, int> seen;
    int keys = 0;
    for (const Line &line : lines) {
        const QString text = line.text.trimmed();
        if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
            continue;
        if (text.startsWith(u'[')) {
            if (!text.endsWith(u']')) {
                refuseLine(line.number, QCoreApplication::translate(
                                            "Profile", "строка не является ни разделом, ни ключом"));
                continue;
            }
            section = text.mid(1, text.size() - 2).trimmed();
            sectionKnown = IsKnownSection(*section);
            if (!sectionKnown) {
                refuseLine(line.number, UnknownSectionText(*section));
                read.unknownKeys.append(QStringLiteral("[%1]").arg(*section));
            }
            continue;
        }
        const qsizetype equals = line.text.indexOf(u'=');
        if (equals < 0) {
            refuseLine(line.number,
                       QCoreApplication::translate("Profile", "строка не является ни разделом, ни ключом"));
            continue;
        }
        const QString key = line.text.left(equals).trimmed();
        const QString value = trimmedBlanks(line.text.mid(equals + 1));
        if (!section) {
            refuseLine(line.number,
                       QCoreApplication::translate("Profile", "%1: ключ стоит до первого раздела").arg(key));
            continue;
        }
        ++keys;
        if (!sectionKnown)
            continue; // the section was refused already
        if (IsProgramOnlyKey(*section, key))
            continue;
        const auto field = ProfileField(*section, key);
        if (!field) {
            refuseLine(line.number, UnknownKeyText(*section, key));
            read.unknownKeys.append(QStringLiteral("[%1] %2").arg(*section, key));
            continue;
        }
        if (seen.contains(*field)) {
            refuseLine(line.number, QCoreApplication::translate("Profile", "%1: ключ уже задан в строке %2")
                                        .arg(key)
                                        .arg(seen.value(*field)));
            continue;
        }
        seen.insert(*field, line.number);

        QString plain = value;
        if (isCredential(*field)) {
            const auto opened = vault.unprotect(value);
            if (!opened) {
                refuseLine(line.number,
                           named(*field) +
                               QCoreApplication::translate(
                                   "Profile", ": зашифрован для другого пользователя или компьютера"));
                continue;
            }
            plain = *opened;
        }
        ValueCheck check = CheckProfileValue(*field, plain, clamp);
        if (!check.value) {
            refuseLine(line.number, check.refusal);
            continue;
        }
        if (!check.correction.isEmpty())
            read.corrections.append(
                QStringLiteral("%1:%2: %3").arg(fileName).arg(line.number).arg(check.correction));
        check.value->line = line.number;
        read.profile.set(*check.value);
    }
    if (keys == 0 && read.refusals.isEmpty())
        refuseFile(ProfileTexts::empty() +
                   QCoreApplication::translate("Profile", ": в нём нет ни одного ключа"));
    return read;
}
