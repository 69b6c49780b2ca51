#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// A PostgreSQL server of the test's own: initdb and pg_ctl into a temporary folder, listening only
// on a Unix socket in that folder, with a password the test knows (scram-sha-256, as a depot's
// server asks for one). As root (CI) the server runs as "nobody": initdb refuses root.
//
// Tests that need the server fail, with the reason, where it cannot be started: they never pass
// without having run against it.
class PostgresServer {
public:
    static constexpr const char *kUser = "lumivane";
    static constexpr const char *kPassword = "s3rver-Pa55";

    PostgresServer();
    ~PostgresServer();

    // Before start(): listen also on 127.0.0.1, on a free port, with TLS by this certificate and key
    // (PEM files; copied to the server's folder). Unix sockets stay as they are.
    void listenOnLoopback(const QString &certificate, const QString &key);
    // The TCP port, 0 when the server listens on its socket only.
    int port() const { return port_; }
    // A URI of a database over TCP: host (as the URI names it), then "?" and the query, if any.
    QString tcpUri(const QString &database, const QString &host = QStringLiteral("127.0.0.1"),
                   const QString &query = QString()) const;

    // A self-signed certificate and its key made with openssl in folder ("<name>.crt",
    // "<name>.key"), for the subject alternative names given ("IP:127.0.0.1"); nothing, or why not.
    static std::optional<QString> makeCertificate(const QString &folder, const QString &name,
                                                  const QString &altNames);
    // Before the first start: the server also listens on 127.0.0.1, on a free port (for a proxy
    // between a store and the server); uri() then names that port for the socket too.
    void listenOnLoopback();
    int loopbackPort() const { return port_; }
    // A URI of a database over TCP without TLS: host as given ("127.0.0.1", "localhost"), port as
    // given.
    static QString tcpUri(const QString &host, int port, const QString &database);

    // Makes the cluster and starts the server; nothing, or why it could not.
    std::optional<QString> start();
    // Stops it (the data stay) and starts it again.
    std::optional<QString> stop();
    std::optional<QString> restart();
    bool running() const { return running_; }

    // The socket folder, and URIs of a database on it (created on first use), with or without the
    // password (without: the test sets PGPASSWORD, as a user's environment or ~/.pgpass gives it).
    const QString &socketFolder() const { return folder_; }
    QString uri(const QString &database, bool withPassword = false) const;
    // Creates a fresh database; nothing, or why not.
    std::optional<QString> createDatabase(const QString &name);
    // Runs SQL through psql as the test user; the output, or nothing on failure.
    std::optional<QString> psql(const QString &database, const QString &sql) const;

    // The one server of the test executable, started on first use and stopped when it ends. The
    // reason it could not be started, if so.
    static PostgresServer &shared();
    static const QString &sharedFailure();

private:
    std::optional<QString> run(const QStringList &command, QString *output = nullptr) const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
    bool running_ = false;
    bool asNobody_ = false;
    int port_ = 0;
    QString certificate_, key_;
};

// For the tests: ASSERT_SERVER() at the start of a test that needs the shared server.
#define ASSERT_SERVER()                                                                                      \
    ASSERT_TRUE(PostgresServer::shared().running())                                                          \
        << "PostgreSQL test server could not be started: " << PostgresServer::sharedFailure().toStdString()
