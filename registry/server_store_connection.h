#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

// One parameter of a statement, sent apart from the statement's text (never built into it).
struct PgParam {
    QByteArray value;
    bool binary = false; // the raw bytes of a bytea value
    bool null = false;

    static PgParam text(const QString &value) { return {value.toUtf8(), false, false}; }
    static PgParam number(qint64 value) { return {QByteArray::number(value), false, false}; }
    static PgParam bytes(const QByteArray &value) { return {value, true, false}; }
    static PgParam boolean(bool value) { return {value ? "t" : "f", false, false}; }
};

// A statement's result: the rows as text, bytea columns decoded to their bytes by bytes().
class PgResult {
public:
    explicit PgResult(pg_result *result);
    ~PgResult();
    PgResult(PgResult &&other) noexcept;
    PgResult &operator=(PgResult &&) = delete;
    PgResult(const PgResult &) = delete;

    bool ok() const;
    int rows() const;
    QString text(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    qint64 number(int row, int column) const;
    bool isNull(int row, int column) const;
    // The statement's error, or empty.
    QString error() const;
    // The SQLSTATE code of the error ("40001" for a serialization failure), or empty.
    QString state() const;

private:
    pg_result *result_;
};

// A connection to the PostgreSQL server of a URI, through libpq: the password, if any, comes from
// the URI, ~/.pgpass, a service file or PGPASSWORD; this program never keeps one. Every statement
// is sent with its parameters apart (PQexecParams).
class PgConnection {
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects, giving up after connectTimeoutS unless the URI says otherwise. Nothing, or the
    // reason (libpq's message, without the URI's password).
    std::optional<QString> open(const QString &uri, int connectTimeoutS = 5);
    void close();
    // Whether the connection is open and usable.
    bool isOpen() const;

    PgResult exec(const char *sql, std::initializer_list<PgParam> params = {});
    PgResult exec(const char *sql, const std::vector<PgParam> &params);
    // The connection's last error, without the URI's password.
    QString lastError() const;

private:
    pg_conn *conn_ = nullptr;
    QString uri_;
};
