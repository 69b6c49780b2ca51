#include "registry/store_uri.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct UriCase {
    const char *uri;
    const char *masked;
    const char *withoutPassword;
    const char *shown;
};

class RegistryUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(RegistryUri, IsShownWithoutItsPassword) {
    const UriCase &c = GetParam();
    const QString uri = QString::fromUtf8(c.uri);
    EXPECT_TRUE(IsServerDatabase(uri));
    EXPECT_EQ(MaskedUri(uri).toStdString(), c.masked);
    EXPECT_EQ(UriWithoutPassword(uri).toStdString(), c.withoutPassword);
    EXPECT_EQ(ServerShownName(uri).toStdString(), c.shown);
    EXPECT_FALSE(ServerIdentity(uri).contains(QLatin1String("secret")));
    EXPECT_FALSE(
        WithoutUriPassword(QStringLiteral("failed for %1").arg(uri), uri).contains(QLatin1String("secret")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryUri,
    ::testing::Values(UriCase{"postgresql://depot@db.example.net:5433/fleet",
                              "postgresql://depot@db.example.net:5433/fleet",
                              "postgresql://depot@db.example.net:5433/fleet", "db.example.net/fleet"},
                      UriCase{"postgresql://depot:secret@db.example.net/fleet",
                              "postgresql://depot:***@db.example.net/fleet",
                              "postgresql://depot@db.example.net/fleet", "db.example.net/fleet"},
                      // An "@" inside the password: the host starts after the last one.
                      UriCase{"postgresql://depot:se@cret@db/fleet", "postgresql://depot:***@db/fleet",
                              "postgresql://depot@db/fleet", "db/fleet"},
                      UriCase{"postgres://depot@/fleet?host=/run/pg&password=secret&sslmode=require",
                              "postgres://depot@/fleet?host=/run/pg&password=***&sslmode=require",
                              "postgres://depot@/fleet?host=/run/pg&sslmode=require", "localhost/fleet"},
                      // No database named: libpq takes the user's name.
                      UriCase{"postgresql://depot:secret@localhost", "postgresql://depot:***@localhost",
                              "postgresql://depot@localhost", "localhost/depot"}));

// Every character a password may hold, in the user part and as a parameter: neither half of the
// password is left in what is shown (--json, messages) or kept (the settings file).
TEST(RegistryUri, NoSpellingOfThePasswordSurvivesTheMask) {
    const QString marks[] = {"?", "@", "&", "=", "#", ":", ";", "%3F", "%40", "?sslmode=disable",
                             "%", " ", "'"};
    for (const QString &mark : marks) {
        const QString password = QStringLiteral("Kx") + mark + QStringLiteral("Wq7v");
        const QString inQuery = QString::fromLatin1(QUrl::toPercentEncoding(password));
        const QString uris[] = {
            QStringLiteral("postgresql://depot:%1@db.example.net:5433/fleet").arg(password),
            QStringLiteral("postgresql://depot:%1@db.example.net/fleet?sslmode=verify-full").arg(password),
            QStringLiteral("postgresql://depot:%1@db.example.net").arg(password),
            QStringLiteral("postgresql://depot@db.example.net/fleet?password=%1").arg(inQuery),
            QStringLiteral("postgresql://depot@db.example.net/fleet?application_name=x&pass%77ord=%1")
                .arg(inQuery),
            QStringLiteral("postgresql://depot@db.example.net/fleet?PASSWORD=%1&sslmode=require")
                .arg(inQuery),
        };
        for (const QString &uri : uris) {
            for (const QString &out : {MaskedUri(uri), UriWithoutPassword(uri), ServerShownName(uri),
                                       ServerIdentity(uri), WithoutUriPassword("failed for " + uri, uri)}) {
                EXPECT_FALSE(out.contains(QLatin1String("Kx")) || out.contains(QLatin1String("Wq7v")))
                    << uri.toStdString() << " gives " << out.toStdString();
            }
            EXPECT_TRUE(MaskedUri(uri).contains(QLatin1String("db.example.net")))
                << MaskedUri(uri).toStdString();
        }
    }
    // The plain case keeps its spelling.
    EXPECT_EQ(MaskedUri(QStringLiteral("postgresql://depot:Kx?Wq7v@db/fleet")),
              "postgresql://depot:***@db/fleet");
    EXPECT_EQ(UriWithoutPassword(QStringLiteral("postgresql://depot:Kx?Wq7v@db/fleet")),
              "postgresql://depot@db/fleet");
}

TEST(RegistryUriKind, PathsAreFiles) {
    for (const char *path :
         {"units.qvx", "/data/postgresql/units.qvx", "postgresql.qvx", "C:\\db\\units.qvx", ""})
        EXPECT_FALSE(IsServerDatabase(QString::fromUtf8(path))) << path;
    EXPECT_TRUE(IsServerDatabase(QStringLiteral("PostgreSQL://h/db")));
}

} // namespace
