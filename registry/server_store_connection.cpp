#include "registry/server_store_connection.h"

#include "registry/server_store_libpq.h"
#include "registry/store_uri.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTextStream>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <map>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <pwd.h>
#include <unistd.h>
#endif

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

// The folders where libpq looks for the user's own files: the service file, the server's root
// certificate.
#ifdef _WIN32
// libpq keeps them in %APPDATA%\postgresql, the certificate without a folder of its own.
const char kOwnRootCertificate[] = "/root.crt";

QStringList homeFolders() {
    const QString appData = environment("APPDATA");
    return appData.isEmpty() ? QStringList()
                             : QStringList{QDir::fromNativeSeparators(appData) + "/postgresql"};
}
#else
const char kOwnRootCertificate[] = "/.postgresql/root.crt";

QStringList homeFolders() {
    QStringList homes{environment("HOME")};
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        homes << QFile::decodeName(entry->pw_dir);
    homes.removeAll(QString());
    return homes;
}
#endif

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

enum class Ready { Socket, Other, Failed };

#ifdef _WIN32
// Windows waits on a socket only: the stop is asked for every few milliseconds instead of waking
// the wait. select, not WSAPoll, since WSAPoll does not report a connection the server refused.
Ready waitReady(int fd, bool forWrite, int stopFd, bool stoppable, qint64 leftMs) {
    (void)stopFd;
    constexpr qint64 kStopCheckMs = 50;
    const qint64 ms = stoppable ? std::min(leftMs, kStopCheckMs) : leftMs;
    const SOCKET socket = static_cast<SOCKET>(fd);
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval limit{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
    const int count = ::select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &limit);
    if (count == SOCKET_ERROR)
        return Ready::Failed;
    // A failed connect is the socket's news too: libpq reads the reason from it.
    return count > 0 ? Ready::Socket : Ready::Other;
}
#else
// The stop's descriptor wakes the wait until a stop is seen; then only the time is left.
Ready waitReady(int fd, bool forWrite, int stopFd, bool stoppable, qint64 leftMs) {
    (void)stoppable;
    pollfd watched[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {stopFd, POLLIN, 0}};
    const nfds_t count = stopFd >= 0 ? 2 : 1;
    const int ready = ::poll(watched, count, static_cast<int>(leftMs));
    if (ready < 0 && errno != EINTR)
        return Ready::Failed;
    return ready > 0 && watched[0].revents != 0 ? Ready::Socket : Ready::Other;
}
#endif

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
        rootNamed = rootNamed || QFile::exists(home + QLatin1String(kOwnRootCertificate));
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
#ifdef _WIN32
    return QCoreApplication::translate(
               "PgConnection", "Пароль базы записан в адресе %1: пока программа работает, его видят все "
                               "пользователи этого компьютера, и он остаётся в истории команд. Храните "
                               "пароль в %APPDATA%\\postgresql\\pgpass.conf или в файле служб "
                               "%APPDATA%\\postgresql\\.pg_service.conf, а в адресе оставьте пользователя, "
                               "сервер и базу.")
        .arg(MaskedUri(uri));
#else
    return QCoreApplication::translate(
               "PgConnection", "Пароль базы записан в адресе %1: пока программа работает, его видят все "
                               "пользователи этого компьютера (ps), и он остаётся в истории команд. Храните "
                               "пароль в ~/.pgpass (права 0600) или в файле служб ~/.pg_service.conf, а в "
                               "адресе оставьте пользователя, сервер и базу.")
        .arg(MaskedUri(uri));
#endif
}

PgResult::PgResult(pg_result *result) : result_(result) {}

PgResult PgResult::failed(QString reason) {
    PgResult result(nullptr);
    result.failure_ = std::move(reason);
    return result;
}

PgResult::~PgResult() {
    if (result_)
        pq().clear(result_);
}

