/*
 * Turns a CSV table of units into a Manifest and lays a unit's own values over a batch profile.
 * ReadManifest checks the bytes, decodes them, has recordsOf split them into records with their
 * line numbers, maps the header's columns to fields, and then checks the rows cell by cell against
 * those fields. Problems are collected as refusals in ManifestRead: one in the file's form or its
 * header ends the reading, one in a row lets the rows after it be checked too. Within Manifest,
 * rows_ keeps the file's order and index_ finds a row's position by unit number, so the two must
 * grow together.
 */
#include "settings/manifest.h"

#include "record/fields.h"
#include "settings/credential_vault.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>

bool Manifest::add(ManifestRow row) {
    if (index_.contains(row.unitNumber))
        return false;
    // Taken before the append, rows_.size() is the position the new row will get: 0 for the first
    // one. After the append it would point one past it.
    index_.insert(row.unitNumber, rows_.size());
    rows_.append(std::move(row));
    return true;
}

QList<int> Manifest::unitNumbers() const {
    QList<int> numbers;
    for (const ManifestRow &row : rows_)
        numbers.append(row.unitNumber);
    return numbers;
}

// The pointer leads into rows_, so a later add, which may move the list's storage, makes it
// invalid.
const ManifestRow *Manifest::row(int unitNumber) const {
    const auto found = index_.constFind(unitNumber);
    return found == index_.constEnd() ? nullptr : &rows_[*found];
}

Profile Manifest::valuesFor(const Profile &profile, const ManifestRow &row) {
    // A copy, so the batch's profile stays as it was for the next unit.
    Profile values = profile;
    for (const ProfileValue &value : row.values.values())
        values.set(value);
    return values;
}

// The report and the history keep this name as a value, so it reads the same in either language.
QString Manifest::rowName(const ManifestRow &row) const {
    return QStringLiteral("%1, строка %2").arg(name_).arg(row.line);
}

