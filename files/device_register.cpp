#include "files/device_register.h"

#include "files/path_names.h"
#include "record/command_info.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

const QByteArray kHeaderStart = QByteArrayLiteral("Quorvatex database");
const QByteArray kHeaderLine = QByteArrayLiteral("Quorvatex database 1.3\r\n");
// Longer lines are taken in pieces of this size, each piece counting as a line of its own.
constexpr int kLineChunk = 1024;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// An integer at `from` (blanks before it allowed): optional sign, then digits. Saturates far outside
// the 32-bit range so callers can tell an overflow from a number. *end is set behind the digits.
std::optional<qint64> leadingInteger(const QByteArray &text, int from, int *end = nullptr) {
    int i = from;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const int digitsStart = i;
    qint64 value = 0;
    constexpr qint64 kSaturation = qint64(1) << 40;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value < kSaturation)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    if (end)
        *end = i;
    return negative ? -value : value;
}

bool fitsInt32(qint64 value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Reads the file as a sequence of lines the way the format defines them: up to and including LF,
// at most kLineChunk bytes at a time.
class LineReader {
public:
    explicit LineReader(const QByteArray &data, int from = 0) : data_(data), pos_(from) {}
    bool atEnd() const { return pos_ >= data_.size(); }
    QByteArray next() {
        if (atEnd())
            return {};
        const int lf = data_.indexOf('\n', pos_);
        int end = lf < 0 ? data_.size() : lf + 1;
        end = std::min(end, pos_ + kLineChunk);
        const QByteArray line = data_.mid(pos_, end - pos_);
        pos_ = end;
        return line;
    }
    void skipPastLineEnd() {
        const int lf = data_.indexOf('\n', pos_);
        pos_ = lf < 0 ? data_.size() : lf + 1;
    }

private:
    const QByteArray &data_;
    int pos_;
};

enum class Key { PASSWORD, PIN, APNAPN, APNPWD, APNUSR, IP, PORT, TELNUM, USSD, PERIODWR, PERIODSEND };

struct KeyFacts {
    Key key;
    const char *text;
    int capacity;
};

constexpr KeyFacts kKeys[] = {
    {Key::PASSWORD, "PASSWORD=", DeviceEntryCapacity::PASSWORD},
    {Key::PIN, "PIN=", DeviceEntryCapacity::PIN},
    {Key::APNAPN, "APNAPN=", DeviceEntryCapacity::APNAPN},
    {Key::APNPWD, "APNPWD=", DeviceEntryCapacity::APNPWD},
    {Key::APNUSR, "APNUSR=", DeviceEntryCapacity::APNUSR},
    {Key::IP, "IP=", DeviceEntryCapacity::IP},
    {Key::PORT, "PORT=", DeviceEntryCapacity::PORT},
    {Key::TELNUM, "TELNUM=", DeviceEntryCapacity::TELNUM},
    {Key::USSD, "USSD=", DeviceEntryCapacity::USSD},
    {Key::PERIODWR, "PERIODWR=", DeviceEntryCapacity::Period},
    {Key::PERIODSEND, "PERIODSEND=", DeviceEntryCapacity::Period},
};

bool endsValue(char c) {
    return c == ';' || c == '\r' || c == '\n';
}

int valueEnd(const QByteArray &line, int start, int capacity) {
    int end = start;
    while (end < line.size() && end - start < capacity && !endsValue(line[end]))
        ++end;
    return end;
}

// The program writes a password as exactly eight characters and ";", and such a password may
// itself hold ";" (even in its first place), so eight characters followed by ";" are taken whole.
// Any other entry was written by hand or by another tool: its password ends at the first ";" like
// every other value, so that "PASSWORD=abc;" stays "abc" instead of swallowing the next field.
int passwordEnd(const QByteArray &line, int start) {
    const int cap = DeviceEntryCapacity::PASSWORD;
    if (start + cap < line.size() && line[start + cap] == ';')
        return start + cap;
    return valueEnd(line, start, cap);
}

int32_t periodValue(const QByteArray &text) {
    const auto value = leadingInteger(text, 0);
    return value && fitsInt32(*value) ? static_cast<int32_t>(*value) : 0;
}

void assign(DeviceEntry &entry, Key key, const QByteArray &value) {
    switch (key) {
    case Key::PASSWORD:
        entry.PASSWORD = value;
        break;
    case Key::PIN:
        entry.PIN = value;
        break;
    case Key::APNAPN:
        entry.APNAPN = value;
        break;
    case Key::APNPWD:
        entry.APNPWD = value;
        break;
    case Key::APNUSR:
        entry.APNUSR = value;
        break;
    case Key::IP:
        entry.IP = value;
        break;
    case Key::PORT:
        entry.PORT = value;
        break;
    case Key::TELNUM:
        entry.TELNUM = value;
        break;
    case Key::USSD:
        entry.USSD = value;
        break;
    case Key::PERIODWR:
        entry.PERIODWR = periodValue(value);
        break;
    case Key::PERIODSEND:
        entry.PERIODSEND = periodValue(value);
        break;
    }
}

QByteArray countLine(int count) {
    return QByteArray::number(count) + " records\r\n";
}

// Pads to five characters, so 42 gives "00042"; longer numbers stay whole, and the longest,
// "-2147483648", fits the buffer.
QByteArray numberText(int32_t number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%05d", static_cast<int>(number));
    return QByteArray(buffer);
}

} // namespace

