#include "registry/server_store_connection.h"

#include "registry/server_store_libpq.h"
#include "registry/store_uri.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace {

// The library's functions where a connection or a result exists: the library was opened to make it.
const LibpqFunctions &pq() {
    return *Libpq();
}

} // namespace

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
        return failure_.isEmpty() ? QStringLiteral("нет ответа сервера") : failure_;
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
        // The stop's descriptor wakes the wait until a stop is seen; then only the time is left.
        pollfd watched[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {stop_.fd, POLLIN, 0}};
        const nfds_t count = stop_.fd >= 0 && stopSeenMs_ < 0 ? 2 : 1;
        const int ready = ::poll(watched, count, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
        if (ready > 0 && watched[0].revents != 0)
            return Wait::Ready;
    }
}

PgResult PgConnection::giveUp(Wait why) {
    QString reason;
    if (why == Wait::TimedOut)
        reason = QStringLiteral("сервер не ответил за %1 с").arg((timeouts_.roundTripMs + 999) / 1000);
    else if (why == Wait::Stopped)
        reason = QStringLiteral("ожидание сервера прервано остановкой");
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
    const QByteArray text = uri.toUtf8();
    // What the URI leaves out; the URI, expanded last, overrides these.
    const auto bounded = BoundedRoundTripOptions(timeouts_);
    std::vector<const char *> keywords;
    std::vector<const char *> values;
    for (const auto &[keyword, value] : bounded) {
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    keywords.insert(keywords.end(), {"fallback_application_name", "dbname", nullptr});
    values.insert(values.end(), {"lumivane", text.constData(), nullptr});
    QString unavailable;
    const LibpqFunctions *library = Libpq(&unavailable);
    if (!library)
        return unavailable;
    conn_ = library->connectStartParams(keywords.data(), values.data(), 1);
    if (!conn_)
        return QStringLiteral("нет памяти для соединения");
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
                    ? QStringLiteral("сервер не ответил за %1 с").arg((timeouts_.connectMs + 999) / 1000)
                    : giveUp(wait).error();
            gaveUp_ = true;
            close();
            return reason;
        }
        polling = pq().connectPoll(conn_);
    }
    pq().setnonblocking(conn_, 1);
    // Texts of the server are UTF-8 and bytea comes as hex, whatever the server's defaults.
    for (const char *sql : {"SET client_encoding TO 'UTF8'", "SET bytea_output TO 'hex'"}) {
        PgResult set = exec(sql);
        if (!set.ok()) {
            const QString reason = set.error();
            close();
            return reason;
        }
    }
    return std::nullopt;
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
        return QStringLiteral("нет соединения");
    QString message = QString::fromUtf8(pq().errorMessage(conn_)).trimmed();
    message.replace(QLatin1Char('\n'), QLatin1String("; "));
    return WithoutUriPassword(message, uri_);
}
