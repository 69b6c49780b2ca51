#include "registry/server_store_pending.h"

#include "io/append_lines.h"
#include "io/path_names.h"
#include "io/system_reason.h"
#include "io/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLockWaitMs = 10000;

// The 8-bit texts of an entry travel as Latin-1 strings: byte for byte, whatever they hold.
QJsonObject entryJson(const DeviceEntry &e) {
    const auto text = [](const QByteArray &bytes) { return QString::fromLatin1(bytes); };
    return {{"number", e.Number},       {"PASSWORD", text(e.PASSWORD)}, {"PIN", text(e.PIN)},
            {"PERIODWR", e.PERIODWR},   {"PERIODSEND", e.PERIODSEND},   {"APNAPN", text(e.APNAPN)},
            {"APNUSR", text(e.APNUSR)}, {"APNPWD", text(e.APNPWD)},     {"IP", text(e.IP)},
            {"PORT", text(e.PORT)},     {"TELNUM", text(e.TELNUM)},     {"USSD", text(e.USSD)}};
}

DeviceEntry entryOf(const QJsonObject &o) {
    const auto bytes = [&o](const char *key) { return o.value(QLatin1String(key)).toString().toLatin1(); };
    DeviceEntry e;
    e.Number = o.value("number").toInt();
    e.PASSWORD = bytes("PASSWORD");
    e.PIN = bytes("PIN");
    e.PERIODWR = o.value("PERIODWR").toInt();
    e.PERIODSEND = o.value("PERIODSEND").toInt();
    e.APNAPN = bytes("APNAPN");
    e.APNUSR = bytes("APNUSR");
    e.APNPWD = bytes("APNPWD");
    e.IP = bytes("IP");
    e.PORT = bytes("PORT");
    e.TELNUM = bytes("TELNUM");
    e.USSD = bytes("USSD");
    return e;
}

QByteArray recordLine(const PendingRecord &record) {
    QJsonObject object{{"database", record.database}};
    if (!record.id.isEmpty())
        object.insert("id", record.id);
    if (record.owner != 0) {
        object.insert("owner", QString::number(record.owner));
        object.insert("host", record.host);
    }
    if (!record.server.isEmpty())
        object.insert("server", record.server);
    if (record.entry) {
        object.insert("entry", entryJson(*record.entry));
        object.insert("writtenAt", QString::number(record.writtenAtMs));
    }
    QJsonArray rows;
    for (const HistoryRow &row : record.rows)
        rows.append(row.toJson());
    object.insert("history", rows);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<PendingRecord> recordOf(const QByteArray &line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    PendingRecord record;
    record.database = object.value("database").toString();
    record.id = object.value("id").toString();
    if (record.id.isEmpty())
        record.id = QStringLiteral("line:") +
                    QString::fromLatin1(QCryptographicHash::hash(line, QCryptographicHash::Sha1).toHex());
    record.owner = object.value("owner").toString().toLongLong();
    record.host = object.value("host").toString();
    record.server = object.value("server").toString();
    if (record.server.isEmpty())
        record.server = record.database;
    if (object.value("entry").isObject())
        record.entry = entryOf(object.value("entry").toObject());
    record.writtenAtMs = object.value("writtenAt").toString().toLongLong();
    for (const QJsonValue &value : object.value("history").toArray())
        if (auto row = HistoryRow::fromJson(value.toObject()))
            record.rows.push_back(std::move(*row));
    return record;
}

QList<QByteArray> readLines(const QString &path, QString *failure) {
    QList<QByteArray> lines;
    QFile file(path);
    if (!file.exists())
        return lines;
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = QStringLiteral("%1: %2").arg(path, file.errorString());
        return lines;
    }
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A line cut short by a crash is no record; the record it would have been was also
        // reported as not sent.
        if (line.endsWith('\n'))
            lines.append(std::move(line));
    }
    return lines;
}

// A record another program of this computer put in before sending it, while that program runs:
// it is sending it now, or will with its next save.
bool sentByAnother(const PendingRecord &record) {
    if (record.owner <= 0 || record.owner == ::getpid() || record.host != QSysInfo::machineHostName())
        return false;
    return ::kill(static_cast<pid_t>(record.owner), 0) == 0 || errno == EPERM;
}

// Appends without syncing: what the kernel holds survives the program's kill.
std::optional<QString> appendUnsynced(const QString &path, const QByteArray &lines) {
    const auto failure = [&path](int error) {
        return QStringLiteral("%1: %2").arg(path, SystemReason(error));
    };
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failure(errno);
    QByteArray bytes;
    // A last line cut short by a crash: the new lines start on a line of their own.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n')
        bytes += '\n';
    bytes += lines;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            // What was written of the lines goes again; the file ends as it was.
            if (::ftruncate(fd, size) != 0) {
            }
            ::close(fd);
            return failure(error);
        }
        written += n;
    }
    if (::close(fd) != 0)
        return failure(errno);
    return std::nullopt;
}

