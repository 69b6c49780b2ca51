/*
 * Builds history rows from a configuration record, turns them into JSON and back, and prints them
 * as a tab-separated table. MakeHistoryRow masks the record's password and key in the status, and
 * credentials among the settings, while it fills the row; toJson and HistoryTable output what they
 * are given and do no masking of their own. toJson and fromJson must agree on key names, or a
 * field is lost on reading. Filtering is separate, through HistoryFilter, and the table keeps the
 * order of the rows it receives.
 */
#include "registry/history.h"

#include "record/config_record.h"
#include "record/fields.h"
#include "version.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// The account the program runs under, not what the environment claims.
#ifdef _WIN32
QString osUser() {
    wchar_t name[257]; // UNLEN + 1
    // The size is in characters, not bytes. On return it includes the terminating null, so a size
    // of 1 would mean an empty name.
    DWORD size = sizeof name / sizeof name[0];
    if (GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, static_cast<qsizetype>(size - 1));
    return QStringLiteral("?");
}
#else
QString osUser() {
    // The entry lies in storage that a later call may overwrite, so the name is copied out at
    // once. An account without an entry is shown by its number.
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}
#endif

QString programVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(lumivane::VersionMajor)
        .arg(lumivane::VersionMinor)
        .arg(lumivane::VersionRelease);
}

