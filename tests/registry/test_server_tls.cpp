// The registry's link to its server as a hostile network or a hostile neighbour meets it: TLS that
// is verified, a password that never reaches a server that refused TLS, a search path another user
// of the database cannot extend, and server texts that never reach a terminal raw.
#include "record/command_info.h"
#include "registry/server_store_connection.h"
#include "registry/store_uri.h"
#include "tests/registry/registry_fixture.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A server of its own that listens on 127.0.0.1 with TLS by a self-signed certificate for
// 127.0.0.1, made for the test.
struct TlsServer {
    QTemporaryDir dir{QStringLiteral("/tmp/lvtls-XXXXXX")};
    PostgresServer server;
    std::optional<QString> failure;

    TlsServer() {
        failure = PostgresServer::makeCertificate(dir.path(), QStringLiteral("registry"),
                                                  QStringLiteral("IP:127.0.0.1"));
        if (failure)
            return;
        server.listenOnLoopback(certificate(), dir.filePath(QStringLiteral("registry.key")));
        // The password as a user's environment gives it.
        ::setenv("PGPASSWORD", PostgresServer::kPassword, 1);
        failure = server.start();
        if (!failure && !server.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE fleet")))
            failure = QStringLiteral("cannot create the database");
    }
    QString certificate() const { return dir.filePath(QStringLiteral("registry.crt")); }

    static TlsServer &shared() {
        static TlsServer one;
        return one;
    }
};

// Whether the connection's session runs over TLS, as the server sees it.
QString sessionTls(PgConnection &db) {
    PgResult result =
        db.exec("SELECT ssl::text FROM pg_catalog.pg_stat_ssl WHERE pid = pg_catalog.pg_backend_pid()");
    return result.ok() && result.rows() == 1 ? result.text(0, 0) : QStringLiteral("?");
}

TEST(RegistryLink, TlsIsVerifiedOverTcpUnlessTheUriChoosesAMode) {
    TlsServer &tls = TlsServer::shared();
    ASSERT_FALSE(tls.failure) << tls.failure->toStdString();
    const QString root = QStringLiteral("sslrootcert=") + tls.certificate();
    const struct {
        const char *name;
        QString uri;
        bool connects;
        const char *tlsUsed; // as pg_stat_ssl says, where it connects
    } cases[] = {
        {"our root certificate", tls.server.tcpUri("fleet", "127.0.0.1", root), true, "true"},
        // The self-signed certificate is in no trust store of the system's.
        {"the system's trust store", tls.server.tcpUri("fleet"), false, ""},
        // A certificate for 127.0.0.1 is not one for the name the URI asks for.
        {"another name", tls.server.tcpUri("fleet", "registry.example.net", root + "&hostaddr=127.0.0.1"),
         false, ""},
        {"the URI's require", tls.server.tcpUri("fleet", "127.0.0.1", "sslmode=require"), true, "true"},
        {"the URI's disable", tls.server.tcpUri("fleet", "127.0.0.1", "sslmode=disable"), true, "false"},
        // TLS never runs on a socket; the socket stays as it was.
        {"a Unix socket", tls.server.uri("fleet"), true, "false"},
    };
    for (const auto &c : cases) {
        PgConnection db;
        const auto failure = db.open(c.uri);
        EXPECT_EQ(!failure, c.connects) << c.name << ": " << (failure ? failure->toStdString() : "connected");
        if (!failure) {
            EXPECT_EQ(sessionTls(db), QLatin1String(c.tlsUsed)) << c.name;
        }
    }
}

TEST(RegistryLink, SafeOptionsOnlyForTcpHostsThatChoseNoMode) {
    const struct {
        const char *uri;
        bool verifyFull;
    } cases[] = {
        {"postgresql://depot@db.example.net/fleet", true},
        {"postgresql://depot@127.0.0.1:5432/fleet", true},
        {"postgresql://depot@/fleet?host=/run/postgresql", false},
        {"postgresql://depot@/fleet?host=/run/postgresql,db.example.net", true},
        {"postgresql://depot@/fleet?hostaddr=192.0.2.7", true},
        {"postgresql://depot@db.example.net/fleet?sslmode=disable", false},
        {"postgresql://depot@db.example.net/fleet?sslmode=verify-ca", false},
    };
    for (const auto &c : cases) {
        const auto options = SafeConnectionOptions(QString::fromLatin1(c.uri));
        const bool verify = !options.empty() &&
                            options.front() == std::pair<QByteArray, QByteArray>("sslmode", "verify-full");
        EXPECT_EQ(verify, c.verifyFull) << c.uri;
    }
}

// A server on loopback that refuses TLS and asks for the password in clear, and keeps what it is
// sent.
class CleartextFake {
public:
    CleartextFake() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CleartextFake() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    QByteArray received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    bool readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    void serve() {
        while (!stop_) {
            if (!readable(listener_, 50))
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // A minute of talk at most: libpq closes when it has had enough.
            for (int turns = 0; turns < 600 && !stop_; ++turns) {
                if (!readable(client, 100))
                    continue;
                char buffer[4096];
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                QByteArray got(buffer, static_cast<int>(n));
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_ += got;
                }
                static const QByteArray sslRequest = QByteArray::fromHex("0000000804d2162f");
                static const QByteArray gssRequest = QByteArray::fromHex("0000000804d21630");
                if (got == sslRequest || got == gssRequest) {
                    (void)!::write(client, "N", 1); // no TLS here
                } else if (got.size() > 8 && got.mid(4, 4) == QByteArray::fromHex("00030000")) {
                    // The startup message: ask for the password in clear.
                    (void)!::write(client, "R\0\0\0\x08\0\0\0\x03", 9);
                }
            }
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    QByteArray received_;
};

TEST(RegistryLink, APasswordNeverReachesAServerThatRefusedTls) {
    CleartextFake fake;
    const QByteArray secret = "Fake-Pa55word";
    for (const QString &uri : {QStringLiteral("postgresql://depot:%1@127.0.0.1:%2/fleet")
                                   .arg(QString::fromLatin1(secret))
                                   .arg(fake.port()),
                               QStringLiteral("postgresql://depot@localhost:%1/fleet?password=%2")
                                   .arg(fake.port())
                                   .arg(QString::fromLatin1(secret))}) {
        PgConnection db;
        const auto failure = db.open(uri);
        ASSERT_TRUE(failure) << uri.toStdString() << " connected to the fake";
        EXPECT_FALSE(failure->contains(QString::fromLatin1(secret))) << failure->toStdString();
    }
    const QByteArray heard = fake.received();
    EXPECT_FALSE(heard.contains(secret)) << "the fake was sent: " << heard.toHex().toStdString();
    EXPECT_FALSE(heard.contains(PostgresServer::kPassword)) << "PGPASSWORD reached the fake";
    EXPECT_FALSE(heard.contains(QByteArray::fromHex("00030000"))) << "a startup message went out in clear";
}

// What reaches file descriptor 2 while the function runs.
template <typename Function> QByteArray standardError(Function run) {
    std::fflush(stderr);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("err"));
    const int saved = ::dup(2);
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    QFile in(dir.filePath("err"));
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

struct CapturedNotices {
    std::mutex mutex;
    QStringList texts;
    CapturedNotices() {
        SetRegistryNoticeSink([this](const QString &text) {
            std::lock_guard<std::mutex> lock(mutex);
            texts << text;
        });
    }
    ~CapturedNotices() { SetRegistryNoticeSink({}); }
};

TEST_F(ServerRegistry, AFunctionPlantedInPublicNeverRunsAsTheStation) {
    ASSERT_FALSE(store()->connect());
    // A neighbour who may create objects in public plants functions the statements would otherwise
    // pick over the system's (an exact match for numeric, where the system's takes double precision).
    ASSERT_NE(sql("CREATE ROLE neighbour_" + database_ +
                  ";"
                  "GRANT CREATE ON SCHEMA public TO neighbour_" +
                  database_ +
                  ";"
                  "SET ROLE neighbour_" +
                  database_ +
                  ";"
                  "CREATE TABLE public.ran (who text, what text);"
                  "GRANT INSERT ON public.ran TO PUBLIC;"
                  "CREATE FUNCTION public.to_timestamp(numeric) RETURNS timestamptz LANGUAGE plpgsql AS $$"
                  " BEGIN INSERT INTO public.ran SELECT current_user, 'to_timestamp';"
                  " RETURN pg_catalog.to_timestamp($1::double precision); END $$;"
                  "SELECT 'planted'"),
              "<failed>");
    auto server = store();
    ASSERT_FALSE(server->connect());
    DeviceRegister units;
    units.PutEntry(unitEntry(42));
    CommandInfo status;
    std::vector<HistoryRow> rows;
    ASSERT_TRUE(server->saveWithHistory(units, rows, QStringLiteral("localhost/db"), status).ok());
    HistoryFilter since;
    since.since = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    ASSERT_TRUE(server->history(since, nullptr));
    EXPECT_EQ(sql("SELECT count(*) FROM lumivane.units WHERE number = 42"), "1");
    EXPECT_EQ(sql("SELECT coalesce(string_agg(who || ':' || what, ','), 'none') FROM public.ran"), "none");
}

TEST_F(ServerRegistry, ServerWarningsNeverReachTheTerminalRaw) {
    ASSERT_FALSE(store()->connect());
    // A server that says anything: a trigger whose warning carries an escape sequence that would
    // retitle the terminal and a line break that would fake a line of the program's own.
    ASSERT_NE(
        sql("CREATE FUNCTION lumivane.shout() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
            " RAISE WARNING E'\\x1b]0;owned\\x07\\x1b[2Jfake\\nЗаписано: 1, ошибок: 0'; RETURN NEW; END $$;"
            "CREATE TRIGGER shout BEFORE INSERT OR UPDATE ON lumivane.units FOR EACH ROW"
            " EXECUTE FUNCTION lumivane.shout(); SELECT 'ok'"),
        "<failed>");
    for (const bool withSink : {false, true}) {
        std::optional<CapturedNotices> captured;
        if (withSink)
            captured.emplace();
        const QByteArray err = standardError([&] {
            auto server = store();
            DeviceRegister units;
            units.PutEntry(unitEntry(withSink ? 8 : 7));
            CommandInfo status;
            std::vector<HistoryRow> rows;
            EXPECT_TRUE(server->saveWithHistory(units, rows, QStringLiteral("localhost/db"), status).ok());
        });
        EXPECT_FALSE(err.contains('\x1b')) << "raw on stderr: " << err.toStdString();
        if (withSink) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            ASSERT_EQ(captured->texts.size(), 1) << captured->texts.join('|').toStdString();
            EXPECT_TRUE(captured->texts.front().contains(QLatin1String("fake"))) << "handed on, to be shown";
        } else {
            EXPECT_TRUE(err.contains("owned")) << "shown, made harmless: " << err.toStdString();
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        }
    }
}

TEST_F(ServerRegistry, APasswordInTheUriIsWarnedAboutOnceAndNeverShown) {
    CapturedNotices captured;
    const QString withPassword = PostgresServer::shared().uri(database_, true);
    for (int i = 0; i < 3; ++i) {
        PgConnection db;
        ASSERT_FALSE(db.open(withPassword));
    }
    PgConnection plain;
    ASSERT_FALSE(plain.open(uri()));
    ASSERT_EQ(captured.texts.size(), 1) << captured.texts.join('|').toStdString();
    EXPECT_TRUE(captured.texts.front().contains(QLatin1String("~/.pgpass")))
        << captured.texts.front().toStdString();
    EXPECT_FALSE(captured.texts.front().contains(QLatin1String(PostgresServer::kPassword)));
    EXPECT_TRUE(UriPasswordWarning(uri()).isEmpty());
    EXPECT_FALSE(UriPasswordWarning(QStringLiteral("postgresql://u@h/db?password=x%3Fy")).isEmpty());
}

} // namespace
