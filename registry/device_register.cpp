#include "registry/device_register.h"

#include "io/path_names.h"
#include "io/whole_file.h"
#include "record/command_info.h"
#include "registry/file_store_merge.h"
#include "registry/file_store_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

using namespace DatabaseText;

int32_t periodValue(QByteArrayView text) {
    const auto value = LeadingInteger(text);
    return value && *value >= INT32_MIN && *value <= INT32_MAX ? static_cast<int32_t>(*value) : 0;
}

QByteArray numberText(int32_t number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%05d", static_cast<int>(number));
    return QByteArray(buffer);
}

DeviceEntry entryOf(const EntryFields &fields) {
    const auto text = [&](Key key) { return fields.value[key].toByteArray(); };
    DeviceEntry entry;
    entry.Number = fields.number;
    entry.PASSWORD = text(PASSWORD);
    entry.PIN = text(PIN);
    entry.PERIODWR = periodValue(fields.value[PERIODWR]);
    entry.PERIODSEND = periodValue(fields.value[PERIODSEND]);
    entry.APNAPN = text(APNAPN);
    entry.APNUSR = text(APNUSR);
    entry.APNPWD = text(APNPWD);
    entry.IP = text(IP);
    entry.PORT = text(PORT);
    entry.TELNUM = text(TELNUM);
    entry.USSD = text(USSD);
    return entry;
}

} // namespace

bool DeviceEntry::operator==(const DeviceEntry &o) const {
    return Number == o.Number && PASSWORD == o.PASSWORD && PIN == o.PIN && PERIODWR == o.PERIODWR &&
           PERIODSEND == o.PERIODSEND && APNAPN == o.APNAPN && APNUSR == o.APNUSR && APNPWD == o.APNPWD &&
           IP == o.IP && PORT == o.PORT && TELNUM == o.TELNUM && USSD == o.USSD;
}

std::optional<DeviceEntry> ParseEntryLine(const QByteArray &line) {
    const auto fields = ScanEntryLine(line);
    if (!fields)
        return std::nullopt;
    return entryOf(*fields);
}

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

QString CompanionPath(const QString &databasePath) {
    const int dot = FileNameDotIndex(databasePath);
    return (dot < 0 ? databasePath : databasePath.left(dot)) + QStringLiteral("-srv.qvx");
}

DeviceRegister::DeviceRegister() : text_(EmptyDatabase()) {}

int DeviceRegister::FindEntry(int32_t number) const {
    return index_.value(number, -1);
}

DeviceEntry DeviceRegister::at(int index) const {
    const Slot &slot = slots_.at(static_cast<size_t>(index));
    if (slot.offset < 0)
        return changes_[static_cast<size_t>(-slot.offset - 1)].entry;
    const auto fields = ScanEntryLine(QByteArrayView(text_).sliced(slot.offset, slot.length));
    return fields ? entryOf(*fields) : DeviceEntry{};
}

std::vector<DeviceEntry> DeviceRegister::entries() const {
    std::vector<DeviceEntry> all;
    all.reserve(slots_.size());
    for (int i = 0; i < count(); ++i)
        all.push_back(at(i));
    return all;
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
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    const int found = FindEntry(entry.Number);
    if (found >= 0) {
        Slot &slot = slots_[static_cast<size_t>(found)];
        if (slot.offset < 0) {
            EntryChange &change = changes_[static_cast<size_t>(-slot.offset - 1)];
            change.entry = std::move(entry);
            change.madeAtMs = now;
            return;
        }
        changes_.push_back({std::move(entry), line(slot), now});
        slot.offset = -static_cast<qsizetype>(changes_.size());
        return;
    }
    index_.insert(entry.Number, count());
    const int32_t number = entry.Number;
    changes_.push_back({std::move(entry), std::nullopt, now});
    slots_.push_back({number, 0, -static_cast<qsizetype>(changes_.size())});
}

void DeviceRegister::ClearRegister() {
    text_ = EmptyDatabase();
    slots_.clear();
    index_.clear();
    changes_.clear();
}

std::vector<EntryChange> DeviceRegister::allAsChanges() const {
    std::vector<EntryChange> all;
    all.reserve(slots_.size());
    for (int i = 0; i < count(); ++i)
        all.push_back({at(i), std::nullopt, std::numeric_limits<qint64>::max()});
    return all;
}

bool DeviceRegister::take(QByteArray text, const QString &source) {
    const auto layout = ReadLayout(text);
    if (!layout)
        return false;
    std::vector<Slot> placed;
    QHash<int32_t, int> index;
    index.reserve(static_cast<qsizetype>(layout->lines.size()));
    for (const Layout::Line &line : layout->lines) {
        if (line.number == 0)
            continue;
        const Slot slot{line.number, line.length, line.offset};
        // A later line with the same number gives the entry its values and keeps its place.
        const auto at = index.constFind(line.number);
        if (at == index.constEnd()) {
            index.insert(line.number, static_cast<int>(placed.size()));
            placed.push_back(slot);
        } else {
            placed[static_cast<size_t>(*at)] = slot;
        }
    }
    text_ = std::move(text);
    source_ = source;
    slots_ = std::move(placed);
    index_ = std::move(index);
    changes_.clear();
    return true;
}

ReadDatabaseResult DeviceRegister::ReadDatabase(const QString &path, CommandInfo &status) {
    if (path.isEmpty()) {
        status.show(QCoreApplication::translate("DeviceRegister", "Файл не открыт"));
        return DatabasePathEmpty;
    }
    // A pipe or a device planted at the name would hold the window (or export-db) on its first
    // read: only a regular file standing there itself is read.
    RegularFileRead read = ReadRegularFile(path);
    if (!read.bytes) {
        status.show(QCoreApplication::translate("DeviceRegister", "Ошибка открытия файла"));
        return DatabaseCannotOpen;
    }
    QByteArray data = std::move(*read.bytes);

    LayoutError error = LayoutError::None;
    if (!ReadLayout(data, &error)) {
        if (error == LayoutError::Header) {
            status.show(QCoreApplication::translate("DeviceRegister", "Ошибка чтения заголовка"));
            return DatabaseHeaderUnreadable;
        }
        status.show(QCoreApplication::translate("DeviceRegister", "Ошибка считывания числа записей"));
        return DatabaseCountUnreadable;
    }
    take(std::move(data), path);
    return DatabaseRead;
}

QByteArray DeviceRegister::DatabaseBytes() const {
    return MergeChanges(text_, changes_).text;
}

QByteArray DeviceRegister::CompanionBytes() const {
    QByteArray bytes = kHeaderLine + CountLine(count());
    bytes.reserve(bytes.size() + count() * 28);
    for (const Slot &slot : slots_) {
        QByteArrayView password;
        if (slot.offset < 0) {
            password = changes_[static_cast<size_t>(-slot.offset - 1)].entry.PASSWORD;
        } else if (const auto fields =
                       ScanEntryLine(QByteArrayView(text_).sliced(slot.offset, slot.length), true)) {
            password = fields->value[PASSWORD];
        }
        bytes += numberText(slot.number);
        bytes += ":\tPASSWORD=";
        bytes += password;
        bytes += ";\r\n";
    }
    return bytes;
}
