/*
 * Runs a throwaway PostgreSQL cluster for tests by driving the command line tools as child
 * processes. start() makes the temporary folder and the cluster once, then builds the server
 * options from the port and certificate the listenOnLoopback() overloads left behind, so those
 * calls must come first. The tools that act on the cluster go through run(), which drops to
 * another user when the test is root; SQL goes through psql() over the socket in the same folder.
 * Failures travel as an optional text, where an empty optional means success, except in psql(),
 * where it means failure.
 */
#include "tests/support/postgres_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

// Written once, by shared(). It is empty both before the first attempt and after a successful one,
// so it alone does not tell whether the server runs.
std::optional<QString> sharedStartFailure;

// A port on 127.0.0.1 that nothing listens on now.
int freeLoopbackPort() {
    // Port 0 in the zeroed address asks the kernel to choose; getsockname() then reads the choice
    // back. Returns 0 when either call fails, which start() without a certificate takes as "socket
    // only".
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

// Only remembers the paths. start() copies both files on every start, so they must still exist at
// a restart.
void PostgresServer::listenOnLoopback(const QString &certificate, const QString &key) {
    certificate_ = certificate;
    key_ = key;
}

// The arguments go in by stages, the query last: a percent escape in it, such as "%2F", would
// otherwise be taken for a place marker by a later arg().
QString PostgresServer::tcpUri(const QString &database, const QString &host, const QString &query) const {
    return QStringLiteral("postgresql://%1@%2:%3/%4%5")
        .arg(kUser, host)
        .arg(port_)
        .arg(database, query.isEmpty() ? QString() : QStringLiteral("?") + query);
}

std::optional<QString> PostgresServer::makeCertificate(const QString &folder, const QString &name,
                                                       const QString &altNames) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // The key is left unencrypted (-nodes), so the server can load it without asking for a
    // passphrase. The name serves as both the subject and the file name.
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-days", "2", "-subj", "/CN=" + name, "-addext", "subjectAltName=" + altNames, "-keyout",
                   folder + "/" + name + ".key", "-out", folder + "/" + name + ".crt"});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return QStringLiteral("openssl failed: %1").arg(QString::fromLocal8Bit(openssl.readAll()));
    return std::nullopt;
}

PostgresServer::PostgresServer() = default;

// This body runs before the members are destroyed, so the server is down by the time the temporary
// folder is deleted under it.
PostgresServer::~PostgresServer() {
    if (running_)
        stop();
}

