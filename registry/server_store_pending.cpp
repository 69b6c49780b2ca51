#include "registry/server_store_pending.h"

#include "io/append_lines.h"
#include "io/path_names.h"
#include "io/system_reason.h"
#include "io/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>

#include <cerrno>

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

std::optional<QString> PendingRegistry::flush(const QString &database,
                                              const std::function<bool(const PendingRecord &)> &send,
                                              int *sent) {
    if (sent)
        *sent = 0;
    if (!QFileInfo::exists(path_))
        return std::nullopt;
    Locked locked(path_);
    if (!locked.held)
        return QStringLiteral("%1: файл занят другой программой").arg(path_);
    QString failure;
    const QList<QByteArray> lines = readLines(path_, &failure);
    if (!failure.isEmpty())
        return failure;

    QByteArray kept;
    bool stopped = false;
    int count = 0;
    for (const QByteArray &line : lines) {
        const auto record = recordOf(line);
        if (!record)
            continue;
        if (stopped || record->database != database) {
            kept += line;
            continue;
        }
        if (!send(*record)) {
            // Later records of the unit must not overtake an earlier one that is still waiting.
            stopped = true;
            kept += line;
            continue;
        }
        ++count;
    }
    if (sent)
        *sent = count;
    if (count == 0)
        return std::nullopt;
    if (kept.isEmpty()) {
        if (!QFile::remove(path_))
            return QStringLiteral("%1: %2").arg(path_, SystemReason(errno ? errno : EIO));
        return std::nullopt;
    }
    return SaveWholeFile(path_, kept, NewFileAccess::OwnerOnly);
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
    for (const PendingRecord &record : all())
        if (record.database == database)
            return true;
    return false;
}