namespace {

// Five digits: unitNumberOf also limits the text's length to 5, so a larger maximum needs both
// changed.
constexpr int kMaxUnitNumber = 99999;

struct Record {
    int line = 0; // where the record starts
    QStringList cells;
};

QString trimmedBlanks(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// RFC 4180 records: a cell in double quotes may hold the separator, a doubled quote and a line
// break. A quote left open is told by the line its record starts on.
QList<Record> recordsOf(const QString &text, QChar separator, std::optional<int> &unclosed) {
    QList<Record> records;
    Record record{1, {}};
    QString cell;
    bool quoted = false;
    bool wasQuoted = false;
    qsizetype quotedEnd = 0; // blanks after a closing quote are no part of the cell
    int line = 1;
    // Ends the current cell. A quoted one keeps its inner blanks and is cut at its closing quote,
    // an unquoted one loses the blanks around it: `"a " ;` gives "a " and ` a ;` gives "a".
    const auto endCell = [&] {
        record.cells.append(wasQuoted ? cell.left(quotedEnd) : trimmedBlanks(cell));
        cell.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote must be tried before a closing one; "a""b" in the file becomes a"b,
            // with the second quote skipped by ++i.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
                quotedEnd = cell.size();
            } else {
                if (c == u'\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only when nothing but blanks stands before it, and those are
        // dropped. Later in a cell it is plain text, as in 5" wide.
        if (c == u'"' && trimmedBlanks(cell).isEmpty()) {
            cell.clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == separator) {
            endCell();
        } else if (c == u'\n') {
            // A Windows line end leaves its carriage return in the row's last cell, where it would
            // make an empty cell look filled.
            if (cell.endsWith(u'\r'))
                cell.chop(1);
            endCell();
            records.append(record);
            record = Record{++line, {}};
        } else {
            cell += c;
        }
    }
    if (quoted)
        unclosed = record.line;
    if (cell.endsWith(u'\r'))
        cell.chop(1);
    // The last record needs no line break after it. When the text does end in one, this adds a
    // record of a single empty cell, which ReadManifest drops as blank.
    endCell();
    records.append(record);
    return records;
}

bool isBlank(const Record &record) {
    return std::all_of(record.cells.begin(), record.cells.end(),
                       [](const QString &c) { return c.isEmpty(); });
}

// The first line that is not UTF-8, for the refusal.
int firstBadLine(const QByteArray &data) {
    int number = 0;
    // Splits at the same character recordsOf counts lines by, so both name a line by the same
    // number.
    for (const QByteArray &line : data.split('\n')) {
        ++number;
        // Bytes that are not UTF-8 do not come back as they were.
        if (QString::fromUtf8(line).toUtf8() != line)
            return number;
    }
    return number;
}

// The length limit keeps toInt far from overflow, and the digit test refuses signs and inner
// blanks. Leading zeros count towards the length: "00007" is unit 7, "000007" is refused.
std::optional<int> unitNumberOf(const QString &text) {
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int n = text.toInt();
    if (n < 1 || n > kMaxUnitNumber)
        return std::nullopt;
    return n;
}

} // namespace

ManifestRead ReadManifest(const QByteArray &bytes, const QString &fileName, CredentialVault &vault,
                          bool clamp) {
    ManifestRead read{Manifest(fileName), {}, {}};
    const auto refuseFile = [&](const QString &why) {
        read.refusals.append(fileName + QStringLiteral(": ") + why);
    };
    const auto refuseAt = [&](int line, const QString &why) {
        read.refusals.append(
            QCoreApplication::translate("Manifest", "%1: строка %2: %3").arg(fileName).arg(line).arg(why));
    };
    const auto refuseCell = [&](int line, qsizetype column, const QString &header, const QString &why) {
        // The last two texts go in through one arg call, so a "%5" within a header caption is not
        // itself replaced by the reason.
        read.refusals.append(QCoreApplication::translate("Manifest", "%1: строка %2, столбец %3 (%4): %5")
                                 .arg(fileName)
                                 .arg(line)
                                 .arg(column + 1)
                                 .arg(header, why));
    };

    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (data.trimmed().isEmpty()) {
        refuseFile(QCoreApplication::translate("Manifest", "список устройств пуст"));
        return read;
    }
    // UTF-16 text and binary data hold zero bytes; a table of units never does.
    if (data.contains('\0') || data.size() > kMaxProfileBytes) {
        refuseFile(QCoreApplication::translate("Manifest", "не является таблицей CSV"));
        return read;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing the result as a QString is what runs the conversion, so hasError has an answer only
    // after this line.
    const QString text = decoder.decode(data);
    if (decoder.hasError()) {
        refuseAt(firstBadLine(data), QCoreApplication::translate("Manifest", "текст не в кодировке UTF-8"));
        return read;
    }

    // The header row tells the separator: a spreadsheet with Russian regional settings writes ";",
    // others ",". A key name holds neither.
    const QString headerLine = text.left(text.indexOf(u'\n'));
    const QChar separator = headerLine.contains(u';') ? u';' : u',';
    std::optional<int> unclosed;
    QList<Record> records = recordsOf(text, separator, unclosed);
    if (unclosed) {
        refuseAt(*unclosed, QCoreApplication::translate("Manifest", "кавычка не закрыта"));
        return read;
    }
    // Rows of nothing but separators go as well. The rest keep their line numbers, since each
    // record carries its own.
    records.erase(std::remove_if(records.begin(), records.end(), isBlank), records.end());
    if (records.isEmpty()) {
        refuseFile(QCoreApplication::translate("Manifest", "список устройств пуст"));
        return read;
    }

    // The header: the unit number's column (any caption), then one key per column.
    const Record &header = records.first();
    QList<std::optional<Field>> fields{std::nullopt};
    QHash<Field, qsizetype> columnOf;
    for (qsizetype column = 1; column < header.cells.size(); ++column) {
        const QString name = header.cells[column];
        // The slot is added before the checks, so that fields stays aligned with the columns even
        // when one is refused.
        fields.append(std::nullopt);
        // Splits at the first dot: SERVER.Port gives section SERVER and key Port.
        const qsizetype dot = name.indexOf(u'.');
        const QString section = dot < 0 ? QString() : name.left(dot);
        const QString key = dot < 0 ? name : name.mid(dot + 1);
        if (dot < 0) {
            refuseCell(
                header.line, column, name,
                QCoreApplication::translate("Manifest", "нужен ключ вида РАЗДЕЛ.Ключ, например SERVER.Port"));
        } else if (!IsKnownSection(section)) {
            refuseCell(header.line, column, name, UnknownSectionText(section));
        } else if (IsProgramOnlyKey(section, key)) {
            refuseCell(header.line, column, name,
                       QCoreApplication::translate("Manifest", "ключ не относится к устройству"));
        } else if (const auto field = ProfileField(section, key); !field) {
            refuseCell(header.line, column, name, UnknownKeyText(section, key));
        } else if (columnOf.contains(*field)) {
            // Duplicates are found by field, not by caption. A key in the second and fourth
            // columns is refused at column 4 with a pointer to column 2.
            refuseCell(header.line, column, name,
                       QCoreApplication::translate("Manifest", "ключ уже задан в столбце %1")
                           .arg(columnOf.value(*field) + 1));
        } else {
            columnOf.insert(*field, column);
            fields.last() = field;
        }
    }
    // A table separated by tabs ends here too: its header holds neither separator and so reads as
    // a single cell.
    if (header.cells.size() < 2)
        refuseAt(header.line, QCoreApplication::translate("Manifest", "нет ни одного столбца с ключом"));
    if (!read.ok())
        return read; // the rows cannot be read against a header that is wrong

    const QString numberCaption = header.cells.value(0);
    // Remembers a unit's first line even when that row is refused, so a repeat is still reported.
    QHash<int, int> lineOf;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const Record &record = records[r];
        const auto number = unitNumberOf(record.cells.value(0));
        if (!number) {
            refuseCell(
                record.line, 0, numberCaption,
                QCoreApplication::translate("Manifest", "номер устройства должен быть от 1 до %1: «%2»")
                    .arg(kMaxUnitNumber)
                    .arg(record.cells.value(0)));
            continue;
        }
        ManifestRow row;
        row.unitNumber = *number;
        row.line = record.line;
        bool rowOk = true;
        // Empty cells past the header are let through, as spreadsheets may write trailing
        // separators. With 3 header cells and 5 in the row, indexes 3 and 4 are looked at.
        for (qsizetype column = header.cells.size(); column < record.cells.size(); ++column) {
            if (!record.cells[column].isEmpty()) {
                refuseCell(record.line, column, QCoreApplication::translate("Manifest", "без заголовка"),
                           QCoreApplication::translate("Manifest", "ячейка вне таблицы"));
                rowOk = false;
            }
        }
        for (qsizetype column = 1; column < header.cells.size(); ++column) {
            // value() gives an empty text past the record's end, so a row shorter than the header
            // leaves the remaining keys to the profile.
            const QString cell = record.cells.value(column);
            if (cell.isEmpty())
                continue; // the profile's value, or the unit's own
            // The optional holds a field here because a column without one was refused above, and
            // the function returned before the rows.
            const Field field = *fields[column];
            QString plain = cell;
            if (isCredential(field)) {
                const auto opened = vault.unprotect(cell);
                if (!opened) {
                    refuseCell(record.line, column, header.cells[column],
                               QCoreApplication::translate(
                                   "Manifest", "зашифрован для другого пользователя или компьютера"));
                    rowOk = false;
                    continue;
                }
                plain = *opened;
            }
            // Gets the opened text of a credential, not the sealed cell. A refusal moves on to the
            // next cell, so one reading reports the row's other mistakes too.
            ValueCheck check = CheckProfileValue(field, plain, clamp);
            if (!check.value) {
                refuseCell(record.line, column, header.cells[column], check.refusal);
                rowOk = false;
                continue;
            }
            if (!check.correction.isEmpty())
                read.corrections.append(
                    QCoreApplication::translate("Manifest", "%1: строка %2, столбец %3: %4")
                        .arg(fileName)
                        .arg(record.line)
                        .arg(column + 1)
                        .arg(check.correction));
            check.value->line = record.line;
            row.values.set(*check.value);
        }
        if (lineOf.contains(*number)) {
            refuseCell(record.line, 0, numberCaption,
                       QCoreApplication::translate("Manifest", "устройство %1 уже есть в строке %2")
                           .arg(*number)
                           .arg(lineOf.value(*number)));
            continue;
        }
        lineOf.insert(*number, record.line);
        // Repeats were turned away above, so add cannot return false here.
        if (rowOk)
            read.manifest.add(std::move(row));
    }
    // Reached with no refusals and no rows when the table is a header alone.
    if (read.ok() && read.manifest.isEmpty())
        refuseFile(QCoreApplication::translate("Manifest", "в списке нет ни одного устройства"));
    return read;
}