// A status text may carry a secret: the unit's echo of the key command ("WKEY=1:<key>;"), or the
// password or key anywhere else, typed or, for a key in hex digits, as the bytes the unit was sent.
// The history keeps none of them, whoever made the row.
QString withoutSecrets(const ConfigRecord &record, QString text) {
    // The group keeps the command and its index while the value goes, up to ";" or a line end:
    // "WKEY=1:abcdefgh;" becomes "WKEY=1:***;".
    static const QRegularExpression keyEcho(QStringLiteral("(WKEY=[0-9]*:)[^;\\r\\n]*"));
    text.replace(keyEcho, QStringLiteral("\\1***"));
    QStringList secrets{record.text(Field::edPassword), record.text(Field::WiFiKey)};
    const QString key = record.text(Field::WiFiKey);
    static const QRegularExpression hexDigits(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    // A key stored as "4142434445" is also searched for as "ABCDE". Latin-1 maps each byte to one
    // character, so no byte is lost in the conversion.
    if (hexDigits.match(key).hasMatch())
        secrets << QString::fromLatin1(QByteArray::fromHex(key.toLatin1()));
    for (const QString &secret : secrets) {
        // A secret of a character or two would blot out ordinary words; none is that short.
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

// The salt's raw bytes come before the secret's UTF-8, and the result is lower-case hex. Changing
// either would make existing digests stop matching.
QByteArray digestOf(const QByteArray &salt, const QString &secret) {
    return QCryptographicHash::hash(salt + secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString printable(QString text) {
    // Line feeds must be replaced before the loop, which would turn them into "?". The loop also
    // catches tabs, so a text cannot break the table's columns or rows.
    text.replace(u'\n', QStringLiteral("; "));
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'$')
            c = u'?';
    return text;
}

} // namespace

// Times keep hours and minutes only. A kind outside the listed ones gives a JSON null.
QJsonValue SettingJson(const ConfigRecord &record, const FieldInfo &info) {
    switch (info.kind) {
    case FieldKind::Text:
        return record.text(info.field);
    case FieldKind::Choice:
        return record.choice(info.field);
    case FieldKind::Flag:
        return record.flag(info.field);
    case FieldKind::Time:
        return record.time(info.field).toString(QStringLiteral("HH:mm"));
    }
    return {};
}

QJsonObject HistoryRow::toJson() const {
    QJsonObject object{{"id", id},
                       {"time", time.toUTC().toString(Qt::ISODateWithMs)},
                       {"unit", unit},
                       {"serial", serial},
                       {"firmware", firmware},
                       {"operation", operation},
                       {"ok", ok},
                       {"status", status},
                       {"user", osUser},
                       {"host", host},
                       {"version", version}};
    // Left out when empty; fromJson reads the missing key back as an empty object, so the row
    // still compares equal.
    if (!settings.isEmpty())
        object.insert("settings", settings);
    return object;
}

std::optional<HistoryRow> HistoryRow::fromJson(const QJsonObject &o) {
    // Only these three are required. Other keys that are missing or of the wrong type fall back to
    // empty texts, false or an empty object.
    if (!o.value("unit").isDouble() || !o.value("operation").isString() || !o.value("time").isString())
        return std::nullopt;
    HistoryRow row;
    row.id = o.value("id").toString();
    row.time = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs).toUTC();
    // A text that is not an ISO date and time rejects the whole row, so a row read back has a
    // usable time for sorting and filtering.
    if (!row.time.isValid())
        return std::nullopt;
    row.unit = o.value("unit").toInt();
    row.serial = o.value("serial").toString();
    row.firmware = o.value("firmware").toString();
    row.operation = o.value("operation").toString();
    row.ok = o.value("ok").toBool();
    row.status = o.value("status").toString();
    row.settings = o.value("settings").toObject();
    row.osUser = o.value("user").toString();
    row.host = o.value("host").toString();
    row.version = o.value("version").toString();
    return row;
}

// The id takes part, so two rows made separately from the same data are not equal.
bool HistoryRow::operator==(const HistoryRow &o) const {
    return id == o.id && time == o.time && unit == o.unit && serial == o.serial && firmware == o.firmware &&
           operation == o.operation && ok == o.ok && status == o.status && settings == o.settings &&
           osUser == o.osUser && host == o.host && version == o.version;
}

HistoryRow MakeHistoryRow(const ConfigRecord &record, const QString &operation, bool ok,
                          const QString &status, bool withSettings, const QString &serial) {
    HistoryRow row;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Milliseconds are all the history keeps; cut here so that a row reads back as it was made.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    row.time = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
    // A serial number field that does not hold an integer gives unit 0.
    row.unit = record.text(Field::SerNum).trimmed().toInt();
    row.serial = serial.isEmpty() ? record.text(Field::SerNum).trimmed() : serial;
    // Version 105 becomes "1.05", the minor part padded to two digits. Version 0 leaves the text
    // empty, which the table shows as "-".
    if (const int version = record.FirmwareVersion())
        row.firmware = QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0'));
    row.operation = operation;
    row.ok = ok;
    row.status = withoutSecrets(record, status);
    if (withSettings) {
        for (const FieldInfo &info : allFields()) {
            // The program's own preferences are not the unit's settings.
            if (!info.stored() || info.iniSection == QLatin1String("MISC"))
                continue;
            // A credential is stored as "***" or as an empty text, so the history still tells
            // whether one was set.
            row.settings.insert(info.name, isCredential(info.field)
                                               ? QJsonValue(SecretInHistory(record.text(info.field)))
                                               : SettingJson(record, info));
        }
    }
    row.osUser = osUser();
    row.host = QSysInfo::machineHostName();
    row.version = programVersion();
    return row;
}

QString SecretInHistory(const QString &secret) {
    return secret.isEmpty() ? QString() : QStringLiteral("***");
}

// Expects "sha256:", the salt in hex, ":" and the digest in lower-case hex, as the comparison is
// exact. Anything else gives false, including the "***" that SecretInHistory returns.
bool SecretMatches(const QString &digest, const QString &candidate) {
    const QStringList parts = digest.split(u':');
    if (parts.size() != 3 || parts[0] != QLatin1String("sha256"))
        return false;
    return digestOf(QByteArray::fromHex(parts[1].toLatin1()), candidate) == parts[2].toLatin1();
}

// A limit that is not set accepts every row, and a row made exactly at `since` is accepted.
bool HistoryFilter::accepts(const HistoryRow &row) const {
    return (!unit || row.unit == *unit) && (!since || row.time >= *since);
}

QString HistoryTable(const std::vector<HistoryRow> &rows) {
    QString table;
    for (const HistoryRow &row : rows) {
        // Times are in UTC without milliseconds. Unit 42 is printed as "00042"; a number longer
        // than five digits is not cut.
        table += QStringList{row.time.toUTC().toString(Qt::ISODate),
                             QStringLiteral("%1").arg(row.unit, 5, 10, QLatin1Char('0')),
                             printable(row.serial),
                             row.firmware.isEmpty() ? QStringLiteral("-") : printable(row.firmware),
                             printable(row.operation),
                             row.ok ? QCoreApplication::translate("History", "успешно")
                                    : QCoreApplication::translate("History", "ошибка"),
                             printable(row.status),
                             printable(row.osUser) + u'@' + printable(row.host),
                             printable(row.version)}
                     .join(u'\t') +
                 u'\n';
    }
    return table;
}
