#pragma once

#include "record/fields.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class ConfigRecord;
class CredentialVault;
class PassphraseSeal;

// A profile is a settings file taken as the engineer's statement of what a unit must hold: the
// keys it holds, and nothing else. It is applied over what the unit holds, never over defaults, so
// a key it does not hold keeps the unit's value. Every key is checked on its own (the key is one
// the program knows, the value passes the window's input filter for its field, lies in the field's
// range and holds no control character), so a list of values from elsewhere (one unit's column of
// a table) can be checked and applied one key at a time in the same way.

// One checked value, ready to go into a record.
struct ProfileValue {
    Field field;
    QString text;   // a text field's text
    int number = 0; // a choice's index, a flag as 0 or 1, a time packed as hour * 256 + minute
    int line = 0;   // where the profile holds it (1-based), 0 when it came from elsewhere
};

// The outcome of checking one value: the value, or the refusal that says why not. With clamping, a
// number outside its range becomes its limit and the correction says so.
struct ValueCheck {
    std::optional<ProfileValue> value;
    QString refusal;
    QString correction;
};

// Settings-file keys the program knows but that say nothing about a unit: the window's own options
// (section MISC), the database in use (FILE) and the always-empty APN keys. A profile may hold them
// (a settings file is a profile); they are taken as known and never applied.
bool IsProgramOnlyKey(QStringView section, QStringView key);
bool IsKnownSection(QStringView section);
// The field a section and key stand for, letter case ignored as the INI form ignores it.
std::optional<Field> ProfileField(QStringView section, QStringView key);
// "SECTION.Key" as the program spells it, the name a field has outside the window.
QString ProfileKeyName(Field field);

// Why a section or key is not taken, with the nearest known name when one is close:
// "PeriodDeff: нет такого ключа; может быть, PeriodDef?".
QString UnknownKeyText(QStringView section, QStringView key);
QString UnknownSectionText(QStringView section);

// Checks one value as typed in a file (1251 decoded, sealed secrets already opened) for its field.
ValueCheck CheckProfileValue(Field field, const QString &text, bool clamp);
// Puts one checked value into the record through its setter, so its rules fire as a click's would.
void ApplyProfileValue(ConfigRecord &record, const ProfileValue &value);
// What the record holds for the field, as the value ApplyProfileValue would put there (its
// inverse): the one place a time is packed as hour * 256 + minute.
ProfileValue ProfileValueOf(const ConfigRecord &record, Field field);

class Profile {
public:
    // Adds or replaces the value for its field.
    void set(const ProfileValue &value);
    const QList<ProfileValue> &values() const { return values_; }
    bool holds(Field field) const;
    bool isEmpty() const { return values_.isEmpty(); }
    // Every value into the record, in the window's loading order, so that where two rules touch one
    // field the record ends as a load of the same keys ends.
    void applyTo(ConfigRecord &record) const;

private:
    QList<ProfileValue> values_;
};

// A profile read from a file's bytes. refusals hold one line per problem, each naming the file
// (and the line and key where there is one), in the file's order; the profile is usable only when
// there is none.
struct ProfileRead {
    Profile profile;
    QStringList refusals;
    QStringList corrections; // what clamping changed, one line each
    // The unknown section and key names, for a list in the window.
    QStringList unknownKeys;
    bool ok() const { return refusals.isEmpty(); }
};

namespace ProfileTexts {
QString empty();       // "Файл профиля пуст"
QString notSettings(); // "не является файлом настроек"
} // namespace ProfileTexts

// fileName names the source in every message ("-" for standard input is shown as such). Secrets
// sealed with a passphrase are opened by passphrase; without one they are refused.
ProfileRead ReadProfile(const QByteArray &bytes, const QString &fileName, CredentialVault &vault, bool clamp,
                        PassphraseSeal *passphrase = nullptr);
// Whether a profile's bytes hold a secret sealed with a passphrase, so that one must be asked for
// before it is read.
bool ProfileNeedsPassphrase(const QByteArray &bytes);
// The file's bytes, read whole; a file far larger than any settings file is not read to its end.
// Nothing and the reason when it cannot be read.
std::optional<QByteArray> ReadProfileBytes(const QString &path, QString &failure);
// The most a profile may hold; a settings file is a few kilobytes.
inline constexpr qint64 kMaxProfileBytes = 1 << 20;
