#include "registry/file_store.h"

#include "io/path_names.h"
#include "io/system_reason.h"
#include "io/whole_file.h"
#include "record/command_info.h"
#include "registry/device_register.h"
#include "registry/file_store_history_lines.h"
#include "registry/file_store_merge.h"
#include "registry/file_store_text.h"
#include "registry/server_store_pending.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// A regular file, not a link or a junction that leads elsewhere; whose it is the folder's access
// rules decide on Windows: a file this account may not delete stays.
void removeOwnFile(const QString &path) {
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16()));
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
        DeleteFileW(reinterpret_cast<const wchar_t *>(path.utf16()));
}
#else
void removeOwnFile(const QString &path) {
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(file.constData());
}
#endif

// The temporary files of a save that was killed before it put them in place (they hold every
// unit's password): those beside the database and its companion with the name this program gives
// them, owned by this user, regular files. Called inside the database's lock, before this save
// makes its own: no writer alive is making one now.
void removeLeftovers(const QString &path) {
    for (const QString &target : {path, CompanionPath(path)}) {
        const QFileInfo info(target);
        const QString prefix = info.fileName() + QStringLiteral(".lumivane-");
        const QDir folder = info.absoluteDir();
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!name.startsWith(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 13)
                continue;
            const QStringView rest = QStringView(name).mid(prefix.size());
            if (!std::all_of(rest.begin(), rest.end(),
                             [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); }))
                continue;
            removeOwnFile(folder.filePath(name));
        }
    }
}

// What a regular file at the path holds; empty when anything else stands there (a pipe planted
// at the name must not hold the opening of the database).
QByteArray fileBytes(const QString &path) {
    return ReadRegularFile(path).bytes.value_or(QByteArray());
}

} // namespace

ReadDatabaseResult DatabaseFileStore::load(DeviceRegister &units, CommandInfo &status) {
    const ReadDatabaseResult result = units.ReadDatabase(path_, status);
    if (result == DatabaseRead)
        repairCompanion(units);
    return result;
}

// A save killed between its two renames leaves the companion one save behind the database: the
// next program that opens the database makes it again from the database, inside the lock. A
// companion that is not there is left so (the database may have been copied alone).
void DatabaseFileStore::repairCompanion(const DeviceRegister &read) {
    const QString companion = CompanionPath(path_);
    if (!QFileInfo::exists(companion) || fileBytes(companion) == read.CompanionBytes())
        return;
    // Opening the database never waits long for a writer: one that holds the lock writes the
    // companion itself.
    DatabaseLock lock(path_, {std::min(timing_.waitMs, 1000), timing_.staleMs});
    if (lock.acquire())
        return;
    DeviceRegister current;
    if (RefusedTarget(path_) || !current.take(fileBytes(path_), path_))
        return;
    removeLeftovers(path_);
    StagedFile save(companion, NewFileAccess::OwnerOnly);
    if (save.stage(current.CompanionBytes()))
        save.commit();
}

StoreOutcome DatabaseFileStore::save(DeviceRegister &units, const QString &shownName, CommandInfo &status) {
    return saveImpl(units, nullptr, shownName, status);
}

// The register's own save into a file is the file store's: every writer of a shared database
// saves the same way.
std::optional<QString> DeviceRegister::WriteDatabase(const QString &path, const QString &shownName,
                                                     CommandInfo &status) {
    return DatabaseFileStore(path).save(*this, shownName, status).failure();
}

