#include "registry/store_uri.h"

#include "registry/server_store_libpq.h"

#include <QStringList>

namespace {

const QString kMask = QStringLiteral("***");

struct Parsed {
    QString user, password, host, port, dbname;
};

// libpq's own reading of the URI, so that what is shown is what it connects to.
Parsed parse(const QString &uri) {
    Parsed parsed;
    const LibpqFunctions *pq = Libpq();
    if (!pq)
        return parsed; // connecting says why
    char *error = nullptr;
    const QByteArray text = uri.toUtf8();
    PQconninfoOption *options = pq->conninfoParse(text.constData(), &error);
    if (error)
        pq->freemem(error);
    if (!options)
        return parsed;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString keyword = QString::fromLatin1(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (keyword == QLatin1String("user"))
            parsed.user = value;
        else if (keyword == QLatin1String("password"))
            parsed.password = value;
        else if (keyword == QLatin1String("host"))
            parsed.host = value;
        else if (keyword == QLatin1String("port"))
            parsed.port = value;
        else if (keyword == QLatin1String("dbname"))
            parsed.dbname = value;
    }
    pq->conninfoFree(options);
    return parsed;
}

// Where the user part of the URI stands: between "://" and the last "@" before the host's end.
bool userPart(const QString &uri, int &start, int &end) {
    const int scheme = uri.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    start = scheme + 3;
    int hostEnd = uri.size();
    for (const QChar stop : {u'/', u'?'}) {
        const int at = uri.indexOf(stop, start);
        if (at >= 0 && at < hostEnd)
            hostEnd = at;
    }
    end = uri.lastIndexOf(u'@', hostEnd - 1);
    return end >= start;
}

QString rewritePassword(const QString &uri, bool drop) {
    QString out = uri;
    int start = 0, end = 0;
    if (userPart(out, start, end)) {
        const int colon = out.indexOf(u':', start);
        if (colon >= 0 && colon < end)
            out.replace(colon, end - colon, drop ? QString() : QStringLiteral(":") + kMask);
    }
    // "password=..." among the parameters.
    const int query = out.indexOf(u'?');
    if (query >= 0) {
        QStringList kept;
        const QStringList pairs = out.mid(query + 1).split(u'&');
        for (const QString &pair : pairs) {
            if (pair.section(u'=', 0, 0).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
                if (!drop)
                    kept.append(QStringLiteral("password=") + kMask);
            } else {
                kept.append(pair);
            }
        }
        out = out.left(query) + (kept.isEmpty() ? QString() : QStringLiteral("?") + kept.join(u'&'));
    }
    return out;
}

bool isSocketFolder(const QString &host) {
    return host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@');
}

} // namespace

bool IsServerDatabase(const QString &database) {
    return database.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           database.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString MaskedUri(const QString &uri) {
    return rewritePassword(uri, false);
}

QString UriWithoutPassword(const QString &uri) {
    return rewritePassword(uri, true);
}

QString ServerShownName(const QString &uri) {
    const Parsed p = parse(uri);
    // Several hosts may be listed; the first is the one normally used. libpq ends the user part at
    // the first "@": the rest of a password with an "@" in it must not be shown as the host.
    const QString host = p.host.section(u',', 0, 0).section(u'@', -1);
    const QString dbname = p.dbname.isEmpty() ? (p.user.isEmpty() ? QStringLiteral("?") : p.user) : p.dbname;
    return (isSocketFolder(host) ? QStringLiteral("localhost") : host) + u'/' + dbname;
}

QString ServerIdentity(const QString &uri) {
    const Parsed p = parse(uri);
    return QStringLiteral("%1@%2:%3/%4").arg(p.user, p.host, p.port, p.dbname);
}

QString WithoutUriPassword(const QString &text, const QString &uri) {
    QString out = text;
    const QString password = parse(uri).password;
    if (!password.isEmpty())
        out.replace(password, kMask);
    if (!uri.isEmpty())
        out.replace(uri, MaskedUri(uri));
    return out;
}