PgResult::PgResult(PgResult &&other) noexcept : result_(other.result_), failure_(std::move(other.failure_)) {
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
        return failure_.isEmpty() ? QCoreApplication::translate("PgConnection", "нет ответа сервера")
                                  : failure_;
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

std::vector<std::pair<QByteArray, QByteArray>> BoundedRoundTripOptions(const PgTimeouts &timeouts) {
    const auto seconds = [](int ms, int least) {
        return QByteArray::number(std::max(least, (ms + 999) / 1000));
    };
    // The kernel gives up on unacknowledged data, and idle links are probed, within the round
    // trip's time; the server ends a statement that takes longer, one that waits for a lock, and
    // the transaction of a program that went away in its middle, so that its row locks do not
    // hold other stations up.
    const QByteArray options =
        QByteArrayLiteral("-c statement_timeout=") + QByteArray::number(timeouts.roundTripMs) +
        " -c lock_timeout=" + QByteArray::number(timeouts.lockMs) +
        " -c idle_in_transaction_session_timeout=" + QByteArray::number(2 * timeouts.roundTripMs);
    return {{"connect_timeout", seconds(timeouts.connectMs, 2)},
            {"tcp_user_timeout", QByteArray::number(timeouts.roundTripMs)},
            {"keepalives", "1"},
            {"keepalives_idle", seconds(timeouts.roundTripMs / 3, 1)},
            {"keepalives_interval", seconds(timeouts.roundTripMs / 6, 1)},
            {"keepalives_count", "3"},
            {"options", options}};
}

PgConnection::PgConnection() {
    timer_.start();
}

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

PgConnection::Wait PgConnection::waitSocket(bool forWrite, const QElapsedTimer &since, int limitMs) {
    const int fd = pq().socket(conn_);
    if (fd < 0)
        return Wait::Failed;
    for (;;) {
        qint64 left = limitMs - since.elapsed();
        bool stopBound = false;
        if (stop_.requested && stop_.requested()) {
            if (stopSeenMs_ < 0)
                stopSeenMs_ = timer_.elapsed();
            const qint64 grace = stopSeenMs_ + timeouts_.stopGraceMs - timer_.elapsed();
            if (grace < left) {
                left = grace;
                stopBound = true;
            }
        }
        if (left <= 0)
            return stopBound ? Wait::Stopped : Wait::TimedOut;
        switch (waitReady(fd, forWrite, stopSeenMs_ < 0 ? stop_.fd : -1, static_cast<bool>(stop_.requested),
                          left)) {
        case Ready::Socket:
            return Wait::Ready;
        case Ready::Failed:
            return Wait::Failed;
        case Ready::Other:
            break;
        }
    }
}

PgResult PgConnection::giveUp(Wait why) {
    QString reason;
    if (why == Wait::TimedOut)
        reason = QCoreApplication::translate("PgConnection", "сервер не ответил за %1 с")
                     .arg((timeouts_.roundTripMs + 999) / 1000);
    else if (why == Wait::Stopped)
        reason = QCoreApplication::translate("PgConnection", "ожидание сервера прервано остановкой");
    else
        reason = lastError();
    gaveUp_ = true;
    close();
    return PgResult::failed(reason);
}

std::optional<QString> PgConnection::open(const QString &uri) {
    close();
    gaveUp_ = false;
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
    const QByteArray text = uri.toUtf8();
    // What the URI leaves out; the URI, expanded last, overrides these: every round trip bounded,
    // TLS verified for a server reached over TCP.
    auto options = BoundedRoundTripOptions(timeouts_);
    for (auto &option : SafeConnectionOptions(uri))
        options.push_back(std::move(option));
    std::vector<const char *> keywords;
    std::vector<const char *> values;
    for (const auto &[keyword, value] : options) {
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    keywords.insert(keywords.end(), {"fallback_application_name", "dbname", nullptr});
    values.insert(values.end(), {"lumivane", text.constData(), nullptr});
    conn_ = library->connectStartParams(keywords.data(), values.data(), 1);
    // The server's notices go through the program's printer from the first one, those sent while
    // logging in included.
    if (conn_)
        pq().setNoticeProcessor(conn_, onNotice, this);
    if (!conn_)
        return QCoreApplication::translate("PgConnection", "нет памяти для соединения");
    QElapsedTimer since;
    since.start();
    // Connecting is a wait like any other: bounded, and ended by a stop.
    PostgresPollingStatusType polling =
        pq().status(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED) {
            const QString reason = lastError();
            close();
            return reason;
        }
        const Wait wait = waitSocket(polling == PGRES_POLLING_WRITING, since, timeouts_.connectMs);
        if (wait != Wait::Ready) {
            const QString reason =
                wait == Wait::TimedOut
                    ? QCoreApplication::translate("PgConnection", "сервер не ответил за %1 с")
                          .arg((timeouts_.connectMs + 999) / 1000)
                    : giveUp(wait).error();
            gaveUp_ = true;
            close();
            return reason;
        }
        polling = pq().connectPoll(conn_);
    }
    pq().setnonblocking(conn_, 1);
    // Texts of the server are UTF-8 and bytea comes as hex, whatever the server's defaults. The
    // search path holds only the system's catalog (and the session's own temporary objects, last):
    // every name the statements use is found there or qualified with its schema.
    for (const char *sql : {"SET client_encoding TO 'UTF8'",
                            "SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false),"
                            " pg_catalog.set_config('bytea_output', 'hex', false)"}) {
        PgResult set = exec(sql);
        if (!set.ok()) {
            const QString reason = set.error();
            close();
            return reason;
        }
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
    if (!pq().sendQueryParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                              lengths.data(), formats.data(), 0))
        return PgResult::failed(lastError());
    QElapsedTimer since;
    since.start();
    for (;;) {
        const int flushed = pq().flush(conn_);
        if (flushed == 0)
            break;
        if (flushed < 0)
            return PgResult::failed(lastError());
        if (const Wait wait = waitSocket(true, since, timeouts_.roundTripMs); wait != Wait::Ready)
            return giveUp(wait);
    }
    // One statement, one result; of several, the first error is the answer.
    pg_result *answer = nullptr;
    for (;;) {
        while (!pq().isBusy(conn_)) {
            pg_result *next = pq().getResult(conn_);
            if (!next)
                return PgResult(answer);
            const ExecStatusType status = answer ? pq().resultStatus(answer) : PGRES_COMMAND_OK;
            if (answer && (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE)) {
                pq().clear(next);
            } else {
                if (answer)
                    pq().clear(answer);
                answer = next;
            }
        }
        const Wait wait = waitSocket(false, since, timeouts_.roundTripMs);
        if (wait == Wait::Ready && (pq().consumeInput(conn_) || !pq().isBusy(conn_)))
            continue;
        if (answer)
            pq().clear(answer);
        // A link that broke under the answer (a server's restart) is told as libpq tells it.
        if (wait == Wait::Ready)
            return PgResult::failed(lastError());
        return giveUp(wait);
    }
}

QString PgConnection::lastError() const {
    if (!conn_)
        return QCoreApplication::translate("PgConnection", "нет соединения");
    QString message = QString::fromUtf8(pq().errorMessage(conn_)).trimmed();
    message.replace(QLatin1Char('\n'), QLatin1String("; "));
    return WithoutUriPassword(message, uri_);
}
