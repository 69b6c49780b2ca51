#include "registry/server_store_pending.h"

#include "io/append_lines.h"
#include "io/path_names.h"
#include "io/system_reason.h"
#include "io/whole_file.h"
#include "registry/server_store_pending_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSysInfo>

#include <atomic>
#include <cerrno>

namespace {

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
    // Read whole without waiting: a pipe planted at the queue's name must not hold the program.
    const RegularFileRead read = ReadRegularFile(path);
    if (read.missing)
        return lines;
    if (!read.bytes) {
        *failure = read.failure;
        return lines;
    }
    const QByteArray &bytes = *read.bytes;
    for (qsizetype pos = 0; pos < bytes.size();) {
        qsizetype next = bytes.indexOf('\n', pos);
        next = next < 0 ? bytes.size() : next + 1;
        QByteArray line = bytes.mid(pos, next - pos);
        pos = next;
        // A line cut short by a crash is no record; the record it would have been was also
        // reported as not sent.
        if (line.endsWith('\n'))
            lines.append(std::move(line));
    }
    return lines;
}

// The own files of programs sending records: "<queue>.sending-<host>-<pid>-<n>".
QString sendingPrefix(const QString &path) {
    QString host = QSysInfo::machineHostName();
    for (QChar &c : host)
        if (!c.isLetterOrNumber() && c != u'.')
            c = u'_';
    return QStringLiteral("%1.sending-%2-").arg(QFileInfo(path).fileName(), host);
}

// Whether the program of an own file (its pid in the name) still runs: its records are its own.
bool stillSending(const QString &name, const QString &prefix) {
    const qint64 pid = name.mid(prefix.size()).section(u'-', 0, 0).toLongLong();
    if (pid <= 0)
        return false;
    return pid == QCoreApplication::applicationPid() || ProcessRuns(pid);
}

QStringList sendingFiles(const QString &path) {
    const QFileInfo info(path);
    const QDir folder(info.absolutePath());
    QStringList files;
    const QString any = info.fileName() + QStringLiteral(".sending-*");
    for (const QString &name : folder.entryList({any}, QDir::Files | QDir::Hidden))
        files.append(folder.filePath(name));
    return files;
}

struct Locked {
    QLockFile lock;
    bool held;
    explicit Locked(const QString &path, int waitMs = PendingRegistry::kLockWaitMs)
        : lock(path + QStringLiteral(".lock")) {
        held = lock.tryLock(waitMs);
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
        return QCoreApplication::translate("PendingRegistry", "%1: файл занят другой программой").arg(path_);
    return AppendLines(path_, recordLine(record));
}

// This program's own file of the records it is sending.
struct PendingRegistry::Sending {
    QString path;
    SendingFile file;
    std::vector<PendingRecord> records;
    // Records a failed endSending could not put into the queue: they stay at the file's head,
    // before the records of every later send, until a queue takes them.
    std::vector<PendingRecord> unqueued;
    bool empty = true;
    ~Sending() {
        if (!file.isOpen())
            return;
        file.close();
        // Records the queue did not take stay for the next program.
        if (empty)
            QFile::remove(path);
    }
};

std::optional<QString> PendingRegistry::beginSending(const std::vector<PendingRecord> &records) {
    if (records.empty())
        return std::nullopt;
    if (!sending_) {
        const QFileInfo info(path_);
        if (!QDir().mkpath(info.absolutePath()))
            return QStringLiteral("%1: %2").arg(info.absolutePath(), SystemReason(EACCES));
        static std::atomic<int> instances{0};
        auto sending = std::make_shared<Sending>();
        sending->path =
            QDir(info.absolutePath())
                .filePath(sendingPrefix(path_) +
                          QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++instances));
        // A file of this name is a dead program's (its pid came again): its records go first.
        if (QFileInfo::exists(sending->path)) {
            Locked locked(path_);
            QString failure;
            QByteArray lines;
            for (const QByteArray &line : readLines(sending->path, &failure))
                lines += line;
            if (!locked.held || !failure.isEmpty() || (!lines.isEmpty() && AppendLines(path_, lines)))
                return QCoreApplication::translate("PendingRegistry", "%1: файл занят другой программой")
                    .arg(path_);
        }
        if (const auto reason = sending->file.create(sending->path))
            return QStringLiteral("%1: %2").arg(sending->path, *reason);
        sending_ = sending;
    }
    QByteArray kept;
    for (const PendingRecord &record : sending_->unqueued)
        kept += recordLine(record);
    QByteArray lines;
    for (const PendingRecord &record : records)
        lines += recordLine(record);
    // Not synced: what the kernel holds survives the program's kill, and the server's COMMIT is
    // what keeps the records once they are sent; those not sent are synced into the queue. The
    // records kept from before are the bytes the file already holds there.
    std::optional<QString> reason = sending_->file.writeAt(kept, 0);
    if (!reason)
        reason = sending_->file.writeAt(lines, kept.size());
    if (reason) {
        // A full disk: the file goes back to what it kept (or empty), never a cut line.
        if (!sending_->file.resize(kept.size()))
            sending_->empty = sending_->unqueued.empty();
        sending_->records.clear();
        return QStringLiteral("%1: %2").arg(sending_->path, *reason);
    }
    if (const auto failure = sending_->file.resize(kept.size() + lines.size()))
        return QStringLiteral("%1: %2").arg(sending_->path, *failure);
    sending_->records = records;
    sending_->empty = false;
    return std::nullopt;
}

