// The history read from its end back, a chunk at a time, inside a save: a row that a chunk's
// edge cuts anywhere is still read whole, once.
#include "registry/file_store_history_lines.h"
#include "tests/support/file_bytes.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kNow = 1800000000000;

QByteArray rowLine(int unit, qint64 timeMs, const QString &operation, bool ok, int padding = 0) {
    HistoryRow row;
    row.id = QStringLiteral("row-%1-%2").arg(unit).arg(timeMs);
    row.time = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
    row.unit = unit;
    row.operation = operation;
    row.ok = ok;
    row.status = QString(padding, u'x');
    return QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact) + '\n';
}

TEST(HistoryNewestWrites, ARowCutByAChunksEdgeAnywhereIsReadWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fleet-history.jsonl");
    constexpr qint64 kChunk = 64 * 1024;
    const QByteArray last = rowLine(9, kNow - 1000, HistoryOperation::Station, true);
    const QByteArray target = rowLine(7, kNow - 5000, HistoryOperation::Write, true);
    const QByteArray older = rowLine(7, kNow - 8000, HistoryOperation::Write, true);
    QByteArray head;
    while (head.size() < 3 * kChunk)
        head += rowLine(5, kNow - 9000, HistoryOperation::Write, true, 200);
    const qsizetype bare = rowLine(6, kNow - 3000, HistoryOperation::Read, true).size();
    // The edge of the last chunk falls before the row of unit 7, at every byte inside it and after
    // it: a row of another unit between it and the file's last row is sized to put it there.
    for (qint64 after = kChunk - target.size() - 2; after <= kChunk + 2; ++after) {
        const QByteArray between = rowLine(6, kNow - 3000, HistoryOperation::Read, true,
                                           static_cast<int>(after - last.size() - bare));
        ASSERT_EQ(between.size() + last.size(), after);
        writeBytes(path, head + older + target + between + last);
        const QHash<int32_t, qint64> newest = NewestWrites(path, {7, 9, 6}, kNow - 2000);
        SCOPED_TRACE(after);
        EXPECT_EQ(newest.value(7), kNow - 5000);
        EXPECT_EQ(newest.value(9), kNow - 1000);
        EXPECT_FALSE(newest.contains(6)) << "a read takes no entry";
    }
}

// What stands at the name is not a history to read: nothing is known, and the save goes on.
TEST(HistoryNewestWrites, NoFileOrAFolderGivesNoTime) {
    QTemporaryDir dir;
    EXPECT_TRUE(NewestWrites(dir.filePath("none.jsonl"), {7}, kNow).isEmpty());
    EXPECT_TRUE(NewestWrites(dir.path(), {7}, kNow).isEmpty());
    const QString failed = dir.filePath("failed.jsonl");
    writeBytes(failed, rowLine(7, kNow, HistoryOperation::Write, false) +
                           rowLine(7, kNow, HistoryOperation::Verify, true));
    EXPECT_TRUE(NewestWrites(failed, {7}, kNow).isEmpty()) << "a failed write or a check takes no entry";
}

} // namespace
