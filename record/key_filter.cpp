/*
 * Judges typed characters by the rule of the field they go to: KeyFilterFor finds the rule by
 * field name, CharCode reduces a character to the code the rules compare, and KeyFilterAccepts
 * decides. The only state is the name table, built on first use and not changed afterwards. A name
 * without an entry gives no filter, which a caller has to tell apart from a refusal.
 */
#include "record/key_filter.h"

#include <QHash>
#include <QString>

int CharCode(QChar c) {
    // The lower half of windows-1251 is ASCII; everything above it counts as below "0".
    return c.unicode() < 128 ? c.unicode() : keycodes::BelowZero;
}

bool KeyFilterAccepts(KeyFilter filter, int code) {
    const bool digit = code >= '0' && code <= '9';
    switch (filter) {
    case KeyFilter::EditKeyPress:
        return digit || code == keycodes::Backspace;
    case KeyFilter::ipKeyPress:
        return digit || code == '.' || code == keycodes::Backspace;
    case KeyFilter::PassEdit:
        // '0' to 'z' is one run of ASCII codes, so signs between digits and letters, such as ':',
        // '@' and '_', pass too.
        return (code >= '0' && code <= 'z') || code == '-' || code == keycodes::Backspace;
    case KeyFilter::Point1LatdKeyPress:
        return digit || code == keycodes::Backspace || code == keycodes::Paste;
    case KeyFilter::WiFiKeyKeyPress:
        // BelowZero passes here and in no other filter, since -1 is not ';'.
        return code != ';';
    }
    return false;
}

std::optional<KeyFilter> KeyFilterFor(QStringView name) {
    static const QHash<QString, KeyFilter> byName = [] {
        QHash<QString, KeyFilter> names;
        for (const char *edit : {"port", "Edit1", "Edit2", "OnTime1", "OnTime2", "OnTime3", "CounterTime",
                                 "CounterTime34", "AnalogTime", "Ain1", "Ain2", "Usr1", "Usr2"})
            names.insert(QString::fromLatin1(edit), KeyFilter::EditKeyPress);
        for (const char *edit : {"DevIP", "Netmask", "DefGW", "ip"})
            names.insert(QString::fromLatin1(edit), KeyFilter::ipKeyPress);
        names.insert(QStringLiteral("WiFiName"), KeyFilter::PassEdit);
        names.insert(QStringLiteral("edPassword"), KeyFilter::PassEdit);
        names.insert(QStringLiteral("WiFiKey"), KeyFilter::WiFiKeyKeyPress);
        for (int n = 1; n <= 3; ++n) {
            // With n = 2, "Lonmm" becomes "Point2Lonmm".
            for (const char *part : {"Latd", "Latm", "Latmm", "Lond", "Lonm", "Lonmm", "Rad"})
                names.insert(QStringLiteral("Point%1%2").arg(n).arg(QLatin1String(part)),
                             KeyFilter::Point1LatdKeyPress);
            names.insert(QStringLiteral("edPoint%1OnTime").arg(n), KeyFilter::Point1LatdKeyPress);
        }
        return names;
    }();
    // The match is exact, including case.
    const auto it = byName.constFind(name.toString());
    if (it == byName.constEnd())
        return std::nullopt;
    return *it;
}
