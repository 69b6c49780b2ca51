#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Texts the station shows, for the window, the command line and tests.
namespace StationTexts {
QString caption();                     // "Lumivane", the question box's caption
QString written();                     // a row's result when the unit took the settings and proved it
QString summary(int done, int failed); // "Готово: N, ошибок: M"
QString unplugged();                   // the unit went away while it was being written
QString needsDatabase();               // the mode cannot start without a device database
QString writeAgain(int unitNumber);    // question: a unit done in this batch came back
QString modeOn();                      // the status line while the station waits for units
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
};

// The units written since the station was switched on, one row per write, in order. A unit written
// twice (the engineer asked for it) has two rows, so the report tells the whole story.
class ProvisioningBatch {
public:
    void add(BatchRow row);
    void clear() { rows_.clear(); }
    const QList<BatchRow> &rows() const { return rows_; }
    int doneCount() const;
    int failedCount() const;
    QString summary() const { return StationTexts::summary(doneCount(), failedCount()); }
    // Whether this unit has already been written with success in this batch; a unit whose write
    // failed is simply written again when it comes back.
    bool isDone(int unitNumber) const;

private:
    QList<BatchRow> rows_;
};

// The batch as CSV (UTF-8, comma separated, a header row, CR LF line ends): unit number, serial,
// MAC, firmware, result, time. Written whole or not at all; returns the failure text when it could
// not be written.
QByteArray BatchReportCsv(const ProvisioningBatch &batch);
std::optional<QString> WriteBatchReport(const ProvisioningBatch &batch, const QString &path);
