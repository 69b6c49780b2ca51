#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>

// Texts the station shows, for the window, the command line and tests.
namespace StationTexts {
QString caption();                     // "Lumivane", the question box's caption
QString written();                     // a row's result when the unit took the settings and proved it
QString summary(int done, int failed); // "Записано: N, ошибок: M, всего: N+M"
QString unplugged();                   // the unit went away while it was being written
QString needsDatabase();               // the mode cannot start without a device database
QString writeAgain(int unitNumber);    // question: a unit done in this batch came back
QString modeOn();                      // the status line while the station waits for units
QString skipped(int unitNumber);       // the engineer said "no" to writing a unit again
// Beside a failed unit's text: the write went through far enough to enter it into the database
// (it holds the new password there), though the unit was not proved to hold the settings.
QString recordedAnyway();
// The station's own failure when a field the write converts is not a whole number.
// Question before a batch whose report was not saved makes way for a new one.
QString dropUnsavedBatch(int units);
// Question at start when the settings file left the mode on.
QString stillOnAtStart();
// A unit the batch's list of units does not hold: refused before a byte is sent.
QString notListed(); // "нет в списке партии"
// A listed unit that has not come (yet).
QString notConnected(); // "не подключено"
// A listed unit that came but was not written.
QString notWritten();
} // namespace StationTexts

// One write of a unit in the batch and how it went.
struct BatchRow {
    int unitNumber = 0;
    QString serial;   // the bridge's USB serial number
    QString mac;      // as MacView shows it
    QString firmware; // "1.01"
    bool ok = false;
    QString result; // StationTexts::written(), or the status text that says why not
    QDateTime time;
    QString listRow; // the list's row applied ("units.csv, строка 3"); empty without one
};

// A unit the batch's list of units holds, and its row there ("units.csv, строка 3").
struct ListedUnit {
    int unitNumber = 0;
    QString listRow;
};

// The units written since the station was switched on, one row per write, in order. A unit written
// twice (the engineer asked for it) has two rows, so the report tells the whole story.
class ProvisioningBatch {
public:
    void add(BatchRow row);
    // The rows go; the list of units stays with the station that was given it.
    void clear() {
        rows_.clear();
        reported_ = 0;
    }
    // The units the batch's list holds, in its order; empty when the batch has no list.
    void setListed(QList<ListedUnit> units) { listed_ = std::move(units); }
    const QList<ListedUnit> &listed() const { return listed_; }
    // The listed units not written with success yet, in the list's order.
    // Listed units that never got a row (never came), in the list's order.
    QList<ListedUnit> notConnected() const;
    QList<ListedUnit> listedLeft() const;
    // Whether the unit has any row, done or failed.
    bool hasRow(int unitNumber) const;
    const QList<BatchRow> &rows() const { return rows_; }
    int doneCount() const;
    int failedCount() const;
    QString summary() const { return StationTexts::summary(doneCount(), failedCount()); }
    // Whether this unit has already been written with success in this batch; a unit whose write
    // failed is simply written again when it comes back.
    bool isDone(int unitNumber) const;
    // Whether rows were added since the report was last saved (never saved counts too).
    bool hasUnreportedRows() const { return rows_.size() > reported_; }
    // The report holds the first `rows` rows.
    void markReported(qsizetype rows) { reported_ = std::min(rows, rows_.size()); }

private:
    QList<BatchRow> rows_;
    QList<ListedUnit> listed_;
    qsizetype reported_ = 0;
};

// The batch as CSV for a spreadsheet with Russian regional settings: UTF-8 with a byte order mark
// (else the file is taken for windows-1251), ";" between fields (the list separator where the
// decimal separator is a comma), a header row of captions in the program's language (the values
// are what the rows hold, times in one form whatever the language), CR LF line ends. Columns: unit
// number, serial, MAC, firmware, result, time; with a list of units, the list's row applied, and
// after the rows every listed unit that never came, "не подключено". Written whole or not at all; returns the
// failure text when it could not be written.
QByteArray BatchReportCsv(const ProvisioningBatch &batch);
std::optional<QString> WriteBatchReport(const ProvisioningBatch &batch, const QString &path);
// The parts of the CSV in the order it holds them: the byte order mark and the header row, the
// batch's rows from the given one on, and the listed units that never came.
QByteArray BatchReportHeader(const ProvisioningBatch &batch);
QByteArray BatchReportRows(const ProvisioningBatch &batch, qsizetype from);
QByteArray BatchReportTrailer(const ProvisioningBatch &batch);

// The report of a station that runs for hours: written whole at the start (the header, and rows
// already there), then each new row appended, and at the end the listed units that never came, so
// that a unit costs the same at the 2,000th as at the first. The file holds BatchReportCsv's bytes
// once the batch is over. An append that failed leaves the file as it was, and the next one
// writes it whole. Each returns the failure text.
class BatchReportFile {
public:
    explicit BatchReportFile(QString path) : path_(std::move(path)) {}
    std::optional<QString> start(const ProvisioningBatch &batch);
    // The rows added since; with last, the units that never came after them.
    std::optional<QString> append(const ProvisioningBatch &batch, bool last = false);

private:
    QString path_;
    qsizetype rows_ = -1;  // the batch's rows the file holds; -1: not known to hold what it should
    bool trailer_ = false; // the file ends with the units that never came
};
