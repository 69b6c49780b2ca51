#include "config/secret_mask.h"

#include "config/unit_bytes.h"
#include "config/validation.h"
#include "config/write_settings.h"

#include <QRegularExpression>

namespace {

const QString kKeyEchoHead = QStringLiteral("WKEY=");
const QString kMaskedKey = QStringLiteral("***;");
const QString kMaskedReply = QStringLiteral(": ***");

// The key command's echo as it was sent, if a key was: its length is what an echo of it takes up
// in a text, whatever bytes the key holds (a line end, a ";") and whatever the unit made of them.
QString sentEcho(const QStringList &secrets) {
    for (const QString &secret : secrets)
        if (secret.startsWith(kKeyEchoHead))
            return secret;
    return {};
}

} // namespace

QStringList SentSecretTexts(const ConfigRecord &record) {
    QStringList candidates = {record.text(Field::edPassword), record.text(Field::WiFiKey)};
    const bool bit64 = record.flag(Field::bit64);
    const WepKey key = WepKeyBytes(record.text(Field::WiFiKey), bit64);
    if (key.ok()) {
        candidates.append(unitText(key.bytes));
        // The echo the write waits for, read back the way the status line shows a reply.
        if (!record.flag(Field::NoEncr))
            candidates.append(unitText("WKEY=" + QByteArray::number(bit64 ? 1 : 2) + ':' + key.bytes + ';'));
    }
    QStringList secrets;
    for (const QString &secret : candidates)
        if (secret.size() >= 4 && !secrets.contains(secret))
            secrets.append(secret);
    return secrets;
}

QString MaskSecrets(const QString &text, const QStringList &secrets) {
    QString masked = text;
    const QString echo = sentEcho(secrets);

    // The echo of the key that was sent, whole.
    if (!echo.isEmpty())
        masked.replace(echo, echo.left(kKeyEchoHead.size() + 2) + kMaskedKey);

    // A reply the unit gave to the key command, shown behind its failure text: as long as the echo
    // of what was sent, else up to the end of the line. The failure text is looked for in the
    // program's language and in Russian, which texts kept from before a change of language hold.
    QStringList failures{WriteTexts::keyFailed()};
    if (const QString source = QString::fromUtf8(WriteTexts::keyFailedSource); !failures.contains(source))
        failures.append(source);
    for (const QString &failure : failures) {
        qsizetype from = 0;
        while ((from = masked.indexOf(failure, from)) >= 0) {
            const qsizetype start = from + failure.size();
            from = start;
            if (start >= masked.size() || masked.mid(start).startsWith(kMaskedReply))
                continue;
            qsizetype end = masked.indexOf(u'\n', start);
            if (!echo.isEmpty())
                end = start + echo.size();
            if (end < 0 || end > masked.size())
                end = masked.size();
            masked.replace(start, end - start, kMaskedReply);
        }
    }

    // Whatever else stands behind "WKEY=<n>:" is the key or a damaged copy of it: hidden for as long
    // as the echo of the key that was sent, else as long as a key of that type and its ";", up to
    // the end of the text. "WKEY=0:" carries no key and stays.
    static const QRegularExpression keyEcho(QStringLiteral("WKEY=[1-9]:"));
    qsizetype at = 0;
    QRegularExpressionMatch match;
    while ((at = masked.indexOf(keyEcho, at, &match)) >= 0) {
        const qsizetype start = at + match.capturedLength();
        at = start;
        if (masked.mid(start).startsWith(kMaskedKey))
            continue;
        const qsizetype keyLength = match.captured().at(5) == u'1' ? 5 : 13;
        const qsizetype length = echo.isEmpty() ? keyLength + 1 : echo.size() - match.capturedLength();
        masked.replace(start, std::min(length, masked.size() - start), kMaskedKey);
    }

    for (const QString &secret : secrets)
        if (!secret.isEmpty() && secret != echo)
            masked.replace(secret, QStringLiteral("***"));
    return masked;
}
