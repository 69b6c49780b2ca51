#include "record/config_record.h"
#include "registry/file_store_history_lines.h"
#include "registry/history.h"
#include "tests/support/file_bytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

HistoryRow row(int unit, const QString &operation, qint64 ms) {
    HistoryRow r;
    r.id = QStringLiteral("id-%1-%2").arg(unit).arg(ms);
    r.time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    r.unit = unit;
    r.serial = QString::number(unit);
    r.firmware = QStringLiteral("1.02");
    r.operation = operation;
    r.ok = true;
    r.status = QStringLiteral("Записано и проверено");
    r.osUser = QStringLiteral("engineer");
    r.host = QStringLiteral("bench-1");
    r.version = QStringLiteral("1.0.0");
    return r;
}

TEST(HistoryRowMaking, KeepsNothingAGuessedSecretCouldBeCheckedAgainst) {
    // Whatever the secrets, the row holds the same: only whether one was written. A digest of any
    // kind would let an 8-digit password be found from the row alone.
    const struct {
        const char *password, *key;
    } cases[] = {{"Pa55word", "0123456789"}, {"12345678", "QvxDepot2024A"}, {"", ""}, {"z", ""}};
    for (const auto &c : cases) {
        ConfigRecord record;
        record.showUnitNumber(42);
        record.setText(Field::edPassword, QString::fromLatin1(c.password));
        record.setText(Field::WiFiKey, QString::fromLatin1(c.key));
        const HistoryRow a =
            MakeHistoryRow(record, HistoryOperation::Write, true, QStringLiteral("ok"), true);
        const HistoryRow b =
            MakeHistoryRow(record, HistoryOperation::Write, true, QStringLiteral("ok"), true);
        const QByteArray text = QJsonDocument(a.toJson()).toJson();
        for (const char *secret : {c.password, c.key}) {
            const QString field = QString::fromLatin1(secret == c.password ? "edPassword" : "WiFiKey");
            const QString kept = a.settings.value(field).toString();
            EXPECT_EQ(kept, *secret ? QStringLiteral("***") : QString()) << field.toStdString();
            EXPECT_FALSE(SecretMatches(kept, QString::fromLatin1(secret)));
            if (qstrlen(secret) >= 4)
                EXPECT_FALSE(text.contains(secret));
            EXPECT_FALSE(text.contains("sha256:")) << text.toStdString();
        }
        EXPECT_EQ(a.unit, 42);
        EXPECT_EQ(a.settings.value("Edit1").toString(), record.text(Field::Edit1));
        EXPECT_NE(a.id, b.id);
        EXPECT_FALSE(a.osUser.isEmpty());
        EXPECT_EQ(a.time.timeSpec(), Qt::UTC);
        // A row reads back as it was made.
        EXPECT_EQ(HistoryRow::fromJson(a.toJson()), a);
    }
}

TEST(HistoryRowMaking, RowsOfEarlierVersionsKeepReading) {
    // A row an earlier version wrote: the password as sha256:<salt>:SHA-256(salt || password).
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QString digest =
        QStringLiteral("sha256:%1:%2")
            .arg(QString::fromLatin1(salt.toHex()),
                 QString::fromLatin1(
                     QCryptographicHash::hash(salt + "Pa55word", QCryptographicHash::Sha256).toHex()));
    const QJsonObject old{
        {"id", "8f1e"},         {"time", "2026-12-15T09:30:05.000Z"},
        {"unit", 42},           {"serial", "00042"},
        {"operation", "write"}, {"ok", true},
        {"status", "ok"},       {"settings", QJsonObject{{"edPassword", digest}, {"Edit1", "30"}}}};
    const auto row = HistoryRow::fromJson(old);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->settings.value("edPassword").toString(), digest);
    EXPECT_TRUE(SecretMatches(digest, QStringLiteral("Pa55word")));
    EXPECT_FALSE(SecretMatches(digest, QStringLiteral("Pa55wore")));
    EXPECT_EQ(HistoryRow::fromJson(row->toJson()), row);
}

TEST(HistoryRowMaking, StatusTextsKeepNoSecretWhoeverMadeThem) {
    // The unit's echo of the key, and either secret anywhere in a text: typed, or as the bytes a key
    // in hex digits was sent as.
    struct Case {
        const char *key;
        const char *status;
        const char *secret;
    } cases[] = {
        {"QvxDepot2024A", "Ошибка настройки шифрованияWKEY=1:QvxDepot2024A;", "QvxDepot2024A"},
        {"QvxDepot2024A", "Ошибка настройки шифрованияXKEY=2:QvxDepot2024A;", "QvxDepot2024A"},
        {"QvxDepot2024A", "WKEY=2:Qvx\r\nDepot", "Qvx"},
        {"4142434445", "Ошибка настройки шифрованияXKEY=1:ABCDE;", "ABCDE"},
        {"4142434445", "Ошибка: 4142434445", "4142434445"},
        {"abcde", "Не сохранён пароль Pa55word", "Pa55word"},
    };
    for (const Case &c : cases) {
        ConfigRecord record;
        record.showUnitNumber(42);
        record.setText(Field::edPassword, QStringLiteral("Pa55word"));
        record.setText(Field::WiFiKey, QString::fromUtf8(c.key));
        const HistoryRow row =
            MakeHistoryRow(record, HistoryOperation::Verify, false, QString::fromUtf8(c.status), false);
        EXPECT_FALSE(row.status.contains(QString::fromUtf8(c.secret)))
            << c.status << " -> " << row.status.toStdString();
        EXPECT_FALSE(QJsonDocument(row.toJson()).toJson().contains(c.secret)) << c.status;
    }
    // A text without a secret is kept as it is.
    ConfigRecord record;
    record.setText(Field::edPassword, QStringLiteral("Pa55word"));
    EXPECT_EQ(
        MakeHistoryRow(record, HistoryOperation::Read, true, QStringLiteral("Данные успешно считаны"), false)
            .status,
        QStringLiteral("Данные успешно считаны"));
}