struct Locked {
    QLockFile lock;
    bool held;
    explicit Locked(const QString &path) : lock(path + QStringLiteral(".lock")) {
        held = lock.tryLock(kLockWaitMs);
    }
};

} // namespace

PendingRegistry::PendingRegistry(QString path) : path_(std::move(path)) {}

QString PendingRegistry::DefaultPath() {
    return QDir(UserConfigFolder()).filePath(QStringLiteral("registry-pending.jsonl"));
}

std::optional<QString> PendingRegistry::add(const PendingRecord &record) {
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("%1: %2").arg(info.absolutePath(), SystemReason(EACCES));
    Locked locked(path_);
    if (!locked.held)
        return QStringLiteral("%1: файл занят другой программой").arg(path_);
    return AppendLines(path_, recordLine(record));
}

std::optional<QString> PendingRegistry::addBeforeSending(const std::vector<PendingRecord> &records) {
    if (records.empty())
        return std::nullopt;
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("%1: %2").arg(info.absolutePath(), SystemReason(EACCES));
    QByteArray lines;
    for (const PendingRecord &record : records)
        lines += recordLine(record);
    Locked locked(path_);
    if (!locked.held)
        return QStringLiteral("%1: файл занят другой программой").arg(path_);
    return appendUnsynced(path_, lines);
}

std::optional<QString> PendingRegistry::keep() {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(path_, SystemReason(errno));
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        return QStringLiteral("%1: %2").arg(path_, SystemReason(error));
    return std::nullopt;
}

std::optional<QString> PendingRegistry::remove(const QStringList &ids) {
    if (ids.isEmpty() || !QFileInfo::exists(path_))
        return std::nullopt;
    Locked locked(path_);
    if (!locked.held)
        return QStringLiteral("%1: файл занят другой программой").arg(path_);
    QString failure;
    const QList<QByteArray> lines = readLines(path_, &failure);
    if (!failure.isEmpty())
        return failure;
    QByteArray kept;
    bool removed = false;
    for (const QByteArray &line : lines) {
        const auto record = recordOf(line);
        if (!record)
            continue;
        if (ids.contains(record->id)) {
            removed = true;
            continue;
        }
        kept += line;
    }
    if (!removed)
        return std::nullopt;
    if (kept.isEmpty()) {
        if (!QFile::remove(path_))
            return QStringLiteral("%1: %2").arg(path_, SystemReason(errno ? errno : EIO));
        return std::nullopt;
    }
    return SaveWholeFile(path_, kept, NewFileAccess::OwnerOnly);
}

std::optional<QString> PendingRegistry::flush(const QString &database,
                                              const std::function<bool(const PendingRecord &)> &send,
                                              int *sent) {
    return flush([&database](const PendingRecord &record) { return record.database == database; }, send,
                 sent);
}

std::optional<QString> PendingRegistry::flush(const std::function<bool(const PendingRecord &)> &isFor,
                                              const std::function<bool(const PendingRecord &)> &send,
                                              int *sent) {
    if (sent)
        *sent = 0;
    if (!QFileInfo::exists(path_))
        return std::nullopt;
    std::vector<PendingRecord> waiting;
    {
        // Locked only to read: a server that keeps this program waiting keeps no other waiting.
        Locked locked(path_);
        if (!locked.held)
            return QStringLiteral("%1: файл занят другой программой").arg(path_);
        QString failure;
        const QList<QByteArray> lines = readLines(path_, &failure);
        if (!failure.isEmpty())
            return failure;
        for (const QByteArray &line : lines)
            if (auto record = recordOf(line); record && isFor(*record) && !sentByAnother(*record))
                waiting.push_back(std::move(*record));
    }
    QStringList done;
    for (const PendingRecord &record : waiting) {
        // Later records of the unit must not overtake an earlier one that is still waiting.
        if (!send(record))
            break;
        done.append(record.id);
    }
    if (sent)
        *sent = static_cast<int>(done.size());
    return remove(done);
}

std::vector<PendingRecord> PendingRegistry::all() const {
    std::vector<PendingRecord> records;
    QString failure;
    for (const QByteArray &line : readLines(path_, &failure))
        if (auto record = recordOf(line))
            records.push_back(std::move(*record));
    return records;
}

bool PendingRegistry::hasRecordsFor(const QString &database) const {
    return hasRecordsFor([&database](const PendingRecord &record) { return record.database == database; });
}

bool PendingRegistry::hasRecordsFor(const std::function<bool(const PendingRecord &)> &isFor) const {
    for (const PendingRecord &record : all())
        if (isFor(record) && !sentByAnother(record))
            return true;
    return false;
}
