#pragma once

#include "config/session.h"
#include "record/outcomes.h"

#include <QString>
#include <QStringList>
#include <optional>

// A write that proves itself: once the settings write went through, the unit is read
// back with the settings read and what it holds is compared, field by field, with what was written.
// The window, lumivane-cli and the provisioning station all call VerifiedWrite.

// Texts the check shows, for callers and tests that look for them.
namespace VerifyTexts {
// Red: the unit holds something else than was written. Names at most three fields, then "…".
QString differs(const QStringList &fields);
// Red: the write went through but the read-back did not; followed by the read's own text.
QString notVerified(const QString &readText);
// While the unit is read back after the write.
QString checking();
// Red: the engineer stopped the read-back; the settings are written, not proved.
QString checkStopped();
// Under a difference: the unit's database entry was made again from what the read-back found.
QString recordedAsHeld();
} // namespace VerifyTexts

struct WriteCheck {
    enum class Outcome {
        NotWritten,   // the write itself failed or was refused; its text is in the status line
        Written,      // written with success, no check asked for
        Verified,     // written, read back, and the unit holds what was written
        Differs,      // written, read back, and some fields differ (listed in `differing`)
        NotChecked,   // written, but the read-back failed or did not bring in every setting
        CheckStopped, // written, but the engineer stopped the read-back
    };
    Outcome outcome = Outcome::NotWritten;
    // How the write itself ended (why it was not written, or what its note lists).
    WriteOutcome write;
    // Every field that differs, in table order, and the same as the window names them.
    QList<Field> fields;
    QStringList differing() const;
    // Whether the unit was entered into the database (its save went through).
    bool recorded = false;
    // Whether its entry was made again from what the unit was found to hold, where that differs
    // from what was written (a password, a period, the server the unit did not take).
    bool recordedAsHeld = false;

    // Whether the unit is known to hold what was written (or the caller did not ask).
    bool ok() const { return outcome == Outcome::Written || outcome == Outcome::Verified; }
};

// WriteSettings, then, when verify is set and the write went through, the read-back check.
// The read goes into a scratch record, so the session's record keeps what was written. With the
// check, the write's success text waits: the status line says the check runs, and shows the write's
// success text (and its red note) only when the unit holds what was written, else the red text of
// the difference, of the failed read or of a check that was stopped (the note stays below it). The
// check may be stopped (its steps follow the write's); the write itself may not, once it sends.
// The database entry is made by the write whatever the check finds; where the check read the unit
// and found one of the entry's values other than written, the entry is made again with what the
// unit holds, through recordUnit once more.
WriteCheck VerifiedWrite(Session &session, const RecordUnitCallback &recordUnit, bool verify = true);

// Turns a copy of what was written into what a read of a unit that took all of it shows: the
// written values passed through the same encoders and decoders the write and the read use, for
// the firmware path of record.FirmwareVersion(). Fields the read does not see stay as they are.
void ExpectReadBack(ConfigRecord &record);

// What a write of the record would leave the unit showing: the write's own corrections first
// (numbers brought into range, empty coordinates "0", as ValidateForWrite makes them), then
// ExpectReadBack. `sent`, when given, gets the values as the write would send them. Returns the
// write's refusal text when the write would send nothing; a field that is no number throws
// ConversionError, as it would stop the write.
std::optional<QString> ExpectWrittenReadBack(ConfigRecord &record, ConfigRecord *sent = nullptr);

// The unit's settings that differ between the two records, in table order. The program's own
// preferences (section MISC) and the identity panels are not compared.
QList<Field> DifferingFields(const ConfigRecord &expected, const ConfigRecord &actual);
// The fields by their window captions ("Пароль сервера"), for every text that names them.
QStringList FieldCaptions(const QList<Field> &fields);
