/*
 * Keeps the results of a batch of unit writes and turns them into the program's messages and a
 * semicolon-separated report. Rows are added in the order of the attempts, and the questions about
 * the batch (done, failed, still to come) are answered by scanning them afresh. The report is
 * built from three parts: a header, one line per row, and a trailer for listed units that have no
 * row. WriteBatchReport writes all three at once, while BatchReportFile keeps a file growing with
 * the batch and remembers how many rows it holds and whether it was finished with the trailer.
 */
#include "station/batch.h"

#include "io/append_lines.h"
#include "io/whole_file.h"
#include "station/report_cell.h"

#include <QCoreApplication>
#include <algorithm>

namespace StationTexts {
QString caption() {
    return QStringLiteral("Lumivane");
}
// The texts are functions rather than constants, so each call looks up the translation installed
// at that moment. Without one, the Russian source text is returned.
QString written() {
    return QCoreApplication::translate("StationTexts", "Записано и проверено");
}
// The total is the sum of the two counts: 3 done and 1 failed give 4. Both count attempts, so a
// unit tried twice counts twice.
QString summary(int done, int failed) {
    return QCoreApplication::translate("StationTexts", "Записано: %1, ошибок: %2, всего: %3")
        .arg(done)
        .arg(failed)
        .arg(done + failed);
}
QString unplugged() {
    return QCoreApplication::translate("StationTexts", "устройство отключено во время записи");
}
QString needsDatabase() {
    return QCoreApplication::translate(
        "StationTexts", "Сначала выберите базу устройств: каждое записанное устройство заносится в неё");
}
QString writeAgain(int unitNumber) {
    // Pads with zeros to five digits, so 42 is shown as 00042; a longer number is not cut. The
    // report writes the same number unpadded.
    return QCoreApplication::translate("StationTexts",
                                       "Устройство %1 уже записано в этой партии. Записать его снова?")
        .arg(unitNumber, 5, 10, QLatin1Char('0'));
}
QString modeOn() {
    return QCoreApplication::translate("StationTexts", "Подключите следующее устройство");
}
QString skipped(int unitNumber) {
    return QCoreApplication::translate("StationTexts", "Устройство %1 пропущено")
        .arg(unitNumber, 5, 10, QLatin1Char('0'));
}
QString recordedAnyway() {
    return QCoreApplication::translate("StationTexts",
                                       "Занесено в базу устройств: устройство получило новый пароль");
}
QString stillOnAtStart() {
    return QCoreApplication::translate(
        "StationTexts", "Режим записи каждого подключённого устройства был включён. Продолжить?");
}
QString dropUnsavedBatch(int units) {
    return QCoreApplication::translate(
               "StationTexts", "Отчёт о прежней партии (устройств: %1) не сохранён. Начать новую партию без "
                               "него?")
        .arg(units);
}
QString notListed() {
    return QCoreApplication::translate("StationTexts", "нет в списке партии");
}
QString notConnected() {
    return QCoreApplication::translate("StationTexts", "не подключено");
}
QString notWritten() {
    return QCoreApplication::translate("StationTexts", "не записано");
}
} // namespace StationTexts

// Rows are only added at the end. BatchReportFile::append relies on this, since it writes just the
// rows past those already in the file.
void ProvisioningBatch::add(BatchRow row) {
    rows_.append(std::move(row));
}

int ProvisioningBatch::doneCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const BatchRow &r) { return r.ok; }));
}

int ProvisioningBatch::failedCount() const {
    return int(rows_.size()) - doneCount();
}

// One successful row is enough, and a failed attempt after it does not undo it.
bool ProvisioningBatch::isDone(int unitNumber) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const BatchRow &r) { return r.ok && r.unitNumber == unitNumber; });
}

bool ProvisioningBatch::hasRow(int unitNumber) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const BatchRow &r) { return r.unitNumber == unitNumber; });
}

// Listed units without a single row, not even a failed one. With units 1, 2 and 3 listed, 1
// written and 2 failed, this gives 3, while listedLeft gives 2 and 3.
QList<ListedUnit> ProvisioningBatch::notConnected() const {
    QList<ListedUnit> absent;
    for (const ListedUnit &unit : listed_)
        if (!hasRow(unit.unitNumber))
            absent.append(unit);
    return absent;
}

QList<ListedUnit> ProvisioningBatch::listedLeft() const {
    QList<ListedUnit> left;
    for (const ListedUnit &unit : listed_)
        if (!isDone(unit.unitNumber))
            left.append(unit);
    return left;
}

namespace {

// headerCell tests for the semicolon literally, so the two must change together.
constexpr char Separator = ';';

// RFC 4180 quoting on every cell (report_cell.h says why).
QByteArray csvField(const QString &text) {
    return ReportCsvCell(text);
}

} // namespace

namespace {

QByteArray csvLine(QStringList fields, const QString &listRow, bool listed) {
    // The list's row is added under the same condition as its caption in the header, so lines have
    // seven cells with a list and six without.
    if (listed)
        fields.append(listRow);
    QByteArrayList encoded;
    for (const QString &field : fields)
        encoded.append(csvField(field));
    return encoded.join(Separator) + "\r\n";
}

} // namespace

