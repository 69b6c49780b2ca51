#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class CommandInfo;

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

// The file's line for an entry, CR LF included. (The companion's lines are made by
// DeviceRegister::CompanionBytes.)
QByteArray FormatEntryLine(const DeviceEntry &entry);

// The "-srv.qvx" companion beside a database: the file name's extension (from the last "." of the
// file name, never of a folder) replaced; a name without one gets the suffix appended.
QString CompanionPath(const QString &databasePath);

// A change this program made to the register since it last read its database: the entry, the
// unit's line as the file held it then (nothing when it held none), and when the change was made.
struct EntryChange {
    DeviceEntry entry;
    std::optional<QByteArray> readLine;
    qint64 madeAtMs = 0;
};

// The configured units, in the order their numbers were first stored, one entry per number. The
// register holds every entry it is given: a database with more units than any fixed table would
// hold is read and saved again whole.
//
// Units read from a file stay in the file's text until they are asked for, and the register
// remembers which units this program changed since it read the file: a save puts only those into
// the file as it is then (RegisterStore), and every other line goes back as it was.
class DeviceRegister {
public:
    DeviceRegister();

    // Index of the entry with that number, or -1.
    int FindEntry(int32_t number) const;
    // Adds the entry at the end, or replaces the entry with the same number in its place. Texts
    // longer than their capacity are cut. The entry counts as changed by this program.
    void PutEntry(const DeviceEntry &entry);
    void ClearRegister();

    int count() const { return static_cast<int>(slots_.size()); }
    DeviceEntry at(int index) const;
    std::vector<DeviceEntry> entries() const;

    // Reads the database file into the register. On any result but DatabaseRead the register is
    // unchanged and the status line holds the reason (its colour untouched).
    ReadDatabaseResult ReadDatabase(const QString &path, CommandInfo &status);

    // Saves the register into the database file and its companion the way every writer of a shared
    // database does (file_store.cpp) and reports the outcome in the status line. Returns the
    // failure text shown, or nothing when both files were written.
    std::optional<QString> WriteDatabase(const QString &path, const QString &shownName, CommandInfo &status);
    // What a save writes into a database file that does not exist yet, and into its companion.
    QByteArray DatabaseBytes() const;
    QByteArray CompanionBytes() const;

    // The database text the register was last read from or saved as (an empty database when
    // there was none), the file it belongs to, and the changes made since.
    const QByteArray &readText() const { return text_; }
    const QString &readFrom() const { return source_; }
    const std::vector<EntryChange> &changes() const { return changes_; }
    // Every entry as a change, for a file the register was not read from.
    std::vector<EntryChange> allAsChanges() const;
    // The register becomes what a database text holds, with no changes; the text must be one the
    // reader takes (header and count line). False, and nothing changed, when it is not.
    bool take(QByteArray text, const QString &source);

private:
    // An entry: its line in text_, or (offset < 0) the change -offset - 1.
    struct Slot {
        int32_t number;
        int32_t length;
        qsizetype offset;
    };
    QByteArray line(const Slot &slot) const { return text_.mid(slot.offset, slot.length); }

    QByteArray text_;
    QString source_;
    std::vector<Slot> slots_;
    QHash<int32_t, int> index_;
    std::vector<EntryChange> changes_;
};
