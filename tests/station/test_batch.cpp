/*
 * Checks how a batch tallies its rows and how those rows become a CSV report, as bytes in memory,
 * as one file written at once and as a file that grows after each unit. Rows come from one helper
 * with a fixed MAC address, firmware and time, so the expected report can be spelled out byte for
 * byte. The in-memory CSV is the yardstick for both kinds of file. The remaining tests feed in
 * text that looks like a formula and look at the cells a spreadsheet would get.
 */
#include "station/batch.h"
#include "station/report_cell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The serial is the unit number as text, and the list row stays unset, so a test that needs
// another serial or a list row changes the returned copy before adding it.
BatchRow row(int unit, bool ok, const QString &result) {
    BatchRow r;
    r.unitNumber = unit;
    r.serial = QString::number(unit);
    r.mac = QStringLiteral("00 50 25 FE D0 AA");
    r.firmware = QStringLiteral("1.01");
    r.ok = ok;
    r.result = result;
    r.time = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5));
    return r;
}

} // namespace

// The tallies count rows, not units: 12346 failed and then succeeded, so it adds one to each side,
// and its old failure stays in the total of 4. Being done is asked per unit, and one good row is
// enough.
TEST(ProvisioningBatch, CountsWritesAndKnowsWhichUnitsAreDone) {
    ProvisioningBatch batch;
    batch.add(row(12345, true, StationTexts::written()));
    batch.add(row(12346, false, QStringLiteral("Ошибка при открытии порта USB")));
    batch.add(row(12346, true, StationTexts::written()));
    batch.add(row(12347, false, StationTexts::unplugged()));

    EXPECT_EQ(batch.doneCount(), 2);
    EXPECT_EQ(batch.failedCount(), 2);
    EXPECT_EQ(batch.summary(), QStringLiteral("Записано: 2, ошибок: 2, всего: 4"));
    EXPECT_TRUE(batch.isDone(12345));
    EXPECT_TRUE(batch.isDone(12346)) << "written on its second try";
    EXPECT_FALSE(batch.isDone(12347)) << "a failed unit is written again without a question";
    // A number without a row in the batch is not done either.
    EXPECT_FALSE(batch.isDone(99999));
}

// For a spreadsheet with Russian regional settings: a byte order mark, ";" between fields, Russian
// captions; every data cell in quotes.
TEST(BatchReport, CsvOpensInColumnsInARussianSpreadsheet) {
    ProvisioningBatch batch;
    batch.add(row(123, true, StationTexts::written()));
    // Exercises the quoting: the inner quotes come out doubled, while the \n and the ";" stay as
    // they are inside the quoted cell. Only \r\n ends a record.
    batch.add(row(124, false,
                  QStringLiteral("Данные успешно записаны в устройство\nНе записано: \"Точка 1\"; Точка 2")));
    batch.add(row(125, false, QStringLiteral("Ошибка, без кавычек")));

    const QByteArray csv = BatchReportCsv(batch);
    EXPECT_EQ(
        csv, "\xEF\xBB\xBF" +
                 QStringLiteral(
                     "Номер;Серийный номер;MAC-адрес;Прошивка;Результат;Время\r\n"
                     "\"123\";\"123\";\"00 50 25 FE D0 AA\";\"1.01\";\"Записано и проверено\";"
                     "\"2026-12-15 09:30:05\"\r\n"
                     "\"124\";\"124\";\"00 50 25 FE D0 AA\";\"1.01\";\"Данные успешно записаны в устройство\n"
                     "Не записано: \"\"Точка 1\"\"; Точка 2\";\"2026-12-15 09:30:05\"\r\n"
                     "\"125\";\"125\";\"00 50 25 FE D0 AA\";\"1.01\";\"Ошибка, без кавычек\";"
                     "\"2026-12-15 09:30:05\"\r\n")
                     .toUtf8());
}