StoreOutcome DatabaseFileStore::saveImpl(DeviceRegister &units, std::vector<HistoryRow> *rows,
                                         const QString &shownName, CommandInfo &status) {
    using Result = StoreOutcome::Result;
    const auto fail = [&status](Result result, const QString &text) {
        status.show(text);
        return StoreOutcome::failed(result, text);
    };
    if (shownName.isEmpty())
        return fail(Result::NotSaved,
                    QCoreApplication::translate("DatabaseFileStore", "Файл srv не сохранён"));
    if (path_.isEmpty())
        return fail(Result::NotSaved,
                    QCoreApplication::translate("DatabaseFileStore", "Ошибка сохранения файла"));

    DatabaseLock lock(path_, timing_);
    if (const auto refusal = lock.acquire())
        return fail(Result::NotLocked, *refusal);

    // What earlier runs could not save into this database goes in with this save, inside its lock:
    // no other save of the database takes the same records meanwhile.
    PendingRegistry queue(QueuePath());
    const QString key = QueueKey(path_);
    std::vector<PendingRecord> waiting;
    for (PendingRecord &record : queue.queued())
        if (record.database == key)
            waiting.push_back(std::move(record));
    if (waiting.empty())
        return saveLocked(lock, units, rows, shownName, status);
    std::vector<EntryChange> queued;
    std::vector<HistoryRow> own;
    std::vector<HistoryRow> &allRows = rows ? *rows : own;
    QSet<QString> present;
    for (const HistoryRow &row : allRows)
        present.insert(row.id);
    QSet<QString> added;
    QStringList ids;
    for (const PendingRecord &record : waiting) {
        ids.append(record.id);
        if (record.entry)
            queued.push_back({*record.entry, std::nullopt, record.writtenAtMs});
        for (const HistoryRow &row : record.rows)
            if (!present.contains(row.id)) {
                present.insert(row.id);
                added.insert(row.id);
                allRows.push_back(row);
            }
    }
    const StoreOutcome outcome = saveLocked(lock, units, &allRows, shownName, status, queued);
    if (outcome.ok()) {
        queue.remove(ids);
    } else {
        // They still wait in the queue, and the caller keeps only its own rows.
        allRows.erase(std::remove_if(allRows.begin(), allRows.end(),
                                     [&added](const HistoryRow &row) { return added.contains(row.id); }),
                      allRows.end());
    }
    return outcome;
}

QString DatabaseFileStore::QueuePath() {
    return QDir(UserConfigFolder()).filePath(QStringLiteral("database-pending.jsonl"));
}

