#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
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
    // A statement that got no answer: the wait was given up (the reason says why).
    static PgResult failed(QString reason);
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
    QString failure_;
};

// Texts for the user that come with a connection rather than with a result: the server's NOTICE
// and WARNING messages (in the server's words, so possibly anything, escape sequences included)
// and the registry's own warnings about a URI. They go to the sink the program installs (the
// command line's terminal-safe printer), never raw to a terminal; without one, each goes to
// qWarning as one line with its control characters shown as "?".
using RegistryNoticeSink = std::function<void(const QString &text)>;
void SetRegistryNoticeSink(RegistryNoticeSink sink);
void RegistryNotice(const QString &text);

// The options a connection adds to what its URI says, as keyword/value pairs passed before the
// URI (which, expanded after them, overrides them). TLS verified against the host name
// (sslmode=verify-full) for a server reached over TCP, unless the URI, a service file it names or
// PGSSLMODE chooses a mode; the system's trust store where no root certificate is named
// (sslrootcert, PGSSLROOTCERT, ~/.postgresql/root.crt). A Unix socket gets nothing: TLS never runs
// on one.
std::vector<std::pair<QByteArray, QByteArray>> SafeConnectionOptions(const QString &uri);

// The warning for a URI that holds a password, or empty: the command line and ps show it to every
// user of the computer for the whole run, and the shell keeps it in its history.
QString UriPasswordWarning(const QString &uri);

// How long the link to the server may keep the program waiting, whatever the network or another
// client does: a cut link and a held lock end as a refusal, never as a wait without end.
struct PgTimeouts {
    int connectMs = 10000;   // to reach the server and log in
    int roundTripMs = 10000; // one statement, from sending it to its whole answer
    int lockMs = 5000;       // on the server: a row or table another transaction holds
    // Once a stop is asked for, how long a wait may still go on: a server that answers at once
    // still takes the unit the station has just written.
    int stopGraceMs = 1000;
};

// What ends a wait early: a descriptor that turns readable when a stop is asked for, and whether
// one was asked for, now or before.
struct PgStop {
    int fd = -1;
    std::function<bool()> requested;
};

// The connection parameters that bound every round trip (keyword, value), for libpq's keywords.
std::vector<std::pair<QByteArray, QByteArray>> BoundedRoundTripOptions(const PgTimeouts &timeouts);

// A connection to the PostgreSQL server of a URI, through libpq: the password, if any, comes from
// the URI, ~/.pgpass, a service file or PGPASSWORD; this program never keeps one. Every statement
// is sent with its parameters apart (PQexecParams).
class PgConnection {
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    void setTimeouts(const PgTimeouts &timeouts) { timeouts_ = timeouts; }
    const PgTimeouts &timeouts() const { return timeouts_; }
    void setStop(PgStop stop) { stop_ = std::move(stop); }
    // Whether the last wait was given up (the time ran out, or a stop came): the connection was
    // closed, and what it was sending may or may not have reached the server.
    bool gaveUp() const { return gaveUp_; }

    // Connects, giving up after the connection's time (or at a stop), with the options of
    // SafeConnectionOptions, and pins the search path to pg_catalog and pg_temp: a function or
    // operator another user of the database creates in public is never the one called. Nothing, or
    // the reason (libpq's message, without the URI's password).
    std::optional<QString> open(const QString &uri);
    void close();
    // Whether the connection is open and usable.
    bool isOpen() const;

    PgResult exec(const char *sql, std::initializer_list<PgParam> params = {});
    PgResult exec(const char *sql, const std::vector<PgParam> &params);
    // The connection's last error, without the URI's password.
    QString lastError() const;
    // A NOTICE or WARNING of the server, handed on to RegistryNotice without the URI's password.
    void notice(const QString &text) const;

private:
    enum class Wait { Ready, TimedOut, Stopped, Failed };
    // Waits until the socket can be read (or written), the deadline passes or a stop comes.
    Wait waitSocket(bool forWrite, const QElapsedTimer &since, int limitMs);
    PgResult giveUp(Wait why);

    pg_conn *conn_ = nullptr;
    QString uri_;
    PgTimeouts timeouts_;
    PgStop stop_;
    bool gaveUp_ = false;
    qint64 stopSeenMs_ = -1; // on timer_, when a stop was first seen
    QElapsedTimer timer_;
};
