#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CommandInfo;
class QSaveFile;

// One configured unit as the device database file holds it. Texts are kept as the file's 8-bit
// (windows-1251) bytes; PutEntry cuts each to its capacity.
struct DeviceEntry {
    int32_t Number = 0;
    QByteArray PASSWORD; // 8
    QByteArray PIN;      // 4
    int32_t PERIODWR = 0;
    int32_t PERIODSEND = 0;
    QByteArray APNAPN; // 40
    QByteArray APNUSR; // 30
    QByteArray APNPWD; // 30
    QByteArray IP;     // 20
    QByteArray PORT;   // 6
    QByteArray TELNUM; // 20
    QByteArray USSD;   // 10

    bool operator==(const DeviceEntry &other) const;
};

// Capacities of the text fields, in characters (bytes of the 8-bit file).
namespace DeviceEntryCapacity {
constexpr int PASSWORD = 8;
constexpr int PIN = 4;
constexpr int APNAPN = 40;
constexpr int APNUSR = 30;
constexpr int APNPWD = 30;
constexpr int IP = 20;
constexpr int PORT = 6;
constexpr int TELNUM = 20;
constexpr int USSD = 10;
constexpr int Period = 6; // characters taken for PERIODWR= and PERIODSEND= before reading the number
} // namespace DeviceEntryCapacity

// Results of DeviceRegister::ReadDatabase.
enum ReadDatabaseResult : int {
    DatabaseRead = 0,
    DatabaseCountUnreadable = 2,
    DatabaseHeaderUnreadable = 3,
    DatabaseCannotOpen = 4,
    DatabasePathEmpty = 5,
};

// Parses one entry line of the database file (without regard to its line end). Returns the entry
// when the line starts with a number; whether the entry is worth storing (number not 0, password
// not empty) is the caller's decision.
std::optional<DeviceEntry> ParseEntryLine(const QByteArray &line);

// The file's line for an entry, CR LF included, and the companion file's line.
QByteArray FormatEntryLine(const DeviceEntry &entry);
QByteArray FormatCompanionLine(const DeviceEntry &entry);

// The "-srv.qvx" companion beside a database: the file name's extension (from the last "." of the
// file name, never of a folder) replaced; a name without one gets the suffix appended.
QString CompanionPath(const QString &databasePath);

// One save of the database and its companion. Both files are first written whole into temporary
// files beside their places and onto the disk, which changes nothing a reader sees; only then are
// they put in place, one rename right after the other. A save that stops before the commits
// leaves both old files (and no temporary file once this object is gone); one that stops between
// them leaves a database one save ahead of its companion, and only for that instant.
class DatabaseFilesSave {
public:
    DatabaseFilesSave(const QString &path, const QByteArray &database, const QByteArray &companion);
    ~DatabaseFilesSave();
    DatabaseFilesSave(const DatabaseFilesSave &) = delete;
    DatabaseFilesSave &operator=(const DatabaseFilesSave &) = delete;

    // Whether each file's new content is written and waits for its commit. The companion is only
    // tried once the database is staged.
    bool databaseStaged() const { return database_ != nullptr; }
    bool companionStaged() const { return companion_ != nullptr; }
    // Puts the file in place; false when it was not staged or could not be renamed.
    bool commitDatabase();
    bool commitCompanion();

private:
    std::unique_ptr<QSaveFile> database_;
    std::unique_ptr<QSaveFile> companion_;
};

// The configured units, in the order their numbers were first stored, one entry per number. The
// register holds every entry it is given: a database with more units than any fixed table would
// hold is read and saved again whole.
class DeviceRegister {
public:
    // Index of the entry with that number, or -1.
    int FindEntry(int32_t number) const;
    // Adds the entry at the end, or replaces the entry with the same number in its place. Texts
    // longer than their capacity are cut.
    void PutEntry(const DeviceEntry &entry);
    void ClearRegister();

    int count() const { return static_cast<int>(entries_.size()); }
    const DeviceEntry &at(int index) const { return entries_.at(static_cast<size_t>(index)); }
    const std::vector<DeviceEntry> &entries() const { return entries_; }

    // Reads the database file into the register. On any result but DatabaseRead the register is
    // unchanged and the status line holds the reason (its colour untouched).
    int ReadDatabase(const QString &path, CommandInfo &status);

    // Writes the database file and its companion, each whole or not at all, and reports the
    // outcome in the status line. Returns the failure text shown, or nothing when both files
    // were written.
    std::optional<QString> WriteDatabase(const QString &path, const QString &shownName,
                                         CommandInfo &status) const;
    // What WriteDatabase writes into the database file and into its companion.
    QByteArray DatabaseBytes() const;
    QByteArray CompanionBytes() const;

private:
    std::vector<DeviceEntry> entries_;
    QHash<int32_t, int> index_;
};
