#include "registry/store_uri.h"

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

TEST(RegistryUriKind, PathsAreFiles) {
    for (const char *path :
         {"units.qvx", "/data/postgresql/units.qvx", "postgresql.qvx", "C:\\db\\units.qvx", ""})
        EXPECT_FALSE(IsServerDatabase(QString::fromUtf8(path))) << path;
    EXPECT_TRUE(IsServerDatabase(QStringLiteral("PostgreSQL://h/db")));
}

} // namespace