namespace {

// The report's column captions, in the program's language; the list's row comes last, and only
// when the batch has a list.
const char *const ReportCaptions[] = {
    QT_TRANSLATE_NOOP("StationTexts", "Номер"),     QT_TRANSLATE_NOOP("StationTexts", "Серийный номер"),
    QT_TRANSLATE_NOOP("StationTexts", "MAC-адрес"), QT_TRANSLATE_NOOP("StationTexts", "Прошивка"),
    QT_TRANSLATE_NOOP("StationTexts", "Результат"), QT_TRANSLATE_NOOP("StationTexts", "Время"),
};
// The macro only marks the text for the translation tools; headerCell does the lookup at run time.
const char *const ListRowCaption = QT_TRANSLATE_NOOP("StationTexts", "Строка списка");

// A caption stands as it is unless a catalogue gave it what would split or open a cell.
QByteArray headerCell(const char *source) {
    const QString caption = QCoreApplication::translate("StationTexts", source);
    const bool plain = !caption.contains(u';') && !caption.contains(u'"') && !caption.contains(u'\n') &&
                       !caption.contains(u'\r') && SpreadsheetSafeCell(caption) == caption;
    return plain ? caption.toUtf8() : csvField(caption);
}

} // namespace

QByteArray BatchReportHeader(const ProvisioningBatch &batch) {
    // A batch without a list keeps the columns it always had.
    QByteArrayList cells;
    // The captions' order must match the cells passed to csvLine for both rows and trailer.
    for (const char *caption : ReportCaptions)
        cells.append(headerCell(caption));
    if (!batch.listed().isEmpty())
        cells.append(headerCell(ListRowCaption));
    // The UTF-8 byte order mark tells a spreadsheet the encoding. It belongs at the very start of
    // the file, so appended rows carry none.
    return "\xEF\xBB\xBF" + cells.join(Separator) + "\r\n";
}

QByteArray BatchReportRows(const ProvisioningBatch &batch, qsizetype from) {
    const bool listed = !batch.listed().isEmpty();
    QByteArray csv;
    // A negative start counts as 0, and one at or past the end gives no lines. With five rows and
    // a start of 3, the rows at indexes 3 and 4 are written.
    for (qsizetype i = std::max<qsizetype>(0, from); i < batch.rows().size(); ++i) {
        const BatchRow &row = batch.rows()[i];
        csv += csvLine({QString::number(row.unitNumber), row.serial, row.mac, row.firmware, row.result,
                        // The form a spreadsheet takes for a date and time whatever its regional settings.
                        row.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                       row.listRow, listed);
    }
    return csv;
}

QByteArray BatchReportTrailer(const ProvisioningBatch &batch) {
    const bool listed = !batch.listed().isEmpty();
    QByteArray csv;
    // Only the number, the result and the list's row are filled; the empty cells keep the columns
    // aligned. Without a list there are no such lines.
    for (const ListedUnit &unit : batch.notConnected())
        csv += csvLine({QString::number(unit.unitNumber), {}, {}, {}, StationTexts::notConnected(), {}},
                       unit.listRow, listed);
    return csv;
}

QByteArray BatchReportCsv(const ProvisioningBatch &batch) {
    return BatchReportHeader(batch) + BatchReportRows(batch, 0) + BatchReportTrailer(batch);
}

// The report names every unit's serial and MAC address: a new one is the owner's alone.
std::optional<QString> WriteBatchReport(const ProvisioningBatch &batch, const QString &path) {
    // The optional carries the error text, so a value means failure and nullopt means success.
    if (const auto failure = SaveWholeFile(path, BatchReportCsv(batch), NewFileAccess::OwnerOnly))
        return QCoreApplication::translate("StationTexts", "Не удалось записать отчёт %1").arg(*failure);
    return std::nullopt;
}

std::optional<QString> BatchReportFile::start(const ProvisioningBatch &batch) {
    // Until the save succeeds the file's content counts as unknown, so after a failure the next
    // append writes it whole.
    rows_ = -1;
    trailer_ = false;
    // The units not come yet stand at the end of the file only once the batch is over.
    if (const auto failure = SaveWholeFile(path_, BatchReportHeader(batch) + BatchReportRows(batch, 0),
                                           NewFileAccess::OwnerOnly))
        return QCoreApplication::translate("StationTexts", "Не удалось записать отчёт %1").arg(*failure);
    rows_ = batch.rows().size();
    return std::nullopt;
}

// Adds the rows the file does not have yet, and the trailer when `last` is set. Only row counts
// are compared, so a different batch needs a call to start first.
std::optional<QString> BatchReportFile::append(const ProvisioningBatch &batch, bool last) {
    // A file written whole with the trailer, or one an append failed on, is written whole again.
    if (rows_ < 0 || trailer_ || rows_ > batch.rows().size()) {
        // Rewriting also removes an old trailer, which would otherwise stand between the rows and
        // might still name a unit that has since been connected.
        if (!last)
            return start(batch);
        if (const auto failure = WriteBatchReport(batch, path_)) {
            rows_ = -1;
            return failure;
        }
        rows_ = batch.rows().size();
        trailer_ = true;
        return std::nullopt;
    }
    // With three rows in the file and five in the batch, this gives the fourth and fifth, followed
    // on the last call by the trailer.
    const QByteArray lines =
        BatchReportRows(batch, rows_) + (last ? BatchReportTrailer(batch) : QByteArray());
    if (lines.isEmpty()) {
        // Nothing to write, but the end of the batch is still noted: a later call then rewrites
        // the file whole.
        trailer_ = last;
        return std::nullopt;
    }
    if (const auto failure = AppendLines(path_, lines)) {
        // How much of the lines reached the file is not known here, and appending again could
        // repeat some. The -1 makes the next call replace the file.
        rows_ = -1;
        return QCoreApplication::translate("StationTexts", "Не удалось записать отчёт %1").arg(*failure);
    }
    rows_ = batch.rows().size();
    trailer_ = last;
    return std::nullopt;
}