std::optional<QString> PostgresServer::run(const QStringList &command, QString *output) const {
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (asNobody_) {
        // As root, "initdb -D x" becomes "setpriv --reuid=nobody --regid=nogroup --clear-groups
        // initdb -D x". Messages further down name command.first(), the tool itself and not
        // setpriv.
        arguments = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program} + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the tools' messages untranslated, whatever the locale of the machine.
    environment.insert("LC_ALL", "C");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
    if (!process.waitForFinished(60000)) {
        // The second wait collects the killed child before the QProcess goes out of scope.
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not finish").arg(command.first());
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed (%2): %3")
            .arg(command.first())
            .arg(process.exitCode())
            .arg(text.trimmed());
    return std::nullopt;
}

void PostgresServer::listenOnLoopback() {
    // A port the kernel hands out is free now; the server takes it a moment later.
    port_ = freeLoopbackPort();
}

QString PostgresServer::tcpUri(const QString &host, int port, const QString &database) {
    // The plain loopback server has no TLS: the URI says so, as an engineer's would for a server
    // on a network of his own (a TCP host is verified otherwise).
    return QStringLiteral("postgresql://%1@%2:%3/%4?sslmode=disable")
        .arg(kUser, host)
        .arg(port)
        .arg(database);
}

std::optional<QString> PostgresServer::start() {
    if (!QFile::exists(kBin + "initdb"))
        return QStringLiteral("%1initdb not found: install the postgresql package (scripts/setup)").arg(kBin);
    // Only the first start gets here; a restart finds dir_ set and keeps the cluster and its data.
    if (!dir_) {
        // Short: the socket's path must fit into 107 bytes.
        dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/lvpg-XXXXXX"));
        if (!dir_->isValid())
            return QStringLiteral("no temporary folder: %1").arg(dir_->errorString());
        folder_ = dir_->path();
        // Must be set before the first run(), which reads it to choose the user.
        asNobody_ = ::geteuid() == 0;
        QFile passwordFile(folder_ + "/pw");
        if (!passwordFile.open(QIODevice::WriteOnly) || passwordFile.write(kPassword) < 0 ||
            !passwordFile.flush())
            return QStringLiteral("cannot write the password file");
        passwordFile.close();
        if (asNobody_) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody)
                return QStringLiteral("running as root, and there is no user nobody to run the server as");
            // initdb, already running as nobody, has to read the password file and create the data
            // folder in here.
            for (const QString &path : {folder_, folder_ + "/pw"})
                if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                    return QStringLiteral("cannot give %1 to nobody").arg(path);
        }
        if (const auto failure = run({kBin + "initdb", "-D", folder_ + "/data", "-U", kUser,
                                      "--auth-local=scram-sha-256", "--auth-host=scram-sha-256",
                                      "--pwfile=" + folder_ + "/pw", "-E", "UTF8", "--no-locale"}))
            return failure;
    }
    QString listen = QStringLiteral("-c listen_addresses=''");
    if (!certificate_.isEmpty()) {
        // The server reads its key only when it is its own and nobody else's.
        for (const auto &[from, to] :
             {std::pair{certificate_, folder_ + "/server.crt"}, std::pair{key_, folder_ + "/server.key"}}) {
            // QFile::copy() refuses to overwrite, and a restart finds the copies of the previous
            // start.
            QFile::remove(to);
            if (!QFile::copy(from, to))
                return QStringLiteral("cannot copy %1").arg(from);
            ::chmod(QFile::encodeName(to).constData(), 0600);
            if (asNobody_) {
                const passwd *nobody = ::getpwnam("nobody");
                if (!nobody ||
                    ::chown(QFile::encodeName(to).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                    return QStringLiteral("cannot give %1 to nobody").arg(to);
            }
        }
        // A port already chosen is kept, so URIs handed out earlier still fit after a restart.
        if (port_ == 0)
            port_ = freeLoopbackPort();
        listen = QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c ssl=on -c ssl_cert_file=%2 "
                                "-c ssl_key_file=%3")
                     .arg(port_)
                     .arg(folder_ + "/server.crt", folder_ + "/server.key");
    } else if (port_) {
        listen = QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1").arg(port_);
    }
    // With -w, pg_ctl returns once the server accepts connections or the start has failed. fsync
    // is off because the data need not outlive a crash of the machine.
    if (const auto failure =
            run({kBin + "pg_ctl", "-D", folder_ + "/data", "-o",
                 QStringLiteral("%1 -k %2 -c fsync=off -c max_connections=40").arg(listen, folder_), "-l",
                 folder_ + "/log", "-w", "start"})) {
        // pg_ctl says little about the cause; the end of the server's own log is added to its
        // message.
        QFile log(folder_ + "/log");
        log.open(QIODevice::ReadOnly);
        return *failure + QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll().right(2000));
    }
    running_ = true;
    return std::nullopt;
}

std::optional<QString> PostgresServer::stop() {
    if (!running_)
        return std::nullopt;
    // Cleared before pg_ctl runs, so the destructor does not try again after a failed stop.
    running_ = false;
    return run({kBin + "pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "stop"});
}

std::optional<QString> PostgresServer::restart() {
    if (const auto failure = stop())
        return failure;
    return start();
}

QString PostgresServer::uri(const QString &database, bool withPassword) const {
    // A server on a TCP port has its socket under the same port's name.
    return QStringLiteral("postgresql://%1%2@/%3?host=%4%5")
        .arg(kUser, withPassword ? QStringLiteral(":") + kPassword : QString(), database, folder_,
             port_ ? QStringLiteral("&port=%1").arg(port_) : QString());
}

// Does not use run(), which would mix error output into the result. Unaligned, tuples-only output
// makes "SELECT 1" return "1" and a line break; a statement without rows returns an empty text,
// which still counts as success.
std::optional<QString> PostgresServer::psql(const QString &database, const QString &sql) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PGPASSWORD", kPassword);
    process.setProcessEnvironment(environment);
    process.start("psql", {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", uri(database), "-c", sql});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<QString> PostgresServer::createDatabase(const QString &name) {
    // The name is the test's own; quoted all the same.
    if (!psql("postgres", QStringLiteral("CREATE DATABASE \"%1\"").arg(name)))
        return QStringLiteral("cannot create database %1").arg(name);
    return std::nullopt;
}

PostgresServer &PostgresServer::shared() {
    static PostgresServer server;
    static bool tried = false;
    // One attempt per executable: after a failure, later tests get the stopped server and the
    // stored reason at once.
    if (!tried) {
        tried = true;
        sharedStartFailure = server.start();
        // The server goes with the test executable; the password reaches every libpq of the test,
        // and of the programs it starts, as a user's environment would give it.
        ::setenv("PGPASSWORD", kPassword, 1);
    }
    return server;
}

const QString &PostgresServer::sharedFailure() {
    static const QString none;
    return sharedStartFailure ? *sharedStartFailure : none;
}