bool DeviceEntry::operator==(const DeviceEntry &o) const {
    return Number == o.Number && PASSWORD == o.PASSWORD && PIN == o.PIN && PERIODWR == o.PERIODWR &&
           PERIODSEND == o.PERIODSEND && APNAPN == o.APNAPN && APNUSR == o.APNUSR && APNPWD == o.APNPWD &&
           IP == o.IP && PORT == o.PORT && TELNUM == o.TELNUM && USSD == o.USSD;
}

std::optional<DeviceEntry> ParseEntryLine(const QByteArray &line) {
    int pos = 0;
    const auto number = leadingInteger(line, 0, &pos);
    if (!number || !fitsInt32(*number))
        return std::nullopt;
    DeviceEntry entry;
    entry.Number = static_cast<int32_t>(*number);
    if (pos < line.size() && line[pos] == ':')
        ++pos;

    // Keys count only where a field starts (behind the number or a tab), so text inside a value,
    // such as "IP=" in a password, is never taken for a field. The first occurrence of a key wins.
    bool seen[std::size(kKeys)] = {};
    while (pos < line.size()) {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        int scanFrom = pos;
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            const QByteArray keyText(kKeys[k].text);
            if (line.mid(pos, keyText.size()) != keyText)
                continue;
            const int start = pos + keyText.size();
            const int end = kKeys[k].key == Key::PASSWORD ? passwordEnd(line, start)
                                                          : valueEnd(line, start, kKeys[k].capacity);
            if (!seen[k]) {
                assign(entry, kKeys[k].key, line.mid(start, end - start));
                seen[k] = true;
            }
            scanFrom = end;
            break;
        }
        const int tab = line.indexOf('\t', scanFrom);
        if (tab < 0)
            break;
        pos = tab + 1;
    }
    return entry;
}

// Texts go in exactly as given, without escaping, and the number is padded by numberText.
QByteArray FormatEntryLine(const DeviceEntry &e) {
    QByteArray line;
    line.reserve(256);
    line += numberText(e.Number) + ":\tPASSWORD=" + e.PASSWORD + ";\tTELNUM=" + e.TELNUM + ";\tPIN=" + e.PIN +
            ";\tPERIODWR=" + QByteArray::number(e.PERIODWR) +
            ";\tPERIODSEND=" + QByteArray::number(e.PERIODSEND) + ";\tAPNAPN=" + e.APNAPN +
            ";\tAPNUSR=" + e.APNUSR + ";\tAPNPWD=" + e.APNPWD + ";\tIP=" + e.IP + ";\tPORT=" + e.PORT +
            ";\tUSSD=" + e.USSD + "\r\n";
    return line;
}

QByteArray FormatCompanionLine(const DeviceEntry &e) {
    return numberText(e.Number) + ":\tPASSWORD=" + e.PASSWORD + ";\r\n";
}

// "units.qvx" and "units" both give "units-srv.qvx".
QString CompanionPath(const QString &databasePath) {
    const int dot = FileNameDotIndex(databasePath);
    return (dot < 0 ? databasePath : databasePath.left(dot)) + QStringLiteral("-srv.qvx");
}

// The index is a position in slots_. PutEntry never moves a slot, so it holds until the register
// is cleared or read again.
int DeviceRegister::FindEntry(int32_t number) const {
    return index_.value(number, -1);
}