std::optional<QString> PendingRegistry::endSending(size_t sent) {
    if (!sending_ || sending_->empty)
        return std::nullopt;
    std::vector<PendingRecord> rest = std::move(sending_->unqueued);
    sending_->unqueued.clear();
    std::vector<PendingRecord> &records = sending_->records;
    for (size_t i = sent; i < records.size(); ++i)
        rest.push_back(std::move(records[i]));
    records.clear();
    if (!rest.empty()) {
        QByteArray lines;
        for (const PendingRecord &record : rest)
            lines += recordLine(record);
        Locked locked(path_);
        std::optional<QString> failure;
        if (!locked.held)
            failure =
                QCoreApplication::translate("PendingRegistry", "%1: файл занят другой программой").arg(path_);
        else
            failure = AppendLines(path_, lines);
        if (failure) {
            // They stay in this file (it holds them, and the sent ones too, which the server
            // takes again as the same) for the next send or the next program.
            sending_->unqueued = std::move(rest);
            return failure;
        }
    }
    if (const auto failure = sending_->file.resize(0))
        return QStringLiteral("%1: %2").arg(sending_->path, *failure);
    sending_->empty = true;
    return std::nullopt;
}

void PendingRegistry::adoptLeftovers() {
    const QString prefix = sendingPrefix(path_);
    for (const QString &file : sendingFiles(path_)) {
        const QString name = QFileInfo(file).fileName();
        // Another computer's program (a shared home folder) cannot be asked whether it runs.
        if (!name.startsWith(prefix) || stillSending(name, prefix))
            continue;
        Locked locked(path_);
        if (!locked.held)
            return;
        QString failure;
        QByteArray lines;
        for (const QByteArray &line : readLines(file, &failure))
            lines += line;
        if (!failure.isEmpty() || (!lines.isEmpty() && AppendLines(path_, lines)))
            continue;
        QFile::remove(file);
    }
}

std::optional<QString> PendingRegistry::remove(const QStringList &ids) {
    if (ids.isEmpty() || !QFileInfo::exists(path_))
        return std::nullopt;
    Locked locked(path_);
    if (!locked.held)
        return QCoreApplication::translate("PendingRegistry", "%1: файл занят другой программой").arg(path_);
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
                                              int *sent, int lockWaitMs) {
    if (sent)
        *sent = 0;
    if (!QFileInfo::exists(path_))
        return std::nullopt;
    std::vector<PendingRecord> waiting;
    {
        // Locked only to read: a server that keeps this program waiting keeps no other waiting.
        Locked locked(path_, lockWaitMs);
        if (!locked.held)
            return QCoreApplication::translate("PendingRegistry", "%1: файл занят другой программой")
                .arg(path_);
        QString failure;
        const QList<QByteArray> lines = readLines(path_, &failure);
        if (!failure.isEmpty())
            return failure;
        for (const QByteArray &line : lines)
            if (auto record = recordOf(line); record && isFor(*record))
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

std::vector<PendingRecord> PendingRegistry::queued() const {
    std::vector<PendingRecord> records;
    QString failure;
    for (const QByteArray &line : readLines(path_, &failure))
        if (auto record = recordOf(line))
            records.push_back(std::move(*record));
    return records;
}

std::vector<PendingRecord> PendingRegistry::all() const {
    std::vector<PendingRecord> records = queued();
    for (const QString &file : sendingFiles(path_)) {
        QString failure;
        for (const QByteArray &line : readLines(file, &failure))
            if (auto record = recordOf(line))
                records.push_back(std::move(*record));
    }
    return records;
}

bool PendingRegistry::hasRecordsFor(const QString &database) const {
    return hasRecordsFor([&database](const PendingRecord &record) { return record.database == database; });
}

bool PendingRegistry::hasRecordsFor(const std::function<bool(const PendingRecord &)> &isFor) const {
    for (const PendingRecord &record : queued())
        if (isFor(record))
            return true;
    return false;
}
