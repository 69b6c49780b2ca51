#pragma once

#include "settings/profile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CredentialVault;

// A list of the units of a batch with the values each one gets over the batch's profile: a CSV
// table a coordinator keeps in a spreadsheet. The first row names the columns: the unit number
// first, then one settings-file key per column as "SECTION.Key"; every other row is one unit. An
// empty cell leaves that key to the profile. Every key and value is checked as a profile's are.

// One unit's row.
struct ManifestRow {
    int unitNumber = 0;
    int line = 0;   // the row's line in the file (1-based; the header is line 1)
    Profile values; // the row's own keys, each ProfileValue's line the row's line
};

class Manifest {
public:
    explicit Manifest(QString name = {}) : name_(std::move(name)) {}
    // The file's name as messages, the report and the history show it.
    QString name() const { return name_; }
    const QList<ManifestRow> &rows() const { return rows_; }
    bool isEmpty() const { return rows_.isEmpty(); }
    // Adds a unit's row; false, and nothing added, when the unit has a row already.
    bool add(ManifestRow row);
    // The unit numbers in the file's order.
    QList<int> unitNumbers() const;
    // The unit's row; nothing for a unit the list does not hold.
    const ManifestRow *row(int unitNumber) const;
    // The profile with the unit's own values over it (a row's key replaces the profile's).
    static Profile valuesFor(const Profile &profile, const ManifestRow &row);
    // "units.csv, строка 3": how the report and the history name the row applied.
    QString rowName(const ManifestRow &row) const;

private:
    QString name_;
    QList<ManifestRow> rows_;
    QHash<int, qsizetype> index_;
};

// A manifest read from a file's bytes. refusals hold one line per problem, each naming the file, the
// row and the column, in the file's order; the manifest is usable only when there is none.
struct ManifestRead {
    Manifest manifest;
    QStringList refusals;
    QStringList corrections; // what clamping changed, one line each
    bool ok() const { return refusals.isEmpty(); }
};

// The bytes as UTF-8, with or without a byte order mark; ";" or "," between the cells (the header
// row tells which), cells in double quotes where they hold a separator.
ManifestRead ReadManifest(const QByteArray &bytes, const QString &fileName, CredentialVault &vault,
                          bool clamp);