void DeviceRegister::PutEntry(const DeviceEntry &given) {
    namespace cap = DeviceEntryCapacity;
    DeviceEntry entry = given;
    entry.PASSWORD.truncate(cap::PASSWORD);
    entry.PIN.truncate(cap::PIN);
    entry.APNAPN.truncate(cap::APNAPN);
    entry.APNUSR.truncate(cap::APNUSR);
    entry.APNPWD.truncate(cap::APNPWD);
    entry.IP.truncate(cap::IP);
    entry.PORT.truncate(cap::PORT);
    entry.TELNUM.truncate(cap::TELNUM);
    entry.USSD.truncate(cap::USSD);

    const int found = FindEntry(entry.Number);
    if (found >= 0) {
        entries_[static_cast<size_t>(found)] = std::move(entry);
        return;
    }
    index_.insert(entry.Number, count());
    entries_.push_back(std::move(entry));
}

void DeviceRegister::ClearRegister() {
    entries_.clear();
    index_.clear();
}

int DeviceRegister::ReadDatabase(const QString &path, CommandInfo &status) {
    if (path.isEmpty()) {
        status.show(QStringLiteral("Файл не открыт"));
        return DatabasePathEmpty;
    }
    QFile file(path);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        status.show(QStringLiteral("Ошибка открытия файла"));
        return DatabaseCannotOpen;
    }
    file.close();

    if (!data.startsWith(kHeaderStart)) {
        status.show(QStringLiteral("Ошибка чтения заголовка"));
        return DatabaseHeaderUnreadable;
    }
    LineReader lines(data, kHeaderStart.size());
    lines.skipPastLineEnd();
    const auto count = leadingInteger(lines.next(), 0);
    if (!count) {
        status.show(QStringLiteral("Ошибка считывания числа записей"));
        return DatabaseCountUnreadable;
    }

    // Built aside so that the register is untouched unless the whole file was read.
    DeviceRegister read;
    for (qint64 i = 0; i < *count && !lines.atEnd(); ++i) {
        const auto entry = ParseEntryLine(lines.next());
        if (entry && entry->Number != 0 && !entry->PASSWORD.isEmpty())
            read.PutEntry(*entry);
    }
    *this = std::move(read);
    return DatabaseRead;
}

std::optional<QString> DeviceRegister::WriteDatabase(const QString &path, const QString &shownName,
                                                     CommandInfo &status) const {
    auto fail = [&status](const QString &text) {
        status.show(text);
        return std::optional<QString>(text);
    };
    if (shownName.isEmpty())
        return fail(QStringLiteral("Файл srv не сохранён"));

    DatabaseFilesSave save(path, DatabaseBytes(), CompanionBytes());
    if (!save.databaseStaged())
        return fail(QStringLiteral("Ошибка сохранения файла"));
    // A companion that cannot be written does not hold back the database.
    if (!save.commitDatabase())
        return fail(QStringLiteral("Ошибка сохранения файла"));
    if (!save.commitCompanion())
        return fail(QStringLiteral("Ошибка сохранения файла srv"));
    status.show(QStringLiteral("Файл ") + shownName + QStringLiteral(" успешно сохранён"));
    return std::nullopt;
}

QByteArray DeviceRegister::DatabaseBytes() const {
    QByteArray bytes = kHeaderLine + countLine(count());
    for (const DeviceEntry &entry : entries_)
        bytes += FormatEntryLine(entry);
    return bytes;
}

QByteArray DeviceRegister::CompanionBytes() const {
    QByteArray bytes = kHeaderLine + countLine(count());
    for (const DeviceEntry &entry : entries_)
        bytes += FormatCompanionLine(entry);
    return bytes;
}

namespace {

// Writes the bytes into the save file's temporary file and onto the disk, so that committing it
// later is only a rename.
std::unique_ptr<QSaveFile> stage(const QString &path, const QByteArray &bytes) {
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly) || file->write(bytes) != bytes.size() || !file->flush() ||
        ::fsync(file->handle()) != 0) {
        file->cancelWriting();
        return nullptr;
    }
    return file;
}

} // namespace

DatabaseFilesSave::DatabaseFilesSave(const QString &path, const QByteArray &database,
                                     const QByteArray &companion)
    : database_(stage(path, database)) {
    if (database_)
        companion_ = stage(CompanionPath(path), companion);
}

DatabaseFilesSave::~DatabaseFilesSave() = default;

bool DatabaseFilesSave::commitDatabase() {
    if (!database_ || !database_->commit())
        return false;
    database_.reset();
    return true;
}

bool DatabaseFilesSave::commitCompanion() {
    if (!companion_ || !companion_->commit())
        return false;
    companion_.reset();
    return true;
}
