/*
 * Takes a database text apart by byte offsets. ReadLayout checks the header prefix, finds the
 * count line and cuts up to that many pieces with PieceEnd, running ScanEntryLine over each to
 * learn its unit number. ScanEntryLine reads that number with LeadingInteger and then walks the
 * line once, jumping over each value it recognises. The views it returns point into the caller's
 * buffer, which must outlive them, while a Layout holds offsets that fit only the unchanged text.
 */
#include "registry/file_store_text.h"

#include "registry/device_register.h"

#include <cstring>
#include <limits>

namespace DatabaseText {

const QByteArray kHeaderStart = QByteArrayLiteral("Quorvatex database");
const QByteArray kHeaderLine = QByteArrayLiteral("Quorvatex database 1.3\r\n");

QByteArray EmptyDatabase() {
    return kHeaderLine + CountLine(0);
}

QByteArray CountLine(qint64 count) {
    return QByteArray::number(count) + " records\r\n";
}

// `from` may equal the text's size, which gives an empty piece, but must not exceed it, or the
// length passed to memchr would wrap. A line of 1500 bytes, LF included, is read as pieces of 1024
// and 476.
qsizetype PieceEnd(QByteArrayView text, qsizetype from) {
    const qsizetype limit = std::min(text.size(), from + kLineChunk);
    const void *lf = std::memchr(text.data() + from, '\n', static_cast<size_t>(limit - from));
    return lf ? static_cast<const char *>(lf) - text.data() + 1 : limit;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool fitsInt32(qint64 value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

struct KeyText {
    const char *text;
    int size;
    int capacity;
};

// Rows are indexed by Key, so they must stand in the order of that enum. Each size counts the
// key's text with its "=", and the capacity limits the value in bytes.
constexpr KeyText kKeys[KeyCount] = {
    {"PASSWORD=", 9, DeviceEntryCapacity::PASSWORD},  {"PIN=", 4, DeviceEntryCapacity::PIN},
    {"APNAPN=", 7, DeviceEntryCapacity::APNAPN},      {"APNPWD=", 7, DeviceEntryCapacity::APNPWD},
    {"APNUSR=", 7, DeviceEntryCapacity::APNUSR},      {"IP=", 3, DeviceEntryCapacity::IP},
    {"PORT=", 5, DeviceEntryCapacity::PORT},          {"TELNUM=", 7, DeviceEntryCapacity::TELNUM},
    {"USSD=", 5, DeviceEntryCapacity::USSD},          {"PERIODWR=", 9, DeviceEntryCapacity::Period},
    {"PERIODSEND=", 11, DeviceEntryCapacity::Period},
};

// The key that starts at `at`, or -1. Looked up by its first letter, as this runs for every place
// a field could start in every line.
int keyAt(const char *at, qsizetype room) {
    // The room is compared first so that a key cut off by the end of the line is not read past it.
    auto is = [&](int key) {
        return room >= kKeys[key].size && std::memcmp(at, kKeys[key].text, size_t(kKeys[key].size)) == 0;
    };
    switch (*at) {
    case 'P':
        for (int key : {PASSWORD, PIN, PORT, PERIODWR, PERIODSEND})
            if (is(key))
                return key;
        return -1;
    case 'A':
        for (int key : {APNAPN, APNPWD, APNUSR})
            if (is(key))
                return key;
        return -1;
    case 'I':
        return is(IP) ? IP : -1;
    case 'T':
        return is(TELNUM) ? TELNUM : -1;
    case 'U':
        return is(USSD) ? USSD : -1;
    default:
        return -1;
    }
}

bool endsValue(char c) {
    return c == ';' || c == '\r' || c == '\n';
}

// A value longer than its capacity is cut there; the scan then walks over the rest as plain text.
qsizetype valueEnd(QByteArrayView line, qsizetype start, int capacity) {
    qsizetype end = start;
    while (end < line.size() && end - start < capacity && !endsValue(line[end]))
        ++end;
    return end;
}

// The program writes a password as exactly eight characters and ";", and such a password may
// itself hold ";" (even in its first place), so eight characters followed by ";" are taken whole.
// Any other entry was written by hand or by another tool: its password ends at the first ";" like
// every other value, so that "PASSWORD=abc;" stays "abc" instead of swallowing the next field.
qsizetype passwordEnd(QByteArrayView line, qsizetype start) {
    const int cap = DeviceEntryCapacity::PASSWORD;
    // With a capacity of eight, "ab;cd;ef;" gives "ab;cd;ef", as the ninth byte is ";". In
    // "abc;PIN=1;" the ninth byte is "1", so the value is "abc".
    if (start + cap < line.size() && line[start + cap] == ';')
        return start + cap;
    return valueEnd(line, start, cap);
}

} // namespace

std::optional<qint64> LeadingInteger(QByteArrayView text, qsizetype from, qsizetype *end) {
    qsizetype i = from;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    constexpr qint64 kSaturation = qint64(1) << 40;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Tested before the multiplication, so the value stays far below the 64-bit limit. Further
        // digits are still consumed, which puts *end behind the whole number.
        if (value < kSaturation)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    // A sign without digits is no number, and *end keeps what it held.
    if (i == digitsStart)
        return std::nullopt;
    if (end)
        *end = i;
    return negative ? -value : value;
}

std::optional<EntryFields> ScanEntryLine(QByteArrayView line, bool passwordOnly) {
    qsizetype pos = 0;
    const auto number = LeadingInteger(line, 0, &pos);
    if (!number || !fitsInt32(*number))
        return std::nullopt;
    EntryFields fields;
    fields.number = static_cast<int32_t>(*number);
    if (pos < line.size() && line[pos] == ':')
        ++pos;

    // Kept apart from the values because an empty first occurrence also counts: "PIN=;PIN=12;"
    // leaves PIN empty.
    bool seen[KeyCount] = {};
    bool fieldMayStart = true;
    while (pos < line.size()) {
        if (fieldMayStart) {
            const int key = keyAt(line.data() + pos, line.size() - pos);
            if (key >= 0) {
                const qsizetype start = pos + kKeys[key].size;
                const qsizetype end =
                    key == PASSWORD ? passwordEnd(line, start) : valueEnd(line, start, kKeys[key].capacity);
                if (!seen[key]) {
                    seen[key] = true;
                    fields.value[key] = line.sliced(start, end - start);
                    if (passwordOnly && key == PASSWORD)
                        return fields;
                }
                // The value is skipped whole: text inside it is never a key.
                pos = end;
                // The scan now stands on the byte that ended the value. A separator there allows
                // the next key again; a value cut at its capacity does not.
                fieldMayStart = false;
                continue;
            }
        }
        const char c = line[pos];
        fieldMayStart = c == '\t' || c == ' ' || c == ';';
        ++pos;
    }
    return fields;
}

std::optional<Layout> ReadLayout(QByteArrayView text, LayoutError *error) {
    const auto fail = [error](LayoutError why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!text.startsWith(kHeaderStart))
        return fail(LayoutError::Header);
    // The rest of the header line, its version included, is not examined.
    const void *lf = std::memchr(text.data() + kHeaderStart.size(), '\n',
                                 static_cast<size_t>(text.size() - kHeaderStart.size()));
    Layout layout;
    // Without an LF the count line is empty at the end of the text, which fails below as a Count
    // error.
    layout.countLineStart = lf ? static_cast<const char *>(lf) - text.data() + 1 : text.size();
    layout.entriesStart = PieceEnd(text, layout.countLineStart);
    const auto count =
        LeadingInteger(text.sliced(layout.countLineStart, layout.entriesStart - layout.countLineStart));
    if (!count)
        return fail(LayoutError::Count);
    layout.count = *count;
    if (error)
        *error = LayoutError::None;

    qsizetype pos = layout.entriesStart;
    // A negative or zero count gives no pieces. A piece that is not an entry still uses up one of
    // the count and is kept with number 0.
    for (qint64 i = 0; i < layout.count && pos < text.size(); ++i) {
        const qsizetype end = PieceEnd(text, pos);
        const QByteArrayView piece = text.sliced(pos, end - pos);
        // The number and the password are all that usable() looks at, so the scan can stop there.
        const auto fields = ScanEntryLine(piece, true);
        const int32_t number = fields && fields->usable() ? fields->number : 0;
        layout.lines.push_back({pos, static_cast<int32_t>(end - pos), number});
        pos = end;
    }
    return layout;
}

} // namespace DatabaseText