QString DatabaseFileStore::QueueKey(const QString &databasePath) {
    const QFileInfo info(databasePath);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not there yet: its folder's canonical path and its name.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

StoreOutcome DatabaseFileStore::saveLocked(DatabaseLock &lock, DeviceRegister &units,
                                           std::vector<HistoryRow> *rows, const QString &shownName,
                                           CommandInfo &status, const std::vector<EntryChange> &queued) {
    using Result = StoreOutcome::Result;
    const auto fail = [&status](Result result, const QString &text) {
        status.show(text);
        return StoreOutcome::failed(result, text);
    };
    // A failure names the file as the window shows it (the status line has no room for a folder)
    // and the system's reason.
    const auto named = [](const QString &failure, const QString &path, const QString &name) {
        return name + failure.mid(path.size());
    };
    // A link or a pipe planted at the database's name is neither read (a pipe would hang the save)
    // nor written through. The companion's name is refused by its own save.
    if (const auto refused = RefusedTarget(path_))
        return fail(Result::NotSaved,
                    QCoreApplication::translate("DatabaseFileStore", "Ошибка сохранения файла %1")
                        .arg(named(*refused, path_, shownName)));

    removeLeftovers(path_);
    // The file as the other writers left it. One that is gone is made again from what this program
    // read (a database named with "Сохранить как..." starts as a copy of the one in use).
    // Read without waiting and only as a regular file: what was looked at above may have been
    // swapped for a pipe since.
    RegularFileRead read = ReadRegularFile(path_);
    const bool exists = !read.missing;
    QByteArray current;
    if (exists) {
        if (!read.bytes)
            return fail(Result::Unreadable,
                        QCoreApplication::translate("DatabaseFileStore",
                                                    "Файл %1 не сохранён: Ошибка открытия файла (%2)")
                            .arg(shownName, read.failure.mid(path_.size() + 2)));
        current = std::move(*read.bytes);
        DatabaseText::LayoutError error = DatabaseText::LayoutError::None;
        if (!DatabaseText::ReadLayout(current, &error))
            return fail(
                Result::Unreadable,
                QCoreApplication::translate("DatabaseFileStore", "Файл %1 не сохранён: %2")
                    .arg(shownName,
                         error == DatabaseText::LayoutError::Header
                             ? QCoreApplication::translate("DatabaseFileStore", "Ошибка чтения заголовка")
                             : QCoreApplication::translate("DatabaseFileStore",
                                                           "Ошибка считывания числа записей")));
    } else {
        current = units.readText();
    }

    // A database the register was not read from has none of its units yet: they all go in.
    const bool readHere = SameFile(units.readFrom(), path_);
    std::vector<EntryChange> changes = exists && !readHere ? units.allAsChanges() : units.changes();
    // Queued units go first; one this program changed again keeps its own change.
    std::vector<EntryChange> before;
    for (const EntryChange &waiting : queued)
        if (std::none_of(changes.begin(), changes.end(), [&](const EntryChange &change) {
                return change.entry.Number == waiting.entry.Number;
            }))
            before.push_back(waiting);
    changes.insert(changes.begin(), before.begin(), before.end());
    // Another writer's entry for a changed unit is judged by when that writer wrote the unit, as
    // its history row tells; the history is read only when such a unit turns up.
    std::optional<QHash<int32_t, qint64>> writes;
    const UnitWrittenAt writtenAt = [&](int32_t number) -> std::optional<qint64> {
        if (!writes) {
            QSet<int32_t> numbers;
            qint64 since = std::numeric_limits<qint64>::max();
            for (const EntryChange &change : changes) {
                numbers.insert(change.entry.Number);
                since = std::min(since, change.madeAtMs);
            }
            writes = NewestWrites(HistoryPath(path_), numbers, since);
        }
        const auto found = writes->constFind(number);
        return found == writes->constEnd() ? std::nullopt : std::optional<qint64>(*found);
    };
    MergedDatabase merged = MergeChanges(current, changes, writtenAt);
    current.clear();
    DeviceRegister saved;
    saved.take(std::move(merged.text), path_);

    DatabaseFilesSave save(path_, saved.readText(), saved.CompanionBytes());
    if (!save.databaseStaged() || !save.commitDatabase())
        return fail(Result::NotSaved,
                    QCoreApplication::translate("DatabaseFileStore", "Ошибка сохранения файла %1")
                        .arg(named(save.databaseFailure(), path_, shownName)));
    lock.lockReplacedDatabase();
    // The database holds the changes now; the companion is made from it again by every save.
    units = std::move(saved);
    std::optional<QString> historyFailure;
    if (rows)
        historyFailure = appendHistoryLocked(*rows);
    if (!save.companionStaged() || !save.commitCompanion()) {
        const QString companion = CompanionPath(path_);
        return fail(Result::CompanionNotSaved,
                    QCoreApplication::translate("DatabaseFileStore", "Ошибка сохранения файла srv %1")
                        .arg(named(save.companionFailure(), companion, FileNameOf(companion))));
    }
    status.show(QCoreApplication::translate("DatabaseFileStore", "Файл %1 успешно сохранён").arg(shownName));
    if (historyFailure) {
        // The units are in the database; the history of their operations is not, and that is a
        // failure of the save: the rows wait for the next one.
        const QString text =
            QCoreApplication::translate("DatabaseFileStore", "История не записана: %1").arg(*historyFailure);
        status.showNote(text);
        return StoreOutcome::failed(Result::HistoryNotSaved, text);
    }
    if (!merged.keptNewer.isEmpty()) {
        QStringList numbers;
        for (const int32_t number : merged.keptNewer)
            numbers.append(QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')));
        status.showNote(QCoreApplication::translate(
                            "DatabaseFileStore", "В базе оставлены более новые записи другой программы: %1")
                            .arg(numbers.join(QStringLiteral(", "))));
    }
    return StoreOutcome::saved();
}

std::optional<std::vector<DeviceEntry>> DatabaseFileStore::units(QString *error) {
    DeviceRegister units;
    CommandInfo status;
    if (units.ReadDatabase(path_, status) != DatabaseRead) {
        if (error)
            *error = status.text();
        return std::nullopt;
    }
    return units.entries();
}

std::optional<QList<int32_t>> DatabaseFileStore::importUnits(const std::vector<DeviceEntry> &entries,
                                                             QString *error) {
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QString shownName = FileNameOf(path_);
    if (path_.isEmpty() || shownName.isEmpty())
        return fail(QCoreApplication::translate("DatabaseFileStore", "Ошибка сохранения файла"));
    // The lock is held from the read to the write, so the numbers told are those this import
    // changed: no other writer comes in between.
    DatabaseLock lock(path_, timing_);
    if (const auto refusal = lock.acquire())
        return fail(*refusal);
    DeviceRegister units;
    CommandInfo status;
    // A file that is not there yet starts empty; anything else at the name must read as a database.
    if ((QFileInfo::exists(path_) || QFileInfo(path_).isSymLink()) &&
        units.ReadDatabase(path_, status) != DatabaseRead)
        return fail(status.text());
    QList<int32_t> differing;
    for (const DeviceEntry &entry : entries) {
        const int found = units.FindEntry(entry.Number);
        if (found >= 0 && units.at(found) == entry)
            continue;
        differing.append(entry.Number);
        units.PutEntry(entry);
    }
    if (differing.isEmpty())
        return differing;
    if (const StoreOutcome outcome = saveLocked(lock, units, nullptr, shownName, status); !outcome.ok())
        return fail(outcome.text);
    return differing;
}
