// "history --since" reads the time as the engineer's clock shows it, unless it says UTC: the same
// history, listed from the time given, under zones set for the child process through TZ (a zone
// without summer time, one that has it, a bare offset, UTC itself).
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

// The history beside fleet.qvx, one row per moment, oldest first.
const char *const RowTimes[] = {
    "2027-01-03T20:59:59.000Z", // 0: a second before midnight in Moscow (UTC+3, no summer time)
    "2027-01-03T21:00:00.000Z", // 1: midnight of 4 January in Moscow
    "2027-01-03T23:00:00.000Z", // 2: midnight in Berlin (winter, UTC+1)
    "2027-01-04T00:00:00.000Z", // 3: midnight in UTC
    "2027-01-04T05:00:00.000Z", // 4: 10:00 at UTC+5
    "2027-01-04T09:00:00.000Z", // 5: 12:00 in Moscow
    "2027-01-04T10:00:00.000Z", // 6: 10:00 UTC, 13:00 in Moscow, 11:00 in Berlin
    "2027-03-28T00:59:00.000Z", // 7: 01:59 in Berlin, the last minute before the clocks jump
    "2027-03-28T01:00:00.000Z", // 8: 03:00 in Berlin, summer time, the moment after the jump
};
constexpr int RowCount = sizeof(RowTimes) / sizeof(RowTimes[0]);

class HistorySince : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        QByteArray lines;
        for (int i = 0; i < RowCount; ++i)
            lines +=
                QStringLiteral("{\"id\":\"row-%1\",\"time\":\"%2\",\"unit\":%3,\"serial\":\"S\","
                               "\"firmware\":\"1.02\",\"operation\":\"read\",\"ok\":true,"
                               "\"status\":\"\",\"user\":\"eng\",\"host\":\"pc\",\"version\":\"1.0.0\"}\n")
                    .arg(i)
                    .arg(QLatin1String(RowTimes[i]))
                    .arg(100 + i)
                    .toUtf8();
        writeBytes(file("fleet-history.jsonl"), lines);
    }
    QProcessEnvironment environment() const override {
        QProcessEnvironment env = CliProcess::environment();
        env.insert("TZ", zone_);
        return env;
    }
    // The numbers of the units whose rows the command listed (100 + the row's index).
    QStringList listed(const QString &zone, const QString &since, int *exit) {
        zone_ = zone;
        const CliResult result = run({"history", "--database", file("fleet.qvx"), "--since", since});
        *exit = result.exit;
        QStringList units;
        for (const QByteArray &line : result.out.split('\n'))
            if (!line.isEmpty())
                units << QString::fromUtf8(line.split('\t').value(1));
        return units;
    }
    QString zone_;
};

TEST_F(HistorySince, ATimeWithoutZoneIsTheClocksOwnAndUtcOnlyWhenItSaysSo) {
    const struct {
        const char *zone;
        const char *since;
        int first; // the oldest row listed; every one after it is listed too
    } cases[] = {
        {"Europe/Moscow", "2027-01-04", 1},
        {"Europe/Berlin", "2027-01-04", 2},
        {"UTC", "2027-01-04", 3},
        {"<+05>-5", "2027-01-04", 0}, // midnight at UTC+5 is 19:00 UTC the day before
        {"<+05>-5", "2027-01-04T10:00", 4},
        {"Europe/Moscow", "2027-01-04T12:00:00", 5},
        {"Europe/Moscow", "2027-01-04T12:00:01", 6},
        {"Europe/Berlin", "2027-01-04T11:00", 6},
        {"Europe/Berlin", "2027-01-04 11:00:00", 6},
        // Said to be UTC, in every way the help names.
        {"Europe/Moscow", "2027-01-04T10:00:00Z", 6},
        {"Europe/Moscow", "2027-01-04T10:00:00+00:00", 6},
        {"Europe/Moscow", "2027-01-04T10:00:00UTC", 6},
        {"Europe/Moscow", "2027-01-04 10:00 UTC", 6},
        {"Europe/Moscow", "2027-01-04T10:00:00utc", 6},
        {"<+05>-5", "2027-01-04Z", 3},
        {"<+05>-5", "2027-01-04 UTC", 3},
        // Another zone named in the text is taken as named, whatever the clock's.
        {"<+05>-5", "2027-01-04T12:00:00+03:00", 5},
        {"UTC", "2027-01-04T07:00:00-02:00", 5},
        // Summer time: before the jump, inside the skipped hour, after it.
        {"Europe/Berlin", "2027-03-28T01:59", 7},
        {"Europe/Berlin", "2027-03-28T02:00", 8},
        {"Europe/Berlin", "2027-03-28T02:30", 8},
        {"Europe/Berlin", "2027-03-28T03:00", 8},
        {"Europe/Berlin", "2027-03-28T03:00:01", RowCount},
    };
    for (const auto &c : cases) {
        int exit = -1;
        QStringList expected;
        for (int i = c.first; i < RowCount; ++i)
            expected << QStringLiteral("%1").arg(100 + i, 5, 10, QLatin1Char('0'));
        EXPECT_EQ(listed(c.zone, c.since, &exit), expected) << c.zone << " " << c.since;
        EXPECT_EQ(exit, 0) << c.zone << " " << c.since;
    }
}

TEST_F(HistorySince, TextsThatNameNoMomentAreRefusedWithTheFormsAllowed) {
    for (const char *since : {"2027-01-04T10:00+03:00UTC", "2027-01-04T10:00:00+03:00Z", "2027-13-01",
                              "2027-01-04T25:00", "UTC", "Z", "04.01.2027"}) {
        zone_ = "Europe/Moscow";
        const CliResult result = run({"history", "--database", file("fleet.qvx"), "--since", since});
        EXPECT_EQ(result.exit, 2) << since;
        EXPECT_TRUE(result.out.isEmpty()) << since;
        EXPECT_TRUE(result.err.contains("ГГГГ-ММ-ДД")) << since << ": " << result.err.toStdString();
    }
}

} // namespace
