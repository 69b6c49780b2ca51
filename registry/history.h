#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class ConfigRecord;
struct FieldInfo;

// One operation on a unit as the registry's history keeps it: who did what to which unit, when,
// and how it went. Both stores keep the same rows (the file store as JSON Lines beside the
// database, the server store in its history table).
struct HistoryRow {
    // Unique, so that a row sent twice (the pending file after a crash) is kept once.
    QString id;
    QDateTime time; // UTC
    int unit = 0;
    QString serial;
    QString firmware;  // "1.02", empty when unknown
    QString operation; // HistoryOperation
    bool ok = false;
    QString status;
    // The settings written (write, station), by their names; of the server password and the WiFi
    // key only whether one was written (SecretInHistory). Empty for operations that write no
    // settings.
    QJsonObject settings;
    QString osUser;
    QString host;
    QString version;

    QJsonObject toJson() const;
    // Nothing when the object is not a history row.
    static std::optional<HistoryRow> fromJson(const QJsonObject &object);
    bool operator==(const HistoryRow &other) const;
};

namespace HistoryOperation {
inline const QString Read = QStringLiteral("read");
inline const QString Write = QStringLiteral("write");
inline const QString Verify = QStringLiteral("verify");
inline const QString Station = QStringLiteral("station");
inline const QString ClearLog = QStringLiteral("clear-log");
} // namespace HistoryOperation

// A row for the unit the record shows (its number from SerNum, its firmware), stamped now with
// this user, computer and program version. withSettings adds the unit's settings as the record
// holds them.
HistoryRow MakeHistoryRow(const ConfigRecord &record, const QString &operation, bool ok,
                          const QString &status, bool withSettings, const QString &serial = QString());

// A setting's value as the history and the command line's JSON hold it: text, choice index,
// flag, or time as HH:mm.
QJsonValue SettingJson(const ConfigRecord &record, const FieldInfo &info);

// What a row keeps of a secret: "***" when one was written, empty when it was empty. Nothing that
// depends on the secret itself: a row is read by whoever reads the history (a shared folder, an
// export, a second PC), and any digest of a short password lets a guess be confirmed offline.
QString SecretInHistory(const QString &secret);
// Rows made by earlier versions hold "sha256:<salt>:<digest>"; they read as they always did, and
// a candidate can still be checked against one.
bool SecretMatches(const QString &digest, const QString &candidate);

// Which rows the history command lists.
struct HistoryFilter {
    std::optional<int> unit;
    std::optional<QDateTime> since; // UTC
    bool accepts(const HistoryRow &row) const;
};

// The settings a row wrote that differ from those the unit's write before it left (its row's
// settings), by their names, in the field table's order. Of a secret the rows keep only whether one
// was written, so a secret counts as changed only when it was written where none was, or the other
// way round.
QStringList ChangedSettings(const QJsonObject &before, const QJsonObject &after);

// A text from a row as a person is shown it: control characters of outside texts as "?", a line
// end as "; ".
QString PrintableHistoryText(QString text);

// The rows as the history command prints them: one line each, tab separated, control characters
// of outside texts shown as "?" so that nothing reaches the terminal as a command.
QString HistoryTable(const std::vector<HistoryRow> &rows);
