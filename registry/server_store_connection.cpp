#include "registry/server_store_connection.h"

#include "registry/server_store_libpq.h"
#include "registry/store_uri.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTextStream>
#include <QtDebug>

#include <map>
#include <pwd.h>
#include <unistd.h>

namespace {

// The library's functions where a connection or a result exists: the library was opened to make it.
const LibpqFunctions &pq() {
    return *Libpq();
}

struct NoticeSink {
    QMutex mutex;
    RegistryNoticeSink sink;
};

NoticeSink &noticeSink() {
    static NoticeSink sink;
    return sink;
}

// libpq hands every NOTICE and WARNING of the server here instead of printing it on stderr.
void onNotice(void *connection, const char *message) {
    static_cast<const PgConnection *>(connection)->notice(QString::fromUtf8(message));
}

using Keywords = std::map<QString, QString>;

// The keywords the URI gives, as libpq reads them.
Keywords uriKeywords(const LibpqFunctions &library, const QString &uri) {
    Keywords given;
    char *error = nullptr;
    const QByteArray text = uri.toUtf8();
    PQconninfoOption *options = library.conninfoParse(text.constData(), &error);
    if (error)
        library.freemem(error);
    if (!options)
        return given;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (o->val)
            given[QString::fromLatin1(o->keyword)] = QString::fromUtf8(o->val);
    library.conninfoFree(options);
    return given;
}

QString environment(const char *name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

QStringList homeFolders() {
    QStringList homes{environment("HOME")};
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        homes << QFile::decodeName(entry->pw_dir);
    homes.removeAll(QString());
    return homes;
}

// The section of a service as libpq finds it: the user's service file, else the system's.
Keywords serviceKeywords(const QString &service) {
    QStringList files;
    const QString own = environment("PGSERVICEFILE");
    if (!own.isEmpty())
        files << own;
    else
        for (const QString &home : homeFolders())
            files << home + QStringLiteral("/.pg_service.conf");
    const QString folder = environment("PGSYSCONFDIR");
    files << (folder.isEmpty() ? QStringLiteral("/etc/postgresql-common") : folder) +
                 QStringLiteral("/pg_service.conf");
    for (const QString &name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        Keywords found;
        bool inside = false, seen = false;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            if (line.startsWith(u'[')) {
                inside = line.mid(1).section(u']', 0, 0) == service;
                seen = seen || inside;
                continue;
            }
            if (inside && line.contains(u'='))
                found[line.section(u'=', 0, 0).trimmed()] = line.section(u'=', 1).trimmed();
        }
        if (seen)
            return found;
    }
    return {};
}

// The first of: the URI, the service it names, the environment.
QString chosen(const Keywords &uri, const Keywords &service, const QString &keyword, const char *variable) {
    if (const auto it = uri.find(keyword); it != uri.end())
        return it->second;
    if (const auto it = service.find(keyword); it != service.end())
        return it->second;
    return environment(variable);
}

bool overTcp(const QString &hosts, const QString &addresses) {
    if (!addresses.isEmpty())
        return true;
    // No host is the default socket folder; a path or an abstract socket ("@") is a socket.
    for (const QString &host : hosts.split(u','))
        if (!host.isEmpty() && !host.startsWith(u'/') && !host.startsWith(u'@'))
            return true;
    return false;
}

QString systemTrustStore() {
    for (const char *bundle :
         {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"})
        if (QFile::exists(QLatin1String(bundle)))
            return QLatin1String(bundle);
    return {};
}

} // namespace

void SetRegistryNoticeSink(RegistryNoticeSink sink) {
    NoticeSink &state = noticeSink();
    QMutexLocker lock(&state.mutex);
    state.sink = std::move(sink);
}

void RegistryNotice(const QString &text) {
    NoticeSink &state = noticeSink();
    QMutexLocker lock(&state.mutex);
    if (state.sink) {
        state.sink(text);
        return;
    }
    QString line = text.trimmed();
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    qWarning().noquote() << line;
}

std::vector<std::pair<QByteArray, QByteArray>> SafeConnectionOptions(const QString &uri) {
    const LibpqFunctions *library = Libpq();
    if (!library)
        return {};
    const Keywords given = uriKeywords(*library, uri);
    const auto service = given.find(QStringLiteral("service"));
    const QString serviceName = service != given.end() ? service->second : environment("PGSERVICE");
    const Keywords fromService = serviceName.isEmpty() ? Keywords() : serviceKeywords(serviceName);
    std::vector<std::pair<QByteArray, QByteArray>> options;
    if (!overTcp(chosen(given, fromService, QStringLiteral("host"), "PGHOST"),
                 chosen(given, fromService, QStringLiteral("hostaddr"), "PGHOSTADDR")))
        return options;
    // A mode someone chose is kept: sslmode=disable for a server on a trusted network is theirs.
    if (!chosen(given, fromService, QStringLiteral("sslmode"), "PGSSLMODE").isEmpty())
        return options;
    options.emplace_back("sslmode", "verify-full");
    bool rootNamed = !chosen(given, fromService, QStringLiteral("sslrootcert"), "PGSSLROOTCERT").isEmpty();
    for (const QString &home : homeFolders())
        rootNamed = rootNamed || QFile::exists(home + QStringLiteral("/.postgresql/root.crt"));
    // libpq knows no trust store of the system's own: it is named for it.
    if (const QString store = systemTrustStore(); !rootNamed && !store.isEmpty())
        options.emplace_back("sslrootcert", QFile::encodeName(store));
    return options;
}

QString UriPasswordWarning(const QString &uri) {
    const LibpqFunctions *library = Libpq();
    if (!library)
        return {};
    const Keywords given = uriKeywords(*library, uri);
    const auto password = given.find(QStringLiteral("password"));
    if (password == given.end() || password->second.isEmpty())
        return {};
    return QStringLiteral("Пароль базы записан в адресе %1: пока программа работает, его видят все "
                          "пользователи этого компьютера (ps), и он остаётся в истории команд. Храните "
                          "пароль в ~/.pgpass (права 0600) или в файле служб ~/.pg_service.conf, а в "
                          "адресе оставьте пользователя, сервер и базу.")
        .arg(MaskedUri(uri));
}

PgResult::PgResult(pg_result *result) : result_(result) {}

PgResult::~PgResult() {
    if (result_)
        pq().clear(result_);
}

PgResult::PgResult(PgResult &&other) noexcept : result_(other.result_) {
    other.result_ = nullptr;
}

bool PgResult::ok() const {
    const ExecStatusType status = result_ ? pq().resultStatus(result_) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

int PgResult::rows() const {
    return result_ ? pq().ntuples(result_) : 0;
}

QString PgResult::text(int row, int column) const {
    return QString::fromUtf8(pq().getvalue(result_, row, column), pq().getlength(result_, row, column));
}

QByteArray PgResult::bytes(int row, int column) const {
    // Text results give bytea as "\x" and hex digits (bytea_output is set to hex on connecting).
    const char *value = pq().getvalue(result_, row, column);
    const int length = pq().getlength(result_, row, column);
    if (length < 2 || value[0] != '\\' || value[1] != 'x')
        return {};
    return QByteArray::fromHex(QByteArray::fromRawData(value + 2, length - 2));
}

qint64 PgResult::number(int row, int column) const {
    return QByteArray::fromRawData(pq().getvalue(result_, row, column), pq().getlength(result_, row, column))
        .toLongLong();
}

bool PgResult::isNull(int row, int column) const {
    return pq().getisnull(result_, row, column) != 0;
}

QString PgResult::error() const {
    if (!result_)
        return QStringLiteral("нет ответа сервера");
    QString message = QString::fromUtf8(pq().resultErrorMessage(result_)).trimmed();
    message.replace(QLatin1Char('\n'), QLatin1String("; "));
    return message;
}

QString PgResult::state() const {
    if (!result_)
        return {};
    const char *code = pq().resultErrorField(result_, PG_DIAG_SQLSTATE);
    return code ? QString::fromLatin1(code) : QString();
}

PgConnection::PgConnection() = default;

PgConnection::~PgConnection() {
    close();
}

void PgConnection::close() {
    if (conn_) {
        pq().finish(conn_);
        conn_ = nullptr;
    }
}

bool PgConnection::isOpen() const {
    return conn_ && pq().status(conn_) == CONNECTION_OK;
}

std::optional<QString> PgConnection::open(const QString &uri, int connectTimeoutS) {
    close();
    uri_ = uri;
    QString unavailable;
    const LibpqFunctions *library = Libpq(&unavailable);
    if (!library)
        return unavailable;
    // Once for each URI in a run: a station connects again and again.
    if (const QString warning = UriPasswordWarning(uri); !warning.isEmpty()) {
        static QMutex mutex;
        static QSet<QString> warned;
        QMutexLocker lock(&mutex);
        if (!warned.contains(uri)) {
            warned.insert(uri);
            RegistryNotice(warning);
        }
    }
    const QByteArray timeout = QByteArray::number(connectTimeoutS);
    const QByteArray text = uri.toUtf8();
    const auto safe = SafeConnectionOptions(uri);
    // What the URI leaves out; the URI, expanded last, overrides these.
    std::vector<const char *> keywords{"connect_timeout", "fallback_application_name"};
    std::vector<const char *> values{timeout.constData(), "lumivane"};
    for (const auto &[keyword, value] : safe) {
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    keywords.insert(keywords.end(), {"dbname", nullptr});
    values.insert(values.end(), {text.constData(), nullptr});
    conn_ = library->connectdbParams(keywords.data(), values.data(), 1);
    if (!conn_)
        return QStringLiteral("нет памяти для соединения");
    if (pq().status(conn_) != CONNECTION_OK) {
        const QString reason = lastError();
        close();
        return reason;
    }
    pq().setNoticeProcessor(conn_, onNotice, this);
    // Texts of the server are UTF-8 and bytea comes as hex, whatever the server's defaults. The
    // search path holds only the system's catalog (and the session's own temporary objects, last):
    // every name the statements use is found there or qualified with its schema.
    pq().setClientEncoding(conn_, "UTF8");
    PgResult set = exec("SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false),"
                        " pg_catalog.set_config('bytea_output', 'hex', false)");
    if (!set.ok()) {
        const QString reason = set.error();
        close();
        return reason;
    }
    return std::nullopt;
}

void PgConnection::notice(const QString &text) const {
    RegistryNotice(WithoutUriPassword(text.trimmed(), uri_));
}

PgResult PgConnection::exec(const char *sql, std::initializer_list<PgParam> params) {
    return exec(sql, std::vector<PgParam>(params));
}

PgResult PgConnection::exec(const char *sql, const std::vector<PgParam> &params) {
    if (!conn_)
        return PgResult(nullptr);
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    values.reserve(params.size());
    for (const PgParam &param : params) {
        values.push_back(param.null ? nullptr : param.value.constData());
        lengths.push_back(static_cast<int>(param.value.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    return PgResult(pq().execParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                                    lengths.data(), formats.data(), 0));
}

QString PgConnection::lastError() const {
    if (!conn_)
        return QStringLiteral("нет соединения");
    QString message = QString::fromUtf8(pq().errorMessage(conn_)).trimmed();
    message.replace(QLatin1Char('\n'), QLatin1String("; "));
    return WithoutUriPassword(message, uri_);
}
