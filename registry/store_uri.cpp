#include "registry/store_uri.h"

#include "registry/server_store_libpq.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace {

const QString kMask = QStringLiteral("***");

struct Parsed {
    QString user, password, host, port, dbname;
};

// libpq's reading of every keyword the URI gives; nothing when it cannot be read.
std::optional<std::vector<std::pair<QString, QString>>> keywords(const QString &uri) {
    const LibpqFunctions *pq = Libpq();
    if (!pq)
        return std::nullopt;
    char *error = nullptr;
    const QByteArray text = uri.toUtf8();
    PQconninfoOption *options = pq->conninfoParse(text.constData(), &error);
    if (error)
        pq->freemem(error);
    if (!options)
        return std::nullopt;
    std::vector<std::pair<QString, QString>> given;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (o->val)
            given.emplace_back(QString::fromLatin1(o->keyword), QString::fromUtf8(o->val));
    pq->conninfoFree(options);
    return given;
}

// libpq's own reading of the URI, so that what is shown is what it connects to.
Parsed parse(const QString &uri) {
    Parsed parsed;
    // Unreadable, or no libpq: connecting says why.
    for (const auto &[keyword, value] : keywords(uri).value_or(std::vector<std::pair<QString, QString>>())) {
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
    return parsed;
}

// Where the user part of the URI stands, as libpq reads it: from "://" to an "@" before the first
// "/" (a "?" in a password does not end it). Up to the last such "@": libpq takes the first, and
// the rest of a password with an "@" in it is no less secret.
bool userPart(const QString &uri, int &start, int &end) {
    const int scheme = uri.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    start = scheme + 3;
    int hostEnd = uri.indexOf(u'/', start);
    if (hostEnd < 0)
        hostEnd = uri.size();
    end = hostEnd > start ? uri.lastIndexOf(u'@', hostEnd - 1) : -1;
    return end >= start;
}

QString rewriteByText(const QString &uri, bool drop) {
    QString out = uri;
    int start = 0, end = 0;
    if (userPart(out, start, end)) {
        const int colon = out.indexOf(u':', start);
        if (colon >= 0 && colon < end)
            out.replace(colon, end - colon, drop ? QString() : QStringLiteral(":") + kMask);
    }
    // "password=..." among the parameters, its name spelt in any case or percent-encoded.
    const int query = out.indexOf(u'?', start);
    if (query >= 0) {
        QStringList kept;
        const QStringList pairs = out.mid(query + 1).split(u'&');
        for (const QString &pair : pairs) {
            const QString name = QUrl::fromPercentEncoding(pair.section(u'=', 0, 0).toUtf8());
            if (name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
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

QString encoded(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The URI made again from libpq's reading of it, without the password: for a URI whose spelling
// the text rules above do not take apart as libpq does.
QString rebuilt(const std::vector<std::pair<QString, QString>> &given, bool drop) {
    QString user, host, port, dbname;
    QStringList rest;
    bool password = false;
    for (const auto &[keyword, value] : given) {
        if (keyword == QLatin1String("user"))
            user = value;
        else if (keyword == QLatin1String("host"))
            host = value;
        else if (keyword == QLatin1String("port"))
            port = value;
        else if (keyword == QLatin1String("dbname"))
            dbname = value;
        else if (keyword == QLatin1String("password"))
            password = true;
        else
            rest << encoded(keyword) + u'=' + encoded(value);
    }
    // A host that is a socket folder travels as a parameter, as libpq reads it there.
    const bool socket = host.startsWith(u'/') || host.startsWith(u'@');
    if (socket)
        rest.prepend(QStringLiteral("host=") + encoded(host));
    if (password && !drop)
        rest << QStringLiteral("password=") + kMask;
    QString out = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        out += encoded(user) + u'@';
    if (!socket)
        out += host.contains(u':') && !host.contains(u',') ? u'[' + host + u']' : host;
    if (!port.isEmpty())
        out += u':' + port;
    out += u'/' + encoded(dbname);
    if (!rest.isEmpty())
        out += u'?' + rest.join(u'&');
    return out;
}

QString passwordOf(const std::vector<std::pair<QString, QString>> &given) {
    for (const auto &[keyword, value] : given)
        if (keyword == QLatin1String("password"))
            return value;
    return {};
}

// What is shown or kept is checked against libpq's own reading: the result must give libpq no
// password but the mask, and hold the password in no spelling; otherwise it is made again from
// that reading.
QString rewritePassword(const QString &uri, bool drop) {
    const QString out = rewriteByText(uri, drop);
    const auto before = keywords(uri);
    if (!before)
        return out; // not a URI libpq reads: it connects nowhere, and says so
    const QString password = passwordOf(*before);
    const auto after = keywords(out);
    const QString left = after ? passwordOf(*after) : QString();
    const bool clean = after && (left.isEmpty() || (!drop && left == kMask)) &&
                       (password.size() < 4 || (!out.contains(password) && !out.contains(encoded(password))));
    return clean ? out : rebuilt(*before, drop);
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

QString ServerPlaceName(const QString &uri) {
    const Parsed p = parse(uri);
    const QString host = p.host.section(u',', 0, 0).section(u'@', -1);
    const QString dbname = p.dbname.isEmpty() ? (p.user.isEmpty() ? QStringLiteral("?") : p.user) : p.dbname;
    // A folder is not a host: it is where the local server's socket lies, and it is named so.
    if (host.startsWith(u'/'))
        return QCoreApplication::translate("StoreUri", "%1 (сокет в папке %2)").arg(dbname, host);
    return ServerShownName(uri);
}

QString ServerIdentity(const QString &uri) {
    const Parsed p = parse(uri);
    // As for the shown name: what libpq takes for the host after an "@" in a password is not shown.
    QStringList hosts = p.host.split(u',');
    for (QString &host : hosts)
        host = host.section(u'@', -1);
    return QStringLiteral("%1@%2:%3/%4").arg(p.user, hosts.join(u','), p.port, p.dbname);
}

QString WithoutUriPassword(const QString &text, const QString &uri) {
    QString out = text;
    if (!uri.isEmpty())
        out.replace(uri, MaskedUri(uri));
    // The password as libpq read it, as the URI spells it, and each part of one with an "@" in it
    // (libpq ends the password at the first, and names the rest as the host in its messages).
    QStringList secrets{parse(uri).password};
    int start = 0, end = 0;
    if (userPart(uri, start, end)) {
        const int colon = uri.indexOf(u':', start);
        if (colon >= 0 && colon < end) {
            const QString spelt = uri.mid(colon + 1, end - colon - 1);
            secrets << spelt << QUrl::fromPercentEncoding(spelt.toUtf8());
            for (const QString &part : spelt.split(u'@'))
                if (part.size() >= 2)
                    secrets << part;
        }
    }
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            out.replace(secret, kMask);
    return out;
}
