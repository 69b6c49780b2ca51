#include "registry/server_store_connection.h"

#include "registry/server_store_libpq.h"
#include "registry/store_uri.h"

namespace {

// The library's functions where a connection or a result exists: the library was opened to make it.
const LibpqFunctions &pq() {
    return *Libpq();
}

} // namespace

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
    const QByteArray timeout = QByteArray::number(connectTimeoutS);
    const QByteArray text = uri.toUtf8();
    // What the URI leaves out; the URI, expanded last, overrides these.
    const char *keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char *values[] = {timeout.constData(), "lumivane", text.constData(), nullptr};
    QString unavailable;
    const LibpqFunctions *library = Libpq(&unavailable);
    if (!library)
        return unavailable;
    conn_ = library->connectdbParams(keywords, values, 1);
    if (!conn_)
        return QStringLiteral("нет памяти для соединения");
    if (pq().status(conn_) != CONNECTION_OK) {
        const QString reason = lastError();
        close();
        return reason;
    }
    // Texts of the server are UTF-8 and bytea comes as hex, whatever the server's defaults.
    pq().setClientEncoding(conn_, "UTF8");
    PgResult set = exec("SET bytea_output TO 'hex'");
    if (!set.ok()) {
        const QString reason = set.error();
        close();
        return reason;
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
