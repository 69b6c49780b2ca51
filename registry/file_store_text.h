#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

// The device database file as text: its header, its count line, the pieces it is read in and the
// fields of an entry line. Everything here looks at bytes in place and copies nothing, so a
// database of a hundred thousand units is read without a value of its own for every field.
namespace DatabaseText {

extern const QByteArray kHeaderStart; // "Quorvatex database"
extern const QByteArray kHeaderLine;  // "Quorvatex database 1.3\r\n"
// What a database without entries holds: the header and "0 records".
QByteArray EmptyDatabase();
QByteArray CountLine(qint64 count);

// Longer lines are read in pieces of this size, each piece counting as a line of its own.
constexpr qsizetype kLineChunk = 1024;
// Where the piece starting at `from` ends: behind its LF, at the end of the text, or kLineChunk on.
qsizetype PieceEnd(QByteArrayView text, qsizetype from);

// An integer at `from` (blanks before it allowed): optional sign, then digits. Saturates far
// outside the 32-bit range, so an overflow is told from a number. *end is set behind the digits.
std::optional<qint64> LeadingInteger(QByteArrayView text, qsizetype from = 0, qsizetype *end = nullptr);

enum Key { PASSWORD, PIN, APNAPN, APNPWD, APNUSR, IP, PORT, TELNUM, USSD, PERIODWR, PERIODSEND, KeyCount };

// An entry line taken apart: the unit number and where each field's value stands in the line (an
// empty view for a field the line does not have).
struct EntryFields {
    int32_t number = 0;
    QByteArrayView value[KeyCount];
    // Whether the reader takes the line as an entry: a number other than 0 and a password.
    bool usable() const { return number != 0 && !value[PASSWORD].isEmpty(); }
};

// Nothing when the line does not start with a number that fits 32 bits. A key counts where a field
// can start: behind the number (and its ":"), a tab, a space or a ";", and never inside the value
// of a field already taken, so key text inside a value is not taken for a field. The first
// occurrence of a key wins. With passwordOnly the scan stops at the password.
std::optional<EntryFields> ScanEntryLine(QByteArrayView line, bool passwordOnly = false);

// Where a database's parts stand in its text, as the reader takes them.
struct Layout {
    qsizetype countLineStart = 0;
    qsizetype entriesStart = 0; // behind the count line
    qint64 count = 0;           // as the count line says
    // The pieces the reader reads as entry lines: at most `count`, fewer when the text ends first.
    struct Line {
        qsizetype offset;
        int32_t length;
        int32_t number; // 0 when the reader does not take the line as an entry
    };
    std::vector<Line> lines;
    // Where the counted pieces end; what follows (lines past the count) the reader never reads.
    qsizetype countedEnd() const {
        return lines.empty() ? entriesStart : lines.back().offset + lines.back().length;
    }
};

enum class LayoutError { None, Header, Count };
// The layout of a database text, or which of its first two lines cannot be read.
std::optional<Layout> ReadLayout(QByteArrayView text, LayoutError *error = nullptr);

} // namespace DatabaseText
