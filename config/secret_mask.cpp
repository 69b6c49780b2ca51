#include "config/secret_mask.h"

#include "config/unit_bytes.h"
#include "config/validation.h"

#include <QRegularExpression>

namespace {

// The write's failure text of the key command; the unit's reply follows it.
const QString kKeyFailure = QStringLiteral("Ошибка настройки шифрования");

} // namespace

QStringList SentSecretTexts(const ConfigRecord &record) {
    QStringList candidates = {record.text(Field::edPassword), record.text(Field::WiFiKey)};
    const WepKey key = WepKeyBytes(record.text(Field::WiFiKey), record.flag(Field::bit64));
    if (key.ok())
        candidates.append(unitText(key.bytes));
    QStringList secrets;
    for (const QString &secret : candidates)
        if (secret.size() >= 4 && !secrets.contains(secret))
            secrets.append(secret);
    return secrets;
}

QString MaskSecrets(const QString &text, const QStringList &secrets) {
    QString masked = text;
    // Whatever the unit echoed behind "WKEY=<n>:" is the key or a damaged copy of it: hidden up to
    // the echo's ";" or the end of the line. "WKEY=0:" carries no key and stays.
    static const QRegularExpression keyEcho(QStringLiteral("WKEY=([1-9]):[^;\\n]*;?"));
    masked.replace(keyEcho, QStringLiteral("WKEY=\\1:***;"));
    // A reply the unit gave to the key command, shown behind its failure text.
    qsizetype from = 0;
    while ((from = masked.indexOf(kKeyFailure, from)) >= 0) {
        const qsizetype start = from + kKeyFailure.size();
        qsizetype end = masked.indexOf(u'\n', start);
        if (end < 0)
            end = masked.size();
        if (end > start && masked.mid(start, end - start) != QLatin1String(": ***"))
            masked.replace(start, end - start, QStringLiteral(": ***"));
        from = start;
    }
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            masked.replace(secret, QStringLiteral("***"));
    return masked;
}