TEST(ProvisioningBatch, KnowsWhetherItsRowsAreInAReport) {
    ProvisioningBatch batch;
    EXPECT_FALSE(batch.hasUnreportedRows()) << "an empty batch has nothing to lose";
    batch.add(row(1, true, StationTexts::written()));
    batch.add(row(2, true, StationTexts::written()));
    EXPECT_TRUE(batch.hasUnreportedRows());
    // The argument is how many rows from the start the report holds, not a row's index: 1 leaves
    // the second row unreported, 2 covers both, and a third row added later is unreported again.
    batch.markReported(1);
    EXPECT_TRUE(batch.hasUnreportedRows()) << "the report holds the first row only";
    batch.markReported(2);
    EXPECT_FALSE(batch.hasUnreportedRows());
    batch.add(row(3, false, StationTexts::unplugged()));
    EXPECT_TRUE(batch.hasUnreportedRows());
    batch.clear();
    EXPECT_FALSE(batch.hasUnreportedRows());
}

TEST(BatchReport, IsWrittenWholeOrNotAtAll) {
    QTemporaryDir dir;
    ProvisioningBatch batch;
    batch.add(row(123, true, StationTexts::written()));

    const QString path = dir.filePath(QStringLiteral("отчёт.csv"));
    EXPECT_EQ(WriteBatchReport(batch, path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), BatchReportCsv(batch));

    // The parent folders do not exist, so the file cannot be created; the failure comes back as
    // text to show, where success gives nullopt.
    const auto failure = WriteBatchReport(batch, dir.filePath(QStringLiteral("нет/такой/папки.csv")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Не удалось записать отчёт")));
}

// A serial number or a unit's reply is whatever the device says; a spreadsheet opening the report
// must not run one as a formula.
TEST(BatchReport, CellsASpreadsheetWouldRunAreTakenAsText) {
    // Only the first character decides: a formula sign, a tab or a carriage return there gets an
    // apostrophe in front, while the same sign further in ("a=1") changes nothing. Empty text
    // stays empty.
    const struct {
        QString text, cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"+1+2", "'+1+2"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"a=1", "a=1"},
        {"12345", "12345"},
        {"", ""},
        {"Ошибка -1", "Ошибка -1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpreadsheetSafeCell(c.text), c.cell) << c.text.toStdString();

    ProvisioningBatch batch;
    BatchRow hostile = row(125, false, QStringLiteral("=cmd|' /C calc'!A0"));
    hostile.serial = QStringLiteral("@A1");
    batch.add(hostile);
    const QByteArray csv = BatchReportCsv(batch);
    // Starting the match at the previous record's \r\n pins the cells to the beginning of the row;
    // the time is left out.
    EXPECT_TRUE(csv.contains("\r\n\"125\";\"'@A1\";\"00 50 25 FE D0 AA\";\"1.01\";\"'=cmd|' /C calc'!A0\";"))
        << csv.toStdString();
}

namespace {

// A file that cannot be opened reads as empty, so a missing report shows up as a failed comparison
// with the expected bytes.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A station's report grows by its new rows after each unit, and at the end holds what the batch's
// CSV holds, byte for byte, the listed units that never came included; a write that fails on the
// way (a folder stands at the report's name for a while) is made good by the next one.
TEST(BatchReport, AppendedRowByRowEndsAsTheWholeReport) {
    for (const bool listed : {false, true}) {
        for (int units = 0; units <= 4; ++units) {
            // -1 is the run without a failure. With no units it is the only run; with 4 units the
            // write fails after none or after one of the units 0 to 3.
            for (int failAt = -1; failAt < units; ++failAt) {
                SCOPED_TRACE(testing::Message() << (listed ? "listed" : "no list") << ", " << units
                                                << " units, failing at " << failAt);
                QTemporaryDir dir;
                const QString path = dir.filePath("batch.csv");
                ProvisioningBatch batch;
                // The units that come are numbered from 90042 up to 90045 at most, so 90050 is
                // missing in every listed run, and 90043 too when fewer than two units come.
                if (listed)
                    batch.setListed({{90042, "units.csv, строка 2"},
                                     {90043, "units.csv, строка 3"},
                                     {90050, "units.csv, строка 4"}});
                BatchReportFile report(path);
                ASSERT_EQ(report.start(batch), std::nullopt);
                EXPECT_EQ(fileBytes(path), BatchReportHeader(batch));
                for (int i = 0; i < units; ++i) {
                    BatchRow r =
                        row(90042 + i, i % 2 == 0, i % 2 ? "нет ответа; \"ошибка\"" : "Записано и проверено");
                    r.listRow = listed ? QStringLiteral("units.csv, строка %1").arg(i + 2) : QString();
                    batch.add(r);
                    if (i == failAt) {
                        // A folder in the file's place makes the append fail. Removing it
                        // afterwards leaves nothing at the path, so the next append has to bring
                        // back the header and the earlier rows as well: failing at 1 of 3 units,
                        // the append for unit 2 must leave all three rows.
                        QFile::remove(path);
                        ASSERT_TRUE(QDir().mkpath(path));
                        EXPECT_TRUE(report.append(batch).has_value());
                        ASSERT_TRUE(QDir(path).removeRecursively());
                        continue;
                    }
                    ASSERT_EQ(report.append(batch), std::nullopt);
                    EXPECT_EQ(fileBytes(path), BatchReportHeader(batch) + BatchReportRows(batch, 0));
                }
                // The closing append has no new row of its own. It adds the listed units that did
                // not come, and it is also what repairs a failure at the last unit.
                ASSERT_EQ(report.append(batch, true), std::nullopt);
                EXPECT_EQ(fileBytes(path), BatchReportCsv(batch));
            }
        }
    }
}

// How a spreadsheet splits a line when the user picks another separator: a quote opens or closes a
// quoted stretch, and the separator cuts only outside one.
QStringList splitAs(const QString &line, QChar separator) {
    QStringList cells{QString()};
    bool quoted = false;
    for (const QChar c : line) {
        // Quotes are dropped from the cells, so the first character left is the one a spreadsheet
        // would judge. A doubled quote flips the state twice and so does not end the stretch.
        if (c == u'"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            cells.append(QString());
        else
            cells.back() += c;
    }
    return cells;
}

TEST(BatchReport, NoCellRunsAsAFormulaWhicheverSeparatorTheSpreadsheetUses) {
    // Each text hides a formula behind a separator or blanks, where a check of the first character
    // misses it. Unquoted, "90042,=2+3*7," cut at the commas would give the cell "=2+3*7"; inside
    // quotes it is not cut.
    const QString hostile[] = {
        QStringLiteral("90042,=2+3*7,"), QStringLiteral("1,+A1"),     QStringLiteral("7,-2+3,"),
        QStringLiteral("5,@SUM(A1),"),   QStringLiteral("9\t=1"),     QStringLiteral("3;=1"),
        QStringLiteral("4, =1"),         QStringLiteral("8,\"=1\","), QStringLiteral("2,,=HYPERLINK(1)"),
    };
    for (const QString &serial : hostile) {
        for (const bool inResult : {false, true}) {
            ProvisioningBatch batch;
            BatchRow r = row(90042, false, QStringLiteral("Ошибка"));
            (inResult ? r.result : r.serial) = serial;
            batch.add(r);
            const QString csv = QString::fromUtf8(BatchReportCsv(batch));
            // Section 0 is the header and section 1 the only data row; none of the texts holds
            // \r\n, so the row is complete.
            const QString line = csv.section(QStringLiteral("\r\n"), 1, 1);
            for (const QChar separator : {u';', u',', u'\t'}) {
                for (QString cell : splitAs(line, separator)) {
                    // Spreadsheets skip blanks before a formula's sign.
                    cell = cell.trimmed();
                    EXPECT_FALSE(!cell.isEmpty() && QStringLiteral("=+-@").contains(cell.front()))
                        << serial.toStdString() << " split on '" << QString(separator).toStdString()
                        << "' gives the cell " << cell.toStdString() << " of " << line.toStdString();
                }
            }
        }
    }
}

} // namespace
