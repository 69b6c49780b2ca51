#include "registry/server_store_connection.h"
#include "registry/server_store_libpq.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerLibrary, LoadsWithEveryFunctionTheStoreCalls) {
    QString reason;
    const LibpqFunctions *library = Libpq(&reason);
    ASSERT_NE(library, nullptr) << reason.toStdString();
    EXPECT_TRUE(reason.isEmpty());
    // Opened once: the same table for every caller.
    EXPECT_EQ(Libpq(), library);
}

// Nobody listens there: the system refuses the connection at once, and the wait on the socket
// hears of it, rather than sitting out the connection's time as if the server were silent.
TEST(ServerLibrary, ARefusedConnectionIsReportedAsRefusedNotAsSilence) {
    ASSERT_NE(Libpq(), nullptr);
    for (const char *uri : {"postgresql://lumivane@127.0.0.1:1/registry?sslmode=disable",
                            "postgresql://lumivane@127.0.0.1:1/registry"}) {
        SCOPED_TRACE(uri);
        PgConnection connection;
        PgTimeouts timeouts;
        timeouts.connectMs = 60000;
        connection.setTimeouts(timeouts);
        const auto refusal = connection.open(QString::fromLatin1(uri));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_FALSE(refusal->contains(QStringLiteral("не ответил"))) << refusal->toStdString();
        EXPECT_TRUE(refusal->contains("127.0.0.1")) << refusal->toStdString();
        EXPECT_FALSE(connection.isOpen());
        EXPECT_FALSE(connection.gaveUp());
    }
}

} // namespace