TEST(HistoryFile, AppendsRowsAndFiltersByUnitAndTime) {
    QTemporaryDir dir;
    const QString path = HistoryPath(dir.filePath("units.qvx"));
    EXPECT_EQ(path, dir.filePath("units-history.jsonl"));
    ASSERT_FALSE(AppendHistoryFile(path, {row(1, "write", 1000), row(2, "write", 2000)}));
    ASSERT_FALSE(AppendHistoryFile(path, {row(1, "verify", 3000)}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    struct Case {
        std::optional<int> unit;
        std::optional<qint64> sinceMs;
        std::vector<QString> operations;
    };
    for (const Case &c : std::vector<Case>{{{}, {}, {"write", "write", "verify"}},
                                           {1, {}, {"write", "verify"}},
                                           {2, 2500, {}},
                                           {{}, 2000, {"write", "verify"}}}) {
        HistoryFilter filter;
        filter.unit = c.unit;
        if (c.sinceMs)
            filter.since = QDateTime::fromMSecsSinceEpoch(*c.sinceMs, Qt::UTC);
        const auto rows = ReadHistoryFile(path, filter);
        ASSERT_TRUE(rows);
        std::vector<QString> operations;
        for (const HistoryRow &r : *rows)
            operations.push_back(r.operation);
        EXPECT_EQ(operations, c.operations);
    }
}

// A crash may cut the file anywhere: whatever is left reads without the cut row, and the next
// append starts on a line of its own instead of running on from the cut.
TEST(HistoryFile, EveryTruncationReadsTheWholeRowsAndTakesNewOnes) {
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.jsonl");
    ASSERT_FALSE(AppendHistoryFile(whole, {row(1, "write", 1000), row(2, "write", 2000)}));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype firstEnd = bytes.indexOf('\n') + 1;
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        const QString path = dir.filePath(QStringLiteral("cut-%1.jsonl").arg(cut));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(cut));
        out.close();
        ASSERT_FALSE(AppendHistoryFile(path, {row(3, "verify", 3000)}));
        const auto rows = ReadHistoryFile(path, {});
        ASSERT_TRUE(rows);
        std::vector<int> units;
        for (const HistoryRow &r : *rows)
            units.push_back(r.unit);
        std::vector<int> expected;
        if (cut >= firstEnd - 1) // the first row whole (its line end may be what was cut)
            expected.push_back(1);
        if (cut >= bytes.size() - 1)
            expected.push_back(2);
        expected.push_back(3);
        EXPECT_EQ(units, expected) << "cut at " << cut;
    }
}

// A disk that fills part-way through an append: the caller keeps the rows for its next save, so
// the file must hold exactly what it held before, or the next save would append them twice. Every
// point the disk may fill at, onto a whole file and onto one whose last line was cut short.
TEST(HistoryFile, AFailedAppendLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("h.jsonl");
    ASSERT_FALSE(AppendHistoryFile(path, {row(1, "write", 1000), row(2, "write", 2000)}));
    const QByteArray whole = readBytes(path);
    const std::vector<HistoryRow> rows{row(3, "verify", 3000), row(4, "verify", 4000)};
    QByteArray lines;
    for (const HistoryRow &r : rows)
        lines += QJsonDocument(r.toJson()).toJson(QJsonDocument::Compact) + '\n';
    for (const QByteArray &before : {whole, whole.left(whole.size() - 5)}) {
        // Bytes the append needs: a cut line's end, then the rows.
        const qsizetype needed = lines.size() + (before.endsWith('\n') ? 0 : 1);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // The child alone meets the limit; it says in its exit status whether every append
            // failed and left the file as it was.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            const rlim_t unlimited = limit.rlim_cur;
            for (qsizetype room = 0; room < needed; ++room) {
                limit.rlim_cur = unlimited;
                ::setrlimit(RLIMIT_FSIZE, &limit);
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size())
                    ::_exit(2);
                file.close();
                limit.rlim_cur = static_cast<rlim_t>(before.size() + room);
                ::setrlimit(RLIMIT_FSIZE, &limit);
                const auto failure = AppendHistoryFile(path, rows);
                if (!failure || !failure->startsWith(path) || readBytes(path) != before) {
                    std::fprintf(stderr, "room %lld: %s\n", static_cast<long long>(room),
                                 failure ? "the file changed" : "reported as appended");
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "onto " << before.size() << " bytes";
    }
}

TEST(HistoryFile, WritersAtOnceLoseNoRow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("h.jsonl");
    constexpr int kWriters = 4, kRows = 50;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRows; ++i)
                AppendHistoryFile(path, {row(w * 1000 + i, "station", i)});
        });
    for (auto &t : writers)
        t.join();
    const auto rows = ReadHistoryFile(path, {});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), size_t(kWriters * kRows));
}

TEST(HistoryTable, ShowsNoControlCharacterOfOutsideTexts) {
    HistoryRow r = row(7, "read", 0);
    r.status = QStringLiteral("bad\x1b]0;title\x07 reply$");
    r.serial = QStringLiteral("7\r\n");
    const QString table = HistoryTable({r});
    EXPECT_EQ(table.count(u'\n'), 1);
    EXPECT_FALSE(table.contains(QChar(0x1b)));
    EXPECT_FALSE(table.contains(u'$'));
    EXPECT_TRUE(table.startsWith(QLatin1String("1970-01-01T00:00:00Z\t00007\t")));
}

} // namespace
